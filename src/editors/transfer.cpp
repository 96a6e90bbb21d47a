#include "editors/transfer.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "screen/attributes.h"
#include "screen/line_input.h"
#include "screen/path_text.h"
#include "screen/prompts.h"
#include "screen/script.h"

namespace dz {

namespace {

using namespace script;

template <std::size_t N>
constexpr auto explanationLine(const char (&line)[N]) {
  return join(nextRow(), setColumn(3), text(line));
}

// Ends at the anchor of the prompt, row 11, column 7.
constexpr auto kEntryScreen = make(
    divider(2), setRow(1), setColumn(26), setAttribute(0x0C), text("C O P Y   S E T T I N G S"),
    setAttribute(0x07), setRow(4),
    explanationLine("This feature copies all settings made to a previous version of TOLVANE to"),
    explanationLine("the TOLVANE version under modification. To tell the source TL.COM from the"),
    explanationLine("destination TL.COM, the source must either be moved to another directory or"),
    explanationLine("be given another name within the same directory. If you have to do this,"),
    explanationLine("press Esc now and leave DUDAZAVU to do it first. Otherwise ..."), setRow(11),
    setColumn(7));
constexpr auto kEntryPrompt =
    make(setAttribute(0x07), text("Enter the Path\\FileName of the source TOLVANE file"), nextRow(),
         setColumn(7));
constexpr ScreenPos kFieldStart{12, 7};
constexpr ScreenPos kFieldLast{12, 7 + 66};
constexpr ScreenPos kShownBottomRight{13, 76};

// Both labels end in column 19, so the two paths start in the same column.
constexpr auto kSourceLabel = make(setAttribute(0x07), text("     Source: "), setAttribute(0x0A));
constexpr auto kSourceGap = make(setAttribute(0x07), text("  "));
constexpr auto kSourceVersion = make(setAttribute(0x07), text("Ver: "), setAttribute(0x0A));
constexpr auto kDestinationLabel =
    make(setRow(12), setColumn(7), setAttribute(0x07), text("Destination: "), setAttribute(0x0A));
constexpr auto kDestinationVersion = make(setAttribute(0x07), text("  Ver: "), setAttribute(0x0A));
// Each path line ends at the cleared region's right edge: a longer path is shortened so that
// "  Ver: " and a version label of four characters still fit after it.
constexpr std::size_t kPathColumn = 20;
constexpr std::size_t kPathRoom = kShownBottomRight.col + 1 - kPathColumn - 7 - 4;
constexpr auto kConfirm =
    make(setRow(14), setColumn(27), setAttribute(0x70), text(" Is this OK? (Y,N,Esc) "));

constexpr auto kAskPrinterCodes = make(text("Transfer Print driver? (Y,N) "));
constexpr auto kAskMacros = make(text("Transfer Macros? (Y,N) "));
constexpr auto kAskPreferences = make(text("Transfer Miscellaneous Preferences? (Y,N) "));
constexpr auto kAskColors = make(text("Transfer Color Settings? (Y,N) "));
constexpr auto kDone = make(setColumn(54), text("Done "), glyph(0x02));
constexpr auto kFinished = make(text("Finished transfering settings. "), glyph(0x02),
                                text("  Press any key to continue."));

constexpr std::uint8_t kQuestionColumn = 9;

struct Group {
  ScriptView question;
  Block offeredWhen;  // both files must have this block
  Block first;
  std::optional<Block> second;
};

// Every version with the colour set for colour adapters also has the monochrome one.
constexpr std::array<Group, 4> kGroups = {{
    {kAskPrinterCodes, Block::PrinterCodes, Block::PrinterCodes, std::nullopt},
    {kAskMacros, Block::Macros, Block::Macros, std::nullopt},
    {kAskPreferences, Block::Preferences, Block::Preferences, std::nullopt},
    {kAskColors, Block::ColorColors, Block::MonoColors, Block::ColorColors},
}};

constexpr int kNoFile = -1;

enum class Next { Return, EntryScreen };

// One transfer holds the source and the destination open at once, so it works on the DOS
// handles itself instead of through readBlock and writeBlock.
class Transfer {
 public:
  explicit Transfer(Session& session)
      : screen_(session.screen),
        target_(session.target),
        dos_(session.target.dos()),
        line_(session.lineBuffer) {}
  // However the transfer is left, neither file stays open behind it.
  ~Transfer() { closeFiles(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // From a fresh entry screen to the end of one attempt; no file is open afterwards.
  Next attempt();

 private:
  ScreenPos drawEntryScreen();
  // The entered text, or nothing when the user went back to the menu.
  std::optional<std::string_view> enterSource();
  void showSourcePath(ScreenPos anchor);
  void showVersions();
  bool openSource();
  bool readSourceHeader();
  void copyGroups();
  void askGroup(const Group& group);
  bool copyBlock(std::span<std::uint8_t> buffer, std::uint32_t destinationOffset,
                 std::uint32_t sourceOffset);
  void closeFiles();
  void finish();
  Next errorLine();

  void setStatus(std::int16_t status) { target_.exitStatus = status; }

  Screen& screen_;
  TargetFile& target_;
  Dos& dos_;
  LineBuffer line_;
  std::string sourcePath_;
  VersionMap sourceMap_;
  int source_ = kNoFile;
  int destination_ = kNoFile;
};

Next Transfer::attempt() {
  ScreenPos anchor = drawEntryScreen();
  std::optional<std::string_view> entered = enterSource();
  if (!entered) return Next::Return;
  // No file name is appended: the user names the file itself. A host path never falls back
  // to another file, as DOS's reading of '/' as a separator would make it.
  std::optional<HostPath> host = dos_.hostPath(*entered);
  if (!canonicalizePath(dos_, sourcePath_, host ? std::string_view(host->dosPath) : *entered)) {
    setStatus(dos_error::kNotFound);
    return errorLine();
  }
  showSourcePath(anchor);
  if (!openSource()) return errorLine();
  if (!readSourceHeader()) {
    closeFiles();
    return Next::Return;
  }
  target_.identifyVersion(sourceMap_, fingerprintOf(target_.blockSpan(kHeaderSize)));
  if (target_.exitStatus != 0) {
    closeFiles();
    return errorLine();
  }
  showVersions();

  std::uint8_t answer = key::foldedChar(screen_.readKey());
  if (answer != 'Y') {
    closeFiles();
    return answer == key::kEscChar ? Next::Return : Next::EntryScreen;
  }
  copyGroups();
  closeFiles();
  if (target_.exitStatus == 0) finish();
  return Next::Return;
}

ScreenPos Transfer::drawEntryScreen() {
  screen_.clearScreen();
  screen_.drawFrame({0, 0}, {24, 79}, attr::kFrame);
  screen_.showScript(kEntryScreen);
  ScreenPos anchor = screen_.cursorPos;
  screen_.showScript(kEntryPrompt);
  return anchor;
}

std::optional<std::string_view> Transfer::enterSource() {
  line_[0] = 0;
  screen_.currentAttr = attr::kField;
  std::uint16_t ending = editLine(screen_, line_, kFieldStart, kFieldLast);
  // Trailing blanks are gone, so a field of blanks only comes back empty.
  if (line_[0] == 0 || ending == key::kEsc) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(line_.data() + 1), line_[0]);
}

void Transfer::showSourcePath(ScreenPos anchor) {
  screen_.clearRegion(anchor, kShownBottomRight);
  screen_.cursorPos = anchor;
  screen_.showScript(kSourceLabel);
  // A path is data: a control byte typed into it is shown, never obeyed.
  screen_.writeText(shortenedPath(sourcePath_, kPathRoom));
  screen_.showScript(kSourceGap);
}

void Transfer::showVersions() {
  screen_.showScript(kSourceVersion);
  screen_.writeText(sourceMap_.label);
  screen_.showScript(kDestinationLabel);
  screen_.writeText(shortenedPath(target_.targetPath, kPathRoom));
  screen_.showScript(kDestinationVersion);
  screen_.writeText(target_.targetMap.label);
  screen_.currentAttr = attr::kText;
  screen_.showScript(kConfirm);
}

bool Transfer::openSource() {
  OpenResult file = dos_.open(sourcePath_, OpenMode::Read);
  if (file.error != dos_error::kNone) {
    setStatus(static_cast<std::int16_t>(file.error));
    return false;
  }
  source_ = file.handle;
  return true;
}

bool Transfer::readSourceHeader() {
  auto header = target_.blockSpan(kHeaderSize);
  dos_.seek(source_, 0);
  TransferResult moved = dos_.read(source_, header);
  if (moved.error != dos_error::kNone || moved.count != header.size()) {
    setStatus(kStatusShortTransfer);
    return false;
  }
  return true;
}

void Transfer::copyGroups() {
  screen_.cursorPos.row = static_cast<std::uint8_t>(screen_.cursorPos.row + 2);
  screen_.currentAttr = attr::kText;
  std::optional<int> destination = target_.openTarget(OpenMode::ReadWrite);
  if (!destination) return;
  destination_ = *destination;
  for (const Group& group : kGroups) {
    if (sourceMap_.has(group.offeredWhen) && target_.targetMap.has(group.offeredWhen)) {
      askGroup(group);
    }
  }
}

// A failed copy does not stop the questions: every later group is still offered and
// copied when answered Y, and the status stays set so the program ends afterwards.
void Transfer::askGroup(const Group& group) {
  screen_.cursorPos = {static_cast<std::uint8_t>(screen_.cursorPos.row + 1), kQuestionColumn};
  screen_.showScript(group.question);
  if (key::foldedChar(screen_.readKey()) != 'Y') return;
  // The answer may have come long after the destination was opened.
  if (!target_.holdsIdentifiedVersion(destination_)) return;
  auto copy = [&](Block block) {
    return copyBlock(target_.blockSpan(blockSize(block)), target_.targetMap.offset(block),
                     sourceMap_.offset(block));
  };
  bool copied = copy(group.first);
  if (group.second) copied = copy(*group.second) && copied;
  // Done is a promise that the group is on the disk; a short read or write, or a flush that
  // failed, never earns it.
  if (copied && dos_.flush(destination_) != dos_error::kNone) {
    setStatus(kStatusShortTransfer);
    copied = false;
  }
  if (copied) screen_.showScript(kDone);
}

bool Transfer::copyBlock(std::span<std::uint8_t> buffer, std::uint32_t destinationOffset,
                         std::uint32_t sourceOffset) {
  dos_.seek(source_, sourceOffset);
  TransferResult in = dos_.read(source_, buffer);
  if (in.error != dos_error::kNone || in.count != buffer.size()) {
    setStatus(kStatusShortTransfer);
    return false;
  }
  dos_.seek(destination_, destinationOffset);
  if (std::int16_t status = writeStatusOf(dos_.write(destination_, buffer), buffer.size())) {
    setStatus(status);
    return false;
  }
  return true;
}

void Transfer::closeFiles() {
  if (destination_ != kNoFile) {
    // A written file that cannot be flushed to stable storage may not hold the settings.
    if (dos_.close(destination_) != dos_error::kNone) setStatus(kStatusShortTransfer);
    destination_ = kNoFile;
  }
  if (source_ != kNoFile) {
    (void)dos_.close(source_);
    source_ = kNoFile;
  }
}

void Transfer::finish() {
  screen_.cursorPos = {static_cast<std::uint8_t>(screen_.cursorPos.row + 3), kQuestionColumn};
  screen_.showScript(kFinished);
  (void)screen_.readKey();
}

Next Transfer::errorLine() {
  screen_.cursorPos = {static_cast<std::uint8_t>(screen_.cursorPos.row + 2), kQuestionColumn};
  // The status messages are fixed texts without control bytes, so each is its own script.
  std::string_view message = target_.statusMessage();
  showError(screen_,
            ScriptView(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  setStatus(0);
  return Next::EntryScreen;
}

}  // namespace

void transferSettings(Session& session) {
  Transfer transfer(session);
  while (transfer.attempt() == Next::EntryScreen) {
  }
}

}  // namespace dz
