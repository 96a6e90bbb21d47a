#include "platform/posix/host_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/host_path.h"

namespace dz::posix {

namespace {

struct ErrorClass {
  int hostErrno;
  std::uint16_t dosError;
};

// ENXIO is what opening a FIFO without a reader for writing gives: a file that is not a
// regular file, refused like the others.
constexpr std::array<ErrorClass, 14> kErrorClasses = {{
    {ENOENT, dos_error::kNotFound},
    {ENOTDIR, dos_error::kNotFound},
    {ENAMETOOLONG, dos_error::kNotFound},
    {ELOOP, dos_error::kNotFound},
    {EACCES, dos_error::kAccessDenied},
    {EPERM, dos_error::kAccessDenied},
    {EROFS, dos_error::kAccessDenied},
    {EISDIR, dos_error::kAccessDenied},
    {ETXTBSY, dos_error::kAccessDenied},
    {EBUSY, dos_error::kAccessDenied},
    {ENXIO, dos_error::kAccessDenied},
    {EMFILE, dos_error::kTooManyOpen},
    {ENFILE, dos_error::kTooManyOpen},
    {0, dos_error::kNone},
}};

std::string joinHost(const std::string& directory, std::string_view name) {
  return (directory == "/" ? "" : directory) + "/" + std::string(name);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One DOS component in a host directory. A directory that may be searched but not listed
// can only be asked for the name as written and in lower case.
std::optional<std::string> findInDirectory(const std::string& directory, std::string_view dosName,
                                           DirectoryListings* listings) {
  if (auto names = listings ? listings->list(directory) : listDirectory(directory)) {
    auto host = DirectorySpelling::hostNameIn(*names, dosName);
    if (!host) return std::nullopt;
    return joinHost(directory, *host);
  }
  std::string lower(dosName);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; });
  for (const std::string& name : {std::string(dosName), lower}) {
    if (exists(joinHost(directory, name))) return joinHost(directory, name);
  }
  return std::nullopt;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int openRetrying(const std::string& path, int flags) {
  for (;;) {
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Moves the whole span in as few calls as the host allows; a signal only delays it.
template <typename Call>
TransferResult transfer(std::size_t size, Call call) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = call(done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {done, dosErrorOf(errno)};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return {done, dos_error::kNone};
}

// The settings may not have reached the disk unless this succeeds.
int flushToDisk(int fd) {
#ifdef F_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  for (;;) {
    if (fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

std::uint64_t nanosecondsOf(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(t.tv_nsec);
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// When the file was made, in nanoseconds; 0 where the host or its file system does not say.
std::uint64_t birthTimeOf(int fd) {
#if defined(__linux__) && defined(STATX_BTIME)
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
    return static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1'000'000'000u + sx.stx_btime.tv_nsec;
  }
#else
  (void)fd;
#endif
  return 0;
}

std::string processName(const std::string& pid) {
  std::string name;
  if (FILE* comm = std::fopen(("/proc/" + pid + "/comm").c_str(), "r")) {
    std::array<char, 64> line{};
    if (std::fgets(line.data(), static_cast<int>(line.size()), comm)) name = line.data();
    std::fclose(comm);
  }
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return "process " + pid + (name.empty() ? "" : " (" + name + ")");
}

bool holdsLock(const std::string& fdinfo) {
  FILE* info = std::fopen(fdinfo.c_str(), "r");
  if (!info) return false;
  std::array<char, 256> line{};
  bool found = false;
  while (!found && std::fgets(line.data(), static_cast<int>(line.size()), info)) {
    found = std::string_view(line.data()).starts_with("lock:");
  }
  std::fclose(info);
  return found;
}

// Who holds a lock on the file. A lock of an open file description (QEMU's kind) names no
// process; on Linux the process is found by its descriptors that lock the same file.
std::string lockingProcess(pid_t pid, dev_t device, ino_t inode) {
  if (pid > 0) return processName(std::to_string(pid));
  DIR* proc = opendir("/proc");
  if (!proc) return "";
  std::string holder;
  while (dirent* process = readdir(proc)) {
    std::string id = process->d_name;
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string fds = "/proc/" + id + "/fd";
    DIR* fdDir = opendir(fds.c_str());
    if (!fdDir) continue;
    while (dirent* fd = readdir(fdDir)) {
      struct stat st {};
      if (fd->d_name[0] == '.' || ::stat((fds + "/" + fd->d_name).c_str(), &st) != 0) continue;
      if (st.st_dev != device || st.st_ino != inode) continue;
      if (holdsLock("/proc/" + id + "/fdinfo/" + fd->d_name)) holder = processName(id);
      if (!holder.empty()) break;
    }
    closedir(fdDir);
    if (!holder.empty()) break;
  }
  closedir(proc);
  return holder;
}

}  // namespace

std::optional<std::vector<std::string>> listDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

std::uint16_t dosErrorOf(int hostErrno) {
  for (const ErrorClass& c : kErrorClasses) {
    if (c.hostErrno == hostErrno) return c.dosError;
  }
  // Unexpected, and shown as such; kept below 256 and never 0, and never one of the
  // program's own statuses (100 unknown version, 101 short transfer, 102 file replaced), whose
  // messages and hints would then be shown for a failed open.
  bool own = hostErrno >= 100 && hostErrno <= 102;
  return static_cast<std::uint16_t>(hostErrno > 0 && hostErrno < 256 && !own ? hostErrno : 255);
}

std::optional<std::string> physicalWorkingDirectory() {
  std::array<char, 4096> buffer{};
  if (!getcwd(buffer.data(), buffer.size())) return std::nullopt;
  return std::string(buffer.data());
}

std::optional<std::string> hostWorkingDirectory() {
  std::array<char, 4096> buffer{};
  if (!getcwd(buffer.data(), buffer.size())) return std::nullopt;
  std::string physical = buffer.data();
  const char* pwd = std::getenv("PWD");
  if (pwd && pwd[0] == '/') {
    std::vector<std::string> parts = split(pwd, '/');
    bool plain = std::none_of(parts.begin(), parts.end(),
                              [](const std::string& p) { return p == "." || p == ".."; });
    if (plain && sameFile(pwd, physical)) return std::string(pwd);
  }
  return physical;
}

std::optional<std::vector<std::string>> DirectoryListings::list(const std::string& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return listDirectory(path);
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  auto it = kept_.find(path);
  if (it != kept_.end() && it->second.device == before.st_dev &&
      it->second.inode == before.st_ino && same(it->second.modified, before.st_mtim) &&
      same(it->second.changed, before.st_ctim)) {
    return it->second.names;
  }
  auto names = listDirectory(path);
  if (!names) return names;
  // Far longer than a tick of the clock that stamps file times (a few milliseconds).
  constexpr long long kSettledNs = 100'000'000;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  auto ns = [](const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  if (ns(before.st_mtim) + kSettledNs < ns(now) && ns(before.st_ctim) + kSettledNs < ns(now)) {
    kept_[path] = {before.st_dev, before.st_ino, before.st_mtim, before.st_ctim, *names};
  } else {
    kept_.erase(path);
  }
  return names;
}

namespace {

// The names of `path` below `root`; nothing when `root` does not hold it.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
  if (root == "/") return path;
  if (!path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return rest;
}

}  // namespace

std::string dosSpellingOf(std::string_view absoluteHostPath, DirectoryListings* listings,
                          std::string_view root) {
  std::string directory(root);
  std::string spelled;
  for (const std::string& name : split(below(absoluteHostPath, root).value_or(""), '/')) {
    auto names = listings ? listings->list(directory) : listDirectory(directory);
    // An unlistable directory is spelled as if the name were alone in it.
    if (!names || std::find(names->begin(), names->end(), name) == names->end()) {
      names = std::vector<std::string>{name};
    }
    if (!spelled.empty()) spelled += '\\';
    spelled += DirectorySpelling::dosNameIn(*names, name).value_or(dosUpper(name));
    directory = joinHost(directory, name);
  }
  return spelled;
}

std::optional<std::string> driveRootOf(const DriveMap& drives, std::uint8_t drive) {
  if (const MappedDrive* mapped = drives.find(drive)) {
    const HostFolder* folder = std::get_if<HostFolder>(&mapped->backing);
    if (!folder) return std::nullopt;
    return folder->path;
  }
  if (drive == kHostDrive) return std::string("/");
  return std::nullopt;
}

std::optional<std::uint8_t> driveHolding(const DriveMap& drives,
                                         std::string_view absoluteHostPath) {
  std::optional<std::uint8_t> best;
  std::size_t depth = 0;
  for (const MappedDrive& mapped : drives.drives()) {
    const HostFolder* folder = std::get_if<HostFolder>(&mapped.backing);
    if (!folder || !below(absoluteHostPath, folder->path)) continue;
    if (!best || folder->path.size() > depth) {
      best = mapped.drive;
      depth = folder->path.size();
    }
  }
  if (!best && !drives.find(kHostDrive)) best = kHostDrive;
  return best;
}

std::optional<std::string> hostPathOf(std::string_view dosPath, DirectoryListings* listings,
                                      const DriveMap& drives) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
  std::optional<std::uint8_t> drive = driveNumber(dosPath[0]);
  std::optional<std::string> root = drive ? driveRootOf(drives, *drive) : std::nullopt;
  if (!root) return std::nullopt;
  std::vector<std::string> parts = resolveDots(dosPath.substr(2), '\\');
  std::string host = *root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto next = findInDirectory(host, parts[i], listings);
    if (!next) return std::nullopt;
    if (i + 1 < parts.size() && !isDirectory(*next)) return std::nullopt;
    host = *next;
  }
  return host;
}

std::optional<std::string> hostNameOf(std::string_view dosPath, const DriveMap& drives,
                                      const TypedNames& typed) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
  std::optional<std::uint8_t> drive = driveNumber(dosPath[0]);
  std::optional<std::string> host = drive ? driveRootOf(drives, *drive) : std::nullopt;
  if (!host) return std::nullopt;
  std::string dos = dosUpper(dosPath.substr(0, 2));
  bool missing = false;
  for (const std::string& part : resolveDots(dosPath.substr(2), '\\')) {
    dos += "\\" + dosUpper(part);
    auto found = missing ? std::nullopt : findInDirectory(*host, part, nullptr);
    if (found) {
      *host = *found;
      continue;
    }
    missing = true;
    auto name = typed.find(dos);
    *host = joinHost(*host, name == typed.end() ? part : name->second);
  }
  return host;
}

std::optional<std::string> dosPathOf(std::string_view absoluteHostPath, const DriveMap& drives,
                                     DirectoryListings* listings) {
  std::optional<std::uint8_t> drive = driveHolding(drives, absoluteHostPath);
  if (!drive) return std::nullopt;
  std::string root = driveRootOf(drives, *drive).value_or("/");
  return std::string(1, driveLetter(*drive)) + ":\\" +
         dosSpellingOf(absoluteHostPath, listings, root);
}

HostDos::~HostDos() {
  for (const auto& [fd, mode] : handles_) ::close(fd);
  if (holding_) pthread_sigmask(SIG_SETMASK, &unheld_, nullptr);
}

void HostDos::holdEndingSignals() {
  if (holding_) return;
  sigset_t ending = endingSignals();
  holding_ = pthread_sigmask(SIG_BLOCK, &ending, &unheld_) == 0;
}

std::uint8_t HostDos::currentDrive() {
  if (drives_.empty()) return kHostDrive;
  std::optional<std::string> cwd = physicalWorkingDirectory();
  return cwd ? driveHolding(drives_, *cwd).value_or(kHostDrive) : kHostDrive;
}

std::optional<std::string> HostDos::currentDirectory(std::uint8_t drive) {
  // Drives are counted from 1: a 0 comes only from a path such as "@:", which names no drive.
  std::optional<std::string> root = driveRootOf(drives_, drive);
  if (!root) return std::nullopt;
  if (*root == "/") {
    auto cwd = hostWorkingDirectory();
    if (!cwd) return std::nullopt;
    return dosSpellingOf(*cwd, &listings_);
  }
  // A mapped drive starts at its root, as a fresh mount does, unless the program runs in it.
  std::optional<std::string> cwd = physicalWorkingDirectory();
  if (!cwd || driveHolding(drives_, *cwd) != drive) return std::string();
  return dosSpellingOf(*cwd, &listings_, *root);
}

std::optional<HostPath> HostDos::hostPath(std::string_view typed) {
  return dosFormOfHostPath(typed, drives_, &typedNames_);
}

std::string HostDos::hostName(std::string_view dosPath) {
  return hostNameOf(dosPath, drives_, typedNames_).value_or(std::string(dosPath));
}

bool HostDos::canOpenForWriting(std::string_view path) {
  auto host = hostPathOf(path, &listings_, drives_);
  if (!host) return false;
  // Asked of the file system without opening the file: an open for writing would change it
  // (a file of an overlay's lower layer is copied up). The answer covers the permissions, a
  // read-only mount and the immutable flag.
  struct stat st {};
  return ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         faccessat(AT_FDCWD, host->c_str(), W_OK, AT_EACCESS) == 0;
}

OpenResult HostDos::open(std::string_view path, OpenMode mode) {
  auto host = hostPathOf(path, &listings_, drives_);
  if (!host) return {-1, dos_error::kNotFound};
  // Never O_CREAT nor O_TRUNC; O_NONBLOCK so that a FIFO cannot hang the program.
  int access = !writesFile(mode) ? O_RDONLY : !readsFile(mode) ? O_WRONLY : O_RDWR;
  int flags = access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = openRetrying(*host, flags);
  if (fd < 0) return {-1, dosErrorOf(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int failure = errno;
    ::close(fd);
    return {-1, dosErrorOf(failure)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {-1, dos_error::kAccessDenied};
  }
  Handle opened{mode, 0, st.st_dev, st.st_ino, birthTimeOf(fd), false};
  if (opened.made == 0) {
    opened.madeByChange = true;
    opened.made = nanosecondsOf(st.st_ctim);
    auto own = ownWrites_.find({st.st_dev, st.st_ino});
    if (own != ownWrites_.end() && sameTime(own->second.changed, st.st_ctim)) {
      opened.made = own->second.stamp;
    }
  }
  handles_[fd] = opened;
  return {fd, dos_error::kNone,
          FileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       opened.made)};
}

void HostDos::seek(int handle, std::uint32_t offset) {
  (void)seekFar(handle, offset);
}

bool HostDos::seekFar(int handle, std::uint64_t offset) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  off_t wanted = static_cast<off_t>(offset);
  off_t at = wanted < 0 ? -1 : lseek(handle, wanted, SEEK_SET);
  it->second.seekErrno = at < 0 ? (wanted < 0 ? EINVAL : errno) : at != wanted ? EINVAL : 0;
  return it->second.seekErrno == 0;
}

std::optional<std::uint64_t> HostDos::fileSize(int handle) {
  struct stat st {};
  if (!handles_.count(handle) || fstat(handle, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> HostDos::lockHolder(int handle) {
  if (!handles_.count(handle)) return std::nullopt;
  // Any lock another open file holds on any byte conflicts with a write lock on them all.
  auto conflicting = [&](int command) -> std::optional<pid_t> {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(handle, command, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
    return probe.l_pid;
  };
  std::optional<pid_t> pid;
#ifdef F_OFD_GETLK
  pid = conflicting(F_OFD_GETLK);
#endif
  if (!pid) pid = conflicting(F_GETLK);
  if (!pid) return std::nullopt;
  struct stat st {};
  if (fstat(handle, &st) != 0) return std::string();
  return lockingProcess(*pid, st.st_dev, st.st_ino);
}

TransferResult HostDos::read(int handle, std::span<std::uint8_t> into) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || !readsFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekErrno != 0) return {0, dosErrorOf(it->second.seekErrno)};
  return transfer(into.size(), [&](std::size_t done) {
    return ::read(handle, into.data() + done, into.size() - done);
  });
}

TransferResult HostDos::write(int handle, std::span<const std::uint8_t> from) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || !writesFile(it->second.mode)) return {0, dos_error::kInvalidHandle};
  if (it->second.seekErrno != 0) return {0, dosErrorOf(it->second.seekErrno)};
  // In place only: a block that would reach past the end is not written at all, so a cut
  // TL.COM never grows.
  struct stat st {};
  off_t position = lseek(handle, 0, SEEK_CUR);
  off_t end = position + static_cast<off_t>(from.size());
  if (fstat(handle, &st) != 0 || position < 0 || end > st.st_size) {
    return {0, dos_error::kNone};
  }
  // The kernel would write the bytes below the file-size limit and refuse the rest, leaving
  // the block in part; it is refused whole instead.
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(end) > limit.rlim_cur) {
    return {0, dosErrorOf(EFBIG)};
  }
  it->second.written = true;
  TransferResult moved = transfer(from.size(), [&](std::size_t done) {
    return ::write(handle, from.data() + done, from.size() - done);
  });
  // Another writer that cut the file between the check and the write has had it grown again.
  struct stat after {};
  if (fstat(handle, &after) != 0) {
    moved.error = dosErrorOf(errno);
  } else if (after.st_size != st.st_size) {
    moved.error = dos_error::kSizeChanged;
  } else if (it->second.madeByChange) {
    ownWrites_[{it->second.device, it->second.inode}] = {after.st_ctim, it->second.made};
  }
  return moved;
}

std::uint16_t HostDos::flush(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return dos_error::kInvalidHandle;
  if (!writesFile(it->second.mode)) return dos_error::kNone;
  int failure = flushToDisk(handle);
  return failure ? dosErrorOf(failure) : dos_error::kNone;
}

std::uint16_t HostDos::close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return dos_error::kInvalidHandle;
  // A handle opened for writing that wrote nothing, such as the start's read of the header
  // through the handle a save would use, has nothing to wait for on the disk.
  bool written = it->second.written;
  handles_.erase(it);
  int failure = written ? flushToDisk(handle) : 0;
  // Not retried on EINTR: the descriptor is gone either way.
  if (::close(handle) != 0 && failure == 0 && errno != EINTR) failure = errno;
  return written && failure ? dosErrorOf(failure) : dos_error::kNone;
}

}  // namespace dz::posix
