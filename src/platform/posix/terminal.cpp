#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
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
// The terminal opened once more, non-blocking, for the restore alone: output that the
// terminal no longer takes (stopped, or a stalled connection) is then given up instead of
// waited for, and the description that the shell shares keeps its flags. -1 when the
// terminal cannot be opened by name; the restore then waits for room before each write.
int g_restoreOut = -1;
termios g_original{};
termios g_raw{};
std::atomic<bool> g_restored{false};
// Whether the program holds the terminal in raw mode: from start and each continue to a stop.
// Stopped, the terminal is already as found, and may be another job's by the time the program
// ends, so the restore then leaves it alone.
std::atomic<bool> g_rawSet{false};
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
// Which of kInputModes are set, one bit each.
volatile std::sig_atomic_t g_inputModes = 0;
// A pipe that the handlers of resize and continue write a byte to, watched with the terminal:
// an event that comes after the check for events and before the wait for input ends the wait
// all the same. Both ends are non-blocking and stay open as long as the process.
int g_wakeRead = -1;
int g_wakeWrite = -1;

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
    // "Meta sends Escape": Alt arrives as an Esc prefix rather than as the eighth bit. Where
    // the terminal says that the user had it set already, it is left set (keepMetaSendsEscape).
    {"\x1b[?1036h", "\x1b[?1036l"},
    // The keyboard protocol's "disambiguate escape codes", pushed on the terminal's own stack
    // of flags and popped from it; set only once the terminal has said it has the protocol.
    {"\x1b[>1u", "\x1b[<u"},
}};
constexpr int kMetaSendsEscape = 1 << 0;
constexpr int kDisambiguateKeys = 1 << 1;
// The questions to the terminal; the answers come among the keys, in the order asked, whenever
// they come, and nothing waits for them. "Meta sends Escape" is asked about before it is set
// (whether the user has it set already) and after (whether the setting took). Then whether the
// terminal has synchronized output (mode 2026), and, where it may, the keyboard protocol.
constexpr std::string_view kMetaSendsEscapeQuery = "\x1b[?1036$p";
constexpr std::string_view kLaterQueries = "\x1b[?1036$p\x1b[?2026$p";
constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u";
// Where an interrupted run leaves the cursor: below the 80 x 25 screen, for the shell prompt.
constexpr std::string_view kBelowScreen = "\x1b[25;1H\r\n";

// However long the terminal takes no output, the restore ends after this.
constexpr std::int64_t kRestorePatienceMs = 500;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Ends the wait for input, or the next one; async-signal-safe. A full pipe wakes it already.
void wakeWait() {
  if (g_wakeWrite < 0) return;
  int savedErrno = errno;
  char byte = 0;
  [[maybe_unused]] ssize_t n = ::write(g_wakeWrite, &byte, 1);
  errno = savedErrno;
}

