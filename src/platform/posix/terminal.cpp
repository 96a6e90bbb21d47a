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
// A pipe that the handlers of resize and continue write a byte to, watched with the terminal:
// an event that comes after the check for events and before the wait for input ends the wait
// all the same. Both ends are non-blocking and stay open as long as the process.
int g_wakeRead = -1;
int g_wakeWrite = -1;

static_assert(std::atomic<bool>::is_always_lock_free, "the restore guard runs in signal handlers");

// Every mode the program sets on the terminal, in the order set, each with what undoes it: the
// one list that every way in and out reads (start, each end, stop and continue), undone in the
// opposite order. Terminals ignore the ones they do not know.
struct TerminalMode {
  // Empty for a mode that the drawing sets at any time: always undone, set by nothing after a
  // continue.
  std::string_view set;
  std::string_view reset;
  // Undoing it moves the cursor: undone before the cursor goes where the program leaves it.
  bool movesCursor = false;
};
enum Mode : int {
  kAlternateScreen,
  kMetaSendsEscape,
  kDisambiguateKeys,
  kNormalCursorKeys,
  kCursorShape,
  kCursorVisible,
  kRendition,
  kScrollRegion,
  kSynchronizedOutput,
  kModeCount
};
constexpr std::array<TerminalMode, kModeCount> kModes = {{
    // The entry's own strings (smcup, rmcup), copied into g_screenSwitch.
    {},
    // "Meta sends Escape": Alt arrives as an Esc prefix rather than as the eighth bit. Where
    // the terminal says that the user had it set already, it is left set (keepMetaSendsEscape).
    {"\x1b[?1036h", "\x1b[?1036l"},
    // The keyboard protocol's "disambiguate escape codes", pushed on the terminal's own stack
    // of flags and popped from it; set only once the terminal has said it has the protocol.
    {"\x1b[>1u", "\x1b[<u"},
    // Normal cursor-key mode (DECCKM reset), so that SS3 with an arrow has one meaning:
    // PuTTY's Ctrl with that arrow. Left in normal mode, which is what a shell expects.
    {"\x1b[?1l", "\x1b[?1l"},
    {"", "\x1b[0 q"},  // the terminal's own shape
    {"", "\x1b[?25h"},
    {"", "\x1b[0m"},
    {"", "\x1b[r", true},
    {"", "\x1b[?2026l"},
}};
constexpr int bit(int mode) {
  return 1 << mode;
}
static_assert(bit(kModeCount) <= 0x7FFF, "one bit of a sig_atomic_t for each mode");
// Which modes are set, one bit each.
volatile std::sig_atomic_t g_modes = 0;

// The entry's strings for the alternate screen, copied for the signal handlers; an entry with
// longer ones is not believed.
constexpr std::size_t kLongestScreenSwitch = 64;
struct ScreenStrings {
  std::array<char, kLongestScreenSwitch> enter{};
  std::array<char, kLongestScreenSwitch> leave{};
  std::size_t enterSize = 0;
  std::size_t leaveSize = 0;
};
ScreenStrings g_screenSwitch;

std::string_view setting(int mode) {
  if (mode == kAlternateScreen) return {g_screenSwitch.enter.data(), g_screenSwitch.enterSize};
  return kModes[static_cast<std::size_t>(mode)].set;
}
std::string_view resetting(int mode) {
  if (mode == kAlternateScreen) return {g_screenSwitch.leave.data(), g_screenSwitch.leaveSize};
  return kModes[static_cast<std::size_t>(mode)].reset;
}

// Whether the program is in the middle of a write to the terminal: a signal may have cut it
// inside a sequence, which the restore then cancels first (CAN) so that its own are read.
volatile std::sig_atomic_t g_writing = 0;

// What the restore could not write before its patience ran out is left to a process of its
// own, which waits for the terminal this long at most: a stalled connection that comes back
// then gets its modes back too, synchronized output above all, which would freeze it.
constexpr unsigned kLingerSeconds = 30;

// The questions to the terminal; the answers come among the keys, in the order asked, whenever
// they come, and nothing waits for them. "Meta sends Escape" is asked about before it is set
// (whether the user has it set already) and after (whether the setting took). Then whether the
// terminal has synchronized output (mode 2026), and, where it may, the keyboard protocol. Last
// the device attributes, which every terminal answers: once they have come, an answer still
// missing will never come, and one that arrives then was typed.
constexpr std::string_view kMetaSendsEscapeQuery = "\x1b[?1036$p";
constexpr std::string_view kLaterQueries = "\x1b[?1036$p\x1b[?2026$p";
constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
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

