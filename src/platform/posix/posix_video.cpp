#include "platform/posix/posix_video.h"

#include <utility>

namespace dz::posix {

PosixVideo::PosixVideo(ColorMode mode, Output output)
    : port_(mode == ColorMode::Monochrome ? kMonoCrtPort : kColorCrtPort),
      output_(std::move(output)),
      renderer_(mode) {
  // What the terminal shows before the first flush is unknown.
  screen_.look = cursorLook(shapeStart_, shapeEnd_);
}

void PosixVideo::setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  shapeStart_ = startLine;
  shapeEnd_ = endLine;
  screen_.look = cursorLook(startLine, endLine);
}

void PosixVideo::blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
  for (int row = topLeft.row; row <= bottomRight.row; ++row) {
    for (int col = topLeft.col; col <= bottomRight.col; ++col) {
      if (onScreen(row, col)) screen_.at(row, col) = {0x20, attr};
    }
  }
}

void PosixVideo::writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr,
                            std::uint16_t count) {
  for (int i = 0; i < count; ++i) {
    if (onScreen(pos.row, pos.col + i)) screen_.at(pos.row, pos.col + i) = {ch, attr};
  }
}

Cell PosixVideo::cell(ScreenPos pos) const {
  if (!onScreen(pos.row, pos.col)) return {0x20, 0x07};
  return screen_.at(pos.row, pos.col);
}

void PosixVideo::setAttribute(ScreenPos pos, std::uint8_t attr) {
  if (onScreen(pos.row, pos.col)) screen_.at(pos.row, pos.col).attr = attr;
}

void PosixVideo::bell() {
  std::string bytes = tooSmall_ ? std::string() : renderer_.update(screen_);
  send(bytes + "\a");
}

void PosixVideo::flush() {
  if (!tooSmall_) send(renderer_.update(screen_));
}

void PosixVideo::repaint(bool fits) {
  renderer_.invalidate();
  tooSmall_ = !fits;
  if (tooSmall_) {
    send("\x1b[0m\x1b[H\x1b[2J\x1b[?25hEnlarge the terminal to 80 x 25 to go on.");
  } else {
    flush();
  }
}

void PosixVideo::send(std::string bytes) {
  if (!bytes.empty()) output_(bytes);
}

}  // namespace dz::posix
