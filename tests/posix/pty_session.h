// The built program in a pseudo-terminal, with libvterm as the terminal on the other side.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "target/version.h"
#include "vterm_screen.h"

namespace dz::test {

// What the program sends to ask for a window of 25 rows by 80 columns.
inline constexpr std::string_view kResizeRequest = "\x1b[8;25;80t";

struct Launch {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // on top of a plain xterm setting
  std::string cwd = "/";
  int rows = 25;
  int cols = 80;
  // Whether the terminal resizes itself to 25 x 80 when the program asks, as xterm does.
  bool honoursResize = false;
  // Whether the program may take drive letters from the environment and from an emulator's
  // configuration of the user's; otherwise DUDAZAVU_DRIVES is set to none, so that the
  // machine's own setup never reaches a test.
  bool findsDrives = false;
};

// Where the program runs among the terminal's processes.
enum class Group {
  Job,        // its own process group, the foreground job of a shell
  Session,    // it leads a session of its own, as a terminal emulator's command does
  ShellsOwn,  // in the group of the shell that leads the session, as under `script -c`
};

// Where the program's surroundings differ from a shell's foreground job on the terminal.
struct Surroundings {
  Group group = Group::Job;
  std::string output;        // a file for standard output instead of the terminal
  std::string errors;        // a file, made afresh, for standard error instead of the terminal
  long fileSizeLimit = -1;   // bytes, as `ulimit -f` sets it
  bool withoutRoot = false;  // root's privileges given up, so that permission bits count
  std::string program;       // looked up in PATH and run instead of the program under test
};

struct Finish {
  bool exited = false;
  int code = -1;   // the exit code, when it exited
  int signal = 0;  // the signal that ended it, otherwise
};

class PtySession {
 public:
  // Why sessions cannot run here, if they cannot: no pseudo-terminals, or no /proc to tell
  // when the program waits for a key.
  static std::optional<std::string> unavailable();

  explicit PtySession(const Launch& launch, const Surroundings& around = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(const std::string& bytes);
  // Until the program waits for a key with everything drawn and every key sent and signal
  // taken acted on; false if it ended instead or never came to rest.
  bool settle();
  // Until `done` holds for what the terminal shows; false if the program ended first or
  // `done` never came. For programs whose waiting for a key cannot be seen from here.
  bool waitFor(const std::function<bool(const VtScreen&)>& done);
  // Until the terminal has received `bytes` at or after the offset `from` of the output, from
  // the program or a process it left behind; false if they never came.
  bool received(std::string_view bytes, std::size_t from = 0);
  // Until the program ends, reading all it writes.
  Finish finish();
  void resize(int rows, int cols);
  void signal(int sig);
  // The terminal stops taking output, as after XOFF, and takes it again.
  void suspendOutput(bool suspended);
  // Until the program has stopped (true) after a stop signal.
  bool waitStopped();
  // Until the program has taken every signal sent to it: their handlers have begun. Signals
  // that are pending together are delivered lowest number first; one sent after this comes
  // after those.
  bool signalsTaken();
  // Until the program waits, with a timeout, for the terminal to take its output, as it does
  // when output is suspended.
  bool waitsForOutput();

  VtScreen& screen() { return screen_; }
  // Every byte the program has written so far: how many, and what.
  [[nodiscard]] std::size_t bytesWritten() const { return bytes_; }
  [[nodiscard]] const std::string& output() const { return output_; }
  // The terminal's modes as the program leaves them, and as they were before it ran.
  [[nodiscard]] termios modes() const;
  [[nodiscard]] const termios& modesBefore() const { return before_; }
  // Bytes typed that no process has read yet.
  [[nodiscard]] int unreadInput() const;

 private:
  bool drain();
  // Until `holds`, reading what the program writes meanwhile; false if it ended first.
  bool until(const std::function<bool()>& holds);
  bool waitingForKey() const;
  void awaitOutput() const;
  bool ended();

  int master_ = -1;
  int slave_ = -1;
  pid_t shell_ = -1;
  pid_t pid_ = -1;
  int report_ = -1;
  bool ended_ = false;
  Finish finish_;
  std::size_t bytes_ = 0;
  std::string output_;
  bool honoursResize_ = false;
  termios before_{};
  VtScreen screen_;
};

// The built program that the sessions run.
std::string programUnderTest();

// Runs the program with standard input from /dev/null and standard output into `output`; its
// exit code (128 + the signal that ended it) and standard error. `under` runs it through another
// command, given first.
std::pair<int, std::string> runWithoutTerminal(const std::vector<std::string>& args,
                                               const std::string& output = "/dev/null",
                                               const std::vector<std::string>& under = {});

// Keys, to be sent one at a time, that set the first printer code of a 3.00 TL.COM to ESC !
// in the printer codes editor and save it; and the file they leave.
inline constexpr std::array<const char*, 10> kFirstPrinterCodeToEscBang = {
    "1", "\x1b[H", "\r", "1", "B", " ", "2", "1", "\r", "s"};
inline std::vector<std::uint8_t> withFirstPrinterCodeEscBang(std::vector<std::uint8_t> file) {
  const std::size_t printerCodes = findVersion("3.00")->map.offset(Block::PrinterCodes);
  file[printerCodes + 0] = 2;
  file[printerCodes + 1] = 0x1B;
  file[printerCodes + 2] = 0x21;
  return file;
}

}  // namespace dz::test
