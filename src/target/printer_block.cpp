#include "target/printer_block.h"

namespace dz {

namespace {

constexpr bool isSeparator(std::uint8_t byte) {
  return byte == ' ' || byte == ',' || byte == '/';
}

constexpr std::optional<std::uint8_t> hexDigit(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<std::uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<std::uint8_t>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<std::uint8_t>(ch - 'a' + 10);
  return std::nullopt;
}

constexpr std::optional<std::uint8_t> decimalDigit(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<std::uint8_t>(ch - '0');
  return std::nullopt;
}

// The number of characters decides the notation; a token that is not a number in its
// notation is refused like one of a bad length, never half read.
std::optional<std::uint8_t> tokenValue(std::span<const std::uint8_t> token) {
  auto number = [&](int base, auto digit) -> std::optional<std::uint8_t> {
    unsigned value = 0;
    for (std::uint8_t ch : token) {
      std::optional<std::uint8_t> d = digit(ch);
      if (!d) return std::nullopt;
      value = value * static_cast<unsigned>(base) + *d;
    }
    return static_cast<std::uint8_t>(value & 0xFF);
  };
  switch (token.size()) {
    case 1:
      return token[0];
    case 2:
      return number(16, hexDigit);
    case 3:
      return number(10, decimalDigit);
    default:
      return std::nullopt;
  }
}

}  // namespace

void storePrinterCode(std::span<std::uint8_t> slot, const PrinterCodeEntry& entry) {
  slot[0] = entry.bytes[0] == 0x00 ? std::uint8_t{0} : entry.count;
  for (std::size_t i = 0; i < kMaxCodeBytes; ++i) {
    slot[1 + i] = i < entry.count ? entry.bytes[i] : std::uint8_t{0};
  }
}

std::optional<int> missingOffCode(std::span<const std::uint8_t> block) {
  for (std::size_t on : {1u, 3u}) {
    if (block[on * kPrinterCodeSize] != 0 && block[(on + 1) * kPrinterCodeSize] == 0) {
      return static_cast<int>(on + 1);
    }
  }
  return std::nullopt;
}

PrinterCodeEntry parsePrinterCode(std::span<const std::uint8_t> text) {
  PrinterCodeEntry entry;
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && isSeparator(text[at])) ++at;
    if (at == text.size()) break;
    const std::size_t start = at;
    while (at < text.size() && !isSeparator(text[at])) ++at;
    if (entry.count == kMaxCodeBytes) {
      entry.kind = PrinterCodeEntry::Kind::TooMany;
      return entry;
    }
    std::optional<std::uint8_t> value = tokenValue(text.subspan(start, at - start));
    if (!value) {
      entry.kind = PrinterCodeEntry::Kind::BadToken;
      entry.tokenStart = start;
      entry.tokenLength = at - start;
      return entry;
    }
    entry.bytes[entry.count++] = *value;
  }
  if (entry.count > 0) entry.kind = PrinterCodeEntry::Kind::Code;
  return entry;
}

}  // namespace dz
