#include "platform/win32/win32_console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/win32/console_keys.h"

namespace dz::win32 {

namespace {

// Everything the control handler and the crash filter touch: plain data, set up before
// they are installed.
HANDLE g_in = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
DWORD g_inMode = 0;
DWORD g_outMode = 0;
CONSOLE_CURSOR_INFO g_cursor{};
WORD g_attributes = 0;
std::atomic<bool> g_restored{true};

void restoreOnce(const COORD* leaving) {
  if (g_restored.exchange(true)) return;
  if (leaving) SetConsoleCursorPosition(g_out, *leaving);
  SetConsoleTextAttribute(g_out, g_attributes);
  SetConsoleCursorInfo(g_out, &g_cursor);
  SetConsoleMode(g_out, g_outMode);
  // A key typed while the program ended must not reach the shell.
  FlushConsoleInputBuffer(g_in);
  SetConsoleMode(g_in, g_inMode);
}

// The row below the window's screen, for the prompt, after an ending from outside.
COORD belowScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(g_out, &info)) return {0, 0};
  SHORT row = static_cast<SHORT>(info.srWindow.Top + 25);
  return {0, row < info.dwSize.Y ? row : static_cast<SHORT>(info.dwSize.Y - 1)};
}

// Queues a key press as the keyboard would have.
void queueKey(WORD virtualKey, WORD scanCode, WCHAR character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  DWORD written = 0;
  WriteConsoleInputW(g_in, &record, 1, &written);
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // Ctrl-C is a key like any other, as it is to the BIOS. With processed input off the
      // console queues it as one; a console that signals it all the same (Wine's, on a
      // terminal) has it queued here.
      queueKey('C', 0x2E, 0x03, LEFT_CTRL_PRESSED);
      return TRUE;
    case CTRL_BREAK_EVENT:
      // The console signals Ctrl-Break instead of queueing it: queued as the key the BIOS
      // buffers for it.
      queueKey(virtual_key::kCancel, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY);
      return TRUE;
    default: {  // close, logoff, shutdown: the process ends after the handler
      COORD below = belowScreen();
      restoreOnce(&below);
      return FALSE;
    }
  }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  COORD below = belowScreen();
  restoreOnce(&below);
  return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
  COORD below = belowScreen();
  restoreOnce(&below);
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

}  // namespace

std::optional<std::string> Console::open() {
  in_ = GetStdHandle(STD_INPUT_HANDLE);
  out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD inMode = 0;
  DWORD outMode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(in_, &inMode) || !GetConsoleMode(out_, &outMode) ||
      !GetConsoleScreenBufferInfo(out_, &info)) {
    return "standard input and output must be a console";
  }
  g_in = in_;
  g_out = out_;
  g_inMode = inMode;
  g_outMode = outMode;
  g_attributes = info.wAttributes;
  if (!GetConsoleCursorInfo(out_, &g_cursor)) g_cursor = {25, TRUE};
  g_restored = false;
  opened_ = true;
  SetConsoleCtrlHandler(onControl, TRUE);
  SetUnhandledExceptionFilter(onCrash);
  std::signal(SIGABRT, onAbort);
  // Keys and window sizes only: no line editing, no echo, no Ctrl-C signal, no mouse, and no
  // terminal sequences in place of key events. Quick edit stays as the user had it.
  DWORD keysOnly = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (inMode & ENABLE_QUICK_EDIT_MODE);
  if (!SetConsoleMode(in_, keysOnly)) {
    restore(std::nullopt);
    return "cannot set the console's input mode";
  }
  return std::nullopt;
}

ConsoleView Console::view(bool enlarge) const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
  auto fits = [](const SMALL_RECT& w) {
    return w.Right - w.Left + 1 >= 80 && w.Bottom - w.Top + 1 >= 25;
  };
  if (!fits(info.srWindow) && enlarge) {
    COORD size{std::max<SHORT>(info.dwSize.X, 80), std::max<SHORT>(info.dwSize.Y, 25)};
    SetConsoleScreenBufferSize(out_, size);
    SHORT top = std::min<SHORT>(info.srWindow.Top, static_cast<SHORT>(size.Y - 25));
    SMALL_RECT window{0, top, 79, static_cast<SHORT>(top + 24)};
    SetConsoleWindowInfo(out_, TRUE, &window);
    GetConsoleScreenBufferInfo(out_, &info);
  }
  return {{info.srWindow.Left, info.srWindow.Top}, fits(info.srWindow)};
}

void Console::restore(std::optional<COORD> leaving) {
  if (!opened_) return;
  restoreOnce(leaving ? &*leaving : nullptr);
}

void Console::hangUp() {
  restoreOnce(nullptr);
  ExitProcess(1);
}

}  // namespace dz::win32
