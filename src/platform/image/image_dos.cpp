#include "platform/image/image_dos.h"

#include <algorithm>
#include <array>

#include "platform/dos_text.h"

namespace dz::image {

namespace {

// Far beyond any TOLVANE program file (a .COM file is at most 64 KB): a larger file is not
// walked, so that a hostile size cannot make the chain's walk endless.
constexpr std::uint32_t kLargestFile = 16u << 20;

// Beyond any disk image; only a host that reads past every end would reach it.
constexpr std::uint64_t kMostProbed = std::uint64_t{1} << 44;

// The image file open on the host, read whole or not at all.
class HostBytes final : public ImageBytes {
 public:
  HostBytes(Dos& host, int handle) : host_(host), handle_(handle) {
    size_ = host.fileSize(handle).value_or(0);
    if (size_ == 0) size_ = probeSize();
  }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > size_ || into.size() > size_ - offset) return false;
    if (!host_.seekFar(handle_, offset)) return false;
    TransferResult r = host_.read(handle_, into);
    return r.error == dos_error::kNone && r.count == into.size();
  }

 private:
  // A host that cannot tell a file's size still reads: the last offset that gives a byte.
  std::uint64_t probeSize() {
    auto readsAt = [&](std::uint64_t offset) {
      std::array<std::uint8_t, 1> byte{};
      if (!host_.seekFar(handle_, offset)) return false;
      TransferResult r = host_.read(handle_, byte);
      return r.error == dos_error::kNone && r.count == 1;
    };
    if (!readsAt(0)) return 0;
    std::uint64_t low = 0;
    std::uint64_t high = 1;
    while (high < kMostProbed && readsAt(high)) {
      low = high;
      high *= 2;
    }
    while (high - low > 1) {
      std::uint64_t middle = low + (high - low) / 2;
      (readsAt(middle) ? low : high) = middle;
    }
    return low + 1;
  }

  Dos& host_;
  int handle_;
  std::uint64_t size_ = 0;
};

std::string openFailure(std::uint16_t error) {
  switch (error) {
    case dos_error::kNotFound:
      return "no such file";
    case dos_error::kAccessDenied:
      return "access denied (a running emulator may hold it)";
    case dos_error::kTooManyOpen:
      return "too many files open";
    default:
      return "error " + std::to_string(error);
  }
}

std::string inUse(const std::string& image, const std::string& holder) {
  return image + " is in use by " + (holder.empty() ? "another program" : holder);
}

bool isFloppyDisk(const Disk& disk) {
  return !disk.partitioned && disk.volumes.size() == 1 && disk.volumes[0].floppy;
}

}  // namespace

struct ImageDos::Mounted {
  std::string name;
  std::string dosPath;
  Disk disk;
  // Identities the image file has had: a replaced image gives its files other identities.
  std::vector<FileIdentity> identities;
};

struct ImageDos::File {
  int host = -1;
  std::size_t image = 0;
  OpenMode mode = OpenMode::Read;
  Volume volume;
  Entry entry;
  std::vector<std::uint32_t> chain;
  std::uint32_t position = 0;
  bool seekFailed = false;
  bool vetted = false;      // no other file shares the chain
  bool hostWrites = false;  // the image file is open for writing
  FileIdentity hostIdentity;
  std::string path;
};

ImageDos::ImageDos(Dos& host, bool readOnly) : host_(host), readOnly_(readOnly) {}

ImageDos::~ImageDos() {
  for (const auto& [handle, file] : files_) (void)host_.close(file->host);
  for (const auto& [handle, host] : hostHandles_) (void)host_.close(host);
}

