// dudazavu --keys: a line for each key typed, with the bytes the terminal sent and the PC key
// they became, through the same terminal modes, terminal description and decoder as the
// editor; for the user whose key does not work.
#pragma once

namespace dz::posix {

// Runs until Ctrl-C; the exit code. Without a terminal, says why on standard error.
[[nodiscard]] int runKeyTest();

}  // namespace dz::posix
