#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/posix/described_keys.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {
namespace {

using Keys = std::vector<std::uint16_t>;
using std::chrono::milliseconds;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes as they would be typed in C, so that a failing case shows its input.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c <= 0x7E && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string hexKeys(const Keys& keys) {
  std::string out;
  for (std::uint16_t k : keys) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", k);
    out += hex;
  }
  return out;
}

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (auto k = decoder.nextKey()) keys.push_back(*k);
  return keys;
}

// Feeds the reads one after the other, without time passing between them, then lets every
// timeout run out.
Keys decode(const std::vector<std::string>& reads, KeyDecoder::Settings settings = {}) {
  KeyDecoder decoder(settings);
  for (const std::string& read : reads) decoder.feed(bytesOf(read));
  decoder.elapse(milliseconds(5000));
  return drain(decoder);
}

struct Case {
  std::string bytes;
  Keys keys;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << escaped(c.bytes) << '"';
}

constexpr std::uint16_t F(int n) {
  return static_cast<std::uint16_t>(key::kF1 + (n - 1) * 0x100);
}

using namespace std::string_literals;

const std::vector<Case> kCases = {
    // Printable ASCII: the US key's scan code and the character.
    {"a", {0x1E61}},
    {"A", {0x1E41}},
    {"1", {0x0231}},
    {" ", {0x3920}},
    {"~", {0x297E}},
    {"ab", {0x1E61, 0x3062}},
    // Control characters.
    {"\r", {key::kEnter}},
    {"\n", {0x240A}},  // Ctrl+J: terminals send Ctrl+Enter as a plain CR
    {"\t", {key::kTab}},
    {"\x7f", {key::kBackspace}},
    {"\b", {key::kCtrlBackspace}},
    {"\x1b[127;5u", {key::kCtrlBackspace}},
    {"\0"s, {key::kCtrl2}},
    {"\x01", {0x1E01}},
    {"\x1a", {0x2C1A}},
    {"\x03", {0x2E03}},
    {"\x1c", {0x2B1C}},
    // A lone Esc, once its wait has run out.
    {"\x1b", {key::kEsc}},
    {"\x1b\x1bx", {key::kEsc, key::kAltX}},
    {"\x1b\x1b", {key::kEsc, key::kEsc}},
    // Cursor keys, CSI and SS3.
    {"\x1b[A", {key::kUp}},
    {"\x1b[B", {key::kDown}},
    {"\x1b[C", {key::kRight}},
    {"\x1b[D", {key::kLeft}},
    // In normal cursor-key mode, which the program sets, SS3 A to D are PuTTY's Ctrl with the
    // arrows; Ctrl with Up and Down gives nothing on a PC.
    {"\x1bOA\x1bOB", {}},
    {"\x1bOC", {key::kCtrlRight}},
    {"\x1bOD", {key::kCtrlLeft}},
    {"\x1b[A\x1b[B", {key::kUp, key::kDown}},
    // Home and End as xterm, tmux, the Linux console, PuTTY and rxvt send them.
    {"\x1b[H", {key::kHome}},
    {"\x1bOH", {key::kHome}},
    {"\x1b[1~", {key::kHome}},
    {"\x1b[7~", {key::kHome}},
    {"\x1b[F", {key::kEnd}},
    {"\x1bOF", {key::kEnd}},
    {"\x1b[4~", {key::kEnd}},
    {"\x1b[8~", {key::kEnd}},
    {"\x1b[5~", {key::kPgUp}},
    {"\x1b[6~", {key::kPgDn}},
    {"\x1b[2~", {key::kIns}},
    {"\x1b[3~", {key::kDel}},
    // Ctrl on Left, Right, Home and End; any modifier that holds Ctrl.
    {"\x1b[1;5D", {key::kCtrlLeft}},
    {"\x1b[1;5C", {key::kCtrlRight}},
    {"\x1b[1;5H", {key::kCtrlHome}},
    {"\x1b[1;5F", {key::kCtrlEnd}},
    {"\x1b[1;6D", {key::kCtrlLeft}},
    {"\x1b[1;8C", {}},  // Alt wins, and Alt+Right gives nothing on a PC
    {"\x1b[1;2D", {key::kLeft}},
    {"\x1b[1;3C", {}},
    {"\x1bOd", {key::kCtrlLeft}},
    {"\x1bOc", {key::kCtrlRight}},
    {"\x1b[7^", {key::kCtrlHome}},
    {"\x1b[8^", {key::kCtrlEnd}},
    {"\x1bO5D", {key::kCtrlLeft}},
    // F1 to F10.
    {"\x1bOP", {F(1)}},
    {"\x1bOQ", {F(2)}},
    {"\x1bOR", {F(3)}},
    {"\x1bOS", {F(4)}},
    {"\x1b[11~", {F(1)}},
    {"\x1b[12~", {F(2)}},
    {"\x1b[13~", {F(3)}},
    {"\x1b[14~", {F(4)}},
    {"\x1b[15~", {F(5)}},
    {"\x1b[17~", {F(6)}},
    {"\x1b[18~", {F(7)}},
    {"\x1b[19~", {F(8)}},
    {"\x1b[20~", {F(9)}},
    {"\x1b[21~", {key::kF10}},
    {"\x1b[[A", {F(1)}},
    {"\x1b[[B", {F(2)}},
    {"\x1b[[C", {F(3)}},
    {"\x1b[[D", {F(4)}},
    {"\x1b[[E", {F(5)}},
    // rxvt: Alt with a key that sends a sequence is Esc before the whole sequence.
    {"\x1b\x1b[11~", {0x6800}},
    {"\x1b\x1b[A", {}},
    {"\x1b\x1bOc", {}},
    // st's editing keys, sent as editing functions.
    {"\x1b[P", {key::kDel}},
    {"\x1b[4h", {key::kIns}},
    // The keyboard protocol with its "disambiguate" flag: Esc, Alt and Ctrl with characters,
    // keypad keys; an event type after a colon and the lock keys' bits change nothing.
    {"\x1b[27u", {key::kEsc}},
    {"\x1b[120;3u", {key::kAltX}},
    {"\x1b[99;5u", {0x2E03}},
    {"\x1b[97;3:1u", {0x1E00}},
    {"\x1b[13;5u", {key::kCtrlEnter}},
    {"\x1b[57399u", {0x5230}},
    {"\x1b[57414u", {key::kEnter}},
    {"\x1b[57401;3u\x1b[57401;3u", {0x0016}},
    {"\x1b[57423;3u", {0x0007}},
    {"\x1b[57441;2u", {}},
    {"\x1b[1;129A", {key::kUp}},
    {"\x1b[1;5A", {}},
    // Alt plus a letter.
    {"\x1bx", {key::kAltX}},
    {"\x1bX", {key::kAltX}},
    {"\x1b"
     "a",
     {0x1E00}},
    // Alt plus keypad digits: delivered after the third digit, before the next key, or when
    // the second has passed.
    {"\x1b"
     "2\x1b"
     "2",
     {0x0016}},
    {"\x1b"
     "1\x1b"
     "2\x1b"
     "3",
     {0x007B}},
    {"\x1b"
     "1\x1b"
     "2\x1b"
     "3\x1b"
     "4",
     {0x007B, 0x0004}},
    {"\x1b"
     "6\x1b"
     "5a",
     {0x0041, 0x1E61}},
    {"\x1b"
     "3\x1b"
     "0\x1b"
     "0",
     {0x002C}},
    {"\x1b"
     "2\x1b"
     "5\x1b"
     "6",
     {}},
    // UTF-8: the code page 437 byte, scan code 0; characters it cannot show are dropped.
    {"\xc3\xa9", {0x0082}},
    {"\xe2\x98\xba", {0x0001}},
    {"\xe2\x95\x94", {0x00C9}},
    {"\xc2\xa0", {0x00FF}},
    {"\xe2\x82\xac", {}},
    {"\xf0\x9f\x98\x80x", {0x2D78}},
    {"\xc3\xa9\xc3\xa9", {0x0082, 0x0082}},
    {"\xff"
     "a",
     {0x1E61}},
    {"\xc3(", {0x0A28}},
    {"\xe0\x80\xaf", {}},
    // Unknown sequences are dropped whole; their bytes never arrive as characters.
    {"\x1b[200~", {}},
    {"\x1b[99~x", {0x2D78}},
    {"\x1b[<0;10;5M"
     "a",
     {0x1E61}},
    {"\x1b[?1;2c", {}},
    {"\x1b[I\x1b[O", {}},
    {"\x1bOz", {}},
    {"\x1b[1;5Z", {}},
    // Forms of terminals beyond the recorded ones. The modifier alone after SS3 (Konsole's
    // F1 to F4, foot's application keypad, where Alt with digits still types a code).
    {"\x1bO2P", {0x5400}},
    {"\x1bO5S", {0x6100}},
    {"\x1bO3q\x1bO3r\x1bO3s", {0x007B}},
    {"\x1bO5M", {key::kCtrlEnter}},
    // xterm's Meta bit, which iTerm2 sends for Option: Alt on a PC. The keyboard protocol's
    // same bit is Super, which a PC does not have.
    {"\x1b[1;9P", {0x6800}},
    {"\x1b[1;9H", {}},
    {"\x1b[1;13C", {}},
    {"\x1b[120;9u", {0x2D78}},
    // Esc before a control character: Alt with Ctrl and a letter, where Alt wins; Alt with
    // Tab, Enter or Backspace gives nothing.
    {"\x1b\x18", {key::kAltX}},
    {"\x1b\t\x1b\r\x1b\b\x1b\x7f", {}},
    // The keyboard protocol's releases are no keys; its repeats are.
    {"\x1b[120;1:3u\x1b[1;1:3A", {}},
    {"\x1b[120;1:2u", {0x2D78}},
    // PuTTY's VT100+ function keys, SS3 P to SS3 Y, and its Alt as an Esc before the key.
    {"\x1bOT", {F(5)}},
    {"\x1bOX", {F(9)}},
    {"\x1bOY", {key::kF10}},
    {"\x1b\x1b[15~", {0x6C00}},
    // foot and xterm's modifyOtherKeys for Enter and Esc.
    {"\x1b[27;5;13~", {key::kCtrlEnter}},
    {"\x1b[27;2;27~", {key::kEsc}},
    // With Ctrl or Alt the key counts: Ctrl with { is Ctrl with [, Alt with - is Alt--. Alt with
    // a shifted symbol gives nothing, since Alt with a digit types a character code.
    {"\x1b[27;6;123~\x1b[27;5;45~\x1b[27;3;45~", {0x1A1B, 0x0C1F, 0x8200}},
    {"\x1b[27;4;33~\x1b[27;4;95~\x1b!", {}},
    // The terminal's answers to queries are no keys.
    {"\x1b[?1u"
     "a",
     {0x1E61}},
    {"\x1b[?1036;1$y", {}},
    {"\x1b[?62;22c", {}},
    {"\x1b,", {}},
};

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, WholeRead) {
  EXPECT_EQ(hexKeys(decode({GetParam().bytes})), hexKeys(GetParam().keys));
}

