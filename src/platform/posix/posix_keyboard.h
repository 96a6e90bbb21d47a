// The keyboard of the real machine: terminal input through the key decoder. Waiting for a
// key is the moment the screen is brought up to date, and the moment to notice a resize.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_video.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {

// Whether this process's terminal is to be asked for the keyboard protocol, by what the
// environment says of it.
[[nodiscard]] bool askKeyboardProtocol();

// Whether TERM names a multiplexer (tmux, screen): it answers for itself, not for the terminal
// outside it that turns Alt into bytes.
[[nodiscard]] bool isMultiplexer(std::string_view term);

// The decoder's settings for this terminal: its erase character, its description's key
// strings, a longer wait over SSH.
[[nodiscard]] KeyDecoder::Settings keyboardSettings(const Terminal& terminal,
                                                    const TerminalDescription& description);

// The answers that the terminal owes for the queries it was sent at the start ("meta sends
// Escape" before and after the program sets it, synchronized output, the keyboard protocol
// where it was asked about, and last the device attributes). Each is believed once, while it
// is awaited: an answer typed or pasted later, or a second one, is nothing. The device
// attributes come after every answer the terminal is going to give, so a query still awaited
// then is one it does not know, and is awaited no more. Pure, so that it is tested and fuzzed
// with time handed to it.
class AwaitedReplies {
 public:
  using Duration = KeyDecoder::Duration;
  // A query not answered within this long is not answered at all: for a terminal that does
  // not answer the device attributes either.
  static constexpr Duration kAnswerWindow{5000};

  explicit AwaitedReplies(bool askedKeyboardProtocol);
  // Whether `reply` answers a query still awaited; it is then no longer awaited.
  [[nodiscard]] bool take(const TerminalReply& reply);
  void elapse(Duration time);
  [[nodiscard]] bool awaiting() const { return !awaited_.empty() && time_ < kAnswerWindow; }
  // Whether an answer of `kind` about `mode` is still awaited.
  [[nodiscard]] bool awaits(TerminalReply::Kind kind, int mode) const;

 private:
  std::vector<TerminalReply> awaited_;  // kind and mode; the value is the terminal's to say
  Duration time_{0};
};

// Reads the terminal through the key decoder and acts on the terminal's answers, for the
// editor's keyboard and for the key test alike.
class TerminalInput {
 public:
  TerminalInput(Terminal& terminal, KeyDecoder::Settings settings);

  // Reads what the terminal has, waiting at most `timeoutMs` (negative: until input comes);
  // the bytes that arrived, or none when the wait ran out and time was handed on instead.
  std::span<const std::uint8_t> read(int timeoutMs);
  KeyDecoder& decoder() { return decoder_; }
  // The answers acted on since the last call, for the key test to show.
  [[nodiscard]] std::vector<TerminalReply> takeAnswers();
  // Told whether the terminal has synchronized output, when it says so.
  void onSynchronizedOutput(std::function<void(bool)> tell) {
    synchronizedOutput_ = std::move(tell);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void passTime();
  // Each kind of answer is acted on here; a new query's answer is one more case.
  void answer(const TerminalReply& reply);

  Terminal& terminal_;
  KeyDecoder decoder_;
  Clock::time_point lastTick_;
  std::array<std::uint8_t, 256> bytes_{};
  std::vector<TerminalReply> answers_;
  std::function<void(bool)> synchronizedOutput_;
  bool multiplexer_ = false;
  AwaitedReplies awaited_;
};

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard(Terminal& terminal, PosixVideo& video, KeyDecoder::Settings settings);

  void flush() override;
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override;

  // Brings the screen in line with the terminal's size: a terminal that has become too small
  // is asked to resize, and where that does not help the screen says so until it fits.
  void fitScreen();

 private:
  void serviceEvents();
  bool askToFit();

  Terminal& terminal_;
  PosixVideo& video_;
  TerminalInput input_;
};

}  // namespace dz::posix
