#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

// Terminals send the same bytes for some keys that differ on a PC; where they do, the key
// that is more use here wins:
// - 0x08 is Ctrl-Backspace (the line editor deletes a word), not Ctrl+H; 0x09 Tab, not Ctrl+I;
//   0x0D Enter, not Ctrl+M or Ctrl+Enter; 0x1B Esc, not Ctrl+[; 0x00 Ctrl-2, not Ctrl+Space.
// - 0x0A is Ctrl+J, which alacritty and tmux also send for the keypad's Enter.
// - A digit is the top row's, never the keypad's; Esc and a digit is Alt with a digit of a
//   character code, whether it came from the top row or the keypad.
// - Esc Esc and a sequence is rxvt's Alt with that key, not Esc and then the key.
// - CSI 23~ and 24~ are F11 and F12, which give nothing on a PC, though rxvt and the Linux
//   console send them for Shift+F1 and F2; their terminfo entries say so and win.
// - Alt with a cursor or editing key gives nothing on a PC, as it does when xterm sends it
//   for Alt with a keypad digit without NumLock; only the keypad's 5 (CSI 1;3E) is a digit.
// - With the eighth bit confirmed as Alt, é is Alt+I; unconfirmed, ø is Alt-X and é is é.
// - SS3 X is F9 of PuTTY's VT100+ keys, not the keypad's = (which a PC lacks) in application
//   mode. The cursor keys are kept in normal mode, where they send CSI A to D: SS3 A to D is
//   then PuTTY's Ctrl with the arrows.
namespace dz::posix {

namespace {

using Match = KeyDecoder::Match;
using Kind = Match::Kind;

constexpr std::uint8_t kEsc = 0x1B;

Match keyOf(std::size_t length, std::uint16_t code) {
  // A key that the PC gives no code for is read and dropped.
  if (code == 0) return {Kind::Drop, length, 0, {}};
  return {Kind::Key, length, code, {}};
}
Match dropped(std::size_t length) {
  return {Kind::Drop, length, 0, {}};
}
Match incomplete() {
  return {Kind::Incomplete, 0, 0, {}};
}
Match givenUp(std::size_t length) {
  return {Kind::GiveUp, length, 0, {}};
}
Match keypadDigitOf(std::size_t length, int digit) {
  return {Kind::KeypadDigit, length, static_cast<std::uint16_t>(digit), {}};
}
Match replyOf(std::size_t length, TerminalReply reply) {
  return {Kind::Reply, length, 0, reply};
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  Modifiers operator|(Modifiers o) const {
    return {shift || o.shift, alt || o.alt, ctrl || o.ctrl};
  }
};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kAlt{false, true, false};
constexpr Modifiers kCtrl{false, false, true};

// The modifier parameter of xterm and of the keyboard protocol: 1 plus a bit set, 1 Shift,
// 2 Alt, 4 Ctrl. xterm's 8 is Meta, which is Alt on a PC keyboard (iTerm2 sends Option so);
// the keyboard protocol's 8 is Super, and its higher bits (Hyper, Meta, the lock keys) make
// no difference on a PC.
enum class Scheme : std::uint8_t { Xterm, Protocol };
Modifiers modifiersOf(int parameter, Scheme scheme = Scheme::Xterm) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  bool meta = scheme == Scheme::Xterm && (bits & 8) != 0;
  return {(bits & 1) != 0, (bits & 2) != 0 || meta, (bits & 4) != 0};
}

// The keys that terminals send as sequences, and what the BIOS read-key service gives for
// each with Shift, Ctrl or Alt held (Alt wins over Ctrl, Ctrl over Shift); 0 where it gives
// nothing, as for Ctrl+Up, Alt+Left or F11.
enum class Named : std::uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  Begin,
  Tab,
  Enter,
  Backspace,
  Esc
};

// Where each named key sits in the PC keyboard's table. The cursor and editing keys are the
// gray ones; the keypad's 5 without NumLock gives no code of its own.
struct TableKey {
  std::uint8_t scan;
  bool gray;
};