TEST_P(DecoderTable, CutAtEveryByte) {
  const std::string& bytes = GetParam().bytes;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_EQ(hexKeys(decode({bytes.substr(0, cut), bytes.substr(cut)})), hexKeys(GetParam().keys))
        << "cut after " << cut << " bytes";
  }
}

TEST_P(DecoderTable, OneByteAtATime) {
  std::vector<std::string> reads;
  for (char c : GetParam().bytes) reads.emplace_back(1, c);
  EXPECT_EQ(hexKeys(decode(reads)), hexKeys(GetParam().keys));
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecoderTable, ::testing::ValuesIn(kCases));

// Every key that real terminals were recorded sending, with bytes that no other key of the
// same terminal sends, decodes to the code the PC gives for it. The file's columns are
// described in data/README.md.
struct RecordedKey {
  std::string terminal;  // emulator and setting
  std::string term;
  std::string key;
  std::string bytes;
  std::string pcCode;
};

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::vector<RecordedKey> recordedKeys() {
  std::ifstream in(DZ_KEYS_TSV);
  std::vector<RecordedKey> keys;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    auto f = splitTabs(line);
    if (f.size() < 9 || !f[8].empty() || f[4].empty()) continue;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < f[4].size(); i += 3)
      bytes += static_cast<char>(std::stoi(f[4].substr(i, 2), nullptr, 16));
    keys.push_back({f[0] + "/" + f[1], f[2], f[3], bytes, f[6]});
  }
  return keys;
}

