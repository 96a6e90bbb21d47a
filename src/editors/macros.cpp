#include "editors/macros.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/choice_list.h"
#include "screen/common_scripts.h"
#include "screen/line_input.h"
#include "screen/prompts.h"
#include "screen/script.h"

namespace dz {

static_assert(kBlockBufferSize == kMacroBlockSize);

namespace {

using namespace script;

constexpr std::uint8_t kFirstRow = 4;
constexpr std::uint8_t kLabelColumn = 9;
constexpr std::uint8_t kMarkerColumn = 19;
constexpr std::uint8_t kTextColumn = 21;
constexpr std::uint8_t kFieldLastColumn = 70;
constexpr std::size_t kFieldWidth = kFieldLastColumn - kTextColumn + 1;
static_assert(kFieldWidth == kMacroFieldWidth);
// The help screen names the shared space.
static_assert(kMacroTextSpace == 288);
// The list stops a text at column 78, inside the frame; only a text that this editor did
// not write can be that long.
constexpr std::size_t kShownTextLimit = 78 - kTextColumn + 1;
constexpr std::uint8_t kChoiceBarRow = 15;
constexpr ScreenPos kMessageStart{15, 26};
// A failed save says so on the choice bar's row, which has room for the file's name.
constexpr ScreenPos kSaveErrorLine{kChoiceBarRow, 1};

static_assert(kFieldWidth + 2 <= kLineBufferSize);

template <std::size_t S, std::size_t A, std::size_t M>
constexpr auto legendEntry(std::uint8_t row, std::uint8_t col, const ScriptPiece<S>& symbol,
                           const ScriptPiece<A>& altCode, const ScriptPiece<M>& meaning) {
  return join(setRow(row), setColumn(col), setAttribute(0x0B), symbol, setAttribute(0x03), altCode,
              setAttribute(0x07), meaning);
}

// The part of the main screen that never changes. It starts in the frame's attribute, so
// the first dividers come out in the frame colour.
constexpr auto kMainScreen = make(
    divider(3), divider(14), setRow(2), setColumn(30), setAttribute(0x0C),
    text("M A C R O   K E Y S"),  //
    setRow(17), setColumn(29), setAttribute(0x06), glyph(0xB5), setAttribute(0x0E),
    text(" SPECIAL SYMBOLS "), setAttribute(0x06), glyph(0xC6),  //
    legendEntry(18, 9, text("!"), text(""), text("[command] Run DOS command")),
    legendEntry(18, 43, glyph(0x16), text("[Alt-22]"), text(" Edit macro")),
    legendEntry(19, 9, text("&"), text(""), text(" Replaceable Parameter")),
    legendEntry(19, 43, text("`"), text(""), text(" Comment marker for macro")),  //
    setRow(20), columnZero(), setAttribute(0x06), glyph(0xC7), repeatRight(20, 0xC4), glyph(0xB4),
    setAttribute(0x0E), text(" FILE NAME REPLACEABLE PARAMETERS "), setAttribute(0x06), glyph(0xC3),
    repeatRight(78, 0xC4), glyph(0xB6),  //
    legendEntry(21, 6, glyph(0x04), text("[Alt- 4]"), text(" = Drv:")),
    legendEntry(21, 28, glyph(0x10), text("[Alt-16]"), text(" = Drv:\\Path\\")),
    legendEntry(21, 56, text("%"), text(""), text(" = File Name.Ext")),
    legendEntry(22, 6,
                join(text("#"), setAttribute(0x07), text(" or "), setAttribute(0x0B), glyph(0x0E)),
                text("[Alt-14]"), text(" = File Name (only)")),
    legendEntry(22, 42, glyph(0x05), text("[Alt- 5]"), text(" = File Extension (only)")));

constexpr auto kFreeSpaceLabel =
    make(setRow(kMessageStart.row), setColumn(kMessageStart.col), setAttribute(0x04),
         text("Number of characters available: "), setAttribute(0x0D));
constexpr auto kFreeSpaceTail = make(setAttribute(0x07), repeatRight(78, ' '));

constexpr auto kNullByteError =
    make(text("Null byte not allowed in macro !"), repeatRight(77, ' '));
constexpr auto kNoSpaceError = make(text("Insufficient space !"), repeatRight(77, ' '));
constexpr auto kDamagedError = make(text("Macro block damaged !"), repeatRight(77, ' '));

constexpr std::string_view kNotAssigned = "   { not assigned }";

constexpr auto bullet() {
  return join(nextRow(), setColumn(1), setAttribute(0x0C), text("* "), setAttribute(0x07));
}
constexpr auto more() {
  return join(nextRow(), setColumn(3));
}

// Paragraphs follow each other without blank lines; the cursor is parked below the screen.
constexpr auto kHelpScreen = make(
    helpHeading(29, " MACRO EDITOR HELP "), setRow(1),  //
    bullet(), text("Use the up and down arrow keys to select the macro you wish to edit, then"),
    more(), text("press Enter or E to edit it. The number of characters available for the"), more(),
    text("macro is shown while you edit it. Press S to save your changes to disk, or"), more(),
    text("Esc to abandon them."),  //
    bullet(), text("Special symbols, marked [Alt-xx], are typed by holding down the Alt key"),
    more(), text("while typing the digits xx on the numeric keypad. The character appears"), more(),
    text("when the Alt key is released."),  //
    bullet(), text("A macro that is a DOS command starts with ! as its very first character,"),
    more(), text("followed by the command. An [Alt-22] character as the last character of"), more(),
    text("the macro lets you edit the command before it is run."),  //
    bullet(), text("Six file name symbols insert parts of the path and name of the selected"),
    more(), text("file when the macro is run, and a seventh inserts operator parameters."), more(),
    text("The symbols are listed on the macro screen."),  //
    bullet(), text("A comment is put after a grave accent (`). The text after it is not run"),
    more(), text("as part of the macro; it only identifies the macro on the TOLVANE macro"), more(),
    text("menu."),  //
    bullet(), text("All macro texts together, comments included, may hold at most 288"), more(),
    text("characters."),  //
    setRow(25), columnZero());

// The macro index of a key word, or nothing for a word that is not one of the ten keys.
std::optional<int> macroIndex(std::uint16_t key) {
  if (key::charCode(key) != 0) return std::nullopt;
  int index = (key >> 8) - (kFirstMacroKey >> 8);
  if (index < 0 || index >= kMacroKeyCount) return std::nullopt;
  return index;
}

std::uint8_t macroRow(int index) {
  return static_cast<std::uint8_t>(kFirstRow + index);
}

// Walks the entries as findMacroEntry does, up to the terminator or to where an entry runs
// off the block. An entry of a word that is no macro key has no row and is passed over; a
// key met twice keeps the first entry's text, the one that an edit would change.
void showMacroList(Screen& screen, MacroBlockView block) {
  std::uint16_t shown = 0;
  std::optional<std::size_t> pos = 0;
  while (pos) {
    std::optional<std::uint16_t> word = macroKeyAt(block, *pos);
    if (!word || *word == 0) return;
    std::optional<int> index = macroIndex(*word);
    auto bit = static_cast<std::uint16_t>(index ? 1u << *index : 0u);
    if (!index || (shown & bit)) {
      pos = skipMacroEntry(block, *pos);
    } else {
      shown |= bit;
      pos = showMacroEntry(screen, block, *pos);
    }
  }
}

void showFreeSpace(Screen& screen, int freeSpace) {
  screen.showScript(kFreeSpaceLabel);
  std::array<char, 12> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), freeSpace);
  (void)error;
  screen.writeText(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  screen.showScript(kFreeSpaceTail);
}

void showMessage(Screen& screen, ScriptView message) {
  screen.cursorPos = kMessageStart;
  screen.currentAttr = attr::kText;
  showError(screen, message);
}

// The stored text goes into the field as far as the field reaches.
void loadField(LineBuffer buffer, MacroBlockView block, const MacroSlot& slot) {
  std::size_t length = std::min(slot.next - slot.current - kMacroEntryOverhead, kFieldWidth);
  auto text = block.subspan(slot.current + 2, length);
  buffer[0] = static_cast<std::uint8_t>(length);
  std::copy(text.begin(), text.end(), buffer.begin() + 1);
}

// The list of the ten macro keys.
class MacroList final : public ChoiceList {
 public:
  explicit MacroList(Session& session) : session_(session), screen_(session.screen) {}

