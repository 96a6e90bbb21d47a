// dudazavu --keys in a pseudo-terminal: the line each key gives, and the terminal modes that
// the program sets for its input and undoes on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "platform/posix/terminal.h"
#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

const std::string kMetaSendsEscape = "\x1b[?1036h";
const std::string kMetaSendsEscapeOff = "\x1b[?1036l";
const std::string kMetaSendsEscapeQuery = "\x1b[?1036$p";
const std::string kProtocolQuery = "\x1b[?u";
const std::string kDisambiguate = "\x1b[>1u";
const std::string kDisambiguateOff = "\x1b[<u";
const std::string kNormalCursorKeys = "\x1b[?1l";
// What a terminal with the keyboard protocol answers to its query.
const std::string kProtocolAnswer = "\x1b[?0u";

class KeyLines : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
  }
  static Launch keyTest() { return {{"--keys"}, {}, "/", 25, 80}; }
  Launch editor() {
    dir_.write("TL.COM", *sample::buildSampleFile("3.00"));
    return {{dir_.path()}, {}, "/", 25, 80};
  }
  TempDir dir_;
};

// Whether the program has written `text` after `from` once it has acted on all it was sent.
bool waitForOutput(PtySession& session, const std::string& text, std::size_t from = 0) {
  session.settle();
  return session.output().find(text, from) != std::string::npos;
}

TEST_F(KeyLines, EachKeyIsALineOfItsBytesAndThePcKeyTheyBecame) {
  PtySession session(keyTest());
  ASSERT_TRUE(session.settle());
  EXPECT_NE(session.screen().row(0).find("Ctrl-C leaves"), std::string::npos)
      << session.screen().dump();
  struct Typed {
    std::string bytes;
    std::string line;
  };
  const std::vector<Typed> typed = {
      {"\x1b[P", "1b 5b 50  ->  0x5300  Del"},                    // st's Delete
      {"\x1b\x1b[11~", "1b 1b 5b 31 31 7e  ->  0x6800  Alt-F1"},  // rxvt's Alt+F1
      {"\x1b[1;5P", "1b 5b 31 3b 35 50  ->  0x5E00  Ctrl-F1"},    // xterm's Ctrl+F1
      {"\x1b[27;3;120~", "1b 5b 32 37 3b 33 3b 31 32 30 7e  ->  0x2D00  Alt-X"},
      {"\x1b[57400;3u", "1b 5b 35 37 34 30 30 3b 33 75  ->  0x0001  char 1 ☺"},  // Alt+keypad 1
      {"\x1b", "1b  ->  0x011B  Esc"},
      {"\x1b[1;5A", "1b 5b 31 3b 35 41  ->  none"},  // Ctrl+Up: no PC code
  };
  for (std::size_t i = 0; i < typed.size(); ++i) {
    std::size_t before = session.output().size();
    session.send(typed[i].bytes);
    ASSERT_TRUE(waitForOutput(session, "\r\n", before)) << typed[i].line;
    int row = static_cast<int>(i) + 1;
    EXPECT_EQ(session.screen().row(row), typed[i].line) << session.screen().dump();
  }
  session.send("\x03");
  Finish end = session.finish();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(session.screen().row(8), "03  ->  0x2E03  Ctrl-C") << session.screen().dump();
  termios now = session.modes();
  EXPECT_EQ(now.c_lflag, session.modesBefore().c_lflag);
  EXPECT_EQ(now.c_iflag, session.modesBefore().c_iflag);
}

