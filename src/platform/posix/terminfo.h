// What the terminal's own description (its terminfo entry) says about it, copied out of the
// tinfo library once at start-up so that nothing later depends on that library's global state.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz::posix {

class TerminalDescription {
 public:
  // No capability of a sound entry is longer; a longer one is left out.
  static constexpr std::size_t kLongestString = 512;

  // The entry of `term`. A name without an entry, or an entry that cannot be read or whose
  // tables do not agree, gives an empty description: every question then answers "not known"
  // and the built-in defaults decide. A capability without a name, or with an empty or
  // overlong value, is left out. The library reads the entry in a process of its own, so
  // that a corrupted file that would crash its reader only goes unused.
  static TerminalDescription load(std::string_view term);

  // For tests and for terminals described by hand.
  TerminalDescription() = default;
  TerminalDescription(std::map<std::string, std::string, std::less<>> strings,
                      std::set<std::string, std::less<>> flags,
                      std::map<std::string, int, std::less<>> numbers);

  [[nodiscard]] bool found() const { return found_; }
  // A string capability by its terminfo name ("kf13", "kDC5", "cup"), standard or extended.
  [[nodiscard]] std::optional<std::string_view> string(std::string_view name) const;
  [[nodiscard]] bool flag(std::string_view name) const;
  [[nodiscard]] std::optional<int> number(std::string_view name) const;
  // Every string capability, by name.
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& strings() const {
    return strings_;
  }

 private:
  // The entry as the library reads it, in this process.
  static TerminalDescription read(std::string_view term);
  // As bytes to hand from one process to another, and back; nothing from bytes that do not
  // make a sound description.
  [[nodiscard]] std::string serialized() const;
  static std::optional<TerminalDescription> fromSerialized(std::string_view bytes);
  void sort();

  // Sorted by name: filled once, then only searched, and without a node to allocate for each
  // of the few hundred capabilities of an entry.
  bool found_ = false;
  std::vector<std::pair<std::string, std::string>> strings_;
  std::vector<std::string> flags_;
  std::vector<std::pair<std::string, int>> numbers_;
};

}  // namespace dz::posix
