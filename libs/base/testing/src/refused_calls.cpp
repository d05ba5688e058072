/*
 * Installs a classic BPF seccomp filter that makes listed system calls fail with a chosen errno.
 * The program first checks the architecture and lets calls from any other ABI through. Each
 * refusal then matches the call number, optionally requires a nonzero flags word, and returns the
 * errno. Everything else is allowed.
 */
#include "tarnwick/base/testing/refused_calls.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tarnwick::older_systems {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kNativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kNativeArch = AUDIT_ARCH_AARCH64;
#else
// A zero architecture makes refuse_calls give up before building anything.
constexpr std::uint32_t kNativeArch = 0;  // no filter written for this machine
#endif

// The flags are 32 bits wide; on a little-endian machine they are the low word of the argument.
constexpr auto kFlagsWord = static_cast<std::uint32_t>(offsetof(seccomp_data, args[1]));

}  // namespace

std::vector<Refusal> linux_5_4_refusals() {
  return {{SYS_close_range, ENOSYS}, {SYS_pidfd_open, EINVAL, Refused::with_flags}};
}

bool refuse_calls(const std::vector<Refusal>& refusals) {
  if (kNativeArch == 0) return false;
  // Matching arch skips the next instruction, so a foreign-ABI call, whose numbers mean other
  // calls, is allowed straight away.
  std::vector<sock_filter> program{
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  for (const auto& [call, failure, when] : refusals) {
    const bool only_with_flags = when == Refused::with_flags;
    // The call number is reloaded for each refusal because a flags check may have left the
    // argument in the accumulator.
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    // Not this call: on to the next refusal.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0,
                               static_cast<std::uint8_t>(only_with_flags ? 3 : 1)));
    if (only_with_flags) {
      program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsWord));
      // Zero flags jump over the errno return to the next refusal; nonzero flags fall into it.
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
    }
    // The errno sits in the 16 data bits of the return value.
    program.push_back(BPF_STMT(BPF_RET | BPF_K,
                               SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(failure) & 0xffff)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{.len = static_cast<unsigned short>(program.size()),
                          .filter = program.data()};
  // The kernel refuses an unprivileged filter unless no_new_privs is set first. That setting stays
  // even if installing the filter then fails.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace tarnwick::older_systems
