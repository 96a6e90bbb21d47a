// The settings file: the TOML text that --export writes and --import reads. Writing it and
// planning an import are pure functions of the blocks of a TL.COM and the text, so that
// nothing reaches the file before the whole text has been checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings_text/block_forms.h"
#include "target/version.h"

namespace dz::settings {

// The blocks of one TL.COM as read: the bytes of each block that its version has.
struct FileBlocks {
  VersionMap map;
  std::array<std::vector<std::uint8_t>, kBlockCount> bytes;

  [[nodiscard]] ConstBytes of(Block block) const { return bytes[static_cast<std::size_t>(block)]; }
};

// A comment that names `source` and its version, then one table per block of the version.
[[nodiscard]] std::string writeSettingsFile(const FileBlocks& blocks, std::string_view source);

struct BlockChange {
  const BlockForm* form = nullptr;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

struct ImportPlan {
  // "FILE:LINE:COLUMN: what is wrong", in the order of the file; with any of them nothing
  // is to be written.
  std::vector<std::string> errors;
  // One line for each table that the version has no block for.
  std::vector<std::string> skipped;
  // The blocks whose bytes change, in block order; an unchanged block is not among them.
  std::vector<BlockChange> changes;
};

// Checks the whole text and works out the new bytes of every block it names. A table that
// gives every setting of its block (as an exported one does) sets the block from the file
// alone; one that gives some changes only those, as the editor would.
[[nodiscard]] ImportPlan planImport(std::string_view text, std::string_view fileName,
                                    const FileBlocks& target);

// Setting by setting, "table.key: old -> new"; a block kept raw on either side as one line.
[[nodiscard]] std::vector<std::string> describeChange(const BlockChange& change);

}  // namespace dz::settings
