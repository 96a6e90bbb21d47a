#include "screen/line_input.h"

#include <algorithm>

#include "platform/keys.h"

namespace dz {

namespace {

constexpr std::uint8_t kBlank = 0x20;

// The editing state of one field. Text position k is buffer byte k + 1; position `width`
// is the guard cell, always a blank while editing.
class Field {
 public:
  Field(Screen& screen, LineBuffer buffer, ScreenPos start, int width)
      : screen_(screen), text_(buffer.subspan(1)), start_(start), width_(width) {}

  void begin(int initialLength);
  // Handles one key; false when it ends the field.
  bool handle(std::uint16_t key);
  void placeCursor() {
    screen_.video().setCursor({start_.row, static_cast<std::uint8_t>(start_.col + cursor_)});
  }
  int end() const { return end_; }

 private:
  using Action = void (Field::*)();
  struct EditingKey {
    std::uint16_t code;
    Action action;
  };
  static const EditingKey kEditingKeys[10];

  void type(std::uint8_t ch);
  void right() {
    if (cursor_ < width_ - 1) ++cursor_;
  }
  void left() {
    if (cursor_ > 0) --cursor_;
  }
  void wordRight() {
    if (cursor_ < end_) cursor_ = wordRightStop(cursor_);
  }
  void wordLeft();
  void backspace();
  void toggleInsert() {
    insert_ = !insert_;
    screen_.setInsertCursor(insert_);
  }
  void deleteChar() { removeAt(cursor_, 1); }
  void deleteWord() {
    if (cursor_ < end_) removeAt(cursor_, wordRightStop(cursor_) - cursor_);
  }
  void eraseToEnd() { blankRange(cursor_, end_); }
  void eraseAll() {
    cursor_ = 0;
    blankRange(0, end_);
  }

  // Where Ctrl-Right stops from position c < end: the next word's first character, or the
  // end of the text when no word follows.
  int wordRightStop(int c) const;
  // Removes n characters at c, closing the gap from the end of the text.
  void removeAt(int c, int n);
  void blankRange(int from, int to);
  void draw(int from, int to);
  void findEnd();

  std::uint8_t& at(int k) { return text_[static_cast<std::size_t>(k)]; }
  std::uint8_t at(int k) const { return text_[static_cast<std::size_t>(k)]; }

  Screen& screen_;
  std::span<std::uint8_t> text_;
  ScreenPos start_;
  int width_;
  int cursor_ = 0;
  int end_ = 0;
  bool insert_ = false;
};

const Field::EditingKey Field::kEditingKeys[10] = {
    {key::kRight, &Field::right},         {key::kLeft, &Field::left},
    {key::kCtrlRight, &Field::wordRight}, {key::kCtrlLeft, &Field::wordLeft},
    {key::kBackspace, &Field::backspace}, {key::kIns, &Field::toggleInsert},
    {key::kDel, &Field::deleteChar},      {key::kCtrlBackspace, &Field::deleteWord},
    {key::kCtrlEnd, &Field::eraseToEnd},  {key::kCtrlHome, &Field::eraseAll},
};

void Field::begin(int initialLength) {
  int length = std::min(initialLength, width_);
  for (int k = length; k <= width_; ++k) at(k) = kBlank;
  draw(0, width_);
  cursor_ = length;
  insert_ = false;
  screen_.setInsertCursor(false);
  findEnd();
}

bool Field::handle(std::uint16_t code) {
  std::uint8_t ch = key::charCode(code);
  // Scan code 0 is a code typed as Alt plus keypad digits: any byte, even a control code.
  if ((ch >= 0x20 && ch != 0x7F) || key::scanCode(code) == 0 || code == key::kCtrl2) {
    type(code == key::kCtrl2 ? std::uint8_t{0x00} : ch);
    return true;
  }
  for (const EditingKey& editing : kEditingKeys) {
    if (editing.code == code) {
      (this->*editing.action)();
      return true;
    }
  }
  insert_ = false;
  screen_.setInsertCursor(false);
  return false;
}

void Field::type(std::uint8_t ch) {
  if (cursor_ == width_) return;
  int pos = cursor_;
  std::uint8_t replaced = at(pos);
  at(pos) = ch;
  ++cursor_;
  int last = pos;
  if (insert_ && pos < end_) {
    // The rest of the text moves right; in a full field its last character is lost.
    last = std::min(end_, width_ - 1);
    if (cursor_ <= last) {
      for (int k = last; k > cursor_; --k) at(k) = at(k - 1);
      at(cursor_) = replaced;
    }
  }
  draw(pos, last + 1);
  findEnd();
}

void Field::wordLeft() {
  if (cursor_ == 0) return;
  int k = cursor_ - 1;
  while (k >= 0 && at(k) == kBlank) --k;
  if (k < 0) {
    cursor_ = 0;
    return;
  }
  while (k > 0 && at(k - 1) != kBlank) --k;
  cursor_ = k;
}

void Field::backspace() {
  if (cursor_ == 0) return;
  --cursor_;
  if (insert_) {
    removeAt(cursor_, 1);
  } else {
    blankRange(cursor_, cursor_ + 1);
  }
}

int Field::wordRightStop(int c) const {
  while (c < end_ && at(c) != kBlank) ++c;
  while (c < end_ && at(c) == kBlank) ++c;
  return c;
}

void Field::removeAt(int c, int n) {
  if (c >= end_ || n <= 0) return;
  n = std::min(n, end_ - c);
  for (int k = c; k < end_ - n; ++k) at(k) = at(k + n);
  for (int k = end_ - n; k < end_; ++k) at(k) = kBlank;
  draw(c, end_);
  findEnd();
}

void Field::blankRange(int from, int to) {
  if (from >= to) return;
  for (int k = from; k < to; ++k) at(k) = kBlank;
  draw(from, to);
  findEnd();
}

void Field::draw(int from, int to) {
  std::uint8_t attr = screen_.currentAttr;
  for (int k = from; k < std::min(to, width_); ++k) {
    screen_.video().writeChars({start_.row, static_cast<std::uint8_t>(start_.col + k)}, at(k), attr,
                               1);
  }
}

void Field::findEnd() {
  end_ = width_;
  while (end_ > 0 && at(end_ - 1) == kBlank) --end_;
}

}  // namespace

std::uint16_t editLine(Screen& screen, LineBuffer buffer, ScreenPos start, ScreenPos last) {
  // A field of at least one cell, and never wider than the buffer behind it.
  int width = std::max(1, last.col + 1 - start.col);
  width = std::min(width, static_cast<int>(buffer.size()) - 2);
  if (width < 1) return key::kEsc;

  Field field(screen, buffer, start, width);
  field.begin(buffer[0]);
  std::uint16_t code = 0;
  do {
    field.placeCursor();
    code = screen.keyboard().waitKey({});
  } while (field.handle(code));

  buffer[static_cast<std::size_t>(field.end()) + 1] = 0x00;
  buffer[0] = static_cast<std::uint8_t>(field.end());
  return code;
}

}  // namespace dz
