#include "screen/screen.h"

namespace dz {

namespace {

constexpr std::uint8_t kClearAttr = 0x07;
constexpr ScreenPos kScreenTopLeft{0, 0};
constexpr ScreenPos kScreenBottomRight{kScreenRows - 1, kScreenCols - 1};

}  // namespace

// Reads a script byte by byte; the end of the view counts as End, so a script cut short
// (or built at run time) is never read past.
class ScriptReader {
 public:
  explicit ScriptReader(ScriptView script) : script_(script) {}
  bool next(std::uint8_t& byte) {
    if (at_ >= script_.size()) return false;
    byte = script_[at_++];
    return true;
  }

 private:
  ScriptView script_;
  std::size_t at_ = 0;
};

RenderResult Screen::renderScript(ScriptView script, ScreenPos start, std::uint8_t attr) {
  ScriptReader reader(script);
  RenderResult state{start, attr};
  while (renderStep(reader, state)) {
  }
  video_.setCursor(state.end);
  return state;
}

// Interprets one code or character; false at the end of the script.
bool Screen::renderStep(ScriptReader& reader, RenderResult& state) {
  ScreenPos& pos = state.end;
  std::uint8_t byte = 0;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  if (!reader.next(byte) || byte == code::End) return false;
  switch (byte) {
    case code::SetColumn:
      return reader.next(pos.col);
    case code::NextRow:
      ++pos.row;
      return true;
    case code::SetRow:
      return reader.next(pos.row);
    case code::Home:
      pos = {0, 0};
      return true;
    case code::ColumnZero:
      pos.col = 0;
      return true;
    case code::SetAttribute:
      return reader.next(state.attr);
    case code::SetForeground:
      if (!reader.next(a)) return false;
      state.attr = static_cast<std::uint8_t>((state.attr & 0x70) | (a & 0x8F));
      return true;
    case code::Literal:
      // Only this argument is tested for 0x00: a literal NUL ends the script.
      if (!reader.next(a) || a == 0x00) return false;
      byte = a;
      break;
    case code::RepeatRight:
      if (!reader.next(a) || !reader.next(b)) return false;
      if (a >= pos.col) {
        video_.writeChars(pos, b, state.attr, static_cast<std::uint16_t>(a - pos.col + 1));
        pos.col = static_cast<std::uint8_t>(a + 1);
      } else {
        pos.col = a;
      }
      return true;
    case code::RepeatDown:
      if (!reader.next(a) || !reader.next(b)) return false;
      for (int row = pos.row; row <= a; ++row) {
        video_.writeChars({static_cast<std::uint8_t>(row), pos.col}, b, state.attr, 1);
      }
      pos.row = static_cast<std::uint8_t>(a + 1);
      return true;
    default:
      break;
  }
  video_.writeChars(pos, byte, state.attr, 1);
  ++pos.col;
  return true;
}

void Screen::showScript(ScriptView script) {
  RenderResult result = renderScript(script, cursorPos, currentAttr);
  cursorPos = result.end;
  currentAttr = result.attr;
}

void Screen::clearScreen() {
  video_.blank(kScreenTopLeft, kScreenBottomRight, kClearAttr);
  cursorPos = kScreenTopLeft;
  currentAttr = kClearAttr;
}

void Screen::clearRegion(ScreenPos topLeft, ScreenPos bottomRight) {
  video_.blank(topLeft, bottomRight, kClearAttr);
  cursorPos = topLeft;
  currentAttr = kClearAttr;
}

void Screen::fillRegion(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
  video_.blank(topLeft, bottomRight, attr);
}

std::size_t Screen::writeText(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 0x00; ++i) {
    video_.writeChars(cursorPos, text[i], currentAttr, 1);
    ++cursorPos.col;
  }
  video_.setCursor(cursorPos);
  return i < text.size() ? i + 1 : i;
}

void Screen::writeText(std::string_view text) {
  writeText(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Screen::putChar(std::uint8_t ch) {
  video_.setCursor(cursorPos);
  video_.writeChars(cursorPos, ch, currentAttr, 1);
  ++cursorPos.col;
}

void Screen::drawBox(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
  const int top = topLeft.row;
  const int left = topLeft.col;
  const int bottom = bottomRight.row;
  const int right = bottomRight.col;
  auto at = [](int row, int col) {
    return ScreenPos{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)};
  };
  auto inner = static_cast<std::uint16_t>(right > left + 1 ? right - left - 1 : 0);
  video_.writeChars(at(top, left), 0xC9, attr, 1);
  video_.writeChars(at(top, left + 1), 0xCD, attr, inner);
  video_.writeChars(at(top, right), 0xBB, attr, 1);
  for (int row = top + 1; row < bottom; ++row) video_.writeChars(at(row, right), 0xBA, attr, 1);
  for (int row = top + 1; row < bottom; ++row) video_.writeChars(at(row, left), 0xBA, attr, 1);
  video_.writeChars(at(bottom, left), 0xC8, attr, 1);
  video_.writeChars(at(bottom, left + 1), 0xCD, attr, inner);
  video_.writeChars(at(bottom, right), 0xBC, attr, 1);
  video_.setCursor(bottomRight);
}

void Screen::drawFrame(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
  currentAttr = attr;
  drawBox(topLeft, bottomRight, attr);
}

std::uint16_t Screen::readKey(std::span<const std::uint16_t> heardUnseen) {
  // A prompt is never answered by a key pressed before it was shown.
  keyboard_.flush();
  std::uint16_t key = keyboard_.waitKey(heardUnseen);
  // Keys typed as Alt plus keypad digits (scan code 0) are not echoed.
  if ((key >> 8) != 0) {
    video_.writeChars(video_.cursor(), static_cast<std::uint8_t>(key & 0xFF), currentAttr, 1);
  }
  return key;
}

void Screen::initCursorShape() {
  bool color = video_.crtPort() == kColorCrtPort;
  cursorShapeStart_ = color ? 6 : 11;
  cursorShapeEnd_ = color ? 7 : 12;
  insertCursorStart_ = static_cast<std::uint8_t>(cursorShapeStart_ >> 1);
  video_.setCursorShape(cursorShapeStart_, cursorShapeEnd_);
}

void Screen::setInsertCursor(bool insert) {
  video_.setCursorShape(insert ? insertCursorStart_ : cursorShapeStart_, cursorShapeEnd_);
}

}  // namespace dz
