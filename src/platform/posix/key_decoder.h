// Turns the bytes that a terminal sends into the BIOS key codes of a US keyboard. A pure
// object: it is told which bytes arrived and how much time passed, and never reads a clock,
// so that Esc against Alt and the keypad timeouts come out the same in every test.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace dz::posix {

class KeyDecoder {
 public:
  using Duration = std::chrono::milliseconds;

  struct Settings {
    // The terminal's erase character (termios VERASE): 0x7F almost everywhere, 0x08 on a few.
    std::uint8_t erase = 0x7F;
    // How long an incomplete sequence at the end of a read waits for the rest of it.
    Duration tailWait{25};
  };

  KeyDecoder() : KeyDecoder(Settings{}) {}
  explicit KeyDecoder(Settings settings);

  // The bytes of one read, parsed together.
  void feed(std::span<const std::uint8_t> bytes);
  // This much time passed without input since the last feed or elapse.
  void elapse(Duration idle);
  [[nodiscard]] std::optional<std::uint16_t> nextKey();
  [[nodiscard]] bool hasKey() const { return !keys_.empty(); }
  // How long until elapse would produce a key; nothing while no timeout is running.
  [[nodiscard]] std::optional<Duration> timeUntilDue() const;
  // Drops decoded keys, an incomplete tail and a half-typed keypad number.
  void clear();

  // A keypad number ends by itself after this long without input.
  static constexpr Duration kKeypadWait{1000};

  // What one sequence at the start of the buffer means; exposed for the parsing helpers.
  struct Match {
    enum class Kind { Key, KeypadDigit, Drop, Incomplete };
    Kind kind = Kind::Drop;
    std::size_t length = 1;
    std::uint16_t key = 0;
  };

 private:
  void parse(bool final);
  void deliver(std::uint16_t key);
  void keypadDigit(int digit);
  void endKeypadNumber();

  Settings settings_;
  std::vector<std::uint8_t> tail_;
  std::deque<std::uint16_t> keys_;
  int keypadValue_ = 0;
  int keypadDigits_ = 0;
  Duration idle_{0};
};

}  // namespace dz::posix