constexpr std::array<TableKey, 27> kNamedKeys = {{
    {key::scan::kF1, false},     {key::scan::kF1 + 1, false},    {key::scan::kF1 + 2, false},
    {key::scan::kF1 + 3, false}, {key::scan::kF1 + 4, false},    {key::scan::kF1 + 5, false},
    {key::scan::kF1 + 6, false}, {key::scan::kF1 + 7, false},    {key::scan::kF1 + 8, false},
    {key::scan::kF1 + 9, false}, {key::scan::kF11, false},       {key::scan::kF12, false},
    {key::scan::kUp, true},      {key::scan::kDown, true},       {key::scan::kLeft, true},
    {key::scan::kRight, true},   {key::scan::kHome, true},       {key::scan::kEnd, true},
    {key::scan::kPgUp, true},    {key::scan::kPgDn, true},       {key::scan::kIns, true},
    {key::scan::kDel, true},     {key::scan::kKeypad5, true},    {key::scan::kTab, false},
    {key::scan::kEnter, false},  {key::scan::kBackspace, false}, {key::scan::kEsc, false},
}};

// The one modifier whose column counts.
key::Modifier column(Modifiers m) {
  using enum key::Modifier;
  return m.alt ? Alt : m.ctrl ? Ctrl : m.shift ? Shift : None;
}

Named functionKey(int n) {
  return static_cast<Named>(n - 1);
}

Match press(std::size_t length, Named named, Modifiers m) {
  // Alt and the keypad's middle key is the digit 5 of a character code.
  if (named == Named::Begin && m.alt) return keypadDigitOf(length, 5);
  const TableKey& k = kNamedKeys[static_cast<std::size_t>(named)];
  return keyOf(length, key::code(k.scan, column(m), k.gray));
}

bool isLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool isContinuation(std::uint8_t c) {
  return (c & 0xC0) == 0x80;
}

// A character key with modifiers, as xterm's modifyOtherKeys, the keyboard protocol, an Esc
// prefix or the eighth bit report it. Alt plus a digit, on the top row as on the keypad, is a
// digit of a character code.
Match charPress(std::size_t length, char32_t c, Modifiers m) {
  switch (c) {
    case 0x0D:
      return press(length, Named::Enter, m);
    case 0x09:
      return press(length, Named::Tab, m);
    case 0x1B:
      return press(length, Named::Esc, m);
    case 0x08:
    case 0x7F:
      return press(length, Named::Backspace, m);
    default:
      break;
  }
  if (c < 0x20) return dropped(length);
  if (c >= 0x80) {
    if (m.alt || m.ctrl) return dropped(length);
    auto byte = cp437::byteFor(c);
    return byte ? keyOf(length, key::keypad(*byte)) : dropped(length);
  }
  auto ch = static_cast<unsigned char>(c);
  if (m.alt && isDigit(ch)) return keypadDigitOf(length, ch - '0');
  // With Alt or Ctrl the key counts, not the character it types: Ctrl with ^ is Ctrl-6. Alt
  // with a symbol that needs Shift gives nothing, as Alt with the top row's digits types a
  // character code rather than Alt-1 to Alt-0.
  std::uint8_t scan = kUsScanCodes[ch - 0x20];
  if (m.alt && !isLetter(ch) && key::charCode(key::code(scan)) != ch) return dropped(length);
  if (m.alt || m.ctrl) return keyOf(length, key::code(scan, column(m)));
  if (m.shift && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 0x20);
  return keyOf(length, asciiKeyCode(ch));
}

enum class Keypad : std::uint8_t {
  D0,
  D1,
  D2,
  D3,
  D4,
  D5,
  D6,
  D7,
  D8,
  D9,
  Decimal,
  Divide,
  Multiply,
  Subtract,
  Add,
  Enter,
  Equal,
  Separator,
  Left,
  Right,
  Up,
  Down,
  PgUp,
  PgDn,
  Home,
  End,
  Ins,
  Del,
  Begin
};

