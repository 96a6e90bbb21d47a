// Any text as an emulator's configuration: reading it never fails hard, a failure keeps no
// mount, and every mount names a drive letter, its line within the text, and a folder or the
// images it needs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dosbox_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  dz::ConfigReading reading = dz::readDosboxConfig(text);
  if (!reading.failure.empty() && !reading.mounts.empty()) std::abort();
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const dz::ConfigMount& mount : reading.mounts) {
    if (mount.drive < 1 || mount.drive > 26) std::abort();
    if (mount.line < 1 || mount.line > lines) std::abort();
    bool unmount = mount.kind == dz::ConfigMount::Kind::Unmount;
    if (unmount != mount.paths.empty()) std::abort();
    if (mount.kind == dz::ConfigMount::Kind::Folder && mount.paths.size() != 1) std::abort();
  }
  return 0;
}
