// The state of one run that the editors share: the screen state, the target file with its
// status and block buffer, and the flag that says whether the open editor changed anything.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/machine.h"
#include "screen/line_input.h"
#include "screen/screen.h"
#include "target/target_file.h"

namespace dz {

// What settingsModified holds once the user changed something.
inline constexpr std::uint8_t kSettingsModified = 0xFF;

struct Session {
  explicit Session(Machine& machine)
      : screen(machine.video, machine.keyboard), target(machine.dos) {}

  Screen screen;
  TargetFile target;
  // Cleared by an editor when it loads its block, nonzero once the user changed something.
  std::uint8_t settingsModified = 0;
  // The scratch buffer of every line-input field (editLine).
  std::array<std::uint8_t, kLineBufferSize> lineBuffer{};

  // Reads an editor's block into `block` and starts it unmodified; false when the read
  // failed, which target.exitStatus tells.
  bool loadBlock(std::span<std::uint8_t> block, std::uint32_t offset) {
    target.readBlock(block, offset);
    if (target.exitStatus != 0) return false;
    settingsModified = 0;
    return true;
  }

  // S in every editor: writes the editor's block back; true once it is written. A failed
  // write loses nothing: the editor stays open with its changes, `redraw` brings its screen
  // back, and the error line at `errorLine` says what failed and names the file as the host
  // names it. exitStatus is 0 again, and target.failedSave keeps the status for leaving.
  bool saveBlock(std::span<const std::uint8_t> block, std::uint32_t offset, ScreenPos errorLine,
                 const std::function<void()>& redraw);

  // After an editor: a save that failed with no good one after it ends the program with its
  // status, so that a script still sees it.
  void closeEditor() {
    if (target.failedSave != 0) target.exitStatus = target.failedSave;
  }
};

// What every menu entry calls: no arguments besides the session, no result; a failure is
// left in session.target.exitStatus.
using Editor = void (*)(Session&);

}  // namespace dz
