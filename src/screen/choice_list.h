// The shape of a list editor: a list of entries with a selection, under the choice bar, whose
// keys move the selection, edit the selected entry, save, leave or show help. The loop is
// here once; each editor says what its entries look like and what editing one does.
#pragma once

#include <cstdint>

#include "screen/screen.h"
#include "screen/script.h"

namespace dz {

class ChoiceList {
 public:
  // The entries are 0 to count() - 1.
  [[nodiscard]] virtual int count() const = 0;
  // Marks the selected entry, and takes the mark away again before the selection moves.
  virtual void showSelection(int entry) = 0;
  virtual void hideSelection(int entry) = 0;
  // Edits the selected entry and may select another, count() for the first.
  virtual void edit(int& selected) = 0;
  // Writes the block: true when the editor is done, false when the block was refused or not
  // written and the list goes on from `selected`.
  virtual bool save(int& selected) = 0;
  // Draws the whole screen of the list again.
  virtual void redraw() = 0;
  [[nodiscard]] virtual ScriptView help() const = 0;
  // Nonzero once the user changed something: leaving then asks whether to save.
  [[nodiscard]] virtual std::uint8_t modified() const = 0;

 protected:
  ~ChoiceList() = default;
};

// Draws the list and runs it, its choice bar on `choiceBarRow`, from the first entry until
// the user saves or leaves.
void runChoiceList(Screen& screen, ChoiceList& list, std::uint8_t choiceBarRow);

}  // namespace dz
