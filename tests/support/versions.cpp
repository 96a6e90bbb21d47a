#include "support/versions.h"

#include <gtest/gtest.h>

namespace dz::test {

const std::vector<ExpectedVersion> kExpectedVersions = {
    {0x2C9D, "1.01", {0x207C, 0, 0, 0, 0}, 0},
    {0x38DD, "2.00", {0x2B24, 0, 0, 0, 0}, 0},
    {0x48AD, "2.51", {0x47A1, 0x4661, 0x4654, 0, 0}, 0},
    {0x48CD, "2.50", {0x47C1, 0x4681, 0x4674, 0, 0}, 0},
    {0x6466, "3.00", {0x6284, 0x6144, 0x6108, 0x60F7, 0x6459}, bitOf(Feature::OpeningScreen)},
};

std::vector<std::string_view> allVersions() {
  std::vector<std::string_view> labels;
  for (const KnownVersion& version : kVersionTable) labels.push_back(version.map.label);
  return labels;
}

std::vector<std::string_view> versionsWith(Block block) {
  std::vector<std::string_view> labels;
  for (const KnownVersion& version : kVersionTable) {
    if (version.map.has(block)) labels.push_back(version.map.label);
  }
  return labels;
}

const VersionMap& mapOf(std::string_view version) {
  static const VersionMap kNone{};
  const KnownVersion* known = findVersion(version);
  EXPECT_NE(known, nullptr) << "no version " << version << " in kVersionTable";
  return known ? known->map : kNone;
}

std::uint32_t offsetOf(std::string_view version, Block block) {
  return mapOf(version).offset(block);
}

}  // namespace dz::test
