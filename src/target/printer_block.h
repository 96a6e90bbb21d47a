// The printer-codes block: the five control sequences that TOLVANE sends when it prints a
// directory listing, and how a typed entry in character, hexadecimal and decimal notation
// becomes one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "target/version.h"

namespace dz {

// PrinterCodesBlock: five PrinterCode slots of 8 bytes, a count byte and up to 7 code bytes.
inline constexpr std::size_t kPrinterCodeSlots = 5;
inline constexpr std::size_t kPrinterCodeSize = 8;
inline constexpr std::size_t kMaxCodeBytes = 7;
static_assert(kPrinterCodeSlots * kPrinterCodeSize == blockSize(Block::PrinterCodes));
// The input field takes an entry of up to 28 characters.
inline constexpr std::size_t kPrinterCodeFieldWidth = 28;

// What one typed entry amounts to. Pure data, so that the parser can be driven by anything.
struct PrinterCodeEntry {
  enum class Kind {
    Empty,     // no token at all: nothing changes
    Code,      // `count` bytes (1 to 7) in `bytes`
    BadToken,  // the token at `tokenStart`, `tokenLength` bytes long, is no number
    TooMany,   // an eighth token follows the seventh
  };
  Kind kind = Kind::Empty;
  std::array<std::uint8_t, kMaxCodeBytes> bytes{};
  std::uint8_t count = 0;
  std::size_t tokenStart = 0;
  std::size_t tokenLength = 0;
};

// Splits `text` at blanks, commas and slashes and converts each token by its length: one
// character is itself, two are hexadecimal, three decimal (low 8 bits). Every byte of
// `text` is a character, 0x00 included; nothing outside `text` is read.
[[nodiscard]] PrinterCodeEntry parsePrinterCode(std::span<const std::uint8_t> text);

// Puts an accepted entry into an 8-byte slot: its count and bytes, zeros behind them. A first
// byte 0 disables the function, whatever follows it.
void storePrinterCode(std::span<std::uint8_t> slot, const PrinterCodeEntry& entry);

// The slot of a switch-off code missing beside its switch-on code (2 or 4), which the block
// may not be saved with; nothing when every switch-on code has its switch-off code.
[[nodiscard]] std::optional<int> missingOffCode(std::span<const std::uint8_t> block);

}  // namespace dz