// "0x5E00", "none", or "none (Alt+keypad 0x0082)" for a character a US PC cannot type.
Keys pcKeys(const RecordedKey& k) {
  // Alt with a top-row digit types a character code here, as Alt with the keypad does.
  if (k.key.size() == 5 && k.key.starts_with("Alt+") && std::isdigit(k.key[4])) {
    return k.key[4] == '0' ? Keys{} : Keys{static_cast<std::uint16_t>(k.key[4] - '0')};
  }
  auto hex = k.pcCode.find("0x");
  if (hex == std::string::npos) return {};
  return {static_cast<std::uint16_t>(std::stoi(k.pcCode.substr(hex + 2), nullptr, 16))};
}

TEST(RecordedTerminals, EveryKeyOfItsOwnBytesGivesItsPcCode) {
  std::vector<RecordedKey> keys = recordedKeys();
  ASSERT_GT(keys.size(), 1000u) << "cannot read " << DZ_KEYS_TSV;
  // The key strings of each TERM's description where this machine has one, as at run time.
  std::map<std::string, std::vector<KeySequence>> described;
  for (const RecordedKey& k : keys) {
    if (!described.contains(k.term))
      described[k.term] = describedKeys(TerminalDescription::load(k.term));
  }
  for (const RecordedKey& k : keys) {
    std::string want = hexKeys(pcKeys(k));
    // The one key that cannot come out right: tmux sends Ctrl+H as 0x08, which xterm with
    // modifyOtherKeys sends for Ctrl+Backspace (its Ctrl+H has a sequence of its own), and
    // the line editor's Ctrl+Backspace wins.
    if (k.terminal == "tmux/default" && k.key == "Ctrl+H") want = hexKeys({key::kCtrlBackspace});
    for (bool withDescription : {false, true}) {
      KeyDecoder::Settings settings;
      // xterm's own default sends Alt as the eighth bit; at run time its answer about "meta
      // sends Escape" says so, and with the setting taken it says Alt comes as an Esc prefix.
      // The others' answers, if any, leave the eighth bit unconfirmed.
      if (k.terminal.starts_with("xterm/")) {
        settings.eightBitAlt =
            k.terminal == "xterm/default" ? EightBitAlt::Confirmed : EightBitAlt::Never;
      }
      if (withDescription) settings.sequences = described[k.term];
      std::string where = k.terminal + (withDescription ? " with terminfo " : " ") + k.key;
      EXPECT_EQ(hexKeys(decode({k.bytes}, settings)), want)
          << where << ": \"" << escaped(k.bytes) << '"';
      for (std::size_t cut = 1; cut < k.bytes.size(); ++cut) {
        EXPECT_EQ(hexKeys(decode({k.bytes.substr(0, cut), k.bytes.substr(cut)}, settings)), want)
            << where << " cut after " << cut;
      }
    }
  }
}

