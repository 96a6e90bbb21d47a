// Any bytes as a display script from any start position and attribute: the interpreter must
// never read past the script nor touch memory outside the screen.
#include <cstdint>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "screen/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  dz::MemoryMachine machine;
  dz::Screen screen(machine.video, machine.keyboard);
  // An exact-size copy, so that a read past the script is a heap overflow.
  std::vector<std::uint8_t> script(data + 3, data + size);
  dz::ScreenPos start{data[0], data[1]};
  dz::RenderResult result = screen.renderScript(script, start, data[2]);
  screen.cursorPos = result.end;
  screen.showScript(script);
  if (machine.video.cursor() != screen.cursorPos) __builtin_trap();
  return 0;
}
