#include "platform/posix/posix_machine.h"

#include <unistd.h>

#include <cstdlib>

namespace dz::posix {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::string> cursorAddressingRefusal(std::string_view term,
                                                   const TerminalDescription& description) {
  if (term != "dumb" && (!description.found() || description.string("cup"))) return std::nullopt;
  return "the terminal (TERM=" + std::string(term) +
         ") cannot move the cursor; run dudazavu in one that can, such as xterm";
}

std::unique_ptr<PosixMachine> PosixMachine::start(std::string& whyNot) {
  // Without a terminal at all, its type does not matter: open() says so.
  std::string_view term = environment("TERM");
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto refusal = cursorAddressingRefusal(term, TerminalDescription::load(term))) {
      whyNot = *refusal;
      return nullptr;
    }
  }
  auto terminal = std::make_unique<Terminal>();
  if (auto failure = terminal->open()) {
    whyNot = *failure;
    return nullptr;
  }
  ColorMode mode =
      chooseColorMode({environment("NO_COLOR"), environment("TERM"), environment("COLORTERM")});
  return std::unique_ptr<PosixMachine>(new PosixMachine(std::move(terminal), mode));
}

PosixMachine::PosixMachine(std::unique_ptr<Terminal> terminal, ColorMode mode)
    : terminal_(std::move(terminal)),
      video_(mode, [t = terminal_.get()](std::string_view bytes) { t->write(bytes); }),
      keyboard_(*terminal_, video_, keyboardSettings(*terminal_)) {}

void PosixMachine::finish() {
  video_.flush();
  ScreenPos at = video_.cursor();
  std::string leaving = at.row < kScreenRows ? "\x1b[" + std::to_string(at.row + 1) + ";1H"
                                             : std::string("\x1b[25;1H\r\n");
  terminal_->restore(leaving);
}

}  // namespace dz::posix
