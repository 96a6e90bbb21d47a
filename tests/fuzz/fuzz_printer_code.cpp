// Any bytes as a typed printer code: the parser must never read past the text, and what it
// gives back must describe the text it was given.
#include <cstdint>
#include <vector>

#include "target/printer_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the text is a heap overflow.
  std::vector<std::uint8_t> text(data, data + size);
  dz::PrinterCodeEntry entry = dz::parsePrinterCode(text);
  using Kind = dz::PrinterCodeEntry::Kind;
  if (entry.count > dz::kMaxCodeBytes) __builtin_trap();
  if (entry.kind == Kind::Code && entry.count == 0) __builtin_trap();
  if (entry.kind == Kind::TooMany && entry.count != dz::kMaxCodeBytes) __builtin_trap();
  if (entry.kind == Kind::BadToken) {
    // A single character is always itself, so a refused token is never one.
    if (entry.tokenLength < 2 || entry.tokenStart + entry.tokenLength > size) __builtin_trap();
  }
  return 0;
}
