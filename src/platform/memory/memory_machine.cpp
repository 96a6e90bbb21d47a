#include "platform/memory/memory_machine.h"

#include <algorithm>

#include "platform/dos_text.h"
#include "platform/us_keyboard.h"

namespace dz {

// --- video ---

void MemoryVideo::setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  shapeStart_ = startLine;
  shapeEnd_ = endLine;
  shapes_.emplace_back(startLine, endLine);
}

// --- keyboard ---

void MemoryKeyboard::flush() {
  discarded_ += static_cast<int>(buffer_.size());
  buffer_.clear();
}

std::uint16_t MemoryKeyboard::waitKey(std::span<const std::uint16_t> /*heardUnseen*/) {
  if (buffer_.empty()) {
    if (script_.empty()) throw KeysExhausted{};
    buffer_.push_back(script_.front().key);
    script_.pop_front();
    while (!script_.empty() && script_.front().ahead) {
      buffer_.push_back(script_.front().key);
      script_.pop_front();
    }
  }
  std::uint16_t key = buffer_.front();
  buffer_.pop_front();
  return key;
}

void MemoryKeyboard::type(std::string_view text) {
  for (std::uint16_t key : typingKeys(text)) press(key);
}

// --- DOS ---

MemoryDos::MemoryDos() {
  setCurrentDirectory('D', "");
}

std::optional<std::string> MemoryDos::normalize(std::string_view path) {
  std::string text = dosUpper(path);
  if (text.size() < 2 || text[1] != ':' || text[0] < 'A' || text[0] > 'Z') return std::nullopt;
  std::vector<std::string> parts = resolveDots(std::string_view(text).substr(2), '\\');
  std::string key = text.substr(0, 2);
  for (const std::string& part : parts) key += "\\" + part;
  return key;
}

void MemoryDos::setCurrentDirectory(char drive, std::string directory) {
  char letter = static_cast<char>(drive & ~0x20);
  currentDirs_[letter] = dosUpper(directory);
  addDirectory(std::string(1, letter) + ":\\" + directory);
}

void MemoryDos::setCurrentDrive(char drive) {
  currentDrive_ = static_cast<std::uint8_t>((drive & ~0x20) - '@');
}

void MemoryDos::addDirectory(std::string_view path) {
  auto key = normalize(path);
  if (!key) return;
  for (std::size_t pos = 2; pos != std::string::npos; pos = key->find('\\', pos + 1)) {
    directories_[key->substr(0, pos)] = true;
  }
  directories_[*key] = true;
}

void MemoryDos::addFile(std::string_view path, std::vector<std::uint8_t> bytes, bool readOnly) {
  auto key = normalize(path);
  if (!key) return;
  addDirectory(key->substr(0, key->rfind('\\')));
  files_[*key] = {std::move(bytes), readOnly, nextFileId_++, std::nullopt, false};
}

void MemoryDos::overwriteFile(std::string_view path, std::vector<std::uint8_t> bytes) {
  auto key = normalize(path);
  if (!key) return;
  if (auto it = files_.find(*key); it != files_.end()) it->second.bytes = std::move(bytes);
}

void MemoryDos::moveFile(std::string_view from, std::string_view to) {
  auto source = normalize(from);
  auto destination = normalize(to);
  if (!source || !destination) return;
  auto it = files_.find(*source);
  if (it == files_.end()) return;
  File file = std::move(it->second);
  files_.erase(it);
  addDirectory(destination->substr(0, destination->rfind('\\')));
  files_[*destination] = std::move(file);
}

void MemoryDos::copyUpOnWrite(std::string_view path) {
  if (auto key = normalize(path); key && files_.count(*key)) files_[*key].lowerLayer = true;
}

void MemoryDos::removeFile(std::string_view path) {
  if (auto key = normalize(path)) files_.erase(*key);
}

void MemoryDos::setReadOnly(std::string_view path, bool readOnly) {
  if (auto key = normalize(path); key && files_.count(*key)) files_[*key].readOnly = readOnly;
}

void MemoryDos::lockFile(std::string_view path, std::string holder) {
  if (auto key = normalize(path); key && files_.count(*key)) files_[*key].lockedBy = holder;
}

bool MemoryDos::exists(std::string_view path) const {
  auto key = normalize(path);
  return key && files_.count(*key);
}

std::vector<std::string> MemoryDos::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, file] : files_) out.push_back(path);
  return out;
}

std::vector<std::uint8_t> MemoryDos::contents(std::string_view path) const {
  auto key = normalize(path);
  if (!key) return {};
  auto it = files_.find(*key);
  return it == files_.end() ? std::vector<std::uint8_t>{} : it->second.bytes;
}

bool MemoryDos::isDirectory(const std::string& key) const {
  return directories_.count(key) > 0;
}

std::optional<std::string> MemoryDos::currentDirectory(std::uint8_t drive) {
  auto it = currentDirs_.find(static_cast<char>('@' + drive));
  if (it == currentDirs_.end()) return std::nullopt;
  return it->second;
}

std::string MemoryDos::hostName(std::string_view dosPath) {
  auto folder = dosPath.size() < 2 || dosPath[1] != ':' ? hostFolders_.end()
                                                        : hostFolders_.find(dosUpper(dosPath[0]));
  if (folder == hostFolders_.end()) return std::string(dosPath);
  std::string host = folder->second;
  for (const std::string& name : resolveDots(dosPath.substr(2), '\\')) host += "/" + name;
  return host;
}

