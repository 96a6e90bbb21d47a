#include "platform/posix/key_test.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/key_names.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/terminal.h"
#include "platform/us_keyboard.h"

namespace dz::posix {

namespace {

// Ctrl-C: every terminal can type it, and in raw mode it is a key like any other.
constexpr std::uint16_t kLeave = ctrlLetterKeyCode('C');

// From the start of a cleared line: a terminal that does not know one of the queries sent
// before it may have printed part of it.
constexpr const char* kFirstLine =
    "\r\x1b[KPress a key to see its bytes and the PC key they become. Ctrl-C leaves.\r\n";

// The bytes of a line when input goes on without a pause.
constexpr std::size_t kLongLine = 24;

std::string hexByte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

std::string describeKey(std::uint16_t code) {
  std::string name = keyName(code);
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text + (name.empty() ? "" : "  " + name);
}

std::string describeAnswer(const TerminalReply& reply) {
  switch (reply.kind) {
    case TerminalReply::Kind::KeyboardFlags:
      return "answer: keyboard protocol, flags " + std::to_string(reply.value);
    case TerminalReply::Kind::Mode:
      return "answer: mode " + std::to_string(reply.mode) + ", state " +
             std::to_string(reply.value);
    case TerminalReply::Kind::DeviceAttributes:
      return "answer: device attributes, class " + std::to_string(reply.value);
  }
  return "answer";
}

}  // namespace

int runKeyTest() {
  Terminal terminal;
  if (auto failure = terminal.open(askKeyboardProtocol())) {
    std::fprintf(stderr, "dudazavu: %s\n", failure->c_str());
    return 1;
  }
  const char* term = std::getenv("TERM");
  TerminalInput input(terminal,
                      keyboardSettings(terminal, TerminalDescription::load(term ? term : "")));
  terminal.write(kFirstLine);
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> results;
  bool leaving = false;
  while (!leaving) {
    auto due = input.decoder().timeUntilDue();
    for (std::uint8_t b : input.read(due ? static_cast<int>(due->count()) : -1)) bytes.push_back(b);
    while (auto k = input.decoder().nextKey()) {
      results.push_back(describeKey(*k));
      if (*k == kLeave) leaving = true;
    }
    for (const TerminalReply& reply : input.takeAnswers()) results.push_back(describeAnswer(reply));
    // A line once the bytes have all been decoded, the waits for an Esc or a keypad number
    // included; input that never stops comes in lines of what has been decoded so far, so
    // that nothing grows without end.
    std::size_t decoded = bytes.size() - std::min(bytes.size(), input.decoder().pendingBytes());
    bool whole = !input.decoder().timeUntilDue();
    if (bytes.empty() || (!whole && decoded < kLongLine)) continue;
    std::string line;
    for (std::size_t i = 0; i < decoded; ++i) line += (i > 0 ? " " : "") + hexByte(bytes[i]);
    line += "  ->  ";
    if (results.empty()) line += "none";
    for (std::size_t i = 0; i < results.size(); ++i) line += (i > 0 ? ", " : "") + results[i];
    terminal.write(line + "\r\n");
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(decoded));
    results.clear();
  }
  terminal.restore("");
  return 0;
}

}  // namespace dz::posix
