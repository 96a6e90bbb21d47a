#include "platform/typed_path.h"

#include <algorithm>

#include "platform/dos_text.h"

namespace dz {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isSeparator(char c) {
  return isDosSeparator(c) || c == ':';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Blanks and "/X"-style switches only, each switch after a blank.
bool onlySwitches(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    if (!isBlank(rest[i])) return false;
    while (i < rest.size() && isBlank(rest[i])) ++i;
    if (i == rest.size()) return true;
    if (rest[i] != '/') return false;
    std::size_t start = ++i;
    while (i < rest.size() && !isBlank(rest[i])) {
      if (rest[i] == '\\') return false;
      ++i;
    }
    if (i == start) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> wholeDosPath(std::string_view typed) {
  std::string_view text = trimmed(typed);
  std::size_t i = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  while (i < text.size() && !isSeparator(text[i])) ++i;
  if (!onlySwitches(text.substr(i))) return std::nullopt;
  return text.substr(0, i);
}

bool isHostPathText(std::string_view typed, HostSigns signs) {
  if (typed.empty()) return false;
  if (signs.exists) return true;
  std::optional<std::string_view> dos = wholeDosPath(typed);
  if (!dos) return true;
  std::string_view text = trimmed(typed);
  bool drive = text.size() >= 2 && text[1] == ':';
  std::size_t slash = std::min(text.find('/'), text.size());
  // "C:/GAMES" is the host's spelling of a path on drive C:, not the drive alone.
  bool startsAsDos = (drive && slash != 2) || std::min(text.find('\\'), text.size()) < slash;
  if (startsAsDos) return false;
  bool blankInside = std::any_of(text.begin(), text.end(), isBlank);
  return signs.own || blankInside || slash < text.size() || dosUpper(text) == "TL.COM";
}

}  // namespace dz
