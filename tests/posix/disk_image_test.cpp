// TL.COM inside disk images made by the FAT tools themselves (mkfs.fat, sfdisk, mcopy,
// qemu-img), edited by the built program: mcopy then reads out exactly the TL.COM that the
// same session leaves in a host file, fsck.fat finds nothing wrong, and no byte of the image
// changed but TL.COM's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pty_session.h"
#include "sample_file.h"
#include "target/version.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

constexpr const char* kAltX = "\x1bx";

// A command of the FAT tools; its exit code.
int sh(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a command prints.
std::string shOut(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

std::optional<std::string> missingTool() {
  for (const char* tool : {"mkfs.fat", "fsck.fat", "sfdisk", "mcopy", "mmd", "qemu-img"}) {
    if (sh(std::string("command -v ") + tool) != 0) return std::string(tool) + " is not installed";
  }
  return std::nullopt;
}

// One image as the tools made it: where its FAT volume lies, and its drive in the program.
struct Image {
  std::string file;
  std::uint64_t offset = 0;  // of the volume
  std::uint64_t sectors = 0;
  std::string drive;  // "A:", "C:"

  std::string mtools() const { return offset ? file + "@@" + std::to_string(offset) : file; }
};

struct Layout {
  std::string name;
  std::function<Image(const TempDir&)> make;
};

// The whole file at once: images are megabytes.
std::vector<std::uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Image partitioned(const TempDir& dir, const std::string& size, const std::string& table,
                  std::uint64_t start, std::uint64_t sectors, const std::string& fat,
                  const std::string& drive) {
  Image image{dir / "disk.img", start * 512, sectors, drive};
  EXPECT_EQ(sh("truncate -s " + size + " " + image.file), 0);
  EXPECT_EQ(sh("printf '" + table + "' | sfdisk -q " + image.file), 0);
  EXPECT_EQ(sh("mkfs.fat " + fat + " --offset " + std::to_string(start) + " " + image.file + " " +
               std::to_string(sectors / 2)),
            0);
  return image;
}

Image whole(const TempDir& dir, const std::string& fat, std::uint64_t kilobytes,
            const std::string& drive) {
  Image image{dir / "disk.img", 0, kilobytes * 2, drive};
  EXPECT_EQ(sh("mkfs.fat -C " + fat + " " + image.file + " " + std::to_string(kilobytes)), 0);
  return image;
}

const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = {
      {"FAT12 1.44 MB floppy", [](const TempDir& d) { return whole(d, "-F 12", 1440, "A:"); }},
      {"FAT12 720 KB floppy", [](const TempDir& d) { return whole(d, "-F 12", 720, "A:"); }},
      {"FAT16 superfloppy", [](const TempDir& d) { return whole(d, "-F 16", 16384, "C:"); }},
      {"FAT32 primary partition",
       [](const TempDir& d) {
         return partitioned(d, "36M", "start=2048, size=69632, type=c\\n", 2048, 69632,
                            "-F 32 -s 1", "C:");
       }},
      {"FAT16 logical drive",
       [](const TempDir& d) {
         Image primary = partitioned(
             d, "24M",
             "start=2048, size=20480, type=6\\nstart=22528, type=5\\nstart=24576, type=6\\n", 2048,
             20480, "-F 16", "C:");
         std::string size = shOut("sfdisk -l -o Start,Sectors " + primary.file + " | tail -1");
         std::uint64_t sectors = std::stoull(size.substr(size.find_first_of("0123456789", 6)));
         EXPECT_EQ(sh("mkfs.fat -F 16 --offset 24576 " + primary.file + " " +
                      std::to_string(sectors / 2)),
                   0);
         return Image{primary.file, 24576 * 512, sectors, "D:"};
       }},
      {"fixed VHD",
       [](const TempDir& d) {
         Image raw = partitioned(d, "16M", "start=2048, type=6\\n", 2048, 30720, "-F 16", "C:");
         EXPECT_EQ(sh("qemu-img convert -f raw -O vpc -o subformat=fixed " + raw.file + " " +
                      (d / "disk.vhd")),
                   0);
         std::remove(raw.file.c_str());
         return Image{d / "disk.vhd", raw.offset, raw.sectors, "C:"};
       }},
  };
  return all;
}

// The image with the sample of `version` as TOLVANE\TL.COM, and more files around it.
void fill(const TempDir& dir, const Image& image, std::string_view version) {
  dir.write("TL.COM", *sample::buildSampleFile(version));
  dir.write("README.TXT", std::vector<std::uint8_t>(3000, 'r'));
  ASSERT_EQ(sh("mmd -i " + image.mtools() + " ::TOLVANE ::OLD"), 0);
  ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "README.TXT") + " ::TOLVANE/"), 0);
  ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "TL.COM") + " ::TOLVANE/TL.COM"), 0);
}

