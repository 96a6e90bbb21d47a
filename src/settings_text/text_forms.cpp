#include "settings_text/text_forms.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "target/setting_names.h"

namespace dz::settings {

namespace {

constexpr std::string_view kBlink = "blink";
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal without regard to case, and with any run of blanks as one blank.
bool sameName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isBlank(a[i]) && isBlank(b[j])) {
      while (i < a.size() && isBlank(a[i])) ++i;
      while (j < b.size() && isBlank(b[j])) ++j;
      continue;
    }
    if (upper(a[i]) != upper(b[j])) return false;
    ++i;
    ++j;
  }
  return i == a.size() && j == b.size();
}

std::optional<std::uint8_t> colorNumber(std::string_view name) {
  for (std::size_t n = 0; n < names::kColors.size(); ++n) {
    if (sameName(name, names::kColors[n])) return static_cast<std::uint8_t>(n);
  }
  return std::nullopt;
}

// Where " on " stands, found without regard to case.
std::size_t joinAt(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (isBlank(text[i]) && upper(text[i + 1]) == 'O' && upper(text[i + 2]) == 'N' &&
        (i + 3 == text.size() || isBlank(text[i + 3]))) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string colorList(std::size_t count) {
  std::string list;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0) list += ", ";
    list += names::kColors[n];
  }
  return list;
}

// The next code point of valid UTF-8 (toml++ hands out no other), from `at`.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + static_cast<std::size_t>(length) > text.size()) length = 1;
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) cp = cp << 6 | (byte(at + static_cast<std::size_t>(k)) & 0x3F);
  at += static_cast<std::size_t>(length);
  return cp;
}

std::string codePointName(char32_t cp) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(cp));
  return text.data();
}

void appendHex(std::string& out, std::uint8_t byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

std::optional<std::uint8_t> hexValue(char c) {
  std::size_t at = kHexDigits.find(upper(c));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(at);
}

}  // namespace

std::string colorText(std::uint8_t attribute) {
  std::string text(names::kColors[attribute & 0x0F]);
  text += names::kColorJoin;
  text += names::kColors[(attribute >> 4) & 0x07];
  if (attribute & kBlinkBit) (text += ' ') += kBlink;
  return text;
}

Parsed<std::uint8_t> parseColor(std::string_view text) {
  std::string_view rest = trimmed(text);
  std::uint8_t blink = 0;
  if (rest.size() > kBlink.size() && sameName(rest.substr(rest.size() - kBlink.size()), kBlink) &&
      isBlank(rest[rest.size() - kBlink.size() - 1])) {
    blink = kBlinkBit;
    rest = trimmed(rest.substr(0, rest.size() - kBlink.size()));
  }
  std::size_t join = joinAt(rest);
  if (join == std::string_view::npos) {
    return Refusal{
        "a colour is written \"FOREGROUND on BACKGROUND\", with \"blink\" after it "
        "for blinking text"};
  }
  std::string_view foreName = trimmed(rest.substr(0, join));
  std::string_view backName = trimmed(rest.substr(join + 3));
  std::optional<std::uint8_t> fore = colorNumber(foreName);
  if (!fore) {
    return Refusal{"no foreground colour is called \"" + std::string(foreName) +
                   "\"; the colours are " + colorList(16)};
  }
  std::optional<std::uint8_t> back = colorNumber(backName);
  if (!back || *back > 7) {
    return Refusal{(back ? "a background cannot be \"" : "no background colour is called \"") +
                   std::string(backName) + "\"; the backgrounds are " + colorList(8)};
  }
  return static_cast<std::uint8_t>(blink | *back << 4 | *fore);
}

std::string utf8OfCp437(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t byte : bytes) cp437::appendUtf8(out, cp437::kGlyphs[byte]);
  return out;
}

Parsed<std::vector<std::uint8_t>> cp437OfUtf8(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t cp = nextCodePoint(text, at);
    if (cp < 0x20 || cp == 0x7F) {
      bytes.push_back(static_cast<std::uint8_t>(cp));
    } else if (std::optional<std::uint8_t> byte = cp437::byteFor(cp)) {
      bytes.push_back(*byte);
    } else {
      return Refusal{"the character " + codePointName(cp) + " is not in code page 437"};
    }
  }
  return bytes;
}

std::string printerNotation(std::span<const std::uint8_t> codeBytes) {
  if (codeBytes.empty()) return "00";
  std::string out;
  for (std::uint8_t byte : codeBytes) {
    if (!out.empty()) out += ' ';
    appendHex(out, byte);
  }
  return out;
}

std::string hexLines(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    appendHex(out, bytes[i]);
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

Parsed<std::vector<std::uint8_t>> parseHex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  while (at < text.size()) {
    if (isBlank(text[at])) {
      ++at;
      continue;
    }
    std::optional<std::uint8_t> high = hexValue(text[at]);
    std::optional<std::uint8_t> low =
        at + 1 < text.size() ? hexValue(text[at + 1]) : std::optional<std::uint8_t>{};
    if (!high || !low) {
      return Refusal{"raw bytes are pairs of hexadecimal digits; byte " +
                     std::to_string(bytes.size() + 1) + " is not"};
    }
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    at += 2;
  }
  return bytes;
}

std::string printable(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = byte(at);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    bool valid = length > 0 && at + length <= text.size();
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(at + k) & 0xC0) == 0x80;
      cp = cp << 6 | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
    constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kLeast[length] && (cp < 0xD800 || cp > 0xDFFF) && cp <= 0x10FFFF;
    bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    if (!valid || control) {
      out += '?';
      at += valid ? length : 1;
    } else {
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

std::string tomlString(std::string_view utf8) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t start = at;
    char32_t cp = nextCodePoint(utf8, at);
    if (cp == '"' || cp == '\\') {
      (out += '\\') += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7F || cp == kNoBreakSpace) {
      std::array<char, 8> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04X", static_cast<unsigned>(cp));
      out += escape.data();
    } else {
      out += utf8.substr(start, at - start);
    }
  }
  return out += '"';
}

}  // namespace dz::settings
