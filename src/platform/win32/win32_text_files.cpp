#include "platform/host.h"

#include <windows.h>

#include <vector>

#include "platform/win32/host_names.h"

namespace dz::host {

using win32::widen;

namespace {

std::string reason(DWORD error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string out;
  for (DWORD i = 0; i < size; ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') continue;
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  LocalFree(text);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out.empty() ? "Windows error " + std::to_string(error) : out;
}

HANDLE openFile(const std::string& path, DWORD access, DWORD disposition,
                DWORD share = FILE_SHARE_READ) {
  std::u16string wide = widen(path);
  return CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), access, share, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::optional<std::string> readTextFile(const std::string& path, std::string& whyNot) {
  bool standardInput = path == "-";
  HANDLE file =
      standardInput ? GetStdHandle(STD_INPUT_HANDLE) : openFile(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    whyNot = reason(GetLastError());
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
      // A pipe whose writer has finished ends this way.
      if (GetLastError() != ERROR_BROKEN_PIPE) whyNot = reason(GetLastError());
      break;
    }
    if (n == 0) break;
    text.append(chunk, n);
    if (text.size() > kTextFileLimit) {
      whyNot = "larger than a settings file can be";
      break;
    }
  }
  if (!standardInput) CloseHandle(file);
  if (!whyNot.empty()) return std::nullopt;
  return text;
}

namespace {

// The file that a symbolic link names, which is replaced in its place: the link stays. The
// path itself where it is no link; nothing, with the reason, for a link to a missing file.
std::optional<std::string> linkedFile(const std::string& path, std::string& whyNot) {
  std::u16string wide = widen(path);
  DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    whyNot = "it is a symbolic link to a file that does not exist; name that file instead";
    return std::nullopt;
  }
  std::vector<wchar_t> buffer(32768);
  DWORD size = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (size == 0 || size >= buffer.size()) {
    whyNot = reason(error);
    return std::nullopt;
  }
  std::u16string final(reinterpret_cast<const char16_t*>(buffer.data()), size);
  if (final.starts_with(u"\\\\?\\")) final.erase(0, 4);
  std::optional<std::string> named = win32::narrow(final);
  if (!named) whyNot = "the file it links to has a name that DOS cannot spell";
  return named;
}

}  // namespace

bool writeTextFile(const std::string& path, std::string_view text, bool replace,
                   std::string& whyNot) {
  // A file that is replaced stays whole until its successor is: the new text goes into a file
  // beside it, which then takes its name. A new file that could not be written whole goes
  // again, as a cut settings text would still import what it holds.
  std::optional<std::string> target = replace ? linkedFile(path, whyNot) : path;
  if (!target) return false;
  std::string written =
      replace ? *target + "." + std::to_string(GetCurrentProcessId()) + ".new" : path;
  HANDLE file = openFile(written, GENERIC_WRITE, CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    whyNot =
        error == ERROR_FILE_EXISTS && !replace ? "it exists (--force replaces it)" : reason(error);
    return false;
  }
  DWORD error = 0;
  std::size_t done = 0;
  while (error == 0 && done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) ||
        n == 0) {
      error = GetLastError();
    }
    done += n;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  CloseHandle(file);
  std::u16string from = widen(written);
  if (error == 0 && replace) {
    std::u16string to = widen(*target);
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.c_str()),
                     reinterpret_cast<const wchar_t*>(to.c_str()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = GetLastError();
    }
  }
  if (error == 0) return true;
  whyNot = reason(error);
  DeleteFileW(reinterpret_cast<const wchar_t*>(from.c_str()));
  return false;
}

bool sameHostFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = openFile(path, 0, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return identity(a, ia) && identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace dz::host
