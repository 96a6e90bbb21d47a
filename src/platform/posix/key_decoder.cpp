#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::posix {

namespace {

using Match = KeyDecoder::Match;
using Kind = Match::Kind;

constexpr std::uint8_t kEsc = 0x1B;

constexpr std::uint16_t functionKey(int n) {
  return static_cast<std::uint16_t>(key::kF1 + (n - 1) * 0x100);
}

Match keyOf(std::size_t length, std::uint16_t code) {
  return {Kind::Key, length, code};
}
Match dropped(std::size_t length) {
  return {Kind::Drop, length, 0};
}
Match incomplete() {
  return {Kind::Incomplete, 0, 0};
}

// A key that terminals send in a modified form; only the Ctrl form differs on a PC.
struct KeyPair {
  std::uint16_t plain;
  std::uint16_t ctrl;
};

struct LetterKey {
  char final;
  KeyPair key;
};

// CSI and SS3 sequences that end in a letter: cursor keys, Home and End, F1 to F4.
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', {key::kUp, key::kUp}},
    {'B', {key::kDown, key::kDown}},
    {'C', {key::kRight, key::kCtrlRight}},
    {'D', {key::kLeft, key::kCtrlLeft}},
    {'H', {key::kHome, key::kCtrlHome}},
    {'F', {key::kEnd, key::kCtrlEnd}},
    {'P', {functionKey(1), functionKey(1)}},
    {'Q', {functionKey(2), functionKey(2)}},
    {'R', {functionKey(3), functionKey(3)}},
    {'S', {functionKey(4), functionKey(4)}},
}};

// rxvt sends Ctrl-Left and Ctrl-Right as SS3 d and SS3 c.
constexpr std::array<LetterKey, 2> kRxvtCtrlArrows = {{
    {'c', {key::kCtrlRight, key::kCtrlRight}},
    {'d', {key::kCtrlLeft, key::kCtrlLeft}},
}};

struct NumberKey {
  int number;
  KeyPair key;
};

// CSI number ~: the editing keys (1 and 7 are Home, 4 and 8 End, depending on the terminal)
// and F1 to F10, which skip 16 for historical reasons.
constexpr std::array<NumberKey, 18> kNumberKeys = {{
    {1, {key::kHome, key::kCtrlHome}},
    {7, {key::kHome, key::kCtrlHome}},
    {4, {key::kEnd, key::kCtrlEnd}},
    {8, {key::kEnd, key::kCtrlEnd}},
    {2, {key::kIns, key::kIns}},
    {3, {key::kDel, key::kDel}},
    {5, {key::kPgUp, key::kPgUp}},
    {6, {key::kPgDn, key::kPgDn}},
    {11, {functionKey(1), functionKey(1)}},
    {12, {functionKey(2), functionKey(2)}},
    {13, {functionKey(3), functionKey(3)}},
    {14, {functionKey(4), functionKey(4)}},
    {15, {functionKey(5), functionKey(5)}},
    {17, {functionKey(6), functionKey(6)}},
    {18, {functionKey(7), functionKey(7)}},
    {19, {functionKey(8), functionKey(8)}},
    {20, {functionKey(9), functionKey(9)}},
    {21, {functionKey(10), functionKey(10)}},
}};

// Ctrl with \ ] ^ _ : the BIOS codes of those keys with Ctrl held.
constexpr std::array<std::uint16_t, 4> kCtrlPunctuation = {0x2B1C, 0x1B1D, 0x071E, 0x0C1F};

template <typename Table>
std::optional<KeyPair> findLetter(const Table& table, char final) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const LetterKey& k) { return k.final == final; });
  if (it == table.end()) return std::nullopt;
  return it->key;
}

std::optional<KeyPair> findNumber(int number) {
  auto it = std::find_if(kNumberKeys.begin(), kNumberKeys.end(),
                         [&](const NumberKey& k) { return k.number == number; });
  if (it == kNumberKeys.end()) return std::nullopt;
  return it->key;
}

// xterm's modifier parameter is 1 plus a bit set in which 4 is Ctrl.
bool hasCtrl(int modifier) {
  return modifier > 1 && ((modifier - 1) & 4) != 0;
}

