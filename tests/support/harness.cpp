#include "support/harness.h"

#include <gtest/gtest.h>

#include "sample_file.h"
#include "shell/program.h"

namespace dz::test {

std::vector<std::uint8_t> sampleFile(std::string_view version) {
  auto file = sample::buildSampleFile(version);
  EXPECT_TRUE(file.has_value()) << "no sample for version " << version;
  return file.value_or(std::vector<std::uint8_t>{});
}

Rig::Rig(std::string_view version, std::uint16_t crtPort) : machine_(crtPort) {
  machine_.dos.setCurrentDirectory('A', "");
  machine_.dos.setCurrentDirectory('E', "WORK");
  machine_.dos.setCurrentDirectory('D', "UTIL");
  machine_.dos.setCurrentDrive('D');
  if (!version.empty()) {
    original_ = sampleFile(version);
    machine_.dos.addFile(kTargetPath, original_);
  }
}

Outcome Rig::run(std::optional<std::string_view> argument) {
  Machine machine = machine_.machine();
  Outcome outcome;
  try {
    RunEnd end = runDudazavu(machine, argument);
    outcome.exitCode = end.status;
    outcome.closing = std::move(end.closing);
  } catch (const KeysExhausted&) {
    outcome.keysRanOut = true;
  }
  return outcome;
}

}  // namespace dz::test
