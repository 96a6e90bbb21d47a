#include "editors/printer_codes.h"

#include <algorithm>
#include <optional>

#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/choice_list.h"
#include "screen/common_scripts.h"
#include "screen/line_input.h"
#include "screen/prompts.h"
#include "screen/script.h"
#include "target/setting_names.h"

namespace dz {

namespace {

using namespace script;

constexpr int kResetSlot = 0;
constexpr int kLastSlot = static_cast<int>(kPrinterCodeSlots) - 1;
constexpr std::uint16_t kBlockLength = kPrinterCodeSlots * kPrinterCodeSize;
static_assert(kBlockLength == blockSize(Block::PrinterCodes));

// The field runs from 11 to 38 columns right of the slot's anchor.
constexpr int kFieldStart = 11;
constexpr int kFieldEnd = 38;
constexpr std::size_t kFieldWidth = kFieldEnd - kFieldStart + 1;
static_assert(kFieldWidth == kPrinterCodeFieldWidth);
constexpr std::uint8_t kChoiceBarRow = 21;
constexpr ScreenPos kErrorLine{21, 1};

// Every item of a slot is placed relative to its anchor.
constexpr std::array<ScreenPos, kPrinterCodeSlots> kAnchors = {{
    {3, 21},
    {9, 1},
    {9, 40},
    {15, 1},
    {15, 40},
}};

constexpr ScreenPos besideAnchor(int slot, int rows, int cols) {
  ScreenPos anchor = kAnchors[static_cast<std::size_t>(slot)];
  return {static_cast<std::uint8_t>(anchor.row + rows),
          static_cast<std::uint8_t>(anchor.col + cols)};
}

constexpr auto kMainScreen =
    make(divider(2), divider(8), divider(14), divider(20), setRow(22), columnZero(), glyph(0xCC),
         repeatRight(78, 0xCD), glyph(0xB9), setRow(1), setColumn(21), setAttribute(0x0C),
         text("P R I N T   D R I V E R   E D I T O R"), setRow(23), setColumn(25),
         setAttribute(0x07), text("Enter 00 to disable function."));

constexpr auto kResetLabel = make(setAttribute(0x07), text(names::kPrinterReset));
constexpr auto kEmphasizedOnLabel = make(setAttribute(0x07), text(names::kEmphasizedOn));
constexpr auto kEmphasizedOffLabel = make(setAttribute(0x07), text(names::kEmphasizedOff));
constexpr auto kUnderlineOnLabel = make(setAttribute(0x07), text(names::kUnderlineOn));
constexpr auto kUnderlineOffLabel = make(setAttribute(0x07), text(names::kUnderlineOff));
constexpr std::array<ScriptView, kPrinterCodeSlots> kLabels = {
    kResetLabel, kEmphasizedOnLabel, kEmphasizedOffLabel, kUnderlineOnLabel, kUnderlineOffLabel};

constexpr auto kNewCodes = make(setAttribute(attr::kKey), text("New Codes:"));

constexpr auto kCharLabel = make(setAttribute(0x07), text("   CHAR:"));
constexpr auto kHexLabel = make(setAttribute(0x07), text("    HEX:"));
constexpr auto kDecimalLabel = make(setAttribute(0x07), text("DECIMAL:"));
constexpr auto kNotAssigned = make(setAttribute(0x07), text("   { not assigned }"));
constexpr std::uint8_t kCharAttr = 0x0F;
constexpr std::uint8_t kHexAttr = 0x0B;
constexpr std::uint8_t kDecimalAttr = 0x0D;

// Error messages end with blanks through column 77, so each covers the whole choice bar.
constexpr auto kPairMessage =
    make(text("Turn ON code entered without corresponding turn OFF code."), repeatRight(77, ' '));
constexpr auto kTooManyMessage =
    make(text("Input exceeded maximum of 7 characters"), repeatRight(77, ' '));
constexpr auto kBadEntryOpen = join(text("{"));
constexpr auto kBadEntryClose = join(text("} Bad Entry"), repeatRight(77, ' '));
constexpr auto kBlank = join(text(" "));

// Help lines run from column 3 up to the frame's right edge.
constexpr std::size_t kHelpLineWidth = 76;

template <std::size_t N>
constexpr auto paragraph(std::uint8_t row, const char (&first)[N]) {
  if (N - 1 > kHelpLineWidth) throw "help line runs into the frame";
  return join(setRow(row), setColumn(1), setAttribute(0x0C), text("* "), setAttribute(0x07),
              text(first));
}
template <std::size_t N>
constexpr auto more(const char (&line)[N]) {
  if (N - 1 > kHelpLineWidth) throw "help line runs into the frame";
  return join(nextRow(), setColumn(3), text(line));
}

// The cursor is parked below the last row: the help screen waits for any key and shows none.
constexpr auto kHelp = make(
    helpHeading(26, " PRINT DRIVER EDITOR HELP "),
    paragraph(2, "The current codes are shown in three notations: character, hexadecimal and"),
    more("decimal. The up and down arrow keys select a code, Enter or E edits it,"),
    more("S saves the changes to disk and Esc abandons them."),
    paragraph(6, "A new code may be typed in any of the three notations, its characters"),
    more("separated by a blank, \"/\" or \",\". The number of digits typed for a"),
    more("character gives its notation: 3 digits decimal, 2 hexadecimal, 1 the"),
    more("character itself, so leading zeros matter. Notations may be mixed within"),
    more("one code, and a code holds at most 7 characters."),
    paragraph(12, "Tab, carriage return, line feed, Escape, blank, comma and \"/\" must be typed"),
    more("in decimal or hexadecimal notation."),
    paragraph(15, "Example: 1B - 000 enters three characters: Escape in hexadecimal, the minus"),
    more("sign as itself, and a zero byte in decimal."), setRow(25), columnZero());

// "{token} Bad Entry", built at run time from typed bytes. A byte below 0x20 would be obeyed
// as a script code, so each one goes behind Literal; 0x00, which Literal cannot carry,
// shows as the blank it would be anyway. The buffer holds the widest token the field gives.
class BadEntryMessage {
 public:
  explicit BadEntryMessage(std::span<const std::uint8_t> token) {
    append(kBadEntryOpen.bytes);
    for (std::uint8_t byte : token.first(std::min(token.size(), kFieldWidth))) {
      if (byte == 0x00) {
        append(kBlank.bytes);
      } else if (byte < 0x20) {
        append(literal(byte).bytes);
      } else {
        append(std::array{byte});
      }
    }
    append(kBadEntryClose.bytes);
  }
  // The view takes in the terminating End that the zeroed buffer holds.
  ScriptView view() const { return std::span(bytes_).first(used_ + 1); }

