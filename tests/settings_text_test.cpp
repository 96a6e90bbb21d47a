// The settings as text: --export, --import (with --dry-run) and --info on the in-memory
// machine, asserting what they print and the bytes of TL.COM afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "settings_text/commands.h"
#include "settings_text/text_forms.h"
#include "support/harness.h"
#include "support/settings_console.h"
#include "support/versions.h"
#include "target/macro_block.h"
#include "target/version.h"

namespace dz {
namespace {

using test::RecordingConsole;

constexpr std::string_view kFileName = "my.toml";
using test::mapOf;
using test::offsetOf;

std::string exported(MemoryDos& dos, std::optional<std::string_view> directory = std::nullopt) {
  RecordingConsole console;
  EXPECT_EQ(settings::exportSettings(dos, console, directory), 0);
  EXPECT_TRUE(console.errors.empty()) << console.errors.front();
  return console.output;
}

struct Imported {
  int exitCode;
  RecordingConsole console;
};

Imported imported(MemoryDos& dos, std::string_view text, bool dryRun = false,
                  std::optional<std::string_view> directory = std::nullopt) {
  Imported result{0, {}};
  result.exitCode =
      settings::importSettings(dos, result.console, directory, kFileName, text, dryRun);
  return result;
}

std::string repeated(std::string_view part, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += part;
  return text;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// --- blocks of every kind, sound and damaged ---

std::uint8_t byteOf(std::mt19937& rng) {
  return static_cast<std::uint8_t>(rng());
}

void fillRandom(std::vector<std::uint8_t>& file, const VersionMap& map, Block block,
                std::mt19937& rng) {
  for (std::uint32_t i = 0; i < blockSize(block); ++i) file[map.offset(block) + i] = byteOf(rng);
}

// Settings an editor could have saved: macro texts of any byte but 0 and leftovers behind
// the end, paired printer codes, the preference bits, any colours.
void fillSound(std::vector<std::uint8_t>& file, const VersionMap& map, std::mt19937& rng) {
  if (map.has(Block::Macros)) {
    std::array<std::uint8_t, kMacroBlockSize> block{};
    auto* at = file.data() + map.offset(Block::Macros);
    std::copy_n(at, kMacroBlockSize, block.begin());
    for (int k = 0; k < kMacroKeyCount; ++k) {
      std::vector<std::uint8_t> text(rng() % 29);
      for (auto& c : text) c = static_cast<std::uint8_t>(1 + rng() % 255);
      auto slot = locateMacro(block, k);
      ASSERT_TRUE(slot);
      ASSERT_EQ(storeMacroText(block, *slot, text), MacroStore::Stored);
    }
    // A shorter text leaves what lay behind the end, as the editor does.
    auto slot = locateMacro(block, static_cast<int>(rng() % kMacroKeyCount));
    ASSERT_EQ(storeMacroText(block, *slot, {}), MacroStore::Stored);
    std::copy(block.begin(), block.end(), at);
  }
  auto* codes = file.data() + map.offset(Block::PrinterCodes);
  std::fill_n(codes, 40, std::uint8_t{0});
  for (int slot = 0; slot < 5; ++slot) {
    int count = static_cast<int>(rng() % 8);
    if (slot == 2 || slot == 4) count = std::max(count, codes[8 * (slot - 1)] ? 1 : 0);
    codes[8 * slot] = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) codes[8 * slot + 1 + i] = byteOf(rng);
    if (count > 0) codes[8 * slot + 1] = static_cast<std::uint8_t>(1 + rng() % 255);
  }
  if (map.has(Block::Preferences)) {
    auto* prefs = file.data() + map.offset(Block::Preferences);
    prefs[0] = rng() % 2 ? 0xFF : 0x00;
    prefs[1] = static_cast<std::uint8_t>(rng() % 4);
    prefs[2] = static_cast<std::uint8_t>((rng() % 2) | (rng() % 2 ? 0x80 : 0));
  }
  for (Block colors : {Block::MonoColors, Block::ColorColors}) {
    if (map.has(colors)) fillRandom(file, map, colors, rng);
  }
}

enum class Damage { None, RandomBlocks, MacrosWithoutEnd, WildCounts, UnusedBits };

std::vector<std::uint8_t> sampleWith(std::string_view version, Damage damage, unsigned seed) {
  std::mt19937 rng(seed);
  const VersionMap& map = mapOf(version);
  std::vector<std::uint8_t> file = test::sampleFile(version);
  fillSound(file, map, rng);
  switch (damage) {
    case Damage::None:
      break;
    case Damage::RandomBlocks:
      for (std::size_t b = 0; b < kBlockCount; ++b) {
        if (map.offsets[b]) fillRandom(file, map, static_cast<Block>(b), rng);
      }
      break;
    case Damage::MacrosWithoutEnd:
      if (map.has(Block::Macros)) {
        std::fill_n(file.begin() + map.offset(Block::Macros), 320, std::uint8_t{'m'});
      }
      break;
    case Damage::WildCounts:
      file[map.offset(Block::PrinterCodes) + 8 * (rng() % 5)] =
          static_cast<std::uint8_t>(8 + rng() % 248);
      break;
    case Damage::UnusedBits:
      if (map.has(Block::Preferences)) {
        file[map.offset(Block::Preferences)] = 0x01;
        file[map.offset(Block::Preferences) + 1] |= 0x40;
      }
      break;
  }
  return file;
}

// --- export ---

TEST(SettingsExportTest, NamesEverySettingInTheEditorsTermsAndChangesNothing) {
  test::Rig rig("3.00");
  std::string text = exported(rig.dos());
  EXPECT_TRUE(text.starts_with("# TOLVANE settings of D:\\UTIL\\TL.COM, version 3.00\n")) << text;
  for (std::string_view line : {
           "[printer_codes]\nreset = \"1B 40\"\nemphasized_on = \"1B 45\"\n",
           "underline_off = \"1B 2D 00\"\n",
           "[macros]\nCtrl-F1 = \"\"\n",
           "Ctrl-F10 = \"\"\n\n[preferences]\n",
           "directory_changing = \"AUTOMATIC\"\noverwrite_protection = \"ON\"\nverify = \"ON\"\n"
           "opening_screen = \"DIRECTORY TREE with FILE DIRECTORY\"\n"
           "selector_bar = \"DIRECTORY TREE\"\n",
           "[colors.color.main]\nbackground = \"WHITE on BLUE\"\nnormal_text = \"Bright WHITE "
           "on BLUE\"\nemphasized_text = \"YELLOW on BLUE\"\n",
           "[colors.color.input]\nbackground = \"BLUE on WHITE\"\nnormal_text = \"BLACK on "
           "WHITE\"\nemphasized_text = \"RED on WHITE\"\ndata_field = \"Bright WHITE on BLUE\"\n",
           "[colors.color.error]\nbackground = \"Bright WHITE on RED\"\nnormal_text = \"YELLOW on "
           "RED\"\nemphasized_text = \"Bright WHITE on RED blink\"\n",
           "[colors.monochrome.warning]\n",
       }) {
    EXPECT_TRUE(contains(text, line)) << "missing:\n" << line << "\nin:\n" << text;
  }
  EXPECT_FALSE(contains(text, "raw")) << text;
  EXPECT_EQ(rig.file(), rig.original());
  EXPECT_EQ(rig.dos().writes(), 0);
}

TEST(SettingsExportTest, MacroTextsComeAsUtf8AndTheNoBreakSpaceAsAnEscape) {
  test::Rig rig("2.50");
  std::vector<std::uint8_t> file = rig.original();
  const std::uint32_t at = mapOf("2.50").offset(Block::Macros);
  const std::vector<std::uint8_t> text = {'!', 'c', 'd', ' ', 0x10, '"', '\\', 0x82, 0xFF, 0x16};
  std::array<std::uint8_t, kMacroBlockSize> block{};
  std::copy_n(file.begin() + at, kMacroBlockSize, block.begin());
  ASSERT_EQ(storeMacroText(block, *locateMacro(block, 2), text), MacroStore::Stored);
  std::copy(block.begin(), block.end(), file.begin() + at);
  rig.dos().addFile(test::kTargetPath, file);

  std::string exportedText = exported(rig.dos());
  EXPECT_TRUE(contains(exportedText, "Ctrl-F3 = \"!cd \u25BA\\\"\\\\\u00E9\\u00A0\u25AC\"\n"))
      << exportedText;
  EXPECT_TRUE(contains(exportedText, "TOLVANE 2.50 does not use opening_screen"));
  EXPECT_FALSE(contains(exportedText, "[colors"));
}

TEST(SettingsExportTest, ABlockWithoutANamedFormIsKeptRaw) {
  test::Rig rig("3.00");
  rig.dos().addFile(test::kTargetPath, sampleWith("3.00", Damage::MacrosWithoutEnd, 1));
  std::string text = exported(rig.dos());
  EXPECT_TRUE(contains(text,
                       "[macros]\n# Not as the editor leaves it, so kept whole, byte for "
                       "byte.\nraw = \"\"\"\n6D 6D 6D"))
      << text;
  EXPECT_TRUE(contains(text, "[printer_codes]\nreset = "));
}

TEST(SettingsTextTest, PrintableKeepsTextAndMarksControlsAndBrokenUtf8) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  for (const Case& c : std::vector<Case>{
           {"Z:\\HOME\\TL.COM", "Z:\\HOME\\TL.COM"},
           {"caf\u00E9 \u25BA \u2302 \U0001F600", "caf\u00E9 \u25BA \u2302 \U0001F600"},
           {"a\x1B[2Jb\x07\x7F\t\n", "a?[2Jb????"},
           {"\xC2\x9B"
            "1m \xC2\xA0",
            "?1m \xC2\xA0"},                               // C1 CSI; the no-break space stays
           {"caf\xE9", "caf?"},                            // Latin-1, not UTF-8
           {"\xE2\x96", "??"},                             // cut short
           {"\xC0\xAF \xE0\x80\xAF", "?? ???"},            // overlong '/'
           {"\xED\xA0\x80 \xF4\x90\x80\x80", "??? ????"},  // a surrogate, past U+10FFFF
       }) {
    EXPECT_EQ(settings::printable(c.text), c.shown) << c.text;
  }
}

TEST(SettingsCommandTest, TargetFailuresGiveTheInteractiveProgramsCodesAndWriteNothing) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    int exitCode;
    std::string message;
  };
  const std::vector<std::uint8_t> sound = test::sampleFile("3.00");
  std::vector<std::uint8_t> unknown = sound;
  unknown[1] = 0x12;
  const std::vector<Case> cases = {
      {"missing", {}, 2, "TOLVANE program file not found: D:\\UTIL\\TL.COM"},
      {"unknown version", unknown, 100, "Unknown TOLVANE version: D:\\UTIL\\TL.COM"},
      {"cut inside the macros",
       std::vector<std::uint8_t>(sound.begin(),
                                 sound.begin() + offsetOf("3.00", Block::Macros) + 100),
       101, "Unable to read/write to file: D:\\UTIL\\TL.COM"},
      {"cut inside its header", std::vector<std::uint8_t>(unknown.begin(), unknown.begin() + 5),
       101, "Unable to read/write to file: D:\\UTIL\\TL.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Rig rig("");
    if (!c.file.empty()) rig.dos().addFile(test::kTargetPath, c.file);
    RecordingConsole console;
    EXPECT_EQ(settings::exportSettings(rig.dos(), console, std::nullopt), c.exitCode);
    // The message first; what follows it is the closing lines' own.
    ASSERT_FALSE(console.errors.empty());
    EXPECT_EQ(console.errors.front(), c.message);
    EXPECT_TRUE(console.output.empty());
    Imported result = imported(rig.dos(), "[printer_codes]\nreset = \"00\"\n");
    EXPECT_EQ(result.exitCode, c.exitCode);
    ASSERT_FALSE(result.console.errors.empty());
    EXPECT_EQ(result.console.errors.front(), c.message);
    EXPECT_EQ(rig.dos().writes(), 0);
  }
}

