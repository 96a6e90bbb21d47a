// A console for the settings commands that keeps what they say.
#pragma once

#include <string>
#include <vector>

#include "settings_text/console.h"

namespace dz::test {

struct RecordingConsole final : settings::Console {
  std::string output;
  std::vector<std::string> errors;

  void out(std::string_view text) override { output += text; }
  void error(std::string_view line) override { errors.emplace_back(line); }
};

}  // namespace dz::test
