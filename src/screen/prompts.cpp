#include "screen/prompts.h"

#include "platform/keys.h"
#include "screen/attributes.h"

namespace dz {

namespace {

using namespace script;

constexpr auto kSavePrompt =
    make(setRow(12), setColumn(29), setAttribute(0x0D), text("SAVE CHANGES? (Y,N) "));
constexpr auto kErrorPrefix = make(setAttribute(0x8C), text(" ERROR - "), setAttribute(0x07));

}  // namespace

bool askSaveChanges(Screen& screen, std::uint8_t settingsModified) {
  if (settingsModified == 0) return false;
  screen.clearScreen();
  while (true) {
    screen.showScript(kSavePrompt);
    std::uint8_t answer = key::foldedChar(screen.readKey());
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

bool leaveEditor(Screen& screen, std::uint8_t settingsModified, const std::function<bool()>& save) {
  return !askSaveChanges(screen, settingsModified) || save();
}

void showError(Screen& screen, ScriptView message) {
  ScreenPos start = screen.cursorPos;
  screen.video().bell();
  screen.showScript(kErrorPrefix);
  screen.showScript(message);
  ScreenPos reached = screen.cursorPos;
  (void)screen.readKey();
  screen.clearRegion(start, reached);
}

void showHelpScreen(Screen& screen, ScriptView help) {
  screen.clearScreen();
  screen.drawFrame({0, 0}, {24, 79}, attr::kFrame);
  screen.showScript(help);
  (void)screen.readKey();
}

}  // namespace dz
