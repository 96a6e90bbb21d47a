// The in-memory machine: the whole program runs on it in the tests. Its screen is a cell
// array, its keyboard a script of keys, its drives hold files in memory that can be made to
// fail on command.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cell_store.h"
#include "platform/dos_text.h"
#include "platform/machine.h"

namespace dz {

class MemoryVideo final : public Video {
 public:
  explicit MemoryVideo(std::uint16_t crtPort = kColorCrtPort) : port_(crtPort) {}

  std::uint16_t crtPort() const override { return port_; }
  void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) override;
  void setCursor(ScreenPos pos) override { cursor_ = pos; }
  ScreenPos cursor() const override { return cursor_; }
  void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) override {
    cellWrites_ += static_cast<long>(cells_.blank(topLeft, bottomRight, attr));
  }
  void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) override {
    cellWrites_ += static_cast<long>(cells_.writeChars(pos, ch, attr, count));
  }
  Cell cell(ScreenPos pos) const override { return cells_.cell(pos); }
  void setAttribute(ScreenPos pos, std::uint8_t attr) override { cells_.setAttribute(pos, attr); }
  void bell() override { ++bells_; }

  Cell at(int row, int col) const { return cell({u8(row), u8(col)}); }
  int bells() const { return bells_; }
  std::uint8_t shapeStart() const { return shapeStart_; }
  std::uint8_t shapeEnd() const { return shapeEnd_; }
  // Every shape set so far, in order: the line-input field switches it back and forth.
  const std::vector<std::pair<std::uint8_t, std::uint8_t>>& shapes() const { return shapes_; }
  // Cells written so far, counting each cell of a repeat or a blank: what a real screen
  // would have to transfer.
  long cellWrites() const { return cellWrites_; }

 private:
  static std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

  std::uint16_t port_;
  CellStore cells_;
  ScreenPos cursor_{};
  std::uint8_t shapeStart_ = 6;
  std::uint8_t shapeEnd_ = 7;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> shapes_;
  int bells_ = 0;
  long cellWrites_ = 0;
};

// Thrown when the program waits for a key and the script has none left: the run ends there,
// visibly, instead of hanging.
struct KeysExhausted {};

// Keys arrive when the program waits for one. A key marked as typed ahead arrives together
// with the key before it, so it is already waiting when the program next looks.
class MemoryKeyboard final : public Keyboard {
 public:
  void flush() override;
  // Its screen is always seen.
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override;

  void press(std::uint16_t key) { script_.push_back({key, false}); }
  void pressAhead(std::uint16_t key) { script_.push_back({key, true}); }
  // The keys that type the text (typingKeys: \r is Enter, an escape Esc).
  void type(std::string_view text);
  std::size_t keysLeft() const { return buffer_.size() + script_.size(); }
  int keysDiscarded() const { return discarded_; }

 private:
  struct Scripted {
    std::uint16_t key;
    bool ahead;
  };
  std::deque<Scripted> script_;
  std::deque<std::uint16_t> buffer_;
  int discarded_ = 0;
};

class MemoryDos final : public Dos {
 public:
  MemoryDos();

  // Drives exist once they have a current directory ("" is the root, "UTIL" is \UTIL).
  void setCurrentDirectory(char drive, std::string directory);
  void setCurrentDrive(char drive);
  // Always a new file, with an identity of its own, even where it replaces one.
  void addFile(std::string_view path, std::vector<std::uint8_t> bytes, bool readOnly = false);
  // Another process writes the whole file in place: the same file, with other bytes.
  void overwriteFile(std::string_view path, std::vector<std::uint8_t> bytes);
  // A rename: the file keeps its identity under the new path, and replaces what was there.
  void moveFile(std::string_view from, std::string_view to);
  void addDirectory(std::string_view path);
  void removeFile(std::string_view path);
  void setReadOnly(std::string_view path, bool readOnly);
  // A text that this machine's host reads as a path of its own, and what it names there.
  void addHostPath(std::string typed, HostPath meaning) { hostPaths_[std::move(typed)] = meaning; }
  // The host folder that a drive's root is, so that its paths have host names ("/home/me").
  void setHostFolder(char drive, std::string folder) {
    hostFolders_[dosUpper(drive)] = std::move(folder);
  }
  [[nodiscard]] bool exists(std::string_view path) const;
  // Every file's path, in order.
  [[nodiscard]] std::vector<std::string> paths() const;
  // The file's bytes; empty for a file that is not there.
  [[nodiscard]] std::vector<std::uint8_t> contents(std::string_view path) const;

