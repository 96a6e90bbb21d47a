// The built program in a pseudo-terminal, read back cell by cell from libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/dos_text.h"
#include "platform/posix/host_dos.h"
#include "platform/posix/terminal.h"
#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

constexpr const char* kAltX = "\x1bx";
const std::string kFarewell = "Good-Bye from TOLVANE configuration utility ☻";

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
  }
  // A directory that holds a sample TL.COM of the version; the DOS path of that TL.COM.
  std::string sample(const std::string& version) {
    auto bytes = sample::buildSampleFile(version);
    dir_.write("TL.COM", *bytes);
    return "Z:\\" + spelling() + "\\TL.COM";
  }
  // The DOS spelling of the temporary directory, as the menu shows it.
  std::string spelling() const { return posix::dosSpellingOf(dir_.path()); }
  Launch launch(std::vector<std::pair<std::string, std::string>> env = {}) const {
    return {{dir_.path()}, std::move(env), "/", 25, 80};
  }

  TempDir dir_;
};

// What `stty -g` prints: the four flag words and every control character.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

TEST_F(Program, MenuOfVersion300InItsColours) {
  std::string target = sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(0, 0, 3), "╔══") << s.dump();
  EXPECT_EQ(s.cell(0, 0).fg, indexed(3));  // brown frame, attribute 0x06
  EXPECT_EQ(s.text(2, 0, 2), "╟─");
  EXPECT_EQ(s.text(1, 12, 49), "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY");
  EXPECT_EQ(s.cell(1, 12).fg, indexed(9));
  EXPECT_EQ(s.row(4),
            "║                 4 - Set colors                                               ║");
  EXPECT_EQ(s.cell(4, 18).fg, indexed(10));
  EXPECT_EQ(s.cell(4, 19).fg, indexed(7));
  EXPECT_EQ(s.text(10, 12, 23), "[Alt-X] - Return to DOS");
  EXPECT_EQ(s.text(13, 2, 13 + static_cast<int>(target.size())), "Configuring: " + target);
  EXPECT_EQ(s.cell(13, 15).fg, indexed(10));
  EXPECT_EQ(s.text(14, 2, 16), "Configure What: ");
  EXPECT_EQ(s.cell(14, 2).bg, indexed(0));
  EXPECT_EQ(s.cursorRow(), 14);
  EXPECT_EQ(s.cursorCol(), 18);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorShape(), CursorShape::Underline);
}

TEST_F(Program, AltXLeavesTheFarewellAndTheTerminalAsItWas) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.send(kAltX);
  Finish end = session.finish();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  VtScreen& s = session.screen();
  EXPECT_EQ(s.row(0), kFarewell) << s.dump();
  for (int row = 1; row < 25; ++row) EXPECT_EQ(s.row(row), "") << s.dump();
  // The shell prompt comes at the start of the row below the farewell.
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 0);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorShape(), CursorShape::Block);  // the terminal's default again
  EXPECT_TRUE(s.penIsDefault());
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
}

// No core file is left behind by the crashes that a test provokes.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    getrlimit(RLIMIT_CORE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  }
  ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &saved_); }

 private:
  rlimit saved_{};
};

// What the user's screen held before the program started.
constexpr std::string_view kShellScreen = "$ ls\r\nnotes.txt\r\n$ dudazavu\r\n";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";  // xterm-256color's rmcup

// A new session in front of what the shell showed; libvterm has it before any byte of the
// program, which it reads only once the test looks.
void showShellScreen(PtySession& session) {
  session.screen().feed(kShellScreen);
}

// The user's own screen is back as it was, with `lines` printed below it in the terminal's
// default colours, and nothing of the program's modes left.
::testing::AssertionResult shellScreenBackWith(PtySession& session,
                                               const std::vector<std::string>& lines) {
  VtScreen& s = session.screen();
  std::vector<std::string> want = {"$ ls", "notes.txt", "$ dudazavu"};
  want.insert(want.end(), lines.begin(), lines.end());
  auto fail = [&s](const std::string& what) {
    return ::testing::AssertionFailure() << what << "\n" << s.dump();
  };
  if (s.onAlternateScreen()) return fail("still on the alternate screen");
  for (int row = 0; row < 25; ++row) {
    std::string expected = row < static_cast<int>(want.size()) ? want[row] : "";
    if (s.row(row) != expected) return fail("row " + std::to_string(row));
    for (int col = 0; col < static_cast<int>(expected.size()); ++col) {
      if (s.cell(row, col).fg != Colour{} || s.cell(row, col).bg != Colour{}) {
        return fail("a colour at row " + std::to_string(row));
      }
    }
  }
  if (s.cursorRow() != static_cast<int>(want.size()) || s.cursorCol() != 0) {
    return fail("cursor at " + std::to_string(s.cursorRow()) + "," + std::to_string(s.cursorCol()));
  }
  if (!s.cursorVisible() || s.cursorShape() != CursorShape::Block || !s.penIsDefault()) {
    return fail("a mode of the program left on");
  }
  // What is printed comes after the alternate screen is left.
  std::size_t left = session.output().rfind(kLeaveScreen);
  if (left == std::string::npos) return fail("never left the alternate screen");
  for (const std::string& line : lines) {
    if (!line.empty() && session.output().find(line, left) == std::string::npos) {
      return fail("\"" + line + "\" not after leaving the alternate screen");
    }
  }
  if (!sameModes(session.modes(), session.modesBefore())) return fail("the terminal's modes");
  return ::testing::AssertionSuccess();
}

