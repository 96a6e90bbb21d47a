// tlsample [--force] VERSION DIR: writes DIR/TL.COM, a sample TOLVANE program file of that
// version. An existing file is replaced only with --force.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sample_file.h"

namespace {

std::string usage() {
  return "Usage: tlsample [--force] VERSION DIR\n"
         "Writes DIR/TL.COM, a harmless sample TOLVANE program file of VERSION, and prints\n"
         "its path. An existing file is kept unless --force.\n"
         "VERSION is one of " +
         dz::versionList() + ".\n";
}

int usageError(const std::string& why) {
  std::fprintf(stderr, "tlsample: %s\n%s", why.c_str(), usage().c_str());
  return 2;
}

#ifdef _WIN32
// Bytes as they are, in a handle that no child inherits.
constexpr int kPlainFile = O_BINARY | O_NOINHERIT;
#else
constexpr int kPlainFile = O_CLOEXEC;
#endif

// As much of the rest as one call can take.
auto chunk(std::size_t left) {
#ifdef _WIN32
  return static_cast<unsigned>(std::min<std::size_t>(left, 1u << 30));
#else
  return left;
#endif
}

// Writes the whole file; the errno of the failure, or 0.
int writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool force) {
  int flags = O_WRONLY | O_CREAT | kPlainFile | (force ? O_TRUNC : O_EXCL);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto n = ::write(fd, bytes.data() + done, chunk(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int failure = n < 0 ? errno : EIO;
      ::close(fd);
      if (!force) ::unlink(path.c_str());  // no half sample left behind where there was none
      return failure;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      bool written = std::fputs(usage().c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
      return written ? 0 : 1;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + std::string(arg) + "'");
    } else {
      operands.emplace_back(arg);
    }
  }
  if (operands.size() < 2) return usageError("VERSION and DIR are needed");
  if (operands.size() > 2) return usageError("unexpected argument '" + operands[2] + "'");
  auto file = dz::sample::buildSampleFile(operands[0]);
  if (!file) return usageError("unknown version '" + operands[0] + "'");

  // "dir/" names the same directory; the path printed should not show "dir//TL.COM".
  std::string directory = operands[1];
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::string path = (directory == "/" ? "" : directory) + "/TL.COM";
  if (int failure = writeFile(path, *file, force)) {
    if (failure == EEXIST) {
      std::fprintf(stderr, "tlsample: %s already exists; --force replaces it\n", path.c_str());
    } else {
      std::fprintf(stderr, "tlsample: cannot write %s: %s\n", path.c_str(), std::strerror(failure));
    }
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
