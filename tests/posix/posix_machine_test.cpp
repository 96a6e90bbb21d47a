#include "platform/posix/posix_machine.h"

#include <gtest/gtest.h>

namespace dz::posix {
namespace {

TEST(CursorAddressing, TerminalsThatCannotMoveTheCursorAreRefused) {
  TerminalDescription withoutCup({{"clear", "\x1b[H\x1b[2J"}}, {}, {});
  auto refusal = cursorAddressingRefusal("glass", withoutCup);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            "the terminal (TERM=glass) cannot move the cursor; run dudazavu in one that "
            "can, such as xterm");
  // dumb is refused even where no entry describes it.
  EXPECT_TRUE(cursorAddressingRefusal("dumb", TerminalDescription()));
  EXPECT_TRUE(cursorAddressingRefusal("dumb", TerminalDescription::load("dumb")));
}

TEST(CursorAddressing, KnownAndUnknownTerminalsThatMayMoveItAreAccepted) {
  EXPECT_FALSE(
      cursorAddressingRefusal("xterm-256color", TerminalDescription::load("xterm-256color")));
  // Without an entry nothing is known; the built-in sequences are tried.
  EXPECT_FALSE(cursorAddressingRefusal("no-such-terminal", TerminalDescription()));
  EXPECT_FALSE(cursorAddressingRefusal("", TerminalDescription()));
}

}  // namespace
}  // namespace dz::posix
