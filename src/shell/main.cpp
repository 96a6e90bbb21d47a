// The process: host conventions first, then the whole program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/image/image_dos.h"
#include "sample_file.h"
#include "settings_text/commands.h"
#include "settings_text/text_forms.h"
#include "shell/program.h"
#include "shell/program_search.h"

namespace {

constexpr const char* kUsageSynopsis =
    "Usage: dudazavu [PATH]\n"
    "       dudazavu --export [-o FILE [--force]] [PATH]\n"
    "       dudazavu --import FILE [--dry-run] [PATH]\n"
    "       dudazavu --info [PATH]\n"
    "       dudazavu --image FILE [--read-only] [PATH]\n"
    "       dudazavu --sample VERSION DIR [--force]\n"
    "       dudazavu --keys\n"
    "       dudazavu --help | --version\n"
    "\n"
    "Configures the TOLVANE file manager by editing the settings inside its program\n";
constexpr const char* kUsageOptions =
    "Options:\n"
    "  --export           write the settings of TL.COM to standard output as TOML\n"
    "  -o, --output FILE  with --export: write them to FILE, which must not exist,\n"
    "                     whole or not at all; - is standard output\n"
    "  --force            with -o: replace FILE if it exists; with --sample: TL.COM\n"
    "  --import FILE      set what the settings text FILE names, all or nothing:\n"
    "                     the text and TL.COM are checked before the first write,\n"
    "                     and a failed write puts back the blocks already written\n"
    "                     (a power cut between two blocks can still leave some);\n"
    "                     - is standard input\n"
    "  --dry-run          with --import: tell what would change, and write nothing\n"
    "  --info             tell what TL.COM is: version, size, blocks, writability,\n"
    "                     and which drive letters name which folders\n"
    "  --image FILE       make the FAT volumes of a disk image drives: a floppy\n"
    "                     A:, a hard disk's first volume C:; repeatable; without\n"
    "                     PATH, TL.COM is looked for on the images\n"
    "  --read-only        write no file: a save or an import is refused\n"
    "  --sample VERSION   write DIR/TL.COM, a harmless sample of TOLVANE VERSION\n"
    "                     (";
constexpr const char* kUsageInformation =
    "  -h, --help, /?     show this text\n"
    "  --version          show the version\n";

// The whole --help text, within 80 columns: the parts every host shares around the host's own.
std::string usage() {
  dz::host::HelpText host = dz::host::helpText();
  return std::string(kUsageSynopsis) + std::string(host.paths) + "\n" + kUsageOptions +
         dz::versionList() + ") to try dudazavu on\n" + std::string(host.drives) +
         kUsageInformation + std::string(host.keyTest) + "\n" + std::string(host.host);
}

constexpr const char* kVersion =
    "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY (dudazavu " DZ_VERSION ")\n";

// A text that cannot be written (a closed pipe, a full disk) is a failure, not a success.
int print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "dudazavu: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// What the settings commands say: errors at once on standard error, the text kept for the end
// so that a failed command leaves no half-written output.
class HostConsole final : public dz::settings::Console {
 public:
  HostConsole(const dz::DriveMap& drives, const dz::image::ImageDos* images)
      : drives_(drives), images_(images) {}

  void out(std::string_view text) override { output_ += text; }
  // A settings text may hold escapes that would reach the terminal.
  void error(std::string_view line) override {
    std::string shown = dz::settings::printable(line);
    std::fprintf(stderr, "dudazavu: %s\n", shown.c_str());
  }
  std::string_view missingDriveHint() override { return dz::host::helpText().missingDrive; }
  std::string pathName(std::string_view dosPath) override {
    if (std::optional<std::string> image = images_ ? images_->imageOf(dosPath) : std::nullopt) {
      // The image file is what -o must not overwrite.
      targetHostPath_ = *image;
      targetInImage_ = true;
      return std::string(dosPath) + " (" + dz::settings::printable(*images_->describe(dosPath)) +
             ")";
    }
    std::optional<std::string> host = dz::host::hostPathOf(dosPath, drives_);
    if (host) targetHostPath_ = *host;
    return host && *host != dosPath
               ? std::string(dosPath) + " (" + dz::settings::printable(*host) + ")"
               : std::string(dosPath);
  }

