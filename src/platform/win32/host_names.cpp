#include "platform/win32/host_names.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/machine.h"

namespace dz::win32 {

namespace {

struct ErrorClass {
  std::uint32_t windowsError;
  std::uint16_t dosError;
};

constexpr std::array<ErrorClass, 27> kErrorClasses = {{
    {2, dos_error::kNotFound},         // ERROR_FILE_NOT_FOUND
    {3, dos_error::kNotFound},         // ERROR_PATH_NOT_FOUND
    {15, dos_error::kNotFound},        // ERROR_INVALID_DRIVE
    {18, dos_error::kNotFound},        // ERROR_NO_MORE_FILES
    {53, dos_error::kNotFound},        // ERROR_BAD_NETPATH
    {67, dos_error::kNotFound},        // ERROR_BAD_NET_NAME
    {123, dos_error::kNotFound},       // ERROR_INVALID_NAME
    {161, dos_error::kNotFound},       // ERROR_BAD_PATHNAME
    {206, dos_error::kNotFound},       // ERROR_FILENAME_EXCED_RANGE
    {4, dos_error::kTooManyOpen},      // ERROR_TOO_MANY_OPEN_FILES
    {5, dos_error::kAccessDenied},     // ERROR_ACCESS_DENIED
    {16, dos_error::kAccessDenied},    // ERROR_CURRENT_DIRECTORY
    {19, dos_error::kAccessDenied},    // ERROR_WRITE_PROTECT
    {32, dos_error::kAccessDenied},    // ERROR_SHARING_VIOLATION
    {33, dos_error::kAccessDenied},    // ERROR_LOCK_VIOLATION
    {36, dos_error::kAccessDenied},    // ERROR_SHARING_BUFFER_EXCEEDED
    {65, dos_error::kAccessDenied},    // ERROR_NETWORK_ACCESS_DENIED
    {82, dos_error::kAccessDenied},    // ERROR_CANNOT_MAKE
    {83, dos_error::kAccessDenied},    // ERROR_FAIL_I24
    {108, dos_error::kAccessDenied},   // ERROR_DRIVE_LOCKED
    {132, dos_error::kAccessDenied},   // ERROR_SEEK_ON_DEVICE
    {158, dos_error::kAccessDenied},   // ERROR_NOT_LOCKED
    {167, dos_error::kAccessDenied},   // ERROR_LOCK_FAILED
    {267, dos_error::kAccessDenied},   // ERROR_DIRECTORY
    {1920, dos_error::kAccessDenied},  // ERROR_CANT_ACCESS_FILE
    {1921, dos_error::kNotFound},      // ERROR_CANT_RESOLVE_FILENAME
    {0, dos_error::kNone},
}};

}  // namespace

std::uint16_t dosErrorOf(std::uint32_t windowsError) {
  for (const ErrorClass& c : kErrorClasses) {
    if (c.windowsError == windowsError) return c.dosError;
  }
  // Shown as "unexpected" with its number, which must not be mistaken for a named failure
  // (13 is ERROR_INVALID_DATA, 24 ERROR_BAD_LENGTH) or the program's own 100 and 101.
  constexpr std::array<std::uint32_t, 5> kTaken = {2, 13, 24, 100, 101};
  bool taken = std::find(kTaken.begin(), kTaken.end(), windowsError) != kTaken.end();
  return static_cast<std::uint16_t>(windowsError < 256 && !taken ? windowsError : 255);
}

std::u16string widen(std::string_view dosText) {
  std::u16string out;
  out.reserve(dosText.size());
  for (char c : dosText) {
    auto b = static_cast<std::uint8_t>(c);
    out += b < 0x80 ? static_cast<char16_t>(b) : static_cast<char16_t>(cp437::kGlyphs[b]);
  }
  return out;
}

std::optional<std::string> narrow(std::u16string_view hostText) {
  std::string out;
  out.reserve(hostText.size());
  for (char16_t c : hostText) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (auto b = cp437::byteFor(c); b && *b >= 0x80) {
      out += static_cast<char>(*b);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string utf8(std::u16string_view hostText) {
  std::string out;
  for (std::size_t i = 0; i < hostText.size(); ++i) {
    char32_t c = hostText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < hostText.size() && hostText[i + 1] >= 0xDC00 &&
        hostText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (hostText[++i] - 0xDC00);
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      cp437::appendUtf8(out, c);
    }
  }
  return out;
}

namespace {

bool sameDos(std::string_view a, std::string_view b) {
  return dosUpper(a) == dosUpper(b);
}

// The names without a short name of their own, which the alias rule spells among themselves.
DirectorySpelling aliasSpelling(const std::vector<ListedName>& listing) {
  std::vector<std::string> names;
  for (const ListedName& n : listing) {
    if (n.shortName.empty()) names.push_back(utf8(n.name));
  }
  return DirectorySpelling(std::move(names));
}

}  // namespace

std::string dosNameIn(const std::vector<ListedName>& listing, std::u16string_view name) {
  for (const ListedName& n : listing) {
    if (n.name == name && !n.shortName.empty()) {
      if (auto s = narrow(n.shortName)) return dosUpper(*s);
    }
  }
  std::string host = utf8(name);
  if (auto spelled = aliasSpelling(listing).dosName(host)) return *spelled;
  return DirectorySpelling({host}).dosName(host).value_or(dosUpper(host));
}

std::string newDosNameIn(const std::vector<ListedName>& listing, std::u16string_view name) {
  std::vector<std::string> names;
  for (const ListedName& n : listing) {
    names.push_back(utf8(n.name));
    if (!n.shortName.empty()) names.push_back(utf8(n.shortName));
  }
  return DirectorySpelling(std::move(names)).newName(utf8(name));
}

std::optional<std::u16string> hostNameIn(const std::vector<ListedName>& listing,
                                         std::string_view dosName) {
  for (const ListedName& n : listing) {
    auto s = narrow(n.shortName);
    if (!n.shortName.empty() && s && sameDos(*s, dosName)) return n.name;
  }
  auto host = aliasSpelling(listing).hostName(dosName);
  if (!host) return std::nullopt;
  for (const ListedName& n : listing) {
    if (n.shortName.empty() && utf8(n.name) == *host) return n.name;
  }
  return std::nullopt;
}

}  // namespace dz::win32