std::vector<std::uint8_t> copiedOut(const TempDir& dir, const Image& image,
                                    const std::string& path = "::TOLVANE/TL.COM") {
  std::string out = dir / "out.com";
  std::remove(out.c_str());
  EXPECT_EQ(sh("mcopy -n -i " + image.mtools() + " " + path + " " + out), 0);
  return readHostFile(out);
}

// fsck.fat -n on the volume alone: its exit code and what it said.
std::pair<int, std::string> checked(const TempDir& dir, const Image& image) {
  std::string volume = dir / "volume.img";
  EXPECT_EQ(sh("dd if=" + image.file + " of=" + volume + " bs=512 skip=" +
               std::to_string(image.offset / 512) + " count=" + std::to_string(image.sectors)),
            0);
  std::string said = shOut("fsck.fat -n " + volume + "; echo rc=$?");
  std::remove(volume.c_str());
  return {said.ends_with("rc=0\n") ? 0 : 1, said};
}

std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Sends keys one at a time, each taken before the next, and leaves with Alt-X.
int runKeys(const Launch& launch, const std::vector<std::string>& keys) {
  PtySession session(launch);
  EXPECT_TRUE(session.settle()) << session.screen().dump();
  for (const std::string& key : keys) {
    session.send(key);
    EXPECT_TRUE(session.settle()) << key << "\n" << session.screen().dump();
  }
  session.send(kAltX);
  return session.finish().code;
}

// What a session leaves in TL.COM on the host: the oracle for the same session in an image.
std::vector<std::uint8_t> savedOnHost(std::string_view version,
                                      const std::vector<std::string>& keys,
                                      const std::vector<std::uint8_t>& source = {}) {
  TempDir dir;
  dir.mkdir("TOLVANE");
  std::string tl = dir.write("TOLVANE/TL.COM", *sample::buildSampleFile(version));
  if (!source.empty()) dir.write("SRC.COM", source);
  Launch launch{{dir / "TOLVANE"}, {}};
  std::vector<std::string> hostKeys = keys;
  for (std::string& key : hostKeys) {
    if (key == "SOURCE") key = dir / "SRC.COM";
  }
  EXPECT_EQ(runKeys(launch, hostKeys), 0);
  return readHostFile(tl);
}

// The main menu names the file on row 13 and offers the colours where the version has them.
void expectMenuOn(const Launch& launch, const std::string& path, const std::string& what,
                  bool colours = true) {
  PtySession session(launch);
  ASSERT_TRUE(session.settle()) << what << session.screen().dump();
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(13, 2, 13 + static_cast<int>(path.size()) + 1), "Configuring: " + path + " ")
      << what << s.dump();
  EXPECT_EQ(s.row(4).find("Set colors") != std::string::npos, colours) << what << s.dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0) << what;
}

class DiskImages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
    if (auto why = missingTool()) GTEST_SKIP() << *why;
  }
  // After a session: mcopy reads out what was expected, fsck.fat has nothing to say, and the
  // image changed in TL.COM's bytes only.
  static void expectOnlyTlComChanged(const TempDir& dir, const Image& image,
                                     const std::vector<std::uint8_t>& imageBefore,
                                     const std::vector<std::uint8_t>& tlBefore,
                                     const std::vector<std::uint8_t>& expected,
                                     const std::string& what) {
    std::vector<std::uint8_t> imageAfter = bytesOf(image.file);
    EXPECT_EQ(copiedOut(dir, image), expected) << what;
    auto [fsck, said] = checked(dir, image);
    EXPECT_EQ(fsck, 0) << what << ": " << said;
    EXPECT_EQ(imageAfter.size(), imageBefore.size()) << what;
    // Each byte of TL.COM that changed is one byte of its clusters: any more is a stray write.
    EXPECT_EQ(differing(imageAfter, imageBefore), differing(expected, tlBefore)) << what;
  }
};

