#include "platform/posix/posix_video.h"

#include <utility>

namespace dz::posix {

namespace {

// Updates longer than this are wrapped in synchronized output where the terminal has it; a
// shorter one takes the terminal about as long as the marks would.
constexpr std::size_t kSynchronizeAbove = 512;

}  // namespace

PosixVideo::PosixVideo(ColorMode mode, Output output, TerminalAbilities abilities)
    : port_(mode == ColorMode::Monochrome ? kMonoCrtPort : kColorCrtPort),
      output_(std::move(output)),
      renderer_(mode, abilities) {
  // What the terminal shows before the first flush is unknown.
  screen_.look = cursorLook(shapeStart_, shapeEnd_);
}

void PosixVideo::setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  shapeStart_ = startLine;
  shapeEnd_ = endLine;
  screen_.look = cursorLook(startLine, endLine);
}

void PosixVideo::bell() {
  if (tooSmall_) {
    send("\a");
  } else {
    sendUpdate(renderer_.update(screen_), "\a");
  }
}

void PosixVideo::flush() {
  if (!tooSmall_) sendUpdate(renderer_.update(screen_));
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

void PosixVideo::sendUpdate(std::string bytes, std::string_view after) {
  if (synchronized_ && bytes.size() > kSynchronizeAbove) {
    bytes = "\x1b[?2026h" + bytes + "\x1b[?2026l";
  }
  send(bytes + std::string(after));
}

void PosixVideo::send(std::string bytes) {
  if (!bytes.empty()) output_(bytes);
}

}  // namespace dz::posix