// xterm's Alt as the eighth bit, handed on by tmux: a character that code page 437 lacks is Alt
// with a letter unless the terminal itself said that Alt comes as an Esc prefix. A terminal
// that does not answer says nothing; tmux answers for itself, whatever it answers.
TEST_F(KeyLines, EighthBitCharacterWithoutCodePageByteIsAltUnlessTheTerminalSaysOtherwise) {
  struct Where {
    std::string term;
    std::string answers;
  };
  const std::string set = "\x1b[?1036;1$y";
  for (const Where& where : {Where{"xterm-256color", ""}, Where{"tmux-256color", set + set},
                             Where{"screen", set + set}, Where{"tmux-256color", ""}}) {
    Launch launch = keyTest();
    launch.env = {{"TERM", where.term}};
    PtySession session(launch);
    ASSERT_TRUE(session.settle()) << where.term;
    if (!where.answers.empty()) {
      session.send(where.answers);
      ASSERT_TRUE(waitForOutput(session, "state 1\r\n")) << where.term;
    }
    std::size_t before = session.output().size();
    session.send("\xc3\xb8");
    ASSERT_TRUE(waitForOutput(session, "\r\n", before)) << where.term;
    before = session.output().size();
    session.send("\xc3\xa4");
    ASSERT_TRUE(waitForOutput(session, "\r\n", before)) << where.term;
    std::string shown = session.screen().dump();
    EXPECT_NE(shown.find("c3 b8  ->  0x2D00  Alt-X"), std::string::npos) << where.term << shown;
    EXPECT_NE(shown.find("c3 a4  ->  0x0084  char 132 ä"), std::string::npos)
        << where.term << shown;
    session.send("\x03");
    EXPECT_EQ(session.finish().code, 0) << where.term;
  }
}

// The terminal itself says that Alt comes as an Esc prefix: ø is then a character that code
// page 437 lacks, and nothing.
TEST_F(KeyLines, EighthBitCharacterIsNoKeyWhereTheTerminalSendsAltAsEscape) {
  PtySession session(keyTest());
  ASSERT_TRUE(session.settle());
  session.send("\x1b[?1036;2$y\x1b[?1036;1$y");
  ASSERT_TRUE(waitForOutput(session, "state 1\r\n"));
  std::size_t before = session.output().size();
  session.send("\xc3\xb8");
  ASSERT_TRUE(waitForOutput(session, "\r\n", before));
  EXPECT_NE(session.screen().dump().find("c3 b8  ->  none"), std::string::npos)
      << session.screen().dump();
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
}

// Input that never pauses (a key held, a paste, a stuck Esc) comes in lines of what has been
// decoded so far: the key test holds no more than a line's worth, however long it goes on.
TEST_F(KeyLines, InputWithoutPauseComesInShortLines) {
  PtySession session(keyTest());
  ASSERT_TRUE(session.settle());
  std::string typed;
  for (int i = 0; i < 2000; ++i) typed += "a\x1b";
  session.send(typed);
  ASSERT_TRUE(session.settle());
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
  std::string out = session.output();
  std::size_t lines = 0;
  for (std::size_t at = out.find("61 1b"); at != std::string::npos; at = out.find("61 1b", at)) {
    std::size_t arrow = out.find("  ->  ", at);
    ASSERT_NE(arrow, std::string::npos);
    EXPECT_LE(arrow - at, 3 * 256u) << out.substr(at, 200);  // at most one read's bytes
    ++lines;
    at = out.find("\r\n", arrow);
  }
  EXPECT_GE(lines, 10u);
}

// The key test needs no full screen: the user's terminal may be any size.
TEST_F(KeyLines, RunsInASmallTerminal) {
  PtySession session({{"--keys"}, {}, "/", 10, 40});
  ASSERT_TRUE(session.settle());
  session.send("a");
  ASSERT_TRUE(waitForOutput(session, "0x1E61"));
  EXPECT_NE(session.screen().dump().find("61  ->  0x1E61  a"), std::string::npos)
      << session.screen().dump();
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
}

