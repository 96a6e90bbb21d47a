#include "platform/posix/described_keys.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keys.h"

namespace dz::posix {

namespace {

// Shift gives the same code as the plain key on a PC; 6 is Ctrl with Shift.
constexpr std::array<std::pair<const char*, std::uint16_t>, 34> kNamedKeys = {{
    {"kcuu1", key::kUp},       {"kcud1", key::kDown},     {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},    {"khome", key::kHome},     {"kend", key::kEnd},
    {"kpp", key::kPgUp},       {"knp", key::kPgDn},       {"kich1", key::kIns},
    {"kdch1", key::kDel},      {"kcbt", key::kShiftTab},  {"kent", key::kEnter},
    {"kUP", key::kUp},         {"kDN", key::kDown},       {"kLFT", key::kLeft},
    {"kRIT", key::kRight},     {"kHOM", key::kHome},      {"kEND", key::kEnd},
    {"kPRV", key::kPgUp},      {"kNXT", key::kPgDn},      {"kIC", key::kIns},
    {"kDC", key::kDel},        {"kLFT5", key::kCtrlLeft}, {"kRIT5", key::kCtrlRight},
    {"kHOM5", key::kCtrlHome}, {"kEND5", key::kCtrlEnd},  {"kPRV5", key::kCtrlPgUp},
    {"kNXT5", key::kCtrlPgDn}, {"kLFT6", key::kCtrlLeft}, {"kRIT6", key::kCtrlRight},
    {"kHOM6", key::kCtrlHome}, {"kEND6", key::kCtrlEnd},  {"kPRV6", key::kCtrlPgUp},
    {"kNXT6", key::kCtrlPgDn},
}};

// The PC key of function key number n of the description, or 0. Entries whose F13 is a key of
// its own, CSI 25~ as on the VT220 (rxvt, the Linux console, PuTTY), number F11 to F20 for
// what those terminals send for Shift with F1 to F10; their higher numbers differ from one
// entry to the next and are left to the built-in rules. All others number twelve keys for
// each modifier, whatever form their F13 takes (CSI 1;2P, SS3 2P, CSI Y): F13 is Shift+F1,
// F25 Ctrl+F1, F37 Ctrl+Shift+F1, F49 Alt+F1; an entry that stops at F12 (screen) has its
// F11 and F12 as keys of their own, which give nothing on a PC.
std::uint16_t functionKeyCode(int n, bool twelvePerModifier) {
  using enum key::Modifier;
  if (n >= 1 && n <= 10) return key::function(n);
  if (!twelvePerModifier) return n >= 11 && n <= 20 ? key::function(n - 10, Shift) : 0;
  int level = (n - 1) / 12;
  int within = (n - 1) % 12 + 1;
  constexpr std::array<key::Modifier, 5> kLevels = {None, Shift, Ctrl, Ctrl, Alt};
  if (level >= static_cast<int>(kLevels.size())) return 0;
  return key::function(within, kLevels[static_cast<std::size_t>(level)]);  // F11, F12: none
}

// CSI number ~, with no modifier parameter.
bool isPlainTildeKey(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[") || !bytes.ends_with('~') || bytes.size() < 4) return false;
  std::string_view number = bytes.substr(2, bytes.size() - 3);
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The plain cursor keys' strings of a description are those of application mode (SS3 A to D),
// which the program never sets: in the normal mode that it keeps they send CSI, and SS3 is then
// PuTTY's Ctrl with an arrow.
bool isApplicationCursorKey(std::string_view name, std::string_view bytes) {
  bool cursorKey = name == "kcuu1" || name == "kcud1" || name == "kcub1" || name == "kcuf1";
  return cursorKey && bytes.starts_with("\x1bO");
}

}  // namespace

std::vector<KeySequence> describedKeys(const TerminalDescription& description) {
  std::vector<KeySequence> keys;
  auto add = [&](const std::string& name, std::uint16_t code) {
    auto value = description.string(name);
    if (value && code != 0 && !isApplicationCursorKey(name, *value)) {
      keys.push_back({std::string(*value), code});
    }
  };
  for (const auto& [name, code] : kNamedKeys) add(name, code);
  auto f13 = description.string("kf13");
  bool twelvePerModifier = !f13 || !isPlainTildeKey(*f13);
  for (int n = 1; n <= 63; ++n)
    add("kf" + std::to_string(n), functionKeyCode(n, twelvePerModifier));
  return keys;
}

}  // namespace dz::posix
