#include "platform/dos_names.h"

#include <algorithm>
#include <map>
#include <set>

namespace dz {

namespace {

constexpr std::string_view kForbidden = "/;,+=<>|[]\":\\*?";
// DOS kept at most eight characters, a dot and three more; longer names need an alias.
constexpr std::size_t kLongestName = 12;
constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool allowed(unsigned char c) {
  return c >= 0x21 && c <= 0x7E && kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

bool spellsItself(std::string_view name) {
  return !name.empty() && name.size() <= kLongestName &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return allowed(static_cast<unsigned char>(c)); });
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// One character per character of the name: itself in upper case where DOS allows it, else
// '_'. A UTF-8 character is one character, however many bytes it takes.
std::string cleaned(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = utf8Length(c);
    if (c >= 0x80 && i + length <= text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i + 1),
                    text.begin() + static_cast<std::ptrdiff_t>(i + length),
                    [](char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; })) {
      i += length;
    } else {
      i += 1;
      length = 1;
    }
    out += (length == 1 && allowed(c)) ? dosUpper(std::string_view(&text[i - 1], 1)) : "_";
  }
  return out;
}

struct AliasParts {
  std::string base;
  std::string extension;
};

AliasParts aliasParts(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c != ' ') text += c;
  }
  text.erase(0, text.find_first_not_of('.'));
  std::size_t lastDot = text.rfind('.');
  std::string base = text.substr(0, lastDot);
  std::string extension = lastDot == std::string::npos ? "" : text.substr(lastDot + 1);
  base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
  return {cleaned(base), cleaned(extension).substr(0, kExtensionLength)};
}

std::string alias(std::string_view name, const std::set<std::string>& taken) {
  AliasParts parts = aliasParts(name);
  std::string dotExtension = parts.extension.empty() ? "" : "." + parts.extension;
  for (int n = 1;; ++n) {
    std::string tilde = "~" + std::to_string(n);
    std::string candidate = parts.base.substr(0, kBaseLength - tilde.size()) + tilde + dotExtension;
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace

DirectorySpelling::DirectorySpelling(std::vector<std::string> hostNames) {
  // Byte order: std::string compares its characters as unsigned bytes.
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());

  // Among names that share an upper-case form, the one already in upper case keeps it, else
  // the first in byte order.
  std::map<std::string, std::string> owners;
  for (const std::string& name : hostNames) {
    if (!spellsItself(name)) continue;
    auto [it, fresh] = owners.try_emplace(dosUpper(name), name);
    if (!fresh && name == it->first) it->second = name;
  }
  std::set<std::string> taken;
  for (const auto& [dos, host] : owners) taken.insert(dos);

  for (const std::string& name : hostNames) {
    std::string upper = dosUpper(name);
    auto owner = owners.find(upper);
    if (owner != owners.end() && owner->second == name) {
      names_.push_back({name, upper});
    } else {
      std::string spelled = alias(name, taken);
      taken.insert(spelled);
      names_.push_back({name, spelled});
    }
  }
}

namespace {

// The host name that owns `upper` as its own spelling, if one does: among the names that
// spell themselves so, the one in upper case, else the first in byte order.
std::optional<std::string> ownerOf(const std::vector<std::string>& listing,
                                   const std::string& upper) {
  std::optional<std::string> owner;
  for (const std::string& name : listing) {
    if (name.size() != upper.size() || !spellsItself(name) || dosUpper(name) != upper) continue;
    if (name == upper) return name;
    if (!owner || name < *owner) owner = name;
  }
  return owner;
}

}  // namespace

std::optional<std::string> DirectorySpelling::hostNameIn(const std::vector<std::string>& listing,
                                                         std::string_view dosName) {
  if (auto owner = ownerOf(listing, dosUpper(dosName))) return owner;
  return DirectorySpelling(listing).hostName(dosName);
}

std::optional<std::string> DirectorySpelling::dosNameIn(const std::vector<std::string>& listing,
                                                        std::string_view hostName) {
  std::string upper = dosUpper(hostName);
  if (spellsItself(hostName) && ownerOf(listing, upper) == hostName) return upper;
  return DirectorySpelling(listing).dosName(hostName);
}

std::optional<std::string> DirectorySpelling::hostName(std::string_view dosName) const {
  std::string wanted = dosUpper(dosName);
  for (const DosName& n : names_) {
    if (n.dos == wanted) return n.host;
  }
  return std::nullopt;
}

std::optional<std::string> DirectorySpelling::dosName(std::string_view hostName) const {
  for (const DosName& n : names_) {
    if (n.host == hostName) return n.dos;
  }
  return std::nullopt;
}

std::string DirectorySpelling::newName(std::string_view hostName) const {
  std::set<std::string> taken;
  for (const DosName& n : names_) taken.insert(n.dos);
  std::string upper = dosUpper(hostName);
  if (spellsItself(hostName) && !taken.count(upper)) return upper;
  return alias(hostName, taken);
}

}  // namespace dz