std::unique_ptr<ImageDos> ImageDos::mount(Dos& host, const std::vector<ImageRequest>& images,
                                          bool readOnly, std::string& why, int& status) {
  std::unique_ptr<ImageDos> dos(new ImageDos(host, readOnly));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const ImageRequest& request = images[i];
    Mounted mounted;
    mounted.name = request.name;
    std::optional<HostPath> path = host.hostPath(request.name);
    if (!path && request.name.find('/') == std::string::npos)
      path = host.hostPath("./" + request.name);
    mounted.dosPath = path ? path->dosPath : request.name;
    OpenResult file = host.open(mounted.dosPath, OpenMode::Read);
    if (file.error != dos_error::kNone) {
      why = request.name + ": cannot open the image: " + openFailure(file.error);
      status = file.error;
      return nullptr;
    }
    mounted.identities.push_back(file.identity);
    HostBytes bytes(host, file.handle);
    std::optional<Disk> disk = readDisk(bytes, why);
    std::optional<std::string> holder =
        disk && !readOnly ? host.lockHolder(file.handle) : std::nullopt;
    (void)host.close(file.handle);
    if (!disk) {
      why = request.name + ": " + why;
      status = kUnreadable;
      return nullptr;
    }
    if (holder) {
      why = inUse(request.name, *holder) +
            ", which may hold its own copy of what the image holds: close the emulator first, "
            "or give --read-only to look at it without saving";
      status = dos_error::kAccessDenied;
      return nullptr;
    }
    mounted.disk = std::move(*disk);
    dos->images_.push_back(std::move(mounted));
  }
  // Letters in the order DOS gives them: floppies A: and B:; then the first primary partition
  // of each disk, the logical drives of each, and the other primary partitions. A letter
  // given for an image goes to its first volume, and only that one is a drive.
  std::vector<std::pair<std::size_t, const Volume*>> firsts, logicals, others, floppies;
  auto given = [&](char letter) {
    return std::any_of(dos->drives_.begin(), dos->drives_.end(),
                       [&](const Drive& d) { return d.letter == letter; });
  };
  // A drive the host has already (a folder mounted as a drive) keeps its letter.
  auto used = [&](char letter) {
    return given(letter) || host.currentDirectory(static_cast<std::uint8_t>(letter - '@'));
  };
  auto add = [&](char letter, std::size_t image, const Volume& v) {
    dos->drives_.push_back({letter, image, v.start, v.where + ", " + std::string(v.kindName())});
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Disk& disk = dos->images_[i].disk;
    if (images[i].letter) {
      char letter = dosUpper(*images[i].letter);
      if (letter < 'A' || letter > 'Y' || given(letter)) {
        why = images[i].name + ": drive " + std::string(1, letter) + ": cannot be given to it";
        status = 1;
        return nullptr;
      }
      add(letter, i, disk.volumes[0]);
    } else if (isFloppyDisk(disk)) {
      floppies.emplace_back(i, &disk.volumes[0]);
    } else {
      bool first = true;
      for (const Volume& v : disk.volumes) {
        auto& group = !v.primary ? logicals : first ? firsts : others;
        if (v.primary) first = false;
        group.emplace_back(i, &v);
      }
    }
  }
  auto give = [&](const std::vector<std::pair<std::size_t, const Volume*>>& group, char from,
                  char last) {
    for (const auto& [image, volume] : group) {
      char letter = from;
      while (letter <= last && used(letter)) ++letter;
      if (letter > last) {
        why = images[image].name + ": no drive letter is left for its " + volume->where;
        status = 1;
        return false;
      }
      add(letter, image, *volume);
    }
    return true;
  };
  // Z: is the host's.
  if (!give(floppies, 'A', 'B') || !give(firsts, 'C', 'Y') || !give(logicals, 'C', 'Y') ||
      !give(others, 'C', 'Y')) {
    return nullptr;
  }
  std::sort(dos->drives_.begin(), dos->drives_.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  for (const Drive& d : dos->drives_) {
    if (d.image == 0 && d.start == dos->images_[0].disk.volumes[0].start) dos->current_ = d.letter;
  }
  return dos;
}

void ImageDos::complain(std::string text) {
  if (std::find(complaints_.begin(), complaints_.end(), text) == complaints_.end()) {
    complaints_.push_back(std::move(text));
  }
}

const Drive* ImageDos::driveOf(std::string_view path) const {
  if (path.size() < 2 || path[1] != ':') return nullptr;
  char letter = dosUpper(path[0]);
  auto it = std::find_if(drives_.begin(), drives_.end(),
                         [&](const Drive& d) { return d.letter == letter; });
  return it == drives_.end() ? nullptr : &*it;
}

std::uint8_t ImageDos::currentDrive() {
  if (drives_.empty()) return host_.currentDrive();
  return static_cast<std::uint8_t>(current_ - '@');
}

std::optional<std::string> ImageDos::currentDirectory(std::uint8_t drive) {
  for (const Drive& d : drives_) {
    if (d.letter - '@' == drive) return std::string();
  }
  return host_.currentDirectory(drive);
}

