// Where the settings commands put what they have to say: the text for standard output (or the
// file that -o names) and the lines for standard error, and how a path of the target reads.
#pragma once

#include <string>
#include <string_view>

namespace dz::settings {

class Console {
 public:
  virtual ~Console() = default;

  virtual void out(std::string_view text) = 0;
  // One message; the console ends the line.
  virtual void error(std::string_view line) = 0;
  // A DOS path as messages name it: as the screens spell it, and the host path beside it
  // where the two differ.
  [[nodiscard]] virtual std::string pathName(std::string_view dosPath) {
    return std::string(dosPath);
  }
  // The host's advice for a drive letter that is not there, '?' standing for the letter.
  [[nodiscard]] virtual std::string_view missingDriveHint() { return {}; }
};

}  // namespace dz::settings
