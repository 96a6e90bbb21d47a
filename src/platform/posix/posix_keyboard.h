// The keyboard of the real machine: terminal input through the key decoder. Waiting for a
// key is the moment the screen is brought up to date, and the moment to notice a resize.
#pragma once

#include <chrono>

#include "platform/machine.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_video.h"
#include "platform/posix/terminal.h"

namespace dz::posix {

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard(Terminal& terminal, PosixVideo& video, KeyDecoder::Settings settings);

  void flush() override;
  bool keyWaiting() override;
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override;

  // Brings the screen in line with the terminal's size: a terminal that has become too small
  // is asked to resize, and where that does not help the screen says so until it fits.
  void fitScreen();

 private:
  using Clock = std::chrono::steady_clock;

  // Reads what the terminal has, waiting at most `timeout` (negative: until input comes).
  void readInput(int timeoutMs);
  void passTime();
  void serviceEvents();
  bool askToFit();

  Terminal& terminal_;
  PosixVideo& video_;
  KeyDecoder decoder_;
  Clock::time_point lastTick_;
};

}  // namespace dz::posix