// Once the terminal has said it has the keyboard protocol, its flag is pushed; both modes are
// undone however the program ends, the editor as the key test.
TEST_F(KeyLines, EveryWayOutUndoesEveryModeSet) {
  struct Way {
    bool keyTest;
    int signal;
  };
  // The crash leaves no core file.
  rlimit cores{};
  getrlimit(RLIMIT_CORE, &cores);
  rlimit none = cores;
  none.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &none);
  for (Way way : {Way{true, 0}, Way{true, SIGTERM}, Way{false, 0}, Way{false, SIGTERM},
                  Way{false, SIGSEGV}}) {
    std::string what = std::string(way.keyTest ? "key test" : "editor") +
                       (way.signal ? std::string(" by ") + strsignal(way.signal) : " at its end");
    Launch launch = way.keyTest ? keyTest() : editor();
    launch.env.emplace_back("KITTY_WINDOW_ID", "1");  // asked about the keyboard protocol
    PtySession session(launch);
    ASSERT_TRUE(session.settle()) << what;
    EXPECT_NE(session.output().find(kMetaSendsEscape), std::string::npos) << what;
    session.send(kProtocolAnswer);
    ASSERT_TRUE(waitForOutput(session, kDisambiguate)) << what;
    std::size_t pushed = session.output().find(kDisambiguate) + kDisambiguate.size();
    if (way.signal) {
      session.signal(way.signal);
    } else {
      session.send(way.keyTest ? "\x03" : "\x1bx");
    }
    Finish end = session.finish();
    if (way.signal == SIGSEGV) {
      EXPECT_EQ(end.signal, SIGSEGV) << what;
    } else {
      EXPECT_EQ(end.code, way.signal ? 128 + way.signal : 0) << what;
    }
    std::string after = session.output().substr(pushed);
    EXPECT_NE(after.find(kDisambiguateOff), std::string::npos) << what;
    EXPECT_NE(after.find(kMetaSendsEscapeOff), std::string::npos) << what;
    EXPECT_NE(session.output().substr(0, pushed).find(kNormalCursorKeys), std::string::npos)
        << what;
    EXPECT_NE(after.find(kNormalCursorKeys), std::string::npos) << what;
  }
  setrlimit(RLIMIT_CORE, &cores);
}

TEST_F(KeyLines, StopUndoesTheModesAndContinueSetsThemAgain) {
  Launch launch = editor();
  launch.env.emplace_back("KITTY_WINDOW_ID", "1");
  PtySession session(launch);
  ASSERT_TRUE(session.settle());
  session.send(kProtocolAnswer);
  ASSERT_TRUE(waitForOutput(session, kDisambiguate));
  std::size_t mark = session.output().size();
  session.signal(SIGTSTP);
  ASSERT_TRUE(session.waitStopped());
  std::string stopped = session.output().substr(mark);
  EXPECT_NE(stopped.find(kDisambiguateOff), std::string::npos);
  EXPECT_NE(stopped.find(kMetaSendsEscapeOff), std::string::npos);
  mark = session.output().size();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.settle());
  std::string continued = session.output().substr(mark);
  EXPECT_NE(continued.find(kDisambiguate), std::string::npos);
  EXPECT_NE(continued.find(kMetaSendsEscape), std::string::npos);
  EXPECT_NE(continued.find(kNormalCursorKeys), std::string::npos);
  session.send("\x1b[120;3u");  // Alt-X as the keyboard protocol reports it
  EXPECT_EQ(session.finish().code, 0);
}

TEST(KeyboardProtocolQuery, GoesOnlyToTerminalsThatSayTheyMayHaveIt) {
  struct Case {
    const char* term;
    const char* program;
    const char* kittyWindow;
    bool asked;
  };
  for (Case c :
       {Case{"xterm-kitty", "", "", true}, Case{"foot-extra", "", "", true},
        Case{"alacritty", "", "", true}, Case{"xterm-256color", "WezTerm", "", true},
        Case{"xterm-256color", "iTerm.app", "", true}, Case{"xterm-256color", "", "3", true},
        Case{"xterm-256color", "", "", false}, Case{"xterm", "Apple_Terminal", "", false},
        Case{"screen-256color", "tmux", "", false}, Case{"linux", "", "", false},
        Case{"", "", "", false}}) {
    EXPECT_EQ(posix::mayHaveKeyboardProtocol(c.term, c.program, c.kittyWindow), c.asked)
        << c.term << " " << c.program << " " << c.kittyWindow;
  }
}

