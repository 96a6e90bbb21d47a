#include "platform/posix/terminfo.h"

#include <gtest/gtest.h>

namespace dz::posix {
namespace {

TEST(TerminalDescription, ReadsStandardAndExtendedCapabilitiesOfAnEntry) {
  TerminalDescription xterm = TerminalDescription::load("xterm-256color");
  ASSERT_TRUE(xterm.found());
  EXPECT_EQ(xterm.string("kf1"), "\x1bOP");
  EXPECT_EQ(xterm.string("kDC5"), "\x1b[3;5~");
  EXPECT_TRUE(xterm.string("cup").has_value());
  EXPECT_TRUE(xterm.flag("bce"));
  EXPECT_TRUE(xterm.flag("XT"));  // an extended flag
  EXPECT_FALSE(xterm.flag("kDC5"));
  EXPECT_EQ(xterm.number("colors"), 256);
  EXPECT_FALSE(xterm.string("no-such-capability").has_value());
}

TEST(TerminalDescription, MissingOrEmptyNamesDescribeNothing) {
  for (const char* term : {"", "no-such-terminal-anywhere", "../../etc/passwd"}) {
    TerminalDescription none = TerminalDescription::load(term);
    EXPECT_FALSE(none.found()) << term;
    EXPECT_TRUE(none.strings().empty()) << term;
    EXPECT_FALSE(none.flag("bce")) << term;
  }
}

TEST(TerminalDescription, DumbTerminalCannotAddressTheCursor) {
  TerminalDescription dumb = TerminalDescription::load("dumb");
  ASSERT_TRUE(dumb.found());
  EXPECT_FALSE(dumb.string("cup").has_value());
}

}  // namespace
}  // namespace dz::posix
