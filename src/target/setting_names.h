// The names the editors give settings on their screens, in one place: the screens show them,
// and the settings text file writes and reads settings by them. Each is a character array, so
// that a display script can take it as text; none holds a control byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dz::names {

// By colour number: a foreground takes any of the sixteen, a background the first eight.
inline constexpr std::array<std::string_view, 16> kColors = {
    "BLACK",      "BLUE",    "GREEN",  "CYAN",         "RED",          "PURPLE",
    "BROWN",      "WHITE",   "GREY",   "Bright BLUE",  "Bright GREEN", "Bright CYAN",
    "Bright RED", "MAGENTA", "YELLOW", "Bright WHITE",
};
// Between the foreground and the background: "YELLOW on BLUE".
inline constexpr char kColorJoin[] = " on ";

// The choices of the preference screens.
inline constexpr char kManual[] = "MANUAL";
inline constexpr char kAutomatic[] = "AUTOMATIC";
inline constexpr char kOn[] = "ON";
inline constexpr char kOff[] = "OFF";
inline constexpr char kTreeFormat[] = "DIRECTORY TREE with FILE DIRECTORY";
inline constexpr char kFileFormat[] = "FILE DIRECTORY";
// Where the selector bar starts when the tree comes with the file directory; the other place
// is the file directory itself.
inline constexpr char kSelectorInTree[] = "DIRECTORY TREE";

// The printer-code slots, in block order.
inline constexpr char kPrinterReset[] = "PRINTER RESET";
inline constexpr char kEmphasizedOn[] = "EMPHASIZED PRINT - ON";
inline constexpr char kEmphasizedOff[] = "EMPHASIZED PRINT - OFF";
inline constexpr char kUnderlineOn[] = "TRUE UNDERLINE - ON";
inline constexpr char kUnderlineOff[] = "TRUE UNDERLINE - OFF";
inline constexpr std::array<std::string_view, 5> kPrinterCodes = {
    kPrinterReset, kEmphasizedOn, kEmphasizedOff, kUnderlineOn, kUnderlineOff};

// The macro keys, Ctrl-F1 first.
inline constexpr std::array<std::string_view, 10> kMacroKeys = {
    "Ctrl-F1", "Ctrl-F2", "Ctrl-F3", "Ctrl-F4", "Ctrl-F5",
    "Ctrl-F6", "Ctrl-F7", "Ctrl-F8", "Ctrl-F9", "Ctrl-F10",
};

constexpr bool isPlainText(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}
static_assert([] {
  for (std::string_view name : kColors) {
    if (!isPlainText(name)) return false;
  }
  return true;
}());

}  // namespace dz::names
