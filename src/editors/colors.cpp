#include "editors/colors.h"

#include <algorithm>
#include <array>

#include "editors/color_selector.h"
#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/common_scripts.h"
#include "screen/prompts.h"
#include "screen/script.h"

namespace dz {

namespace {

using namespace script;

constexpr std::uint8_t kMarkerChar = 0x10;
constexpr std::uint8_t kMarkerColumn = 7;
constexpr std::uint8_t kFirstWindowRow = 6;
constexpr std::uint8_t kFirstElementRow = 14;
constexpr std::uint16_t kColorBlockSize = blockSize(Block::ColorColors);
constexpr ScreenPos kWriteCursor{24, 0};
// A failed save says so on the blank row between the keys, on through the right half, which
// the window menu leaves empty, so that the file's name has room.
constexpr ScreenPos kSaveErrorLine{22, 1};

// The editor's frame covers the left half of the screen only.
constexpr auto halfDivider(std::uint8_t row) {
  return join(setRow(row), columnZero(), glyph(0xC7), repeatRight(38, 0xC4), glyph(0xB6));
}

// The keys of this editor stand in light cyan, not in the menus' green.
template <std::size_t K, std::size_t D>
constexpr auto keyLine(std::uint8_t row, std::uint8_t col, const ScriptPiece<K>& keyPart,
                       const char (&description)[D]) {
  return join(setRow(row), setColumn(col), setAttribute(attr::kValue), keyPart,
              setAttribute(attr::kText), text(description));
}

template <std::size_t N>
constexpr auto elementLine(std::uint8_t row, const char (&name)[N]) {
  return join(setRow(row), setColumn(11), text(name));
}

constexpr auto kWindowScreen =
    make(halfDivider(2), halfDivider(4), halfDivider(12), halfDivider(19),  //
         setAttribute(0x0E), setRow(4), setColumn(11), text(" WINDOW SELECTIONS "), setRow(12),
         setColumn(11), text(" COLOR SELECTIONS "),  //
         setRow(1), setColumn(8), setAttribute(0x0C), text("C O L O R    E D I T O R"),
         keyLine(6, 9, text(" "), " - Main (not adjustable)"),
         keyLine(7, 9, text("2"), " - Menu / Information"), keyLine(8, 9, text("3"), " - Input"),
         keyLine(9, 9, text("4"), " - Warning / Pause"), keyLine(10, 9, text("5"), " - Error"),
         elementLine(14, "- Background & Border"), elementLine(15, "- Normal Text"),
         elementLine(16, "- Emphasized Text"),  //
         keyLine(20, 9, text("S"), " - Save and exit"), keyLine(21, 9, text("X"), " - Exit"),
         keyLine(23, 9, text("H"), " - Help"),  //
         setRow(3), setColumn(2), setAttribute(attr::kText), text("Editing colors for "));
constexpr auto kColorAdapter = make(text("Color"));
constexpr auto kMonoAdapter = make(text("MonoChrome"));
// The cursor waits below the last row, out of sight.
constexpr auto kAdapterTail = make(text(" adapter"), setRow(25), setColumn(0));

// The window keys give way to the element keys and the selector's legend.
constexpr auto kElementScreen =
    make(setAttribute(attr::kValue), setRow(6), setColumn(9), repeatDown(10, ' '),  //
         setRow(14), setColumn(9), text("B"), nextRow(), setColumn(9), text("N"), nextRow(),
         setColumn(9), text("E"),  //
         keyLine(20, 7, join(text("["), glyph(0x1B), text("] ["), glyph(0x1A), text("]")),
                 " - FOREground colors"),
         keyLine(21, 7, join(text("["), glyph(0x19), text("] ["), glyph(0x18), text("]")),
                 " - BACKground colors"),
         keyLine(22, 7, text("[Enter]"), " - Finished"),
         keyLine(23, 7, text("[Esc]"), "   - Abandon changes"));
constexpr auto kDataFieldLine = make(keyLine(17, 9, text("D"), " - Data Input Field"));

template <std::size_t N>
constexpr auto helpLine(std::uint8_t row, const char (&line)[N]) {
  return join(setRow(row), setColumn(6), text(line));
}

constexpr auto kHelpScreen =
    make(helpHeading(29, " COLOR EDITOR HELP "), setAttribute(attr::kText),
         helpLine(2, "Choose a window from the menu, then which of its colors to change. The"),
         helpLine(3, "sample window and the color selector matrix then come to the screen and"),
         helpLine(4, "show every change at once."),
         helpLine(6, "The left and right arrow keys change the foreground color, the down and"),
         helpLine(7, "up arrow keys the background color. Depending on the selection, only"),
         helpLine(8, "the foreground colors may be active, or their range may be limited:"),
         helpLine(9, "normal text takes the dark colors and emphasized text the bright ones."),
         helpLine(11, "B sets both the background and the border colors of the window. N and"),
         helpLine(12, "E change only the foreground color of their text, which stands on the"),
         helpLine(13, "background of the window. D, offered for the Input window, sets the"),
         helpLine(14, "colors that mark data input fields."),
         helpLine(16, "The colors of the selector bar cannot be set directly: they are always"),
         helpLine(17, "the reverse of the colors of the text."),
         helpLine(19, "Enter completes the color definition of a window and Esc abandons its"),
         helpLine(20, "color changes. S saves the changes of all windows to disk and leaves"),
         helpLine(21, "the color editor."),
         // Out of sight, so the key that dismisses the help is not echoed over it.
         setRow(25), setColumn(0));

class ColorEditor {
 public:
  explicit ColorEditor(Session& session)
      : session_(session), screen_(session.screen), target_(session.target) {}

