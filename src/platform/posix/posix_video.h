// The video of the real machine: the cell array is the truth, and the terminal is brought up
// to date with one write of the differences whenever the program is about to wait for a key,
// rings the bell, or ends. As the program never pauses anywhere else, the user sees exactly
// what unbuffered output would show.
#pragma once

#include <functional>
#include <string_view>

#include "platform/machine.h"
#include "platform/posix/renderer.h"

namespace dz::posix {

class PosixVideo final : public Video {
 public:
  using Output = std::function<void(std::string_view)>;

  PosixVideo(ColorMode mode, Output output, TerminalAbilities abilities = {});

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
  // small for the screen, only say so until it is large enough.
  void repaint(bool fits);

  // False while the terminal is too small to show the screen.
  [[nodiscard]] bool seen() const { return !tooSmall_; }
  // The cells and cursor that the next flush brings the terminal to.
  [[nodiscard]] const ScreenImage& image() const { return screen_; }

 private:
  void send(std::string bytes);
  void sendUpdate(std::string bytes, std::string_view after = {});

  std::uint16_t port_;
  Output output_;
  Renderer renderer_;
  ScreenImage screen_;
  std::uint8_t shapeStart_ = 6;
  std::uint8_t shapeEnd_ = 7;
  bool tooSmall_ = false;
  bool synchronized_ = false;
};

}  // namespace dz::posix
