// older-kernel PROGRAM [ARG...]: runs PROGRAM as on Linux 5.4, where close_range is missing and
// pidfd_open takes no flags. For trying the app on the oldest kernel it supports (not shipped).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tarnwick/base/testing/refused_calls.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: older-kernel PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  if (!tarnwick::older_systems::refuse_calls(tarnwick::older_systems::linux_5_4_refusals())) {
    std::perror("older-kernel: cannot install the seccomp filter");
    return 1;
  }
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "older-kernel: %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
