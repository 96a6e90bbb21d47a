#include "target/closing.h"

#include "platform/dos_text.h"

namespace dz {

namespace {

std::string withLetter(std::string_view text, char letter) {
  std::string out(text);
  for (char& c : out) c = c == '?' ? letter : c;
  return out;
}

// The directory part of a DOS path, backslash kept: "C:\TOLVANE\" of "C:\TOLVANE\TL.COM".
std::string_view directoryOf(std::string_view dosPath) {
  std::size_t slash = dosPath.rfind('\\');
  return slash == std::string_view::npos ? dosPath : dosPath.substr(0, slash + 1);
}

bool driveIsThere(TargetFile& target) {
  const std::string& path = target.targetPath;
  return !path.empty() &&
         target.dos().currentDirectory(static_cast<std::uint8_t>(path[0] & 0x1F)).has_value();
}

std::string notFoundHint(TargetFile& target, const ClosingContext& context) {
  if (driveIsThere(target)) return "give dudazavu the directory that holds TL.COM";
  char letter = target.targetPath.empty() ? '?' : target.targetPath[0];
  std::string hint = "drive " + std::string(1, letter) + ": is not there";
  if (!context.missingDriveHint.empty()) {
    hint += "; " + withLetter(context.missingDriveHint, letter);
  }
  return hint;
}

std::string hintFor(TargetFile& target, const ClosingContext& context) {
  std::string host = target.dos().hostName(target.targetPath);
  switch (target.exitStatus) {
    case dos_error::kNotFound:
      return notFoundHint(target, context);
    case dos_error::kAccessDenied:
      return "check that you may read and write " + host + ", and that it is a file";
    case dos_error::kTooManyOpen:
      return "close some other programs, or allow more open files, and start again";
    case kStatusUnknownVersion:
      return "this is not TOLVANE " + versionList() +
             "; give dudazavu the directory of a TL.COM of one of them";
    case kStatusShortTransfer:
      return "the file is shorter than its version's, or the disk failed; "
             "'dudazavu --info' tells what it holds";
    case kStatusFileReplaced:
      if (target.resized) {
        return "another program changed the size of TL.COM while dudazavu wrote to it; see what "
               "it holds with 'dudazavu --info' before you start again";
      }
      return "nothing was written to the file that is there now; start dudazavu again to edit it";
    default:
      return "the host failed with error " + std::to_string(target.exitStatus) +
             "; start again, and if it stays, report it with what 'dudazavu --info' says";
  }
}

}  // namespace

std::vector<std::string> closingLines(TargetFile& target, const ClosingContext& context) {
  if (target.exitStatus == 0) return {};
  std::vector<std::string> lines;
  lines.push_back(std::string(target.statusMessage()) + ": " + target.targetPath);
  lines.push_back(context.typed ? "typed: " + std::string(*context.typed)
                                : std::string("typed: nothing, so the current directory"));
  std::string host = target.dos().hostName(target.targetPath);
  if (host != target.targetPath) lines.push_back("host path: " + host);
  if (target.exitStatus == dos_error::kNotFound && driveIsThere(target)) {
    lines.push_back("looked in: " + target.dos().hostName(directoryOf(target.targetPath)));
  }
  lines.push_back("try: " + hintFor(target, context));
  return lines;
}

}  // namespace dz
