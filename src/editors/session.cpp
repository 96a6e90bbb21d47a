#include "editors/session.h"

#include <string>
#include <string_view>

#include "screen/path_text.h"
#include "screen/prompts.h"

namespace dz {

namespace {

// The last cell that a save's error line may reach, inside every editor's frame.
constexpr std::uint8_t kLastColumn = 78;
constexpr std::size_t kErrorPrefixWidth = 9;  // " ERROR - "

// Short, so that the file's name has room beside them.
std::string_view saveFailure(std::int16_t status) {
  switch (status) {
    case dos_error::kNotFound:
      return "Not saved, file not found: ";
    case dos_error::kAccessDenied:
      return "Not saved, write protected: ";
    case dos_error::kTooManyOpen:
      return "Not saved, too many files open: ";
    case kStatusShortTransfer:
      return "Not saved, not written whole: ";
    case kStatusFileReplaced:
      return "Not saved, replaced or moved: ";
    default:
      return "Not saved, unexpected error: ";
  }
}

// The message is shown as a display script, so no byte of the host's name may be read as a
// control code; and a byte of a UTF-8 sequence would show as a glyph of its own.
std::string shownName(std::string_view hostName) {
  std::string shown;
  for (unsigned char c : hostName) {
    if (c >= 0x80 && c < 0xC0) continue;  // within a sequence
    shown += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
  }
  return shown;
}

}  // namespace

bool Session::saveBlock(std::span<const std::uint8_t> block, std::uint32_t offset,
                        ScreenPos errorLine, const std::function<void()>& redraw) {
  target.writeBlock(block, offset);
  if (target.exitStatus == 0) {
    target.failedSave = 0;
    return true;
  }
  target.failedSave = target.exitStatus;
  target.exitStatus = 0;
  std::string message(saveFailure(target.failedSave));
  std::size_t room = kLastColumn + 1u - errorLine.col - kErrorPrefixWidth - message.size();
  message += shortenedPath(shownName(target.dos().hostName(target.targetPath)), room);
  redraw();
  screen.cursorPos = errorLine;
  showError(screen,
            ScriptView(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  redraw();
  return false;
}

}  // namespace dz
