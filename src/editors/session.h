// The state of one run that the editors share: the screen state, the target file with its
// status and block buffer, and the flag that says whether the open editor changed anything.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "screen/line_input.h"
#include "screen/screen.h"
#include "target/target_file.h"

namespace dz {

struct Session {
  explicit Session(Machine& machine)
      : screen(machine.video, machine.keyboard), target(machine.dos) {}

  Screen screen;
  TargetFile target;
  // Cleared by an editor when it loads its block, nonzero once the user changed something.
  std::uint8_t settingsModified = 0;
  // The scratch buffer of every line-input field (editLine).
  std::array<std::uint8_t, kLineBufferSize> lineBuffer{};
};

// What every menu entry calls: no arguments besides the session, no result; a failure is
// left in session.target.exitStatus.
using Editor = void (*)(Session&);

}  // namespace dz
