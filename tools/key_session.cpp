// key_session FILE [--source FOLDER FILE2] KEY...: the whole program on the in-memory machine,
// TL.COM taken from FILE as C:\TL.COM (and FILE2 as C:\FOLDER\TL.COM), each KEY a BIOS key
// code in hex or =TEXT for the keys that type TEXT; FILE then holds what the program wrote.
// Prints the exit status. The page's tests compare the file the browser wrote with this one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory/memory_machine.h"
#include "shell/program.h"

namespace {

std::vector<std::uint8_t> readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: key_session FILE [--source FOLDER FILE2] KEY...\n");
    return 2;
  }
  dz::MemoryMachine memory;
  memory.dos.setCurrentDirectory('C', "");
  memory.dos.setCurrentDrive('C');
  memory.dos.addFile("C:\\TL.COM", readAll(argv[1]));
  int next = 2;
  if (argc > 4 && std::string(argv[2]) == "--source") {
    memory.dos.addFile(std::string("C:\\") + argv[3] + "\\TL.COM", readAll(argv[4]));
    next = 5;
  }
  for (int i = next; i < argc; ++i) {
    if (argv[i][0] == '=') {
      memory.keyboard.type(argv[i] + 1);
    } else {
      memory.keyboard.press(static_cast<std::uint16_t>(std::stoul(argv[i], nullptr, 16)));
    }
  }
  dz::Machine machine = memory.machine();
  int status = 0;
  try {
    status = dz::runDudazavu(machine, std::nullopt).status;
  } catch (const dz::KeysExhausted&) {
    std::fprintf(stderr, "key_session: the keys ended before the program did\n");
    return 2;
  }
  std::vector<std::uint8_t> bytes = memory.dos.contents("C:\\TL.COM");
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::printf("%d\n", status);
  return 0;
}
