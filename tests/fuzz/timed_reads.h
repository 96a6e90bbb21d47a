// Fuzz input as a terminal's reads: from `at` on, one control byte each, with the read's length
// (1 to 16) and the pause after it (0 to 1500 ms), then the read's bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/posix/key_decoder.h"

template <typename OnRead>
void forEachTimedRead(const std::uint8_t* data, std::size_t size, std::size_t at, OnRead onRead) {
  while (at < size) {
    std::uint8_t control = data[at++];
    std::size_t length = std::min<std::size_t>(1 + (control & 0x0F), size - at);
    // An exact-size copy of each read, so that a step past it is an overflow.
    std::vector<std::uint8_t> read(data + at, data + at + length);
    at += length;
    onRead(read, dz::posix::KeyDecoder::Duration((control >> 4) * 100));
  }
}