 private:
  template <std::size_t N>
  void append(const std::array<std::uint8_t, N>& piece) {
    std::copy(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += N;
  }

  std::array<std::uint8_t,
             kBadEntryOpen.bytes.size() + 2 * kFieldWidth + kBadEntryClose.bytes.size() + 1>
      bytes_{};
  std::size_t used_ = 0;
};

// The count byte tells the length, 0 for a disabled function; a damaged file may hold more
// than 7, which is never read past the slot.
std::size_t shownLength(std::span<const std::uint8_t> code) {
  return std::min<std::size_t>(code[0], kMaxCodeBytes);
}

class PrinterCodesEditor final : public ChoiceList {
 public:
  explicit PrinterCodesEditor(Session& session)
      : session_(session),
        screen_(session.screen),
        target_(session.target),
        block_(target_.blockSpan(kBlockLength)),
        offset_(target_.targetMap.offset(Block::PrinterCodes)) {}

  void run() {
    if (!session_.loadBlock(block_, offset_)) return;
    runChoiceList(screen_, *this, kChoiceBarRow);
  }

  int count() const override { return static_cast<int>(kPrinterCodeSlots); }

  void showSelection(int slot) override {
    screen_.cursorPos = besideAnchor(slot, 4, 0);
    screen_.showScript(kNewCodes);
  }

  void hideSelection(int slot) override {
    const ScreenPos newCodesCell = besideAnchor(slot, 4, 0);
    screen_.clearRegion(
        newCodesCell, {newCodesCell.row, static_cast<std::uint8_t>(newCodesCell.col + kFieldEnd)});
  }

  void edit(int& selected) override {
    if (enterPrinterCode(selected)) ++selected;
  }

  // True when the block was written (or the write failed, which exitStatus tells).
  bool save(int& selected) override {
    if (std::optional<int> missing = missingOffCode(block_)) {
      selected = *missing;
      screen_.cursorPos = kErrorLine;
      showError(screen_, kPairMessage);
      redraw();
      return false;
    }
    return session_.saveBlock(block_, offset_, kErrorLine, [this] { redraw(); });
  }