TEST_F(Program, EveryWayOutGivesTheUsersScreenBackAndPrintsAfterIt) {
  struct WayOut {
    std::string what;
    std::function<Finish(PtySession&)> leave;
    std::vector<std::string> printed;
  };
  auto bySignal = [](int sig) {
    return [sig](PtySession& session) {
      session.signal(sig);
      return session.finish();
    };
  };
  auto altX = [](PtySession& session) {
    session.send(kAltX);
    return session.finish();
  };
  NoCoreFiles noCores;
  std::vector<WayOut> ways = {
      {"Alt-X", altX, {kFarewell}},
      {"F10",
       [](PtySession& session) {
         session.send("\x1b[21~");
         return session.finish();
       },
       {kFarewell}},
      {"a stop and a continue, then Alt-X",
       [&](PtySession& session) {
         session.signal(SIGTSTP);
         EXPECT_TRUE(session.waitStopped());
         EXPECT_TRUE(shellScreenBackWith(session, {})) << "while stopped";
         session.signal(SIGCONT);
         EXPECT_TRUE(session.settle());
         EXPECT_TRUE(session.screen().onAlternateScreen());
         EXPECT_EQ(session.screen().text(14, 2, 15), "Configure What:");
         return altX(session);
       },
       {kFarewell}},
  };
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGUSR1}) {
    ways.push_back({strsignal(sig), bySignal(sig), {}});
  }
  for (const WayOut& way : ways) {
    sample("3.00");
    PtySession session(launch());
    showShellScreen(session);
    ASSERT_TRUE(session.settle()) << way.what;
    EXPECT_TRUE(session.screen().onAlternateScreen()) << way.what;
    way.leave(session);
    EXPECT_TRUE(shellScreenBackWith(session, way.printed)) << way.what;
  }
}

// With no TL.COM the program ends at once, its closing message on the user's screen.
TEST_F(Program, TheClosingMessageComesOnTheUsersScreen) {
  PtySession session(launch());
  showShellScreen(session);
  EXPECT_EQ(session.finish().code, 2);
  EXPECT_TRUE(shellScreenBackWith(
      session,
      {kFarewell, "", "TOLVANE program file not found", "at: Z:\\" + spelling() + "\\TL.COM",
       "Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM",
       "dudazavu: TOLVANE program file not found: Z:\\" + spelling() + "\\TL.COM",
       "dudazavu: typed: " + dir_.path(), "dudazavu: host path: " + dir_ / "TL.COM",
       "dudazavu: looked in: " + dir_.path(),
       "dudazavu: try: give dudazavu the directory that holds TL.COM"}));
}

int resizeRequestsIn(const std::string& output) {
  int count = 0;
  for (std::size_t at = output.find(kResizeRequest); at != std::string::npos;
       at = output.find(kResizeRequest, at + 1)) {
    ++count;
  }
  return count;
}

// What a terminal shows: every cell's glyph, colours and blink, and the cursor.
struct Shown {
  std::vector<std::vector<CellLook>> rows;
  int cursorRow;
  int cursorCol;
  bool cursorVisible;
};

Shown shownOn(const VtScreen& s, int rows) {
  Shown shown{{}, s.cursorRow(), s.cursorCol(), s.cursorVisible()};
  for (int row = 0; row < rows; ++row) {
    shown.rows.emplace_back();
    for (int col = 0; col < 80; ++col) shown.rows.back().push_back(s.cell(row, col));
  }
  return shown;
}

// The same glyphs, colours and blink; of a blank the foreground counts only under the cursor
// (at `cursorCol`, or -1), the one place it shows.
bool sameRow(const std::vector<CellLook>& a, const std::vector<CellLook>& b, int cursorCol) {
  for (std::size_t col = 0; col < a.size() && col < b.size(); ++col) {
    const CellLook& x = a[col];
    const CellLook& y = b[col];
    bool fgShows = x.text != " " || static_cast<int>(col) == cursorCol;
    if (x.text != y.text || x.bg != y.bg || x.blink != y.blink || (fgShows && x.fg != y.fg)) {
      return false;
    }
  }
  return a.size() == b.size();
}

// Only blanks and the frame's vertical lines.
bool spacerRow(const std::vector<CellLook>& row) {
  return std::all_of(row.begin(), row.end(), [](const CellLook& c) {
    return c.text == " " || c.text == "║" || c.text == "│";
  });
}

// The smaller terminal shows every row of the whole one but spacers, in order, and the cursor
// where the whole one has it.
::testing::AssertionResult showsAllButSpacers(const Shown& whole, const Shown& small) {
  std::size_t at = 0;
  int cursorRow = -1;
  for (std::size_t row = 0; row < whole.rows.size(); ++row) {
    bool cursorHere = whole.cursorVisible && static_cast<int>(row) == whole.cursorRow;
    if (at < small.rows.size() &&
        sameRow(whole.rows[row], small.rows[at], cursorHere ? whole.cursorCol : -1)) {
      if (static_cast<int>(row) == whole.cursorRow) cursorRow = static_cast<int>(at);
      ++at;
    } else if (!spacerRow(whole.rows[row])) {
      return ::testing::AssertionFailure() << "row " << row << " is missing";
    }
  }
  if (at != small.rows.size()) return ::testing::AssertionFailure() << "rows left over";
  if (whole.cursorVisible != small.cursorVisible ||
      (whole.cursorVisible &&
       (small.cursorRow != cursorRow || small.cursorCol != whole.cursorCol))) {
    return ::testing::AssertionFailure()
           << "cursor at " << small.cursorRow << "," << small.cursorCol << " instead of "
           << cursorRow << "," << whole.cursorCol;
  }
  return ::testing::AssertionSuccess();
}

