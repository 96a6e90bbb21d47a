#include "platform/posix/host_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/dos_names.h"
#include "platform/posix/host_dos.h"
#include "platform/typed_path.h"

namespace dz::posix {

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::string homeOf(std::string_view user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
  }
  // No reentrancy needed: the program has one thread.
  const passwd* entry = user.empty() ? getpwuid(getuid()) : getpwnam(std::string(user).c_str());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// "~" and "~user" at the start, as a shell expands them; an unknown user keeps the text.
std::string expandTilde(std::string_view typed) {
  if (!typed.starts_with('~')) return std::string(typed);
  std::size_t slash = std::min(typed.find('/'), typed.size());
  std::string home = homeOf(typed.substr(1, slash - 1));
  if (home.empty()) return std::string(typed);
  return home + std::string(typed.substr(slash));
}

bool isHostPath(std::string_view typed) {
  // An existing plain file keeps its DOS meaning: to DOS it is a directory that is not there.
  return isHostPathText(typed, {.exists = !typed.empty() && isDirectory(std::string(typed)),
                                .own = typed.starts_with('~')});
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& directory, std::string_view name) {
  return (directory == "/" ? "" : directory) + "/" + std::string(name);
}

// The names that do not exist, spelled after the DOS path of the part that does.
HostPath withMissingNames(std::string spelled, const ResolvedHostPath& resolved,
                          TypedNames* typedNames) {
  std::vector<std::string> listing =
      listDirectory(resolved.existing).value_or(std::vector<std::string>{});
  for (std::size_t k = 0; k < resolved.missing.size(); ++k) {
    const std::string& name = resolved.missing[k];
    if (!spelled.ends_with('\\')) spelled += '\\';
    // A last name of TL.COM in another case is the program file, whatever the host's case:
    // an alias would turn it into a directory that nobody typed.
    bool programFile = k + 1 == resolved.missing.size() && dosUpper(name) == "TL.COM";
    spelled += programFile ? "TL.COM" : DirectorySpelling(std::move(listing)).newName(name);
    if (typedNames) (*typedNames)[spelled] = name;
    listing.clear();  // below a missing name, nothing exists
  }
  return HostPath{spelled, resolved.directory};
}

}  // namespace

std::optional<ResolvedHostPath> resolveHostPath(std::string_view typed) {
  if (!isHostPath(typed)) return std::nullopt;
  std::string text = expandTilde(typed);
  std::string existing = "/";
  if (!text.starts_with('/')) {
    std::array<char, 4096> cwd{};
    if (!getcwd(cwd.data(), cwd.size())) return std::nullopt;
    existing = cwd.data();
  }
  // Component by component: the existing part through the host's own resolution, so that
  // ".." after a symbolic link means what it means to the host; the rest on the text.
  std::vector<std::string> missing;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find('/', start), text.size());
    std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!missing.empty()) {
        missing.pop_back();
      } else {
        existing = parentOf(existing);
      }
      continue;
    }
    std::optional<std::string> real;
    if (missing.empty() && isDirectory(existing)) real = realPath(joined(existing, part));
    if (real) {
      existing = *real;
    } else {
      missing.push_back(part);
    }
  }
  bool directory = missing.empty() && isDirectory(existing);
  return ResolvedHostPath{existing, std::move(missing), directory};
}

std::optional<HostPath> dosFormOfHostPath(std::string_view typed, const DriveMap& drives,
                                          TypedNames* typedNames) {
  auto resolved = resolveHostPath(typed);
  if (!resolved) return std::nullopt;
  std::optional<std::string> spelled = dosPathOf(resolved->existing, drives);
  if (!spelled) return std::nullopt;
  return withMissingNames(*spelled, *resolved, typedNames);
}

std::optional<std::string> hostFolderOf(std::string_view typed) {
  // A bare name is a folder of the working directory, as the emulator takes it.
  std::string text = typed.find('/') == std::string_view::npos && !typed.starts_with('~')
                         ? "./" + std::string(typed)
                         : std::string(typed);
  auto resolved = resolveHostPath(text);
  if (!resolved || !resolved->directory) return std::nullopt;
  return resolved->existing;
}

}  // namespace dz::posix
