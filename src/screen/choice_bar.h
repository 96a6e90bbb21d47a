// The choice bar of the list editors (macro keys, printer codes): its legend, the commands
// its letters give, and the keys that move the selection through the list.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/script.h"

namespace dz {

namespace script {

// The legend in 0x07, its key marks in 0x0A over it, and the cursor left just after
// "YOUR CHOICE:", where the key is echoed.
constexpr auto choiceBar(std::uint8_t row) {
  return join(setRow(row), setColumn(1), setAttribute(attr::kText), repeatRight(9, ' '),
              text("YOUR CHOICE:"), repeatRight(27, ' '),
              text("/  Select    Edit    Save    Exit    Help"), setAttribute(attr::kKey),
              setColumn(27), glyph(0x19), setColumn(29), glyph(0x18), setColumn(39), text("E"),
              setColumn(47), text("S"), setColumn(55), text("X"), setColumn(63), text("H"),
              setColumn(23));
}

}  // namespace script

enum class ChoiceCommand { Edit, Save, Leave, Help };

// The command of a letter key (folded) or of Enter or Esc; nothing for any other key.
constexpr std::optional<ChoiceCommand> choiceCommand(std::uint16_t code) {
  switch (key::foldedChar(code)) {
    case 0x0D:
    case 'E':
      return ChoiceCommand::Edit;
    case 'S':
      return ChoiceCommand::Save;
    case 0x1B:
    case 'X':
      return ChoiceCommand::Leave;
    case 'H':
      return ChoiceCommand::Help;
    default:
      return std::nullopt;
  }
}

// Where an extended key moves the selection in a list of entries 0 to last: Up and Left
// one back, Down and Right one on, Home to the first, End to the last. The result may be
// -1 or last + 1; each list wraps as it shows. Nothing for any other key.
constexpr std::optional<int> selectionMove(std::uint16_t code, int selected, int last) {
  if (key::charCode(code) != 0) return std::nullopt;
  switch (code) {
    case key::kUp:
    case key::kLeft:
      return selected - 1;
    case key::kDown:
    case key::kRight:
      return selected + 1;
    case key::kHome:
      return 0;
    case key::kEnd:
      return last;
    default:
      return std::nullopt;
  }
}

}  // namespace dz
