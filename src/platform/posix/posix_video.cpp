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
