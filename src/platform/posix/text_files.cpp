#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dz::host {

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

// 0 once all of `text` is written, else the error.
int writeAllOf(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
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
  // A file that is replaced stays whole until its successor is: the new text goes into a file
  // beside it, which then takes its name (through a symbolic link, the file it names). What is
  // not a plain file (a device, a pipe) is written as it is.
  std::string target = path;
  struct stat old {};
  bool existed = false;
  if (replace) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    existed = ::stat(target.c_str(), &old) == 0;
  }
  bool replacing = existed && S_ISREG(old.st_mode);
  std::string written = target;
  int fd = -1;
  if (replacing) {
    written += ".XXXXXX";
    fd = ::mkostemp(written.data(), O_CLOEXEC);
  } else {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (replace ? O_TRUNC : O_EXCL);
    fd = ::open(target.c_str(), flags, 0644);
  }
  if (fd < 0) {
    whyNot = errno == EEXIST ? "it exists (--force replaces it)" : reason(errno);
    return false;
  }
  // A cut settings text would still read as one, and import what it holds: a file this call
  // created goes again when it could not be written whole.
  int error = writeAllOf(fd, text);
  if (error == 0 && replacing && (::fchmod(fd, old.st_mode & 07777) != 0 || ::fsync(fd) != 0)) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && replacing && ::rename(written.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) return true;
  whyNot = reason(error);
  if (replacing || !existed) ::unlink(written.c_str());
  return false;
}

bool sameHostFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dz::host