// Rows in the recorded file's form for terminals that are not in it, each showing one rule
// rather than one terminal: PuTTY's Ctrl with the arrows (the cursor keys in normal mode), the
// erase character deciding what 0x08 and 0x7F are, sequences that no PC key has, which are
// swallowed whole, and PuTTY's SCO keys, which need TERM to say so, as no built-in rule does.
struct RuleRow {
  std::string terminal;
  std::string term;  // whose description's key strings are used, if any
  std::uint8_t erase;
  std::string key;
  std::string bytes;
  Keys pc;
};

TEST(RecordedStyleRows, EachRuleGivesThePcCode) {
  const std::vector<RuleRow> rows = {
      {"putty/default", "", 0x7F, "Up", "\x1b[A", {key::kUp}},
      {"putty/default", "", 0x7F, "Ctrl+Up", "\x1bOA", {}},
      {"putty/default", "", 0x7F, "Ctrl+Down", "\x1bOB", {}},
      {"putty/default", "", 0x7F, "Ctrl+Right", "\x1bOC", {key::kCtrlRight}},
      {"putty/default", "", 0x7F, "Ctrl+Left", "\x1bOD", {key::kCtrlLeft}},
      {"putty/default", "", 0x7F, "BackSpace", "\x7f", {key::kBackspace}},
      {"putty/default", "", 0x7F, "Ctrl+BackSpace", "\b", {key::kCtrlBackspace}},
      {"putty/backspace-is-ctrl-h", "", 0x08, "BackSpace", "\b", {key::kBackspace}},
      {"putty/backspace-is-ctrl-h", "", 0x08, "Ctrl+BackSpace", "\x7f", {key::kCtrlBackspace}},
      {"terminology/default",
       "",
       0x7F,
       "Alt+F1",
       "\x1b[O3P",
       {key::function(1, key::Modifier::Alt)}},
      {"terminology/default",
       "",
       0x7F,
       "Alt+F4",
       "\x1b[O3S",
       {key::function(4, key::Modifier::Alt)}},
      {"any/unknown", "", 0x7F, "a key number no PC key has", "\x1b[99;5~", {}},
      {"any/unknown", "", 0x7F, "five numbers", "\x1b[1;2;3;4;5~", {}},
      {"any/unknown", "", 0x7F, "runaway", "\x1b[" + std::string(40, '1') + ";2~", {}},
      {"any/unknown", "", 0x7F, "CSI O, then x", "\x1b[Ox", {0x2D78}},
      {"putty/default", "xterm", 0x7F, "Ctrl+Left", "\x1bOD", {key::kCtrlLeft}},
      {"putty/default", "putty", 0x7F, "Ctrl+Right", "\x1bOC", {key::kCtrlRight}},
      {"putty/default", "putty", 0x7F, "Ctrl+Up", "\x1bOA", {}},
      {"putty/sco", "scoansi", 0x7F, "F1", "\x1b[M", {F(1)}},
      {"putty/sco",
       "scoansi",
       0x7F,
       "Shift+F1",
       "\x1b[Y",
       {key::function(1, key::Modifier::Shift)}},
      {"putty/sco", "scoansi", 0x7F, "Ctrl+F1", "\x1b[k", {key::function(1, key::Modifier::Ctrl)}},
      {"putty/sco", "scoansi", 0x7F, "PgDn", "\x1b[G", {key::kPgDn}},
      {"putty/sco", "scoansi", 0x7F, "Ins", "\x1b[L", {key::kIns}},
  };
  for (const RuleRow& row : rows) {
    KeyDecoder::Settings settings;
    settings.erase = row.erase;
    if (!row.term.empty()) {
      settings.sequences = describedKeys(TerminalDescription::load(row.term));
      ASSERT_FALSE(settings.sequences.empty()) << "no terminfo entry " << row.term;
    }
    for (std::size_t cut = 0; cut < row.bytes.size(); ++cut) {
      std::vector<std::string> reads = {row.bytes};
      if (cut > 0) reads = {row.bytes.substr(0, cut), row.bytes.substr(cut)};
      EXPECT_EQ(hexKeys(decode(reads, settings)), hexKeys(row.pc))
          << row.terminal << " " << row.key << " cut after " << cut;
    }
  }
}

