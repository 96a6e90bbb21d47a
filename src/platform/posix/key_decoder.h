// Turns the bytes that a terminal sends into the BIOS key codes of a US keyboard. A pure
// object: it is told which bytes arrived and how much time passed, and never reads a clock,
// so that Esc against Alt and the keypad timeouts come out the same in every test.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dz::posix {

// A key string that the terminal's own description names, and the key it stands for.
struct KeySequence {
  std::string bytes;
  std::uint16_t key = 0;
};

// An answer of the terminal to a query, which arrives among the keys and is never one. Each
// kind is routed by the keyboard; another kind is one more enumerator and one more case in
// the decoder's reply matching.
struct TerminalReply {
  enum class Kind {
    KeyboardFlags,  // CSI ? flags u: the keyboard protocol is supported, with these flags
    Mode,           // CSI ? mode ; state $ y: DECRQM, state 0 unknown, 1 set, 2 reset, 3/4 fixed
    // CSI ? class ; features c: the primary device attributes, which every terminal answers
    // and in order, so that a query not answered before it never will be
    DeviceAttributes,
  };
  Kind kind = Kind::KeyboardFlags;
  int mode = 0;
  int value = 0;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Whether Alt comes as the eighth bit of a character: xterm sends it so where it ignores "meta
// sends Escape", and a multiplexer inside such an xterm hands the character on.
enum class EightBitAlt : std::uint8_t {
  // Nobody that counts has said: a character that code page 437 lacks (ø) can only be Alt
  // with a letter (Alt-X); one that it has (ä) is itself.
  Unconfirmed,
  // The terminal said that Alt comes so: é is Alt+I too.
  Confirmed,
  // The terminal said that Alt comes as an Esc prefix: every character is itself.
  Never,
};

class KeyDecoder {
 public:
  using Duration = std::chrono::milliseconds;

  struct Settings {
    // The terminal's erase character (termios VERASE): 0x7F almost everywhere, 0x08 on a few.
    std::uint8_t erase = 0x7F;
    // How long an incomplete sequence at the end of a read waits for the rest of it.
    Duration tailWait{25};
    // Only characters whose seven-bit key has an Alt code are ever taken as Alt so.
    EightBitAlt eightBitAlt = EightBitAlt::Unconfirmed;
    // The terminal speaks the keyboard protocol, and its flags are pushed.
    bool keyboardProtocol = false;
    // Key strings from the terminal's description; they win over the built-in rules.
    std::vector<KeySequence> sequences;
  };

  KeyDecoder() : KeyDecoder(Settings{}) {}
  explicit KeyDecoder(Settings settings);

  // The bytes of one read, parsed together.
  void feed(std::span<const std::uint8_t> bytes);
  // This much time passed without input since the last feed or elapse.
  void elapse(Duration idle);
  [[nodiscard]] std::optional<std::uint16_t> nextKey();
  [[nodiscard]] bool hasKey() const { return !keys_.empty(); }
  // How many bytes of an incomplete sequence wait for the rest of it.
  [[nodiscard]] std::size_t pendingBytes() const { return tail_.size(); }
  [[nodiscard]] std::optional<TerminalReply> nextReply();
  // How long until elapse would produce a key; nothing while no timeout is running.
  [[nodiscard]] std::optional<Duration> timeUntilDue() const;
  // Drops decoded keys, an incomplete tail and a half-typed keypad number.
  void clear();
  // Learnt from the terminal once it has answered.
  void setEightBitAlt(EightBitAlt alt) { settings_.eightBitAlt = alt; }
  void setKeyboardProtocol(bool on) { settings_.keyboardProtocol = on; }
  // Whether the terminal's answer to a query is still to come.
  void awaitReplies(bool on) { awaitingReplies_ = on; }

  // A keypad number ends by itself after this long without input.
  static constexpr Duration kKeypadWait{1000};
  // How long the rest of an answer may take while it is awaited.
  static constexpr Duration kReplyWait{500};

  // What one sequence at the start of the buffer means; exposed for the parsing helpers.
  struct Match {
    // GiveUp: a sequence longer than any known, dropped with the rest of it still to come.
    enum class Kind { Key, KeypadDigit, Reply, Drop, Incomplete, GiveUp };
    Kind kind = Kind::Drop;
    std::size_t length = 1;
    std::uint16_t key = 0;
    TerminalReply reply{};
  };

 private:
  void parse(bool final);
  [[nodiscard]] Duration tailWait() const;
  [[nodiscard]] Duration answerWait() const;
  void deliver(std::uint16_t key);
  void keypadDigit(int digit);
  void endKeypadNumber();

  Settings settings_;
  std::vector<std::uint8_t> tail_;
  std::deque<std::uint16_t> keys_;
  std::deque<TerminalReply> replies_;
  int keypadValue_ = 0;
  int keypadDigits_ = 0;
  bool givenUp_ = false;  // the bytes of a sequence given up are dropped up to its end
  bool answerGivenUp_ = false;
  bool awaitingReplies_ = false;
  Duration idle_{0};
};

}  // namespace dz::posix
