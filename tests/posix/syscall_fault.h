// Host calls made to fail on purpose, for the failures that no file can provoke (a seek, an
// fstat): the test body runs in a child process under a seccomp filter that answers the
// chosen system calls with an error.
#pragma once

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dz::test {

// The call fails with `error` when the low 32 bits of its argument, masked, equal `value`;
// with no argument, every call fails.
struct SyscallFault {
  long number;
  int error;
  int argument = -1;
  std::uint32_t mask = 0xFFFFFFFF;
  std::uint32_t value = 0;
};

#if defined(__linux__) && defined(__x86_64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr std::uint32_t kAuditArch = 0;
#endif

inline constexpr int kNoSeccomp = 250;

inline bool installFaults(const std::vector<SyscallFault>& faults) {
#if !defined(__linux__)
  (void)faults;
  return false;
#else
  if (kAuditArch == 0) return false;
  auto load = [](std::size_t offset) {
    return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
  };
  std::vector<sock_filter> program;
  program.push_back(load(offsetof(seccomp_data, arch)));
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  for (const SyscallFault& f : faults) {
    bool checksArgument = f.argument >= 0;
    program.push_back(load(offsetof(seccomp_data, nr)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(f.number), 0,
                               static_cast<std::uint8_t>(checksArgument ? 4 : 1)));
    if (checksArgument) {
      // Little-endian: the low half of the argument comes first.
      program.push_back(
          load(offsetof(seccomp_data, args) + static_cast<std::size_t>(f.argument) * 8));
      program.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, f.mask));
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, f.value, 0, 1));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K,
                               SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(f.error) & 0xFFFF)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#endif
}

// The body's result (0 to 249) from a child in which the faults are in force, -1 when the
// child crashed; nothing when this host cannot filter system calls.
inline std::optional<int> withFaults(const std::vector<SyscallFault>& faults,
                                     const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(installFaults(faults) ? body() : kNoSeccomp);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == kNoSeccomp) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace dz::test