Match keypadPress(std::size_t length, Keypad k, Modifiers m) {
  auto index = static_cast<int>(k);
  if (index <= 9) {
    if (m.alt) return keypadDigitOf(length, index);
    return m.ctrl ? dropped(length)
                  : keyOf(length, key::kKeypadDigits[static_cast<std::size_t>(index)]);
  }
  // Without NumLock the keys are the cursor keys, and with Alt still the digits of a code.
  struct Navigation {
    Keypad keypad;
    Named named;
    int digit;
  };
  constexpr std::array<Navigation, 11> kNavigation = {{
      {Keypad::Left, Named::Left, 4},
      {Keypad::Right, Named::Right, 6},
      {Keypad::Up, Named::Up, 8},
      {Keypad::Down, Named::Down, 2},
      {Keypad::PgUp, Named::PgUp, 9},
      {Keypad::PgDn, Named::PgDn, 3},
      {Keypad::Home, Named::Home, 7},
      {Keypad::End, Named::End, 1},
      {Keypad::Ins, Named::Ins, 0},
      {Keypad::Del, Named::Del, -1},
      {Keypad::Begin, Named::Begin, 5},
  }};
  for (const Navigation& n : kNavigation) {
    if (n.keypad != k) continue;
    if (m.alt && n.digit >= 0) return keypadDigitOf(length, n.digit);
    return press(length, n.named, m);
  }
  if (k == Keypad::Enter) return press(length, Named::Enter, m);
  if (m.alt || m.ctrl) return dropped(length);
  switch (k) {
    case Keypad::Decimal:
      return keyOf(length, key::code(key::scan::kDel, key::Modifier::Shift));
    case Keypad::Divide:
      return keyOf(length, key::code(key::scan::kSlash, key::Modifier::None, true));
    case Keypad::Multiply:
      return keyOf(length, key::code(key::scan::kKeypadStar));
    case Keypad::Subtract:
      return keyOf(length, key::code(key::scan::kKeypadMinus));
    case Keypad::Add:
      return keyOf(length, key::code(key::scan::kKeypadPlus));
    case Keypad::Equal:
      return keyOf(length, asciiKeyCode('='));
    default:
      return keyOf(length, asciiKeyCode(','));
  }
}

// The keyboard protocol numbers the keypad's keys from here, in the order of `Keypad`.
constexpr int kProtocolKeypad0 = 57399;
constexpr int kProtocolKeypadBegin = 57427;
// Its other private-use numbers: F13 and up, media keys, modifiers pressed alone.
constexpr int kProtocolPrivate = 57344;

// The parameters of a CSI or SS3 sequence: up to four decimal numbers separated by
// semicolons, after an optional private marker; of a field split by colons (the keyboard
// protocol's alternate keys) only the first number counts, except that the second field's
// second number is the protocol's event type: 1 press, 2 repeat, 3 release.
struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  char marker = 0;
  int event = 0;
  [[nodiscard]] int at(std::size_t i, int fallback) const {
    return i < count && values[i] > 0 ? values[i] : fallback;
  }
};

constexpr int kLargestParameter = 9'999'999;

std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters p;
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') {
    p.marker = text[0];
    text.remove_prefix(1);
  }
  if (text.empty()) return p;
  p.count = 1;
  int subField = 0;
  for (char c : text) {
    if (c == ';') {
      if (++p.count > p.values.size()) return std::nullopt;
      subField = 0;
    } else if (c == ':') {
      ++subField;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[p.count - 1];
      if (subField == 0) v = std::min(v * 10 + (c - '0'), kLargestParameter);
      if (subField == 1 && p.count == 2) p.event = std::min(p.event * 10 + (c - '0'), 9);
    } else {
      return std::nullopt;
    }
  }
  return p;
}

struct NumberKey {
  int number;
  Named named;
  bool shifted;
};

// CSI number ~: the editing keys (1 and 7 are Home, 4 and 8 End, depending on the terminal),
// F1 to F12, which skip 16 and 22 for historical reasons, and the F13 to F20 of rxvt and the
// Linux console, which are Shift with F3 to F10 (their Shift+F1 and F2 send F11 and F12).
constexpr std::array<NumberKey, 28> kNumberKeys = {{
    {1, Named::Home, false}, {7, Named::Home, false}, {4, Named::End, false},
    {8, Named::End, false},  {2, Named::Ins, false},  {3, Named::Del, false},
    {5, Named::PgUp, false}, {6, Named::PgDn, false}, {11, Named::F1, false},
    {12, Named::F2, false},  {13, Named::F3, false},  {14, Named::F4, false},
    {15, Named::F5, false},  {17, Named::F6, false},  {18, Named::F7, false},
    {19, Named::F8, false},  {20, Named::F9, false},  {21, Named::F10, false},
    {23, Named::F11, false}, {24, Named::F12, false}, {25, Named::F3, true},
    {26, Named::F4, true},   {28, Named::F5, true},   {29, Named::F6, true},
    {31, Named::F7, true},   {32, Named::F8, true},   {33, Named::F9, true},
    {34, Named::F10, true},
}};

Match numberKey(std::size_t length, int number, Modifiers m) {
  auto it = std::find_if(kNumberKeys.begin(), kNumberKeys.end(),
                         [&](const NumberKey& k) { return k.number == number; });
  if (it == kNumberKeys.end()) return dropped(length);
  return press(length, it->named, it->shifted ? m | kShift : m);
}