  void redraw() override {
    screen_.clearScreen();
    screen_.drawFrame({0, 0}, {24, 79}, attr::kFrame);
    screen_.showScript(kMainScreen);
    for (int slot = kResetSlot; slot <= kLastSlot; ++slot) {
      screen_.cursorPos = besideAnchor(slot, 0, 11);
      screen_.showScript(kLabels[static_cast<std::size_t>(slot)]);
      screen_.cursorPos = besideAnchor(slot, 1, 2);
      showPrinterCode(slot);
    }
  }

  ScriptView help() const override { return kHelp; }
  std::uint8_t modified() const override { return session_.settingsModified; }

 private:
  std::span<std::uint8_t> code(int slot) {
    return block_.subspan(static_cast<std::size_t>(slot) * kPrinterCodeSize, kPrinterCodeSize);
  }

  // Three rows from the cursor: the code as glyphs, in hexadecimal and in decimal, each byte
  // in a cell of four columns so that its notations stand one above the other.
  void showPrinterCode(int slot) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const ScreenPos at = screen_.cursorPos;
    auto bytes = code(slot).subspan(1, shownLength(code(slot)));

    showRow(at, 0, kCharLabel, kCharAttr, bytes, [](std::uint8_t b) {
      // A zero byte would end the text: it shows as the blank it is.
      return std::array<std::uint8_t, 4>{' ', ' ', ' ', b == 0x00 ? std::uint8_t{' '} : b};
    });
    showRow(at, 1, kHexLabel, kHexAttr, bytes, [](std::uint8_t b) {
      return std::array<std::uint8_t, 4>{' ', ' ', static_cast<std::uint8_t>(kHexDigits[b >> 4]),
                                         static_cast<std::uint8_t>(kHexDigits[b & 0x0F])};
    });
    showRow(at, 2, kDecimalLabel, kDecimalAttr, bytes, [](std::uint8_t b) {
      return std::array<std::uint8_t, 4>{' ', static_cast<std::uint8_t>('0' + b / 100),
                                         static_cast<std::uint8_t>('0' + b / 10 % 10),
                                         static_cast<std::uint8_t>('0' + b % 10)};
    });
    if (bytes.empty()) {
      screen_.cursorPos = {static_cast<std::uint8_t>(at.row + 1),
                           static_cast<std::uint8_t>(at.col + 8)};
      screen_.showScript(kNotAssigned);
    }
  }

  template <typename CellOf>
  void showRow(ScreenPos at, int row, ScriptView label, std::uint8_t attr,
               std::span<const std::uint8_t> bytes, CellOf cellOf) {
    screen_.cursorPos = {static_cast<std::uint8_t>(at.row + row), at.col};
    screen_.showScript(label);
    screen_.currentAttr = attr;
    for (std::uint8_t b : bytes) screen_.writeText(std::span<const std::uint8_t>(cellOf(b)));
  }

  // Takes a new code for the slot; true when one was stored. A refused entry shows its
  // error line and opens the field again, empty.
  bool enterPrinterCode(int slot) {
    LineBuffer buffer = session_.lineBuffer;
    while (true) {
      buffer[0] = 0;
      screen_.currentAttr = attr::kField;
      const std::uint16_t ending = editLine(screen_, buffer, besideAnchor(slot, 4, kFieldStart),
                                            besideAnchor(slot, 4, kFieldEnd));
      const std::size_t length = std::min<std::size_t>(buffer[0], buffer.size() - 1);
      if (ending == key::kEsc || length == 0) return false;
      auto typed = buffer.subspan(1, length);
      PrinterCodeEntry entry = parsePrinterCode(typed);
      switch (entry.kind) {
        case PrinterCodeEntry::Kind::Empty:
          return false;
        case PrinterCodeEntry::Kind::Code:
          storePrinterCode(code(slot), entry);
          session_.settingsModified = kSettingsModified;
          return true;
        case PrinterCodeEntry::Kind::BadToken: {
          BadEntryMessage message(typed.subspan(entry.tokenStart, entry.tokenLength));
          screen_.cursorPos = kErrorLine;
          showError(screen_, message.view());
          break;
        }
        case PrinterCodeEntry::Kind::TooMany:
          screen_.cursorPos = kErrorLine;
          showError(screen_, kTooManyMessage);
          break;
      }
    }
  }

  Session& session_;
  Screen& screen_;
  TargetFile& target_;
  std::span<std::uint8_t> block_;
  std::uint32_t offset_;
};

}  // namespace

void editPrinterCodes(Session& session) {
  PrinterCodesEditor(session).run();
}

}  // namespace dz