std::optional<HostPath> MemoryDos::hostPath(std::string_view typed) {
  auto it = hostPaths_.find(typed);
  if (it == hostPaths_.end()) return std::nullopt;
  return it->second;
}

bool MemoryDos::canOpenForWriting(std::string_view path) {
  auto key = normalize(path);
  if (!key) return false;
  auto file = files_.find(*key);
  return file != files_.end() && !file->second.readOnly;
}

OpenResult MemoryDos::open(std::string_view path, OpenMode mode) {
  ++opens_;
  if (auto change = openChanges_.find(opens_); change != openChanges_.end()) change->second(*this);
  if (auto fault = openFaults_.find(opens_); fault != openFaults_.end()) {
    return {-1, fault->second};
  }
  auto key = normalize(path);
  if (!key || !driveExists((*key)[0])) return {-1, dos_error::kNotFound};
  if (isDirectory(*key)) return {-1, dos_error::kAccessDenied};
  auto file = files_.find(*key);
  if (file == files_.end()) return {-1, dos_error::kNotFound};
  if (writesFile(mode) && file->second.readOnly) return {-1, dos_error::kAccessDenied};
  if (openFiles() >= kMaxOpen) return {-1, dos_error::kTooManyOpen};
  if (writesFile(mode) && file->second.lowerLayer) {
    file->second.lowerLayer = false;
    file->second.id = nextFileId_++;
  }
  int handle = nextHandle_++;
  handles_[handle] = {*key, mode, 0};
  return {handle, dos_error::kNone,
          FileIdentity(static_cast<std::uint8_t>((*key)[0]), file->second.id)};
}

void MemoryDos::seek(int handle, std::uint32_t offset) {
  ++seeks_;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  if (auto fault = seekFaults_.find(seeks_); fault != seekFaults_.end()) {
    it->second.seekError = fault->second;
    return;
  }
  it->second.position = offset;
  it->second.seekError = dos_error::kNone;
}

TransferResult MemoryDos::read(int handle, std::span<std::uint8_t> into) {
  ++reads_;
  auto it = handles_.find(handle);
  if (it == handles_.end() || !readsFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekError != dos_error::kNone) return {0, it->second.seekError};
  auto file = files_.find(it->second.path);
  if (file == files_.end()) return {0, dos_error::kInvalidHandle};
  const std::vector<std::uint8_t>& bytes = file->second.bytes;
  std::size_t position = it->second.position;
  std::size_t count = position >= bytes.size() ? 0 : std::min(into.size(), bytes.size() - position);
  if (auto fault = readFaults_.find(reads_); fault != readFaults_.end()) {
    count = std::min(count, fault->second);
  }
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(position, bytes.size())), count,
              into.begin());
  it->second.position += static_cast<std::uint32_t>(count);
  return {count, dos_error::kNone};
}

TransferResult MemoryDos::write(int handle, std::span<const std::uint8_t> from) {
  ++writes_;
  auto it = handles_.find(handle);
  if (it == handles_.end() || !writesFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekError != dos_error::kNone) return {0, it->second.seekError};
  auto file = files_.find(it->second.path);
  if (file == files_.end()) return {0, dos_error::kInvalidHandle};
  std::vector<std::uint8_t>& bytes = file->second.bytes;
  std::size_t count = from.size();
  if (auto fault = writeFaults_.find(writes_); fault != writeFaults_.end()) {
    count = std::min(count, fault->second);
  }
  std::size_t position = it->second.position;
  if (position + from.size() > bytes.size()) return {0, dos_error::kNone};
  std::size_t sizeBefore = bytes.size();
  if (auto change = writeChanges_.find(writes_); change != writeChanges_.end()) {
    change->second(*this);
    file = files_.find(it->second.path);
    if (file == files_.end()) return {0, dos_error::kInvalidHandle};
  }
  std::vector<std::uint8_t>& now = file->second.bytes;
  // Past a cut end the bytes extend the file, as a host's write does.
  if (position + count > now.size()) now.resize(position + count);
  std::copy_n(from.begin(), count, now.begin() + static_cast<std::ptrdiff_t>(position));
  it->second.position += static_cast<std::uint32_t>(count);
  return {count, now.size() == sizeBefore ? dos_error::kNone : dos_error::kSizeChanged};
}

std::uint16_t MemoryDos::flush(int handle) {
  ++flushes_;
  if (!handles_.count(handle)) return dos_error::kInvalidHandle;
  auto fault = flushFaults_.find(flushes_);
  return fault == flushFaults_.end() ? dos_error::kNone : fault->second;
}

std::uint16_t MemoryDos::close(int handle) {
  ++closes_;
  if (!handles_.erase(handle)) return dos_error::kInvalidHandle;
  auto fault = closeFaults_.find(closes_);
  return fault == closeFaults_.end() ? dos_error::kNone : fault->second;
}

std::optional<std::uint64_t> MemoryDos::fileSize(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return std::nullopt;
  auto file = files_.find(it->second.path);
  if (file == files_.end()) return std::nullopt;
  return file->second.bytes.size();
}

std::optional<std::string> MemoryDos::lockHolder(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return std::nullopt;
  auto file = files_.find(it->second.path);
  return file == files_.end() ? std::nullopt : file->second.lockedBy;
}

}  // namespace dz
