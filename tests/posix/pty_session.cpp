#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dz::test {

namespace {

using Clock = std::chrono::steady_clock;
// Only a guard against a hang; nothing here measures speed.
constexpr auto kPatience = std::chrono::seconds(20);

std::string procFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

char processState(pid_t pid) {
  std::string stat = procFile(pid, "stat");
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// The system call that the process is blocked in and its first arguments, from
// /proc/PID/syscall; nothing while it runs, or where the kernel does not tell.
std::optional<std::vector<unsigned long long>> blockedCall(pid_t pid) {
  std::istringstream fields(procFile(pid, "syscall"));
  std::vector<unsigned long long> call;
  std::string field;
  while (call.size() < 4 && fields >> field) {
    char* end = nullptr;
    call.push_back(std::strtoull(field.c_str(), &end, 0));
    if (*end != '\0') return std::nullopt;  // "running"
  }
  if (call.size() < 4) return std::nullopt;
  return call;
}

// Blocked in a poll with no timeout: the program's wait for a key, which only a key, a signal
// or the terminal going away ends. Its other waits (the tail of an Esc, a resize asked for, a
// key's deadline, an answer of the terminal) all have a timeout and end by themselves.
bool pollsWithoutTimeout(pid_t pid) {
  auto call = blockedCall(pid);
  if (!call) return false;
#ifdef SYS_poll
  if ((*call)[0] == SYS_poll) return static_cast<int>((*call)[3]) < 0;
#endif
  return (*call)[0] == SYS_ppoll && (*call)[3] == 0;
}

// Blocked in a poll of one descriptor with a timeout: the program's wait for a terminal that
// takes no output, which gives up by itself. Its waits for input poll two.
bool pollsOneWithTimeout(pid_t pid) {
  auto call = blockedCall(pid);
  if (!call || (*call)[2] != 1) return false;
#ifdef SYS_poll
  if ((*call)[0] == SYS_poll) return static_cast<int>((*call)[3]) >= 0;
#endif
  return (*call)[0] == SYS_ppoll && (*call)[3] != 0;
}

// A signal sent to the process that it has not yet taken.
bool signalPending(pid_t pid) {
  std::istringstream status(procFile(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        std::strtoull(line.c_str() + 7, nullptr, 16) != 0) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void execProgram(const Launch& launch, const Surroundings& around) {
  if (chdir(launch.cwd.c_str()) != 0) _exit(121);
  if (!around.output.empty()) {
    int out = open(around.output.c_str(), O_RDWR | O_NOCTTY);
    if (out < 0 || dup2(out, 1) < 0) _exit(124);
    close(out);
  }
  if (!around.errors.empty()) {
    int err = open(around.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    if (err < 0 || dup2(err, 2) < 0) _exit(124);
    close(err);
  }
  if (around.fileSizeLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(around.fileSizeLimit),
                 static_cast<rlim_t>(around.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  std::string program = around.program.empty() ? DZ_PROGRAM : around.program;
  // Opened before root is given up: the checkout that holds the build may be a directory
  // that only its owner can enter, as a home directory or a fresh temporary one often is.
  int executable = -1;
  if (around.withoutRoot && geteuid() == 0) {
    executable = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (executable < 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
  }
  setenv("TERM", "xterm-256color", 1);
  setenv("PWD", launch.cwd.c_str(), 1);
  if (!launch.findsDrives) setenv("DUDAZAVU_DRIVES", "", 1);
  for (const char* name :
       {"COLORTERM", "NO_COLOR", "SSH_CONNECTION", "TERM_PROGRAM", "KITTY_WINDOW_ID"})
    unsetenv(name);
  for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = launch.args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (executable >= 0) {
    fexecve(executable, argv.data(), environ);
  } else {
    execvp(program.c_str(), argv.data());
  }
  _exit(122);
}

void writeInt(int fd, int value) {
  if (write(fd, &value, sizeof value) != sizeof value) _exit(123);
}

// A small shell: it leads the terminal's session and runs the program as its foreground
// job, so that the program can be stopped (a stop signal leaves an orphaned process group
// running). It reports the program's pid, and at the end its wait status, on `report`.
// A program that leads the session itself is the shell's process, which reports its pid
// only.
[[noreturn]] void runShell(const Launch& launch, const Surroundings& around, const char* slavePath,
                           int report) {
  setsid();
  int tty = open(slavePath, O_RDWR);  // becomes the controlling terminal
  if (tty < 0) _exit(120);
  pid_t job = around.group == Group::Session ? 0 : fork();
  if (job == 0) {
    if (around.group == Group::Session) writeInt(report, getpid());
    if (around.group == Group::Job) {
      std::signal(SIGTTOU, SIG_IGN);
      setpgid(0, 0);
      tcsetpgrp(tty, getpid());
      std::signal(SIGTTOU, SIG_DFL);
    }
    for (int fd = 0; fd < 3; ++fd) dup2(tty, fd);
    close(tty);
    close(report);
    execProgram(launch, around);
  }
  if (around.group == Group::Job) setpgid(job, job);
  writeInt(report, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  writeInt(report, status);
  _exit(0);
}

Finish finishOf(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
  return {false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace

std::optional<std::string> PtySession::unavailable() {
  int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) return "no pseudo-terminal can be opened here";
  close(fd);
  if (procFile(getpid(), "syscall").empty()) {
    return "/proc/PID/syscall is missing; the tests cannot tell when the program waits for a key";
  }
  return std::nullopt;
}

PtySession::PtySession(const Launch& launch, const Surroundings& around)
    : honoursResize_(launch.honoursResize), screen_(launch.rows, launch.cols) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const char* slavePath = ptsname(master_);
  slave_ = open(slavePath, O_RDWR | O_NOCTTY);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(launch.rows);
  size.ws_col = static_cast<unsigned short>(launch.cols);
  ioctl(master_, TIOCSWINSZ, &size);
  tcgetattr(slave_, &before_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::string path = slavePath;
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("no pipe");
  shell_ = fork();
  if (shell_ == 0) {
    close(report[0]);
    runShell(launch, around, path.c_str(), report[1]);
  }
  close(report[1]);
  report_ = report[0];
  if (read(report_, &pid_, sizeof pid_) != sizeof pid_) throw std::runtime_error("no program");
}

PtySession::~PtySession() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
    waitpid(shell_, nullptr, 0);
  }
  close(report_);
  close(master_);
  close(slave_);
}

// Whether the program has ended; its shell then reports how.
bool PtySession::ended() {
  if (ended_) return true;
  int status = 0;
  if (waitpid(shell_, &status, WNOHANG) != shell_) return false;
  int programStatus = 0;
  bool reported = read(report_, &programStatus, sizeof programStatus) == sizeof programStatus;
  finish_ = finishOf(reported ? programStatus : status);
  ended_ = true;
  return true;
}

void PtySession::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    drain();
  }
}

bool PtySession::drain() {
  bool any = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return any;
    screen_.feed({buffer, static_cast<std::size_t>(n)});
    bytes_ += static_cast<std::size_t>(n);
    output_.append(buffer, static_cast<std::size_t>(n));
    any = true;
    if (honoursResize_ &&
        std::string_view(buffer, static_cast<std::size_t>(n)).find(kResizeRequest) !=
            std::string_view::npos) {
      resize(25, 80);
    }
  }
}

// Waiting for a key with nothing left to act on. Each thing that would wake it is looked for
// before the wait itself, since each is seen until the program has begun to act on it: typed
// bytes (a poll of the terminal hands on those the kernel still holds back), then a signal.
bool PtySession::waitingForKey() const {
  pollfd typed{slave_, POLLIN, 0};
  int unread = 0;
  if (poll(&typed, 1, 0) != 0 || ioctl(slave_, FIONREAD, &unread) != 0 || unread != 0) {
    return false;
  }
  return !signalPending(pid_) && pollsWithoutTimeout(pid_);
}

bool PtySession::settle() {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    // At rest before the read, so that the read finds all that was drawn before it.
    bool resting = waitingForKey();
    bool wrote = drain();
    if (ended()) {
      drain();
      return false;
    }
    if (resting && !wrote) return true;
    if (!wrote) awaitOutput();
  }
  return false;
}

// A moment, or until the program writes.
void PtySession::awaitOutput() const {
  pollfd out{master_, POLLIN, 0};
  poll(&out, 1, 1);
}

bool PtySession::waitFor(const std::function<bool(const VtScreen&)>& done) {
  auto deadline = Clock::now() + 3 * kPatience;
  while (Clock::now() < deadline) {
    drain();
    if (done(screen_)) return true;
    if (ended()) {
      drain();
      return done(screen_);
    }
    awaitOutput();
  }
  return false;
}

bool PtySession::received(std::string_view bytes, std::size_t from) {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    drain();
    if (output_.find(bytes, from) != std::string::npos) return true;
    awaitOutput();
  }
  return false;
}

Finish PtySession::finish() {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    drain();
    if (ended()) break;
    awaitOutput();
  }
  drain();
  return finish_;
}

void PtySession::resize(int rows, int cols) {
  screen_.resize(rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtySession::signal(int sig) {
  kill(pid_, sig);
}

void PtySession::suspendOutput(bool suspended) {
  tcflow(slave_, suspended ? TCOOFF : TCOON);
}

bool PtySession::until(const std::function<bool()>& holds) {
  auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    drain();
    if (holds()) {
      drain();  // what it wrote on the way
      return true;
    }
    if (ended()) return false;
    awaitOutput();
  }
  return false;
}

bool PtySession::waitStopped() {
  return until([&] { return processState(pid_) == 'T'; });
}

bool PtySession::signalsTaken() {
  return until([&] { return !signalPending(pid_); });
}

bool PtySession::waitsForOutput() {
  return until([&] { return pollsOneWithTimeout(pid_); });
}

termios PtySession::modes() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

int PtySession::unreadInput() const {
  int unread = 0;
  ioctl(slave_, FIONREAD, &unread);
  return unread;
}

std::string programUnderTest() {
  return DZ_PROGRAM;
}

std::pair<int, std::string> runWithoutTerminal(const std::vector<std::string>& args,
                                               const std::string& output,
                                               const std::vector<std::string>& under) {
  int err[2];
  if (pipe(err) != 0) return {-1, ""};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err[1], 2);
    close(err[0]);
    setenv("DUDAZAVU_DRIVES", "", 1);
    std::vector<std::string> copy = under;
    copy.push_back(DZ_PROGRAM);
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(122);
  }
  close(err[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(err[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), text};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

}  // namespace dz::test