TEST_F(DiskImages, EveryEditorSavesIntoEveryKindOfImage) {
  const std::vector<std::string> printerCodes(kFirstPrinterCodeToEscBang.begin(),
                                              kFirstPrinterCodeToEscBang.end());
  const std::vector<std::string> macros = {"2", "\r", "d", "i", "r", "\r", "s"};
  const std::vector<std::string> preferences = {"3", "1", "d", "\r", "s"};
  const std::vector<std::string> colours = {"4", "2", "b", "\x1b[C", "\r", "s"};
  struct Case {
    std::size_t layout;
    std::string_view version;
    std::vector<std::string> keys;
  };
  // Every layout, every version and every editor, each at least once.
  const std::vector<Case> cases = {
      {0, "1.01", printerCodes}, {1, "2.00", printerCodes}, {2, "2.50", macros},
      {3, "2.51", preferences},  {4, "3.00", colours},      {5, "3.00", printerCodes},
      {3, "3.00", macros},
  };
  for (const Case& c : cases) {
    const Layout& layout = layouts()[c.layout];
    std::string what = layout.name + ", " + std::string(c.version) + ", key " + c.keys[0];
    TempDir dir;
    Image image = layout.make(dir);
    fill(dir, image, c.version);
    const std::vector<std::uint8_t> imageBefore = bytesOf(image.file);
    const std::vector<std::uint8_t> tlBefore = copiedOut(dir, image);
    std::vector<std::uint8_t> expected = savedOnHost(c.version, c.keys);
    ASSERT_NE(expected, tlBefore) << what << ": the session must change something";

    Launch launch{{"--image", image.file, image.drive + "\\TOLVANE"}, {}};
    EXPECT_EQ(runKeys(launch, c.keys), 0) << what;
    expectOnlyTlComChanged(dir, image, imageBefore, tlBefore, expected, what);
  }
}

TEST_F(DiskImages, TransfersIntoAnImageFromTheSameImageAnotherAndTheHost) {
  const std::vector<std::uint8_t> source = *sample::buildSampleFile("2.51");
  std::vector<std::uint8_t> changed = source;
  const std::uint32_t printerCodes = findVersion("2.51")->map.offset(Block::PrinterCodes);
  for (std::size_t i = 0; i < blockSize(Block::PrinterCodes); ++i) {
    changed[printerCodes + i] ^= 0x5A;
  }
  // The confirmation, then the three groups that 2.51 and 3.00 share.
  const std::vector<std::string> transfer = {"c", "SOURCE", "\r", "y", "y", "y", "y", "x"};
  const std::vector<std::uint8_t> expected = savedOnHost("3.00", transfer, changed);
  enum class From { SameImage, AnotherImage, Host };
  for (From from : {From::SameImage, From::AnotherImage, From::Host}) {
    const char* what = from == From::SameImage      ? "from the same image"
                       : from == From::AnotherImage ? "from a floppy image"
                                                    : "from the host";
    TempDir dir;
    Image image = layouts()[3].make(dir);
    fill(dir, image, "3.00");
    dir.write("SRC.COM", changed);
    ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "SRC.COM") + " ::OLD/TL.COM"), 0);
    std::string floppy = dir / "floppy.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 12 " + floppy + " 1440"), 0);
    ASSERT_EQ(sh("mcopy -i " + floppy + " " + (dir / "SRC.COM") + " ::TL.COM"), 0);
    const std::vector<std::uint8_t> imageBefore = bytesOf(image.file);
    const std::vector<std::uint8_t> floppyBefore = bytesOf(floppy);
    const std::vector<std::uint8_t> tlBefore = copiedOut(dir, image);
    std::vector<std::string> keys = transfer;
    keys[1] = from == From::SameImage      ? "C:\\OLD\\TL.COM"
              : from == From::AnotherImage ? "A:\\TL.COM"
                                           : dir / "SRC.COM";
    Launch launch{{"--image", image.file, "--image", floppy, "C:\\TOLVANE"}, {}};
    EXPECT_EQ(runKeys(launch, keys), 0) << what;
    expectOnlyTlComChanged(dir, image, imageBefore, tlBefore, expected, what);
    EXPECT_EQ(copiedOut(dir, image, "::OLD/TL.COM"), changed) << what;
    EXPECT_EQ(bytesOf(floppy), floppyBefore) << what << ": the source's image is only read";
  }
}

TEST_F(DiskImages, ImportWritesTheSettingsIntoTheImage) {
  TempDir dir;
  Image image = layouts()[4].make(dir);
  fill(dir, image, "3.00");
  const std::vector<std::uint8_t> imageBefore = bytesOf(image.file);
  const std::vector<std::uint8_t> tlBefore = copiedOut(dir, image);
  std::ofstream(dir / "s.toml") << "[printer_codes]\nreset = \"1B 21\"\n";
  auto [code, errors] =
      runWithoutTerminal({"--import", dir / "s.toml", "--image", image.file, "D:\\TOLVANE"});
  EXPECT_EQ(code, 0) << errors;
  expectOnlyTlComChanged(dir, image, imageBefore, tlBefore,
                         withFirstPrinterCodeEscBang(*sample::buildSampleFile("3.00")), "import");

  // The settings text never replaces the image itself.
  const std::vector<std::uint8_t> imported = bytesOf(image.file);
  auto [refused, why] = runWithoutTerminal(
      {"--export", "-o", image.file, "--force", "--image", image.file, "D:\\TOLVANE"});
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(why,
            "dudazavu: refusing to write the settings text over the disk image that holds "
            "TL.COM: " +
                image.file + "\n");
  EXPECT_EQ(bytesOf(image.file), imported);
}

