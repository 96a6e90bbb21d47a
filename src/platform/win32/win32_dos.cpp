#include "platform/win32/win32_dos.h"

#include <algorithm>
#include <vector>

#include "platform/dos_text.h"
#include "platform/typed_path.h"
#include "platform/win32/host_names.h"

namespace dz::win32 {

namespace {

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string fromWide(const wchar_t* text, std::size_t size) {
  return {reinterpret_cast<const char16_t*>(text), size};
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  return CompareStringOrdinal(reinterpret_cast<LPCWCH>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<LPCWCH>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The names of a directory ("C:\GAMES\") with the short names the volume keeps.
std::optional<std::vector<ListedName>> listDirectory(const std::u16string& directory) {
  std::u16string pattern = directory + u"*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(wide(pattern), FindExInfoStandard, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<ListedName> names;
  do {
    std::u16string name = fromWide(found.cFileName, wcslen(found.cFileName));
    if (name == u"." || name == u"..") continue;
    names.push_back({name, fromWide(found.cAlternateFileName, wcslen(found.cAlternateFileName))});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::vector<std::u16string> split(std::u16string_view text) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(u'\\', start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool isDirectory(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL WINAPI waitForTheEnd(DWORD) {
  Sleep(INFINITE);
  return TRUE;
}

bool isNotFound(DWORD error) {
  return dosErrorOf(error) == dos_error::kNotFound;
}

}  // namespace

std::string dosSpellingOf(std::u16string_view hostPath) {
  if (hostPath.size() < 2 || hostPath[1] != u':') return "";
  std::u16string directory = std::u16string(hostPath.substr(0, 2)) + u"\\";
  std::string spelled;
  for (const std::u16string& part : split(hostPath.substr(2))) {
    auto listing = listDirectory(directory);
    std::u16string name = part;
    if (listing) {
      auto it = std::find_if(listing->begin(), listing->end(),
                             [&](const ListedName& n) { return sameName(n.name, part); });
      if (it != listing->end()) name = it->name;
    }
    // An unlistable directory is spelled as if the name were alone in it.
    if (!listing || std::none_of(listing->begin(), listing->end(),
                                 [&](const ListedName& n) { return n.name == name; })) {
      listing = std::vector<ListedName>{{name, {}}};
    }
    if (!spelled.empty()) spelled += '\\';
    spelled += dosNameIn(*listing, name);
    directory += name + u"\\";
  }
  return spelled;
}

std::optional<std::u16string> hostPathOf(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
  std::u16string host = widen(dosPath.substr(0, 2)) + u"\\";
  std::vector<std::string> parts = resolveDots(dosPath.substr(2), '\\');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Windows finds a name and its short name in any case; only an alias of the other rule
    // needs the listing.
    std::u16string next = host + widen(parts[i]);
    if (GetFileAttributesW(wide(next)) == INVALID_FILE_ATTRIBUTES) {
      auto listing = listDirectory(host);
      if (!listing) return std::nullopt;
      auto name = hostNameIn(*listing, parts[i]);
      if (!name) return std::nullopt;
      next = host + *name;
    }
    if (i + 1 < parts.size() && !isDirectory(next)) return std::nullopt;
    host = next + (i + 1 < parts.size() ? u"\\" : u"");
  }
  return host;
}

Win32Dos::~Win32Dos() {
  for (const auto& [id, file] : handles_) CloseHandle(file.file);
}

void Win32Dos::holdEndingSignals() {
  SetConsoleCtrlHandler(waitForTheEnd, TRUE);
}

std::uint8_t Win32Dos::currentDrive() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD size = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (size > buffer.size()) {
    buffer.resize(size);
    size = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  wchar_t letter = size >= 2 && buffer[1] == L':' ? static_cast<wchar_t>(buffer[0] | 0x20) : 0;
  if (letter >= L'a' && letter <= L'z') return static_cast<std::uint8_t>(letter - L'a' + 1);
  // A network path has no drive letter: the system drive stands in.
  wchar_t system[MAX_PATH + 1] = {};
  if (GetSystemDirectoryW(system, MAX_PATH) >= 2 && system[1] == L':') {
    return static_cast<std::uint8_t>((system[0] | 0x20) - L'a' + 1);
  }
  return 3;
}

std::optional<std::string> Win32Dos::currentDirectory(std::uint8_t drive) {
  // Drives are counted from 1: a 0 comes only from a path such as "@:", which names no drive.
  if (drive < 1 || drive > 26 || !(GetLogicalDrives() & (1u << (drive - 1)))) return std::nullopt;
  // "X:" alone is the drive's own current directory, which Windows keeps for every drive.
  wchar_t drivePath[3] = {static_cast<wchar_t>(L'A' + drive - 1), L':', 0};
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD size =
      GetFullPathNameW(drivePath, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (size > buffer.size()) {
    buffer.resize(size);
    size = GetFullPathNameW(drivePath, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (size == 0 || size > buffer.size()) return std::nullopt;
  return dosSpellingOf(fromWide(buffer.data(), size));
}

std::optional<HostPath> Win32Dos::hostPath(std::string_view typed) {
  std::u16string text = widen(typed);
  DWORD attributes = typed.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide(text));
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!isHostPathText(typed, {.exists = exists})) return std::nullopt;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD size =
      GetFullPathNameW(wide(text), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (size > buffer.size()) {
    buffer.resize(size);
    size = GetFullPathNameW(wide(text), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  // A network path has no drive letter and so no DOS form.
  if (size < 3 || size > buffer.size() || buffer[1] != L':') return std::nullopt;
  std::u16string full = fromWide(buffer.data(), size);
  std::string drive = {static_cast<char>(full[0] & ~0x20), ':', '\\'};
  if (exists) {
    return HostPath{drive + dosSpellingOf(full), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
  }
  // The part that exists as Windows spells it, the rest spelled as new names, so that the
  // message names what was typed and no alias leads to another file.
  std::u16string existing = full.substr(0, 3);
  std::vector<std::u16string> parts = split(full.substr(3));
  std::size_t k = 0;
  while (k < parts.size() && isDirectory(existing + parts[k])) {
    existing += parts[k++] + u"\\";
  }
  std::string spelled = dosSpellingOf(existing);
  std::vector<ListedName> listing = listDirectory(existing).value_or(std::vector<ListedName>{});
  for (; k < parts.size(); ++k) {
    if (!spelled.empty()) spelled += '\\';
    spelled += newDosNameIn(listing, parts[k]);
    listing.clear();  // below a missing name, nothing exists
  }
  return HostPath{drive + spelled, false};
}

std::pair<HANDLE, std::uint16_t> Win32Dos::openFile(std::string_view path, OpenMode mode) {
  // Never created, never truncated; others may read the file while it is open, and nobody
  // may write it while it is being written.
  DWORD access = (readsFile(mode) ? GENERIC_READ : FILE_READ_ATTRIBUTES) |
                 (writesFile(mode) ? GENERIC_WRITE : 0);
  DWORD share = writesFile(mode) ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  auto create = [&](const std::u16string& host) {
    return CreateFileW(wide(host), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  HANDLE file = create(widen(path));
  if (file == INVALID_HANDLE_VALUE && isNotFound(GetLastError())) {
    auto host = hostPathOf(path);
    if (!host) return {INVALID_HANDLE_VALUE, dos_error::kNotFound};
    file = create(*host);
  }
  if (file == INVALID_HANDLE_VALUE) return {file, dosErrorOf(GetLastError())};
  // A device (CON, NUL, a port) is not a file.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return {INVALID_HANDLE_VALUE, dos_error::kAccessDenied};
  }
  return {file, dos_error::kNone};
}

bool Win32Dos::canOpenForWriting(std::string_view path) {
  // Opened and closed again, untouched: Windows' own answer, for every reason it may have
  // (attributes, permissions, another program holding the file).
  auto [file, error] = openFile(path, OpenMode::Write);
  if (error) return false;
  CloseHandle(file);
  return true;
}

OpenResult Win32Dos::open(std::string_view path, OpenMode mode) {
  auto [file, error] = openFile(path, mode);
  if (error) return {-1, error};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    DWORD failure = GetLastError();
    CloseHandle(file);
    return {-1, dosErrorOf(failure)};
  }
  int handle = nextHandle_++;
  handles_[handle] = {file, mode};
  auto index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return {handle, dos_error::kNone, FileIdentity(info.dwVolumeSerialNumber, index)};
}

void Win32Dos::seek(int handle, std::uint32_t offset) {
  (void)seekFar(handle, offset);
}

bool Win32Dos::seekFar(int handle, std::uint64_t offset) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  it->second.seekError = 0;
  if (to.QuadPart < 0 || !SetFilePointerEx(it->second.file, to, nullptr, FILE_BEGIN)) {
    std::uint16_t error = to.QuadPart < 0 ? 0 : dosErrorOf(GetLastError());
    it->second.seekError = error ? error : std::uint16_t{255};
  }
  return it->second.seekError == 0;
}

// Windows names no holder, but tells whether another program has the file open for writing
// (as an emulator has its disk): then nobody may open it denying writes. A handle of ours that
// writes has denied them already, so nobody else can be writing.
std::optional<std::string> Win32Dos::lockHolder(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || writesFile(it->second.mode)) return std::nullopt;
  std::vector<wchar_t> path(32768);
  DWORD length = GetFinalPathNameByHandleW(it->second.file, path.data(),
                                           static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (length == 0 || length >= path.size()) return std::nullopt;
  HANDLE probe = CreateFileW(path.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return std::nullopt;
  }
  if (GetLastError() == ERROR_SHARING_VIOLATION) return std::string();
  return std::nullopt;
}

std::optional<std::uint64_t> Win32Dos::fileSize(int handle) {
  auto it = handles_.find(handle);
  LARGE_INTEGER size{};
  if (it == handles_.end() || !GetFileSizeEx(it->second.file, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

TransferResult Win32Dos::read(int handle, std::span<std::uint8_t> into) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || !readsFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekError) return {0, it->second.seekError};
  std::size_t done = 0;
  while (done < into.size()) {
    DWORD moved = 0;
    auto ask = static_cast<DWORD>(std::min<std::size_t>(into.size() - done, 1u << 30));
    if (!ReadFile(it->second.file, into.data() + done, ask, &moved, nullptr)) {
      return {done, dosErrorOf(GetLastError())};
    }
    if (moved == 0) break;
    done += moved;
  }
  return {done, dos_error::kNone};
}

TransferResult Win32Dos::write(int handle, std::span<const std::uint8_t> from) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || !writesFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekError) return {0, it->second.seekError};
  HANDLE file = it->second.file;
  // In place only: a block that would reach past the end is not written at all, so a cut
  // TL.COM never grows.
  LARGE_INTEGER zero{}, position{}, size{};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT) || !GetFileSizeEx(file, &size) ||
      position.QuadPart + static_cast<LONGLONG>(from.size()) > size.QuadPart) {
    return {0, dos_error::kNone};
  }
  std::size_t done = 0;
  while (done < from.size()) {
    DWORD moved = 0;
    auto ask = static_cast<DWORD>(std::min<std::size_t>(from.size() - done, 1u << 30));
    if (!WriteFile(file, from.data() + done, ask, &moved, nullptr)) {
      return {done, dosErrorOf(GetLastError())};
    }
    if (moved == 0) break;
    done += moved;
  }
  // Another writer that cut the file between the check and the write has had it grown again.
  LARGE_INTEGER after{};
  if (!GetFileSizeEx(file, &after) || after.QuadPart != size.QuadPart) {
    return {done, dos_error::kSizeChanged};
  }
  return {done, dos_error::kNone};
}

std::uint16_t Win32Dos::flush(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return dos_error::kInvalidHandle;
  if (!writesFile(it->second.mode) || FlushFileBuffers(it->second.file)) {
    return dos_error::kNone;
  }
  std::uint16_t error = dosErrorOf(GetLastError());
  return error ? error : std::uint16_t{255};
}

std::uint16_t Win32Dos::close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return dos_error::kInvalidHandle;
  Open file = it->second;
  handles_.erase(it);
  bool written = writesFile(file.mode);
  // The settings may not have reached the disk unless this succeeds.
  bool failed = written && !FlushFileBuffers(file.file);
  DWORD failure = failed ? GetLastError() : 0;
  if (!CloseHandle(file.file) && written && !failed) {
    failed = true;
    failure = GetLastError();
  }
  if (!failed) return dos_error::kNone;
  std::uint16_t error = dosErrorOf(failure);
  return error ? error : std::uint16_t{255};
}

}  // namespace dz::win32
