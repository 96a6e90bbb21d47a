#include "platform/win32/win32_machine.h"

#include <shellapi.h>

#include "platform/win32/host_names.h"

namespace dz::win32 {

std::vector<std::string> commandLineArguments() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; arguments && i < count; ++i) {
    std::u16string_view argument(reinterpret_cast<const char16_t*>(arguments[i]),
                                 wcslen(arguments[i]));
    std::string bytes;
    for (char16_t c : argument) bytes += narrow(std::u16string_view(&c, 1)).value_or("?");
    out.push_back(std::move(bytes));
  }
  LocalFree(arguments);
  return out;
}

std::unique_ptr<Win32Machine> Win32Machine::start(std::string& whyNot) {
  auto console = std::make_unique<Console>();
  if (auto failure = console->open()) {
    whyNot = *failure;
    return nullptr;
  }
  return std::unique_ptr<Win32Machine>(new Win32Machine(std::move(console)));
}

Win32Machine::Win32Machine(std::unique_ptr<Console> console)
    : console_(std::move(console)), video_(*console_), keyboard_(*console_, video_) {}

void Win32Machine::finish() {
  if (finished_) return;
  finished_ = true;
  video_.flush();
  COORD leaving = video_.leavingPosition();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool below = GetConsoleScreenBufferInfo(console_->output(), &info) && leaving.Y >= info.dwSize.Y;
  if (below) leaving.Y = static_cast<SHORT>(info.dwSize.Y - 1);
  console_->restore(leaving);
  // Below the last row of the buffer: a new line scrolls it up for the prompt.
  DWORD written = 0;
  if (below) WriteConsoleW(console_->output(), L"\r\n", 2, &written, nullptr);
}

}  // namespace dz::win32