// "Meta sends Escape" is asked about before the program sets it and after. A user who had it
// set already keeps it set at the end; where the setting did not take, Alt comes as the eighth
// bit (Alt+x as ø). Plain xterm is never asked for the keyboard protocol.
TEST_F(KeyLines, AsksAboutMetaBeforeAndAfterSettingIt) {
  struct Answers {
    char before;
    char after;
    bool resetAtEnd;
    const char* altX;  // the line for the bytes of ø
  };
  for (Answers a :
       {Answers{'1', '1', false, "c3 b8  ->  none"}, Answers{'2', '1', true, "c3 b8  ->  none"},
        Answers{'2', '2', true, "c3 b8  ->  0x2D00  Alt-X"}}) {
    std::string what = std::string("answers ") + a.before + ", " + a.after;
    PtySession session(keyTest());
    ASSERT_TRUE(session.settle());
    const std::string& out = session.output();
    std::size_t asked = out.find(kMetaSendsEscapeQuery);
    ASSERT_NE(asked, std::string::npos);
    EXPECT_LT(asked, out.find(kMetaSendsEscape));
    EXPECT_GT(out.find(kMetaSendsEscapeQuery, asked + 1), out.find(kMetaSendsEscape));
    EXPECT_EQ(out.find(kProtocolQuery), std::string::npos);
    session.send(std::string("\x1b[?1036;") + a.before + "$y\x1b[?1036;" + a.after + "$y");
    ASSERT_TRUE(waitForOutput(session, "answer: mode 1036")) << what;
    std::size_t answered = session.output().size();
    session.send("\xc3\xb8");
    ASSERT_TRUE(waitForOutput(session, "c3 b8", answered)) << what;
    EXPECT_NE(session.screen().dump().find(a.altX), std::string::npos) << what << "\n"
                                                                       << session.screen().dump();
    session.send("\x03");
    EXPECT_EQ(session.finish().code, 0);
    EXPECT_EQ(session.output().find(kMetaSendsEscapeOff, answered) != std::string::npos,
              a.resetAtEnd)
        << what;
  }
  Launch kitty = keyTest();
  kitty.env.emplace_back("KITTY_WINDOW_ID", "1");
  PtySession session(kitty);
  ASSERT_TRUE(session.settle());
  EXPECT_NE(session.output().find(kProtocolQuery), std::string::npos);
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
}

// An answer is believed once, while its query is awaited: one to a query never sent, or one
// typed or pasted after the terminal has answered, changes nothing.
TEST_F(KeyLines, AnswersNotAwaitedChangeNothing) {
  PtySession session(keyTest());
  ASSERT_TRUE(session.settle());
  session.send("\x1b[?1036;2$y\x1b[?1036;2$y\x1b[?2026;2$y");
  ASSERT_TRUE(waitForOutput(session, "mode 2026"));
  std::size_t answered = session.output().size();
  session.send(kProtocolAnswer + "\x1b[?1036;1$y\x1b[?1036;1$y");
  ASSERT_TRUE(waitForOutput(session, "  ->  none", answered)) << session.screen().dump();
  EXPECT_EQ(session.output().find(kDisambiguate), std::string::npos);
  std::size_t before = session.output().size();
  session.send("\xc3\xb8");
  ASSERT_TRUE(waitForOutput(session, "c3 b8", before));
  EXPECT_NE(session.screen().dump().find("c3 b8  ->  0x2D00  Alt-X"), std::string::npos)
      << session.screen().dump();
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
  EXPECT_NE(session.output().find(kMetaSendsEscapeOff, answered), std::string::npos);
}

// The terminal's device attributes come after its other answers: an answer that arrives after
// them was typed or pasted, and changes nothing, however soon it comes.
TEST_F(KeyLines, AnswersAfterTheDeviceAttributesChangeNothing) {
  PtySession session(keyTest());
  ASSERT_TRUE(session.settle());
  EXPECT_NE(session.output().find("\x1b[c"), std::string::npos);
  session.send("\x1b[?1036;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
  ASSERT_TRUE(waitForOutput(session, "device attributes, class 64")) << session.screen().dump();
  std::size_t answered = session.output().size();
  session.send("\x1b[?1036;1$y\x1b[?2026;2$y" + kProtocolAnswer);
  ASSERT_TRUE(waitForOutput(session, "  ->  none", answered)) << session.screen().dump();
  EXPECT_EQ(session.output().find("mode 2026"), std::string::npos);
  EXPECT_EQ(session.output().find(kDisambiguate), std::string::npos);
  session.send("\x03");
  EXPECT_EQ(session.finish().code, 0);
}

TEST(KeyTestWithoutTerminal, RefusesWithAMessage) {
  auto [code, message] = runWithoutTerminal({"--keys"});
  EXPECT_EQ(code, 1);
  EXPECT_NE(message.find("must be a terminal"), std::string::npos) << message;
}

}  // namespace
}  // namespace dz::test
