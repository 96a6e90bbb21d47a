// Any text as a path, from any current drive and directory: the result starts with the drive,
// a colon and a backslash, keeps no component longer than twelve characters beyond what the
// current directory gave, and the file-name position lies just past a backslash.
#include <cstdint>
#include <string>

#include "platform/memory/memory_machine.h"
#include "target/target_file.h"

namespace {

bool componentsWithinLimit(const std::string& path, std::size_t from) {
  std::size_t length = 0;
  for (std::size_t i = from; i < path.size(); ++i) {
    length = path[i] == '\\' ? 0 : length + 1;
    if (length > 12) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  dz::MemoryDos dos;
  char drive = static_cast<char>('A' + data[0] % 26);
  // The current directory as DOS would report it: components of one to eight letters.
  std::string current;
  for (int i = 0; i < data[1] % 4; ++i) current += (i ? "\\" : "") + std::string(1 + i * 2, 'D');
  dos.setCurrentDirectory(drive, current);
  dos.setCurrentDrive(drive);

  std::string source(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string path;
  std::optional<std::size_t> fileName = dz::canonicalizePath(dos, path, source);
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') __builtin_trap();
  // The drive is 0x40 plus the low five bits of the character before the colon.
  if (path[0] < '@' || path[0] > '_') __builtin_trap();
  if (!fileName) return 0;
  if (*fileName > path.size() || path[*fileName - 1] != '\\') __builtin_trap();
  std::size_t own = path.find(current) == 3 ? 3 + current.size() : 3;
  if (!componentsWithinLimit(path, own)) __builtin_trap();
  return 0;
}
