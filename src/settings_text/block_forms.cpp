#include "settings_text/block_forms.h"

#include <algorithm>
#include <array>
#include <variant>

#include "settings_text/text_forms.h"
#include "target/color_block.h"
#include "target/macro_block.h"
#include "target/preference_block.h"
#include "target/printer_block.h"
#include "target/setting_names.h"

namespace dz::settings {

namespace {

template <typename T>
const Refusal* refusalOf(const Parsed<T>& parsed) {
  return std::get_if<Refusal>(&parsed);
}

bool isChoice(std::string_view value, std::string_view choice) {
  if (value.size() != choice.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(value[i]) != up(choice[i])) return false;
  }
  return true;
}

// 0 or 1 for the two choices of a setting; nothing, with the reason, for anything else.
std::optional<std::string> choose(std::string_view value, std::string_view first,
                                  std::string_view second, bool& isSecond) {
  if (isChoice(value, first) || isChoice(value, second)) {
    isSecond = isChoice(value, second);
    return std::nullopt;
  }
  return "the choices are \"" + std::string(first) + "\" and \"" + std::string(second) + "\"";
}

std::string tooLong(std::size_t length, std::size_t field) {
  return "the text is " + std::to_string(length) + " characters long; the editor's field holds " +
         std::to_string(field);
}

// --- printer codes ---

constexpr std::array<std::string_view, kPrinterCodeSlots> kPrinterKeys = {
    "reset", "emphasized_on", "emphasized_off", "underline_on", "underline_off"};

Bytes slotOf(Bytes block, std::size_t slot) {
  return block.subspan(slot * kPrinterCodeSize, kPrinterCodeSize);
}

void zeroBase(Bytes block) {
  std::fill(block.begin(), block.end(), std::uint8_t{0});
}

std::optional<std::string> describePrinterCode(ConstBytes block, std::size_t key) {
  ConstBytes slot = block.subspan(key * kPrinterCodeSize, kPrinterCodeSize);
  if (slot[0] > kMaxCodeBytes) return std::nullopt;
  return printerNotation(slot.subspan(1, slot[0]));
}

std::optional<std::string> applyPrinterCode(Bytes block, std::size_t key, std::string_view value) {
  Parsed<std::vector<std::uint8_t>> typed = cp437OfUtf8(value);
  if (const Refusal* refused = refusalOf(typed)) return refused->why;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(typed);
  if (bytes.size() > kPrinterCodeFieldWidth) return tooLong(bytes.size(), kPrinterCodeFieldWidth);
  PrinterCodeEntry entry = parsePrinterCode(bytes);
  switch (entry.kind) {
    case PrinterCodeEntry::Kind::Empty:
      return "no code given; \"00\" disables the function";
    case PrinterCodeEntry::Kind::BadToken:
      return "\"" + utf8OfCp437(std::span(bytes).subspan(entry.tokenStart, entry.tokenLength)) +
             "\" is a bad entry: a code byte is one character, two hexadecimal digits or three "
             "decimal digits";
    case PrinterCodeEntry::Kind::TooMany:
      return "a code holds at most " + std::to_string(kMaxCodeBytes) + " characters";
    case PrinterCodeEntry::Kind::Code:
      storePrinterCode(slotOf(block, key), entry);
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> checkPrinterCodes(ConstBytes block) {
  std::optional<int> missing = missingOffCode(block);
  if (!missing) return std::nullopt;
  auto off = static_cast<std::size_t>(*missing);
  return std::string(names::kPrinterCodes[off - 1]) + " has a code but " +
         std::string(names::kPrinterCodes[off]) +
         " has none: a switch-on code needs its switch-off code";
}

// --- macros ---

constexpr std::string_view kAfterEndKey = "after_end";
constexpr std::array<std::string_view, kMacroKeyCount + 1> kMacroKeys = {
    names::kMacroKeys[0], names::kMacroKeys[1], names::kMacroKeys[2], names::kMacroKeys[3],
    names::kMacroKeys[4], names::kMacroKeys[5], names::kMacroKeys[6], names::kMacroKeys[7],
    names::kMacroKeys[8], names::kMacroKeys[9], kAfterEndKey};

void macroBase(Bytes block) {
  auto empty = emptyMacroBlock();
  std::copy(empty.begin(), empty.end(), block.begin());
}

MacroBlockView macroView(ConstBytes block) {
  return MacroBlockView(block.first<kMacroBlockSize>());
}

// Just past the terminator; nothing when the walk finds none.
std::optional<std::size_t> macroEnd(ConstBytes block) {
  std::optional<std::size_t> terminator = findMacroEntry(macroView(block), 0, 0);
  if (!terminator) return std::nullopt;
  return *terminator + 2;
}

std::optional<std::string> describeMacro(ConstBytes block, std::size_t key) {
  if (key == kMacroKeyCount) {
    std::optional<std::size_t> end = macroEnd(block);
    if (!end) return std::nullopt;
    ConstBytes tail = block.subspan(*end);
    auto last = std::find_if(tail.rbegin(), tail.rend(), [](std::uint8_t b) { return b != 0; });
    return hexLines(tail.first(static_cast<std::size_t>(tail.rend() - last)));
  }
  std::optional<MacroSlot> slot = locateMacro(macroView(block), static_cast<int>(key));
  if (!slot) return std::nullopt;
  std::size_t length = slot->next - slot->current - static_cast<std::size_t>(kMacroEntryOverhead);
  return utf8OfCp437(block.subspan(slot->current + 2, length));
}

std::optional<std::string> applyAfterEnd(Bytes block, std::string_view value) {
  std::optional<std::size_t> end = macroEnd(block);
  if (!end) return "the macro block has no end to put these bytes behind";
  Parsed<std::vector<std::uint8_t>> parsed = parseHex(value);
  if (const Refusal* refused = refusalOf(parsed)) return refused->why;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(parsed);
  // Bytes behind the end mean nothing to TOLVANE: as many as fit are kept, the rest is 0.
  Bytes tail = block.subspan(*end);
  std::fill(tail.begin(), tail.end(), std::uint8_t{0});
  std::copy_n(bytes.begin(), std::min(bytes.size(), tail.size()), tail.begin());
  return std::nullopt;
}

std::optional<std::string> applyMacro(Bytes block, std::size_t key, std::string_view value) {
  if (key == kMacroKeyCount) return applyAfterEnd(block, value);
  Parsed<std::vector<std::uint8_t>> typed = cp437OfUtf8(value);
  if (const Refusal* refused = refusalOf(typed)) return refused->why;
  const auto& text = std::get<std::vector<std::uint8_t>>(typed);
  if (text.size() > kMacroFieldWidth) return tooLong(text.size(), kMacroFieldWidth);
  MacroBlockSpan span(block.first<kMacroBlockSize>());
  std::optional<MacroSlot> slot = locateMacro(span, static_cast<int>(key));
  if (!slot) {
    return "the macro block of TL.COM is damaged here; a table with all ten keys, or raw, "
           "replaces it whole";
  }
  switch (storeMacroText(span, *slot, text)) {
    case MacroStore::Stored:
      return std::nullopt;
    case MacroStore::NullByte:
      return "a macro text cannot hold a null byte";
    case MacroStore::NoSpace:
      return "the text is " + std::to_string(text.size()) + " characters long, and only " +
             std::to_string(std::max(macroFreeSpace(*slot), 0)) +
             " are left of the space that the ten macros share";
  }
  return std::nullopt;
}

std::optional<std::string> noCheck(ConstBytes) {
  return std::nullopt;
}

// --- preferences ---

using namespace preferences;

struct PreferenceKey {
  std::string_view key;
  // Nothing for the directory changing mode, which takes a whole byte.
  const BitChoice* choice;
};

constexpr std::array<PreferenceKey, 5> kPreferences = {{
    {"directory_changing", nullptr},
    {"overwrite_protection", &kOverwrite},
    {"verify", &kVerify},
    {"opening_screen", &kScreenFormat},
    {"selector_bar", &kSelectorBar},
}};
constexpr std::array<std::string_view, kPreferences.size()> kPreferenceKeys = [] {
  std::array<std::string_view, kPreferences.size()> keys;
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = kPreferences[k].key;
  return keys;
}();

std::optional<std::string> describePreference(ConstBytes block, std::size_t key) {
  const BitChoice* choice = kPreferences[key].choice;
  if (!choice) {
    // Any byte but 0 means automatic, yet only the editor's 0xFF goes back as it is.
    std::uint8_t mode = block[kDirectoryByte];
    if (mode != 0 && mode != kAutomaticByte) return std::nullopt;
    return std::string(mode == 0 ? names::kManual : names::kAutomatic);
  }
  return std::string(isSet(*choice, block) ? choice->set : choice->clear);
}

std::optional<std::string> applyPreference(Bytes block, std::size_t key, std::string_view value) {
  bool second = false;
  const BitChoice* choice = kPreferences[key].choice;
  if (!choice) {
    if (auto refused = choose(value, names::kManual, names::kAutomatic, second)) return refused;
    if (!second) {
      block[kDirectoryByte] = 0;
    } else if (block[kDirectoryByte] == 0) {
      block[kDirectoryByte] = kAutomaticByte;
    }
    return std::nullopt;
  }
  if (auto refused = choose(value, choice->clear, choice->set, second)) return refused;
  setChoice(*choice, block, second);
  return std::nullopt;
}

// --- colours ---

// In the order of kColorSlots.
constexpr std::array<std::string_view, kColorSlots.size()> kColorKeys = {
    "main.background",         "main.normal_text",   "main.emphasized_text",
    "menu.background",         "menu.normal_text",   "menu.emphasized_text",
    "input.background",        "input.normal_text",  "input.emphasized_text",
    "input.data_field",        "warning.background", "warning.normal_text",
    "warning.emphasized_text", "error.background",   "error.normal_text",
    "error.emphasized_text",
};

std::optional<std::string> describeColor(ConstBytes block, std::size_t key) {
  return colorText(block[kColorSlots[key].byte()]);
}

std::optional<std::string> applyColor(Bytes block, std::size_t key, std::string_view value) {
  Parsed<std::uint8_t> parsed = parseColor(value);
  if (const Refusal* refused = refusalOf(parsed)) return refused->why;
  block[kColorSlots[key].byte()] = std::get<std::uint8_t>(parsed);
  return std::nullopt;
}

constexpr std::array<BlockForm, kBlockCount> kForms = {{
    {"printer_codes", "printer_codes", "printer codes", Block::PrinterCodes, kPrinterKeys,
     kPrinterKeys.size(), zeroBase, describePrinterCode, applyPrinterCode, checkPrinterCodes},
    {"macros", "macros", "macros", Block::Macros, kMacroKeys, kMacroKeyCount, macroBase,
     describeMacro, applyMacro, noCheck},
    {"preferences", "preferences", "preferences", Block::Preferences, kPreferenceKeys,
     kPreferenceKeys.size(), zeroBase, describePreference, applyPreference, noCheck},
    {"colors.color", "colors", "colours for colour adapters", Block::ColorColors, kColorKeys,
     kColorKeys.size(), zeroBase, describeColor, applyColor, noCheck},
    {"colors.monochrome", "colors", "colours for monochrome adapters", Block::MonoColors,
     kColorKeys, kColorKeys.size(), zeroBase, describeColor, applyColor, noCheck},
}};

}  // namespace

std::span<const BlockForm> blockForms() {
  return kForms;
}

std::optional<std::vector<std::string>> describeBlock(const BlockForm& form, ConstBytes block) {
  std::vector<std::string> values;
  std::vector<std::uint8_t> rebuilt(block.size());
  form.base(rebuilt);
  for (std::size_t key = 0; key < form.keys.size(); ++key) {
    std::optional<std::string> value = form.describe(block, key);
    if (!value) return std::nullopt;
    bool skipped = key >= form.required && value->empty();
    if (!skipped && form.apply(rebuilt, key, *value)) return std::nullopt;
    values.push_back(std::move(*value));
  }
  if (form.check(rebuilt) ||
      !std::equal(rebuilt.begin(), rebuilt.end(), block.begin(), block.end()))
    return std::nullopt;
  return values;
}

}  // namespace dz::settings
