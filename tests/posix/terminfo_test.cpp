#include "platform/posix/terminfo.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "temp_dir.h"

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
    if (!described.found()) continue;
    int error = 0;
    ASSERT_EQ(setupterm(term, -1, &error), OK) << term;
    // What the library answers for a string: (char*)-1 for a name that is none, nullptr for
    // one the entry lacks; an empty one says nothing either.
    auto expectString = [&](const char* name) {
      const char* value = tigetstr(name);
      bool present = value != nullptr && value != reinterpret_cast<const char*>(-1) && *value;
      EXPECT_EQ(described.string(name),
                present ? std::optional<std::string_view>(value) : std::nullopt)
          << term << " " << name;
    };
    for (int i = 0; strnames[i] != nullptr; ++i) expectString(strnames[i]);
    for (int i = 0; boolnames[i] != nullptr; ++i) {
      EXPECT_EQ(described.flag(boolnames[i]), tigetflag(boolnames[i]) > 0)
          << term << " " << boolnames[i];
    }
    for (const char* extended : {"kDC5", "kUP3", "kLFT", "kNXT7", "Ss", "Se", "E3", "Ms"}) {
      expectString(extended);
    }
    for (const char* extended : {"XT", "AX", "Su", "Tc"}) {
      EXPECT_EQ(described.flag(extended), tigetflag(extended) > 0) << term << " " << extended;
    }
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

// The compiled entry of xterm-256color as the system keeps it; empty where it keeps none.
std::vector<char> systemEntry() {
  for (const char* path : {"/usr/share/terminfo/x/xterm-256color", "/lib/terminfo/x/xterm-256color",
                           "/etc/terminfo/x/xterm-256color"}) {
    std::ifstream in(path, std::ios::binary);
    if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return {};
}

// Copies of a real entry, cut short, with absurd counts and lengths in its headers, and with
// random bytes changed, each in a TERMINFO directory of its own making: none crashes the loader,
// and what it keeps of each is sound. The copy left whole reads as the original.
TEST(TerminalDescription, CorruptedEntriesNeverCrashAndKeepOnlySoundCapabilities) {
  std::vector<char> entry = systemEntry();
  if (entry.empty()) GTEST_SKIP() << "no compiled xterm-256color entry here";
  test::TempDir dir;
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "d");
  const char* saved = std::getenv("TERMINFO");
  std::string savedValue = saved ? saved : "";
  setenv("TERMINFO", dir.path().c_str(), 1);
  auto loadCopy = [&](const std::vector<char>& bytes) {
    std::ofstream(std::filesystem::path(dir.path()) / "d" / "dzcopy",
                  std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return TerminalDescription::load("dzcopy");
  };
  std::vector<std::vector<char>> copies;
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{11}, entry.size() / 3,
                          entry.size() / 2, entry.size() - 1}) {
    copies.emplace_back(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  for (std::size_t at = 2; at < 12; ++at) {  // the counts and sizes of the header
    copies.push_back(entry);
    copies.back()[at] = '\xff';
  }
  std::mt19937 random(27);
  for (int copy = 0; copy < 150; ++copy) {
    copies.push_back(entry);
    for (int change = 0; change < 4; ++change) {
      copies.back()[random() % entry.size()] = static_cast<char>(random());
    }
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    TerminalDescription described = loadCopy(copies[i]);
    for (const auto& [name, value] : described.strings()) {
      EXPECT_FALSE(name.empty()) << "copy " << i;
      EXPECT_FALSE(value.empty()) << "copy " << i << " " << name;
      EXPECT_LE(value.size(), TerminalDescription::kLongestString) << "copy " << i << " " << name;
    }
  }
  TerminalDescription whole = loadCopy(entry);
  if (saved) {
    setenv("TERMINFO", savedValue.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  EXPECT_EQ(whole.strings(), TerminalDescription::load("xterm-256color").strings());
}

TEST(TerminalDescription, DumbTerminalCannotAddressTheCursor) {
  TerminalDescription dumb = TerminalDescription::load("dumb");
  ASSERT_TRUE(dumb.found());
  EXPECT_FALSE(dumb.string("cup").has_value());
}

}  // namespace
}  // namespace dz::posix
