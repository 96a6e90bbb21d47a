#include "platform/win32/win32_key_test.h"

#include <cstdio>
#include <string>

#include "platform/win32/console_keys.h"
#include "platform/win32/win32_console.h"

namespace dz::win32 {

namespace {

// Ctrl-C: every keyboard can type it, and with processed input off it is a key like any other.
constexpr std::uint16_t kLeave = 0x2E03;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string describe(const KEY_EVENT_RECORD& k) {
  char text[96];
  std::snprintf(text, sizeof text, "%s vk %02X scan %02X state %04lX char U+%04X",
                k.bKeyDown ? "down" : "up  ", k.wVirtualKeyCode, k.wVirtualScanCode,
                static_cast<unsigned long>(k.dwControlKeyState),
                static_cast<unsigned>(k.uChar.UnicodeChar));
  return text;
}

}  // namespace

int runKeyTest() {
  Console console;
  if (auto failure = console.open()) {
    std::fprintf(stderr, "dudazavu: %s\n", failure->c_str());
    return 1;
  }
  say("Press a key to see what the console reports and the PC key it becomes. Ctrl-C leaves.");
  KeyTranslator translator;
  for (bool leaving = false; !leaving;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (!ReadConsoleInputW(console.input(), &record, 1, &count)) break;
    if (count == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    auto key =
        translator.translate({k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                              static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState});
    char code[16] = "none";
    if (key) std::snprintf(code, sizeof code, "0x%04X", *key);
    say(describe(k) + "  ->  " + code);
    leaving = key == kLeave;
  }
  console.restore(std::nullopt);
  return 0;
}

}  // namespace dz::win32