// A volume that begins past 4 GiB, in a sparse 5 GiB image: its TL.COM is reached and written,
// and nothing else of the disk changes.
TEST_F(DiskImages, AVolumePastFourGibibytesIsReadAndWritten) {
  TempDir dir;
  std::string file = dir / "big.img";
  constexpr std::uint64_t kStart = 9437184;  // sectors: 4.5 GiB
  ASSERT_EQ(sh("truncate -s 5G " + file), 0);
  ASSERT_EQ(sh("printf 'start=2048, size=20480, type=6\\nstart=" + std::to_string(kStart) +
               ", size=40960, type=6\\n' | sfdisk -q " + file),
            0);
  ASSERT_EQ(sh("mkfs.fat -F 16 --offset 2048 " + file + " 10240"), 0);
  ASSERT_EQ(sh("mkfs.fat -F 16 --offset " + std::to_string(kStart) + " " + file + " 20480"), 0);
  // The second primary partition, after the first: D:.
  Image image{file, kStart * 512, 40960, "D:"};
  fill(dir, image, "3.00");
  auto region = [&](std::uint64_t sector, std::uint64_t count) {
    std::string part = dir / "part.bin";
    EXPECT_EQ(sh("dd if=" + file + " of=" + part + " bs=512 skip=" + std::to_string(sector) +
                 " count=" + std::to_string(count)),
              0);
    return bytesOf(part);
  };
  const std::vector<std::uint8_t> headBefore = region(0, 22528);
  const std::vector<std::uint8_t> volumeBefore = region(kStart, 40960);
  const std::vector<std::uint8_t> tlBefore = copiedOut(dir, image);
  std::ofstream(dir / "s.toml") << "[printer_codes]\nreset = \"1B 21\"\n";
  auto [code, errors] =
      runWithoutTerminal({"--import", dir / "s.toml", "--image", file, "D:\\TOLVANE"});
  EXPECT_EQ(code, 0) << errors;
  const std::vector<std::uint8_t> expected =
      withFirstPrinterCodeEscBang(*sample::buildSampleFile("3.00"));
  EXPECT_EQ(copiedOut(dir, image), expected);
  auto [fsck, said] = checked(dir, image);
  EXPECT_EQ(fsck, 0) << said;
  EXPECT_EQ(region(0, 22528), headBefore);
  EXPECT_EQ(differing(region(kStart, 40960), volumeBefore), differing(expected, tlBefore));
  EXPECT_EQ(std::filesystem::file_size(file), 5ull << 30);
}

// The menu shows the DOS path on the image, given as PATH or found without one.
TEST_F(DiskImages, TheMenuShowsTheDosPathGivenOrFound) {
  TempDir dir;
  Image image = layouts()[3].make(dir);
  fill(dir, image, "3.00");
  for (bool given : {true, false}) {
    Launch launch{{"--image", image.file}, {}};
    if (given) launch.args.push_back("C:\\TOLVANE");
    expectMenuOn(launch, "C:\\TOLVANE\\TL.COM", given ? "given" : "searched");
  }
}

// An imgmount line of the user's DOSBox configuration gives its drive the image's volume.
TEST_F(DiskImages, AnImgmountLineOfTheDosboxConfigurationMapsItsDrive) {
  TempDir dir;
  Image image = layouts()[0].make(dir);
  fill(dir, image, "2.51");
  std::filesystem::create_directories(dir / ".dosbox");
  std::ofstream(dir / ".dosbox/dosbox-0.74-3.conf")
      << "[autoexec]\nimgmount d ~/disk.img -t floppy -fs fat\nd:\n";
  Launch launch{{"D:\\TOLVANE"}, {{"HOME", dir.path()}, {"XDG_CONFIG_HOME", dir / ".config"}}};
  launch.cwd = dir.path();
  launch.findsDrives = true;
  expectMenuOn(launch, "D:\\TOLVANE\\TL.COM", "2.51, which has no colours", false);
}

