#include "screen/choice_list.h"

#include <optional>

#include "platform/keys.h"
#include "screen/choice_bar.h"
#include "screen/prompts.h"

namespace dz {

void runChoiceList(Screen& screen, ChoiceList& list, std::uint8_t choiceBarRow) {
  const auto bar = script::make(script::choiceBar(choiceBarRow));
  const int last = list.count() - 1;
  int selected = 0;
  list.redraw();
  while (true) {
    if (selected > last) selected = 0;
    if (selected < 0) selected = last;
    list.showSelection(selected);
    screen.showScript(bar);

    const std::uint16_t key = screen.readKey();
    if (key::charCode(key) == 0) {
      if (std::optional<int> moved = selectionMove(key, selected, last)) {
        list.hideSelection(selected);
        selected = *moved;
      }
      continue;
    }
    std::optional<ChoiceCommand> command = choiceCommand(key);
    if (!command) continue;
    switch (*command) {
      case ChoiceCommand::Edit:
        list.edit(selected);
        list.redraw();
        break;
      case ChoiceCommand::Save:
        if (list.save(selected)) return;
        break;
      case ChoiceCommand::Leave:
        if (leaveEditor(screen, list.modified(), [&] { return list.save(selected); })) return;
        break;
      case ChoiceCommand::Help:
        showHelpScreen(screen, list.help());
        list.redraw();
        break;
    }
  }
}

}  // namespace dz
