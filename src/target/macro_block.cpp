#include "target/macro_block.h"

#include <algorithm>
#include <cstring>

namespace dz {

std::optional<std::uint16_t> macroKeyAt(MacroBlockView block, std::size_t pos) {
  if (pos >= block.size() - 1) return std::nullopt;
  return static_cast<std::uint16_t>(block[pos] | block[pos + 1] << 8);
}

std::optional<std::size_t> skipMacroEntry(MacroBlockView block, std::size_t pos) {
  if (pos >= block.size() - 1) return std::nullopt;
  auto text = block.subspan(pos + 2);
  auto endByte = std::find(text.begin(), text.end(), std::uint8_t{0});
  if (endByte == text.end()) return std::nullopt;
  return pos + 2 + static_cast<std::size_t>(endByte - text.begin()) + 1;
}

std::optional<std::size_t> findMacroEntry(MacroBlockView block, std::size_t from,
                                          std::uint16_t key) {
  std::optional<std::size_t> pos = from;
  while (pos) {
    std::optional<std::uint16_t> word = macroKeyAt(block, *pos);
    if (!word) return std::nullopt;
    if (*word == 0 || *word == key) return pos;
    pos = skipMacroEntry(block, *pos);
  }
  return std::nullopt;
}

std::optional<MacroSlot> locateMacro(MacroBlockView block, int index) {
  if (index < 0 || index >= kMacroKeyCount) return std::nullopt;
  std::uint16_t key = macroKey(index);
  std::optional<std::size_t> current = findMacroEntry(block, 0, key);
  if (!current || macroKeyAt(block, *current) != key) return std::nullopt;
  // The repacking keeps only what lies from `next` on: anything between the macro's own
  // entry and `next` would be lost.
  std::optional<std::size_t> next =
      findMacroEntry(block, *current, static_cast<std::uint16_t>(key + 0x100));
  if (!next || next != skipMacroEntry(block, *current)) return std::nullopt;
  std::optional<std::size_t> terminator = findMacroEntry(block, *next, 0);
  if (!terminator) return std::nullopt;
  return MacroSlot{*current, *next, *terminator + 2};
}

int macroFreeSpace(const MacroSlot& slot) {
  return static_cast<int>(kMacroBlockSize) - static_cast<int>(slot.end) +
         static_cast<int>(slot.next - slot.current) - kMacroEntryOverhead;
}

MacroStore storeMacroText(MacroBlockSpan block, const MacroSlot& slot,
                          std::span<const std::uint8_t> text) {
  if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end()) {
    return MacroStore::NullByte;
  }
  bool sound = slot.current + kMacroEntryOverhead <= slot.next && slot.next <= slot.end &&
               slot.end <= block.size();
  if (!sound || text.size() > static_cast<std::size_t>(std::max(macroFreeSpace(slot), 0))) {
    return MacroStore::NoSpace;
  }
  // The entries behind may move either way, over the bytes they came from.
  std::size_t movedTo = slot.current + text.size() + kMacroEntryOverhead;
  std::memmove(block.data() + movedTo, block.data() + slot.next, slot.end - slot.next);
  std::copy(text.begin(), text.end(), block.begin() + slot.current + 2);
  block[slot.current + 2 + text.size()] = 0;
  return MacroStore::Stored;
}

}  // namespace dz