// --- round trip ---

TEST(SettingsRoundTripTest, ExportThenImportLeavesEveryFileUntouchedAndWritesNothing) {
  const std::array<Damage, 5> damages = {Damage::None, Damage::RandomBlocks,
                                         Damage::MacrosWithoutEnd, Damage::WildCounts,
                                         Damage::UnusedBits};
  for (std::string_view version : test::allVersions()) {
    for (Damage damage : damages) {
      for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(std::string(version) + " damage " + std::to_string(static_cast<int>(damage)) +
                     " seed " + std::to_string(seed));
        test::Rig rig(version);
        std::vector<std::uint8_t> file = sampleWith(version, damage, seed);
        rig.dos().addFile(test::kTargetPath, file);
        std::string text = exported(rig.dos());
        if (damage == Damage::None) {
          ASSERT_FALSE(contains(text, "raw =")) << text;
        }
        Imported result = imported(rig.dos(), text);
        ASSERT_EQ(result.exitCode, 0) << result.console.errors.front() << "\n" << text;
        ASSERT_EQ(rig.file(), file) << text;
        ASSERT_EQ(rig.dos().writes(), 0);
      }
    }
  }
}

// --- across versions, against the settings transfer ---

// The transfer run from the menu with every question answered Y, source at A:\TL.COM.
std::vector<std::uint8_t> transferred(const std::vector<std::uint8_t>& source,
                                      std::string_view destinationVersion,
                                      const std::vector<std::uint8_t>& destination) {
  test::Rig rig(destinationVersion);
  rig.dos().addFile(test::kTargetPath, destination);
  rig.dos().addFile("A:\\TL.COM", source);
  rig.keys().type("c");
  rig.keys().type("A:\\TL.COM");
  rig.keys().press(key::kEnter);
  rig.keys().type("yyyyyy");
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  return rig.file();
}