  // Faults, counted per kind of call from 1: the nth open fails with `error`; the nth read
  // or write moves only `moved` bytes.
  void failOpen(int nth, std::uint16_t error) { openFaults_[nth] = error; }
  void shortRead(int nth, std::size_t moved = 0) { readFaults_[nth] = moved; }
  void shortWrite(int nth, std::size_t moved = 0) { writeFaults_[nth] = moved; }
  // The nth close still closes the handle but answers `error`, as when a written file
  // cannot be flushed.
  void failClose(int nth, std::uint16_t error) { closeFaults_[nth] = error; }
  // The nth seek fails; the handle then moves nothing until a seek succeeds.
  void failSeek(int nth, std::uint16_t error = dos_error::kSeekError) { seekFaults_[nth] = error; }
  void failFlush(int nth, std::uint16_t error) { flushFaults_[nth] = error; }
  // Another process holds a lock on the file, as an emulator does on its disk image; an
  // empty holder is one the host cannot name.
  void lockFile(std::string_view path, std::string holder);
  // What another process does to the file of the nth write between the write's check that
  // the bytes fit in place and the bytes themselves, which then land as a host puts them.
  void duringWrite(int nth, std::function<void(MemoryDos&)> change) {
    writeChanges_[nth] = std::move(change);
  }
  // The file gets a new identity at its first open for writing, as an overlay file system
  // copies a file of its lower layer up.
  void copyUpOnWrite(std::string_view path);
  // Whether the signals that would end the process are held, and until the end.
  bool holdsEndingSignals() const { return holding_; }
  // What another process does to the files just before the nth open.
  void beforeOpen(int nth, std::function<void(MemoryDos&)> change) {
    openChanges_[nth] = std::move(change);
  }

  int openFiles() const { return static_cast<int>(handles_.size()); }
  int opens() const { return opens_; }
  int reads() const { return reads_; }
  int writes() const { return writes_; }
  int seeks() const { return seeks_; }
  int flushes() const { return flushes_; }

  std::uint8_t currentDrive() override { return currentDrive_; }
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  std::optional<HostPath> hostPath(std::string_view typed) override;
  // Under the host folder given to the path's drive, if one is.
  std::string hostName(std::string_view dosPath) override;
  bool canOpenForWriting(std::string_view path) override;
  OpenResult open(std::string_view path, OpenMode mode) override;
  void seek(int handle, std::uint32_t offset) override;
  TransferResult read(int handle, std::span<std::uint8_t> into) override;
  TransferResult write(int handle, std::span<const std::uint8_t> from) override;
  std::uint16_t flush(int handle) override;
  std::uint16_t close(int handle) override;
  std::optional<std::uint64_t> fileSize(int handle) override;
  std::optional<std::string> lockHolder(int handle) override;
  void holdEndingSignals() override { holding_ = true; }

  // The canonical key of a DOS path: upper case, "." and ".." resolved, no trailing "\".
  static std::optional<std::string> normalize(std::string_view path);

 private:
  struct File {
    std::vector<std::uint8_t> bytes;
    bool readOnly = false;
    std::uint64_t id = 0;
    std::optional<std::string> lockedBy;
    bool lowerLayer = false;  // copied up, with a new identity, when opened for writing
  };
  struct Handle {
    std::string path;
    OpenMode mode;
    std::uint32_t position = 0;
    std::uint16_t seekError = dos_error::kNone;  // of the last seek, which then failed
  };
  bool isDirectory(const std::string& key) const;
  bool driveExists(char letter) const { return directories_.count(std::string(1, letter) + ":"); }

  std::uint8_t currentDrive_ = 3;
  std::map<char, std::string> currentDirs_;
  std::map<std::string, File> files_;
  std::map<std::string, bool> directories_;
  std::map<int, Handle> handles_;
  std::map<std::string, HostPath, std::less<>> hostPaths_;
  std::map<char, std::string> hostFolders_;
  std::map<int, std::uint16_t> openFaults_;
  std::map<int, std::size_t> readFaults_;
  std::map<int, std::size_t> writeFaults_;
  std::map<int, std::uint16_t> closeFaults_;
  std::map<int, std::uint16_t> seekFaults_;
  std::map<int, std::uint16_t> flushFaults_;
  std::map<int, std::function<void(MemoryDos&)>> openChanges_;
  std::map<int, std::function<void(MemoryDos&)>> writeChanges_;
  bool holding_ = false;
  int nextHandle_ = 5;
  std::uint64_t nextFileId_ = 1;
  static constexpr int kMaxOpen = 15;  // as a DOS with FILES=20 leaves a program
  int opens_ = 0;
  int reads_ = 0;
  int writes_ = 0;
  int closes_ = 0;
  int seeks_ = 0;
  int flushes_ = 0;
};

// One whole machine, colour or monochrome.
struct MemoryMachine {
  explicit MemoryMachine(std::uint16_t crtPort = kColorCrtPort) : video(crtPort) {}
  MemoryVideo video;
  MemoryKeyboard keyboard;
  MemoryDos dos;
  Machine machine() { return {video, keyboard, dos}; }
};

}  // namespace dz