  // Reads the set of the adapter in use; false when there is nothing to edit.
  bool load() {
    color_ = screen_.video().crtPort() == kColorCrtPort;
    offset_ = target_.targetMap.offset(color_ ? Block::ColorColors : Block::MonoColors);
    // A version without this set has nothing here to overwrite.
    if (offset_ == 0) return false;
    return session_.loadBlock(block(), offset_);
  }

  void run() {
    while (true) {
      drawWindowPhase();
      std::uint8_t choice = readWindowKey();
      if (choice >= '2' && choice <= '5') {
        elementPhase(static_cast<std::uint8_t>(choice - '1'));
      } else if (choice == 'S') {
        if (save()) return;
      } else if (choice == 'X' || choice == key::kEscChar) {
        if (leaveEditor(screen_, session_.settingsModified, [this] { return save(); })) return;
      } else {
        showHelpScreen(screen_, kHelpScreen);
      }
    }
  }

 private:
  std::span<std::uint8_t> block() { return target_.blockSpan(kColorBlockSize); }

  void drawWindowPhase() {
    screen_.clearScreen();
    screen_.drawFrame({0, 0}, {24, 39}, attr::kFrame);
    screen_.showScript(kWindowScreen);
    screen_.showScript(color_ ? kColorAdapter.view() : kMonoAdapter.view());
    screen_.showScript(kAdapterTail);
  }

  // Other keys, 1 included, are passed over without a redraw.
  std::uint8_t readWindowKey() {
    while (true) {
      std::uint8_t c = key::foldedChar(screen_.readKey());
      if ((c >= '2' && c <= '5') || c == 'S' || c == 'X' || c == key::kEscChar || c == 'H')
        return c;
    }
  }

  bool save() {
    screen_.cursorPos = kWriteCursor;
    screen_.video().setCursor(kWriteCursor);
    return session_.saveBlock(block(), offset_, kSaveErrorLine, [this] { drawWindowPhase(); });
  }

  void elementPhase(std::uint8_t window) {
    std::array<std::uint8_t, kColorBlockSize> snapshot{};
    std::copy(block().begin(), block().end(), snapshot.begin());
    screen_.clearRegion({20, 1}, {23, 38});
    screen_.showScript(kElementScreen);
    if (window == kInputWindow) screen_.showScript(kDataFieldLine);

    ColorElement element = ColorElement::Background;
    while (true) {
      drawMarkers(window, element);
      std::uint8_t c = key::foldedChar(runColorSelector(session_, window, element));
      if (c == key::kEnterChar) break;
      if (c == key::kEscChar) {
        std::copy(snapshot.begin(), snapshot.end(), block().begin());
        break;
      }
      element = elementFor(c, window, element);
    }
    // Never cleared again in this call: a finished change counts even if undone later.
    if (!std::equal(block().begin(), block().end(), snapshot.begin(), snapshot.end()))
      session_.settingsModified = kSettingsModified;
  }

  static ColorElement elementFor(std::uint8_t c, std::uint8_t window, ColorElement current) {
    switch (c) {
      case 'B':
        return ColorElement::Background;
      case 'N':
        return ColorElement::NormalText;
      case 'E':
        return ColorElement::EmphasizedText;
      case 'D':
        return window == kInputWindow ? ColorElement::DataInputField : current;
      default:
        return current;
    }
  }

  void putAt(ScreenPos pos, std::uint8_t ch) {
    screen_.cursorPos = pos;
    screen_.putChar(ch);
  }

  void drawMarkers(std::uint8_t window, ColorElement element) {
    screen_.currentAttr = attr::kText;
    putAt(windowMarker_, ' ');
    putAt(elementMarker_, ' ');
    windowMarker_ = {static_cast<std::uint8_t>(kFirstWindowRow + window), kMarkerColumn};
    elementMarker_ = {static_cast<std::uint8_t>(kFirstElementRow + static_cast<int>(element)),
                      kMarkerColumn};
    screen_.currentAttr = attr::kMarker;
    putAt(windowMarker_, kMarkerChar);
    putAt(elementMarker_, kMarkerChar);
  }

  Session& session_;
  Screen& screen_;
  TargetFile& target_;
  bool color_ = true;
  std::uint32_t offset_ = 0;
  ScreenPos windowMarker_{kFirstWindowRow, kMarkerColumn};
  ScreenPos elementMarker_{kFirstElementRow, kMarkerColumn};
};

}  // namespace

void editColors(Session& session) {
  ColorEditor editor(session);
  if (editor.load()) editor.run();
}

}  // namespace dz