TEST(SettingsAcrossVersionsTest, ImportChangesExactlyWhatTheTransferCopies) {
  for (std::string_view from : test::allVersions()) {
    for (std::string_view to : test::allVersions()) {
      for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(from) + " -> " + std::string(to) + " seed " +
                     std::to_string(seed));
        std::vector<std::uint8_t> source =
            sampleWith(from, seed % 2 ? Damage::None : Damage::RandomBlocks, seed);
        std::vector<std::uint8_t> destination =
            sampleWith(to, seed % 2 ? Damage::RandomBlocks : Damage::None, seed + 100);

        test::Rig rig(to);
        rig.dos().addFile("A:\\TL.COM", source);
        rig.dos().addFile(test::kTargetPath, destination);
        std::string text = exported(rig.dos(), "A:");
        Imported result = imported(rig.dos(), text);
        ASSERT_EQ(result.exitCode, 0) << result.console.errors.front();
        EXPECT_EQ(rig.file(), transferred(source, to, destination));
        EXPECT_EQ(rig.dos().contents("A:\\TL.COM"), source);
      }
    }
  }
}

// --- import ---

TEST(SettingsImportTest, OnlyWhatTheFileNamesChangesWithOneWritePerBlock) {
  test::Rig rig("3.00");
  // An empty table of a window names nothing in it.
  Imported result = imported(rig.dos(),
                             "[colors.color.main]\n"
                             "[colors.color.input]\n"
                             "normal_text = \"red on  white\"\n"
                             "[preferences]\n"
                             "verify = \"OFF\"\n");
  ASSERT_EQ(result.exitCode, 0) << result.console.errors.front();
  std::vector<std::uint8_t> expected = rig.original();
  expected[offsetOf("3.00", Block::ColorColors) + 7] = 0x74;
  expected[offsetOf("3.00", Block::Preferences) + 1] = 0x02;
  EXPECT_EQ(rig.file(), expected);
  EXPECT_EQ(rig.dos().writes(), 2);
  EXPECT_EQ(result.console.output,
            "Written to D:\\UTIL\\TL.COM: preferences, colours for colour adapters.\n");
}

