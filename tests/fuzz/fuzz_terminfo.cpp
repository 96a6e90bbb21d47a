// Any bytes as a compiled terminal entry, read from a scratch TERMINFO directory through the
// tinfo library as the program reads its own terminal's entry: the loader never fails, and
// what it keeps is sound (named capabilities of a bounded length).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/described_keys.h"
#include "platform/posix/renderer.h"
#include "platform/posix/terminfo.h"

namespace {

// The entry's file, in a directory made once per process and named by TERMINFO.
std::filesystem::path entryFile() {
  static const std::filesystem::path file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dz-terminfo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    setenv("TERMINFO", pattern.c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(pattern) / "d");
    return std::filesystem::path(pattern) / "d" / "dzfuzz";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(entryFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  dz::posix::TerminalDescription description = dz::posix::TerminalDescription::load("dzfuzz");
  for (const auto& [name, value] : description.strings()) {
    if (name.empty() || value.empty() ||
        value.size() > dz::posix::TerminalDescription::kLongestString) {
      __builtin_trap();
    }
  }
  (void)dz::posix::abilitiesOf(description);
  (void)dz::posix::describedKeys(description);
  return 0;
}
