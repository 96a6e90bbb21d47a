// The real machine on Windows: the console as screen and keyboard, the drives as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_dos.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_video.h"

namespace dz::win32 {

// The process's arguments, argv[0] first, in DOS bytes: a Windows path is the DOS path it
// already is. A character without a code page 437 byte becomes '?', which names no file.
[[nodiscard]] std::vector<std::string> commandLineArguments();

class Win32Machine final : public host::RunningMachine {
 public:
  // Takes over the console; nothing, with the reason in `whyNot`, when the process has no
  // console. Nothing has been drawn then.
  [[nodiscard]] static std::unique_ptr<Win32Machine> start(std::string& whyNot);

  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;
  ~Win32Machine() override { finish(); }

  [[nodiscard]] Machine machine() override { return {video_, keyboard_, dos_}; }
  // Shows the last screen, leaves the cursor at the start of the row the program left it in,
  // so that the prompt comes below the farewell lines, and restores the console.
  void finish() override;

 private:
  explicit Win32Machine(std::unique_ptr<Console> console);

  std::unique_ptr<Console> console_;
  Win32Video video_;
  Win32Keyboard keyboard_;
  Win32Dos dos_;
  bool finished_ = false;
};

}  // namespace dz::win32
