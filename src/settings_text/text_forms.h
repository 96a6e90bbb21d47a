// The values of settings as text: colours by name, code page 437 texts as UTF-8, printer
// codes in the editor's notation, whole blocks as hexadecimal bytes, and TOML strings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dz::settings {

// What is wrong with a value, in a few words for the user.
struct Refusal {
  std::string why;
};

template <typename T>
using Parsed = std::variant<T, Refusal>;

// "YELLOW on BLUE", with " blink" when bit 7 is set.
[[nodiscard]] std::string colorText(std::uint8_t attribute);
// The attribute of such a text; names are matched without regard to case or extra blanks.
[[nodiscard]] Parsed<std::uint8_t> parseColor(std::string_view text);

// Each byte as the character the screen shows for it; the no-break space 0xFF, which looks
// like a blank, is the one character written as an escape by tomlString.
[[nodiscard]] std::string utf8OfCp437(std::span<const std::uint8_t> bytes);
// The code page 437 bytes of a UTF-8 text. Besides the screen's characters, U+0000 to U+001F
// and U+007F stand for the byte of that value, so a text with escapes says every byte.
[[nodiscard]] Parsed<std::vector<std::uint8_t>> cp437OfUtf8(std::string_view text);

// A printer code in the editor's notation: each byte as two hexadecimal digits, "00" for
// a disabled function.
[[nodiscard]] std::string printerNotation(std::span<const std::uint8_t> codeBytes);

// Bytes as hexadecimal pairs, 16 to a line.
[[nodiscard]] std::string hexLines(std::span<const std::uint8_t> bytes);
// Pairs of hexadecimal digits; blanks and line ends between pairs are free.
[[nodiscard]] Parsed<std::vector<std::uint8_t>> parseHex(std::string_view text);

// The text with each control character (C0, DEL, C1) and each byte that is not part of valid
// UTF-8 as '?': safe to show on a terminal and to put in a TOML comment. A host path or a
// settings text may hold anything.
[[nodiscard]] std::string printable(std::string_view text);

// A TOML basic string, quoted and escaped.
[[nodiscard]] std::string tomlString(std::string_view utf8);

}  // namespace dz::settings
