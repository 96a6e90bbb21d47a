// Macro blocks for tests, packed from their texts the way the editor stores them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "target/macro_block.h"

namespace dz::test {

using Texts = std::array<std::string, 10>;

// One entry as it is stored: the key's index (0 for Ctrl-F1) and its text.
struct Entry {
  int index;
  std::string text;
};

inline std::vector<Entry> inOrder(const Texts& texts) {
  std::vector<Entry> entries;
  for (int k = 0; k < 10; ++k) entries.push_back({k, texts[static_cast<std::size_t>(k)]});
  return entries;
}

// A 320-byte block on the heap, so that the address sanitizer sees any byte read or written
// beyond it. Behind the terminator it holds bytes that are not zero, as old leftovers would.
inline std::vector<std::uint8_t> packed(const std::vector<Entry>& entries, bool terminator = true) {
  std::vector<std::uint8_t> block;
  for (const Entry& e : entries) {
    block.push_back(static_cast<std::uint8_t>(macroKey(e.index)));
    block.push_back(static_cast<std::uint8_t>(macroKey(e.index) >> 8));
    block.insert(block.end(), e.text.begin(), e.text.end());
    block.push_back(0x00);
  }
  if (terminator) block.insert(block.end(), {0x00, 0x00});
  while (block.size() < 320) block.push_back(static_cast<std::uint8_t>(0xC0 + block.size() % 32));
  block.resize(320);
  return block;
}

inline std::vector<std::uint8_t> packed(const Texts& texts) {
  return packed(inOrder(texts));
}

inline std::size_t usedBytes(const std::vector<Entry>& entries) {
  std::size_t used = 2;
  for (const Entry& e : entries) used += e.text.size() + 3;
  return used;
}

// All ten keys assigned, the file name and edit symbols among the texts.
inline const Texts kFull = {"!DIR /W",     "!CHKDSK",   "!COPY \x10% A:", "`spare",  "!EDIT %",
                            "!TYPE %\x16", "!DEL %`rm", "!FORMAT A:",     "!MEM /C", "!VER`ten"};

}  // namespace dz::test
