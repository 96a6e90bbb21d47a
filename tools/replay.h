// Scripted key runs over every editor, replayed on the whole program with the real video and
// renderer writing into memory: the terminal's side of a session, flush by flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/posix/renderer.h"

namespace dz::replay {

struct KeyRun {
  const char* name;
  std::vector<std::uint16_t> keys;
};

// Menus, field typing, colour matrix walks and help screens on a sample 3.00 TL.COM, ending
// with Alt-X.
[[nodiscard]] std::vector<KeyRun> keyRuns();

enum class Painting {
  Differences,  // the renderer's own updates
  FullRepaint   // every cell drawn again at every flush, as a naive port would
};

struct Hooks {
  // Every write to the terminal.
  std::function<void(std::string_view)> output;
  // After every flush (before each key, at a bell, at the end) with the keys read so far.
  std::function<void(const posix::ScreenImage&, std::size_t keysRead, bool bell)> flushed;
};

// The terminal drawn on: what its description says it can do, whether it reported
// synchronized output, and its rows.
struct TerminalModel {
  posix::TerminalAbilities can;
  bool synchronizedOutput = false;
  int rows = kScreenRows;
};

// A terminal as xterm's description has it, which reports synchronized output.
inline constexpr TerminalModel kXtermLike{{true, true, true, true, true, true}, true};

// Runs the program over the keys; the exit status, or -1 when the keys and the program lost
// step (keys left over, or none left while it waits). With `firstFrameOnly` the run stops at
// the first complete frame and the result is 0. A full repaint uses none of the terminal's
// abilities, as a naive port would not.
int run(const std::vector<KeyRun>& runs, Painting painting, const Hooks& hooks,
        const TerminalModel& terminal = kXtermLike, bool firstFrameOnly = false);

}  // namespace dz::replay
