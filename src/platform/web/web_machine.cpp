#include "platform/web/web_machine.h"

#include <emscripten.h>

#include <array>
#include <vector>

#include "platform/dos_names.h"

// The page's side of every exchange: Module.dz, set up by the page before the module starts.
// clang-format off
EM_JS(void, dz_present, (const void* cells, int row, int col, int shapeStart, int shapeEnd), {
  Module.dz.present(HEAPU8.subarray(cells, cells + 4000), row, col, shapeStart, shapeEnd);
});
EM_JS(void, dz_bell, (), { Module.dz.bell(); });
EM_JS(void, dz_finished, (), { Module.dz.finished(); });
EM_JS(void, dz_flush_keys, (), { Module.dz.flushKeys(); });
EM_ASYNC_JS(void, dz_wait_event, (int* out), {
  const e = await Module.dz.nextKeyEvent();
  HEAP32.set([e.down ? 1 : 0, e.scanCode, e.controlState, e.unicodeChar, e.virtualKey], out >> 2);
});
EM_JS(int, dz_file_next, (int after), { return Module.dz.nextFile(after); });
EM_JS(int, dz_file_folder, (int id, char* out, int capacity), {
  return stringToUTF8(Module.dz.file(id).folder, out, capacity);
});
EM_JS(int, dz_file_name, (int id, char* out, int capacity), {
  return stringToUTF8(Module.dz.file(id).name, out, capacity);
});
EM_JS(int, dz_file_size, (int id), { return Module.dz.file(id).bytes.length; });
EM_JS(void, dz_file_bytes, (int id, void* out), { HEAPU8.set(Module.dz.file(id).bytes, out); });
EM_ASYNC_JS(int, dz_file_changed, (int id), { return await Module.dz.fileChanged(id) ? 1 : 0; });
EM_ASYNC_JS(int, dz_file_save, (int id, const void* bytes, int size), {
  return await Module.dz.saveFile(id, HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

namespace dz::web {

namespace {

// A name of the page as text, at most a host file name long.
template <int (*Get)(int, char*, int)>
std::string pageText(int id) {
  std::array<char, 1024> buffer{};
  Get(id, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

}  // namespace

// --- video ---

void WebVideo::bell() {
  dz_bell();
}

void WebVideo::present() const {
  static_assert(sizeof(Cell) == 2, "the page reads the cells as character and attribute bytes");
  dz_present(cells_.cells.data(), cursor_.row, cursor_.col, shapeStart_, shapeEnd_);
}

// --- keyboard ---

void WebKeyboard::flush() {
  dz_flush_keys();
  translator_.clear();
}

std::uint16_t WebKeyboard::waitKey(std::span<const std::uint16_t> /*heardUnseen*/) {
  video_.present();
  while (true) {
    std::array<int, 5> e{};
    dz_wait_event(e.data());
    win32::ConsoleKeyEvent event{e[0] != 0, static_cast<std::uint16_t>(e[4]),
                                 static_cast<std::uint16_t>(e[1]), static_cast<char16_t>(e[3]),
                                 static_cast<std::uint32_t>(e[2])};
    if (auto key = translator_.translate(event)) return *key;
  }
}

// --- files ---

WebDos::WebDos() {
  files_.setCurrentDirectory('C', "");
  files_.setCurrentDrive('C');
  takeNewFiles();
}

void WebDos::takeNewFiles() {
  while (int id = dz_file_next(seen_)) {
    seen_ = id;
    std::string folder = pageText<dz_file_folder>(id);
    std::string name = pageText<dz_file_name>(id);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dz_file_size(id)));
    dz_file_bytes(id, bytes.data());
    // One file of a folder at a time: its spelling is that of a name alone in its directory.
    std::string path = "C:\\";
    if (!folder.empty()) path += DirectorySpelling({folder}).names().front().dos + "\\";
    path += DirectorySpelling({name}).names().front().dos;
    // Always a new identity: a file the page read again is another file to the session.
    files_.addFile(path, std::move(bytes));
    pageIds_[*MemoryDos::normalize(path)] = id;
  }
}

std::optional<std::string> WebDos::currentDirectory(std::uint8_t drive) {
  return files_.currentDirectory(drive);
}

std::optional<HostPath> WebDos::hostPath(std::string_view /*typed*/) {
  return std::nullopt;  // the page has no paths of its own: every path is a DOS path
}

bool WebDos::canOpenForWriting(std::string_view path) {
  takeNewFiles();
  return files_.canOpenForWriting(path);
}

OpenResult WebDos::open(std::string_view path, OpenMode mode) {
  takeNewFiles();
  if (writesFile(mode)) {
    // Changed where it came from since it was read: the page has read it again, and the
    // session sees another file, which it refuses to write.
    auto key = MemoryDos::normalize(path);
    auto page = key ? pageIds_.find(*key) : pageIds_.end();
    if (page != pageIds_.end() && dz_file_changed(page->second)) takeNewFiles();
  }
  OpenResult result = files_.open(path, mode);
  if (result.error == dos_error::kNone && writesFile(mode)) {
    handles_[result.handle] = {*MemoryDos::normalize(path), false};
  }
  return result;
}

TransferResult WebDos::write(int handle, std::span<const std::uint8_t> from) {
  TransferResult result = files_.write(handle, from);
  if (auto it = handles_.find(handle); it != handles_.end() && result.count > 0) {
    it->second.dirty = true;
  }
  return result;
}

std::uint16_t WebDos::writeBack(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.dirty) return dos_error::kNone;
  it->second.dirty = false;
  auto page = pageIds_.find(it->second.path);
  if (page == pageIds_.end()) return dos_error::kNone;
  std::vector<std::uint8_t> bytes = files_.contents(it->second.path);
  return static_cast<std::uint16_t>(
      dz_file_save(page->second, bytes.data(), static_cast<int>(bytes.size())));
}

std::uint16_t WebDos::flush(int handle) {
  std::uint16_t error = files_.flush(handle);
  std::uint16_t saved = writeBack(handle);
  return error != dos_error::kNone ? error : saved;
}

std::uint16_t WebDos::close(int handle) {
  std::uint16_t saved = writeBack(handle);
  std::uint16_t error = files_.close(handle);
  handles_.erase(handle);
  return error != dos_error::kNone ? error : saved;
}

// --- machine ---

void WebMachine::finish() {
  video_.present();
  dz_finished();
}

}  // namespace dz::web
