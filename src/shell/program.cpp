#include "shell/program.h"

#include <string>

#include "editors/session.h"
#include "platform/dos_text.h"
#include "shell/main_menu.h"

namespace dz {

namespace {

using namespace script;

constexpr auto kFarewell =
    make(text("Good-Bye from TOLVANE configuration utility "), glyph(0x02), nextRow());
constexpr auto kNewLine = make(columnZero(), nextRow());
constexpr auto kAt = make(text("at: "));
constexpr auto kTry =
    make(text("Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM"),
         columnZero(), nextRow());

constexpr std::string_view kTargetFileName = "TL.COM";

// The directory of TL.COM as a DOS text, from the argument: a host path in its DOS form (a path
// to TL.COM itself meaning its directory), anything else in its DOS meaning.
std::string directoryOf(Dos& dos, std::optional<std::string_view> argument) {
  std::string directory(argument.value_or(""));
  if (auto host = dos.hostPath(directory)) {
    directory = host->dosPath;
    std::size_t name = directory.rfind('\\') + 1;
    if (!host->directory && dosUpper(std::string_view(directory).substr(name)) == kTargetFileName) {
      directory.resize(name);
    }
  }
  if (!directory.empty() && directory.back() != '\\' && directory.back() != ':') {
    directory += '\\';
  }
  return directory;
}

// Builds targetPath, reads the header and identifies the version; false when any step
// failed, with exitStatus set.
bool startUp(Session& session, std::optional<std::string_view> argument) {
  TargetFile& target = session.target;
  session.screen.initCursorShape();

  std::string directory = directoryOf(target.dos(), argument);
  std::optional<std::size_t> fileNamePos =
      canonicalizePath(target.dos(), target.targetPath, directory);
  if (!fileNamePos) {
    target.exitStatus = dos_error::kNotFound;
    return false;
  }
  target.targetPath.resize(*fileNamePos);
  target.targetPath += kTargetFileName;

  auto header = target.blockSpan(kHeaderSize);
  target.readBlock(header, 0);
  if (target.exitStatus != 0) return false;
  target.identifyVersion(target.targetMap, fingerprintOf(header));
  if (target.exitStatus != 0) return false;
  target.writeProtected = !target.dos().canOpenForWriting(target.targetPath);
  return true;
}

void exitSequence(Session& session) {
  Screen& screen = session.screen;
  TargetFile& target = session.target;
  screen.clearScreen();
  screen.showScript(kFarewell);
  if (target.exitStatus == 0) return;
  screen.showScript(kNewLine);
  // The messages are fixed texts without control bytes, shown as plain text.
  screen.writeText(target.statusMessage());
  screen.showScript(kNewLine);
  bool misplaced =
      target.exitStatus == dos_error::kNotFound || target.exitStatus == kStatusUnknownVersion;
  // The path that now names another file is shown too, but calling again would not help.
  if (misplaced || target.exitStatus == kStatusFileReplaced) {
    screen.showScript(kAt);
    screen.writeText(target.targetPath);
    screen.showScript(kNewLine);
  }
  if (misplaced) screen.showScript(kTry);
}

}  // namespace

int runDudazavu(Machine& machine, std::optional<std::string_view> argument) {
  Session session(machine);
  if (startUp(session, argument)) {
    while (true) {
      drawMainMenu(session);
      // Even where the menu cannot be seen, the quit keys still leave.
      if (!dispatchMenuKey(session, session.screen.readKey(kQuitKeys))) break;
      if (session.target.exitStatus != 0) break;
    }
  }
  exitSequence(session);
  return session.target.exitStatus;
}

}  // namespace dz
