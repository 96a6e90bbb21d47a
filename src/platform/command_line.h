// What the process is asked to do, read from its command line before anything touches the
// terminal. A pure function of the arguments: the options are a table, and each mode says how
// many operands it takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dz {

// KeyTest: dudazavu --keys, a line for each key typed. Sample: dudazavu --sample VERSION DIR,
// a sample TL.COM to try the program on.
enum class Mode { Run, Usage, Version, KeyTest, Export, Import, Info, Sample };

struct StartRequest {
  Mode mode = Mode::Run;
  // The operands in the order given; for Run, Export, Import and Info, at most the PATH; for
  // Sample, the DIR.
  std::vector<std::string> operands;
  // --import FILE: the settings file to read.
  std::string importFile;
  // --sample VERSION: the TOLVANE version of the sample.
  std::string sampleVersion;
  // -o FILE with --export, and whether --force lets it replace an existing file (or the
  // sample an existing TL.COM).
  std::optional<std::string> output;
  bool force = false;
  // --dry-run with --import.
  bool dryRun = false;
  // Each --drive DRIVE=FOLDER, in the order given.
  std::vector<std::string> drives;
  // --image FILE: disk images whose FAT volumes become drives, in the order given.
  std::vector<std::string> images;
  // --read-only: no file is written, an image another program has locked included.
  bool readOnly = false;
  // Why the command line is refused, for one line on standard error ("unknown option
  // '--foo'"); empty when it is accepted.
  std::string refusal;

  [[nodiscard]] bool refused() const { return !refusal.empty(); }
  // The first operand, if there is one.
  [[nodiscard]] std::optional<std::string> argument() const;
};

// argv[0] is the program's name and is not looked at. Options come in any order before and
// between the operands; "--" ends them, and "-" alone is an operand.
[[nodiscard]] StartRequest readCommandLine(int argc, const char* const* argv);

}  // namespace dz
