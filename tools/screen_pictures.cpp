// The README's pictures, taken from the real program: it runs in a pseudo-terminal on the
// sample 3.00 TL.COM, gets the keys a user would type, and each frame that libvterm rebuilds
// is written as an SVG picture in the CGA colours. scripts/pictures runs it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pty_session.h"
#include "sample_file.h"
#include "svg_picture.h"

namespace {

// The pictures show the path of the sample, so it must be the same on every machine: a
// fixed directory, whose TL.COM is the sample and nothing else.
constexpr const char* kSampleDir = "/tmp/TOLVANE";

struct Scene {
  const char* file;
  const char* title;
  std::vector<std::string> keys;  // each sent once the program waits for a key
};

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> kScenes = {
      {"main-menu.svg", "The main menu of DUDAZAVU on a version 3.00 TL.COM", {}},
      {"colour-editor.svg",
       "The colour editor: the Menu window's normal text, with its sample window and the colour "
       "matrix",
       {"4", "2", "n"}},
      {"macro-editor.svg",
       "The macro editor with two macro keys assigned",
       {"2", "e", "!dir /w\r", "e", "!copy % a:\\\r"}},
  };
  return kScenes;
}

std::uint32_t rgbOf(const dz::test::Colour& colour, bool foreground) {
  // The terminal's own colour order is ANSI's; the PC's differs (1 is blue, not red).
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (colour.kind) {
    case dz::test::Colour::Kind::Rgb:
      return colour.rgb;
    case dz::test::Colour::Kind::Indexed:
      return dz::tools::cgaColour(kAnsiToPc[colour.index & 7] | (colour.index & 8));
    case dz::test::Colour::Kind::Default:
      break;
  }
  return foreground ? dz::tools::cgaColour(7) : dz::tools::cgaColour(0);
}

dz::tools::Picture pictureOf(const dz::test::VtScreen& screen, int rows, int cols,
                             const char* title) {
  dz::tools::Picture picture{rows, cols, {}, title};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      dz::test::CellLook look = screen.cell(r, c);
      std::uint32_t fg = rgbOf(look.fg, true), bg = rgbOf(look.bg, false);
      if (look.reverse) std::swap(fg, bg);
      picture.cells.push_back({look.text, fg, bg, look.bold, look.underline});
    }
  }
  return picture;
}

bool fail(const std::string& why) {
  std::fprintf(stderr, "screen_pictures: %s\n", why.c_str());
  return false;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

// A sample of another build (its blocks may differ) still has the sample's filler pattern in
// every byte outside the blocks, as no real TL.COM has.
bool isSample(const std::string& existing, const std::string& sample) {
  if (existing.size() != sample.size()) return false;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const auto pattern = static_cast<char>(dz::sample::patternByte(static_cast<std::uint32_t>(i)));
    if (sample[i] == pattern && existing[i] != pattern) return false;
  }
  return true;
}

// Leaves the sample in place as it is when it already is the sample, so that a run beside
// another never replaces the file that the other's program has open; refuses to touch a
// TL.COM that is not the sample.
bool prepareSample() {
  auto sample = dz::sample::buildSampleFile("3.00");
  if (!sample) return fail("no sample for version 3.00");
  const std::string bytes(sample->begin(), sample->end());
  if (mkdir(kSampleDir, 0755) != 0 && errno != EEXIST) {
    return fail(std::string("cannot make ") + kSampleDir + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (lstat(kSampleDir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail(std::string(kSampleDir) + " is not a directory");
  }
  const std::string file = std::string(kSampleDir) + "/TL.COM";
  if (access(file.c_str(), F_OK) == 0) {
    const std::string existing = readWhole(file);
    if (existing == bytes) return true;
    if (!isSample(existing, bytes)) {
      return fail(file + " is not a sample TL.COM; move it away first");
    }
  }
  const std::string scratch = file + "." + std::to_string(getpid());
  if (!writeWhole(scratch, bytes) || rename(scratch.c_str(), file.c_str()) != 0) {
    unlink(scratch.c_str());
    return fail("cannot write " + file);
  }
  return true;
}

bool take(const Scene& scene, const std::string& outDir) {
  dz::test::Launch launch;
  launch.cwd = kSampleDir;
  launch.env = {{"COLORTERM", "truecolor"}};
  dz::test::PtySession session(launch);
  if (!session.settle()) return fail(std::string(scene.file) + ": the program never came to rest");
  for (const std::string& key : scene.keys) {
    session.send(key);
    if (!session.settle()) {
      return fail(std::string(scene.file) + ": the program did not come to rest after a key");
    }
  }
  std::string svg =
      dz::tools::renderSvg(pictureOf(session.screen(), launch.rows, launch.cols, scene.title));
  if (!writeWhole(outDir + "/" + scene.file, svg)) {
    return fail("cannot write " + outDir + "/" + scene.file);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: screen_pictures OUTPUT_DIR\n", stderr);
    return 2;
  }
  if (auto why = dz::test::PtySession::unavailable()) {
    fail(*why);
    return 1;
  }
  if (!prepareSample()) return 1;
  for (const Scene& scene : scenes()) {
    if (!take(scene, argv[1])) return 1;
    std::printf("%s/%s\n", argv[1], scene.file);
  }
  return 0;
}