std::optional<std::string> ImageDos::imageOf(std::string_view dosPath) const {
  const Drive* drive = driveOf(dosPath);
  if (!drive) return std::nullopt;
  return images_[drive->image].name;
}

std::optional<std::string> ImageDos::describe(std::string_view dosPath) const {
  const Drive* drive = driveOf(dosPath);
  if (!drive) return std::nullopt;
  const Mounted& image = images_[drive->image];
  return "in " + image.name + ", a " + image.disk.format + ": " + drive->where +
         (readOnly_ ? ", read only" : "");
}

std::string ImageDos::describeDrives() const {
  constexpr std::string_view kLabel = "  images    ";
  std::string text;
  for (const Drive& d : drives_) {
    const Mounted& image = images_[d.image];
    text += text.empty() ? kLabel : std::string(kLabel.size(), ' ');
    text += std::string(1, d.letter) + ": " + image.name + ", a " + image.disk.format + ": " +
            d.where + (readOnly_ ? ", read only" : "") + "\n";
  }
  return text;
}

std::string ImageDos::hostName(std::string_view dosPath) {
  return driveOf(dosPath) ? std::string(dosPath) : host_.hostName(dosPath);
}

bool ImageDos::canOpenForWriting(std::string_view path) {
  if (readOnly_) return false;
  const Drive* drive = driveOf(path);
  if (!drive) return host_.canOpenForWriting(path);
  if (!host_.canOpenForWriting(images_[drive->image].dosPath)) return false;
  // An advance notice only, as a save asks everything again: what the last open of the file
  // found, where it has been opened; before that, the image file's answer, as a lock was
  // asked of it at the mount.
  if (!lastOpened_ || lastOpened_->path != dosUpper(path)) return true;
  return lastOpened_->writable;
}

OpenResult ImageDos::open(std::string_view path, OpenMode mode) {
  if (const Drive* drive = driveOf(path)) return openInImage(*drive, path, mode);
  if (writesFile(mode) && readOnly_) return {-1, dos_error::kAccessDenied};
  OpenResult file = host_.open(path, mode);
  if (file.error != dos_error::kNone) return file;
  int handle = nextHandle_++;
  hostHandles_[handle] = file.handle;
  return {handle, dos_error::kNone, file.identity};
}

OpenResult ImageDos::openInImage(const Drive& drive, std::string_view path, OpenMode mode) {
  Mounted& image = images_[drive.image];
  std::string shown = std::string(path) + " in " + image.name;
  if (writesFile(mode) && readOnly_) return {-1, dos_error::kAccessDenied};
  // Read only until something is written: a handle that writes is flushed when it closes,
  // and most opens only read.
  if (writesFile(mode) && !host_.canOpenForWriting(image.dosPath)) {
    return {-1, dos_error::kAccessDenied};
  }
  OpenResult opened = host_.open(image.dosPath, OpenMode::Read);
  if (opened.error != dos_error::kNone) return opened;
  auto fail = [&](std::uint16_t error, std::string complaint = {}) {
    (void)host_.close(opened.handle);
    if (!complaint.empty()) complain(std::move(complaint));
    return OpenResult{-1, error};
  };
  auto generation = std::find(image.identities.begin(), image.identities.end(), opened.identity);
  if (generation == image.identities.end()) {
    generation = image.identities.insert(image.identities.end(), opened.identity);
  }
  std::uint64_t replaced = static_cast<std::uint64_t>(generation - image.identities.begin());
  if (writesFile(mode)) {
    if (std::optional<std::string> holder = host_.lockHolder(opened.handle)) {
      return fail(dos_error::kAccessDenied, inUse(image.name, *holder) +
                                                ": nothing was written to it; close the emulator "
                                                "first");
    }
  }
  HostBytes bytes(host_, opened.handle);
  std::string why;
  std::optional<Disk> disk = readDisk(bytes, why);
  if (!disk) return fail(kUnreadable, image.name + ": " + why);
  auto volume = std::find_if(disk->volumes.begin(), disk->volumes.end(),
                             [&](const Volume& v) { return v.start == drive.start; });
  if (volume == disk->volumes.end()) {
    return fail(kUnreadable, image.name + ": its " + drive.where + " is gone");
  }
  FatReader reader(bytes, *volume);
  std::vector<std::string> names = resolveDots(path.substr(2), '\\');
  std::optional<Entry> entry = reader.find(names, why);
  if (!entry) {
    if (why.empty()) return fail(dos_error::kNotFound);
    return fail(kUnreadable, shown + ": " + why + "; nothing was written");
  }
  if (entry->directory() || names.empty()) return fail(dos_error::kAccessDenied);
  if (writesFile(mode) && entry->readOnly()) return fail(dos_error::kAccessDenied);
  if (entry->size > kLargestFile) {
    return fail(kUnreadable, shown + " is " + std::to_string(entry->size) +
                                 " bytes long, more than a program file of DOS can be");
  }
  std::optional<std::vector<std::uint32_t>> chain =
      reader.fileChain(entry->firstCluster, entry->size, why);
  if (!chain) {
    return fail(kUnreadable, shown + " has " + why + ": nothing was written to the image");
  }
  auto file = std::make_unique<File>();
  file->host = opened.handle;
  file->hostIdentity = opened.identity;
  file->image = drive.image;
  file->mode = mode;
  file->volume = *volume;
  file->entry = *entry;
  file->chain = std::move(*chain);
  file->path = std::move(shown);
  std::uint64_t volumeKey =
      replaced << 32 | std::uint64_t{drive.image} << 16 | static_cast<std::uint64_t>(drive.letter);
  FileIdentity identity(volumeKey, entry->firstCluster, entry->size);
  lastOpened_ = LastOpened{dosUpper(path), !entry->readOnly() && !host_.lockHolder(opened.handle)};
  int handle = nextHandle_++;
  files_[handle] = std::move(file);
  return {handle, dos_error::kNone, identity};
}