// Keys as a terminal sends them, one at a time, through every screen of every editor: the
// lists, each help screen, fields with typing and editing, a refused code and its error line,
// the save questions, each preferences screen, every window of the colour editor, and the
// transfer with its questions; then Alt-X.
std::vector<std::string> everyScreen() {
  const std::string down = "\x1b[B", up = "\x1b[A", left = "\x1b[D", right = "\x1b[C";
  const std::string home = "\x1b[H", end = "\x1b[F", esc = "\x1b", enter = "\r";
  std::vector<std::string> keys;
  auto add = [&keys](const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(key);
  };
  auto type = [&keys](std::string_view text) {
    for (char c : text) keys.emplace_back(1, c);
  };
  // Printer codes.
  type("1");
  add(down, 4);
  add(end);
  add(home);
  type("h");
  add(esc);
  add(enter);
  type("1B 40 1B 45");
  add(left, 3);
  add("\x7f", 2);
  type("46");
  add(enter);
  type("e1234");
  add(enter);  // refused: the error line
  add(enter);
  type("1B,45");
  add(enter);
  type("s");
  // Macros.
  type("2");
  add(down, 9);
  add(up, 3);
  type("h");
  add(enter);
  add(enter);
  type("cd \\tolvane\\work");
  add("\x1b[2~");
  type("old");
  add("\x1b[1;5D", 2);
  add("\x1b[3~", 2);
  add(enter);
  add(esc);
  type("xqn");  // the save question, answered no
  // The three preferences screens and the save question.
  type("31ddd");
  add(enter);
  type("2ovovq");
  add(esc);
  type("3sbsbs");
  add(enter);
  type("7xqy");
  // Colours: help, then every window.
  type("41h");
  add(enter);
  for (char window : std::string_view("2345")) {
    type(std::string_view(&window, 1));
    add(right, 3);
    add(down, 2);
    type("n");
    add(left, 2);
    type("e");
    add(right);
    if (window == '5') type("d");
    add(window == '3' ? esc : enter);
  }
  type("s");
  // The transfer: a missing file, then another version, and its questions.
  type("c~/none.com");
  add(enter);
  add(enter);
  type("~/old/tl.com");
  add(enter);
  type("yyny");
  add(enter);
  add("\x1bx");
  return keys;
}

// At 80 x 24 and 80 x 23 every screen shows all its rows but spacers, and the session writes
// TL.COM as at 80 x 25.
TEST_F(Program, TwentyFourAndTwentyThreeRowsShowEveryScreenAndWriteTheSame) {
  const std::vector<std::string> keys = everyScreen();
  std::vector<Shown> whole;
  std::vector<std::uint8_t> written;
  for (int rows : {25, 24, 23}) {
    sample("3.00");
    dir_.mkdir("old");
    dir_.write("old/tl.com", *sample::buildSampleFile("2.51"));
    Launch launched = launch({{"HOME", dir_.path()}});
    launched.rows = rows;
    PtySession session(launched);
    ASSERT_TRUE(session.settle()) << rows;
    for (std::size_t i = 0; i <= keys.size(); ++i) {
      if (i > 0) {
        session.send(keys[i - 1]);
        if (i == keys.size()) break;
        ASSERT_TRUE(session.settle()) << rows << " rows, key " << i;
      }
      Shown shown = shownOn(session.screen(), rows);
      if (rows == 25) {
        whole.push_back(shown);
      } else {
        ASSERT_TRUE(showsAllButSpacers(whole[i], shown)) << rows << " rows, after key " << i << "\n"
                                                         << session.screen().dump();
      }
    }
    EXPECT_EQ(session.finish().code, 0) << rows;
    EXPECT_EQ(resizeRequestsIn(session.output()), 0) << rows;
    std::vector<std::uint8_t> file = readHostFile(dir_ / "TL.COM");
    if (rows == 25) {
      written = file;
      EXPECT_NE(written, *sample::buildSampleFile("3.00"));
    } else {
      EXPECT_EQ(file, written) << rows;
    }
  }
}

// In tmux with its status line on, in an 80 x 25 window: the program's pane has 24 rows. A
// printer code is edited and saved, and the session ends with Alt-X. What the program does
// cannot be seen through tmux, so each key waits for what it shows.
TEST_F(Program, RunsInTmuxWithItsStatusLineToTheEnd) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux here";
  sample("3.00");
  std::vector<std::uint8_t> before = readHostFile(dir_ / "TL.COM");
  // A server of its own, ended with the test whatever happens.
  struct Server {
    std::string dir;
    ~Server() {
      (void)std::system(("TMUX_TMPDIR=" + dir + " tmux -L dz kill-server 2>/dev/null").c_str());
    }
  } server{dir_.path()};
  Launch inTmux = launch({{"TMUX_TMPDIR", dir_.path()}});
  inTmux.args = {"-f", "/dev/null", "-L", "dz", "new-session", programUnderTest(), dir_.path()};
  Surroundings around;
  around.program = "tmux";
  PtySession session(inTmux, around);
  auto rowWith = [](const VtScreen& s, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
      if (s.row(row).find(text) != std::string::npos) return row;
    }
    return -1;
  };
  auto shows = [&](const std::string& text) {
    return session.waitFor([&](const VtScreen& s) { return rowWith(s, text) >= 0; });
  };
  ASSERT_TRUE(shows("Configure What:")) << session.screen().dump();
  // The window's name follows the program only once tmux renames it, so the status line is
  // told by its session and window numbers.
  EXPECT_EQ(session.screen().row(24).rfind("[0] 0:", 0), 0u)
      << "no status line: " << session.screen().dump();
  session.send("1");
  ASSERT_TRUE(shows("Enter 00 to disable function.")) << session.screen().dump();
  session.send("\r");
  ASSERT_TRUE(session.waitFor([&](const VtScreen& s) {
    return s.cursorRow() == rowWith(s, "New Codes:");
  })) << session.screen().dump();
  std::string typed;
  for (char c : std::string_view("1B 21")) {
    session.send(std::string(1, c));
    typed += c;
    ASSERT_TRUE(shows("New Codes: " + typed)) << session.screen().dump();
  }
  session.send("\r");
  ASSERT_TRUE(shows("CHAR:   ←   !")) << session.screen().dump();
  session.send("s");
  ASSERT_TRUE(shows("Configure What:")) << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0) << session.screen().dump();
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), withFirstPrinterCodeEscBang(before));
}

