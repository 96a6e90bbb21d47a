#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace dz::posix {

namespace {

// Everything the signal handlers touch: plain data, set up before the handlers are installed.
int g_in = -1;
int g_out = -1;
termios g_original{};
termios g_raw{};
std::atomic<bool> g_restored{false};
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
// Which of kInputModes are set, one bit each.
volatile std::sig_atomic_t g_inputModes = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the restore guard runs in signal handlers");

// Default rendition, the terminal's own cursor shape, a visible cursor.
constexpr std::string_view kModesOff = "\x1b[0m\x1b[0 q\x1b[?25h";

// The modes set for better input, each with what undoes it: one list for every way in and
// out (start, each end, stop and continue). Terminals ignore the ones they do not know.
struct InputMode {
  std::string_view set;
  std::string_view reset;
};
constexpr std::array<InputMode, 2> kInputModes = {{
    // "Meta sends Escape": Alt arrives as an Esc prefix rather than as the eighth bit.
    {"\x1b[?1036h", "\x1b[?1036l"},
    // The keyboard protocol's "disambiguate escape codes", pushed on the terminal's own stack
    // of flags and popped from it; set only once the terminal has said it has the protocol.
    {"\x1b[>1u", "\x1b[<u"},
}};
constexpr int kMetaSendsEscape = 1 << 0;
constexpr int kDisambiguateKeys = 1 << 1;
// Asked once "meta sends Escape" is set: whether it now is, and whether the keyboard protocol
// exists. The answers come among the keys, whenever they come; nothing waits for them.
constexpr std::string_view kInputQueries = "\x1b[?1036$p\x1b[?u";
// Where an interrupted run leaves the cursor: below the 80 x 25 screen, for the shell prompt.
constexpr std::string_view kBelowScreen = "\x1b[25;1H\r\n";

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void writeInputModes(bool set) {
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    if ((g_inputModes & (1 << i)) != 0)
      writeAll(g_out, set ? kInputModes[i].set : kInputModes[i].reset);
  }
}

void leaveRawMode(std::string_view leaving) {
  writeAll(g_out, leaving);
  writeInputModes(false);
  writeAll(g_out, kModesOff);
  // TCSAFLUSH also reads away a key typed while the program ended, so none reaches the shell.
  tcsetattr(g_in, TCSAFLUSH, &g_original);
}

// The one way the terminal is restored for good; async-signal-safe.
void restoreOnce(std::string_view leaving) {
  if (g_restored.exchange(true)) return;
  leaveRawMode(leaving);
}

void onTerminate(int sig) {
  restoreOnce(kBelowScreen);
  _exit(128 + sig);
}

void onCrash(int sig) {
  restoreOnce(kBelowScreen);
  // Delivered again, with the default action, when the handler returns.
  std::signal(sig, SIG_DFL);
  raise(sig);
}

void onStop(int) {
  int savedErrno = errno;
  if (!g_restored.load()) leaveRawMode(kBelowScreen);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued: SIGCONT has set raw mode again.
  struct sigaction again {};
  again.sa_handler = onStop;
  sigfillset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  // Continued in the background, the terminal is the shell's until the program is brought
  // to the foreground, which continues it again.
  if (!g_restored.load() && tcgetpgrp(g_in) == getpgrp()) {
    tcsetattr(g_in, TCSAFLUSH, &g_raw);
    writeInputModes(true);
    g_continued = 1;
  }
  errno = savedErrno;
}

void onResize(int) {
  g_resized = 1;
}

void install(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// A crash from a stack overflow needs a stack of its own to restore the terminal on.
void installCrashStack() {
  static char stack[64 * 1024];
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = sizeof stack;
  sigaltstack(&alt, nullptr);
}

void installHandlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) install(sig, onTerminate);
  installCrashStack();
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) install(sig, onCrash, SA_ONSTACK);
  install(SIGTSTP, onStop);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
}

termios rawModeOf(termios t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Without ISIG, Ctrl-C and Ctrl-Z are keys like any other, as they are to the BIOS.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

bool TerminalSize::fits() const {
  if (rows == 0 && cols == 0) return true;
  return rows >= 25 && cols >= 80;
}

std::optional<std::string> Terminal::open(bool fullScreen) {
  if (!isatty(in_) || !isatty(out_)) {
    return "standard input and output must be a terminal";
  }
  TerminalSize now = size();
  if (fullScreen && !now.fits()) {
    return "the terminal must be at least 80 columns by 25 rows; it is " +
           std::to_string(now.cols) + " by " + std::to_string(now.rows);
  }
  if (tcgetattr(in_, &g_original) != 0) {
    return std::string("cannot read the terminal settings: ") + std::strerror(errno);
  }
  g_in = in_;
  g_out = out_;
  g_raw = rawModeOf(g_original);
  erase_ = static_cast<std::uint8_t>(g_original.c_cc[VERASE]);
  installHandlers();
  if (tcsetattr(in_, TCSAFLUSH, &g_raw) != 0) {
    restore("");
    return std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
  }
  opened_ = true;
  g_inputModes = kMetaSendsEscape;
  writeInputModes(true);
  writeAll(g_out, kInputQueries);
  return std::nullopt;
}

void Terminal::disambiguateKeys() {
  if ((g_inputModes & kDisambiguateKeys) != 0 || g_restored.load()) return;
  g_inputModes = g_inputModes | kDisambiguateKeys;
  writeAll(g_out, kInputModes[1].set);
}

TerminalSize Terminal::size() const {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

TerminalEvents Terminal::takeEvents() {
  TerminalEvents events;
  if (g_resized) {
    g_resized = 0;
    events.resized = true;
  }
  if (g_continued) {
    g_continued = 0;
    events.continued = true;
  }
  return events;
}

void Terminal::write(std::string_view bytes) const {
  writeAll(out_, bytes);
}

void Terminal::discardInput() const {
  tcflush(in_, TCIFLUSH);
}

void Terminal::restore(std::string_view leaving) {
  if (!opened_ && g_in < 0) return;
  restoreOnce(leaving);
}

void Terminal::hangUp() {
  restoreOnce(kBelowScreen);
  _exit(128 + SIGHUP);
}

}  // namespace dz::posix
