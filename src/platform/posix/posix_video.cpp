#include "platform/posix/posix_video.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/posix/terminal.h"

namespace dz::posix {

namespace {

// Updates longer than this are wrapped in synchronized output where the terminal has it; a
// shorter one takes the terminal about as long as the marks would.
constexpr std::size_t kSynchronizeAbove = 512;

// The row the cursor shows in, if it shows.
std::optional<int> cursorRow(const ScreenImage& screen) {
  if (!cursorShows(screen)) return std::nullopt;
  return screen.cursor.row;
}

// The rows that may be left out.
std::array<bool, kScreenRows> spacersOf(const ScreenImage& screen) {
  std::array<bool, kScreenRows> spacer{};
  for (int row = 0; row < kScreenRows; ++row) {
    spacer[static_cast<std::size_t>(row)] = row != cursorRow(screen) && isSpacer(screen, row);
  }
  return spacer;
}

}  // namespace

bool isSpacer(const ScreenImage& screen, int row) {
  for (int col = 0; col < kScreenCols; ++col) {
    switch (screen.at(row, col).ch) {
      case 0x00:
      case 0x20:
      case 0xFF:
      case 0xB3:  // │
      case 0xBA:  // ║
        continue;
      default:
        return false;
    }
  }
  return true;
}

std::optional<RowsLeftOut> rowsToLeaveOut(const ScreenImage& screen, int count,
                                          const RowsLeftOut& before) {
  std::array<bool, kScreenRows> spacer = spacersOf(screen);
  RowsLeftOut out{};
  int left = count;
  for (int row = 0; row < kScreenRows && left > 0; ++row) {
    auto r = static_cast<std::size_t>(row);
    if (before[r] && spacer[r]) {
      out[r] = true;
      --left;
    }
  }
  for (; left > 0; --left) {
    // The bottom row of the longest run of spacers not yet left out, the lowest of equals.
    int best = -1;
    int bestLength = 0;
    for (int row = 0; row < kScreenRows;) {
      int end = row;
      while (end < kScreenRows && spacer[static_cast<std::size_t>(end)] &&
             !out[static_cast<std::size_t>(end)]) {
        ++end;
      }
      if (end > row && end - row >= bestLength) {
        best = end - 1;
        bestLength = end - row;
      }
      row = std::max(end, row + 1);
    }
    if (best < 0) return std::nullopt;
    out[static_cast<std::size_t>(best)] = true;
  }
  return out;
}

PosixVideo::PosixVideo(ColorMode mode, Output output, TerminalAbilities abilities, Rows rows)
    : port_(mode == ColorMode::Monochrome ? kMonoCrtPort : kColorCrtPort),
      output_(std::move(output)),
      rows_(std::move(rows)),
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
    sendUpdate(update(), "\a");
  }
}

void PosixVideo::flush() {
  if (!tooSmall_) sendUpdate(update());
}

void PosixVideo::repaint(bool fits) {
  renderer_.invalidate();
  tooSmall_ = !fits;
  tooFewSpacers_ = false;
  if (tooSmall_) {
    send(enlargeMessage());
  } else {
    flush();
  }
}

std::string PosixVideo::update() {
  int rows = rows_ ? rows_() : 0;
  if (rows <= 0 || rows >= kScreenRows) {
    renderer_.setRows(kScreenRows);
    tooFewSpacers_ = false;
    return renderer_.update(screen_);
  }
  std::optional<RowsLeftOut> out = rowsToLeaveOut(screen_, kScreenRows - rows, leftOut_);
  if (!out) {
    if (tooFewSpacers_) return "";
    tooFewSpacers_ = true;
    renderer_.invalidate();
    return enlargeMessage();
  }
  if (tooFewSpacers_) renderer_.invalidate();  // the message is on the terminal
  tooFewSpacers_ = false;
  leftOut_ = *out;
  int to = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    if (leftOut_[static_cast<std::size_t>(row)]) continue;
    for (int col = 0; col < kScreenCols; ++col) shown_.at(to, col) = screen_.at(row, col);
    ++to;
  }
  std::optional<int> cursor = cursorRow(screen_);
  shown_.cursor = {static_cast<std::uint8_t>(cursor ? terminalRow(*cursor) : rows),
                   screen_.cursor.col};
  shown_.look = screen_.look;
  renderer_.setRows(rows);
  return renderer_.update(shown_);
}

int PosixVideo::terminalRow(int row) const {
  int rows = rows_ ? rows_() : 0;
  if (rows <= 0 || rows >= kScreenRows) return row;
  return static_cast<int>(std::count(leftOut_.begin(), leftOut_.begin() + row, false));
}

std::string PosixVideo::enlargeMessage() const {
  std::array<bool, kScreenRows> spacer = spacersOf(screen_);
  int spare = static_cast<int>(std::count(spacer.begin(), spacer.end(), true));
  int needed = kScreenRows - std::min(spare, kScreenRows - kFewestRows);
  return "\x1b[0m\x1b[H\x1b[2J\x1b[?25hEnlarge the terminal to 80 x " + std::to_string(needed) +
         " to go on.\r\nIn the main menu, F10 or Ctrl-C quits.";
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
