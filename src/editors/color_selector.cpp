#include "editors/color_selector.h"

#include "platform/keys.h"
#include "screen/script.h"
#include "target/setting_names.h"

namespace dz {

namespace {

using namespace script;

// A colour name as a display script: the names hold no control byte, so their bytes are one.
ScriptView scriptOf(std::string_view name) {
  return {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()};
}

constexpr std::uint8_t kLegendAttr = 0x07;
constexpr std::uint8_t kErasedAttr = 0x00;
constexpr std::uint8_t kMatrixCellChar = 0xFE;
constexpr std::uint8_t kMatrixTop = 15;
constexpr std::uint8_t kMatrixLeft = 47;
constexpr std::uint8_t kBackgrounds = 8;
constexpr std::uint8_t kForegrounds = 16;
constexpr ScreenPos kSelectorTopLeft{13, 44};
constexpr ScreenPos kSelectorBottomRight{24, 79};

// Letters one below the other in one column.
template <std::size_t N>
constexpr auto downwards(std::uint8_t col, const char (&word)[N]) {
  ScriptPiece<4 * (N - 1)> piece;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    auto byte = static_cast<std::uint8_t>(word[i]);
    if (byte < 0x20) throw "control byte in script text";
    piece.bytes[4 * i] = code::SetColumn;
    piece.bytes[4 * i + 1] = col;
    piece.bytes[4 * i + 2] = byte;
    piece.bytes[4 * i + 3] = code::NextRow;
  }
  return piece;
}

constexpr auto kLegend =
    make(setRow(13), setColumn(46), literal(0x1D), setColumn(53), text("FOREGROUND   COLOR"),
         setRow(14), setColumn(46), glyph(0xDA), repeatRight(78, 0xC4), glyph(0xBF),  //
         setRow(15), setColumn(46), repeatDown(22, 0xB3),                             //
         setRow(15), setColumn(79), repeatDown(22, 0xB3),                             //
         setRow(23), setColumn(46), glyph(0xC0), repeatRight(78, 0xC4), glyph(0xD9),  //
         setRow(14), setColumn(44), literal(0x12),                                    //
         setRow(16), downwards(44, "BACKGND"));

// --- colour name line ---

constexpr auto kNamesJoin = make(text(names::kColorJoin));
// A shorter line than the last one leaves nothing of it behind.
constexpr auto kNamesTail = make(repeatRight(78, ' '));

// --- sample window ---

// Only the sample window's renderer knows this code: the attribute becomes byte 3w + n.
constexpr ScriptPiece<2> paletteAttribute(std::uint8_t n) {
  return {{code::PaletteAttribute, n}};
}
constexpr std::uint8_t kPaletteB = 0;
constexpr std::uint8_t kPaletteN = 1;
constexpr std::uint8_t kPaletteE = 2;
// 3w + 9 is byte 15 for the Input window, the only one that has data fields.
constexpr std::uint8_t kPaletteD = 9;

template <std::size_t K, std::size_t R>
constexpr auto optionLine(std::uint8_t row, const char (&keyLetter)[K], const char (&rest)[R]) {
  return join(setRow(row), setColumn(56), paletteAttribute(kPaletteE), text(keyLetter),
              paletteAttribute(kPaletteN), text(rest));
}

// Ends on row 8 in the Normal Text attribute, which the Input window's label goes on in.
constexpr auto kSampleBody =
    make(setRow(0), setColumn(54), paletteAttribute(kPaletteB), glyph(0xB5), setForeground(0x0C),
         text(" SAMPLE WINDOW "), paletteAttribute(kPaletteB), glyph(0xC6),
         optionLine(2, "F", "irst Option"), optionLine(4, "S", "econd Option"),
         optionLine(6, "S", "elector Bar"), setRow(8));
constexpr auto kSampleEmphasized =
    make(setColumn(55), paletteAttribute(kPaletteE), text("Emphasized Text"));
constexpr auto kSampleInputField =
    make(setColumn(52), text("Label: "), paletteAttribute(kPaletteD), text("Entry Field   "));

constexpr ScreenPos kSampleTopLeft{0, 48};
constexpr ScreenPos kSampleBottomRight{10, 77};
constexpr std::uint8_t kSelectorBarRow = 6;

// The sample texts have a renderer of their own: it knows SetColumn, SetRow, SetForeground,
// End and PaletteAttribute, and writes every other byte as a character.
class SampleRenderer {
 public:
  SampleRenderer(Video& video, std::span<const std::uint8_t> block, std::uint8_t window)
      : video_(video), block_(block), window_(window) {}