std::optional<Named> letterKey(char final) {
  switch (final) {
    case 'A':
      return Named::Up;
    case 'B':
      return Named::Down;
    case 'C':
      return Named::Right;
    case 'D':
      return Named::Left;
    case 'H':
      return Named::Home;
    case 'F':
      return Named::End;
    case 'E':
    case 'G':
      return Named::Begin;
    case 'P':
      return Named::F1;
    case 'Q':
      return Named::F2;
    case 'R':
      return Named::F3;
    case 'S':
      return Named::F4;
    default:
      return std::nullopt;
  }
}

// rxvt: Shift with the cursor keys ends CSI in lower case, Ctrl ends SS3 in lower case.
std::optional<Named> lowerLetterKey(char final) {
  if (final >= 'a' && final <= 'd') return letterKey(static_cast<char>(final - 'a' + 'A'));
  return std::nullopt;
}

Match terminalReply(std::size_t length, const Parameters& p, std::string_view intermediates,
                    char final) {
  if (p.marker == '?' && intermediates.empty() && final == 'u') {
    return replyOf(length, {TerminalReply::Kind::KeyboardFlags, 0, p.values[0]});
  }
  if (p.marker == '?' && intermediates == "$" && final == 'y' && p.count == 2) {
    return replyOf(length, {TerminalReply::Kind::Mode, p.values[0], p.values[1]});
  }
  return dropped(length);
}

// CSI ? 64 ; 1 ; 2 ; ... c: more parameters than any other sequence has, all of them features
// that nothing here needs; the class alone is kept.
std::optional<TerminalReply> deviceAttributes(std::string_view params,
                                              std::string_view intermediates, char final) {
  if (final != 'c' || !intermediates.empty() || !params.starts_with('?')) return std::nullopt;
  params.remove_prefix(1);
  int deviceClass = 0;
  bool first = true;
  for (char c : params) {
    if (c == ';') {
      first = false;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    } else if (first) {
      deviceClass = std::min(deviceClass * 10 + (c - '0'), kLargestParameter);
    }
  }
  return TerminalReply{TerminalReply::Kind::DeviceAttributes, 0, deviceClass};
}

Match csiMeaning(std::size_t length, std::string_view params, std::string_view intermediates,
                 char final, Modifiers extra, bool protocol) {
  if (auto attributes = deviceAttributes(params, intermediates, final)) {
    return replyOf(length, *attributes);
  }
  auto parsed = parseParameters(params);
  if (!parsed) return dropped(length);
  const Parameters& p = *parsed;
  if (p.marker != 0) return terminalReply(length, p, intermediates, final);
  if (!intermediates.empty()) return dropped(length);
  // Only presses and repeats are keys.
  if (p.event == 3) return dropped(length);
  Modifiers m = modifiersOf(p.at(1, 1)) | extra;
  switch (final) {
    case '~':
      // xterm's modifyOtherKeys: CSI 27 ; modifier ; character ~.
      if (p.at(0, 0) == 27 && p.count == 3) return charPress(length, p.values[2], m);
      return p.count == 0 ? dropped(length) : numberKey(length, p.values[0], m);
    case '$':  // rxvt: Shift, Ctrl, both
      return p.count == 1 ? numberKey(length, p.values[0], m | kShift) : dropped(length);
    case '^':
      return p.count == 1 ? numberKey(length, p.values[0], m | kCtrl) : dropped(length);
    case '@':
      return p.count == 1 ? numberKey(length, p.values[0], m | kCtrl | kShift) : dropped(length);
    case 'u': {
      // The keyboard protocol: CSI key ; modifier u, with the key as its Unicode code point.
      m = modifiersOf(p.at(1, 1), Scheme::Protocol) | extra;
      int code = p.at(0, 0);
      if (code >= kProtocolKeypad0 && code <= kProtocolKeypadBegin) {
        return keypadPress(length, static_cast<Keypad>(code - kProtocolKeypad0), m);
      }
      if (code >= kProtocolPrivate || code == 0) return dropped(length);
      return charPress(length, static_cast<char32_t>(code), m);
    }
    case 'Z':
      return press(length, Named::Tab, m | kShift);
    default:
      break;
  }
  // st sends the editing functions of ECMA-48 for its editing keys: DCH for Delete, IRM for
  // Insert, ED and EL for its shifted Home, End and Delete; IL and DL (Ctrl with Insert and
  // Delete) give nothing on a PC. A terminal with the keyboard protocol sends F1 as CSI P.
  if (p.count == 0 && final == 'P' && !protocol) return press(length, Named::Del, extra);
  if (final == 'J' && p.at(0, 0) == 0) return press(length, Named::End, extra | kCtrl);
  if (final == 'J' && p.at(0, 0) == 2) return press(length, Named::Home, extra | kShift);
  if (final == 'K' && p.at(0, 0) == 0) return press(length, Named::End, extra | kShift);
  if (final == 'K' && p.at(0, 0) == 2) return press(length, Named::Del, extra | kShift);
  if (final == 'h' && p.count == 1 && p.values[0] == 4) return press(length, Named::Ins, extra);
  if (auto named = lowerLetterKey(final); named && p.count == 0) {
    return press(length, *named, extra | kShift);
  }
  auto named = letterKey(final);
  if (!named || p.at(0, 1) != 1) return dropped(length);
  return press(length, *named, m);
}

