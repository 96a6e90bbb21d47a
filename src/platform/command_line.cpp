#include "platform/command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace dz {

namespace {

// One option of the table. Adding an option is adding a row (and, for a setting, a field of
// StartRequest that `apply` fills in).
struct Option {
  std::array<std::string_view, 3> names;  // every spelling: "--help", "-h", "/?"
  std::optional<Mode> selects;            // the mode it asks for, if any
  bool takesValue = false;                // "--name VALUE", "--name=VALUE", "-n VALUE", "-nVALUE"
  void (*apply)(StartRequest&, std::string_view value) = nullptr;
  std::optional<Mode> onlyWith = std::nullopt;  // a setting that means something in this mode only
};

constexpr std::array kOptions = {
    Option{{"--help", "-h", "/?"}, Mode::Usage},
    Option{{"--version"}, Mode::Version},
    Option{{"--keys"}, Mode::KeyTest},
    Option{{"--export"}, Mode::Export},
    Option{{"--import"},
           Mode::Import,
           true,
           [](StartRequest& r, std::string_view file) { r.importFile = file; }},
    Option{{"--info"}, Mode::Info},
    Option{{"--sample"},
           Mode::Sample,
           true,
           [](StartRequest& r, std::string_view version) { r.sampleVersion = version; }},
    Option{{"--output", "-o"},
           std::nullopt,
           true,
           [](StartRequest& r, std::string_view file) { r.output = std::string(file); },
           Mode::Export},
    // With -o of --export, or with --sample: checked once the mode is known.
    Option{{"--force"},
           std::nullopt,
           false,
           [](StartRequest& r, std::string_view) { r.force = true; }},
    Option{{"--drive"},
           std::nullopt,
           true,
           [](StartRequest& r, std::string_view drive) { r.drives.emplace_back(drive); }},
    Option{{"--image"},
           std::nullopt,
           true,
           [](StartRequest& r, std::string_view image) { r.images.emplace_back(image); }},
    Option{{"--read-only"},
           std::nullopt,
           false,
           [](StartRequest& r, std::string_view) { r.readOnly = true; }},
    Option{{"--dry-run"},
           std::nullopt,
           false,
           [](StartRequest& r, std::string_view) { r.dryRun = true; },
           Mode::Import},
};

// What a mode accepts besides its options.
struct ModeRule {
  Mode mode;
  std::size_t minOperands = 0;
  std::size_t maxOperands = 0;
  std::string_view firstOperand;  // named when it is missing
  // Asks for information only: wins over any other mode, so that adding --help to a
  // command line explains it rather than runs it.
  bool informational = false;
};

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

constexpr std::array kModes = {
    ModeRule{Mode::Run, 0, 1, "PATH"},          ModeRule{Mode::Usage, 0, kAny, "", true},
    ModeRule{Mode::Version, 0, kAny, "", true}, ModeRule{Mode::KeyTest, 0, 0, ""},
    ModeRule{Mode::Export, 0, 1, "PATH"},       ModeRule{Mode::Import, 0, 1, "PATH"},
    ModeRule{Mode::Info, 0, 1, "PATH"},         ModeRule{Mode::Sample, 1, 1, "DIR"},
};

const ModeRule& ruleOf(Mode mode) {
  return *std::find_if(kModes.begin(), kModes.end(),
                       [mode](const ModeRule& rule) { return rule.mode == mode; });
}

// An argument as a message may show it: a control byte would reach the user's terminal.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out + "'";
}

struct Match {
  const Option* option = nullptr;
  std::string_view name;  // as the option table spells it
  std::optional<std::string_view> attached;
};

Match findOption(std::string_view arg) {
  for (const Option& option : kOptions) {
    for (std::string_view name : option.names) {
      if (name.empty()) continue;
      if (arg == name) return {&option, name, std::nullopt};
      bool isLong = name.starts_with("--");
      if (isLong && arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        return {&option, name, arg.substr(name.size() + 1)};
      }
      bool isShort = name.size() == 2 && name[0] == '-';
      if (isShort && option.takesValue && arg.starts_with(name)) {
        return {&option, name, arg.substr(2)};
      }
    }
  }
  return {};
}

