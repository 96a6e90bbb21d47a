// The controlling terminal: raw mode, and its restoration on every way out of the process.
// One terminal per process, since signal handlers need to find it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz::posix {

// The fewest rows that show the program's 25: a screen has spacer rows to leave out.
inline constexpr int kFewestRows = 23;

struct TerminalSize {
  int rows = 0;
  int cols = 0;
  // At least 80 columns and kFewestRows rows. A terminal that reports no size at all (0 x 0)
  // is taken to be large enough.
  [[nodiscard]] bool fits() const;
};

// What the terminal's contents need after an event from outside.
struct TerminalEvents {
  bool resized = false;
  bool continued = false;  // back from a stop: raw mode is set again, the contents are unknown
};

// Whether the terminal is one that may have the keyboard protocol, by what it says of itself
// ($TERM, $TERM_PROGRAM, $KITTY_WINDOW_ID). Only those are asked: to the rest the question is
// an unknown sequence, which terminals may pass over, show or flag as they please.
[[nodiscard]] bool mayHaveKeyboardProtocol(std::string_view term, std::string_view termProgram,
                                           std::string_view kittyWindow);

// The terminal entry's strings that enter and leave the alternate screen (smcup, rmcup).
struct ScreenSwitch {
  std::string_view enter;
  std::string_view leave;
};

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { restore(""); }

  // Checks that standard input and output are a terminal, installs the signal handlers, enters
  // raw mode and the alternate screen (where `screen` has both strings, neither absurdly
  // long), asks for Alt as an Esc prefix and, with `askKeyboardProtocol`, whether the
  // keyboard protocol exists. On failure, the message for standard error. A terminal too small
  // for the screen is the machine's to deal with.
  [[nodiscard]] std::optional<std::string> open(bool askKeyboardProtocol,
                                                const ScreenSwitch& screen = {});
  // Whether the program draws on the alternate screen, leaving the user's own as it was.
  [[nodiscard]] bool onAlternateScreen() const;
  // The user had "meta sends Escape" set before the program set it: it stays set at the end.
  void keepMetaSendsEscape();
  // The terminal has the keyboard protocol: Esc, Alt and the keypad then come unambiguous.
  // Undone with the other modes on every way out.
  void disambiguateKeys();

  [[nodiscard]] int input() const { return in_; }
  [[nodiscard]] std::uint8_t eraseChar() const { return erase_; }
  [[nodiscard]] TerminalSize size() const;
  [[nodiscard]] TerminalEvents takeEvents();
  // Waits at most `timeoutMs` (negative: without end) for input, or for the terminal to go
  // away; an event for takeEvents ends the wait too, even one that came just before it began.
  // Whether the terminal has something to read.
  [[nodiscard]] bool waitForInput(int timeoutMs) const;

  // Writes all of it, whatever interrupts.
  void write(std::string_view bytes) const;
  // Discards input that has arrived but not been read.
  void discardInput() const;

  // Restores the terminal as it was found, with the cursor put at `leaving` before the
  // alternate screen is left, once: later calls, and the signal handlers after it, do nothing.
  // Whatever a stalled terminal does not take meanwhile is written once it takes output again.
  void restore(std::string_view leaving);
  // Ends the process the way a hang-up would, when the terminal has gone away.
  [[noreturn]] void hangUp();

 private:
  int in_ = 0;
  int out_ = 1;
  std::uint8_t erase_ = 0x7F;
  bool opened_ = false;
};

}  // namespace dz::posix