// Bounds a runaway sequence, so that a stuck tail can never hold input back. An answer may be
// longer: xterm lists a dozen features in its device attributes.
constexpr std::size_t kLongestSequence = 32;
constexpr std::size_t kLongestAnswer = 96;

Match matchLinuxFunctionKey(std::span<const std::uint8_t> b, bool final, Modifiers extra) {
  // The Linux console's F1 to F5: CSI [ A to CSI [ E.
  if (b.size() < 4) return final ? keyOf(1, key::kEsc) : incomplete();
  if (b[3] >= 'A' && b[3] <= 'E') return press(4, functionKey(b[3] - 'A' + 1), extra);
  return dropped(4);
}

Match matchSs3(std::span<const std::uint8_t> b, bool final, Modifiers extra);

Match matchCsi(std::span<const std::uint8_t> b, bool final, Modifiers extra, bool protocol) {
  if (b.size() > 2 && b[2] == '[') return matchLinuxFunctionKey(b, final, extra);
  // Terminology's Alt+F1 to F4, CSI O 3 P to S: an SS3 sequence behind the CSI.
  if (b.size() > 2 && b[2] == 'O') {
    if (b.size() == 3) return final ? dropped(3) : incomplete();
    if (!isDigit(b[3])) return dropped(3);
    Match m = matchSs3(b.subspan(1), final, extra);
    bool timedOut = m.kind == Kind::Key && m.length == 1;  // as a half CSI: Esc, then its bytes
    if (m.kind != Kind::Incomplete && !timedOut) m.length += 1;
    return m;
  }
  std::size_t i = 2;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  std::size_t paramsEnd = i;
  // rxvt ends shifted keys in '$', an intermediate byte to ECMA-48; the terminal's answers
  // that hold a '$' are all private, so only those read on past it.
  bool isPrivate = paramsEnd > 2 && b[2] >= '<' && b[2] <= '?';
  if (!(i < b.size() && b[i] == '$' && !isPrivate)) {
    while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  }
  if (i == b.size()) {
    if (i >= (isPrivate ? kLongestAnswer : kLongestSequence)) return givenUp(i);
    if (!final) return incomplete();
    // No key has a private marker: an answer cut short is given up, and its rest never typed.
    return isPrivate ? givenUp(i) : keyOf(1, key::kEsc);
  }
  if (b[i] < 0x20 || b[i] > 0x7E) return dropped(i);  // cut short by a control byte
  auto text = [&](std::size_t from, std::size_t to) {
    return std::string_view(reinterpret_cast<const char*>(b.data()) + from, to - from);
  };
  return csiMeaning(i + 1, text(2, paramsEnd), text(paramsEnd, i), static_cast<char>(b[i]), extra,
                    protocol);
}

std::optional<Keypad> ss3KeypadKey(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<Keypad>(final - 'p');
  switch (final) {
    case 'M':
      return Keypad::Enter;
    case 'X':
      return Keypad::Equal;
    case 'j':
      return Keypad::Multiply;
    case 'k':
      return Keypad::Add;
    case 'l':
      return Keypad::Separator;
    case 'm':
      return Keypad::Subtract;
    case 'n':
      return Keypad::Decimal;
    case 'o':
      return Keypad::Divide;
    default:
      return std::nullopt;
  }
}

