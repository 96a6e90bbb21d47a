#include "shell/program.h"

#include <string>

#include "editors/session.h"
#include "shell/main_menu.h"
#include "target/closing.h"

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

// Finds TL.COM and its version, and whether a save could write it; false when a step
// failed, with exitStatus set.
bool startUp(Session& session, std::optional<std::string_view> argument) {
  session.screen.initCursorShape();
  TargetFile& target = session.target;
  return target.locate(argument, true);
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

RunEnd runDudazavu(Machine& machine, std::optional<std::string_view> argument,
                   std::string_view missingDriveHint) {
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
  return {session.target.exitStatus, closingLines(session.target, {argument, missingDriveHint})};
}

}  // namespace dz