  void render(ScriptView script) {
    std::size_t at = 0;
    auto argument = [&](std::uint8_t& into) {
      if (at >= script.size()) return false;
      into = script[at++];
      return true;
    };
    std::uint8_t arg = 0;
    while (at < script.size()) {
      std::uint8_t byte = script[at++];
      if (byte == code::End) return;
      if (byte == code::SetColumn || byte == code::SetRow || byte == code::SetForeground ||
          byte == code::PaletteAttribute) {
        if (!argument(arg)) return;
        apply(byte, arg);
        continue;
      }
      video_.writeChars(pos_, byte, attr_, 1);
      ++pos_.col;
    }
  }

 private:
  void apply(std::uint8_t op, std::uint8_t arg) {
    switch (op) {
      case code::SetColumn:
        pos_.col = arg;
        break;
      case code::SetRow:
        pos_.row = arg;
        break;
      case code::SetForeground:
        attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (arg & 0x8F));
        break;
      default:
        attr_ = paletteByte(arg);
        break;
    }
  }

  // An index off the block (no script of ours has one) reads as the Background byte.
  std::uint8_t paletteByte(std::uint8_t n) const {
    std::size_t index = 3u * window_ + n;
    return index < block_.size() ? block_[index] : block_[3u * window_];
  }

  Video& video_;
  std::span<const std::uint8_t> block_;
  std::uint8_t window_;
  ScreenPos pos_{};
  std::uint8_t attr_ = 0x07;
};

// --- matrix ---

constexpr ScreenPos matrixCell(std::uint8_t fg, std::uint8_t bg) {
  return {static_cast<std::uint8_t>(kMatrixTop + bg),
          static_cast<std::uint8_t>(kMatrixLeft + 2 * fg)};
}

void drawCell(Video& video, std::uint8_t fg, std::uint8_t bg) {
  ScreenPos at = matrixCell(fg, bg);
  video.setCursor(at);
  video.writeChars(at, kMatrixCellChar, static_cast<std::uint8_t>(bg << 4 | fg), 2);
}

void eraseCell(Video& video, std::uint8_t fg, std::uint8_t bg) {
  ScreenPos at = matrixCell(fg, bg);
  video.setCursor(at);
  video.writeChars(at, ' ', kErasedAttr, 2);
}

// Only the cross of the current row and column is shown. The crossing cell belongs to the
// line that stays, so erasing a line never touches it.
struct Matrix {
  Video& video;
  std::uint8_t fg;
  std::uint8_t bg;

  void drawColumn() {
    for (std::uint8_t b = 0; b < kBackgrounds; ++b) drawCell(video, fg, b);
  }
  void drawRow() {
    for (std::uint8_t f = 0; f < kForegrounds; ++f) drawCell(video, f, bg);
  }
  void eraseColumn() {
    for (std::uint8_t b = 0; b < kBackgrounds; ++b) {
      if (b != bg) eraseCell(video, fg, b);
    }
  }
  void eraseRow() {
    for (std::uint8_t f = 0; f < kForegrounds; ++f) {
      if (f != fg) eraseCell(video, f, bg);
    }
  }
  void moveForeground(int step) {
    eraseColumn();
    fg = static_cast<std::uint8_t>(fg + step);
    drawColumn();
  }
  void moveBackground(int step) {
    eraseRow();
    bg = static_cast<std::uint8_t>(bg + step);
    drawRow();
  }
};

// Applies one arrow key; false for any other key.
bool arrowKey(Matrix& matrix, const ElementRange& range, std::uint16_t key) {
  switch (key) {
    case key::kLeft:
      if (matrix.fg > range.lowestForeground) matrix.moveForeground(-1);
      return true;
    case key::kRight:
      if (matrix.fg < range.highestForeground) matrix.moveForeground(+1);
      return true;
    case key::kUp:
      if (range.backgroundActive && matrix.bg > 0) matrix.moveBackground(-1);
      return true;
    case key::kDown:
      if (range.backgroundActive && matrix.bg < kBackgrounds - 1) matrix.moveBackground(+1);
      return true;
    default:
      return false;
  }
}

