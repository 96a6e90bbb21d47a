#include "platform/posix/posix_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace dz::posix {

PosixKeyboard::PosixKeyboard(Terminal& terminal, PosixVideo& video, KeyDecoder::Settings settings)
    : terminal_(terminal), video_(video), decoder_(settings), lastTick_(Clock::now()) {}

void PosixKeyboard::flush() {
  decoder_.clear();
  terminal_.discardInput();
}

bool PosixKeyboard::keyWaiting() {
  video_.flush();
  serviceEvents();
  if (!decoder_.hasKey()) readInput(0);
  if (!video_.seen()) {
    while (decoder_.nextKey()) {
    }
  }
  return decoder_.hasKey();
}

std::uint16_t PosixKeyboard::waitKey(std::span<const std::uint16_t> heardUnseen) {
  video_.flush();
  for (;;) {
    serviceEvents();
    if (auto k = decoder_.nextKey()) {
      if (video_.seen() ||
          std::find(heardUnseen.begin(), heardUnseen.end(), *k) != heardUnseen.end()) {
        return *k;
      }
      continue;  // typed at a screen nobody can see: a save or a change must not happen blind
    }
    auto due = decoder_.timeUntilDue();
    readInput(due ? static_cast<int>(due->count()) : -1);
  }
}

void PosixKeyboard::readInput(int timeoutMs) {
  pollfd fd{terminal_.input(), POLLIN, 0};
  int ready = ::poll(&fd, 1, timeoutMs);
  if (ready <= 0) {  // timed out, or interrupted by a signal
    passTime();
    return;
  }
  std::array<std::uint8_t, 256> bytes{};
  ssize_t n = ::read(terminal_.input(), bytes.data(), bytes.size());
  if (n > 0) {
    decoder_.feed(std::span(bytes).first(static_cast<std::size_t>(n)));
    lastTick_ = Clock::now();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_.hangUp();
  }
}

void PosixKeyboard::passTime() {
  auto now = Clock::now();
  decoder_.elapse(std::chrono::duration_cast<KeyDecoder::Duration>(now - lastTick_));
  // Only whole milliseconds are handed on; the rest counts towards the next tick.
  lastTick_ += std::chrono::duration_cast<KeyDecoder::Duration>(now - lastTick_);
}

void PosixKeyboard::serviceEvents() {
  TerminalEvents events = terminal_.takeEvents();
  if (events.resized || events.continued) fitScreen();
}

void PosixKeyboard::fitScreen() {
  bool fits = terminal_.size().fits();
  // Asked once as the screen stops being seen, not on every resize of a window that the user
  // is dragging smaller on purpose.
  if (!fits && video_.seen()) fits = askToFit();
  video_.repaint(fits);
}

bool PosixKeyboard::askToFit() {
  // Resize the window to 25 rows by 80 columns (xterm's window operation 8), which most
  // terminals of that family honour at once.
  terminal_.write("\x1b[8;25;80t");
  auto deadline = Clock::now() + std::chrono::milliseconds(250);
  while (!terminal_.size().fits() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return terminal_.size().fits();
}

}  // namespace dz::posix