TEST_F(Program, UnknownVersionGives100AndTheHints) {
  std::vector<std::uint8_t> bytes = *sample::buildSampleFile("3.00");
  bytes[1] = 0x12;
  bytes[2] = 0x34;
  dir_.write("TL.COM", bytes);
  PtySession session(launch());
  Finish end = session.finish();
  EXPECT_EQ(end.code, 100);
  VtScreen& s = session.screen();
  EXPECT_EQ(s.row(0), kFarewell) << s.dump();
  EXPECT_EQ(s.row(1), "");
  EXPECT_EQ(s.row(2), "Unknown TOLVANE version");
  EXPECT_EQ(s.row(3), "at: Z:\\" + spelling() + "\\TL.COM");
  EXPECT_EQ(s.row(4),
            "Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM");
  // Below the farewell, once the terminal is given back, the closing lines of standard error.
  EXPECT_EQ(s.row(5), "dudazavu: Unknown TOLVANE version: Z:\\" + spelling() + "\\TL.COM");
  EXPECT_EQ(s.row(6), "dudazavu: typed: " + dir_.path());
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
}

// Host paths as a user types them, never falling back to the TL.COM of the working directory.
TEST_F(Program, HostPathsNameWhatWasTyped) {
  sample("3.00");
  dir_.mkdir("My Dir");
  dir_.write("My Dir/TL.COM", *sample::buildSampleFile("2.51"));
  std::string here = "Z:\\" + spelling();
  struct Case {
    std::string typed;
    std::string shown;  // on row 13, or in the "at:" line when nothing is found
    bool found;
  };
  for (const Case& c : std::vector<Case>{
           {"My Dir", here + "\\MYDIR~1\\TL.COM", true},
           {"~/My Dir/TL.COM", here + "\\MYDIR~1\\TL.COM", true},
           {".", here + "\\TL.COM", true},
           {"tl.com", here + "\\TL.COM", true},
           {"~/tolvnae", here + "\\TOLVNAE\\TL.COM", false},
           {"~/My Dir/tolvnae/TL.COM", here + "\\MYDIR~1\\TOLVNAE\\TL.COM", false},
       }) {
    Launch typed = launch({{"HOME", dir_.path()}});
    typed.args = {c.typed};
    typed.cwd = dir_.path();
    PtySession session(typed);
    VtScreen& s = session.screen();
    if (c.found) {
      ASSERT_TRUE(session.settle()) << c.typed << s.dump();
      EXPECT_EQ(s.text(13, 2, 13 + static_cast<int>(c.shown.size())), "Configuring: " + c.shown)
          << c.typed << s.dump();
      session.send(kAltX);
      EXPECT_EQ(session.finish().code, 0);
    } else {
      EXPECT_EQ(session.finish().code, 2) << c.typed;
      EXPECT_EQ(s.row(2), "TOLVANE program file not found") << s.dump();
      EXPECT_EQ(s.row(3), "at: " + c.shown) << s.dump();
    }
  }
}

