// The process's console: the modes the program needs, and the console as it was found
// restored on every way out (normal end, a console control event, a crash). One console per
// process, since the control handler and the crash filter need to find it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace dz::win32 {

// Where the 80 x 25 screen stands in the console's buffer, and whether the window shows it.
struct ConsoleView {
  COORD origin{0, 0};
  bool fits = false;
};

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { restore(std::nullopt); }

  // Checks that standard input and output are a console, saves its state, installs the
  // handlers and sets the modes. On failure, the message for standard error.
  [[nodiscard]] std::optional<std::string> open();

  [[nodiscard]] HANDLE input() const { return in_; }
  [[nodiscard]] HANDLE output() const { return out_; }
  // The top left of the window, and whether it is at least 80 x 25; it is made so where the
  // console allows it.
  [[nodiscard]] ConsoleView view(bool enlarge) const;

  // Restores what was found, with the cursor at `leaving` (in buffer coordinates) or, for
  // nothing, where it is; once: later calls, and the handlers after it, do nothing.
  void restore(std::optional<COORD> leaving);
  // Ends the process when the console has gone away.
  [[noreturn]] void hangUp();

 private:
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  bool opened_ = false;
};

}  // namespace dz::win32
