// The keyboard of the Windows console: key events through the key translation. Waiting for
// a key is the moment the screen is brought up to date, and the moment to notice a resize.
#pragma once

#include <deque>

#include "platform/machine.h"
#include "platform/win32/console_keys.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_video.h"

namespace dz::win32 {

class Win32Keyboard final : public Keyboard {
 public:
  Win32Keyboard(Console& console, Win32Video& video) : console_(console), video_(video) {}

  void flush() override;
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override;

 private:
  // Takes the events the console has; waits for one first when `wait` is set.
  void readEvents(bool wait);

  Console& console_;
  Win32Video& video_;
  KeyTranslator translator_;
  std::deque<std::uint16_t> keys_;
};

}  // namespace dz::win32
