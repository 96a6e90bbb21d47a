// The wait for input on a real terminal, in a child process that leads a session of its own
// on a pseudo-terminal: the terminal's signal handlers and modes stay out of the test runner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/terminal.h"

namespace dz::posix {
namespace {

// Ways the child ends: what it saw, or why it could not look.
enum Outcome : int { kEndedByEvent = 0, kNoTerminal = 10, kInputReported = 11, kEventLost = 12 };

// An event whose signal comes after the events were last taken and before the wait begins,
// the moment a busy program is most likely to get it, ends the wait all the same.
[[noreturn]] void waitAfterLateEvent(const char* slave, int sig) {
  setsid();
  int tty = open(slave, O_RDWR);
  if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0) _exit(kNoTerminal);
  Terminal terminal;
  if (terminal.open(false)) _exit(kNoTerminal);
  raise(sig);
  // A wait that the signal did not end lasts until this deadline, which ends the child.
  alarm(10);
  bool input = terminal.waitForInput(-1);
  TerminalEvents events = terminal.takeEvents();
  terminal.restore("");
  if (input) _exit(kInputReported);
  _exit((sig == SIGWINCH ? events.resized : events.continued) ? kEndedByEvent : kEventLost);
}

TEST(TerminalWait, AResizeOrContinueJustBeforeTheWaitEndsIt) {
  for (int sig : {SIGWINCH, SIGCONT}) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    pid_t child = fork();
    if (child == 0) waitAfterLateEvent(ptsname(master), sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEndedByEvent)
        << strsignal(sig) << ": status " << status;
    close(master);
  }
}

}  // namespace
}  // namespace dz::posix
