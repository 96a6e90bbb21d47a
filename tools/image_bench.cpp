// What a disk image costs at start: the time from the program's start to its main menu with
// TL.COM in a 2 GiB FAT32 image (a sparse file made by the FAT tools), against TL.COM as a
// host file, and the bytes read from the image on the way. Exits nonzero when the image
// takes more than twice as long.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/image_dos.h"
#include "platform/memory/memory_machine.h"
#include "platform/posix/host_dos.h"
#include "sample_file.h"
#include "shell/program.h"

namespace {

bool sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Bytes this process has read through read calls so far.
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The program on an in-memory screen up to its first wait for a key: the main menu.
void toMainMenu(dz::Dos& dos, std::string_view argument) {
  dz::MemoryVideo video;
  dz::MemoryKeyboard keyboard;
  dz::Machine machine{video, keyboard, dos};
  try {
    (void)dz::runDudazavu(machine, argument);
  } catch (const dz::KeysExhausted&) {
  }
  if (video.at(13, 2).ch != 'C') std::fprintf(stderr, "image_bench: no main menu\n");
}

double medianSeconds(const std::function<void()>& start) {
  std::vector<double> times;
  for (int i = 0; i < 101; ++i) {
    auto begin = std::chrono::steady_clock::now();
    start();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::nth_element(times.begin(), times.begin() + 50, times.end());
  return times[50];
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dzbenchXXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  std::string image = dir + "/disk.img";
  std::string tl = dir + "/TL.COM";
  std::vector<std::uint8_t> sample = *dz::sample::buildSampleFile("3.00");
  std::ofstream(tl, std::ios::binary)
      .write(reinterpret_cast<const char*>(sample.data()),
             static_cast<std::streamsize>(sample.size()));
  constexpr long long kBlocks = (2LL * 1024 * 1024 * 1024 - 1024 * 1024) / 1024;
  bool made = sh("truncate -s 2G " + image) &&
              sh("printf 'start=2048, type=c\\n' | sfdisk -q " + image) &&
              sh("mkfs.fat -F 32 --offset 2048 " + image + " " + std::to_string(kBlocks)) &&
              sh("mmd -i " + image + "@@1M ::TOLVANE") &&
              sh("mcopy -i " + image + "@@1M " + tl + " ::TOLVANE/TL.COM");
  if (!made) {
    std::fprintf(stderr, "image_bench: the FAT tools (sfdisk, mkfs.fat, mtools) are needed\n");
    std::filesystem::remove_all(dir);
    return 2;
  }

  dz::posix::HostDos host;
  std::string hostDirectory = dir;
  auto onHost = [&] { toMainMenu(host, hostDirectory); };
  auto inImage = [&](std::string_view argument) {
    return [&host, &image, argument] {
      std::string why;
      int status = 0;
      auto dos = dz::image::ImageDos::mount(host, {{image, std::nullopt}}, false, why, status);
      if (!dos) {
        std::fprintf(stderr, "image_bench: %s\n", why.c_str());
        return;
      }
      std::string given(argument);
      if (given.empty()) {
        auto found = dos->findNamed("TL.COM");
        given = found.empty() ? "C:\\" : found.front().substr(0, found.front().rfind('\\'));
      }
      toMainMenu(*dos, given);
    };
  };
  long long before = bytesRead();
  inImage("C:\\TOLVANE")();
  long long read = bytesRead() - before;

  double hostSeconds = medianSeconds(onHost);
  double imageSeconds = medianSeconds(inImage("C:\\TOLVANE"));
  double searchSeconds = medianSeconds(inImage(""));
  double ratio = imageSeconds / hostSeconds;
  std::printf("Start to the main menu, TL.COM of 3.00 (medians of 101 starts, in memory)\n\n");
  std::printf("  host file                                  %9.1f us\n", 1e6 * hostSeconds);
  std::printf("  2 GiB FAT32 image, C:\\TOLVANE given        %9.1f us  (%.2f x the host file)\n",
              1e6 * imageSeconds, ratio);
  std::printf("  2 GiB FAT32 image, TL.COM searched         %9.1f us  (%.2f x the host file)\n",
              1e6 * searchSeconds, searchSeconds / hostSeconds);
  std::printf("  bytes read from the image at one start     %9lld of %lld\n", read,
              static_cast<long long>(std::filesystem::file_size(image)));
  std::printf("\n  target: the image within 2 x the host file: %s\n",
              ratio <= 2 ? "met" : "NOT MET");
  std::filesystem::remove_all(dir);
  return ratio <= 2 ? 0 : 1;
}