  const std::string& output() const { return output_; }
  const std::optional<std::string>& targetHostPath() const { return targetHostPath_; }
  bool targetInImage() const { return targetInImage_; }

 private:
  const dz::DriveMap& drives_;
  const dz::image::ImageDos* images_;
  std::string output_;
  std::optional<std::string> targetHostPath_;
  bool targetInImage_ = false;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "dudazavu: %s\n", dz::settings::printable(message).c_str());
  return 1;
}

// --export, --import and --info: no terminal, the host's files as DOS drives.
int runSettingsCommand(const dz::StartRequest& request, std::optional<std::string> argument,
                       const dz::DriveSetup& drives, dz::image::ImageDos* images) {
  // The images, once mounted, answer for the host's files too.
  std::unique_ptr<dz::Dos> hostFiles = images ? nullptr : dz::host::files(drives.drives);
  dz::Dos* dos = images ? images : hostFiles.get();
  HostConsole console(drives.drives, images);
  int status = 0;
  switch (request.mode) {
    case dz::Mode::Export:
      status = dz::settings::exportSettings(*dos, console, argument);
      break;
    case dz::Mode::Import: {
      std::string whyNot;
      std::optional<std::string> text = dz::host::readTextFile(request.importFile, whyNot);
      if (!text) return fail("cannot read " + request.importFile + ": " + whyNot);
      status = dz::settings::importSettings(*dos, console, argument, request.importFile, *text,
                                            request.dryRun);
      break;
    }
    default:
      status = dz::settings::reportFile(*dos, console, argument);
      console.out(dz::describeDrives(drives.drives, drives.source));
      if (images) console.out(images->describeDrives());
      break;
  }
  if (status != 0) return status;
  if (!request.output || *request.output == "-") return print(console.output().c_str());
  const std::string& file = *request.output;
  if (console.targetHostPath() && dz::host::sameHostFile(file, *console.targetHostPath())) {
    return fail(
        std::string("refusing to write the settings text over ") +
        (console.targetInImage() ? "the disk image that holds TL.COM: " : "TL.COM itself: ") +
        file);
  }
  std::string whyNot;
  if (!dz::host::writeTextFile(file, console.output(), request.force, whyNot)) {
    return fail("cannot write " + file + ": " + whyNot);
  }
  if (!whyNot.empty()) {
    std::fprintf(stderr, "dudazavu: %s\n", dz::settings::printable(file + ": " + whyNot).c_str());
  }
  return 0;
}

// --sample VERSION DIR: DIR/TL.COM, kept where one is there unless --force.
int writeSample(const dz::StartRequest& request) {
  std::optional<std::vector<std::uint8_t>> bytes =
      dz::sample::buildSampleFile(request.sampleVersion);
  if (!bytes) {
    return fail("there is no TOLVANE " + request.sampleVersion + "; --sample takes " +
                dz::versionList());
  }
  std::string directory = request.operands.front();
  bool separated = directory.ends_with('/') || directory.ends_with('\\');
  std::string path = directory + (separated ? "" : "/") + "TL.COM";
  std::string whyNot;
  if (!dz::host::writeTextFile(path, std::string(bytes->begin(), bytes->end()), request.force,
                               whyNot)) {
    return fail("cannot write " + path + ": " + whyNot);
  }
  return print((path + "\n").c_str());
}

// The images of --image, then those of the drive map's imgmount lines, each with its letter.
std::vector<dz::image::ImageRequest> imagesOf(const dz::StartRequest& request,
                                              const dz::DriveMap& drives) {
  std::vector<dz::image::ImageRequest> images;
  for (const std::string& image : request.images) images.push_back({image, std::nullopt});
  for (const dz::MappedDrive& drive : drives.drives()) {
    const auto* disk = std::get_if<dz::DiskImage>(&drive.backing);
    // CD images and drives mounted without a file system hold no FAT volume.
    if (!disk || disk->images.empty() || disk->type == "iso" || disk->type == "cdrom" ||
        disk->fileSystem == "iso" || disk->fileSystem == "none") {
      continue;
    }
    images.push_back({disk->images.front(), dz::driveLetter(drive.drive)});
  }
  return images;
}

