// Settings blocks and files for tests: a block with some bytes changed, a file with a block
// put in, a source file whose every block differs from the samples, and the check that a file
// has changed in one block and nowhere else.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "target/version.h"

namespace dz::test {

// `block` with the byte at each index set to its value.
template <std::size_t N>
std::array<std::uint8_t, N> with(std::array<std::uint8_t, N> block,
                                 std::initializer_list<std::pair<int, std::uint8_t>> changes) {
  for (auto [index, value] : changes) block[static_cast<std::size_t>(index)] = value;
  return block;
}

// `file` with `block` at `offset`.
std::vector<std::uint8_t> withBlock(std::vector<std::uint8_t> file, std::uint32_t offset,
                                    std::span<const std::uint8_t> block);

// The sample file of a version whose blocks hold bytes that no sample destination has, so
// that a copy from it shows.
std::vector<std::uint8_t> distinctSource(std::string_view version);

// The destination as it should be after the named blocks came from the source.
std::vector<std::uint8_t> withBlocksFrom(std::vector<std::uint8_t> destination,
                                         std::string_view destinationVersion,
                                         const std::vector<std::uint8_t>& source,
                                         std::string_view sourceVersion,
                                         const std::vector<Block>& blocks);

// `file` is `before` with `block` at `offset`, and differs nowhere else. A failure names the
// first offset that differs and whether it lies in the block.
::testing::AssertionResult holdsOnlyBlock(const std::vector<std::uint8_t>& file,
                                          const std::vector<std::uint8_t>& before,
                                          std::uint32_t offset,
                                          std::span<const std::uint8_t> block);

}  // namespace dz::test
