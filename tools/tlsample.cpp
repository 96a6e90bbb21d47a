// tlsample VERSION DIR: writes DIR/TL.COM, a sample TOLVANE program file of that version.
#include <cstdio>
#include <fstream>
#include <string>

#include "sample_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tlsample VERSION DIR   (VERSION: 1.01 2.00 2.50 2.51 3.00)\n");
    return 2;
  }
  auto file = dz::sample::buildSampleFile(argv[1]);
  if (!file) {
    std::fprintf(stderr, "tlsample: unknown version %s\n", argv[1]);
    return 2;
  }
  std::string path = std::string(argv[2]) + "/TL.COM";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()),
            static_cast<std::streamsize>(file->size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "tlsample: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