// Without PATH, TL.COM is looked for on the images: the one found is opened; several are
// listed, and a session asks which one to open, a command asks for PATH. Nonzero when the
// run ends here.
int findProgram(dz::image::ImageDos& images, std::optional<std::string>& argument, bool ask) {
  std::vector<dz::FoundProgram> found = dz::recognisedPrograms(images, images.findNamed("TL.COM"));
  if (found.size() == 1) argument = dz::directoryOf(found.front().path);
  if (found.size() <= 1) return 0;
  std::fprintf(stderr, "dudazavu: the images hold more than one TOLVANE program file:\n");
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string number = ask ? std::to_string(i + 1) + "  " : "";
    std::fprintf(stderr, "  %s%s  (%s)\n", number.c_str(),
                 dz::settings::printable(found[i].path).c_str(),
                 std::string(found[i].label).c_str());
  }
  if (ask) {
    std::fprintf(stderr, "Open which one? Its number and Enter; Enter alone leaves: ");
    std::fflush(stderr);
    char line[32] = {};
    std::size_t chosen = 0;
    if (std::fgets(line, sizeof line, stdin)) chosen = std::strtoul(line, nullptr, 10);
    if (chosen >= 1 && chosen <= found.size()) {
      argument = dz::directoryOf(found[chosen - 1].path);
      return 0;
    }
    return 1;
  }
  std::fprintf(stderr, "Name the directory of one as PATH, such as '%s'.\n",
               dz::settings::printable(dz::directoryOf(found.front().path)).c_str());
  return 1;
}

// What an image refused on the way, once the screen is given back.
void tellComplaints(const dz::image::ImageDos* images) {
  if (!images) return;
  for (const std::string& line : images->complaints()) {
    std::fprintf(stderr, "dudazavu: %s\n", dz::settings::printable(line).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = dz::host::arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& a : arguments) pointers.push_back(a.c_str());
  pointers.push_back(nullptr);
  dz::StartRequest request =
      dz::readCommandLine(static_cast<int>(arguments.size()), pointers.data());
  if (request.refused()) {
    std::fprintf(stderr, "dudazavu: %s. Try 'dudazavu --help'.\n", request.refusal.c_str());
    return 1;
  }
  switch (request.mode) {
    case dz::Mode::Usage:
      return print(usage().c_str());
    case dz::Mode::Version:
      return print(kVersion);
    case dz::Mode::KeyTest:
      return dz::host::runKeyTest();
    case dz::Mode::Sample:
      return writeSample(request);
    case dz::Mode::Run:
    case dz::Mode::Export:
    case dz::Mode::Import:
    case dz::Mode::Info:
      break;
  }
  std::optional<std::string> argument = request.argument();
  dz::DriveSetup drives = dz::host::driveSetup(request.drives);
  if (!drives.refusal.empty()) return fail(drives.refusal);
  for (const std::string& note : drives.notes) {
    std::fprintf(stderr, "dudazavu: note: %s\n", dz::settings::printable(note).c_str());
  }
  std::unique_ptr<dz::Dos> hostFiles;
  std::unique_ptr<dz::image::ImageDos> images;
  std::vector<dz::image::ImageRequest> imageRequests = imagesOf(request, drives.drives);
  if (!imageRequests.empty() || request.readOnly) {
    hostFiles = dz::host::files(drives.drives);
    std::string why;
    int status = 1;
    images = dz::image::ImageDos::mount(*hostFiles, imageRequests, request.readOnly, why, status);
    if (!images) {
      std::fprintf(stderr, "dudazavu: %s\n", dz::settings::printable(why).c_str());
      return status;
    }
    if (!argument && !images->drives().empty()) {
      bool ask = request.mode == dz::Mode::Run;
      if (int refused = findProgram(*images, argument, ask); refused != 0) return refused;
    }
  }
  if (request.mode != dz::Mode::Run) {
    int status = runSettingsCommand(request, argument, drives, images.get());
    tellComplaints(images.get());
    return status;
  }
  std::string whyNot;
  auto machine = dz::host::start(whyNot, drives.drives);
  if (!machine) {
    std::fprintf(stderr, "dudazavu: %s\n", whyNot.c_str());
    return 1;
  }
  dz::Machine services = machine->machine();
  dz::Machine session{services.video, services.keyboard, images ? *images : services.dos};
  dz::RunEnd end = dz::runDudazavu(session, argument, dz::host::helpText().missingDrive);
  machine->finish();
  for (const std::string& line : end.closing) (void)fail(line);
  tellComplaints(images.get());
  return end.status;
}
