// Any text as a settings file, imported into a sample TL.COM of the version the first byte
// picks: no crash, every byte outside the version's blocks and the file's length stay, an
// error writes nothing, and importing the same text again changes nothing more.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "sample_file.h"
#include "settings_text/commands.h"
#include "target/version.h"

namespace {

struct QuietConsole final : dz::settings::Console {
  void out(std::string_view) override {}
  void error(std::string_view) override {}
};

constexpr std::string_view kPath = "C:\\TL.COM";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const dz::KnownVersion& version = dz::kVersionTable[data[0] % dz::kVersionTable.size()];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  dz::MemoryDos dos;
  dos.setCurrentDirectory('C', "");
  dos.setCurrentDrive('C');
  const std::vector<std::uint8_t> original = *dz::sample::buildSampleFile(version.map.label);
  dos.addFile(kPath, original);
  QuietConsole console;

  int status = dz::settings::importSettings(dos, console, std::nullopt, "fuzz.toml", text, false);
  const std::vector<std::uint8_t> once = dos.contents(kPath);
  if (once.size() != original.size()) __builtin_trap();
  for (std::uint32_t i = 0; i < original.size(); ++i) {
    if (once[i] != original[i] && !dz::sample::insideBlock(version.map, i)) __builtin_trap();
  }
  if (status != 0) {
    if (once != original || dos.writes() != 0) __builtin_trap();
    return 0;
  }
  int writes = dos.writes();
  if (dz::settings::importSettings(dos, console, std::nullopt, "fuzz.toml", text, false) != 0 ||
      dos.writes() != writes || dos.contents(kPath) != once) {
    __builtin_trap();
  }
  return 0;
}