// Writes what the terminal takes until the deadline; async-signal-safe. What it could not
// write, if the terminal is still there.
std::string_view writeBefore(std::string_view bytes, std::int64_t deadline) {
  bool own = g_restoreOut >= 0;
  int fd = own ? g_restoreOut : g_out;
  while (!bytes.empty()) {
    std::int64_t left = deadline - nowMs();
    if (left <= 0) return bytes;
    pollfd ready{fd, POLLOUT, 0};
    int n = poll(&ready, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return bytes;
    if (n < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return {};
    // A blocking write of a little is all but sure to fit once there is room.
    std::size_t size = own ? bytes.size() : std::min<std::size_t>(bytes.size(), 64);
    ssize_t written = ::write(fd, bytes.data(), size);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return {};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Bytes gathered in a buffer of fixed size; async-signal-safe.
class Gathered {
 public:
  void add(std::string_view bytes) {
    std::size_t n = std::min(bytes.size(), bytes_.size() - size_);
    std::memcpy(bytes_.data() + size_, bytes.data(), n);
    size_ += n;
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 1024> bytes_{};
  std::size_t size_ = 0;
};

// Every mode set, in the order of the list.
void setModes(Gathered& out) {
  for (int mode = 0; mode < kModeCount; ++mode) {
    if ((g_modes & bit(mode)) != 0) out.add(setting(mode));
  }
}

// Every mode set undone, in the opposite order, with the cursor put at `leaving` once the ones
// that move it are undone.
void resetModes(Gathered& out, std::string_view leaving) {
  for (bool moving : {true, false}) {
    for (int mode = kModeCount - 1; mode >= 0; --mode) {
      if ((g_modes & bit(mode)) == 0 ||
          kModes[static_cast<std::size_t>(mode)].movesCursor != moving)
        continue;
      out.add(resetting(mode));
    }
    if (moving) out.add(leaving);
  }
}

// Leaves `rest` to a process of its own that waits for the terminal (see kLingerSeconds).
void writeLater(std::string_view rest) {
  if (rest.empty() || fork() != 0) return;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int sig : {SIGALRM, SIGTERM, SIGINT, SIGPIPE}) sigaction(sig, &plain, nullptr);
  // Written from the background once the shell has the terminal back, and after a shell that
  // has ended; a terminal that has gone away fails the write.
  for (int sig : {SIGTTOU, SIGHUP}) std::signal(sig, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  alarm(kLingerSeconds);
  writeAll(g_out, rest);
  _exit(0);
}

// Raw mode and the input modes back, from a signal handler: nothing waits for a terminal that
// takes no output, since every signal, a termination too, waits behind the handler.
void reenterRawMode(bool discardTyped) {
  g_rawSet = true;
  tcsetattr(g_in, TCSANOW, &g_raw);
  // What TCSAFLUSH would do for input, without its wait for the output to drain.
  if (discardTyped) tcflush(g_in, TCIFLUSH);
  Gathered modes;
  setModes(modes);
  (void)writeBefore(modes.view(), nowMs() + kRestorePatienceMs);
  g_continued = 1;
  wakeWait();
}

// Undoes the modes, writing what the terminal takes meanwhile; with `forGood`, the rest is
// written later.
void leaveRawMode(std::string_view leaving, bool forGood) {
  Gathered bytes;
  if (g_writing) bytes.add("\x18");
  resetModes(bytes, leaving);
  std::string_view rest = writeBefore(bytes.view(), nowMs() + kRestorePatienceMs);
  if (forGood) writeLater(rest);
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
  if (!g_restored.exchange(true) && g_rawSet.exchange(false)) leaveRawMode(leaving, true);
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
  if (!g_restored.load() && g_rawSet.exchange(false)) leaveRawMode(kBelowScreen, false);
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
  return rows >= kFewestRows && cols >= 80;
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

namespace {

// The screen switch alone of an entry's smcup or rmcup: without padding ($<5>), which is for
// the library's output routine, and without the window operations that some entries add
// (xterm's push and pop of the title, CSI 22;0;0t and CSI 23;0;0t): the program changes no
// title, and terminals that lack them may show them.
std::string screenSwitchOf(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    std::string_view rest = capability.substr(i);
    std::size_t close = rest.find('>');
    if (rest.starts_with("$<") && close != std::string_view::npos) {
      i += close;
      continue;
    }
    std::size_t end = rest.find_first_not_of("0123456789;", 2);
    if (rest.starts_with("\x1b[") && end != std::string_view::npos && rest[end] == 't') {
      i += end;
      continue;
    }
    out += capability[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> Terminal::open(bool askKeyboardProtocol, const ScreenSwitch& screen) {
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
  std::string enter = screenSwitchOf(screen.enter);
  std::string leave = screenSwitchOf(screen.leave);
  bool fits = enter.size() <= kLongestScreenSwitch && leave.size() <= kLongestScreenSwitch;
  if (!enter.empty() && !leave.empty() && fits) {
    std::memcpy(g_screenSwitch.enter.data(), enter.data(), enter.size());
    std::memcpy(g_screenSwitch.leave.data(), leave.data(), leave.size());
    g_screenSwitch.enterSize = enter.size();
    g_screenSwitch.leaveSize = leave.size();
  }
  installHandlers();
  g_rawSet = true;
  if (tcsetattr(in_, TCSAFLUSH, &g_raw) != 0) {
    restore("");
    return std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
  }
  opened_ = true;
  writeAll(g_out, kMetaSendsEscapeQuery);
  g_modes = bit(kMetaSendsEscape) | bit(kNormalCursorKeys) | bit(kCursorShape) |
            bit(kCursorVisible) | bit(kRendition) | bit(kScrollRegion) | bit(kSynchronizedOutput);
  if (g_screenSwitch.enterSize > 0) g_modes = g_modes | bit(kAlternateScreen);
  Gathered modes;
  setModes(modes);
  writeAll(g_out, modes.view());
  writeAll(g_out, kLaterQueries);
  if (askKeyboardProtocol) writeAll(g_out, kKeyboardProtocolQuery);
  writeAll(g_out, kDeviceAttributesQuery);
  return std::nullopt;
}

bool Terminal::onAlternateScreen() const {
  return (g_modes & bit(kAlternateScreen)) != 0;
}

void Terminal::keepMetaSendsEscape() {
  g_modes = g_modes & ~bit(kMetaSendsEscape);
}

void Terminal::disambiguateKeys() {
  if ((g_modes & bit(kDisambiguateKeys)) != 0 || g_restored.load()) return;
  g_modes = g_modes | bit(kDisambiguateKeys);
  writeAll(g_out, setting(kDisambiguateKeys));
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
  g_writing = 1;
  writeAll(out_, bytes);
  g_writing = 0;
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