Match matchSs3(std::span<const std::uint8_t> b, bool final, Modifiers extra) {
  std::size_t i = 2;
  while (i < b.size() && (isDigit(b[i]) || b[i] == ';')) ++i;
  if (i == b.size()) {
    if (i >= kLongestSequence) return givenUp(i);
    if (i == 2 && final) return keyOf(2, altLetterKeyCode('O'));
    return final ? keyOf(1, key::kEsc) : incomplete();
  }
  if (b[i] < 0x40 || b[i] > 0x7E) {
    return i == 2 ? keyOf(2, altLetterKeyCode('O')) : dropped(i);
  }
  std::string_view params(reinterpret_cast<const char*>(b.data()) + 2, i - 2);
  auto p = parseParameters(params);
  if (!p) return dropped(i + 1);
  // Old xterms, Konsole and foot put the modifier alone in SS3 sequences: SS3 5 C, SS3 2 P.
  Modifiers m = modifiersOf(p->count == 1 ? p->values[0] : p->at(1, 1)) | extra;
  auto finalByte = static_cast<char>(b[i]);
  if (p->count == 0 && finalByte >= 'A' && finalByte <= 'D') {
    return press(i + 1, *letterKey(finalByte), m | kCtrl);
  }
  if (auto named = letterKey(finalByte)) return press(i + 1, *named, m);
  // The VT100's PF keys go on past F4 in PuTTY's VT100+ mode: SS3 T to SS3 Y are F5 to F10
  // (SS3 X, the keypad's = in application mode, is a key that the PC does not have).
  if (finalByte >= 'T' && finalByte <= 'Y') {
    return press(i + 1, functionKey(finalByte - 'T' + 5), m);
  }
  if (auto named = lowerLetterKey(finalByte)) return press(i + 1, *named, m | kCtrl);
  if (auto keypad = ss3KeypadKey(finalByte)) return keypadPress(i + 1, *keypad, m);
  return dropped(i + 1);
}

std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Overlong forms, surrogates and code points past U+10FFFF show in the second byte.
bool validSecondByte(std::uint8_t lead, std::uint8_t second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second < 0xA0;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second < 0x90;
  return true;
}

// With the eighth bit as Alt, only the keys that are pressed with Alt on a PC are taken so:
// letters, digits, - and =, and Backspace. Any other character stays itself (ü, £, §), and
// unconfirmed, so does every character that code page 437 has.
bool eightBitAltKey(char32_t cp, EightBitAlt alt) {
  if (alt == EightBitAlt::Never || cp < 0xA0 || cp > 0xFF) return false;
  char32_t c = cp - 0x80;
  bool altKey = isLetter(c) || isDigit(c) || c == '-' || c == '=' || c == 0x7F;
  return altKey && (alt == EightBitAlt::Confirmed || !cp437::byteFor(cp));
}

// A character typed as UTF-8 arrives as its code page 437 byte, as if typed with Alt and the
// keypad; one that code page 437 cannot show is dropped.
Match matchUtf8(std::span<const std::uint8_t> b, bool final, EightBitAlt eightBitAlt) {
  std::size_t length = utf8Length(b[0]);
  if (length == 0) return dropped(1);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == b.size()) return final ? dropped(1) : incomplete();
    if (!isContinuation(b[i]) || (i == 1 && !validSecondByte(b[0], b[1]))) return dropped(1);
  }
  char32_t cp = b[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = cp << 6 | (b[i] & 0x3F);
  if (eightBitAltKey(cp, eightBitAlt)) return charPress(length, cp - 0x80, kAlt);
  return charPress(length, cp, {});
}

std::optional<Match> matchDescribed(std::span<const std::uint8_t> b, bool final,
                                    const std::vector<KeySequence>& sequences);

// The PC code of Alt with a function key that the description names in its Shift or Ctrl
// form (rxvt's Shift+F1, its F11 string); Alt with any other key gives nothing on a PC.
std::uint16_t withAlt(std::uint16_t code) {
  auto f = key::functionKeyOf(code);
  return f ? key::function(f->number, key::Modifier::Alt) : 0;
}