  int count() const override { return kMacroKeyCount; }

  void showSelection(int entry) override {
    screen_.cursorPos = {macroRow(entry), kMarkerColumn};
    screen_.currentAttr = attr::kMarker;
    screen_.putChar(0x10);
  }

  void hideSelection(int entry) override {
    screen_.cursorPos = {macroRow(entry), kMarkerColumn};
    screen_.putChar(' ');
  }

  void edit(int& selected) override { editMacroText(session_, selected); }

  bool save(int&) override {
    TargetFile& target = session_.target;
    return session_.saveBlock(target.blockSpan(kMacroBlockSize),
                              target.targetMap.offset(Block::Macros), kSaveErrorLine,
                              [this] { redraw(); });
  }

  void redraw() override {
    screen_.clearScreen();
    screen_.drawFrame({1, 0}, {16, 79}, attr::kFrame);
    screen_.drawFrame({17, 0}, {23, 79}, attr::kFrame);
    screen_.showScript(kMainScreen);
    showMacroList(screen_, session_.target.blockBuffer);
  }

  ScriptView help() const override { return kHelpScreen; }
  std::uint8_t modified() const override { return session_.settingsModified; }

 private:
  Session& session_;
  Screen& screen_;
};

}  // namespace

std::optional<std::size_t> showMacroEntry(Screen& screen, MacroBlockView block, std::size_t pos) {
  int index = macroIndex(macroKeyAt(block, pos).value_or(0)).value_or(0);
  std::uint8_t row = macroRow(index);
  // The tenth key is labelled with the one digit 0.
  std::array<std::uint8_t, 9> label = {
      '[', 'C', 't', 'r', 'l', '-', 'F', static_cast<std::uint8_t>('0' + (index + 1) % 10), ']'};
  screen.cursorPos = {row, kLabelColumn};
  screen.currentAttr = attr::kText;
  screen.writeText(label);

  std::optional<std::size_t> next = skipMacroEntry(block, pos);
  screen.cursorPos = {row, kTextColumn};
  if (next && *next == pos + kMacroEntryOverhead) {
    screen.writeText(kNotAssigned);
  } else {
    std::size_t from = std::min(pos + 2, block.size());
    screen.currentAttr = attr::kValue;
    screen.writeText(block.subspan(from, std::min(kShownTextLimit, block.size() - from)));
  }
  return next;
}