void ImageDos::seek(int handle, std::uint32_t offset) {
  (void)seekFar(handle, offset);
}

bool ImageDos::seekFar(int handle, std::uint64_t offset) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.seekFar(host->second, offset);
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return false;
  File& file = *it->second;
  // A FAT file is at most 4 GiB - 1 bytes long.
  file.seekFailed = offset > 0xFFFFFFFFu;
  if (!file.seekFailed) file.position = static_cast<std::uint32_t>(offset);
  return !file.seekFailed;
}

// Moves `count` bytes from the file's position through its clusters, a piece for each
// cluster, each at its own offset in the image.
template <typename Move>
TransferResult ImageDos::inChain(File& file, std::size_t count, Move move) {
  std::uint32_t clusterBytes = file.volume.clusterBytes();
  std::size_t done = 0;
  while (done < count) {
    std::uint32_t at = file.position;
    std::uint32_t within = at % clusterBytes;
    std::size_t piece = std::min<std::size_t>(count - done, clusterBytes - within);
    std::uint64_t offset = file.volume.clusterStart(file.chain[at / clusterBytes]) + within;
    if (!host_.seekFar(file.host, offset)) return {done, dos_error::kSeekError};
    TransferResult r = move(done, piece);
    done += r.count;
    file.position += static_cast<std::uint32_t>(r.count);
    if (r.error != dos_error::kNone || r.count != piece) return {done, r.error};
  }
  return {done, dos_error::kNone};
}

TransferResult ImageDos::read(int handle, std::span<std::uint8_t> into) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.read(host->second, into);
  }
  auto it = files_.find(handle);
  if (it == files_.end() || !readsFile(it->second->mode)) return {0, dos_error::kInvalidHandle};
  File& file = *it->second;
  if (file.seekFailed) return {0, dos_error::kSeekError};
  std::size_t count = file.position >= file.entry.size
                          ? 0
                          : std::min<std::size_t>(into.size(), file.entry.size - file.position);
  return inChain(file, count, [&](std::size_t done, std::size_t piece) {
    return host_.read(file.host, into.subspan(done, piece));
  });
}

