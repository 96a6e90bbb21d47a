// The browser as the machine: cells drawn by the page on a canvas, keys from the page's
// queue of keyboard events, the files the user opened as drive C:. The page keeps its own
// state (keys, files, drawn cells) so that it never calls into the module while a session
// waits for a key: every exchange is the module calling out to the page.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/cell_store.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/memory/memory_machine.h"
#include "platform/win32/console_keys.h"

namespace dz::web {

class WebVideo final : public Video {
 public:
  explicit WebVideo(std::uint16_t crtPort) : port_(crtPort) {}

  std::uint16_t crtPort() const override { return port_; }
  void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) override {
    shapeStart_ = startLine;
    shapeEnd_ = endLine;
  }
  void setCursor(ScreenPos pos) override { cursor_ = pos; }
  ScreenPos cursor() const override { return cursor_; }
  void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) override {
    cells_.blank(topLeft, bottomRight, attr);
  }
  void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) override {
    cells_.writeChars(pos, ch, attr, count);
  }
  Cell cell(ScreenPos pos) const override { return cells_.cell(pos); }
  void setAttribute(ScreenPos pos, std::uint8_t attr) override { cells_.setAttribute(pos, attr); }
  void bell() override;

  // Hands the cells and the cursor to the page, which draws what changed: before every wait
  // for a key and at the end, the only times the user can look.
  void present() const;

 private:
  std::uint16_t port_;
  CellStore cells_;
  ScreenPos cursor_{};
  std::uint8_t shapeStart_ = 6;
  std::uint8_t shapeEnd_ = 7;
};

// Keyboard events as the page queued them, translated by the PC keyboard table.
class WebKeyboard final : public Keyboard {
 public:
  explicit WebKeyboard(WebVideo& video) : video_(video) {}

  void flush() override;
  // The page is always in view: no key is ever unseen.
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override;

 private:
  WebVideo& video_;
  win32::KeyTranslator translator_;
};

// The files the page opened, held in memory as the session's truth; a written file goes back
// to the page when its handle is closed, and the page writes it to where it came from.
class WebDos final : public Dos {
 public:
  WebDos();

  std::uint8_t currentDrive() override { return files_.currentDrive(); }
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  std::optional<HostPath> hostPath(std::string_view typed) override;
  bool canOpenForWriting(std::string_view path) override;
  OpenResult open(std::string_view path, OpenMode mode) override;
  void seek(int handle, std::uint32_t offset) override { files_.seek(handle, offset); }
  TransferResult read(int handle, std::span<std::uint8_t> into) override {
    return files_.read(handle, into);
  }
  TransferResult write(int handle, std::span<const std::uint8_t> from) override;
  std::uint16_t flush(int handle) override;
  std::uint16_t close(int handle) override;
  std::optional<std::uint64_t> fileSize(int handle) override { return files_.fileSize(handle); }

 private:
  // Takes in the files that the page opened or read again since the last look.
  void takeNewFiles();
  std::uint16_t writeBack(int handle);

  struct Written {
    std::string path;
    bool dirty = false;  // written since it last went back to the page
  };

  MemoryDos files_;
  int seen_ = 0;                        // the page's last file change taken in
  std::map<std::string, int> pageIds_;  // the page's number of each file, by its DOS path
  std::map<int, Written> handles_;      // the handles open for writing
};

class WebMachine final : public host::RunningMachine {
 public:
  explicit WebMachine(std::uint16_t crtPort) : video_(crtPort), keyboard_(video_) {}

  [[nodiscard]] Machine machine() override { return {video_, keyboard_, dos_}; }
  void finish() override;

 private:
  WebVideo video_;
  WebKeyboard keyboard_;
  WebDos dos_;
};

}  // namespace dz::web
