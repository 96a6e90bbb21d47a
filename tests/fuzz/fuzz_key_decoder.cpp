// Any bytes from a terminal, in reads of any size with any pauses between them, with the
// eighth bit as Alt or not, the keyboard protocol or not, and with key strings from a
// description: the decoder never fails, and once the terminal has been quiet long enough
// nothing is left waiting.
#include <cstdint>
#include <vector>

#include "platform/posix/key_decoder.h"
#include "timed_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  dz::posix::KeyDecoder::Settings settings;
  settings.erase = data[0] & 1 ? 0x08 : 0x7F;
  settings.eightBitAlt = static_cast<dz::posix::EightBitAlt>((data[0] >> 4) % 3);
  settings.keyboardProtocol = (data[0] & 8) != 0;
  if (data[0] & 4) {
    // Strings like those of terminfo entries, one a prefix of another's start.
    settings.sequences = {{"\x1b[23~", 0x5400}, {"\x1b[[[Q", 0x3C00}, {"\x1b\t", 0x0F00}};
  }
  dz::posix::KeyDecoder decoder(settings);
  int keys = 0;
  forEachTimedRead(data, size, 1, [&](const std::vector<std::uint8_t>& read, auto pause) {
    decoder.feed(read);
    decoder.elapse(pause);
    while (decoder.nextKey()) ++keys;
    while (decoder.nextReply()) ++keys;
  });
  decoder.elapse(dz::posix::KeyDecoder::Duration(2000));
  decoder.elapse(dz::posix::KeyDecoder::Duration(2000));
  while (decoder.nextKey()) ++keys;
  while (decoder.nextReply()) ++keys;
  if (decoder.timeUntilDue().has_value() || decoder.hasKey()) __builtin_trap();
  // A key or reply never comes out of nothing: each needs at least one byte.
  if (keys > static_cast<int>(size)) __builtin_trap();
  return 0;
}