// ESC ESC: rxvt's Alt with a key that sends a sequence; otherwise an Esc of its own.
Match matchAltSequence(std::span<const std::uint8_t> b, bool final,
                       const KeyDecoder::Settings& settings) {
  if (b.size() == 2) return final ? keyOf(1, key::kEsc) : incomplete();
  if (b[2] != '[' && b[2] != 'O') return keyOf(1, key::kEsc);
  auto rest = b.subspan(1);
  if (auto described = matchDescribed(rest, final, settings.sequences)) {
    if (described->kind == Kind::Incomplete) return *described;
    return keyOf(described->length + 1, withAlt(described->key));
  }
  bool protocol = settings.keyboardProtocol;
  Match inner = b[2] == '[' ? matchCsi(rest, final, kAlt, protocol) : matchSs3(rest, final, kAlt);
  if (inner.kind == Kind::Incomplete) return inner;
  if (inner.kind == Kind::Key && inner.length == 1) return keyOf(1, key::kEsc);
  // No key has a private marker, so none sends Alt with an answer: an Esc pressed as the
  // terminal answers is an Esc, whatever becomes of the answer.
  bool privateMarker = b[2] == '[' && b.size() > 3 && b[3] >= '<' && b[3] <= '?';
  if (inner.kind == Kind::Reply || privateMarker) return keyOf(1, key::kEsc);
  inner.length += 1;
  return inner;
}

Match matchEscape(std::span<const std::uint8_t> b, bool final,
                  const KeyDecoder::Settings& settings) {
  if (b.size() == 1) return final ? keyOf(1, key::kEsc) : incomplete();
  std::uint8_t c = b[1];
  if (c == '[') return matchCsi(b, final, {}, settings.keyboardProtocol);
  if (c == 'O') return matchSs3(b, final, {});
  if (c == kEsc) return matchAltSequence(b, final, settings);
  // Alt with Ctrl and a letter; Alt wins, as it does with the BIOS. Tab, Enter and Backspace
  // with Alt give nothing.
  if (c < 0x20) {
    bool letter = c >= 0x01 && c <= 0x1A && c != 0x08 && c != 0x09 && c != 0x0D;
    return letter ? keyOf(2, altLetterKeyCode(static_cast<unsigned char>(c + 0x60))) : dropped(2);
  }
  if (c >= 0x80) {
    Match character = matchUtf8(b.subspan(1), final, settings.eightBitAlt);
    if (character.kind == Kind::Incomplete) return character;
    return dropped(1 + character.length);
  }
  return charPress(2, c, kAlt);
}

std::uint16_t controlKey(std::uint8_t c, std::uint8_t erase) {
  if (c == erase) return key::kBackspace;
  if (c == 0x7F || c == 0x08) return key::kCtrlBackspace;
  if (c == 0x0D) return key::kEnter;
  if (c == 0x09) return key::kTab;
  // Ctrl with the key of the character 0x40 above: 0x00 Ctrl-2 (@), 0x1E Ctrl-6 (^). 0x0A is
  // Ctrl+J: terminals send Ctrl+Enter as a plain CR.
  return ctrlLetterKeyCode(static_cast<unsigned char>(c + 0x40));
}

// The longest key string of the terminal's description at the start of the buffer; a
// buffer that is only the start of one waits for the rest.
std::optional<Match> matchDescribed(std::span<const std::uint8_t> b, bool final,
                                    const std::vector<KeySequence>& sequences) {
  std::string_view have(reinterpret_cast<const char*>(b.data()), b.size());
  std::optional<Match> best;
  bool prefix = false;
  for (const KeySequence& s : sequences) {
    if (have.starts_with(s.bytes)) {
      if (!best || s.bytes.size() > best->length) best = keyOf(s.bytes.size(), s.key);
    } else if (s.bytes.starts_with(have)) {
      prefix = true;
    }
  }
  if (prefix && !final) return incomplete();
  return best;
}

Match matchAt(std::span<const std::uint8_t> b, bool final, const KeyDecoder::Settings& settings) {
  std::uint8_t c = b[0];
  if (c == kEsc) {
    if (!settings.sequences.empty()) {
      if (auto described = matchDescribed(b, final, settings.sequences)) return *described;
    }
    return matchEscape(b, final, settings);
  }
  if (c < 0x20 || c == 0x7F) return keyOf(1, controlKey(c, settings.erase));
  if (c < 0x7F) return keyOf(1, asciiKeyCode(c));
  return matchUtf8(b, final, settings.eightBitAlt);
}

}  // namespace

KeyDecoder::KeyDecoder(Settings settings) : settings_(std::move(settings)) {
  if (settings_.erase != 0x08) settings_.erase = 0x7F;
  // Only escape sequences can be told from typing.
  std::erase_if(settings_.sequences, [](const KeySequence& s) {
    return s.bytes.size() < 2 || s.bytes[0] != '\x1b' || s.key == 0;
  });
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  idle_ = Duration{0};
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  parse(false);
}