bool looksLikeOption(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-';
}

class Reader {
 public:
  Reader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  StartRequest read() {
    bool optionsEnded = false;
    for (next_ = 1; next_ < argc_ && !request_.refused();) {
      std::string_view arg = argv_[next_++];
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && findOption(arg).option) {
        takeOption(findOption(arg));
      } else if (!optionsEnded && looksLikeOption(arg)) {
        refuse("unknown option " + quoted(arg));
      } else {
        request_.operands.emplace_back(arg);
      }
    }
    if (!request_.refused()) checkOperands();
    if (!request_.refused()) checkSettings();
    return request_;
  }

 private:
  void refuse(std::string why) {
    if (!request_.refused()) request_.refusal = std::move(why);
  }

  void takeOption(const Match& match) {
    const Option& option = *match.option;
    std::string_view value;
    if (option.takesValue) {
      if (match.attached) {
        value = *match.attached;
      } else if (next_ < argc_) {
        value = argv_[next_++];
      }
      // "--import=" or -o "" names no file at all.
      if (value.empty()) return refuse("option " + quoted(match.name) + " needs a value");
    } else if (match.attached) {
      return refuse("option " + quoted(match.name) + " takes no value");
    }
    if (option.selects) selectMode(*option.selects, match.name);
    if (option.apply) option.apply(request_, value);
    if (option.onlyWith) settingNames_.emplace_back(match.name, *option.onlyWith);
  }

  // An option of one mode given with another would be silently ignored.
  void checkSettings() {
    if (ruleOf(request_.mode).informational) return;
    for (const auto& setting : settingNames_) {
      const Mode mode = setting.second;
      if (mode == request_.mode) continue;
      const Option* owner = std::find_if(kOptions.begin(), kOptions.end(),
                                         [mode](const Option& o) { return o.selects == mode; });
      return refuse(quoted(setting.first) + " goes only with " + quoted(owner->names[0]));
    }
    // --force replaces the file of -o or the sample's TL.COM; without one it would promise
    // what nothing does.
    if (request_.force && !request_.output && request_.mode != Mode::Sample) {
      refuse("'--force' goes only with '-o' or '--sample'");
    }
  }

  void selectMode(Mode mode, std::string_view name) {
    const ModeRule& now = ruleOf(request_.mode);
    const ModeRule& asked = ruleOf(mode);
    if (modeOption_.empty() || (asked.informational && !now.informational)) {
      request_.mode = mode;
      modeOption_ = name;
    } else if (mode != request_.mode && !now.informational) {
      refuse(quoted(name) + " cannot be used with " + quoted(modeOption_));
    }
  }

  void checkOperands() {
    const ModeRule& rule = ruleOf(request_.mode);
    const auto& operands = request_.operands;
    if (operands.size() < rule.minOperands) {
      refuse("missing " + std::string(rule.firstOperand));
    } else if (operands.size() > rule.maxOperands) {
      refuse("unexpected argument " + quoted(operands[rule.maxOperands]));
    } else if (request_.mode == Mode::Sample && operands.front().empty()) {
      // "" + "/TL.COM" would be the root's, not a directory the user named.
      refuse("an empty DIR names no directory (give . for the current one)");
    }
  }

  int argc_;
  const char* const* argv_;
  int next_ = 1;
  StartRequest request_;
  std::string_view modeOption_;  // the option that chose the mode, for a conflict's message
  // The mode-bound options given, by the name the table spells.
  std::vector<std::pair<std::string_view, Mode>> settingNames_;
};

}  // namespace

std::optional<std::string> StartRequest::argument() const {
  if (operands.empty()) return std::nullopt;
  return operands.front();
}

StartRequest readCommandLine(int argc, const char* const* argv) {
  return Reader(argc, argv).read();
}

}  // namespace dz