TEST(KeyDecoder, TerminalRepliesArriveApartFromKeys) {
  KeyDecoder decoder;
  decoder.feed(bytesOf("a\x1b[?1u\x1b[?1036;"));
  decoder.feed(bytesOf("2$yb"));
  decoder.elapse(milliseconds(5000));
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E61, 0x3062}));
  EXPECT_EQ(decoder.nextReply(), (TerminalReply{TerminalReply::Kind::KeyboardFlags, 0, 1}));
  EXPECT_EQ(decoder.nextReply(), (TerminalReply{TerminalReply::Kind::Mode, 1036, 2}));
  EXPECT_EQ(decoder.nextReply(), std::nullopt);
  // An Esc pressed just before an answer stays an Esc, and the answer an answer.
  decoder.feed(bytesOf("\x1b\x1b[?1u\x1b\x1b[?1036;1$y"));
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({key::kEsc, key::kEsc}));
  EXPECT_EQ(decoder.nextReply(), (TerminalReply{TerminalReply::Kind::KeyboardFlags, 0, 1}));
  EXPECT_EQ(decoder.nextReply(), (TerminalReply{TerminalReply::Kind::Mode, 1036, 1}));
}

// While an answer is awaited, one that arrives in pieces with a pause as long as a slow link
// makes between them is still one answer; one that is not awaited, or longer than any, never
// becomes keys.
TEST(KeyDecoder, AwaitedAnswerInPiecesIsStillAnAnswer) {
  const std::string answer = "\x1b[?1036;2$y";
  // Cut after the Esc alone, it stays a key: a lone Esc keeps its short wait.
  for (std::size_t cut = 2; cut < answer.size(); ++cut) {
    KeyDecoder decoder;
    decoder.awaitReplies(true);
    decoder.feed(bytesOf(answer.substr(0, cut)));
    for (int ms = 0; ms < 400; ms += 5) decoder.elapse(milliseconds(5));
    decoder.feed(bytesOf(answer.substr(cut) + "a"));
    decoder.elapse(milliseconds(1000));
    EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E61})) << "cut after " << cut;
    EXPECT_EQ(decoder.nextReply(), (TerminalReply{TerminalReply::Kind::Mode, 1036, 2}))
        << "cut after " << cut;
  }
  // Not awaited, the start of an answer waits only as long as a key would and is given up; the
  // rest of it, should it come, is never typed, and a key after a pause is a key again.
  KeyDecoder decoder;
  decoder.feed(bytesOf("\x1b[?1036"));
  decoder.elapse(milliseconds(25));
  EXPECT_EQ(decoder.timeUntilDue(), std::nullopt);
  decoder.elapse(milliseconds(300));
  decoder.feed(bytesOf(";2$ya"));
  decoder.elapse(milliseconds(500));
  decoder.feed(bytesOf("1"));
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E61, 0x0231}));
  EXPECT_EQ(decoder.nextReply(), std::nullopt);
}

