// The video of the real machine: the cell array is the truth, and the terminal is brought up
// to date with one write of the differences whenever the program is about to wait for a key,
// rings the bell, or ends. As the program never pauses anywhere else, the user sees exactly
// what unbuffered output would show.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/machine.h"
#include "platform/posix/renderer.h"
#include "platform/posix/terminal.h"

namespace dz::posix {

// Which rows of the screen a terminal of fewer rows leaves out, one flag per row.
using RowsLeftOut = std::array<bool, kScreenRows>;

// Whether a row is a spacer: only blanks and vertical frame lines, which the screen's layout
// can do without.
[[nodiscard]] bool isSpacer(const ScreenImage& screen, int row);

// The `count` rows to leave out of `screen` on a terminal that lacks them: spacers only, never
// the cursor's row; the ones left out `before` where they still are spacers, so that the screen
// does not jump, otherwise one of each longest run of spacers first, from the bottom. Nothing
// when the screen has too few.
[[nodiscard]] std::optional<RowsLeftOut> rowsToLeaveOut(const ScreenImage& screen, int count,
                                                        const RowsLeftOut& before = {});

class PosixVideo final : public Video {
 public:
  using Output = std::function<void(std::string_view)>;
  // The terminal's rows; 0 where it does not say.
  using Rows = std::function<int()>;

  PosixVideo(ColorMode mode, Output output, TerminalAbilities abilities = {}, Rows rows = {});

  std::uint16_t crtPort() const override { return port_; }
  void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) override;
  void setCursor(ScreenPos pos) override { screen_.cursor = pos; }
  ScreenPos cursor() const override { return screen_.cursor; }
  void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) override {
    (void)screen_.blank(topLeft, bottomRight, attr);
  }
  void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) override {
    (void)screen_.writeChars(pos, ch, attr, count);
  }
  Cell cell(ScreenPos pos) const override { return screen_.cell(pos); }
  void setAttribute(ScreenPos pos, std::uint8_t attr) override { screen_.setAttribute(pos, attr); }
  void bell() override;

  // Sends the differences, if there are any, in one write.
  void flush();
  // The terminal has said that it holds back drawing between the marks of synchronized
  // output (mode 2026): larger updates are then shown whole, never half drawn.
  void setSynchronizedOutput(bool supported) { synchronized_ = supported; }
  // The terminal has been resized or continued: draw everything again, or, on a terminal too
  // small for the screen, only say so until it is large enough. A terminal of kFewestRows or
  // more shows each screen with spacer rows left out, where it has enough of them.
  void repaint(bool fits);

  // False while the terminal is too small to show the screen.
  [[nodiscard]] bool seen() const { return !tooSmall_ && !tooFewSpacers_; }
  // The cells and cursor that the next flush brings the terminal to.
  [[nodiscard]] const ScreenImage& image() const { return screen_; }
  // The terminal's row that shows a row of the screen (which is not left out).
  [[nodiscard]] int terminalRow(int row) const;

 private:
  void send(std::string bytes);
  void sendUpdate(std::string bytes, std::string_view after = {});
  // The update that brings the terminal to the screen, on as many rows as it has; the message
  // to enlarge it instead where the screen has too few spacers for them.
  [[nodiscard]] std::string update();
  [[nodiscard]] std::string enlargeMessage() const;

  std::uint16_t port_;
  Output output_;
  Rows rows_;
  Renderer renderer_;
  ScreenImage screen_;
  ScreenImage shown_;  // the screen without the rows left out
  RowsLeftOut leftOut_{};
  std::uint8_t shapeStart_ = 6;
  std::uint8_t shapeEnd_ = 7;
  bool tooSmall_ = false;
  bool tooFewSpacers_ = false;
  bool synchronized_ = false;
};

}  // namespace dz::posix