TEST_F(Program, ReadOnlyMarkAndALongPathShortenedOnRow13) {
  // A directory whose TL.COM has a DOS path of exactly 90 characters.
  std::string host = dir_.path();
  std::string dos = "Z:\\" + spelling();
  for (char letter = 'a'; dos.size() + 7 < 90; ++letter) {
    std::string name = std::string(std::min<std::size_t>(8, 90 - 7 - dos.size() - 1), letter);
    host += "/" + name;
    dos += "\\" + dosUpper(name);
  }
  dos += "\\TL.COM";
  ASSERT_EQ(dos.size(), 90u);
  std::filesystem::create_directories(host);
  std::ofstream(host + "/TL.COM", std::ios::binary)
      .write(reinterpret_cast<const char*>(sample::buildSampleFile("3.00")->data()),
             static_cast<std::streamsize>(sample::buildSampleFile("3.00")->size()));
  chmod((host + "/TL.COM").c_str(), 0444);

  Surroundings limited;
  limited.withoutRoot = true;
  Launch deep = launch();
  deep.args = {host};
  PtySession session(deep, limited);
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  VtScreen& s = session.screen();
  std::string row = s.row(13);
  EXPECT_EQ(row.substr(0, 24), "║ Configuring: Z:\\...\\") << s.dump();
  EXPECT_NE(row.find("\\TL.COM  Ver: 3.00  Read-only"), std::string::npos) << s.dump();
  EXPECT_EQ(s.text(13, 79, 1), "║") << s.dump();
  int markColumn = static_cast<int>(row.find("Read-only")) - 2;  // "║" takes three bytes
  EXPECT_EQ(s.cell(13, markColumn).fg, indexed(9));              // light red
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

TEST_F(Program, TransferTakesAHostPathAsItsSource) {
  sample("3.00");
  dir_.mkdir("old");
  dir_.write("old/tl.com", *sample::buildSampleFile("2.51"));
  PtySession session(launch({{"HOME", dir_.path()}}));
  ASSERT_TRUE(session.settle());
  session.send("c");
  ASSERT_TRUE(session.settle());
  session.send("~/old/tl.com\r");
  ASSERT_TRUE(session.settle());
  VtScreen& s = session.screen();
  std::string source = "Z:\\" + spelling() + "\\OLD\\TL.COM";
  EXPECT_EQ(s.text(11, 7, 13 + static_cast<int>(source.size()) + 11),
            "     Source: " + source + "  Ver: 2.51")
      << s.dump();
}

TEST_F(Program, NoColorRendersMonochrome) {
  sample("3.00");
  PtySession session(launch({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(session.settle());
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(1, 12, 8), "DUDAZAVU") << s.dump();
  for (auto [row, col] : {std::pair{0, 0}, {1, 12}, {4, 18}, {14, 2}}) {
    EXPECT_EQ(s.cell(row, col).fg, Colour{}) << row << "," << col;
    EXPECT_EQ(s.cell(row, col).bg, Colour{}) << row << "," << col;
  }
  EXPECT_TRUE(s.cell(1, 12).bold);   // 0x0C: intensity
  EXPECT_TRUE(s.cell(4, 18).bold);   // 0x0A
  EXPECT_FALSE(s.cell(0, 0).bold);   // 0x06
  EXPECT_FALSE(s.cell(14, 2).bold);  // 0x07
  EXPECT_EQ(s.cursorShape(), CursorShape::Underline);
}

TEST_F(Program, KeyThatChangesNothingWritesNothing) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  // The menu echoes the key, then draws itself again: the same screen as before.
  for (const char* key : {"z", "\x1b[A", "\r"}) {
    std::size_t before = session.bytesWritten();
    session.send(key);
    ASSERT_TRUE(session.settle());
    EXPECT_EQ(session.bytesWritten() - before, 0u) << "after " << key + (key[0] == 0x1b);
  }
}

// The program asks whether the terminal has synchronized output and draws without waiting;
// once the terminal says it has, a large redraw comes whole between the marks.
TEST_F(Program, LargeRedrawsAreSynchronizedOnceTheTerminalSaysItCan) {
  sample("3.00");
  struct Case {
    std::string answer;
    bool supported;
  };
  for (const Case& c :
       {Case{"", false}, Case{"\x1b[?2026;0$y", false}, Case{"\x1b[?2026;2$y", true}}) {
    const std::string& answer = c.answer;
    bool supported = c.supported;
    PtySession session(launch());
    ASSERT_TRUE(session.settle());
    EXPECT_NE(session.output().find("\x1b[?2026$p"), std::string::npos);
    session.send(answer);
    ASSERT_TRUE(session.settle());
    std::size_t before = session.bytesWritten();
    session.send("3");
    ASSERT_TRUE(session.settle());
    std::string redraw = session.output().substr(before);
    EXPECT_EQ(redraw.starts_with("\x1b[?2026h"), supported) << answer.substr(1);
    EXPECT_EQ(redraw.ends_with("\x1b[?2026l"), supported) << answer.substr(1);
    EXPECT_EQ(session.screen().text(6, 25, 31), "P R E F E R E N C E S   M E N U")
        << session.screen().dump();
    // A small update is not wrapped.
    before = session.bytesWritten();
    session.send("z");
    ASSERT_TRUE(session.settle());
    EXPECT_EQ(session.output().substr(before).find("\x1b[?2026h"), std::string::npos);
  }
}

TEST_F(Program, EditsTlComInPlaceByteForByte) {
  sample("3.00");
  std::vector<std::uint8_t> before = readHostFile(dir_ / "TL.COM");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  // Each key after the program has come to rest, as a person types: readKey drops type-ahead.
  for (const char* key : kFirstPrinterCodeToEscBang) {
    session.send(key);
    ASSERT_TRUE(session.settle()) << session.screen().dump();
  }
  EXPECT_EQ(session.screen().text(1, 12, 8), "DUDAZAVU") << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);

  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), withFirstPrinterCodeEscBang(before));
}

TEST_F(Program, ATlComReplacedWhileRunningIsNeverWritten) {
  struct Replacement {
    const char* what;
    const char* version;      // of the TL.COM that the program starts on
    const char* replacement;  // the version put in its place
    bool inPlace;
  };
  for (Replacement r :
       {Replacement{"a new file in its place, as a save by rename would put there", "3.00", "3.00",
                    false},
        Replacement{"another version copied over it, the same file", "2.51", "3.00", true}}) {
    sample(r.version);
    PtySession session(launch());
    ASSERT_TRUE(session.settle()) << r.what;
    std::vector<std::uint8_t> replacement = *sample::buildSampleFile(r.replacement);
    if (r.inPlace) {
      std::ofstream(dir_ / "TL.COM", std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(replacement.data()),
                 static_cast<std::streamsize>(replacement.size()));
    } else {
      dir_.write("new", replacement);
      std::filesystem::rename(dir_ / "new", dir_ / "TL.COM");
    }
    // The save fails and stays failed when tried again; leaving then ends with its status.
    for (const char* key : {"1", "\r", "1", "B", "\r", "s", " ", "s", " ", "\x1b", "n"}) {
      session.send(key);
      if (!session.settle()) break;
    }
    Finish end = session.finish();
    EXPECT_EQ(end.code, 102) << r.what;
    VtScreen& s = session.screen();
    EXPECT_EQ(s.row(2), "TOLVANE program file was replaced or moved while DUDAZAVU ran")
        << r.what << "\n"
        << s.dump();
    EXPECT_EQ(s.row(3), "at: Z:\\" + spelling() + "\\TL.COM") << r.what;
    EXPECT_EQ(readHostFile(dir_ / "TL.COM"), replacement) << r.what;
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << r.what;
  }
}

TEST_F(Program, ResizeRepaintsEverything) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.screen().wipe();
  session.resize(30, 100);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(session.screen().text(1, 12, 8), "DUDAZAVU") << session.screen().dump();

  session.resize(20, 70);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(session.screen().row(0), "Enlarge the terminal to 80 x 23 to go on.");
  session.resize(25, 80);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(session.screen().text(14, 2, 15), "Configure What:") << session.screen().dump();
}

