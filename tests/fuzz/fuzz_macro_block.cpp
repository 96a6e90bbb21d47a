// Any 320 bytes as a macro block and any text for any key: the walk, the free space and the
// repacking stay inside the block, a refused text leaves it as it was, and a stored one
// stands behind its key with every other entry still found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "target/macro_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // On the heap at its exact size, so that a step past the block is an overflow.
  auto block = std::make_unique<std::array<std::uint8_t, dz::kMacroBlockSize>>();
  std::size_t head = std::min(size - 1, dz::kMacroBlockSize);
  std::memcpy(block->data(), data + 1, head);
  std::vector<std::uint8_t> text(data + 1 + head, data + size);
  const int index = data[0] % dz::kMacroKeyCount;

  dz::MacroBlockSpan span(*block);
  for (int k = 0; k < dz::kMacroKeyCount; ++k) (void)dz::findMacroEntry(span, 0, dz::macroKey(k));
  std::optional<dz::MacroSlot> slot = dz::locateMacro(span, index);
  if (!slot) return 0;
  if (slot->current >= slot->next || slot->next >= slot->end || slot->end > span.size()) {
    __builtin_trap();
  }
  int free = dz::macroFreeSpace(*slot);
  if (free < 0 || free > static_cast<int>(dz::kMacroBlockSize)) __builtin_trap();

  const std::array<std::uint8_t, dz::kMacroBlockSize> before = *block;
  dz::MacroStore result = dz::storeMacroText(span, *slot, text);
  if (result != dz::MacroStore::Stored) {
    if (*block != before) __builtin_trap();
    return 0;
  }
  if (static_cast<int>(text.size()) > free) __builtin_trap();
  std::optional<dz::MacroSlot> after = dz::locateMacro(span, index);
  if (!after || after->current != slot->current) __builtin_trap();
  if (!std::equal(text.begin(), text.end(), block->begin() + after->current + 2)) {
    __builtin_trap();
  }
  // The other keys of a sound block are still there, in order.
  for (int k = 0; k < dz::kMacroKeyCount; ++k) {
    if (dz::locateMacro(dz::MacroBlockView(before), k) && !dz::locateMacro(span, k)) {
      __builtin_trap();
    }
  }
  return 0;
}
