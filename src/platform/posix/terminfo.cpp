#include "platform/posix/terminfo.h"

#include <curses.h>
#include <term.h>

#include <string>

namespace dz::posix {

namespace {

// Extended capabilities have no table to walk; these are the ones worth asking for: the
// modified editing and cursor keys of xterm-like entries (kDC5 is Ctrl+Delete), and the
// flags and strings that say what the terminal can do beyond the standard set.
std::set<std::string, std::less<>> extendedNames() {
  std::set<std::string, std::less<>> names;
  for (const char* key :
       {"kDC", "kIC", "kLFT", "kRIT", "kUP", "kDN", "kHOM", "kEND", "kPRV", "kNXT", "kBEG"}) {
    names.insert(key);
    for (char modifier = '2'; modifier <= '7'; ++modifier)
      names.insert(key + std::string(1, modifier));
  }
  for (const char* other : {"AX", "XT", "Tc", "RGB", "Su", "Sync", "BD", "BE", "PS", "PE", "kxIN",
                            "kxOUT", "Ss", "Se", "Ms", "E3", "XM", "fd", "fe"}) {
    names.insert(other);
  }
  return names;
}

// tigetstr answers (char*)-1 for a name that is not a string capability, nullptr for one
// that is absent.
bool present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

TerminalDescription::TerminalDescription(std::map<std::string, std::string, std::less<>> strings,
                                         std::set<std::string, std::less<>> flags,
                                         std::map<std::string, int, std::less<>> numbers)
    : found_(true),
      strings_(std::move(strings)),
      flags_(std::move(flags)),
      numbers_(std::move(numbers)) {}

TerminalDescription TerminalDescription::load(std::string_view term) {
  TerminalDescription description;
  if (term.empty()) return description;
  std::string name(term);
  int error = 0;
  // With an error slot, setupterm reports instead of printing or exiting.
  if (setupterm(name.c_str(), -1, &error) != OK || cur_term == nullptr) return description;
  TERMINAL* loaded = cur_term;
  description.found_ = true;
  for (int i = 0; strnames[i] != nullptr; ++i) {
    char* value = tigetstr(strnames[i]);
    if (present(value)) description.strings_.emplace(strnames[i], value);
  }
  for (int i = 0; boolnames[i] != nullptr; ++i) {
    if (tigetflag(boolnames[i]) > 0) description.flags_.insert(boolnames[i]);
  }
  for (int i = 0; numnames[i] != nullptr; ++i) {
    int value = tigetnum(numnames[i]);
    if (value >= 0) description.numbers_.emplace(numnames[i], value);
  }
  // The extended capabilities are walked in the entry itself, as term.h lays it out (its CUR
  // macro reads the entry so): asking for each wanted name would search all of them each time.
  const auto& type = *reinterpret_cast<const TERMTYPE*>(loaded);
  const std::set<std::string, std::less<>> wanted = extendedNames();
  for (int i = 0; i < type.ext_Booleans; ++i) {
    const char* flag = type.ext_Names[i];
    if (wanted.contains(flag) && type.Booleans[type.num_Booleans - type.ext_Booleans + i] > 0) {
      description.flags_.insert(flag);
    }
  }
  for (int i = 0; i < type.ext_Strings; ++i) {
    const char* capability = type.ext_Names[type.ext_Booleans + type.ext_Numbers + i];
    const char* value = type.Strings[type.num_Strings - type.ext_Strings + i];
    if (wanted.contains(capability) && present(value)) {
      description.strings_.emplace(capability, value);
    }
  }
  del_curterm(loaded);
  return description;
}

std::optional<std::string_view> TerminalDescription::string(std::string_view name) const {
  auto it = strings_.find(name);
  if (it == strings_.end()) return std::nullopt;
  return std::string_view(it->second);
}

bool TerminalDescription::flag(std::string_view name) const {
  return flags_.find(name) != flags_.end();
}

std::optional<int> TerminalDescription::number(std::string_view name) const {
  auto it = numbers_.find(name);
  if (it == numbers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dz::posix