// Only dotted names are limited: dots in texts and comments are free.
TEST(SettingsImportTest, DotsInTextsAndCommentsAreNoNames) {
  test::Rig rig("3.00");
  const std::string dots = repeated(".", 40);
  Imported result =
      imported(rig.dos(), "[macros]  # " + dots + "\nCtrl-F1 = \"\\\"" + dots + "\"\nCtrl-F2 = '" +
                              dots + "'\nCtrl-F3 = \"\"\"\n" + dots + "\"\"\"\n");
  EXPECT_EQ(result.exitCode, 0) << result.console.errors.front();
  EXPECT_EQ(rig.dos().writes(), 1);
}

TEST(SettingsImportTest, APartialTableKeepsTheBitsTheEditorLeavesAlone) {
  test::Rig rig("3.00");
  std::vector<std::uint8_t> file = rig.original();
  const std::uint32_t at = offsetOf("3.00", Block::Preferences);
  file[at] = 0x01;  // automatic, though not as the editor writes it
  file[at + 1] = 0x43;
  rig.dos().addFile(test::kTargetPath, file);
  Imported result = imported(rig.dos(),
                             "[preferences]\ndirectory_changing = \"automatic\"\n"
                             "overwrite_protection = \"OFF\"\n");
  ASSERT_EQ(result.exitCode, 0);
  file[at + 1] = 0x41;
  EXPECT_EQ(rig.file(), file);
}

TEST(SettingsImportTest, MacroTextsRepackTheBlockAsTheEditorDoes) {
  test::Rig rig("3.00");
  Imported result = imported(rig.dos(), "[macros]\nCtrl-F2 = \"!dir \u25BA\"\n");
  ASSERT_EQ(result.exitCode, 0) << result.console.errors.front();
  std::vector<std::uint8_t> file = rig.file();
  const std::uint32_t at = offsetOf("3.00", Block::Macros);
  const std::vector<std::uint8_t> expected = {0x00, 0x5E, 0x00, 0x00, 0x5F, '!',  'd', 'i',
                                              'r',  ' ',  0x10, 0x00, 0x00, 0x60, 0x00};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + at));
}

