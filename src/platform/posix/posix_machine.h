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
  // `drives` are the drive letters of its DOS files.
  [[nodiscard]] static std::unique_ptr<PosixMachine> start(std::string& whyNot,
                                                           DriveMap drives = {});

  PosixMachine(const PosixMachine&) = delete;
  PosixMachine& operator=(const PosixMachine&) = delete;
  ~PosixMachine() override { finish(); }

  [[nodiscard]] Machine machine() override { return {video_, keyboard_, dos_}; }
  // Restores the terminal and leaves the last screen's lines (the farewell and any closing
  // message) for the user: on the alternate screen, printed as plain lines on the user's own
  // once it is back; otherwise shown, with the cursor at the start of the row the program left
  // it in, so that the shell prompt comes below them, or printed on a terminal too small to
  // show the screen.
  void finish() override;

 private:
  PosixMachine(std::unique_ptr<Terminal> terminal, ColorMode mode,
               const TerminalDescription& description, DriveMap drives);

  std::unique_ptr<Terminal> terminal_;
  PosixVideo video_;
  PosixKeyboard keyboard_;
  HostDos dos_;
  bool finished_ = false;
};

}  // namespace dz::posix
