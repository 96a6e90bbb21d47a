#include "shell/main_menu.h"

#include <algorithm>
#include <array>
#include <optional>

#include "editors/colors.h"
#include "editors/macros.h"
#include "editors/preferences.h"
#include "editors/printer_codes.h"
#include "editors/transfer.h"
#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/path_text.h"
#include "screen/script.h"

namespace dz {

namespace {

using namespace script;

template <std::size_t K, std::size_t D>
constexpr auto menuLine(std::uint8_t col, const char (&keyText)[K], const char (&description)[D]) {
  return join(nextRow(), setColumn(col), setAttribute(attr::kKey), text(keyText),
              setAttribute(attr::kText), text(description));
}

// The lines stand on consecutive rows from row 4, so each starts with NextRow.
constexpr auto kMenuHead =
    make(divider(2), divider(12), setRow(1), setColumn(12), setAttribute(0x0C),
         text("DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY"), setRow(3));
constexpr auto kColorsLine = make(menuLine(16, "  4", " - Set colors"));
constexpr auto kMacroLines = make(menuLine(18, "3", " - Miscellaneous preferences"),
                                  menuLine(18, "2", " - Program macro keys"));
constexpr auto kCommonLines =
    make(menuLine(18, "1", " - Directory printing enhancement"),
         menuLine(18, "C", " - Copy settings from another TOLVANE version"), nextRow(),
         menuLine(12, "[Alt-X]", " - Return to DOS"), setRow(13), setColumn(2), setAttribute(0x07),
         text("Configuring: "), setAttribute(0x0A));
constexpr auto kVersionLabel = make(setAttribute(0x07), text("  Ver: "), setAttribute(0x0A));
constexpr auto kReadOnlyMark = make(setAttribute(0x0C), text("  Read-only"));
// Row 13 holds, inside the frame, the path from column 15, "  Ver: ", the label and the mark.
constexpr std::size_t kPathColumn = 15;
constexpr std::size_t kFrameRight = 79;
constexpr std::size_t kVersionLabelWidth = 7;
constexpr std::size_t kReadOnlyMarkWidth = 11;
constexpr auto kPrompt =
    make(setRow(14), setColumn(2), setAttribute(0x07), text("Configure What: "));

// A new editor is its own file and one row here.
struct MenuEntry {
  std::uint8_t key;
  std::optional<Block> needs;  // passed on to the next entry when the version lacks it
  MenuAction action;
  Editor editor;
};

constexpr std::array<MenuEntry, 5> kMenuEntries = {{
    {'1', std::nullopt, MenuAction::PrinterCodes, editPrinterCodes},
    {'2', Block::Macros, MenuAction::Macros, editMacros},
    {'3', Block::Preferences, MenuAction::Preferences, editPreferences},
    {'4', Block::MonoColors, MenuAction::Colors, editColors},
    {'C', std::nullopt, MenuAction::Transfer, transferSettings},
}};

bool isQuitKey(std::uint16_t key) {
  return std::find(kQuitKeys.begin(), kQuitKeys.end(), key) != kQuitKeys.end();
}

// The entry that a key opens on the menu of a version.
const MenuEntry* menuEntry(const VersionMap& map, std::uint16_t key) {
  std::uint8_t ch = key::foldedChar(key);
  for (std::size_t i = 0; i < kMenuEntries.size(); ++i) {
    if (kMenuEntries[i].key != ch) continue;
    while (kMenuEntries[i].needs && !map.has(*kMenuEntries[i].needs)) ++i;
    return &kMenuEntries[i];
  }
  return nullptr;
}

}  // namespace

void drawMainMenu(Session& session) {
  Screen& screen = session.screen;
  const VersionMap& map = session.target.targetMap;
  screen.clearScreen();
  screen.drawFrame({0, 0}, {15, 79}, attr::kFrame);
  screen.showScript(kMenuHead);
  if (map.has(Block::MonoColors)) screen.showScript(kColorsLine);
  // Both lines come from one script, shown for the macro block alone.
  if (map.has(Block::Macros)) screen.showScript(kMacroLines);
  screen.showScript(kCommonLines);
  // Paths are data: a control byte in one is shown, never obeyed. A long one is shortened so
  // that the frame and the version stay whole.
  bool readOnly = session.target.writeProtected;
  std::size_t room = kFrameRight - kPathColumn - kVersionLabelWidth - map.label.size() -
                     (readOnly ? kReadOnlyMarkWidth : 0);
  screen.writeText(shortenedPath(session.target.targetPath, room));
  screen.showScript(kVersionLabel);
  screen.writeText(map.label);
  if (readOnly) screen.showScript(kReadOnlyMark);
  screen.showScript(kPrompt);
}

MenuAction menuAction(const VersionMap& map, std::uint16_t key) {
  if (isQuitKey(key)) return MenuAction::Leave;
  const MenuEntry* entry = menuEntry(map, key);
  return entry ? entry->action : MenuAction::None;
}

bool dispatchMenuKey(Session& session, std::uint16_t key) {
  if (isQuitKey(key)) return false;
  if (const MenuEntry* entry = menuEntry(session.target.targetMap, key)) {
    entry->editor(session);
    session.closeEditor();
  }
  return true;
}

}  // namespace dz
