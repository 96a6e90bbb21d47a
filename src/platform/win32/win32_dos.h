// DOS file services over the Windows drives: the real drive letters with their current
// directories, names as Windows spells them in 8.3 (the alias rule of the other hosts where
// a volume keeps no short names), and the Windows errors as DOS numbers.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine.h"

namespace dz::win32 {

// The DOS spelling of an absolute Windows path ("C:\Program Files\TLV"), without drive and
// leading backslash ("PROGRA~1\TLV"), empty for the root.
[[nodiscard]] std::string dosSpellingOf(std::u16string_view hostPath);

// The Windows path that a canonical DOS path names, its aliases resolved; nothing for a
// path that is not there.
[[nodiscard]] std::optional<std::u16string> hostPathOf(std::string_view dosPath);

class Win32Dos final : public Dos {
 public:
  Win32Dos() = default;
  Win32Dos(const Win32Dos&) = delete;
  Win32Dos& operator=(const Win32Dos&) = delete;
  ~Win32Dos() override;

  std::uint8_t currentDrive() override;
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  // A Windows path in any spelling Windows takes ("C:\Program Files\TLV",
  // "c:/games/tlv/tl.com", "My Games"), in its DOS form, by the rule of
  // platform/typed_path.h: one that does not exist is spelled as typed and is not found.
  std::optional<HostPath> hostPath(std::string_view typed) override;
  bool canOpenForWriting(std::string_view path) override;
  OpenResult open(std::string_view path, OpenMode mode) override;
  void seek(int handle, std::uint32_t offset) override;
  bool seekFar(int handle, std::uint64_t offset) override;
  std::optional<std::uint64_t> fileSize(int handle) override;
  std::optional<std::string> lockHolder(int handle) override;
  TransferResult read(int handle, std::span<std::uint8_t> into) override;
  TransferResult write(int handle, std::span<const std::uint8_t> from) override;
  std::uint16_t flush(int handle) override;
  std::uint16_t close(int handle) override;
  // Ctrl-C, Ctrl-Break and closing the console wait in the thread of their handler until the
  // process ends, which a settings command does right after its writes and their report (a
  // closed console still ends it a few seconds later); the exit code is then the command's.
  void holdEndingSignals() override;

 private:
  // The file that a DOS path names, opened (never created nor truncated); the DOS error.
  std::pair<HANDLE, std::uint16_t> openFile(std::string_view path, OpenMode mode);

  struct Open {
    HANDLE file;
    OpenMode mode;
    std::uint16_t seekError = 0;  // of the last seek; nothing moves until one succeeds
  };
  std::map<int, Open> handles_;
  int nextHandle_ = 5;
};

}  // namespace dz::win32