TEST(SettingsImportTest, AGroupTheVersionLacksIsSkippedWithALine) {
  test::Rig rig("2.51");
  Imported result = imported(rig.dos(),
                             "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n"
                             "[printer_codes]\nreset = \"1B 40 00\"\n");
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console.errors,
            std::vector<std::string>{
                "TL.COM version 2.51 has no colours for colour adapters: [colors.color] skipped"});
  std::vector<std::uint8_t> expected = rig.original();
  expected[offsetOf("2.51", Block::PrinterCodes)] = 3;
  EXPECT_EQ(rig.file(), expected);
}

TEST(SettingsImportTest, DryRunTellsOldAndNewValuesAndWritesNothing) {
  test::Rig rig("3.00");
  Imported result = imported(rig.dos(),
                             "[colors.monochrome.error]\nnormal_text = \"BLACK on WHITE\"\n"
                             "[macros]\nCtrl-F1 = \"a\"\n"
                             "[printer_codes]\nreset = \"1B 40\"\n",
                             true);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console.output,
            "macros.Ctrl-F1: \"\" -> \"a\"\n"
            "colors.monochrome.error.normal_text: \"Bright WHITE on BLACK\" -> \"BLACK on "
            "WHITE\"\n");
  EXPECT_EQ(rig.file(), rig.original());
  EXPECT_EQ(rig.dos().writes(), 0);

  Imported none = imported(rig.dos(), "[printer_codes]\nreset = \"1B 40\"\n", true);
  EXPECT_EQ(none.console.output, "Nothing would change in D:\\UTIL\\TL.COM.\n");
}

TEST(SettingsImportTest, AFailedWriteEndsWithTheStatusOfAnEditorsSave) {
  test::Rig rig("3.00");
  rig.dos().shortWrite(1, 3);
  Imported result = imported(rig.dos(), "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n");
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(result.console.errors,
            (std::vector<std::string>{"Unable to read/write to file: D:\\UTIL\\TL.COM",
                                      "Written, then put back as they were: colours for colour "
                                      "adapters."}));
  EXPECT_EQ(rig.file(), rig.original());
}

struct WriteFault {
  std::string name;
  std::function<void(MemoryDos&)> fault;
  int exitCode;
  std::vector<std::string> errors;                // after the line that names the failure
  std::optional<std::vector<std::uint8_t>> file;  // nothing: as it was
};

void PrintTo(const WriteFault& c, std::ostream* os) {
  *os << c.name;
}

// Three blocks change. Loading TL.COM opens it six times (the header and five blocks), so the
// seventh open is the one that writes; its writes are the first three.
class ImportWriteFaults : public ::testing::TestWithParam<WriteFault> {};

constexpr std::string_view kThreeBlocks =
    "[printer_codes]\nreset = \"1B 45\"\n"
    "[preferences]\nverify = \"OFF\"\n"
    "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n";
constexpr int kWritingOpen = 7;
const std::size_t kPreferencesAt = offsetOf("3.00", Block::Preferences);

TEST_P(ImportWriteFaults, LeaveTheBlocksAllWrittenOrAllPutBackAndSayWhich) {
  const WriteFault& c = GetParam();
  test::Rig rig("3.00");
  c.fault(rig.dos());
  Imported result = imported(rig.dos(), kThreeBlocks);
  EXPECT_EQ(result.exitCode, c.exitCode);
  ASSERT_FALSE(result.console.errors.empty());
  EXPECT_EQ(
      std::vector<std::string>(result.console.errors.begin() + 1, result.console.errors.end()),
      c.errors);
  EXPECT_EQ(rig.file(), c.file.value_or(rig.original()));
  EXPECT_EQ(rig.dos().openFiles(), 0);
  EXPECT_TRUE(result.console.output.empty());
}