constexpr std::uint8_t withBackground(std::uint8_t attr, std::uint8_t bg) {
  return static_cast<std::uint8_t>((attr & 0x8F) | bg << 4);
}

// The block always holds what the matrix shows. Background & Border sets the window's
// ground, so its text elements take the same background; a data field's is its own.
void storeSelection(std::span<std::uint8_t> block, std::uint8_t index, const ElementRange& range,
                    std::uint8_t fg, std::uint8_t bg) {
  if (!range.backgroundActive) {
    block[index] = static_cast<std::uint8_t>((block[index] & 0xF0) | fg);
    return;
  }
  block[index] = static_cast<std::uint8_t>(bg << 4 | fg);
  if (index == kDataFieldByte) return;
  block[index + 1] = withBackground(block[index + 1], bg);
  block[index + 2] = withBackground(block[index + 2], bg);
}

}  // namespace

void showColorNames(Screen& screen, std::uint8_t foreground, std::uint8_t background) {
  RenderResult at =
      screen.renderScript(scriptOf(names::kColors[foreground & 0x0F]), {24, 53}, kLegendAttr);
  at = screen.renderScript(kNamesJoin, at.end, at.attr);
  at = screen.renderScript(scriptOf(names::kColors[background & 0x07]), at.end, at.attr);
  screen.renderScript(kNamesTail, at.end, at.attr);
}

void invertCells(Video& video, std::uint8_t row, std::uint8_t col, std::uint16_t count) {
  // Attribute bytes lie every second byte of video memory, so the run follows the cells
  // row after row. The active page starts at offset 0 here, and the machine's video picks
  // the segment of the adapter in use. Cells past the screen's end are not there to touch.
  int first = row * kScreenCols + col;
  for (int i = 0; i < count; ++i) {
    int cellIndex = first + i;
    ScreenPos pos{static_cast<std::uint8_t>(cellIndex / kScreenCols),
                  static_cast<std::uint8_t>(cellIndex % kScreenCols)};
    if (pos.row >= kScreenRows) return;
    video.setAttribute(pos, static_cast<std::uint8_t>(video.cell(pos).attr ^ 0x77));
  }
}

void drawSampleWindow(Session& session, std::uint8_t window) {
  Screen& screen = session.screen;
  std::span<const std::uint8_t> block = session.target.blockSpan(blockSize(Block::ColorColors));
  std::uint8_t frameAttr = block[3u * window];
  screen.drawBox(kSampleTopLeft, kSampleBottomRight, frameAttr);
  screen.fillRegion({1, 49}, {9, 76}, frameAttr);
  SampleRenderer renderer(screen.video(), block, window);
  renderer.render(kSampleBody);
  renderer.render(window == kInputWindow ? kSampleInputField.view() : kSampleEmphasized.view());
  // The selector bar has no byte of its own: it is always the window's colours reversed.
  invertCells(screen.video(), kSelectorBarRow, 49, 28);
}

std::uint16_t runColorSelector(Session& session, std::uint8_t window, ColorElement element) {
  Screen& screen = session.screen;
  Video& video = screen.video();
  std::span<std::uint8_t> block = session.target.blockSpan(blockSize(Block::ColorColors));
  const ElementRange& range = rangeOf(element);
  std::uint8_t index = colorByteIndex(window, element);
  // The blink bit plays no part in the selection.
  Matrix matrix{video, static_cast<std::uint8_t>(block[index] & 0x0F),
                static_cast<std::uint8_t>((block[index] >> 4) & 0x07)};

  screen.fillRegion(kSelectorTopLeft, kSelectorBottomRight, kLegendAttr);
  screen.renderScript(kLegend, kSelectorTopLeft, kLegendAttr);
  matrix.drawColumn();
  matrix.drawRow();

  while (true) {
    storeSelection(block, index, range, matrix.fg, matrix.bg);
    drawSampleWindow(session, window);
    showColorNames(screen, matrix.fg, matrix.bg);
    video.setCursor(matrixCell(matrix.fg, matrix.bg));
    // Straight from the keyboard: arrow keys typed ahead all count, and nothing is echoed.
    std::uint16_t key = screen.keyboard().waitKey({});
    if (!arrowKey(matrix, range, key)) return key;
  }
}

}  // namespace dz
