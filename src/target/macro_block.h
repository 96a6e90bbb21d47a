// The macro block: the texts of TOLVANE's ten macro keys, Ctrl-F1 to Ctrl-F10, packed into
// one 320-byte block of TL.COM.
//
// The block holds entries back to back from its first byte, each a little-endian key word,
// the text and a 0x00, and ends with a zero word. The walks and the repacking below are pure
// functions over the 320 bytes: whatever the block holds, they read and write only inside
// it, so a block that some other tool damaged can be shown and saved but never makes the
// editor touch a byte beyond it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/keys.h"
#include "target/version.h"

namespace dz {

inline constexpr std::size_t kMacroBlockSize = 320;
inline constexpr int kMacroKeyCount = 10;
// Ctrl-F1; the keys of Ctrl-F2 to Ctrl-F10 follow at steps of 0x100.
inline constexpr std::uint16_t kFirstMacroKey = key::function(1, key::Modifier::Ctrl);
// Key word, end byte: what an entry costs besides its text. The terminator costs 2 more, so
// the ten texts share 288 characters.
inline constexpr int kMacroEntryOverhead = 3;
inline constexpr int kMacroTextSpace =
    static_cast<int>(kMacroBlockSize) - kMacroKeyCount * kMacroEntryOverhead - 2;
// The input field takes a text of up to 50 characters.
inline constexpr std::size_t kMacroFieldWidth = 50;

static_assert(kMacroBlockSize == blockSize(Block::Macros));

using MacroBlockView = std::span<const std::uint8_t, kMacroBlockSize>;
using MacroBlockSpan = std::span<std::uint8_t, kMacroBlockSize>;

constexpr std::uint16_t macroKey(int index) {
  return static_cast<std::uint16_t>(kFirstMacroKey + index * 0x100);
}

// The key word of the entry at `pos`, or nothing when the word does not lie in the block.
[[nodiscard]] std::optional<std::uint16_t> macroKeyAt(MacroBlockView block, std::size_t pos);

// Just past the entry at `pos` (its key, its text and the 0x00 that ends it); nothing when
// the entry does not end inside the block.
[[nodiscard]] std::optional<std::size_t> skipMacroEntry(MacroBlockView block, std::size_t pos);

// Walks the entries from `from` to the first one whose key is `key` and returns its
// position, or the terminator's when the walk meets it first; key 0 finds the terminator.
// Nothing when the walk leaves the block before either.
[[nodiscard]] std::optional<std::size_t> findMacroEntry(MacroBlockView block, std::size_t from,
                                                        std::uint16_t key);

// Where an edit of one macro works: its entry, the entry (or terminator) after it, and the
// position just past the terminator.
struct MacroSlot {
  std::size_t current = 0;
  std::size_t next = 0;
  std::size_t end = 0;
  friend constexpr bool operator==(const MacroSlot&, const MacroSlot&) = default;
};

// The slot of macro `index` (0 for Ctrl-F1). Nothing when the block is damaged where the
// edit would need it: the macro's entry missing, an entry other than the next key's (or,
// for Ctrl-F10, the terminator) directly behind it, or no terminator inside the block.
// Repacking such a block would drop or invent entries.
[[nodiscard]] std::optional<MacroSlot> locateMacro(MacroBlockView block, int index);

// The longest text the slot's macro may take: what the other entries and the terminator
// leave of the block, less the macro's own key and end byte.
[[nodiscard]] int macroFreeSpace(const MacroSlot& slot);

enum class MacroStore { Stored, NullByte, NoSpace };

// Replaces the slot's text with `text`, moving the entries behind it and the terminator so
// that they follow the new text directly; the key stays. A text with a 0x00 or longer than
// the free space leaves the block as it was. The slot must come from locateMacro on this
// block.
MacroStore storeMacroText(MacroBlockSpan block, const MacroSlot& slot,
                          std::span<const std::uint8_t> text);

// Ten unassigned keys and the terminator; zeros behind it.
constexpr std::array<std::uint8_t, kMacroBlockSize> emptyMacroBlock() {
  std::array<std::uint8_t, kMacroBlockSize> block{};
  for (int k = 0; k < kMacroKeyCount; ++k) {
    auto at = static_cast<std::size_t>(kMacroEntryOverhead * k);
    block[at] = static_cast<std::uint8_t>(macroKey(k));
    block[at + 1] = static_cast<std::uint8_t>(macroKey(k) >> 8);
  }
  return block;
}

}  // namespace dz
