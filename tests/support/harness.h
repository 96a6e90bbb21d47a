// A fresh in-memory machine laid out like a user's PC: current drive D: at \UTIL, A: at its
// root, E: at \WORK, and a sample TL.COM in D:\UTIL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/memory_machine.h"

namespace dz::test {

inline constexpr std::string_view kTargetPath = "D:\\UTIL\\TL.COM";

struct Outcome {
  int exitCode = -1;
  bool keysRanOut = false;           // the run was still waiting for a key when the script ended
  std::vector<std::string> closing;  // what it said on standard error at the end
};

class Rig {
 public:
  // An empty version label puts no TL.COM anywhere.
  explicit Rig(std::string_view version = "3.00", std::uint16_t crtPort = kColorCrtPort);

  Outcome run(std::optional<std::string_view> argument = std::nullopt);

  MemoryVideo& video() { return machine_.video; }
  MemoryKeyboard& keys() { return machine_.keyboard; }
  MemoryDos& dos() { return machine_.dos; }
  std::vector<std::uint8_t> file() const { return machine_.dos.contents(kTargetPath); }
  const std::vector<std::uint8_t>& original() const { return original_; }

 private:
  MemoryMachine machine_;
  std::vector<std::uint8_t> original_;
};

// The sample file of a version; fails the test for an unknown label.
std::vector<std::uint8_t> sampleFile(std::string_view version);

}  // namespace dz::test
