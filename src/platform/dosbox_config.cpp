#include "platform/dosbox_config.h"

#include <algorithm>
#include <array>

#include "platform/drive_map.h"

namespace dz {

namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A command line split at blanks, a double-quoted part kept whole; nothing for an open quote.
std::optional<std::vector<std::string>> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        word += line.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += line[i++];
      }
    }
    out.push_back(std::move(word));
  }
  return out;
}

// The command's name as the shell finds it: "@MOUNT", "mount.com" and "Z:\MOUNT.COM" all run
// the emulator's mount.
std::string commandName(std::string_view word) {
  if (word.starts_with('@')) word.remove_prefix(1);
  std::size_t cut = word.find_last_of("\\:");
  if (cut != std::string_view::npos) word.remove_prefix(cut + 1);
  std::string name = lowered(word);
  if (name.ends_with(".com")) name.resize(name.size() - 4);
  return name;
}

// The options that take the next word as their value; every other option is a flag.
constexpr std::array<std::string_view, 9> kValued = {
    "-t", "-fs", "-size", "-label", "-freesize", "-ide", "-usecd", "-o", "-chs"};

bool takesValue(std::string_view option) {
  return std::find(kValued.begin(), kValued.end(), option) != kValued.end();
}

// The drive word: a letter, with or without its colon; nothing for a drive number or another
// text.
std::optional<std::uint8_t> driveOf(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1) return std::nullopt;
  return driveNumber(word[0]);
}

bool isDriveNumber(std::string_view word) {
  return word.size() == 1 && word[0] >= '0' && word[0] <= '3';
}

// Folders that the emulator mounts as a drive of files: a plain directory or a floppy one.
bool mountsFolder(std::string_view type) {
  return type.empty() || type == "dir" || type == "floppy";
}

struct Command {
  std::vector<std::string> operands;
  std::string type, fileSystem, geometry;
  bool unmount = false;
};

std::optional<Command> commandOf(const std::vector<std::string>& args, std::string& why) {
  Command command;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      command.operands.push_back(arg);
      continue;
    }
    std::string option = lowered(arg);
    if (option == "-u") command.unmount = true;
    if (!takesValue(option)) continue;
    if (++i == args.size()) {
      why = "option " + arg + " has no value";
      return std::nullopt;
    }
    if (option == "-t") command.type = lowered(args[i]);
    if (option == "-fs") command.fileSystem = lowered(args[i]);
    if (option == "-size") command.geometry = lowered(args[i]);
  }
  return command;
}

// One autoexec line; false with `why` set when the line is a mount that cannot be read.
bool readLine(std::string_view line, int number, ConfigReading& reading, std::string& why) {
  auto args = words(line);
  if (!args) {
    why = "a quote is not closed";
    return false;
  }
  if (args->empty()) return true;
  std::string name = commandName(args->front());
  if (name != "mount" && name != "imgmount") return true;
  auto command = commandOf(*args, why);
  if (!command) return false;
  // Without operands the command only lists what is mounted.
  if (command->operands.empty()) return true;
  const std::string& driveWord = command->operands.front();
  std::optional<std::uint8_t> drive = driveOf(driveWord);
  if (!drive) {
    if (name == "imgmount" && isDriveNumber(driveWord)) return true;
    why = "'" + driveWord + "' is not a drive letter";
    return false;
  }
  ConfigMount mount;
  mount.drive = *drive;
  mount.line = number;
  mount.type = command->type;
  if (command->unmount) {
    mount.kind = ConfigMount::Kind::Unmount;
    reading.mounts.push_back(std::move(mount));
    return true;
  }
  if (command->operands.size() < 2) {
    why = name + " of " + std::string(1, driveLetter(*drive)) + ": names no " +
          (name == "mount" ? "folder" : "image");
    return false;
  }
  if (name == "mount") {
    if (!mountsFolder(command->type)) return true;
    mount.paths = {command->operands[1]};
  } else {
    mount.kind = ConfigMount::Kind::Image;
    mount.paths.assign(command->operands.begin() + 1, command->operands.end());
    mount.fileSystem = command->fileSystem;
    mount.geometry = command->geometry;
  }
  reading.mounts.push_back(std::move(mount));
  return true;
}