TransferResult ImageDos::write(int handle, std::span<const std::uint8_t> from) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.write(host->second, from);
  }
  auto it = files_.find(handle);
  if (it == files_.end() || !writesFile(it->second->mode)) return {0, dos_error::kInvalidHandle};
  File& file = *it->second;
  if (file.seekFailed) return {0, dos_error::kSeekError};
  // In place only, as on the host: nothing that would reach past the end.
  if (std::uint64_t{file.position} + from.size() > file.entry.size) return {0, dos_error::kNone};
  if (!file.hostWrites) {
    OpenResult writing = host_.open(images_[file.image].dosPath, OpenMode::ReadWrite);
    if (writing.error != dos_error::kNone) return {0, writing.error};
    if (writing.identity != file.hostIdentity) {
      (void)host_.close(writing.handle);
      complain(images_[file.image].name + " was replaced while it was open: nothing was written");
      return {0, dos_error::kNone};
    }
    (void)host_.close(file.host);
    file.host = writing.handle;
    file.hostWrites = true;
  }
  // An emulator started since the open holds its own picture of the volume.
  if (std::optional<std::string> holder = host_.lockHolder(file.host)) {
    complain(inUse(images_[file.image].name, *holder) +
             ": nothing was written to it; close the emulator first");
    return {0, dos_error::kAccessDenied};
  }
  // The directory entry must still name this file, with this chain and size.
  std::array<std::uint8_t, 32> raw{};
  HostBytes bytes(host_, file.host);
  std::optional<Entry> now =
      bytes.read(file.entry.at, raw) ? decodeEntry(raw, file.entry.at) : std::nullopt;
  if (now && file.volume.kind != FatKind::Fat32) now->firstCluster &= 0xFFFF;
  if (!now || now->name != file.entry.name || now->firstCluster != file.entry.firstCluster ||
      now->size != file.entry.size) {
    complain(file.path + " changed in the image while it was open: nothing more was written");
    return {0, dos_error::kNone};
  }
  // Before the first write, the whole volume: another file that begins in the chain, or
  // whose chain runs into it, would be written too. This reads every directory and the FAT,
  // so it waits until something is to be written.
  if (!file.vetted && !file.chain.empty()) {
    FatReader reader(bytes, file.volume);
    std::string why;
    std::optional<bool> shared = reader.shared(file.chain, file.entry.at, why);
    if (!shared) {
      complain(images_[file.image].name + ": " + why + "; nothing was written");
      return {0, kUnreadable};
    }
    if (*shared) {
      complain(file.path +
               " shares clusters with another file (a cross-link): nothing was "
               "written to the image");
      return {0, kUnreadable};
    }
  }
  file.vetted = true;
  TransferResult moved = inChain(file, from.size(), [&](std::size_t done, std::size_t piece) {
    return host_.write(file.host, from.subspan(done, piece));
  });
  if (moved.error != dos_error::kNone || moved.count != from.size()) return moved;
  // Each write reaches the image file's disk before the next: an emulator started meanwhile
  // reads what was written.
  if (std::uint16_t failed = host_.flush(file.host); failed != dos_error::kNone) {
    return {0, failed};
  }
  return moved;
}

std::uint16_t ImageDos::flush(int handle) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.flush(host->second);
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::kInvalidHandle;
  return it->second->hostWrites ? host_.flush(it->second->host) : dos_error::kNone;
}

std::uint16_t ImageDos::close(int handle) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    int h = host->second;
    hostHandles_.erase(host);
    return host_.close(h);
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::kInvalidHandle;
  int h = it->second->host;
  bool written = it->second->hostWrites;
  files_.erase(it);
  std::uint16_t failed = host_.close(h);
  return written ? failed : dos_error::kNone;
}

std::optional<std::uint64_t> ImageDos::fileSize(int handle) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.fileSize(host->second);
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return std::nullopt;
  return it->second->entry.size;
}

std::optional<std::string> ImageDos::lockHolder(int handle) {
  if (auto host = hostHandles_.find(handle); host != hostHandles_.end()) {
    return host_.lockHolder(host->second);
  }
  auto it = files_.find(handle);
  if (it == files_.end()) return std::nullopt;
  return host_.lockHolder(it->second->host);
}

std::vector<std::string> ImageDos::findNamed(std::string_view name) {
  std::vector<std::string> found;
  for (const Drive& drive : drives_) {
    Mounted& image = images_[drive.image];
    OpenResult opened = host_.open(image.dosPath, OpenMode::Read);
    if (opened.error != dos_error::kNone) continue;
    HostBytes bytes(host_, opened.handle);
    std::string why;
    if (std::optional<Disk> disk = readDisk(bytes, why)) {
      for (const Volume& v : disk->volumes) {
        if (v.start != drive.start) continue;
        FatReader reader(bytes, v);
        for (const std::string& path : reader.findNamed(name)) {
          found.push_back(std::string(1, drive.letter) + ":\\" + path);
        }
      }
    }
    (void)host_.close(opened.handle);
  }
  return found;
}

}  // namespace dz::image
