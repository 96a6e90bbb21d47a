#include "platform/posix/described_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/keys.h"

namespace dz::posix {
namespace {

std::string keyOf(const std::vector<KeySequence>& keys, const std::string& bytes) {
  for (const KeySequence& k : keys) {
    if (k.bytes == bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", k.key);
      return hex;
    }
  }
  return "none";
}

TEST(DescribedKeys, FunctionKeysPastTwelveFollowTheEntrysLayout) {
  // An xterm-like entry: twelve function keys for each modifier.
  TerminalDescription xterm({{"kf1", "\x1bOP"},
                             {"kf11", "\x1b[23~"},
                             {"kf13", "\x1b[1;2P"},
                             {"kf25", "\x1b[1;5P"},
                             {"kf37", "\x1b[1;6P"},
                             {"kf49", "\x1b[1;3P"},
                             {"kf58", "\x1b[21;3~"},
                             {"kf60", "\x1b[24;3~"},
                             {"kcbt", "\x1b[Z"},
                             {"kPRV5", "\x1b[5;5~"}},
                            {}, {});
  auto keys = describedKeys(xterm);
  EXPECT_EQ(keyOf(keys, "\x1bOP"), "3B00");
  EXPECT_EQ(keyOf(keys, "\x1b[23~"), "none");
  EXPECT_EQ(keyOf(keys, "\x1b[1;2P"), "5400");
  EXPECT_EQ(keyOf(keys, "\x1b[1;5P"), "5E00");
  EXPECT_EQ(keyOf(keys, "\x1b[1;6P"), "5E00");
  EXPECT_EQ(keyOf(keys, "\x1b[1;3P"), "6800");
  EXPECT_EQ(keyOf(keys, "\x1b[21;3~"), "7100");
  EXPECT_EQ(keyOf(keys, "\x1b[24;3~"), "none");
  EXPECT_EQ(keyOf(keys, "\x1b[Z"), "0F00");
  EXPECT_EQ(keyOf(keys, "\x1b[5;5~"), "8400");
  // A VT220-like entry (rxvt, the Linux console): F11 to F20 are Shift with F1 to F10.
  TerminalDescription vt220(
      {{"kf11", "\x1b[23~"}, {"kf13", "\x1b[25~"}, {"kf20", "\x1b[34~"}, {"kf23", "\x1b[11^"}}, {},
      {});
  keys = describedKeys(vt220);
  EXPECT_EQ(keyOf(keys, "\x1b[23~"), "5400");
  EXPECT_EQ(keyOf(keys, "\x1b[25~"), "5600");
  EXPECT_EQ(keyOf(keys, "\x1b[34~"), "5D00");
  EXPECT_EQ(keyOf(keys, "\x1b[11^"), "none");
  // Twelve for each modifier in other forms: SS3 with the modifier alone, and SCO's letters.
  TerminalDescription ss3({{"kf11", "\x1b[23~"}, {"kf13", "\x1bO2P"}, {"kf25", "\x1bO5P"}}, {}, {});
  keys = describedKeys(ss3);
  EXPECT_EQ(keyOf(keys, "\x1b[23~"), "none");
  EXPECT_EQ(keyOf(keys, "\x1bO2P"), "5400");
  EXPECT_EQ(keyOf(keys, "\x1bO5P"), "5E00");
  TerminalDescription sco({{"kf4", "\x1b[P"}, {"kf11", "\x1b[W"}, {"kf13", "\x1b[Y"}}, {}, {});
  keys = describedKeys(sco);
  EXPECT_EQ(keyOf(keys, "\x1b[P"), "3E00");
  EXPECT_EQ(keyOf(keys, "\x1b[W"), "none");
  EXPECT_EQ(keyOf(keys, "\x1b[Y"), "5400");
  // An entry that stops at F12 has F11 and F12 of their own.
  TerminalDescription screen({{"kf11", "\x1b[23~"}, {"kf12", "\x1b[24~"}}, {}, {});
  EXPECT_EQ(keyOf(describedKeys(screen), "\x1b[23~"), "none");
}

// The program keeps the cursor keys in normal mode, where they send CSI: an entry's SS3 arrows
// (application mode) would turn PuTTY's Ctrl with an arrow into the arrow.
TEST(DescribedKeys, ApplicationModeArrowsAreLeftOut) {
  TerminalDescription xterm(
      {{"kcuu1", "\x1bOA"}, {"kcub1", "\x1bOD"}, {"kcuf1", "\x1b[C"}, {"kLFT5", "\x1b[1;5D"}}, {},
      {});
  auto keys = describedKeys(xterm);
  EXPECT_EQ(keyOf(keys, "\x1bOA"), "none");
  EXPECT_EQ(keyOf(keys, "\x1bOD"), "none");
  EXPECT_EQ(keyOf(keys, "\x1b[C"), "4D00");
  EXPECT_EQ(keyOf(keys, "\x1b[1;5D"), "7300");
}

TEST(DescribedKeys, MissingEntryGivesNothing) {
  EXPECT_TRUE(describedKeys(TerminalDescription::load("no-such-terminal-anywhere")).empty());
}

}  // namespace
}  // namespace dz::posix
