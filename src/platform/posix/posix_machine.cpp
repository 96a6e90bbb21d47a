#include "platform/posix/posix_machine.h"

#include <cstdlib>

#include "platform/posix/terminfo.h"

namespace dz::posix {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

KeyDecoder::Settings decoderSettings(const Terminal& terminal) {
  KeyDecoder::Settings settings;
  settings.erase = terminal.eraseChar();
  // Over SSH the bytes of one key may travel in several packets.
  if (!environment("SSH_CONNECTION").empty()) settings.tailWait = KeyDecoder::Duration{100};
  return settings;
}

}  // namespace

std::unique_ptr<PosixMachine> PosixMachine::start(std::string& whyNot) {
  auto terminal = std::make_unique<Terminal>();
  if (auto failure = terminal->open()) {
    whyNot = *failure;
    return nullptr;
  }
  ColorMode mode =
      chooseColorMode({environment("NO_COLOR"), environment("TERM"), environment("COLORTERM")});
  TerminalAbilities can = abilitiesOf(TerminalDescription::load(environment("TERM")));
  return std::unique_ptr<PosixMachine>(new PosixMachine(std::move(terminal), mode, can));
}

PosixMachine::PosixMachine(std::unique_ptr<Terminal> terminal, ColorMode mode,
                           TerminalAbilities can)
    : terminal_(std::move(terminal)),
      video_(
          mode, [t = terminal_.get()](std::string_view bytes) { t->write(bytes); }, can),
      keyboard_(*terminal_, video_, decoderSettings(*terminal_)) {}

void PosixMachine::finish() {
  video_.flush();
  ScreenPos at = video_.cursor();
  std::string leaving = at.row < kScreenRows ? "\x1b[" + std::to_string(at.row + 1) + ";1H"
                                             : std::string("\x1b[25;1H\r\n");
  terminal_->restore(leaving);
}

}  // namespace dz::posix