// The numbers of a version text, to compare versions by: "0.74-3" is 0, 74, 3.
std::vector<unsigned long> versionNumbers(std::string_view version) {
  std::vector<unsigned long> numbers;
  std::size_t i = 0;
  while (i < version.size()) {
    if (version[i] < '0' || version[i] > '9') {
      ++i;
      continue;
    }
    unsigned long n = 0;
    for (; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i) {
      n = std::min(n * 10 + static_cast<unsigned long>(version[i] - '0'), 1'000'000'000ul);
    }
    numbers.push_back(n);
  }
  return numbers;
}

}  // namespace

ConfigReading readDosboxConfig(std::string_view text) {
  ConfigReading reading;
  if (text.find('\0') != std::string_view::npos) {
    reading.failure = "not a text file";
    return reading;
  }
  bool autoexec = false;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == '%') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        reading.failure = "line " + std::to_string(number) + ": a section name is not closed";
        reading.mounts.clear();
        return reading;
      }
      autoexec = lowered(trimmed(line.substr(1, close - 1))) == "autoexec";
      continue;
    }
    std::string why;
    if (autoexec && !readLine(line, number, reading, why)) {
      reading.failure = "line " + std::to_string(number) + ": " + why;
      reading.mounts.clear();
      return reading;
    }
  }
  return reading;
}

std::vector<ConfigLocation> dosboxConfigLocations(HostSystem system) {
  // The working directory first: each of them prefers a file there to the user's own.
  std::vector<ConfigLocation> here = {{".", "dosbox-x.conf"}, {".", "dosbox.conf"}};
  std::vector<ConfigLocation> own;
  switch (system) {
    case HostSystem::Linux:
      own = {{"$XDG_CONFIG_HOME/dosbox", "dosbox-staging.conf"},
             {"~/.var/app/io.github.dosbox-staging/config/dosbox", "dosbox-staging.conf"},
             {"$XDG_CONFIG_HOME/dosbox-x", "dosbox-x-*.conf"},
             {"~/.dosbox", "dosbox-*.conf"}};
      break;
    case HostSystem::MacOs:
      own = {{"~/Library/Preferences/DOSBox", "dosbox-staging.conf"},
             {"~/Library/Preferences", "DOSBox * Preferences"}};
      break;
    case HostSystem::Windows:
      own = {{"%LOCALAPPDATA%/DOSBox", "dosbox-staging.conf"},
             {"%LOCALAPPDATA%/DOSBox-X", "dosbox-x-*.conf"},
             {"%LOCALAPPDATA%/DOSBox", "dosbox-*.conf"}};
      break;
  }
  here.insert(here.end(), own.begin(), own.end());
  return here;
}

std::optional<std::string> pickConfigName(const std::vector<std::string>& names,
                                          std::string_view pattern) {
  std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) {
    if (std::find(names.begin(), names.end(), pattern) == names.end()) return std::nullopt;
    return std::string(pattern);
  }
  std::string_view before = pattern.substr(0, star);
  std::string_view after = pattern.substr(star + 1);
  std::optional<std::string> best;
  std::vector<unsigned long> bestVersion;
  for (const std::string& name : names) {
    std::string_view n = name;
    if (n.size() <= before.size() + after.size() || !n.starts_with(before) || !n.ends_with(after)) {
      continue;
    }
    std::string_view version = n.substr(before.size(), n.size() - before.size() - after.size());
    // A version begins with its number: "dosbox-staging.conf" is no "dosbox-*.conf".
    if (version.front() < '0' || version.front() > '9') continue;
    std::vector<unsigned long> numbers = versionNumbers(version);
    if (!best || numbers > bestVersion || (numbers == bestVersion && name > *best)) {
      best = name;
      bestVersion = std::move(numbers);
    }
  }
  return best;
}

}  // namespace dz