std::vector<std::uint8_t> cutAt(std::size_t size) {
  std::vector<std::uint8_t> bytes = test::sampleFile("3.00");
  bytes.resize(size);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ImportWriteFaults,
    ::testing::ValuesIn(std::vector<WriteFault>{
        {"IoErrorInTheSecondBlock",
         [](MemoryDos& d) { d.shortWrite(2, 1); },
         101,
         {"Written, then put back as they were: printer codes, preferences.",
          "Not written: colours for colour adapters."},
         std::nullopt},
        {"FullDiskAtTheFirstBlock",
         [](MemoryDos& d) { d.shortWrite(1, 0); },
         101,
         {"Not written: printer codes, preferences, colours for colour adapters."},
         std::nullopt},
        {"NoByteOfTheSecondBlock",
         [](MemoryDos& d) { d.shortWrite(2, 0); },
         101,
         {"Written, then put back as they were: printer codes.",
          "Not written: preferences, colours for colour adapters."},
         std::nullopt},

        {"FailedFlush",
         [](MemoryDos& d) { d.failFlush(1, 5); },
         101,
         {"Written, then put back as they were: printer codes, preferences, colours for colour "
          "adapters."},
         std::nullopt},
        {"FailedCloseAfterTheFlush",
         [](MemoryDos& d) { d.failClose(kWritingOpen, 5); },
         101,
         {"Written, then put back as they were: printer codes, preferences, colours for colour "
          "adapters."},
         std::nullopt},
        {"PutBackThatCannotBeFlushed",
         [](MemoryDos& d) {
           d.shortWrite(3, 0);
           d.failFlush(1, 5);
         },
         101,
         {"Written and not put back, TL.COM may hold them in part: printer codes, preferences.",
          "Not written: colours for colour adapters."},
         std::nullopt},
        {"RefusedOpen", [](MemoryDos& d) { d.failOpen(kWritingOpen, 13); }, 13, {}, std::nullopt},
        {"ReplacedBeforeTheWrites",
         [](MemoryDos& d) {
           d.beforeOpen(kWritingOpen, [](MemoryDos& m) {
             m.addFile(test::kTargetPath, test::sampleFile("3.00"));
           });
         },
         102,
         {},
         std::nullopt},
        {"AnotherVersionCopiedInPlace",
         [](MemoryDos& d) {
           d.beforeOpen(kWritingOpen, [](MemoryDos& m) {
             m.overwriteFile(test::kTargetPath, test::sampleFile("2.51"));
           });
         },
         102,
         {},
         test::sampleFile("2.51")},
        {"CutByAnotherWriterDuringTheSecondBlock",
         [](MemoryDos& d) {
           d.duringWrite(2, [](MemoryDos& m) {
             m.overwriteFile(test::kTargetPath, cutAt(kPreferencesAt + 1));
           });
         },
         102,
         {"Another program changed the size of TL.COM while it was written.",
          "Written, then put back as they were: preferences.",
          "Written and not put back, TL.COM may hold them in part: printer codes.",
          "Not written: colours for colour adapters."},
         cutAt(kPreferencesAt + 3)},
    }),
    [](const ::testing::TestParamInfo<WriteFault>& param) { return param.param.name; });

TEST(SettingsImportTest, SignalsWaitFromTheFirstWriteToTheEndOnly) {
  test::Rig rig("3.00");
  ASSERT_EQ(imported(rig.dos(), kThreeBlocks, true).exitCode, 0);
  EXPECT_FALSE(rig.dos().holdsEndingSignals()) << "a dry run writes nothing";
  ASSERT_EQ(imported(rig.dos(), "[preferences]\nverify = \"MAYBE\"\n").exitCode, 1);
  EXPECT_FALSE(rig.dos().holdsEndingSignals()) << "a refused text writes nothing";
  ASSERT_EQ(imported(rig.dos(), kThreeBlocks).exitCode, 0);
  EXPECT_TRUE(rig.dos().holdsEndingSignals());
  EXPECT_EQ(rig.dos().writes(), 3);
}

struct ErrorCase {
  std::string name;
  std::string text;
  std::string error;  // the whole line on standard error
  std::string_view version = "3.00";
};