TEST_F(DiskImages, SeveralProgramsFoundAreListedForTheUserToChoose) {
  TempDir dir;
  Image image = layouts()[0].make(dir);
  fill(dir, image, "3.00");
  dir.write("OLD.COM", *sample::buildSampleFile("2.51"));
  dir.write("NOT.COM", std::vector<std::uint8_t>(100, 0x90));
  ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "OLD.COM") + " ::OLD/TL.COM"), 0);
  ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "NOT.COM") + " ::TL.COM"), 0);
  auto [code, errors] = runWithoutTerminal({"--info", "--image", image.file});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(errors,
            "dudazavu: the images hold more than one TOLVANE program file:\n"
            "  A:\\TOLVANE\\TL.COM  (3.00)\n"
            "  A:\\OLD\\TL.COM  (2.51)\n"
            "Name the directory of one as PATH, such as 'A:\\TOLVANE'.\n");
}

TEST_F(DiskImages, OtherFormatsAreRefusedWithTheCommandThatConvertsThem) {
  struct Format {
    std::string options;
    std::string name;
  };
  const std::vector<Format> formats = {
      {"-f qcow2", "qcow2"}, {"-f vpc", "dynamic VHD"}, {"-f vmdk", "VMDK"},
      {"-f vdi", "VDI"},     {"-f vhdx", "VHDX"},
  };
  for (const Format& f : formats) {
    TempDir dir;
    std::string file = dir / "disk.img";
    ASSERT_EQ(sh("qemu-img create " + f.options + " " + file + " 64M"), 0) << f.name;
    const std::vector<std::uint8_t> before = bytesOf(file);
    auto [code, errors] = runWithoutTerminal({"--info", "--image", file, "C:\\TOLVANE"});
    EXPECT_EQ(code, 101) << f.name;
    EXPECT_EQ(errors, "dudazavu: " + file + ": a " + f.name +
                          " image, which is not read: make a raw image of it with `qemu-img "
                          "convert -O raw IMAGE NEW.img` and give that\n")
        << f.name;
    EXPECT_EQ(bytesOf(file), before) << f.name;
  }
}

// A session asks which one to open, and opens the one typed.
TEST_F(DiskImages, OfSeveralProgramsFoundASessionOpensTheOneChosen) {
  TempDir dir;
  Image image = layouts()[0].make(dir);
  fill(dir, image, "3.00");
  dir.write("OLD.COM", *sample::buildSampleFile("2.51"));
  ASSERT_EQ(sh("mcopy -i " + image.mtools() + " " + (dir / "OLD.COM") + " ::OLD/TL.COM"), 0);
  PtySession session(Launch{{"--image", image.file}, {}});
  auto asked = [](const VtScreen& s) {
    return s.row(2).find("2  A:\\OLD\\TL.COM  (2.51)") != std::string::npos &&
           s.row(3).starts_with("Open which one?");
  };
  ASSERT_TRUE(session.waitFor(asked)) << session.screen().dump();
  session.send("2\r");
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  EXPECT_EQ(session.screen().text(13, 2, 27), "Configuring: A:\\OLD\\TL.COM ")
      << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

// Another process holds a lock on the image, as QEMU does on the images it runs: the program
// names it and writes nothing; asked to, it opens the image read only.
TEST_F(DiskImages, ALockedImageNamesItsHolderAndIsOnlyRead) {
  TempDir dir;
  Image image = layouts()[0].make(dir);
  fill(dir, image, "3.00");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // A lock of the open file description, the kind QEMU takes, kept across exec.
    int fd = open(image.file.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 100;
    lock.l_len = 1;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(1);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  const std::vector<std::uint8_t> before = bytesOf(image.file);
  auto [refused, why] = runWithoutTerminal({"--info", "--image", image.file});
  // The holder is named once it runs sleep; until then it runs under the test's own name.
  EXPECT_EQ(refused, 13);
  EXPECT_NE(why.find("is in use by process " + std::to_string(holder) + " ("), std::string::npos)
      << why;
  EXPECT_NE(why.find("close the emulator first, or give --read-only"), std::string::npos) << why;

  std::ofstream(dir / "s.toml") << "[printer_codes]\nreset = \"1B 21\"\n";
  auto [readOnly, info] =
      runWithoutTerminal({"--info", "--read-only", "--image", image.file}, dir / "info.txt");
  EXPECT_EQ(readOnly, 0) << info;
  const std::vector<std::uint8_t> report = readHostFile(dir / "info.txt");
  std::string text(report.begin(), report.end());
  EXPECT_NE(text.find("writable  no"), std::string::npos) << text;
  auto [imported, importErrors] =
      runWithoutTerminal({"--import", dir / "s.toml", "--read-only", "--image", image.file});
  EXPECT_EQ(imported, 13) << importErrors;
  EXPECT_EQ(bytesOf(image.file), before);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace dz::test