TEST_F(Program, TerminationFromOutsideRestoresTheTerminal) {
  sample("3.00");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    PtySession session(launch());
    ASSERT_TRUE(session.settle());
    session.signal(sig);
    Finish end = session.finish();
    EXPECT_EQ(end.code, 128 + sig) << strsignal(sig);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << strsignal(sig);
    EXPECT_TRUE(session.screen().cursorVisible());
    // The user's own screen, the cursor where it was before the start.
    EXPECT_FALSE(session.screen().onAlternateScreen()) << strsignal(sig);
    EXPECT_EQ(session.screen().cursorRow(), 0);
  }
}

// A crash, and every other signal whose default action ends the process.
TEST_F(Program, EndingSignalsRestoreTheTerminalAndEndItByTheSignal) {
  sample("3.00");
  NoCoreFiles noCores;
  for (int sig :
       {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
        SIGPROF, SIGSYS, SIGTRAP, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    PtySession session(launch());
    ASSERT_TRUE(session.settle());
    session.signal(sig);
    Finish end = session.finish();
    EXPECT_FALSE(end.exited) << strsignal(sig);
    EXPECT_EQ(end.signal, sig) << strsignal(sig);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << strsignal(sig);
    EXPECT_TRUE(session.screen().cursorVisible()) << strsignal(sig);
  }
}

// The terminal takes no more output (XOFF, a stalled connection), even while the program
// writes a screen: the program restores the line modes and ends all the same, and once the
// terminal takes output again, it gets its own modes back too, synchronized output and the
// scroll region among them.
TEST_F(Program, TerminationWithOutputBlockedStillRestoresAndEnds) {
  sample("3.00");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    PtySession session(launch());
    showShellScreen(session);
    ASSERT_TRUE(session.settle());
    std::size_t before = session.bytesWritten();
    session.suspendOutput(true);
    // A key whose screen the program then cannot write out: it waits in that write.
    session.send("1");
    session.signal(sig);
    Finish end = session.finish();
    EXPECT_EQ(end.code, 128 + sig) << strsignal(sig);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << strsignal(sig);
    session.suspendOutput(false);
    for (std::string_view reset : {"\x1b[?2026l", "\x1b[r", "\x1b[?1036l"}) {
      EXPECT_TRUE(session.received(reset, before)) << strsignal(sig);
    }
    ASSERT_TRUE(session.received(kLeaveScreen, before)) << strsignal(sig);
    EXPECT_TRUE(shellScreenBackWith(session, {})) << strsignal(sig);
  }
}

TEST_F(Program, TerminationInAnEditorKeepsTheLastSaveAndRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    sample("3.00");
    std::vector<std::uint8_t> saved = withFirstPrinterCodeEscBang(readHostFile(dir_ / "TL.COM"));
    PtySession session(launch());
    ASSERT_TRUE(session.settle());
    // A printer code saved, then another typed but not saved when the signal comes.
    for (const char* key : {"1", "\r", "1", "B", " ", "2", "1", "\r", "s", "1", "\r", "0", "\r"}) {
      session.send(key);
      ASSERT_TRUE(session.settle()) << session.screen().dump();
    }
    session.signal(sig);
    Finish end = session.finish();
    EXPECT_EQ(end.code, 128 + sig) << strsignal(sig);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << strsignal(sig);
    EXPECT_EQ(readHostFile(dir_ / "TL.COM"), saved) << strsignal(sig);
  }
}

TEST_F(Program, StopRestoresAndContinueTakesTheTerminalBack) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.signal(SIGTSTP);
  ASSERT_TRUE(session.waitStopped());
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
  session.screen().wipe();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.settle());
  EXPECT_FALSE(sameModes(session.modes(), session.modesBefore()));
  EXPECT_EQ(session.screen().text(1, 12, 8), "DUDAZAVU") << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

// Stopped, the program has given the terminal back; a shell's `kill %1` then sends SIGTERM and
// SIGCONT. The terminal may be the shell's by then: the program leaves it alone, with what the
// user typed meanwhile.
TEST_F(Program, TerminationWhileStoppedLeavesTheTerminalAlone) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.signal(SIGTSTP);
  // Stopped, it writes nothing more: what it wrote before is read.
  ASSERT_TRUE(session.waitStopped());
  std::size_t written = session.bytesWritten();
  session.send("ls\r");
  // The line discipline takes the typed line, and echoes it, in its own time after the write.
  ASSERT_TRUE(session.waitFor([&](const VtScreen&) {
    return session.output().find("ls\r\n", written) != std::string::npos;
  }));
  session.signal(SIGTERM);
  session.signal(SIGCONT);
  Finish end = session.finish();
  EXPECT_EQ(end.code, 128 + SIGTERM);
  EXPECT_EQ(session.output().substr(written), "ls\r\n");  // the terminal's own echo
  EXPECT_EQ(session.unreadInput(), 3);
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
}

// Started as the command of a new session, or in the group of the shell that leads it, the
// program's group is orphaned: the kernel would not stop it, so the terminal stays raw.
TEST_F(Program, StopThatCannotBeCarriedOutLeavesItRunning) {
  sample("3.00");
  for (Group group : {Group::Session, Group::ShellsOwn}) {
    Surroundings orphaned;
    orphaned.group = group;
    PtySession session(launch(), orphaned);
    ASSERT_TRUE(session.settle());
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.settle()) << "stopped or ended";
    EXPECT_FALSE(sameModes(session.modes(), session.modesBefore()));
    EXPECT_EQ(session.screen().text(1, 12, 8), "DUDAZAVU") << session.screen().dump();
    session.send("\x1bx");
    EXPECT_EQ(session.finish().code, 0);
    EXPECT_EQ(session.screen().row(0), kFarewell);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
  }
}