TEST(SettingsImportTest, EveryKindOfErrorIsReportedWhereItIsAndNothingIsWritten) {
  const std::string sixFull = [] {
    std::string text = "[macros]\n";
    for (int k = 1; k <= 10; ++k) {
      text += "Ctrl-F" + std::to_string(k) + " = \"" + std::string(k <= 6 ? 50 : 0, 'x') + "\"\n";
    }
    return text;
  }();
  const std::vector<ErrorCase> cases = {
      {"bad TOML", "[colors\n",
       "my.toml:1:8: Error while parsing table header: expected ']', saw '\\n'"},
      {"unknown table", "\n[fonts]\nsize = \"1\"\n",
       "my.toml:2:2: unknown table \"fonts\"; the tables are printer_codes, macros, preferences, "
       "colors"},
      {"unknown colour table", "[colors.cga]\n",
       "my.toml:1:9: unknown table \"colors.cga\"; the tables are colors.color and "
       "colors.monochrome"},
      {"unknown setting", "[macros]\nCtrl-F11 = \"x\"\n",
       "my.toml:2:1: unknown setting \"Ctrl-F11\" in [macros]; its settings are Ctrl-F1, Ctrl-F2, "
       "Ctrl-F3, Ctrl-F4, Ctrl-F5, Ctrl-F6, Ctrl-F7, Ctrl-F8, Ctrl-F9, Ctrl-F10, after_end, or "
       "raw alone"},
      {"unknown window, even without settings", "[colors.color.mian]\n",
       "my.toml:1:15: unknown setting \"mian\" in [colors.color]; its settings are "
       "main.background, main.normal_text, main.emphasized_text, menu.background, "
       "menu.normal_text, menu.emphasized_text, input.background, input.normal_text, "
       "input.emphasized_text, input.data_field, warning.background, warning.normal_text, "
       "warning.emphasized_text, error.background, error.normal_text, error.emphasized_text, or "
       "raw alone"},
      {"a table where a setting goes", "[preferences.verify]\n",
       "my.toml:1:14: preferences.verify takes a text in quotes, not a table"},
      {"names nested deeper than the parser's stack", "[a" + repeated(".a", 100000) + "]\n",
       "my.toml:1:35: more than 16 dotted names in a row; no setting lies that deep"},
      {"wrong type", "[preferences]\nverify = true\n",
       "my.toml:2:10: preferences.verify takes a text in quotes, not true or false"},
      {"a table where a table of settings goes", "macros = 3\n",
       "my.toml:1:10: \"macros\" is a table of settings, not a number"},
      {"not a choice", "[preferences]\ndirectory_changing = \"SOMETIMES\"\n",
       "my.toml:2:22: preferences.directory_changing: the choices are \"MANUAL\" and "
       "\"AUTOMATIC\""},
      {"background out of range", "[colors.color.menu]\nbackground = \"BLACK on YELLOW\"\n",
       "my.toml:2:14: colors.color.menu.background: a background cannot be \"YELLOW\"; the "
       "backgrounds are BLACK, BLUE, GREEN, CYAN, RED, PURPLE, BROWN, WHITE"},
      {"unknown colour", "[colors.monochrome.menu]\nnormal_text = \"PINK on BLUE\"\n",
       "my.toml:2:15: colors.monochrome.menu.normal_text: no foreground colour is called \"PINK\"; "
       "the colours are BLACK, BLUE, GREEN, CYAN, RED, PURPLE, BROWN, WHITE, GREY, Bright BLUE, "
       "Bright GREEN, Bright CYAN, Bright RED, MAGENTA, YELLOW, Bright WHITE"},
      {"no join", "[colors.color.menu]\nnormal_text = \"BLUE\"\n",
       "my.toml:2:15: colors.color.menu.normal_text: a colour is written \"FOREGROUND on "
       "BACKGROUND\", with \"blink\" after it for blinking text"},
      {"bad code byte", "[printer_codes]\nreset = \"1B 4G\"\n",
       "my.toml:2:9: printer_codes.reset: \"4G\" is a bad entry: a code byte is one character, "
       "two hexadecimal digits or three decimal digits"},
      {"code too long", "[printer_codes]\nreset = \"1 2 3 4 5 6 7 8\"\n",
       "my.toml:2:9: printer_codes.reset: a code holds at most 7 characters"},
      {"no code", "[printer_codes]\nreset = \" \"\n",
       "my.toml:2:9: printer_codes.reset: no code given; \"00\" disables the function"},
      {"switch-on without switch-off", "[printer_codes]\nunderline_off = \"00\"\n",
       "my.toml:1:1: [printer_codes]: TRUE UNDERLINE - ON has a code but TRUE UNDERLINE - OFF has "
       "none: a switch-on code needs its switch-off code"},
      {"macro too long for its field", "[macros]\nCtrl-F1 = \"" + std::string(51, 'x') + "\"\n",
       "my.toml:2:11: macros.Ctrl-F1: the text is 51 characters long; the editor's field holds "
       "50"},
      {"macros over the shared space", sixFull,
       "my.toml:7:11: macros.Ctrl-F6: the text is 50 characters long, and only 38 are left of "
       "the space that the ten macros share"},
      {"not in code page 437", "[macros]\nCtrl-F1 = \"\u20AC\"\n",
       "my.toml:2:11: macros.Ctrl-F1: the character U+20AC is not in code page 437"},
      {"null byte", "[macros]\nCtrl-F1 = \"a\\u0000b\"\n",
       "my.toml:2:11: macros.Ctrl-F1: a macro text cannot hold a null byte"},
      {"raw of the wrong length", "[preferences]\nraw = \"00 01\"\n",
       "my.toml:2:7: preferences.raw holds 2 bytes; the block has 3"},
      {"raw that is not hexadecimal", "[preferences]\nraw = \"00 01 0Z\"\n",
       "my.toml:2:7: preferences.raw: raw bytes are pairs of hexadecimal digits; byte 3 is not"},
      {"raw beside settings", "[preferences]\nraw = \"00 01 02\"\nverify = \"ON\"\n",
       "my.toml:2:1: raw replaces the whole block of [preferences] and cannot stand beside "
       "named settings"},
      {"an error in a table the version lacks", "[colors.color.menu]\nbackground = \"x on y\"\n",
       "my.toml:2:14: colors.color.menu.background: no foreground colour is called \"x\"; the "
       "colours are BLACK, BLUE, GREEN, CYAN, RED, PURPLE, BROWN, WHITE, GREY, Bright BLUE, "
       "Bright GREEN, Bright CYAN, Bright RED, MAGENTA, YELLOW, Bright WHITE",
       "2.00"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::Rig rig(c.version);
    // A sound change beside the error must not be written either.
    Imported result =
        imported(rig.dos(), c.text + "\n[colors.monochrome.main]\nbackground = \"RED on BLUE\"\n");
    EXPECT_EQ(result.exitCode, settings::kExitRefused);
    EXPECT_EQ(result.console.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(rig.file(), rig.original());
    EXPECT_EQ(rig.dos().writes(), 0);
  }
}

TEST(SettingsImportTest, EveryErrorOfTheFileIsReportedInFileOrder) {
  test::Rig rig("3.00");
  Imported result = imported(rig.dos(),
                             "[preferences]\nverify = \"maybe\"\n"
                             "[colors.color.menu]\nbackground = \"BLUE on BLUE\"\n"
                             "[macros]\nCtrl-F1 = 1\n");
  EXPECT_EQ(result.exitCode, settings::kExitRefused);
  ASSERT_EQ(result.console.errors.size(), 2u);
  EXPECT_TRUE(result.console.errors[0].starts_with("my.toml:2:10: preferences.verify"));
  EXPECT_TRUE(result.console.errors[1].starts_with("my.toml:6:11: macros.Ctrl-F1"));
  EXPECT_EQ(rig.dos().writes(), 0);
}

// --- the report ---

TEST(SettingsInfoTest, TellsVersionSizeBlocksAndWhetherTheFileCanBeWritten) {
  test::Rig rig("3.00");
  std::vector<std::uint8_t> file = rig.original();
  std::fill_n(file.begin() + offsetOf("3.00", Block::Macros), 320, std::uint8_t{'m'});  // no end
  file[offsetOf("3.00", Block::PrinterCodes) + 8] = 9;  // a count beyond the slot
  rig.dos().addFile(test::kTargetPath, file, true);
  RecordingConsole console;
  EXPECT_EQ(settings::reportFile(rig.dos(), console, std::nullopt), 0);
  const std::string& out = console.output;
  for (std::string_view line : {
           "D:\\UTIL\\TL.COM\n  version   3.00\n  size      " + std::to_string(file.size()) +
               " bytes\n  writable  no (asked of the host without writing anything)\n",
           std::string("  printer codes at 0x6284, 40 bytes: not as the editor leaves it, exported "
                       "raw\n    PRINTER RESET           1B 40\n    EMPHASIZED PRINT - ON   "
                       "damaged: a count of 9\n"),
           std::string("  macros at 0x6144, 320 bytes: not as the editor leaves it, exported raw; "
                       "damaged: the editor cannot edit Ctrl-F1\n"),
           std::string("  colours for monochrome adapters at 0x60F7, 16 bytes: as the editor "
                       "leaves it\n"),
       }) {
    EXPECT_TRUE(contains(out, line)) << "missing:\n" << line << "\nin:\n" << out;
  }
  EXPECT_EQ(rig.dos().writes(), 0);
}

TEST(SettingsInfoTest, MacroSpaceAndMissingBlocks) {
  test::Rig rig("2.51");
  ASSERT_EQ(imported(rig.dos(), "[macros]\nCtrl-F4 = \"abc\"\nCtrl-F9 = \"de\"\n").exitCode, 0);
  RecordingConsole console;
  EXPECT_EQ(settings::reportFile(rig.dos(), console, std::nullopt), 0);
  EXPECT_TRUE(contains(console.output,
                       "as the editor leaves it; 2 of 10 keys assigned, 5 of "
                       "288 characters used\n"))
      << console.output;
  EXPECT_TRUE(
      contains(console.output, "  writable  yes (asked of the host without writing anything)\n"));
  EXPECT_TRUE(contains(console.output, "  colours for colour adapters: none in this version\n"));

  test::Rig missing("");
  RecordingConsole missed;
  EXPECT_EQ(settings::reportFile(missing.dos(), missed, "E:"), 2);
  ASSERT_FALSE(missed.errors.empty());
  EXPECT_EQ(missed.errors.front(), "TOLVANE program file not found: E:\\WORK\\TL.COM");
}

}  // namespace
}  // namespace dz
