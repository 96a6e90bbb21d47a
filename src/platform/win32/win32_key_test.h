// dudazavu --keys on Windows: a line for each key event the console reports and the PC key
// it becomes, through the same console modes and key translation as the editor; for the user
// whose key does not work.
#pragma once

namespace dz::win32 {

// Runs until Ctrl-C; the exit code. Without a console, says why on standard error.
[[nodiscard]] int runKeyTest();

}  // namespace dz::win32
