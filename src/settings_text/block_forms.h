// How each settings block reads as named settings: the keys of its table in the settings
// file, the value of each key in the editors' terms, and how a value goes back into the
// block. One form per block; the colour form serves both colour sets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "target/version.h"

namespace dz::settings {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

struct BlockForm {
  // The table in the settings file ("colors.color") and its first part ("colors").
  std::string_view table;
  std::string_view group;
  // What messages call the block.
  std::string_view title;
  Block block;
  // The keys in file order. The first `required` of them together describe every byte: a
  // table that gives them all builds the block from `base` alone.
  std::span<const std::string_view> keys;
  std::size_t required;
  void (*base)(Bytes block);
  // The value of a key, or nothing when the block has no such value; an optional key says
  // "" when it has nothing to add.
  std::optional<std::string> (*describe)(ConstBytes block, std::size_t key);
  // Puts the value into the block; the reason when it cannot.
  std::optional<std::string> (*apply)(Bytes block, std::size_t key, std::string_view value);
  // A rule of the whole block that an editor keeps on saving; the reason when it is broken.
  std::optional<std::string> (*check)(ConstBytes block);
};

// In file order: printer codes, macros, preferences, colour set, monochrome set.
[[nodiscard]] std::span<const BlockForm> blockForms();

// The values of every key, "" for an optional key with nothing to add; nothing when the
// values would not give back exactly these bytes, so the block is to be kept raw.
[[nodiscard]] std::optional<std::vector<std::string>> describeBlock(const BlockForm& form,
                                                                    ConstBytes block);

}  // namespace dz::settings