// Writes what the terminal takes until the deadline; async-signal-safe.
void writeBefore(std::string_view bytes, std::int64_t deadline) {
  bool own = g_restoreOut >= 0;
  int fd = own ? g_restoreOut : g_out;
  while (!bytes.empty()) {
    std::int64_t left = deadline - nowMs();
    if (left <= 0) return;
    pollfd ready{fd, POLLOUT, 0};
    int n = poll(&ready, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    // A blocking write of a little is all but sure to fit once there is room.
    std::size_t size = own ? bytes.size() : std::min<std::size_t>(bytes.size(), 64);
    ssize_t written = ::write(fd, bytes.data(), size);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Sets the input modes, waiting for the terminal; undoes them for the restore, which gives up
// at `deadline`.
void writeInputModes(bool set, std::int64_t deadline = 0) {
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    if ((g_inputModes & (1 << i)) == 0) continue;
    if (set) {
      writeAll(g_out, kInputModes[i].set);
    } else {
      writeBefore(kInputModes[i].reset, deadline);
    }
  }
}

// Raw mode and the input modes back, from a signal handler: nothing waits for a terminal that
// takes no output, since every signal, a termination too, waits behind the handler.
void reenterRawMode(bool discardTyped) {
  g_rawSet = true;
  tcsetattr(g_in, TCSANOW, &g_raw);
  // What TCSAFLUSH would do for input, without its wait for the output to drain.
  if (discardTyped) tcflush(g_in, TCIFLUSH);
  std::int64_t deadline = nowMs() + kRestorePatienceMs;
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    if ((g_inputModes & (1 << i)) != 0) writeBefore(kInputModes[i].set, deadline);
  }
  g_continued = 1;
  wakeWait();
}

void leaveRawMode(std::string_view leaving) {
  std::int64_t deadline = nowMs() + kRestorePatienceMs;
  writeBefore(leaving, deadline);
  writeInputModes(false, deadline);
  writeBefore(kModesOff, deadline);
  // At once, not after the output has drained, which a stopped terminal never does. Output
  // is processed as it is written, so no byte already sent changes its meaning.
  tcsetattr(g_in, TCSANOW, &g_original);
  // A key typed while the program ended is read away, so that none reaches the shell.
  tcflush(g_in, TCIFLUSH);
}

// The one way the terminal is restored for good; async-signal-safe. Signals wait until it is
// done: a handler would find it begun and end the process with the modes not yet back.
void restoreOnce(std::string_view leaving) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  if (!g_restored.exchange(true) && g_rawSet.exchange(false)) leaveRawMode(leaving);
  sigprocmask(SIG_SETMASK, &before, nullptr);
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

// The kernel never stops a process group that no process of the session outside it
// controls (an orphaned one: the program started as the command of a new session, by a
// terminal emulator, a multiplexer or a remote shell). A parent in another session, or none,
// leaves the program's own group orphaned.
bool stopIsDiscarded() {
  pid_t parent = getppid();
  pid_t session = getsid(parent);
  return session < 0 || session != getsid(0);
}

void onStop(int) {
  int savedErrno = errno;
  // As if no stop had come: the terminal stays as it is, in raw mode.
  if (stopIsDiscarded()) {
    errno = savedErrno;
    return;
  }
  if (!g_restored.load() && g_rawSet.exchange(false)) leaveRawMode(kBelowScreen);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued, SIGCONT waits behind this handler's mask. None waiting means the kernel
  // discarded the stop after all (an orphaned group that the parent shares): raw mode and
  // the whole screen come back.
  sigset_t pending;
  sigpending(&pending);
  if (!sigismember(&pending, SIGCONT) && !g_restored.load()) reenterRawMode(false);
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
  if (!g_restored.load() && tcgetpgrp(g_in) == getpgrp()) reenterRawMode(true);
  errno = savedErrno;
}

void onResize(int) {
  g_resized = 1;
  wakeWait();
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
  // Every other signal that would end the process restores the terminal first and then
  // ends it the same way.
  for (int sig : {
           SIGPIPE,
           SIGUSR1,
           SIGUSR2,
           SIGALRM,
           SIGXCPU,
           SIGVTALRM,
           SIGPROF,
           SIGSYS,
           SIGTRAP,
#ifdef SIGIO
           SIGIO,
#endif
#ifdef SIGPWR
           SIGPWR,
#endif
#ifdef SIGSTKFLT
           SIGSTKFLT,
#endif
#ifdef SIGEMT
           SIGEMT,
#endif
#ifdef SIGLOST
           SIGLOST,
#endif
       }) {
    install(sig, onCrash, SA_ONSTACK);
  }
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, onCrash, SA_ONSTACK);
#endif
  // A write past the file-size limit then fails with EFBIG, which the program reports.
  std::signal(SIGXFSZ, SIG_IGN);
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

// Where the restore writes; see g_restoreOut.
int openForRestore(int out) {
  std::array<char, 256> name{};
  if (ttyname_r(out, name.data(), name.size()) != 0) return -1;
  int fd = ::open(name.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {
  }, used{};
  if (fd >= 0 &&
      (fstat(fd, &opened) != 0 || fstat(out, &used) != 0 || opened.st_rdev != used.st_rdev)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool openWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  for (int fd : ends) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  g_wakeRead = ends[0];
  g_wakeWrite = ends[1];
  return true;
}

bool sameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

}  // namespace

bool TerminalSize::fits() const {
  if (rows == 0 && cols == 0) return true;
  return rows >= 25 && cols >= 80;
}

bool mayHaveKeyboardProtocol(std::string_view term, std::string_view termProgram,
                             std::string_view kittyWindow) {
  for (std::string_view own : {"xterm-kitty", "foot", "xterm-ghostty", "ghostty", "alacritty",
                               "wezterm", "rio", "contour"}) {
    if (term.substr(0, own.size()) == own) return true;
  }
  for (std::string_view program : {"WezTerm", "iTerm.app", "ghostty", "rio"}) {
    if (termProgram == program) return true;
  }
  return !kittyWindow.empty();
}

std::optional<std::string> Terminal::open(bool askKeyboardProtocol) {
  if (!isatty(in_) || !isatty(out_)) {
    return "standard input and output must be a terminal";
  }
  // Raw mode is set on the terminal that keys come from; output elsewhere would be drawn
  // with that terminal's line discipline still cooking it.
  if (!sameTerminal(in_, out_)) {
    return "standard input and output must be the same terminal";
  }
  if (tcgetattr(in_, &g_original) != 0) {
    return std::string("cannot read the terminal settings: ") + std::strerror(errno);
  }
  g_in = in_;
  g_out = out_;
  g_restoreOut = openForRestore(out_);
  g_raw = rawModeOf(g_original);
  erase_ = static_cast<std::uint8_t>(g_original.c_cc[VERASE]);
  if (g_wakeRead < 0 && !openWakePipe()) {
    return std::string("cannot create a pipe: ") + std::strerror(errno);
  }
  installHandlers();
  g_rawSet = true;
  if (tcsetattr(in_, TCSAFLUSH, &g_raw) != 0) {
    restore("");
    return std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
  }
  opened_ = true;
  writeAll(g_out, kMetaSendsEscapeQuery);
  g_inputModes = kMetaSendsEscape;
  writeInputModes(true);
  writeAll(g_out, kLaterQueries);
  if (askKeyboardProtocol) writeAll(g_out, kKeyboardProtocolQuery);
  return std::nullopt;
}

void Terminal::keepMetaSendsEscape() {
  g_inputModes = g_inputModes & ~kMetaSendsEscape;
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

bool Terminal::waitForInput(int timeoutMs) const {
  std::array<pollfd, 2> fds{{{in_, POLLIN, 0}, {g_wakeRead, POLLIN, 0}}};
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  if (fds[1].revents != 0) {
    std::array<char, 64> bytes{};
    while (::read(g_wakeRead, bytes.data(), bytes.size()) > 0) {
    }
  }
  return fds[0].revents != 0;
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
