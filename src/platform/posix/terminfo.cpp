#include "platform/posix/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <string>

namespace dz::posix {

namespace {

// Extended capabilities have no table to walk; these are the ones worth keeping: the modified
// editing and cursor keys of xterm-like entries (kDC5 is Ctrl+Delete), and the flags and
// strings that say what the terminal can do beyond the standard set.
bool wantedExtended(std::string_view name) {
  constexpr std::array<std::string_view, 11> kModifiedKeys = {
      "kDC", "kIC", "kLFT", "kRIT", "kUP", "kDN", "kHOM", "kEND", "kPRV", "kNXT", "kBEG"};
  constexpr std::array<std::string_view, 19> kOthers = {
      "AX",   "XT",    "Tc", "RGB", "Su", "Sync", "BD", "BE", "PS", "PE",
      "kxIN", "kxOUT", "Ss", "Se",  "Ms", "E3",   "XM", "fd", "fe"};
  if (std::find(kOthers.begin(), kOthers.end(), name) != kOthers.end()) return true;
  for (std::string_view key : kModifiedKeys) {
    if (!name.starts_with(key)) continue;
    std::string_view modifier = name.substr(key.size());
    if (modifier.empty() || (modifier.size() == 1 && modifier[0] >= '2' && modifier[0] <= '7')) {
      return true;
    }
  }
  return false;
}

// tigetstr answers (char*)-1 for a name that is not a string capability, nullptr for one
// that is absent; an entry holds the same two for a cancelled and an absent capability.
bool present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

template <class Entry>
auto findByName(const std::vector<Entry>& entries, std::string_view name) {
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const Entry& e, std::string_view n) { return e.first < n; });
  return it != entries.end() && it->first == name ? it : entries.end();
}

}  // namespace

TerminalDescription::TerminalDescription(std::map<std::string, std::string, std::less<>> strings,
                                         std::set<std::string, std::less<>> flags,
                                         std::map<std::string, int, std::less<>> numbers)
    : found_(true),
      strings_(strings.begin(), strings.end()),
      flags_(flags.begin(), flags.end()),
      numbers_(numbers.begin(), numbers.end()) {}

TerminalDescription TerminalDescription::load(std::string_view term) {
  TerminalDescription description;
  if (term.empty()) return description;
  std::string name(term);
  int error = 0;
  // With an error slot, setupterm reports instead of printing or exiting.
  if (setupterm(name.c_str(), -1, &error) != OK || cur_term == nullptr) return description;
  TERMINAL* loaded = cur_term;
  description.found_ = true;
  // The entry is walked as term.h lays it out (its CUR macro reads it so): the standard
  // strings first, in the order of strnames, then the extended ones. Asking for each name
  // would search all of them each time.
  const auto& type = *reinterpret_cast<const TERMTYPE*>(loaded);
  const int standardStrings = type.num_Strings - type.ext_Strings;
  description.strings_.reserve(static_cast<std::size_t>(type.num_Strings));
  for (int i = 0; i < standardStrings && strnames[i] != nullptr; ++i) {
    const char* value = type.Strings[i];
    if (present(value)) description.strings_.emplace_back(strnames[i], value);
  }
  for (int i = 0; i < type.ext_Strings; ++i) {
    const char* capability = type.ext_Names[type.ext_Booleans + type.ext_Numbers + i];
    const char* value = type.Strings[standardStrings + i];
    if (wantedExtended(capability) && present(value)) {
      description.strings_.emplace_back(capability, value);
    }
  }
  const int standardFlags = type.num_Booleans - type.ext_Booleans;
  for (int i = 0; i < standardFlags && boolnames[i] != nullptr; ++i) {
    if (type.Booleans[i] > 0) description.flags_.emplace_back(boolnames[i]);
  }
  for (int i = 0; i < type.ext_Booleans; ++i) {
    const char* flag = type.ext_Names[i];
    if (wantedExtended(flag) && type.Booleans[standardFlags + i] > 0) {
      description.flags_.emplace_back(flag);
    }
  }
  // Numbers are asked for by name: the entry may hold them narrower than their values.
  for (int i = 0; numnames[i] != nullptr; ++i) {
    int value = tigetnum(numnames[i]);
    if (value >= 0) description.numbers_.emplace_back(numnames[i], value);
  }
  std::sort(description.strings_.begin(), description.strings_.end());
  std::sort(description.flags_.begin(), description.flags_.end());
  std::sort(description.numbers_.begin(), description.numbers_.end());
  del_curterm(loaded);
  return description;
}

std::optional<std::string_view> TerminalDescription::string(std::string_view name) const {
  auto it = findByName(strings_, name);
  if (it == strings_.end()) return std::nullopt;
  return std::string_view(it->second);
}

bool TerminalDescription::flag(std::string_view name) const {
  return std::binary_search(flags_.begin(), flags_.end(), name, std::less<>());
}

std::optional<int> TerminalDescription::number(std::string_view name) const {
  auto it = findByName(numbers_, name);
  if (it == numbers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dz::posix
