// The terminal's answers among the keys, in reads of any size with any pauses between them:
// each query's answer is believed at most once and only while it is awaited, and once the
// terminal has been quiet long enough nothing is left waiting. An answer cut anywhere after
// its CSI, with a pause below the answer's wait, is still one answer and never a key.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_keyboard.h"
#include "timed_reads.h"

namespace {

using dz::posix::AwaitedReplies;
using dz::posix::KeyDecoder;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

void answerInPieces(std::uint8_t choice, std::uint8_t split) {
  constexpr std::array<std::string_view, 5> kAnswers = {"\x1b[?1036;2$y", "\x1b[?2026;1$y",
                                                        "\x1b[?31u", "\x1b[?1036;4$y",
                                                        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"};
  std::string_view answer = kAnswers[choice % kAnswers.size()];
  std::size_t cut = 2 + split % (answer.size() - 2);
  KeyDecoder decoder;
  decoder.awaitReplies(true);
  decoder.feed(bytesOf(answer.substr(0, cut)));
  decoder.elapse(KeyDecoder::Duration((split >> 4) * 31));  // below the answer's wait
  decoder.feed(bytesOf(answer.substr(cut)));
  decoder.elapse(KeyDecoder::Duration(2000));
  if (decoder.nextKey() || !decoder.nextReply() || decoder.nextReply()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  answerInPieces(data[0] >> 2, data[1]);
  AwaitedReplies awaited((data[0] & 1) != 0);
  KeyDecoder::Settings settings;
  settings.keyboardProtocol = (data[0] & 2) != 0;
  KeyDecoder decoder(settings);
  int believed = 0;
  auto take = [&] {
    while (decoder.nextKey()) {
    }
    while (auto reply = decoder.nextReply()) {
      if (awaited.take(*reply)) ++believed;
    }
    decoder.awaitReplies(awaited.awaiting());
  };
  decoder.awaitReplies(awaited.awaiting());
  forEachTimedRead(data, size, 2, [&](const std::vector<std::uint8_t>& read, auto pause) {
    decoder.feed(read);
    take();
    decoder.elapse(pause);
    awaited.elapse(pause);
    take();
  });
  decoder.elapse(KeyDecoder::Duration(2000));
  take();
  // Five queries at most: "meta sends Escape" twice, synchronized output, the protocol, the
  // device attributes.
  if (believed > 5 || decoder.timeUntilDue().has_value() || decoder.hasKey()) __builtin_trap();
  return 0;
}