// Whether bytes start a terminal's answer: CSI and a private marker, which no key has; with
// `orCsi`, CSI alone too, which may go on so.
namespace {
bool startsAnswer(std::span<const std::uint8_t> b, bool orCsi) {
  bool csi = b.size() >= 2 && b[0] == 0x1B && b[1] == '[';
  return csi && (b.size() == 2 ? orCsi : b[2] >= '<' && b[2] <= '?');
}
}  // namespace

// While the terminal's answer is awaited, the start of one waits as long as an answer may take
// to arrive in pieces. A lone Esc keeps its own short wait, so that Esc and a letter never
// turn into Alt with it.
KeyDecoder::Duration KeyDecoder::tailWait() const {
  return awaitingReplies_ && startsAnswer(tail_, true) ? answerWait() : settings_.tailWait;
}

KeyDecoder::Duration KeyDecoder::answerWait() const {
  return std::max(settings_.tailWait, kReplyWait);
}

void KeyDecoder::elapse(Duration idle) {
  idle_ += idle;
  if (!tail_.empty() && idle_ >= tailWait()) parse(true);
  // Bytes that come after a pause are typed, not the end of a sequence given up (also one
  // given up just now); an answer's rest may take longer.
  if (idle_ >= (answerGivenUp_ ? answerWait() : settings_.tailWait)) givenUp_ = false;
  if (keypadDigits_ > 0 && idle_ >= kKeypadWait) endKeypadNumber();
}

std::optional<std::uint16_t> KeyDecoder::nextKey() {
  if (keys_.empty()) return std::nullopt;
  std::uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<TerminalReply> KeyDecoder::nextReply() {
  if (replies_.empty()) return std::nullopt;
  TerminalReply r = replies_.front();
  replies_.pop_front();
  return r;
}

std::optional<KeyDecoder::Duration> KeyDecoder::timeUntilDue() const {
  std::optional<Duration> due;
  if (!tail_.empty()) due = tailWait() - idle_;
  if (keypadDigits_ > 0) {
    Duration keypad = kKeypadWait - idle_;
    due = due ? std::min(*due, keypad) : keypad;
  }
  if (due && *due < Duration{0}) due = Duration{0};
  return due;
}

void KeyDecoder::clear() {
  tail_.clear();
  givenUp_ = false;
  keys_.clear();
  keypadValue_ = 0;
  keypadDigits_ = 0;
}

void KeyDecoder::parse(bool final) {
  std::size_t pos = 0;
  while (pos < tail_.size()) {
    if (givenUp_) {
      // The rest of a sequence given up: its parameter and intermediate bytes and its final
      // byte. Any other byte is input again.
      std::uint8_t c = tail_[pos];
      if (c < 0x20 || c > 0x7E) {
        givenUp_ = false;
        continue;
      }
      givenUp_ = c < 0x40;
      ++pos;
      continue;
    }
    Match m = matchAt(std::span(tail_).subspan(pos), final, settings_);
    if (m.kind == Kind::Incomplete) break;
    if (m.kind == Kind::Key) deliver(m.key);
    if (m.kind == Kind::KeypadDigit) keypadDigit(m.key);
    if (m.kind == Kind::Reply) replies_.push_back(m.reply);
    if (m.kind == Kind::GiveUp) {
      givenUp_ = true;
      answerGivenUp_ = startsAnswer(std::span(tail_).subspan(pos), false);
    }
    pos += m.length;
  }
  tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// A key that arrives while a keypad number is being typed ends the number first.
void KeyDecoder::deliver(std::uint16_t code) {
  if (keypadDigits_ > 0) endKeypadNumber();
  keys_.push_back(code);
}

void KeyDecoder::keypadDigit(int digit) {
  keypadValue_ = keypadValue_ * 10 + digit;
  if (++keypadDigits_ == 3) endKeypadNumber();
}

// As the PC BIOS does, a number that comes to 0 modulo 256 gives no key at all.
void KeyDecoder::endKeypadNumber() {
  auto byte = static_cast<std::uint8_t>(keypadValue_ % 256);
  keypadValue_ = 0;
  keypadDigits_ = 0;
  if (byte != 0) keys_.push_back(key::keypad(byte));
}

}  // namespace dz::posix
