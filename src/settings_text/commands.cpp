#include "settings_text/commands.h"

#include <array>
#include <cstdio>
#include <string>

#include "settings_text/block_forms.h"
#include "settings_text/settings_file.h"
#include "settings_text/text_forms.h"
#include "target/closing.h"
#include "target/macro_block.h"
#include "target/printer_block.h"
#include "target/setting_names.h"
#include "target/target_file.h"

namespace dz::settings {

namespace {

constexpr std::size_t kSizeChunk = 4096;

std::string hexNumber(std::uint32_t value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(value));
  return text.data();
}

// TL.COM found, identified and its blocks read; nothing, after the message, when a step
// failed, with the exit code in `status`.
class Target {
 public:
  Target(Dos& dos, Console& console) : file_(dos), console_(console) {}

  bool load(std::optional<std::string_view> directory, bool forWriting = false) {
    typed_ = directory;
    if (!file_.locate(directory, forWriting)) return fail();
    blocks_.map = file_.targetMap;
    for (std::size_t b = 0; b < kBlockCount; ++b) {
      if (blocks_.map.offsets[b] == 0) continue;
      blocks_.bytes[b].resize(kBlockSizes[b]);
      file_.readBlock(blocks_.bytes[b], blocks_.map.offsets[b]);
      if (file_.exitStatus != 0) return fail();
    }
    return true;
  }

  int status() const { return file_.exitStatus; }
  std::string name() const { return console_.pathName(file_.targetPath); }
  const FileBlocks& blocks() const { return blocks_; }
  TargetFile& file() { return file_; }

  // Loading TL.COM failed: what and on which file, and what to try.
  bool fail() {
    for (const std::string& line : closingLines(file_, {typed_, console_.missingDriveHint()})) {
      console_.error(line);
    }
    return false;
  }
  // A write failed: the lines that follow say what became of each block.
  bool failWriting() {
    console_.error(std::string(file_.statusMessage()) + ": " + name());
    return false;
  }

 private:
  TargetFile file_;
  std::optional<std::string_view> typed_;
  Console& console_;
  FileBlocks blocks_;
};

// --- the import's writes ---

std::string titles(const std::vector<const BlockChange*>& changes) {
  std::string list;
  for (const BlockChange* c : changes) {
    list += (list.empty() ? "" : ", ") + std::string(c->form->title);
  }
  return list;
}

// All of an import or none of it: every check that can fail comes before the first write,
// every block goes through one handle with the signals that would end the program held, and
// a write that fails puts the blocks already written back from their old bytes. Only a power
// cut between two blocks can still leave some written.
class ImportWrites {
 public:
  ImportWrites(Target& target, Console& console, const std::vector<BlockChange>& changes)
      : target_(target),
        file_(target.file()),
        dos_(file_.dos()),
        console_(console),
        changes_(changes) {}

  bool run() {
    std::optional<int> handle = file_.openTarget(OpenMode::ReadWrite);
    if (!handle) return target_.failWriting();
    if (!file_.holdsIdentifiedVersion(*handle)) {
      (void)dos_.close(*handle);
      return target_.failWriting();
    }
    dos_.holdEndingSignals();
    std::int16_t status = 0;
    while (status == 0 && begun_ < changes_.size()) {
      const BlockChange& change = changes_[begun_++];
      dos_.seek(*handle, offsetOf(change));
      TransferResult moved = dos_.write(*handle, change.after);
      resized_ = moved.error == dos_error::kSizeChanged;
      status = writeStatusOf(moved, change.after.size());
      // Refused before its first byte (past the file-size limit, a full disk), the block is
      // as it was: not written, and nothing to put back.
      if (status != 0 && moved.count == 0 && !resized_) --begun_;
    }
    if (status == 0 && dos_.flush(*handle) != dos_error::kNone) status = kStatusShortTransfer;
    bool open = true;
    if (status == 0) {
      open = false;
      if (dos_.close(*handle) == dos_error::kNone) return true;
      status = kStatusShortTransfer;
    }
    file_.exitStatus = status;
    target_.failWriting();
    if (resized_)
      console_.error("Another program changed the size of TL.COM while it was written.");
    putBack(open ? handle : file_.openTarget(OpenMode::ReadWrite));
    file_.exitStatus = status;
    return false;
  }

 private:
  std::uint32_t offsetOf(const BlockChange& change) const {
    return file_.targetMap.offset(change.form->block);
  }

  // The old bytes of every block whose write began, a failed one that moved any byte included:
  // it may hold part of the new ones.
  void putBack(std::optional<int> handle) {
    std::vector<const BlockChange*> back;
    std::vector<const BlockChange*> stuck;
    for (std::size_t k = 0; k < begun_; ++k) {
      const BlockChange& change = changes_[k];
      bool restored = false;
      if (handle) {
        dos_.seek(*handle, offsetOf(change));
        restored = writeStatusOf(dos_.write(*handle, change.before), change.before.size()) == 0;
      }
      (restored ? back : stuck).push_back(&change);
    }
    bool flushed = handle && dos_.flush(*handle) == dos_error::kNone;
    if (handle && (dos_.close(*handle) != dos_error::kNone || !flushed)) {
      stuck.insert(stuck.end(), back.begin(), back.end());
      back.clear();
    }
    std::vector<const BlockChange*> unwritten;
    for (std::size_t k = begun_; k < changes_.size(); ++k) unwritten.push_back(&changes_[k]);
    if (!back.empty()) console_.error("Written, then put back as they were: " + titles(back) + ".");
    if (!stuck.empty()) {
      console_.error("Written and not put back, TL.COM may hold them in part: " + titles(stuck) +
                     ".");
    }
    if (!unwritten.empty()) console_.error("Not written: " + titles(unwritten) + ".");
  }

