// The real machine: the terminal as screen and keyboard, the host's files as drive Z:.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/posix/host_dos.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_video.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {

// Why a terminal of type `term` cannot show the program: a full-screen program needs to move
// the cursor. Nothing when it can, or when nothing is known of the type.
[[nodiscard]] std::optional<std::string> cursorAddressingRefusal(
    std::string_view term, const TerminalDescription& description);

class PosixMachine final : public host::RunningMachine {
 public:
  // Takes over the terminal; nothing, with the reason in `whyNot`, when the process has no
  // usable terminal (none, or one that cannot move the cursor). Nothing has been drawn then.
  [[nodiscard]] static std::unique_ptr<PosixMachine> start(std::string& whyNot);

  PosixMachine(const PosixMachine&) = delete;
  PosixMachine& operator=(const PosixMachine&) = delete;
  ~PosixMachine() override { finish(); }

  [[nodiscard]] Machine machine() override { return {video_, keyboard_, dos_}; }
  // Shows the last screen, leaves the cursor at the start of the row the program left it in,
  // so that the shell prompt comes below the farewell lines, and restores the terminal. On a
  // terminal too small to show the screen, its lines are printed as plain text instead.
  void finish() override;

 private:
  PosixMachine(std::unique_ptr<Terminal> terminal, ColorMode mode,
               const TerminalDescription& description);

  std::unique_ptr<Terminal> terminal_;
  PosixVideo video_;
  PosixKeyboard keyboard_;
  HostDos dos_;
  bool finished_ = false;
};

}  // namespace dz::posix
