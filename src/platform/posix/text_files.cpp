#include "platform/host.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/ending_signals.h"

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

constexpr std::string_view kDanglingLink =
    "it is a symbolic link to a file that does not exist; name that file instead";

// Why a file that is there is not written without --force, as --force would then treat it.
std::string refusedWithoutForce(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string(kDanglingLink) : reason(errno);
  }
  if (S_ISDIR(st.st_mode)) return reason(EISDIR);
  if (!S_ISREG(st.st_mode)) return "it exists (--force writes into it)";
  return "it exists (--force replaces it)";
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

namespace {

// The signals that would end the process wait while a file is written and put in place, so
// that none leaves a temporary file or a cut text; a write past the file-size limit fails
// with EFBIG instead of ending the process. Both act as before once the object is gone.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending = posix::endingSignals();
    held_ = pthread_sigmask(SIG_BLOCK, &ending, &before_) == 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &sizeLimit_);
  }
  ~HeldSignals() {
    // A SIGXFSZ of the failed write is not acted on: the failure is reported instead.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGXFSZ)) {
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, SIGXFSZ);
      timespec none{};
      sigtimedwait(&only, nullptr, &none);
    }
    sigaction(SIGXFSZ, &sizeLimit_, nullptr);
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
  struct sigaction sizeLimit_ {};
  bool held_ = false;
};

// The owner and group of the file replaced, where this process may give them; what it could
// not keep, empty when it kept both.
std::string keepOwner(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return "owner and group";
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return "";
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return "";
  if (now.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    return "owner and group";
  }
  return now.st_uid == old.st_uid ? "" : "owner";
}

}  // namespace

bool writeTextFile(const std::string& path, std::string_view text, bool replace,
                   std::string& whyNot) {
  // A file that is replaced stays whole until its successor is: the new text goes into a file
  // beside it, which then takes its name (through a symbolic link, the file it names; the
  // link itself stays). What is not a plain file (a device, a pipe) is written as it is.
  std::string target = path;
  struct stat old {};
  bool existed = false;
  if (replace) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::stat(path.c_str(), &old) != 0) {
      whyNot = kDanglingLink;
      return false;
    }
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    existed = ::stat(target.c_str(), &old) == 0;
  }
  bool replacing = existed && S_ISREG(old.st_mode);
  HeldSignals held;
  std::string written = target;
  int fd = -1;
  if (replacing) {
    written += ".XXXXXX";
    fd = ::mkostemp(written.data(), O_CLOEXEC);
  } else if (existed) {
    // Without a reader a FIFO would hold the open for ever: refused at once instead.
    fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO) {
      whyNot = "nothing reads from it";
      return false;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  }
  if (fd < 0) {
    whyNot = errno == EEXIST && !replace ? refusedWithoutForce(target) : reason(errno);
    return false;
  }
  // A cut settings text would still read as one, and import what it holds: a file this call
  // created goes again when it could not be written whole.
  int error = writeAllOf(fd, text);
  std::string notKept;
  if (error == 0 && replacing) {
    notKept = keepOwner(fd, old);
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fsync(fd) != 0) error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && replacing && ::rename(written.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) {
    if (!notKept.empty()) whyNot = "written, but its " + notKept + " could not be kept";
    return true;
  }
  whyNot = reason(error);
  if (!existed || replacing) ::unlink(written.c_str());
  return false;
}

bool sameHostFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dz::host
