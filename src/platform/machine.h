// The services of the PC that the program relies on, in the PC's own terms: a cell is a
// character byte and an attribute byte, a key is the 16-bit BIOS code (scan code high,
// character low), a DOS call answers with a DOS error number. How a host provides them is
// the business of the machines beside this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dz {

// A cell position: row 0-24, column 0-79 (row 25 hides the cursor).
struct ScreenPos {
  std::uint8_t row = 0;
  std::uint8_t col = 0;

  friend constexpr bool operator==(ScreenPos, ScreenPos) = default;
};

struct Cell {
  std::uint8_t ch = 0x20;
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(Cell, Cell) = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// CRT controller ports as the BIOS data area reports them.
inline constexpr std::uint16_t kColorCrtPort = 0x3D4;
inline constexpr std::uint16_t kMonoCrtPort = 0x3B4;

// Display page 0 of an 80 x 25 text screen. Writes to cells outside rows 0-24 or columns
// 0-79 are dropped: row 25 is where screens park the cursor to hide it.
class Video {
 public:
  virtual ~Video() = default;

  // The word at 0040:0063: kColorCrtPort on a colour adapter, kMonoCrtPort otherwise.
  [[nodiscard]] virtual std::uint16_t crtPort() const = 0;

  virtual void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) = 0;
  virtual void setCursor(ScreenPos pos) = 0;
  [[nodiscard]] virtual ScreenPos cursor() const = 0;

  // BIOS scroll-up with a line count of 0: blanks the rectangle, both corners included.
  virtual void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) = 0;
  // BIOS write character and attribute: `count` cells rightwards from `pos`, no wrapping.
  virtual void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr,
                          std::uint16_t count) = 0;
  // Direct access to video memory, which the selector bar's inversion needs.
  [[nodiscard]] virtual Cell cell(ScreenPos pos) const = 0;
  virtual void setAttribute(ScreenPos pos, std::uint8_t attr) = 0;

  virtual void bell() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Discards every key that has arrived but not been read (type-ahead).
  virtual void flush() = 0;
  // Waits for the next key and returns its BIOS code. While the screen cannot be seen (a
  // terminal window too small for it), keys are thrown away, so that none acts unseen, except
  // those in `heardUnseen`.
  [[nodiscard]] virtual std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) = 0;
};

// DOS error numbers that the program names; any other nonzero value is "unexpected".
namespace dos_error {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kNotFound = 2;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kAccessDenied = 13;
inline constexpr std::uint16_t kTooManyOpen = 24;
inline constexpr std::uint16_t kSeekError = 25;
// Not a DOS number: the file's size changed while a write went through the handle, which
// only another writer does (one that cut or replaced it meanwhile).
inline constexpr std::uint16_t kSizeChanged = 0x100;
}  // namespace dos_error

// DOS's open modes 0, 1 and 2: reading, writing, or both through one handle.
enum class OpenMode { Read, Write, ReadWrite };
constexpr bool readsFile(OpenMode mode) {
  return mode != OpenMode::Write;
}
constexpr bool writesFile(OpenMode mode) {
  return mode != OpenMode::Read;
}

// What tells one file from another while the program runs, whatever name it goes by: on a
// POSIX host the device and the inode, on Windows the volume serial number and the file
// index. A file system may give a new file the number of one just removed; `made` tells the
// two apart: when the file was made where the host knows it, else when it last changed other
// than through this program's own writes. The program only ever compares two of them.
class FileIdentity {
 public:
  constexpr FileIdentity() = default;
  constexpr FileIdentity(std::uint64_t volume, std::uint64_t file, std::uint64_t made = 0)
      : volume_(volume), file_(file), made_(made) {}
  friend constexpr bool operator==(const FileIdentity&, const FileIdentity&) = default;

 private:
  std::uint64_t volume_ = 0;
  std::uint64_t file_ = 0;
  std::uint64_t made_ = 0;
};

struct [[nodiscard]] OpenResult {
  constexpr OpenResult() = default;
  // A failure needs no identity.
  constexpr OpenResult(int handle_, std::uint16_t error_, FileIdentity identity_ = {})
      : handle(handle_), error(error_), identity(identity_) {}

