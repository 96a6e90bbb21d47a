// The signals that would end the process and that a run of writes may hold until it is done:
// all but those that a fault raises, which cannot wait. SIGKILL and SIGSTOP never wait.
#pragma once

#include <signal.h>

namespace dz::posix {

inline sigset_t endingSignals() {
  sigset_t ending;
  sigfillset(&ending);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&ending, sig);
  }
  return ending;
}

}  // namespace dz::posix
