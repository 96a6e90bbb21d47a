#include "platform/posix/posix_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"

namespace dz::posix {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The screen's rows down to the last that holds anything, as lines of text.
std::string plainLines(const ScreenImage& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int col = 0; col < kScreenCols; ++col) {
      line += cp437::glyphUtf8(screen.at(row, col).ch);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& line : rows) out += line + "\n";
  return out;
}

}  // namespace

std::optional<std::string> cursorAddressingRefusal(std::string_view term,
                                                   const TerminalDescription& description) {
  if (term != "dumb" && (!description.found() || description.string("cup"))) return std::nullopt;
  return "the terminal (TERM=" + std::string(term) +
         ") cannot move the cursor; run dudazavu in one that can, such as xterm";
}

std::unique_ptr<PosixMachine> PosixMachine::start(std::string& whyNot, DriveMap drives) {
  // Without a terminal at all, its type does not matter: open() says so.
  std::string_view term = environment("TERM");
  TerminalDescription description = TerminalDescription::load(term);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto refusal = cursorAddressingRefusal(term, description)) {
      whyNot = *refusal;
      return nullptr;
    }
  }
  auto terminal = std::make_unique<Terminal>();
  ScreenSwitch screen{description.string("smcup").value_or(""),
                      description.string("rmcup").value_or("")};
  if (auto failure = terminal->open(askKeyboardProtocol(), screen)) {
    whyNot = *failure;
    return nullptr;
  }
  ColorMode mode =
      chooseColorMode({environment("NO_COLOR"), environment("TERM"), environment("COLORTERM")});
  std::unique_ptr<PosixMachine> machine(
      new PosixMachine(std::move(terminal), mode, description, std::move(drives)));
  if (!machine->terminal_->size().fits()) machine->keyboard_.fitScreen();
  return machine;
}

PosixMachine::PosixMachine(std::unique_ptr<Terminal> terminal, ColorMode mode,
                           const TerminalDescription& description, DriveMap drives)
    : terminal_(std::move(terminal)),
      video_(
          mode, [t = terminal_.get()](std::string_view bytes) { t->write(bytes); },
          abilitiesOf(description), [t = terminal_.get()] { return t->size().rows; }),
      keyboard_(*terminal_, video_, keyboardSettings(*terminal_, description)),
      dos_(std::move(drives)) {}

void PosixMachine::finish() {
  if (finished_) return;
  finished_ = true;
  if (terminal_->onAlternateScreen()) {
    // On the user's own screen again, in its own colours.
    terminal_->restore("");
    terminal_->write(plainLines(video_.image()));
    return;
  }
  if (!video_.seen() || !terminal_->size().fits()) {
    // Below whatever the small window shows, and only once the terminal is itself again.
    terminal_->restore("\r\n");
    terminal_->write(plainLines(video_.image()));
    return;
  }
  video_.flush();
  ScreenPos at = video_.cursor();
  std::string leaving = at.row < kScreenRows
                            ? "\x1b[" + std::to_string(video_.terminalRow(at.row) + 1) + ";1H"
                            : "\x1b[" + std::to_string(video_.terminalRow(kScreenRows)) + ";1H\r\n";
  terminal_->restore(leaving);
}

}  // namespace dz::posix
