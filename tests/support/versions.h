// The TOLVANE versions as the tests walk them: every row of kVersionTable, or the rows that
// have a block, and where a version's block lies. A test that names an offset asks here
// instead of writing the number down.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "target/version.h"

namespace dz::test {

// Every label of kVersionTable, in the table's order.
std::vector<std::string_view> allVersions();
// The labels of the versions that have `block`.
std::vector<std::string_view> versionsWith(Block block);
// The version's row; fails the test for a label the table does not know.
const VersionMap& mapOf(std::string_view version);
// The file offset of the version's block.
std::uint32_t offsetOf(std::string_view version, Block block);

// What the program must know of each version, written down apart from kVersionTable so that
// a mistyped offset there shows: the one place where the tests copy these numbers.
struct ExpectedVersion {
  std::uint16_t fingerprint;
  std::string_view label;
  std::array<std::uint32_t, kBlockCount> offsets;
  std::uint8_t features;
};
extern const std::vector<ExpectedVersion> kExpectedVersions;

}  // namespace dz::test