// The device attributes, however long the terminal's list of features and wherever a read
// cuts them, are one answer and never keys.
TEST(KeyDecoder, DeviceAttributesAreAnAnswerNeverTyped) {
  struct Attributes {
    std::string bytes;
    int deviceClass;
  };
  for (const Attributes& a :
       {Attributes{"\x1b[?1;2c", 1}, Attributes{"\x1b[?62;c", 62}, Attributes{"\x1b[?65;1;9c", 65},
        Attributes{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 64}}) {
    for (std::size_t cut = 2; cut < a.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.awaitReplies(true);
      decoder.feed(bytesOf(a.bytes.substr(0, cut)));
      decoder.elapse(milliseconds(200));
      decoder.feed(bytesOf(a.bytes.substr(cut) + "a"));
      decoder.elapse(milliseconds(1000));
      EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E61})) << escaped(a.bytes) << " " << cut;
      EXPECT_EQ(decoder.nextReply(),
                (TerminalReply{TerminalReply::Kind::DeviceAttributes, 0, a.deviceClass}))
          << escaped(a.bytes) << " cut after " << cut;
    }
  }
}

// Where the terminal says that it sends Alt as the eighth bit, the characters of Alt's keys are
// those keys; where it says Alt comes as an Esc prefix, each character is itself. Where nobody
// has said (no answer, or a multiplexer's), a character of an Alt key that code page 437 lacks
// can only be Alt (ø, ã, ð, õ), and one that it has is itself (ä, æ).
TEST(KeyDecoder, EighthBitIsAltOnlyWhereTheTerminalSendsAltSo) {
  struct EightBit {
    std::string bytes;
    Keys unconfirmed;
    Keys confirmed;
    Keys never;
  };
  const std::vector<EightBit> cases = {
      {"\xc3\xb8", {key::kAltX}, {key::kAltX}, {}},
      {"\xc3\xa3", {0x2E00}, {0x2E00}, {}},
      {"\xc3\xb0", {0x1900}, {0x1900}, {}},
      {"\xc3\xb5", {0x1600}, {0x1600}, {}},
      {"\xc3\xa4", {0x0084}, {0x2000}, {0x0084}},
      {"\xc3\xa6", {0x0091}, {0x2100}, {0x0091}},
      {"\xc2\xb2\xc2\xb2", {0x00FD, 0x00FD}, {0x0016}, {0x00FD, 0x00FD}},
      {"\xc3\xbc", {0x0081}, {0x0081}, {0x0081}},
      {"\xc2\xa3", {0x009C}, {0x009C}, {0x009C}},
      {"\xc3\xbf", {0x0098}, {}, {0x0098}},
  };
  for (const EightBit& c : cases) {
    for (auto [alt, want] :
         {std::pair{EightBitAlt::Unconfirmed, c.unconfirmed},
          std::pair{EightBitAlt::Confirmed, c.confirmed}, std::pair{EightBitAlt::Never, c.never}}) {
      KeyDecoder::Settings settings;
      settings.eightBitAlt = alt;
      EXPECT_EQ(hexKeys(decode({c.bytes}, settings)), hexKeys(want))
          << escaped(c.bytes) << " as " << static_cast<int>(alt);
    }
  }
  KeyDecoder decoder;
  decoder.setEightBitAlt(EightBitAlt::Never);
  decoder.feed(bytesOf("\xc3\xb8"));
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({}));
}

