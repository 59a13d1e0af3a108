// A system call that fails with a chosen error, made by the kernel itself (a
// seccomp filter), so that the program meets the error where a real file
// system would give it: out of quota, for one, which no test machine's file
// system can be made to give. The filter lasts for the life of the process, so
// it is set only in a child of the test.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SyscallFault {
  long number = -1;  // the system call (SYS_...); -1 for none
  int error = 0;
  // Only calls whose argument of this index has one of the bits of mask set, or
  // (a mask of 0) equals value; -1 for every call.
  int argument = -1;
  std::uint32_t mask = 0;
  std::uint32_t value = 0;
};

// Sets the fault for the rest of this process; false if the kernel refuses.
inline bool injectFault(const SyscallFault& fault) {
  if (fault.number < 0) return true;
  const auto nr = static_cast<std::uint32_t>(fault.number);
  const std::uint32_t fail =
      SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA);
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  if (fault.argument < 0) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
  } else {
    // The low half of the argument (a little-endian machine).
    const auto offset =
        static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * fault.argument);
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 3));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset));
    const sock_filter test =
        fault.mask != 0 ? sock_filter BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, fault.mask, 0, 1)
                        : sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fault.value, 0, 1);
    program.push_back(test);
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, fail));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}
