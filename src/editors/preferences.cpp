#include "editors/preferences.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/prompts.h"
#include "screen/script.h"
#include "target/setting_names.h"

namespace dz {

namespace {

using namespace script;

using namespace preferences;

// --- the preferences menu ---

template <std::size_t K, std::size_t D>
constexpr auto menuItem(std::uint8_t row, const char (&keyText)[K], const char (&description)[D]) {
  return join(setRow(row), setColumn(26), setAttribute(attr::kKey), text(keyText),
              setAttribute(attr::kText), text(description));
}

constexpr auto kMenuLayout =
    make(divider(7), divider(16), setRow(6), setColumn(25), setAttribute(attr::kTitle),
         text("P R E F E R E N C E S   M E N U"), menuItem(10, "2", " - File Copy options"),
         menuItem(11, "1", " - Automatic change directory"),
         menuItem(13, "S", " - Save changes and exit"), menuItem(14, "X", " - Exit"));
constexpr auto kOpeningScreenItem = make(menuItem(9, "3", " - Opening screen format"));
// The second blank takes the echo of the key, and is written again on the next prompt.
// A failed save says so on the row of the prompt, inside the menu's frame.
constexpr ScreenPos kSaveErrorLine{17, 1};
constexpr auto kMenuPrompt = make(setRow(17), setColumn(33), setAttribute(attr::kText),
                                  text("YOUR CHOICE:  "), setColumn(46));

// --- pieces of the preference screens ---

// One row of an explanation; every row starts in column 4.
template <std::size_t... N>
constexpr auto line(std::uint8_t row, const ScriptPiece<N>&... pieces) {
  return join(setRow(row), setColumn(4), pieces...);
}
// A key term inside an explanation.
template <std::size_t N>
constexpr auto term(const char (&words)[N]) {
  return join(setAttribute(attr::kValue), text(words), setAttribute(attr::kText));
}
template <std::size_t... N>
constexpr auto bullet(std::uint8_t row, const ScriptPiece<N>&... pieces) {
  return join(setRow(row), setColumn(14), setAttribute(attr::kTitle), text("*"),
              setAttribute(attr::kText), setColumn(17), pieces...);
}
template <std::size_t N>
constexpr auto title(std::uint8_t col, const char (&spacedOut)[N]) {
  return join(setRow(1), setColumn(col), setAttribute(attr::kTitle), text(spacedOut),
              setAttribute(attr::kText));
}
template <std::size_t N>
constexpr auto keyLetter(const char (&letter)[N]) {
  return join(setAttribute(attr::kKey), text(letter), setAttribute(attr::kText));
}

constexpr auto kDirectoryText =
    join(line(4, text("TOLVANE can change from one sub-directory to another in two ways:")),
         bullet(6, term("MANUAL"), text(" - only when you ask for it, with the "), term("F2"),
                text(" key;")),
         bullet(8, term("AUTOMATIC"), text(" - always to the directory being displayed.")),
         line(10, term("MANUAL MODE"), text(" keeps you in control of the current directory.")),
         line(11, text("Its drawback shows when you use TOLVANE's DOS Command function from a")),
         line(12, text("directory that is not the current one: first make the displayed")),
         line(13, text("directory current, or give the file's complete path on the DOS")),
         line(14, text("Command line, where the special symbols save you the typing.")),
         line(16, term("AUTOMATIC MODE"), text(" spares you this, but when you leave TOLVANE the")),
         line(17, text("current directory may have been changed from the one you started in.")),
         line(18, text("The "), term("F2"), text(" key still works in this mode.")));
constexpr auto kDirectoryLayout =
    make(divider(2), divider(20), title(19, "C H A N G E   D I R E C T O R Y   M O D E"),
         kDirectoryText, setRow(21), setColumn(13), keyLetter("D"), text("irectory changing is:"));
constexpr auto kDirectoryPrompt = make(setRow(23), setColumn(28), setAttribute(attr::kText),
                                       text("YOUR CHOICE (D,eXit):  "), setColumn(50));
// The blanks cover the longer word.
constexpr auto kManual = make(text(names::kManual), text("   "));
constexpr auto kAutomatic = make(text(names::kAutomatic));

constexpr auto kCopyText =
    join(line(4, text("These are the settings that TOLVANE's copy operations start with each")),
         line(5, text("time TOLVANE is started.  You can change them inside TOLVANE as well.")),
         line(7, term("OVERWRITE PROTECTION"), text(" warns you before a copy overwrites a file")),
         line(8, text("of the same name in the destination directory.")),
         line(10, term("VERIFY"), text(" reads each copy back to check it, as the /V option of")),
         line(11, text("the DOS COPY command does.  If DOS verification is on when TOLVANE")),
         line(12, text("starts, TOLVANE presets "), term("VERIFY"), text(" ON.")));
constexpr auto kCopyLayout =
    make(divider(2), divider(16), title(19, "F I L E   C O P Y   P R E F E R E N C E S"), kCopyText,
         setRow(17), setColumn(13), keyLetter("O"), text("verwrite protection is:"), setColumn(52),
         keyLetter("V"), text("erify is:"));
constexpr auto kCopyPrompt = make(setRow(19), setColumn(27), setAttribute(attr::kText),
                                  text("YOUR CHOICE (O,V,eXit):  "), setColumn(51));
constexpr auto kOn = make(text(names::kOn), text(" "));
constexpr auto kOff = make(text(names::kOff));

constexpr auto kOpeningText =
    join(line(4, text("This is the screen format TOLVANE opens with.  Inside TOLVANE you can")),
         line(5, text("switch from one format to the other at any time.")),
         line(7, term("DIRECTORY TREE with FILE DIRECTORY"), text(" shows the directory tree")),
         line(8, text("of the disk on the left and the files of the selected directory on the")),
         line(9, text("right.  It finds directories and files quickly in large trees, but")),
         line(10, text("TOLVANE starts more slowly while it scans the disk for the tree (saving")),
         line(11, text("the tree information in a file shortens this), and only the name, date")),
         line(12, text("and time of each file are shown.")),
         line(14, term("FILE DIRECTORY"), text(" lists the files with all their directory")),
         line(15, text("information and is the main display for working with files.  File")),
         line(16, text("operations are easier, TOLVANE starts faster, and at the command line")),
         line(17, text("prompt you can type a file name template to narrow the listing.")));
constexpr auto kOpeningLayout =
    make(divider(2), divider(20), title(26, "O P E N I N G   S C R E E N"), kOpeningText,
         setRow(21), setColumn(9), text("The opening "), keyLetter("S"), text("creen format is:"));
constexpr auto kOpeningPrompt = make(setRow(23), setColumn(27), setAttribute(attr::kText),
                                     text("YOUR CHOICE (S,B,eXit):  "), setColumn(51));
// Both values end in column 72.
constexpr auto kTreeFormat = make(text(names::kTreeFormat));
constexpr auto kFileFormat = make(text(names::kFileFormat), repeatRight(72, ' '));
constexpr ScreenPos kSelectorLineStart{22, 8};
constexpr ScreenPos kSelectorLineEnd{22, 72};
constexpr auto kSelectorLabel =
    make(setRow(22), setColumn(8), setAttribute(attr::kText), text("The selector "), keyLetter("B"),
         text("ar is preset to:"));
// The triangle points up at the window of the value above where the bar starts.
constexpr auto kSelectorInTree = make(setColumn(45), setAttribute(attr::kKey), glyph(0x1E));
constexpr auto kSelectorInFiles = make(setColumn(65), setAttribute(attr::kKey), glyph(0x1E));

// --- the preference screens ---

using Bytes = std::span<std::uint8_t>;

struct Toggle {
  std::uint8_t letter;
  void (*apply)(Bytes block);
};

struct PreferenceScreen {
  std::uint8_t bottomRow;
  ScriptView layout;
  ScriptView prompt;
  // Writes the current value, and any lines that depend on it.
  void (*showValue)(Screen& screen, std::span<const std::uint8_t> block);
  std::span<const Toggle> toggles;
};

void showAt(Screen& screen, ScreenPos pos, ScriptView value) {
  screen.cursorPos = pos;
  screen.currentAttr = attr::kValue;
  screen.showScript(value);
}

void showDirectoryMode(Screen& screen, std::span<const std::uint8_t> block) {
  showAt(screen, {21, 36}, block[kDirectoryByte] != 0 ? kAutomatic.view() : kManual.view());
}

void showCopyOptions(Screen& screen, std::span<const std::uint8_t> block) {
  auto onOff = [&](const BitChoice& choice) {
    return isSet(choice, block) ? kOn.view() : kOff.view();
  };
  showAt(screen, {17, 38}, onOff(kOverwrite));
  showAt(screen, {17, 63}, onOff(kVerify));
}

void showOpeningScreen(Screen& screen, std::span<const std::uint8_t> block) {
  const bool fileDirectory = isSet(kScreenFormat, block);
  showAt(screen, {21, 39}, fileDirectory ? kFileFormat.view() : kTreeFormat.view());
  screen.clearRegion(kSelectorLineStart, kSelectorLineEnd);
  // The selector bar preset means something only when there is a tree to start in.
  if (fileDirectory) return;
  screen.showScript(kSelectorLabel);
  screen.showScript(isSet(kSelectorBar, block) ? kSelectorInFiles.view() : kSelectorInTree.view());
}

// Any byte but 0x00 means automatic, and so would the complement of one like 0x01: the
// toggle gives 0x00 for every automatic byte and 0xFF for a manual one.
void toggleDirectoryMode(Bytes block) {
  block[kDirectoryByte] = block[kDirectoryByte] == 0x00 ? kAutomaticByte : 0x00;
}
void flip(const BitChoice& choice, Bytes block) {
  setChoice(choice, block, !isSet(choice, block));
}
void toggleOverwrite(Bytes block) {
  flip(kOverwrite, block);
}
void toggleVerify(Bytes block) {
  flip(kVerify, block);
}
// Switching the format keeps the selector bar preset for when the tree comes back.
void toggleScreenFormat(Bytes block) {
  flip(kScreenFormat, block);
}
void toggleSelectorBar(Bytes block) {
  if (!isSet(kScreenFormat, block)) flip(kSelectorBar, block);
}

constexpr std::array<Toggle, 1> kDirectoryToggles = {{{'D', toggleDirectoryMode}}};
constexpr std::array<Toggle, 2> kCopyToggles = {{{'O', toggleOverwrite}, {'V', toggleVerify}}};
constexpr std::array<Toggle, 2> kOpeningToggles = {
    {{'S', toggleScreenFormat}, {'B', toggleSelectorBar}}};

constexpr PreferenceScreen kDirectoryScreen{24, kDirectoryLayout, kDirectoryPrompt,
                                            showDirectoryMode, kDirectoryToggles};
constexpr PreferenceScreen kCopyScreen{20, kCopyLayout, kCopyPrompt, showCopyOptions, kCopyToggles};
constexpr PreferenceScreen kOpeningScreen{24, kOpeningLayout, kOpeningPrompt, showOpeningScreen,
                                          kOpeningToggles};

bool leavesScreen(std::uint16_t key) {
  std::uint8_t ch = key::foldedChar(key);
  return ch == key::kEnterChar || ch == key::kEscChar || ch == 'X';
}

// Draws the screen once; each pass rewrites only the value and the prompt.
void runPreferenceScreen(Session& session, const PreferenceScreen& page) {
  Screen& screen = session.screen;
  Bytes block = session.target.blockSpan(kPreferencesSize);
  screen.clearScreen();
  screen.drawFrame({0, 0}, {page.bottomRow, 79}, attr::kFrame);
  screen.showScript(page.layout);
  while (true) {
    page.showValue(screen, block);
    screen.showScript(page.prompt);
    std::uint16_t key = screen.readKey();
    if (leavesScreen(key)) return;
    std::uint8_t letter = key::foldedChar(key);
    for (const Toggle& toggle : page.toggles) {
      if (toggle.letter == letter) toggle.apply(block);
    }
  }
}

// --- the menu loop ---

struct MenuScreen {
  std::uint8_t key;
  Editor edit;
  bool needsOpeningScreen;
};

constexpr std::array<MenuScreen, 3> kMenuScreens = {{
    {'1', editDirectoryMode, false},
    {'2', editCopyOptions, false},
    {'3', editOpeningScreen, true},
}};

void drawMenu(Screen& screen, bool openingScreen) {
  screen.clearScreen();
  screen.drawFrame({5, 0}, {18, 79}, attr::kFrame);
  screen.showScript(kMenuLayout);
  if (openingScreen) screen.showScript(kOpeningScreenItem);
}

Editor screenFor(std::uint8_t key, bool openingScreen) {
  for (const MenuScreen& entry : kMenuScreens) {
    if (entry.key == key && (openingScreen || !entry.needsOpeningScreen)) return entry.edit;
  }
  return nullptr;
}

}  // namespace

void editDirectoryMode(Session& session) {
  runPreferenceScreen(session, kDirectoryScreen);
}

void editCopyOptions(Session& session) {
  runPreferenceScreen(session, kCopyScreen);
}

void editOpeningScreen(Session& session) {
  runPreferenceScreen(session, kOpeningScreen);
}

void editPreferences(Session& session) {
  TargetFile& target = session.target;
  Screen& screen = session.screen;
  const std::uint32_t offset = target.targetMap.offset(Block::Preferences);
  Bytes block = target.blockSpan(kPreferencesSize);
  if (!session.loadBlock(block, offset)) return;
  std::array<std::uint8_t, kPreferencesSize> asRead{};
  std::copy(block.begin(), block.end(), asRead.begin());
  const bool openingScreen = target.targetMap.offers(Feature::OpeningScreen);
  auto save = [&] {
    return session.saveBlock(block, offset, kSaveErrorLine,
                             [&] { drawMenu(screen, openingScreen); });
  };

  while (true) {
    drawMenu(screen, openingScreen);
    Editor edit = nullptr;
    while (edit == nullptr) {
      screen.showScript(kMenuPrompt);
      std::uint8_t choice = key::foldedChar(screen.readKey());
      if (choice == 'S') {
        if (save()) return;
      } else if (choice == 'X' || choice == key::kEscChar) {
        // Judged on leaving: a setting toggled and toggled back is no change.
        if (!std::equal(block.begin(), block.end(), asRead.begin())) {
          session.settingsModified = kSettingsModified;
        }
        if (leaveEditor(screen, session.settingsModified, save)) return;
      } else {
        edit = screenFor(choice, openingScreen);
      }
    }
    edit(session);
  }
}

}  // namespace dz