void editMacroText(Session& session, int& selected) {
  Screen& screen = session.screen;
  MacroBlockSpan block(session.target.blockBuffer);
  std::optional<MacroSlot> slot = locateMacro(block, selected);
  if (!slot) {
    showMessage(screen, kDamagedError);
    return;
  }
  LineBuffer buffer(session.lineBuffer);
  std::uint8_t row = macroRow(selected);
  while (true) {
    showFreeSpace(screen, macroFreeSpace(*slot));
    loadField(buffer, block, *slot);
    screen.currentAttr = attr::kField;
    std::uint16_t ending = editLine(screen, buffer, {row, kTextColumn}, {row, kFieldLastColumn});
    if (ending == key::kEsc) return;
    auto typed = buffer.subspan(1, std::min<std::size_t>(buffer[0], kFieldWidth));
    switch (storeMacroText(block, *slot, typed)) {
      case MacroStore::Stored:
        session.settingsModified = kSettingsModified;
        ++selected;
        return;
      case MacroStore::NullByte:
        showMessage(screen, kNullByteError);
        break;
      case MacroStore::NoSpace:
        showMessage(screen, kNoSpaceError);
        break;
    }
  }
}

void editMacros(Session& session) {
  TargetFile& target = session.target;
  if (!session.loadBlock(target.blockSpan(kMacroBlockSize),
                         target.targetMap.offset(Block::Macros))) {
    return;
  }
  MacroList list(session);
  runChoiceList(session.screen, list, kChoiceBarRow);
}

}  // namespace dz