  Target& target_;
  TargetFile& file_;
  Dos& dos_;
  Console& console_;
  const std::vector<BlockChange>& changes_;
  std::size_t begun_ = 0;
  bool resized_ = false;
};

// --- the report ---

std::optional<std::size_t> fileSize(TargetFile& target) {
  std::optional<int> handle = target.openTarget(OpenMode::Read);
  if (!handle) return std::nullopt;
  Dos& dos = target.dos();
  std::array<std::uint8_t, kSizeChunk> chunk{};
  std::size_t size = 0;
  dos.seek(*handle, 0);
  TransferResult moved{};
  do {
    moved = dos.read(*handle, chunk);
    size += moved.count;
  } while (moved.error == dos_error::kNone && moved.count == chunk.size());
  (void)dos.close(*handle);
  if (moved.error != dos_error::kNone) return std::nullopt;
  return size;
}

// Asked without writing anything, and on POSIX without opening TL.COM for writing, which
// would copy a file of an overlay's lower layer up.
std::string writability(TargetFile& target) {
  bool writable = target.dos().canOpenForWriting(target.targetPath);
  return std::string(writable ? "yes" : "no") + " (asked of the host without writing anything)";
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

void reportPrinterCodes(std::string& out, ConstBytes block) {
  for (std::size_t slot = 0; slot < kPrinterCodeSlots; ++slot) {
    ConstBytes code = block.subspan(slot * kPrinterCodeSize, kPrinterCodeSize);
    out += "    " + padded(names::kPrinterCodes[slot], 24);
    if (code[0] > kMaxCodeBytes) {
      out += "damaged: a count of " + std::to_string(code[0]) + "\n";
    } else if (code[0] == 0) {
      out += "00 (disabled)\n";
    } else {
      out += printerNotation(code.subspan(1, code[0])) + "\n";
    }
  }
}

std::string macroState(ConstBytes block) {
  MacroBlockView view(block.first<kMacroBlockSize>());
  int assigned = 0;
  int used = 0;
  for (int k = 0; k < kMacroKeyCount; ++k) {
    std::optional<MacroSlot> slot = locateMacro(view, k);
    if (!slot) {
      return "damaged: the editor cannot edit " +
             std::string(names::kMacroKeys[static_cast<std::size_t>(k)]);
    }
    int length = static_cast<int>(slot->next - slot->current) - kMacroEntryOverhead;
    assigned += length > 0 ? 1 : 0;
    used += length;
  }
  return std::to_string(assigned) + " of " + std::to_string(kMacroKeyCount) + " keys assigned, " +
         std::to_string(used) + " of " + std::to_string(kMacroTextSpace) + " characters used";
}

}  // namespace

int exportSettings(Dos& dos, Console& console, std::optional<std::string_view> directory) {
  Target target(dos, console);
  if (!target.load(directory)) return target.status();
  console.out(writeSettingsFile(target.blocks(), target.name()));
  return 0;
}

int importSettings(Dos& dos, Console& console, std::optional<std::string_view> directory,
                   std::string_view fileName, std::string_view text, bool dryRun) {
  Target target(dos, console);
  if (!target.load(directory, !dryRun)) return target.status();
  ImportPlan plan = planImport(text, fileName, target.blocks());
  for (const std::string& error : plan.errors) console.error(error);
  if (!plan.errors.empty()) return kExitRefused;
  for (const std::string& line : plan.skipped) console.error(line);

  if (dryRun) {
    std::string out;
    for (const BlockChange& change : plan.changes) {
      for (const std::string& line : describeChange(change)) out += line + "\n";
    }
    if (plan.changes.empty()) out = "Nothing would change in " + target.name() + ".\n";
    console.out(out);
    return 0;
  }
  if (!plan.changes.empty() && !ImportWrites(target, console, plan.changes).run()) {
    return target.status();
  }
  std::string done;
  for (const BlockChange& change : plan.changes) {
    done += (done.empty() ? "" : ", ") + std::string(change.form->title);
  }
  console.out(done.empty() ? "Nothing to change in " + target.name() + ".\n"
                           : "Written to " + target.name() + ": " + done + ".\n");
  return 0;
}

int reportFile(Dos& dos, Console& console, std::optional<std::string_view> directory) {
  Target target(dos, console);
  if (!target.load(directory)) return target.status();
  const FileBlocks& blocks = target.blocks();
  std::string out = target.name() + "\n";
  out += "  version   " + std::string(blocks.map.label) + "\n";
  std::optional<std::size_t> size = fileSize(target.file());
  out += "  size      " + (size ? std::to_string(*size) + " bytes" : "unknown") + "\n";
  out += "  writable  " + writability(target.file()) + "\n";
  for (const BlockForm& form : blockForms()) {
    if (!blocks.map.has(form.block)) {
      out += "  " + std::string(form.title) + ": none in this version\n";
      continue;
    }
    ConstBytes bytes = blocks.of(form.block);
    bool named = describeBlock(form, bytes).has_value();
    out += "  " + std::string(form.title) + " at " + hexNumber(blocks.map.offset(form.block)) +
           ", " + std::to_string(bytes.size()) + " bytes: " +
           (named ? "as the editor leaves it" : "not as the editor leaves it, exported raw");
    if (form.block == Block::Macros) out += "; " + macroState(bytes);
    out += "\n";
    if (form.block == Block::PrinterCodes) reportPrinterCodes(out, bytes);
  }
  console.out(out);
  return 0;
}

}  // namespace dz::settings