// st's Delete is an editing function, CSI P; a terminal that speaks the keyboard protocol
// sends F1 so.
TEST(KeyDecoder, BareCsiPIsF1OnlyUnderTheKeyboardProtocol) {
  KeyDecoder::Settings protocol;
  protocol.keyboardProtocol = true;
  EXPECT_EQ(hexKeys(decode({"\x1b[P"})), hexKeys({key::kDel}));
  EXPECT_EQ(hexKeys(decode({"\x1b[P"}, protocol)), hexKeys({F(1)}));
  EXPECT_EQ(hexKeys(decode({"\x1b[1;5P"}, protocol)), hexKeys({0x5E00}));
}

// Key strings of the terminal's description win over the built-in rules; one that is not an
// escape sequence would take a typed character away and is never used.
TEST(KeyDecoder, DescribedKeyStringsWin) {
  KeyDecoder::Settings settings;
  settings.sequences = {{"\x1b[23~", 0x5400}, {"\x1b[[[Q", F(2)}, {"a", F(3)}, {"\x1b", F(4)}};
  EXPECT_EQ(hexKeys(decode({"\x1b[23~"}, settings)), hexKeys({0x5400}));
  EXPECT_EQ(hexKeys(decode({"\x1b[[[", "Q"}, settings)), hexKeys({F(2)}));
  EXPECT_EQ(hexKeys(decode({"a\x1b"}, settings)), hexKeys({0x1E61, key::kEsc}));
  EXPECT_EQ(hexKeys(decode({"\x1b[24~"}, settings)), hexKeys({}));
  // rxvt's Alt before a described key: Alt with that function key.
  EXPECT_EQ(hexKeys(decode({"\x1b\x1b[23~", "\x1b\x1b[[[Q"}, settings)), hexKeys({0x6800, 0x6900}));
}

TEST(KeyDecoder, EraseCharacterDecidesWhichIsBackspace) {
  KeyDecoder::Settings hash;
  hash.erase = 0x08;
  EXPECT_EQ(hexKeys(decode({"\b\x7f"}, hash)), hexKeys({key::kBackspace, key::kCtrlBackspace}));
  KeyDecoder::Settings disabled;
  disabled.erase = 0x00;  // VERASE switched off: the common case is assumed
  EXPECT_EQ(hexKeys(decode({"\x7f\b"}, disabled)), hexKeys({key::kBackspace, key::kCtrlBackspace}));
}

// A read, then the time that passes before the next one.
struct Step {
  std::string bytes;
  int waitMs = 0;
};

struct TimedCase {
  std::string name;
  std::vector<Step> steps;
  Keys keys;
  int tailWaitMs = 25;
};

void PrintTo(const TimedCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<TimedCase> kTimedCases = {
    {"EscThenLetterAfterTheWait", {{"\x1b", 25}, {"x", 0}}, {key::kEsc, 0x2D78}},
    {"EscThenLetterWithinTheWait", {{"\x1b", 24}, {"x", 0}}, {key::kAltX}},
    {"SequenceTailTimesOut", {{"\x1b[", 30}, {"A", 0}}, {key::kEsc, 0x1A5B, 0x1E41}},
    {"HalfSequenceTakenAsItsBytes", {{"\x1b[1;", 30}}, {key::kEsc, 0x1A5B, 0x0231, 0x273B}},
    {"SsThreeAloneIsAltO", {{"\x1bO", 30}}, {0x1800}},
    {"EscBeforeWhatIsLeftOfAnAnswer", {{"\x1b\x1b[?1036", 530}, {"x", 0}}, {key::kEsc, 0x2D78}},
    {"SshWaitsLonger", {{"\x1b", 60}, {"[A", 0}}, {key::kUp}, 100},
    {"SshStillEndsTheWait", {{"\x1b", 100}, {"x", 0}}, {key::kEsc, 0x2D78}, 100},
    {"HalfUtf8TimesOut", {{"\xc3", 30}, {"\xa9", 0}}, {}},
    {"KeypadNumberWaitsASecond",
     {{"\x1b"
       "2",
       600},
      {"\x1b"
       "2",
       999}},
     {}},
    {"KeypadNumberEndsAfterASecond",
     {{"\x1b"
       "2",
       600},
      {"\x1b"
       "2",
       1000}},
     {0x0016}},
    {"KeypadNumberEndedByEsc",
     {{"\x1b"
       "2\x1b"
       "2\x1b",
       25}},
     {0x0016, key::kEsc}},
};

class TimedDecoding : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedDecoding, KeysArriveInOrder) {
  KeyDecoder::Settings settings;
  settings.tailWait = milliseconds(GetParam().tailWaitMs);
  KeyDecoder decoder(settings);
  for (const Step& step : GetParam().steps) {
    decoder.feed(bytesOf(step.bytes));
    // Time passes in small ticks, as a poll loop would hand it on.
    for (int left = step.waitMs; left > 0; left -= 5)
      decoder.elapse(milliseconds(std::min(left, 5)));
  }
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys(GetParam().keys));
}

