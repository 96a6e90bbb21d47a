// The Windows build in Wine's console, which draws on a pseudo-terminal that libvterm reads
// back. Runs when DZ_WINDOWS_PROGRAM names the built dudazavu.exe (scripts/test sets it, in a
// Wine prefix of its own); skipped otherwise.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("DZ_WINDOWS_PROGRAM");
    if (!program || !*program) GTEST_SKIP() << "DZ_WINDOWS_PROGRAM names no Windows build";
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
    program_ = program;
    dir_.write("TL.COM", *sample::buildSampleFile("3.00"));
  }
  // Wine's console in a terminal of 80 x 25; the working directory is Wine's drive Z:.
  Launch launch(std::vector<std::string> args = {}) const {
    args.insert(args.begin(), program_);
    return {std::move(args), {{"WINEDEBUG", "-all"}}, dir_.path(), 25, 80};
  }

  static Surroundings wine() {
    Surroundings around;
    around.program = "wine";
    return around;
  }

  std::string program_;
  TempDir dir_;
};

using Shows = std::function<bool(const VtScreen&)>;

bool showsMenu(const VtScreen& s) {
  return s.text(14, 2, 15) == "Configure What:";
}

// Wine's console takes the terminal's input (raw, no echo) only once the program first asks
// for a key, a moment after the screen is drawn; a key typed before that would be lost.
bool readyForKeys(PtySession& session, const Shows& drawn = showsMenu) {
  return session.waitFor([&](const VtScreen& s) {
    return drawn(s) && (session.modes().c_lflag & (ICANON | ECHO)) == 0;
  });
}

// The cursor where the program leaves it once it has answered a key.
Shows cursorAt(int row, int col) {
  return [=](const VtScreen& s) { return s.cursorRow() == row && s.cursorCol() == col; };
}

// The printer codes editor's mark of the selected code, on that code's row alone.
Shows selectedOn(int row, int other) {
  return [=](const VtScreen& s) {
    return s.row(row).find("New Codes:") != std::string::npos &&
           s.row(other).find("New Codes:") == std::string::npos;
  };
}

TEST_F(WineConsole, OpensTheMainMenuOnASampleAndLeavesWithAltX) {
  auto before = readHostFile(dir_ / "TL.COM");
  PtySession session(launch(), wine());
  ASSERT_TRUE(readyForKeys(session)) << session.screen().dump();
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(0, 0, 3), "╔══") << s.dump();
  EXPECT_EQ(s.cell(0, 0).fg, indexed(3));  // brown frame, attribute 0x06
  EXPECT_EQ(s.text(1, 12, 49), "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY");
  EXPECT_EQ(s.cell(1, 12).fg, indexed(9));
  EXPECT_EQ(s.row(4),
            "║                 4 - Set colors                                               ║");
  // The working directory on Wine's drive Z:, spelled in DOS.
  std::string configuring = s.row(13);
  EXPECT_EQ(configuring.find("║ Configuring: Z:\\TMP\\"), 0u) << configuring;
  EXPECT_NE(configuring.find("\\TL.COM  Ver: 3.00"), std::string::npos) << configuring;

  session.send("\x1bx");
  Finish end = session.finish();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(s.text(0, 0, 45), "Good-Bye from TOLVANE configuration utility ☻") << s.dump();
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), before);
}

TEST_F(WineConsole, AnEditReachesTlComInPlace) {
  std::vector<std::uint8_t> before = readHostFile(dir_ / "TL.COM");
  PtySession session(launch(), wine());
  ASSERT_TRUE(readyForKeys(session)) << session.screen().dump();
  // Each key once the screen shows the program's answer to the one before, as a person types:
  // readKey drops type-ahead. The program draws only when it waits for the next key, after
  // that drop. Down before Home, so that every key changes what the screen shows.
  struct Step {
    const char* key;
    Shows answer;
  };
  const Step steps[] = {
      {"1",
       [](const VtScreen& s) {
         return s.text(1, 21, 37) == "P R I N T   D R I V E R   E D I T O R";
       }},
      {"\x1b[B", selectedOn(13, 7)},
      {"\x1b[H", selectedOn(7, 13)},
      {"\r", cursorAt(7, 32)},
      {"1", cursorAt(7, 33)},
      {"B", cursorAt(7, 34)},
      {" ", cursorAt(7, 35)},
      {"2", cursorAt(7, 36)},
      {"1", cursorAt(7, 37)},
      {"\r", [](const VtScreen& s) { return s.row(5).find("HEX:  1B  21") != std::string::npos; }},
      {"s", showsMenu},
  };
  for (const Step& step : steps) {
    session.send(step.key);
    ASSERT_TRUE(session.waitFor(step.answer)) << session.screen().dump();
  }
  session.send("\x1bx");
  EXPECT_EQ(session.finish().code, 0);

  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), withFirstPrinterCodeEscBang(before));
}

TEST_F(WineConsole, F10AndCtrlCLeaveTheMainMenu) {
  for (const char* key : {"\x1b[21~", "\x03"}) {
    PtySession session(launch(), wine());
    ASSERT_TRUE(readyForKeys(session)) << session.screen().dump();
    session.send(key);
    Finish end = session.finish();
    EXPECT_EQ(end.code, 0) << session.screen().dump();
    EXPECT_EQ(session.screen().text(0, 0, 8), "Good-Bye") << session.screen().dump();
  }
}

TEST_F(WineConsole, KeyTestShowsWhatTheConsoleReportsAndThePcKey) {
  PtySession session(launch({"--keys"}), wine());
  ASSERT_TRUE(readyForKeys(session, [](const VtScreen& s) {
    return s.text(0, 0, 11) == "Press a key";
  })) << session.screen().dump();
  session.send("a");
  ASSERT_TRUE(session.waitFor([](const VtScreen& s) {
    return s.dump().find("->  0x1E61") != std::string::npos;
  })) << session.screen().dump();
  session.send("\x03");  // Ctrl-C leaves
  EXPECT_EQ(session.finish().code, 0) << session.screen().dump();
  EXPECT_NE(session.screen().dump().find("->  0x2E03"), std::string::npos);
}

}  // namespace
}  // namespace dz::test
