#include "platform/posix/posix_keyboard.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/posix/described_keys.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

bool askKeyboardProtocol() {
  return mayHaveKeyboardProtocol(environment("TERM"), environment("TERM_PROGRAM"),
                                 environment("KITTY_WINDOW_ID"));
}

AwaitedReplies::AwaitedReplies(bool askedKeyboardProtocol) {
  using enum TerminalReply::Kind;
  awaited_ = {{Mode, 1036, 0}, {Mode, 1036, 0}, {Mode, 2026, 0}};
  if (askedKeyboardProtocol) awaited_.push_back({KeyboardFlags, 0, 0});
  awaited_.push_back({DeviceAttributes, 0, 0});
}

bool AwaitedReplies::awaits(TerminalReply::Kind kind, int mode) const {
  return std::any_of(awaited_.begin(), awaited_.end(),
                     [&](const TerminalReply& a) { return a.kind == kind && a.mode == mode; });
}

bool AwaitedReplies::take(const TerminalReply& reply) {
  if (!awaiting()) return false;
  auto it = std::find_if(awaited_.begin(), awaited_.end(), [&](const TerminalReply& a) {
    return a.kind == reply.kind && a.mode == reply.mode;
  });
  if (it == awaited_.end()) return false;
  if (reply.kind == TerminalReply::Kind::DeviceAttributes) {
    awaited_.clear();
  } else {
    awaited_.erase(it);
  }
  return true;
}

void AwaitedReplies::elapse(Duration time) {
  time_ = std::min(time_ + time, kAnswerWindow);
}

bool isMultiplexer(std::string_view term) {
  return term.starts_with("tmux") || term.starts_with("screen");
}

KeyDecoder::Settings keyboardSettings(const Terminal& terminal,
                                      const TerminalDescription& description) {
  KeyDecoder::Settings settings;
  settings.erase = terminal.eraseChar();
  // Over SSH the bytes of one key may travel in several packets.
  if (!environment("SSH_CONNECTION").empty()) settings.tailWait = KeyDecoder::Duration{100};
  settings.sequences = describedKeys(description);
  return settings;
}

TerminalInput::TerminalInput(Terminal& terminal, KeyDecoder::Settings settings)
    : terminal_(terminal),
      decoder_(std::move(settings)),
      lastTick_(Clock::now()),
      multiplexer_(isMultiplexer(environment("TERM"))),
      awaited_(askKeyboardProtocol()) {
  decoder_.awaitReplies(awaited_.awaiting());
}

std::span<const std::uint8_t> TerminalInput::read(int timeoutMs) {
  if (!terminal_.waitForInput(timeoutMs)) {  // timed out, or an event came
    passTime();
    return {};
  }
  ssize_t n = ::read(terminal_.input(), bytes_.data(), bytes_.size());
  if (n > 0) {
    // The quiet time before these bytes counts first: an Esc that came behind another key
    // and waited while that key was acted on is an Esc, not Alt with the key after it.
    passTime();
    auto got = std::span(bytes_).first(static_cast<std::size_t>(n));
    decoder_.feed(got);
    lastTick_ = Clock::now();
    while (auto reply = decoder_.nextReply()) answer(*reply);
    return got;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) terminal_.hangUp();
  return {};
}

std::vector<TerminalReply> TerminalInput::takeAnswers() {
  return std::exchange(answers_, {});
}

void TerminalInput::passTime() {
  auto now = Clock::now();
  decoder_.elapse(std::chrono::duration_cast<KeyDecoder::Duration>(now - lastTick_));
  // Only whole milliseconds are handed on; the rest counts towards the next tick.
  auto passed = std::chrono::duration_cast<KeyDecoder::Duration>(now - lastTick_);
  lastTick_ += passed;
  awaited_.elapse(passed);
  decoder_.awaitReplies(awaited_.awaiting());
  while (auto reply = decoder_.nextReply()) answer(*reply);
}

void TerminalInput::answer(const TerminalReply& reply) {
  if (!awaited_.take(reply)) return;
  decoder_.awaitReplies(awaited_.awaiting());
  switch (reply.kind) {
    case TerminalReply::Kind::KeyboardFlags:
      terminal_.disambiguateKeys();
      decoder_.setKeyboardProtocol(true);
      break;
    case TerminalReply::Kind::Mode:
      // "Meta sends Escape" (DECRQM states: 1 set, 2 reset, 3 permanently set, 4 permanently
      // reset). The first answer is the user's own setting: set already, it stays set at the
      // end. The second tells whether the program's setting took: still reset, Alt comes as
      // the eighth bit; set, as an Esc prefix. A multiplexer's answer is about itself, and an
      // unknown state says nothing: the eighth bit stays unconfirmed.
      if (reply.mode == 1036) {
        bool set = reply.value == 1 || reply.value == 3;
        bool reset = reply.value == 2 || reply.value == 4;
        // Two are awaited: with one still to come, this is the first.
        if (awaited_.awaits(reply.kind, 1036)) {
          if (set) terminal_.keepMetaSendsEscape();
        } else if (!multiplexer_ && (set || reset)) {
          decoder_.setEightBitAlt(set ? EightBitAlt::Never : EightBitAlt::Confirmed);
        }
      }
      // Set or reset, the mode is there to use; fixed or unknown, it is not.
      if (reply.mode == 2026 && synchronizedOutput_) {
        synchronizedOutput_(reply.value == 1 || reply.value == 2);
      }
      break;
    case TerminalReply::Kind::DeviceAttributes:
      break;  // only ends the wait for the answers before it
  }
  answers_.push_back(reply);
}

PosixKeyboard::PosixKeyboard(Terminal& terminal, PosixVideo& video, KeyDecoder::Settings settings)
    : terminal_(terminal), video_(video), input_(terminal, std::move(settings)) {
  input_.onSynchronizedOutput([this](bool supported) { video_.setSynchronizedOutput(supported); });
}

void PosixKeyboard::flush() {
  input_.decoder().clear();
  terminal_.discardInput();
}

std::uint16_t PosixKeyboard::waitKey(std::span<const std::uint16_t> heardUnseen) {
  video_.flush();
  for (;;) {
    serviceEvents();
    if (auto k = input_.decoder().nextKey()) {
      if (video_.seen() ||
          std::find(heardUnseen.begin(), heardUnseen.end(), *k) != heardUnseen.end()) {
        return *k;
      }
      continue;  // typed at a screen nobody can see: a save or a change must not happen blind
    }
    auto due = input_.decoder().timeUntilDue();
    input_.read(due ? static_cast<int>(due->count()) : -1);
  }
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
  // Resize the window to at least 25 rows by 80 columns (xterm's window operation 8), which
  // most terminals of that family honour at once; a side already long enough stays as it is.
  TerminalSize now = terminal_.size();
  terminal_.write("\x1b[8;" + std::to_string(std::max(now.rows, 25)) + ";" +
                  std::to_string(std::max(now.cols, 80)) + "t");
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(250);
  while (!terminal_.size().fits() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return terminal_.size().fits();
}

}  // namespace dz::posix
