#include "target/closing.h"

#include "platform/dos_text.h"

namespace dz {

namespace {

std::string knownVersions() {
  std::string list;
  for (std::size_t i = 0; i < kVersionTable.size(); ++i) {
    if (i > 0) list += i + 1 == kVersionTable.size() ? " or " : ", ";
    list += kVersionTable[i].map.label;
  }
  return list;
}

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

std::string notFoundHint(TargetFile& target, const ClosingContext& context) {
  const std::string& path = target.targetPath;
  char letter = path.empty() ? '?' : path[0];
  std::uint8_t drive = static_cast<std::uint8_t>(letter & 0x1F);
  if (!target.dos().currentDirectory(drive)) {
    std::string hint = "drive " + std::string(1, letter) + ": is not there";
    if (!context.missingDriveHint.empty())
      hint += "; " + withLetter(context.missingDriveHint, letter);
    return hint;
  }
  std::string_view directory = directoryOf(path);
  std::string searched = target.dos().hostName(directory).value_or(std::string(directory));
  return "there is no TL.COM in " + searched + "; give dudazavu the directory that holds it";
}

std::string hintFor(TargetFile& target, const ClosingContext& context) {
  std::string host = target.dos().hostName(target.targetPath).value_or(target.targetPath);
  switch (target.exitStatus) {
    case dos_error::kNotFound:
      return notFoundHint(target, context);
    case dos_error::kAccessDenied:
      return "check that you may read and write " + host + ", and that it is a file";
    case dos_error::kTooManyOpen:
      return "close some other programs, or allow more open files, and start again";
    case kStatusUnknownVersion:
      return "this is not TOLVANE " + knownVersions() +
             "; give dudazavu the directory of a TL.COM of one of them";
    case kStatusShortTransfer:
      return "the file is shorter than its version's, or the disk failed; "
             "'dudazavu --info' tells what it holds";
    case kStatusFileReplaced:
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
  std::optional<std::string> host = target.dos().hostName(target.targetPath);
  if (host && *host != target.targetPath) lines.push_back("host path: " + *host);
  lines.push_back("try: " + hintFor(target, context));
  return lines;
}

}  // namespace dz
