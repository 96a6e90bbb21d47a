// Seeded random key runs over the whole program, on sound and on damaged files of every
// version: whatever arrives, only the bytes of the version's blocks may change, the file
// keeps its length, nothing is created, a transfer's source is never touched, and the run
// ends with a status the program can give.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "sample_file.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/versions.h"
#include "target/version.h"

namespace dz {
namespace {

constexpr std::string_view kSourcePath = "A:\\TL.COM";

struct Damage {
  std::string name;
  std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t>, const VersionMap&, std::mt19937&);
  Block block = Block::PrinterCodes;
  bool perBlock = false;
};

std::vector<std::uint8_t> sound(std::vector<std::uint8_t> f, const VersionMap&, std::mt19937&) {
  return f;
}

// The file cut at the start of a block (even seeds) or inside it (odd seeds).
Damage cutAt(Block block) {
  return {"cut at or inside block " + std::to_string(static_cast<int>(block)), sound, block, true};
}

std::vector<std::uint8_t> randomBlocks(std::vector<std::uint8_t> f, const VersionMap& map,
                                       std::mt19937& rng) {
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    for (std::uint32_t i = 0; map.offsets[b] && i < kBlockSizes[b]; ++i) {
      f[map.offsets[b] + i] = static_cast<std::uint8_t>(rng());
    }
  }
  return f;
}

std::vector<std::uint8_t> wildCounts(std::vector<std::uint8_t> f, const VersionMap& map,
                                     std::mt19937& rng) {
  for (std::uint32_t slot = 0; slot < 5; ++slot) {
    f[map.offset(Block::PrinterCodes) + 8 * slot] = static_cast<std::uint8_t>(8 + rng() % 248);
  }
  return f;
}

std::vector<std::uint8_t> macrosWithoutTerminator(std::vector<std::uint8_t> f,
                                                  const VersionMap& map, std::mt19937&) {
  if (!map.has(Block::Macros)) return f;
  std::fill_n(f.begin() + map.offset(Block::Macros), 320, std::uint8_t{'m'});
  return f;
}

std::vector<std::uint8_t> macroKeysOutOfOrder(std::vector<std::uint8_t> f, const VersionMap& map,
                                              std::mt19937&) {
  if (!map.has(Block::Macros)) return f;
  std::swap(f[map.offset(Block::Macros) + 1], f[map.offset(Block::Macros) + 4]);
  return f;
}

// Keys a user might press anywhere, weighted towards what moves through the editors.
std::vector<std::uint16_t> randomKeys(std::mt19937& rng, std::size_t count) {
  using test::keyOf;
  static const std::vector<std::uint16_t> common = {
      keyOf('1'),     keyOf('2'),      keyOf('3'),    keyOf('4'),      keyOf('C'),
      keyOf('c'),     keyOf('S'),      keyOf('X'),    keyOf('Y'),      keyOf('y'),
      keyOf('N'),     keyOf('E'),      keyOf('H'),    keyOf('B'),      keyOf('D'),
      keyOf('M'),     keyOf(' '),      keyOf('0'),    keyOf('F'),      keyOf('-'),
      key::kEnter,    key::kEsc,       key::kUp,      key::kDown,      key::kLeft,
      key::kRight,    key::kIns,       key::kDel,     key::kBackspace, key::kCtrlBackspace,
      key::kCtrlLeft, key::kCtrlRight, key::kCtrlEnd, key::kCtrlHome,  key::kTab,
      key::kF1,       key::kCtrl2,     key::kHome,    key::kEnd,       key::kPgDn,
  };
  std::vector<std::uint16_t> keys;
  while (keys.size() < count) {
    auto roll = static_cast<std::uint32_t>(rng() % 100);
    if (roll < 80) {
      keys.push_back(common[rng() % common.size()]);
    } else if (roll < 88) {
      keys.push_back(key::keypad(static_cast<std::uint8_t>(rng())));
    } else if (roll < 95) {
      for (std::uint16_t k : test::typed(kSourcePath)) keys.push_back(k);
    } else if (roll < 99) {
      keys.push_back(keyOf(static_cast<char>(0x20 + rng() % 95)));
    } else {
      keys.push_back(key::kAltX);
    }
  }
  return keys;
}

bool wellFormedMacros(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
  std::size_t at = offset;
  std::size_t end = offset + 320;
  for (int k = 0; k < 10; ++k) {
    if (at + 2 > end || file[at] != 0 || file[at + 1] != 0x5E + k) return false;
    at += 2;
    while (at < end && file[at] != 0) ++at;
    if (at >= end) return false;
    ++at;
  }
  return at + 2 <= end && file[at] == 0 && file[at + 1] == 0;
}

void checkRun(std::string_view version, const Damage& damage, std::uint32_t seed) {
  const VersionMap& map = findVersion(version)->map;
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> file = damage.apply(test::sampleFile(version), map, rng);
  if (damage.perBlock) {
    std::uint32_t cut = map.offset(damage.block) + (seed % 2 ? blockSize(damage.block) / 2 : 0);
    file.resize(cut);
  }
  std::vector<std::uint8_t> source = test::sampleFile(seed % 3 ? "3.00" : "2.51");

  test::Rig rig("");
  rig.dos().addFile(test::kTargetPath, file);
  rig.dos().addFile(kSourcePath, source);
  std::vector<std::uint16_t> keys = randomKeys(rng, 300);
  for (std::uint16_t k : keys) rig.keys().press(k);

  SCOPED_TRACE("version " + std::string(version) + ", " + damage.name + ", seed " +
               std::to_string(seed));
  test::Outcome outcome = rig.run();
  std::vector<std::uint8_t> after = rig.dos().contents(test::kTargetPath);

  if (!outcome.keysRanOut) {
    static const int allowed[] = {0, 2, 13, 24, 100, 101};
    EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), outcome.exitCode),
              std::end(allowed))
        << "exit code " << outcome.exitCode;
  }
  ASSERT_EQ(after.size(), file.size());
  for (std::uint32_t i = 0; i < file.size(); ++i) {
    if (!sample::insideBlock(map, i)) {
      ASSERT_EQ(after[i], file[i]) << "byte at 0x" << std::hex << i << " outside every block";
    }
  }
  EXPECT_EQ(rig.dos().paths(),
            (std::vector<std::string>{std::string(kSourcePath), std::string(test::kTargetPath)}));
  EXPECT_EQ(rig.dos().contents(kSourcePath), source);
  EXPECT_EQ(rig.dos().openFiles(), 0);
  if (map.has(Block::Macros) && file.size() >= map.offset(Block::Macros) + 320u &&
      wellFormedMacros(file, map.offset(Block::Macros))) {
    EXPECT_TRUE(wellFormedMacros(after, map.offset(Block::Macros)));
  }
}

class RandomKeysTest : public ::testing::TestWithParam<std::string_view> {};

TEST_P(RandomKeysTest, NothingOutsideTheBlocksEverChanges) {
  std::string_view version = GetParam();
  const VersionMap& map = findVersion(version)->map;
  std::vector<Damage> damages = {
      {"sound file", sound},
      {"random bytes in every block", randomBlocks},
      {"printer count bytes above 7", wildCounts},
      {"macro block without terminator", macrosWithoutTerminator},
      {"macro keys out of order", macroKeysOutOfOrder},
  };
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    if (map.offsets[b]) damages.push_back(cutAt(static_cast<Block>(b)));
  }
  for (const Damage& damage : damages) {
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
      checkRun(version, damage, seed);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RandomKeysTest, ::testing::ValuesIn(test::allVersions()));

}  // namespace
}  // namespace dz
