#include "platform/posix/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz::posix {

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

std::optional<std::string> readTextFile(const std::string& path, std::string& whyNot) {
  int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    whyNot = reason(errno);
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whyNot = reason(errno);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > kTextFileLimit) {
      whyNot = "larger than a settings file can be";
      break;
    }
  }
  if (fd != STDIN_FILENO) ::close(fd);
  if (!whyNot.empty()) return std::nullopt;
  return text;
}

bool writeTextFile(const std::string& path, std::string_view text, bool replace,
                   std::string& whyNot) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (replace ? O_TRUNC : O_EXCL);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    whyNot = errno == EEXIST ? "it exists (--force replaces it)" : reason(errno);
    return false;
  }
  // A cut settings text would still read as one, and import what it holds: a file this call
  // created goes again when it could not be written whole.
  auto failed = [&](int error) {
    whyNot = reason(error);
    if (!replace) ::unlink(path.c_str());
    return false;
  };
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : EIO;
      ::close(fd);
      return failed(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return failed(errno);
  return true;
}

bool sameHostFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dz::posix