// With the terminal taking no output, taking raw mode back (after a continue, or after a stop
// that the kernel discarded) must not wait for it: a termination must still end the program.
TEST_F(Program, ContinueWithOutputBlockedStillLetsTerminationEndIt) {
  sample("3.00");
  for (Group group : {Group::Job, Group::ShellsOwn}) {
    Surroundings around;
    around.group = group;
    PtySession session(launch(), around);
    ASSERT_TRUE(session.settle());
    session.suspendOutput(true);
    session.signal(SIGTSTP);
    if (group == Group::Job) {
      ASSERT_TRUE(session.waitStopped());
      session.signal(SIGCONT);
    }
    // Lower-numbered, the termination would otherwise be delivered first.
    ASSERT_TRUE(session.signalsTaken()) << static_cast<int>(group);
    session.signal(SIGTERM);
    Finish end = session.finish();
    session.suspendOutput(false);
    EXPECT_EQ(end.code, 128 + SIGTERM) << static_cast<int>(group);
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << static_cast<int>(group);
  }
}

// A termination that comes while the program restores the terminal on its way out (here
// waiting for a terminal that takes no output) waits for the modes to be back, then ends it.
// In a small window nothing is drawn before the restore.
TEST_F(Program, TerminationDuringTheRestoreWaitsForTheModes) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.resize(20, 70);
  ASSERT_TRUE(session.settle());
  session.suspendOutput(true);
  session.send(kAltX);
  ASSERT_TRUE(session.waitsForOutput());
  session.signal(SIGTERM);
  Finish end = session.finish();
  session.suspendOutput(false);
  EXPECT_EQ(end.code, 128 + SIGTERM);
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
}

// With `ulimit -f` below the block, or inside it, where the kernel would take the block's
// first bytes only: the save fails instead of the process, and no byte of the block is written.
TEST_F(Program, FileSizeLimitFailsTheSaveWithItsMessage) {
  const long printerCodes = findVersion("3.00")->map.offset(Block::PrinterCodes);
  for (long limit : {10L * 1024, printerCodes + 10}) {
    sample("3.00");
    std::vector<std::uint8_t> before = readHostFile(dir_ / "TL.COM");
    Surroundings limited;
    limited.fileSizeLimit = limit;
    PtySession session(launch(), limited);
    ASSERT_TRUE(session.settle());
    for (const char* key : {"1", "\r", "1", "B", "\r", "s", " ", "\x1b", "n"}) {
      session.send(key);
      if (!session.settle()) break;
    }
    Finish end = session.finish();
    EXPECT_EQ(end.code, 101) << limit;
    EXPECT_EQ(session.screen().row(2), "Unable to read/write to file") << session.screen().dump();
    EXPECT_TRUE(sameModes(session.modes(), session.modesBefore())) << limit;
    EXPECT_EQ(readHostFile(dir_ / "TL.COM"), before) << limit;
  }
}

// Raw mode is set on standard input's terminal; output to another would stay cooked there.
TEST_F(Program, OutputToAnotherTerminalIsRefused) {
  sample("3.00");
  int other = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(grantpt(other), 0);
  ASSERT_EQ(unlockpt(other), 0);
  Surroundings elsewhere;
  elsewhere.output = ptsname(other);
  PtySession session(launch(), elsewhere);
  Finish end = session.finish();
  close(other);
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(session.screen().row(0),
            "dudazavu: standard input and output must be the same terminal")
      << session.screen().dump();
}

TEST_F(Program, F10AndCtrlCLeaveFromTheMainMenuAndCtrlZIsAKey) {
  sample("3.00");
  for (const char* quit : {"\x1b[21~", "\x03"}) {
    PtySession session(launch());
    ASSERT_TRUE(session.settle());
    session.send("\x1a");
    ASSERT_TRUE(session.settle());
    session.send(quit);
    Finish end = session.finish();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(session.screen().row(0), kFarewell) << session.screen().dump();
  }
}

using posix::kFewestRows;
const std::string kEnlarge = "Enlarge the terminal to 80 x 23 to go on.";
const std::string kQuitKeysThere = "In the main menu, F10 or Ctrl-C quits.";

int resizeRequests(const PtySession& session) {
  return resizeRequestsIn(session.output());
}

TEST_F(Program, SmallWindowAtStartWaitsWithTheMessageAndOpensTheMenuOnceResized) {
  sample("3.00");
  Launch small = launch();
  small.rows = kFewestRows - 1;
  PtySession session(small);
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  EXPECT_EQ(resizeRequests(session), 1);
  EXPECT_EQ(session.screen().row(0), kEnlarge) << session.screen().dump();
  EXPECT_EQ(session.screen().row(1), kQuitKeysThere) << session.screen().dump();
  session.resize(25, 80);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(session.screen().text(14, 2, 15), "Configure What:") << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

TEST_F(Program, SmallWindowThatHonoursTheResizeRequestOpensTheMenuAtOnce) {
  sample("3.00");
  Launch small = launch();
  small.rows = kFewestRows - 1;
  small.honoursResize = true;
  PtySession session(small);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(resizeRequests(session), 1);
  EXPECT_EQ(session.screen().text(14, 2, 15), "Configure What:") << session.screen().dump();
}

TEST_F(Program, TheResizeRequestKeepsWhatIsAlreadyLargeEnough) {
  sample("3.00");
  struct Case {
    int rows;
    int cols;
    std::string request;
  };
  for (const Case& c :
       std::vector<Case>{{kFewestRows - 1, 132, "\x1b[8;25;132t"}, {40, 70, "\x1b[8;40;80t"}}) {
    Launch small = launch();
    small.rows = c.rows;
    small.cols = c.cols;
    PtySession session(small);
    ASSERT_TRUE(session.settle());
    EXPECT_NE(session.output().find(c.request), std::string::npos) << c.request;
    EXPECT_EQ(session.output().find(kResizeRequest), std::string::npos) << c.request;
    session.send(kAltX);
    EXPECT_EQ(session.finish().code, 0);
  }
}

TEST_F(Program, KeysTypedWhileSmallChangeNothing) {
  sample("3.00");
  std::vector<std::uint8_t> before = readHostFile(dir_ / "TL.COM");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  // A change made in the printer codes, not yet saved.
  for (const char* key : {"1", "\x1b[H", "\r", "1", "B", " ", "2", "1", "\r"}) {
    session.send(key);
    ASSERT_TRUE(session.settle()) << session.screen().dump();
  }
  std::vector<std::string> editor;
  for (int row = 0; row < 25; ++row) editor.push_back(session.screen().row(row));

  session.resize(20, 70);
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(session.screen().row(0), kEnlarge);
  // The save, and keys that leave the main menu, thrown away in an editor.
  for (const char* key : {"s", "\x1b[21~", "\x03", kAltX}) {
    session.send(key);
    ASSERT_TRUE(session.settle()) << key;
  }
  EXPECT_EQ(resizeRequests(session), 1);
  session.resize(25, 80);
  ASSERT_TRUE(session.settle());
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(session.screen().row(row), editor[row]) << session.screen().dump();
  }
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), before);
}

