#pragma once

// Test support: makes system calls fail as an older kernel or a stricter seccomp policy does, to
// try code against the systems it must still run on.

#include <vector>

namespace tarnwick::older_systems {

enum class Refused { always, with_flags };

// A system call that fails with `failure` (an errno value): always, or only when its flags (the
// second argument) are set, as a kernel older than the flags answers.
struct Refusal {
  int call;
  int failure;
  Refused when = Refused::always;
};

// What Linux 5.4 answers to the calls that child processes use: no close_range (5.9), no pidfd
// flags (5.10).
std::vector<Refusal> linux_5_4_refusals();

// Installs a seccomp filter with `refusals` in this thread; it holds for good, in every thread and
// child started afterwards and across exec. False when the filter cannot be installed, or on a
// machine it has no system call numbers for.
bool refuse_calls(const std::vector<Refusal>& refusals);

}  // namespace tarnwick::older_systems
