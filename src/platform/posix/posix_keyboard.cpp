#include "platform/posix/posix_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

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
  return decoder_.hasKey();
}

std::uint16_t PosixKeyboard::waitKey() {
  video_.flush();
  for (;;) {
    serviceEvents();
    if (auto k = decoder_.nextKey()) return *k;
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
  if (events.resized || events.continued) video_.repaint(terminal_.size().fits());
}

}  // namespace dz::posix