INSTANTIATE_TEST_SUITE_P(Timing, TimedDecoding, ::testing::ValuesIn(kTimedCases),
                         [](const auto& param) { return param.param.name; });

TEST(KeyDecoder, SaysWhenItsTimeoutsRunOut) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.timeUntilDue(), std::nullopt);
  decoder.feed(bytesOf("\x1b"));
  EXPECT_EQ(decoder.timeUntilDue(), milliseconds(25));
  decoder.elapse(milliseconds(10));
  EXPECT_EQ(decoder.timeUntilDue(), milliseconds(15));
  decoder.feed(bytesOf("2"));
  EXPECT_EQ(decoder.timeUntilDue(), KeyDecoder::kKeypadWait);
  EXPECT_FALSE(decoder.hasKey());
}

// A sequence longer than any known is given up: no key, and none of its bytes typed, its final
// byte included; what comes after it, or after a pause, is input again.
TEST(KeyDecoder, RunawaySequenceNeverHoldsInputBack) {
  for (std::string start : {"\x1b[", "\x1bO", "\x1b[?"}) {
    for (std::string end : {"~a", "\ra", "$y1"}) {
      KeyDecoder decoder;
      decoder.feed(bytesOf(start + std::string(40, '5')));
      decoder.feed(bytesOf(std::string(40, ';') + end));
      Keys want = end == "~a"    ? Keys{0x1E61}
                  : end == "\ra" ? Keys{key::kEnter, 0x1E61}
                                 : Keys{0x0231};
      EXPECT_EQ(hexKeys(drain(decoder)), hexKeys(want)) << escaped(start + end);
    }
    KeyDecoder decoder;
    decoder.feed(bytesOf(start + std::string(40, '5')));
    // The rest of an answer may take longer to come than the rest of a key.
    decoder.elapse(start == "\x1b[?" ? KeyDecoder::kReplyWait : milliseconds(25));
    decoder.feed(bytesOf("a"));
    EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E61})) << escaped(start) << " then a pause";
  }
}

// However long the input, what the decoder holds stays as small as its longest sequence.
TEST(KeyDecoder, MemoryStaysFlatOnAnyInput) {
  for (std::string unit : {std::string("a\x1b"), std::string("\x1b[") + std::string(30, '1'),
                           std::string("\x1b[?1036;")}) {
    KeyDecoder decoder;
    std::string chunk;
    while (chunk.size() < 4096) chunk += unit;
    for (int i = 0; i < 256; ++i) {
      decoder.feed(bytesOf(chunk));
      while (decoder.nextKey()) {
      }
      EXPECT_LE(decoder.pendingBytes(), 64u) << escaped(unit);
    }
  }
}

TEST(KeyDecoder, ClearDropsKeysTailAndKeypadNumber) {
  KeyDecoder decoder;
  decoder.feed(
      bytesOf("ab\x1b"
              "1\x1b["));
  decoder.clear();
  EXPECT_EQ(decoder.timeUntilDue(), std::nullopt);
  decoder.feed(bytesOf("A"));
  decoder.elapse(milliseconds(5000));
  EXPECT_EQ(hexKeys(drain(decoder)), hexKeys({0x1E41}));
}

}  // namespace
}  // namespace dz::posix