TEST_F(Program, QuitKeysStillLeaveTheMainMenuWhileSmallAndTheFarewellIsPrinted) {
  sample("3.00");
  PtySession session(launch());
  ASSERT_TRUE(session.settle());
  session.resize(20, 70);
  ASSERT_TRUE(session.settle());
  session.send("1");  // thrown away: no editor opens unseen
  ASSERT_TRUE(session.settle());
  session.send("\x03");
  Finish end = session.finish();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  // On the user's own screen.
  VtScreen& s = session.screen();
  EXPECT_FALSE(s.onAlternateScreen());
  EXPECT_EQ(s.row(0), kFarewell) << s.dump();
  EXPECT_EQ(s.row(1), "") << s.dump();
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 0);
  EXPECT_TRUE(sameModes(session.modes(), session.modesBefore()));
}

TEST_F(Program, AClosingMessageThatMeetsASmallWindowIsPrintedAsLines) {
  Launch small = launch();
  small.rows = kFewestRows - 1;
  PtySession session(small);  // no TL.COM
  EXPECT_EQ(session.finish().code, 2);
  VtScreen& s = session.screen();
  EXPECT_FALSE(s.onAlternateScreen());
  EXPECT_EQ(s.row(0), kFarewell) << s.dump();
  EXPECT_EQ(s.row(1), "");
  EXPECT_EQ(s.row(2), "TOLVANE program file not found");
  EXPECT_EQ(s.row(3), "at: Z:\\" + spelling() + "\\TL.COM");
  EXPECT_EQ(s.row(4),
            "Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM");
  EXPECT_EQ(s.row(5), "dudazavu: TOLVANE program file not found: Z:\\" + spelling() + "\\TL.COM");
}

TEST(ProgramWithoutTerminal, RefusesWithAMessage) {
  auto [code, message] = runWithoutTerminal({"/"});
  EXPECT_EQ(code, 1);
  EXPECT_NE(message.find("must be a terminal"), std::string::npos) << message;
}

TEST(ProgramWithoutTerminal, HelpAndVersionNeedNoTerminal) {
  for (const char* option : {"-h", "--help", "/?", "--version"}) {
    auto [code, message] = runWithoutTerminal({option});
    EXPECT_EQ(code, 0) << option;
    EXPECT_EQ(message, "") << option;
  }
}

TEST(ProgramWithoutTerminal, HelpFitsEightyColumnsAndNamesKeysExitCodesAndEnvironment) {
  TempDir dir;
  auto [code, message] = runWithoutTerminal({"--help"}, dir / "help");
  EXPECT_EQ(code, 0) << message;
  std::vector<std::uint8_t> bytes = readHostFile(dir / "help");
  std::string help(bytes.begin(), bytes.end());
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  for (const char* named :
       {"Usage: dudazavu [PATH]", "Alt-X, F10 or Ctrl-C",
        "Exit status:", "  2     TL.COM not found", "TERM", "NO_COLOR", "COLORTERM",
        "dudazavu --export [-o FILE [--force]] [PATH]", "dudazavu --import FILE [--dry-run] [PATH]",
        "dudazavu --info [PATH]", "\n  --force            with -o: replace FILE",
        "(a power cut between two blocks can still leave some)",
        "known by its file number and birth time", "in the same tick of its clock is missed"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named << "\n" << help;
  }
}

TEST(ProgramWithoutTerminal, AFailedWriteOfHelpOrVersionIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    auto [code, message] = runWithoutTerminal({option}, "/dev/full");
    EXPECT_EQ(code, 1) << option;
    EXPECT_EQ(message, "dudazavu: cannot write to standard output: No space left on device\n")
        << option;
  }
}

TEST_F(Program, CommandLineFaultsAreRefusedBeforeAnythingIsDrawn) {
  sample("3.00");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"--foo"}, "dudazavu: unknown option '--foo'. Try 'dudazavu --help'."},
           {{dir_.path(), "second"},
            "dudazavu: unexpected argument 'second'. Try 'dudazavu --help'."},
       }) {
    Launch refused = launch();
    refused.args = c.args;
    PtySession session(refused);
    EXPECT_EQ(session.finish().code, 1) << c.message;
    VtScreen& s = session.screen();
    EXPECT_EQ(s.row(0), c.message) << s.dump();
    for (int row = 1; row < 25; ++row) EXPECT_EQ(s.row(row), "") << s.dump();
  }
}

TEST_F(Program, TerminalThatCannotMoveTheCursorIsRefused) {
  sample("3.00");
  PtySession session(launch({{"TERM", "dumb"}}));
  EXPECT_EQ(session.finish().code, 1);
  EXPECT_EQ(session.screen().row(0).substr(0, 48),
            "dudazavu: the terminal (TERM=dumb) cannot move t")
      << session.screen().dump();
}

}  // namespace
}  // namespace dz::test
