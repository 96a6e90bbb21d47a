#include "platform/posix/host_path.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/dos_text.h"
#include "platform/posix/host_dos.h"

namespace dz::posix {

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// "." and ".." taken on the text, the way the shell's cd takes them.
std::string lexicallyNormal(std::string_view path) {
  std::string out;
  for (const std::string& name : resolveDots(path, '/')) (out += '/') += name;
  return out.empty() ? "/" : out;
}

// The absolute path of the directory as the user wrote it where that is honest; where a
// symbolic link makes ".." mean something else, the physical path.
std::optional<std::string> absoluteDirectory(const std::string& argument) {
  std::string joined = argument;
  if (argument[0] != '/') {
    auto cwd = hostWorkingDirectory();
    if (!cwd) return std::nullopt;
    joined = *cwd + "/" + argument;
  }
  std::string lexical = lexicallyNormal(joined);
  if (sameFile(lexical, argument)) return lexical;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(argument.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace

std::optional<std::string> bridgeHostDirectory(std::string_view argument) {
  std::string text(argument);
  if (text.find('/') == std::string::npos || !isDirectory(text)) return std::nullopt;
  auto absolute = absoluteDirectory(text);
  if (!absolute) return std::nullopt;
  std::string spelled = dosSpellingOf(*absolute);
  return "Z:\\" + spelled + (spelled.empty() ? "" : "\\");
}

}  // namespace dz::posix
