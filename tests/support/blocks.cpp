#include "support/blocks.h"

#include <algorithm>
#include <sstream>

#include "support/harness.h"

namespace dz::test {

std::vector<std::uint8_t> withBlock(std::vector<std::uint8_t> file, std::uint32_t offset,
                                    std::span<const std::uint8_t> block) {
  std::copy(block.begin(), block.end(), file.begin() + offset);
  return file;
}

std::vector<std::uint8_t> distinctSource(std::string_view version) {
  std::vector<std::uint8_t> file = sampleFile(version);
  const VersionMap& map = findVersion(version)->map;
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    if (map.offsets[b] == 0) continue;
    for (std::uint32_t i = 0; i < kBlockSizes[b]; ++i) {
      file[map.offsets[b] + i] = static_cast<std::uint8_t>(0xA1 + 0x25 * b + 3 * i);
    }
  }
  return file;
}

std::vector<std::uint8_t> withBlocksFrom(std::vector<std::uint8_t> destination,
                                         std::string_view destinationVersion,
                                         const std::vector<std::uint8_t>& source,
                                         std::string_view sourceVersion,
                                         const std::vector<Block>& blocks) {
  for (Block block : blocks) {
    std::uint32_t from = findVersion(sourceVersion)->map.offset(block);
    std::uint32_t to = findVersion(destinationVersion)->map.offset(block);
    std::copy_n(source.begin() + from, blockSize(block), destination.begin() + to);
  }
  return destination;
}

::testing::AssertionResult holdsOnlyBlock(const std::vector<std::uint8_t>& file,
                                          const std::vector<std::uint8_t>& before,
                                          std::uint32_t offset,
                                          std::span<const std::uint8_t> block) {
  const std::vector<std::uint8_t> expected = withBlock(before, offset, block);
  if (file.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "file size " << file.size() << ", expected " << expected.size();
  }
  auto [got, want] = std::mismatch(file.begin(), file.end(), expected.begin(), expected.end());
  if (got == file.end()) return ::testing::AssertionSuccess();
  auto at = static_cast<std::size_t>(got - file.begin());
  std::ostringstream where;
  where << std::hex << "byte 0x" << int{*got} << " at file offset 0x" << at;
  if (at >= offset && at < offset + block.size()) {
    where << std::dec << " (block byte " << at - offset << ")";
  } else {
    where << " (outside the block)";
  }
  where << std::hex << ", expected 0x" << int{*want};
  return ::testing::AssertionFailure() << where.str();
}

}  // namespace dz::test
