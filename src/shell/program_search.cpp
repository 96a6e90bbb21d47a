#include "shell/program_search.h"

#include <array>

#include "target/version.h"

namespace dz {

std::vector<FoundProgram> recognisedPrograms(Dos& dos, const std::vector<std::string>& paths) {
  std::vector<FoundProgram> found;
  for (const std::string& path : paths) {
    OpenResult file = dos.open(path, OpenMode::Read);
    if (file.error != dos_error::kNone) continue;
    std::array<std::uint8_t, kHeaderSize> header{};
    dos.seek(file.handle, 0);
    TransferResult read = dos.read(file.handle, header);
    (void)dos.close(file.handle);
    if (read.error != dos_error::kNone || read.count != header.size()) continue;
    if (const KnownVersion* version = findVersion(fingerprintOf(header))) {
      found.push_back({path, version->map.label});
    }
  }
  return found;
}

std::string directoryOf(std::string_view path) {
  std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return std::string(path);
  // The root keeps its backslash: "C:" alone would be the drive's current directory.
  return std::string(path.substr(0, slash == 2 ? 3 : slash));
}

}  // namespace dz