  int handle = -1;
  std::uint16_t error = dos_error::kNone;
  FileIdentity identity;  // of the file that the handle reaches
};

struct [[nodiscard]] TransferResult {
  std::size_t count = 0;
  std::uint16_t error = dos_error::kNone;
};

// A path of the host in DOS terms.
struct HostPath {
  std::string dosPath;     // canonical: "Z:\HOME\ME\TLV", "Z:\" for the root
  bool directory = false;  // it names an existing directory
};

// Byte-exact DOS file services and the drive facts that canonical paths need. Paths are
// canonical DOS texts ("D:\UTIL\TL.COM"); "." and ".." components may still be in them.
class Dos {
 public:
  virtual ~Dos() = default;

  // Function 0x19, counted from 1 for A.
  [[nodiscard]] virtual std::uint8_t currentDrive() = 0;
  // Function 0x47: without drive and leading backslash, empty at the root; nothing for a
  // drive that does not exist. Returned whole, even past DOS's 63 characters.
  [[nodiscard]] virtual std::optional<std::string> currentDirectory(std::uint8_t drive) = 0;

  // A path of the host as the user typed it ("~/old/tl.com", "/opt/tlv", "My Dir"), so that
  // it never falls back to another file: nothing for a text that is not one and keeps its
  // DOS meaning ("..\TLV", "Z:\OPT\TLV").
  [[nodiscard]] virtual std::optional<HostPath> hostPath(std::string_view typed) = 0;

  // The host's own name of the file at a canonical DOS path, so that a message can name it as
  // the user knows it; the DOS path itself where the host names files as DOS does.
  [[nodiscard]] virtual std::string hostName(std::string_view dosPath) {
    return std::string(dosPath);
  }

  // Whether the file could be opened for writing now, asked without a DOS call: nothing is
  // left open and no call count moves.
  [[nodiscard]] virtual bool canOpenForWriting(std::string_view path) = 0;

  // Opens an existing regular file; Write neither creates nor truncates.
  virtual OpenResult open(std::string_view path, OpenMode mode) = 0;
  // Absolute seek; its result is not examined by the program. A seek that fails makes every
  // read and write of the handle move nothing, with an error, until a seek succeeds: no
  // byte is ever moved at another offset than the one asked for.
  virtual void seek(int handle, std::uint32_t offset) = 0;
  virtual TransferResult read(int handle, std::span<std::uint8_t> into) = 0;
  // Writes in place only: a write that would reach past the end of the file moves nothing,
  // so a settings block can never grow or pad a damaged TL.COM. The size is asked through the
  // handle before the write and again after it: kSizeChanged when it moved.
  virtual TransferResult write(int handle, std::span<const std::uint8_t> from) = 0;
  // Brings what was written through the handle to stable storage; nonzero when it could not.
  [[nodiscard]] virtual std::uint16_t flush(int handle) = 0;
  // Flushes a written file as flush does; nonzero when that failed.
  [[nodiscard]] virtual std::uint16_t close(int handle) = 0;

  // What a disk image needs beyond DOS: its size, offsets past 4 GiB, and whether another
  // program (an emulator running it) holds a lock on it. A host that cannot tell says nothing.
  [[nodiscard]] virtual std::optional<std::uint64_t> fileSize(int handle) {
    (void)handle;
    return std::nullopt;
  }
  // False, and the handle then moves nothing, where the host cannot reach the offset.
  virtual bool seekFar(int handle, std::uint64_t offset) {
    if (offset > 0xFFFFFFFFu) return false;
    seek(handle, static_cast<std::uint32_t>(offset));
    return true;
  }
  // Nothing when no other lock is seen; else who holds it ("process 4242 (qemu-system-i386)"),
  // empty where the host cannot tell.
  [[nodiscard]] virtual std::optional<std::string> lockHolder(int handle) {
    (void)handle;
    return std::nullopt;
  }
  // From now until this object is gone, the signals that would end the process wait, and act
  // then: a run of writes that must not be cut (they take milliseconds) and the report of it
  // are done first. Where the host has no such signals, nothing.
  virtual void holdEndingSignals() {}
};

struct Machine {
  Video& video;
  Keyboard& keyboard;
  Dos& dos;
};

}  // namespace dz
