/*
 * Checks terminal descriptions against entries of the system's terminfo database. Some tests
 * compare with fixed values of well-known entries, while the broadest loads an entry both ways and
 * compares each answer with the one curses gives. That comparison leans on curses' global current
 * terminal, which has to be set up for the same name before a query and released after it.
 */
#include "platform/posix/terminfo.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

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
  // The entry does hold kDC5, but as a string, so asking for it as a flag gives false.
  EXPECT_FALSE(xterm.flag("kDC5"));
  EXPECT_EQ(xterm.number("colors"), 256);
  EXPECT_FALSE(xterm.string("no-such-capability").has_value());
}

// The entry, read in place, gives every capability as the library gives it when asked by name.
TEST(TerminalDescription, EveryCapabilityIsWhatTheLibraryAnswers) {
  for (const char* term :
       {"xterm-256color", "rxvt-unicode-256color", "linux", "screen-256color", "konsole", "st"}) {
    TerminalDescription described = TerminalDescription::load(term);
    // Which entries are installed differs between machines, so one that is not found is passed
    // over.
    if (!described.found()) continue;
    int error = 0;
    // Makes this entry the current terminal, which tigetstr and tigetflag read below.
    ASSERT_EQ(setupterm(term, -1, &error), OK) << term;
    // What the library answers for a string: (char*)-1 for a name that is none, nullptr for
    // one the entry lacks.
    auto expectString = [&](const char* name) {
      const char* value = tigetstr(name);
      bool present = value != nullptr && value != reinterpret_cast<const char*>(-1);
      EXPECT_EQ(described.string(name),
                present ? std::optional<std::string_view>(value) : std::nullopt)
          << term << " " << name;
    };
    for (int i = 0; strnames[i] != nullptr; ++i) expectString(strnames[i]);
    for (int i = 0; boolnames[i] != nullptr; ++i) {
      // tigetflag gives -1 for a name that is no flag and 0 for one the entry lacks; both count as
      // false.
      EXPECT_EQ(described.flag(boolnames[i]), tigetflag(boolnames[i]) > 0)
          << term << " " << boolnames[i];
    }
    for (const char* extended : {"kDC5", "kUP3", "kLFT", "kNXT7", "Ss", "Se", "E3", "Ms"}) {
      expectString(extended);
    }
    for (const char* extended : {"XT", "AX", "Su", "Tc"}) {
      EXPECT_EQ(described.flag(extended), tigetflag(extended) > 0) << term << " " << extended;
    }
    // Each setupterm above allocates a terminal, so it is freed before the next name.
    del_curterm(cur_term);
  }
}

TEST(TerminalDescription, MissingOrEmptyNamesDescribeNothing) {
  // A name with slashes must not be followed as a path out of the database.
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