bool isLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}
bool isContinuation(std::uint8_t c) {
  return (c & 0xC0) == 0x80;
}

// The parameters of a CSI or SS3 sequence: decimal numbers separated by semicolons.
struct Parameters {
  int number = 1;
  int modifier = 1;
};

std::optional<Parameters> parseParameters(std::string_view text) {
  std::array<int, 2> values = {-1, -1};
  std::size_t index = 0;
  for (char c : text) {
    if (c == ';') {
      if (++index >= values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      int& v = values[index];
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999);
    } else {
      return std::nullopt;  // private markers and intermediates: mouse reports and the like
    }
  }
  return Parameters{values[0] < 0 ? 1 : values[0], values[1] < 0 ? 1 : values[1]};
}

std::optional<std::uint16_t> csiKey(std::string_view params, char final) {
  auto p = parseParameters(params);
  if (!p) return std::nullopt;
  bool ctrl = hasCtrl(p->modifier);
  std::optional<KeyPair> pair;
  switch (final) {
    case '~':
    case '$':  // rxvt: Shift
      pair = findNumber(p->number);
      break;
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl and Shift
      pair = findNumber(p->number);
      ctrl = true;
      break;
    case 'u':
      if (p->number == 127) pair = KeyPair{key::kBackspace, key::kCtrlBackspace};
      break;
    default:
      if (p->number == 1) pair = findLetter(kLetterKeys, final);
  }
  if (!pair) return std::nullopt;
  return ctrl ? pair->ctrl : pair->plain;
}

Match matchLinuxFunctionKey(std::span<const std::uint8_t> b, bool final) {
  // The Linux console's F1 to F5: CSI [ A to CSI [ E.
  if (b.size() < 4) return final ? keyOf(1, key::kEsc) : incomplete();
  if (b[3] >= 'A' && b[3] <= 'E') return keyOf(4, functionKey(b[3] - 'A' + 1));
  return dropped(4);
}

// Bounds a runaway sequence, so that a stuck tail can never hold input back.
constexpr std::size_t kLongestSequence = 32;

Match matchCsi(std::span<const std::uint8_t> b, bool final) {
  if (b.size() > 2 && b[2] == '[') return matchLinuxFunctionKey(b, final);
  std::size_t i = 2;
  // rxvt ends shifted keys in '$', which is an intermediate byte to ECMA-48.
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x3F && b[i] != '$') ++i;
  if (i == b.size()) {
    if (i >= kLongestSequence) return dropped(i);
    return final ? keyOf(1, key::kEsc) : incomplete();
  }
  if (b[i] < 0x40 && b[i] != '$') return dropped(i);  // cut short by a control byte
  if (b[i] > 0x7E) return dropped(i);
  std::string_view params(reinterpret_cast<const char*>(b.data()) + 2, i - 2);
  auto code = csiKey(params, static_cast<char>(b[i]));
  return code ? keyOf(i + 1, *code) : dropped(i + 1);
}

Match matchSs3(std::span<const std::uint8_t> b, bool final) {
  std::size_t i = 2;
  while (i < b.size() && (isDigit(b[i]) || b[i] == ';')) ++i;
  if (i == b.size()) {
    if (i >= kLongestSequence) return dropped(i);
    if (i == 2 && final) return keyOf(2, altLetterKeyCode('O'));
    return final ? keyOf(1, key::kEsc) : incomplete();
  }
  if (b[i] < 0x40 || b[i] > 0x7E) {
    return i == 2 ? keyOf(2, altLetterKeyCode('O')) : dropped(i);
  }
  std::string_view params(reinterpret_cast<const char*>(b.data()) + 2, i - 2);
  auto p = parseParameters(params);
  char finalByte = static_cast<char>(b[i]);
  auto pair = findLetter(kLetterKeys, finalByte);
  if (!pair) pair = findLetter(kRxvtCtrlArrows, finalByte);
  if (!p || !pair) return dropped(i + 1);
  // Old xterms put the modifier alone in SS3 sequences: SS3 5 C.
  int modifier = params.find(';') == std::string_view::npos ? p->number : p->modifier;
  return keyOf(i + 1, hasCtrl(modifier) ? pair->ctrl : pair->plain);
}

