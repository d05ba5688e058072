#include "inherited_descriptors.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace tarnwick::inherited_descriptors {
namespace {

constexpr int kFirst = STDERR_FILENO + 1;

void mark(int descriptor) noexcept { fcntl(descriptor, F_SETFD, FD_CLOEXEC); }

// The descriptor a /proc/self/fd entry names, or -1 for "." and "..".
int descriptor_named(const char* name) noexcept {
  if (*name == '\0') return -1;
  int number = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9' || number > (INT_MAX - 9) / 10) return -1;
    number = number * 10 + (*name - '0');
  }
  return number;
}

// Marks each descriptor the kernel lists as open; false when the list cannot be read whole.
bool mark_listed() noexcept {
  const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  alignas(dirent64) char entries[4096];
  ssize_t got = 0;
  while ((got = getdents64(folder, entries, sizeof entries)) > 0) {
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
      offset += entry->d_reclen;
      const int descriptor = descriptor_named(entry->d_name);
      if (descriptor >= kFirst && descriptor != folder) mark(descriptor);
    }
  }
  close(folder);
  return got == 0;
}

}  // namespace

int limit() {
  rlimit descriptors{};
  // Fails only for a bad argument. The soft limit is at most fs.nr_open, a million by default.
  getrlimit(RLIMIT_NOFILE, &descriptors);
  return static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur, INT_MAX));
}

void mark_close_on_exec(int limit) noexcept {
  if (close_range(kFirst, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  if (mark_listed()) return;
  for (int descriptor = kFirst; descriptor < limit; ++descriptor) mark(descriptor);
}

}  // namespace tarnwick::inherited_descriptors