Match matchEscape(std::span<const std::uint8_t> b, bool final) {
  if (b.size() == 1) return final ? keyOf(1, key::kEsc) : incomplete();
  std::uint8_t c = b[1];
  if (c == '[') return matchCsi(b, final);
  if (c == 'O') return matchSs3(b, final);
  if (isLetter(c)) return keyOf(2, altLetterKeyCode(c));
  if (isDigit(c)) return {Kind::KeypadDigit, 2, c};
  if (c == kEsc) return keyOf(1, key::kEsc);
  return dropped(2);
}

std::uint16_t controlKey(std::uint8_t c, std::uint8_t erase) {
  if (c == erase) return key::kBackspace;
  if (c == 0x7F || c == 0x08) return key::kCtrlBackspace;
  switch (c) {
    case 0x0D:
      return key::kEnter;
    case 0x0A:
      return key::kCtrlEnter;
    case 0x09:
      return key::kTab;
    case 0x00:
      return key::kCtrl2;
    default:
      break;
  }
  if (c >= 0x1C) return kCtrlPunctuation[c - 0x1C];
  return ctrlLetterKeyCode(static_cast<unsigned char>(c + 0x40));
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

// A character typed as UTF-8 arrives as its code page 437 byte, as if typed with Alt and the
// keypad; one that code page 437 cannot show is dropped.
Match matchUtf8(std::span<const std::uint8_t> b, bool final) {
  std::size_t length = utf8Length(b[0]);
  if (length == 0) return dropped(1);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == b.size()) return final ? dropped(1) : incomplete();
    if (!isContinuation(b[i]) || (i == 1 && !validSecondByte(b[0], b[1]))) return dropped(1);
  }
  char32_t cp = b[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = cp << 6 | (b[i] & 0x3F);
  auto byte = cp437::byteFor(cp);
  return byte ? keyOf(length, key::keypad(*byte)) : dropped(length);
}

Match matchAt(std::span<const std::uint8_t> b, bool final, std::uint8_t erase) {
  std::uint8_t c = b[0];
  if (c == kEsc) return matchEscape(b, final);
  if (c < 0x20 || c == 0x7F) return keyOf(1, controlKey(c, erase));
  if (c < 0x7F) return keyOf(1, asciiKeyCode(c));
  return matchUtf8(b, final);
}

}  // namespace

KeyDecoder::KeyDecoder(Settings settings) : settings_(settings) {
  if (settings_.erase != 0x08) settings_.erase = 0x7F;
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  idle_ = Duration{0};
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  parse(false);
}

void KeyDecoder::elapse(Duration idle) {
  idle_ += idle;
  if (!tail_.empty() && idle_ >= settings_.tailWait) parse(true);
  if (keypadDigits_ > 0 && idle_ >= kKeypadWait) endKeypadNumber();
}

std::optional<std::uint16_t> KeyDecoder::nextKey() {
  if (keys_.empty()) return std::nullopt;
  std::uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<KeyDecoder::Duration> KeyDecoder::timeUntilDue() const {
  std::optional<Duration> due;
  if (!tail_.empty()) due = settings_.tailWait - idle_;
  if (keypadDigits_ > 0) {
    Duration keypad = kKeypadWait - idle_;
    due = due ? std::min(*due, keypad) : keypad;
  }
  if (due && *due < Duration{0}) due = Duration{0};
  return due;
}

void KeyDecoder::clear() {
  tail_.clear();
  keys_.clear();
  keypadValue_ = 0;
  keypadDigits_ = 0;
}

void KeyDecoder::parse(bool final) {
  std::size_t pos = 0;
  while (pos < tail_.size()) {
    Match m = matchAt(std::span(tail_).subspan(pos), final, settings_.erase);
    if (m.kind == Kind::Incomplete) break;
    if (m.kind == Kind::Key) deliver(m.key);
    if (m.kind == Kind::KeypadDigit) keypadDigit(m.key - '0');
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
