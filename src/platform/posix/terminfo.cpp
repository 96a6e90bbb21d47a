#include "platform/posix/terminfo.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <array>
#include <string>

// A sanitizer's, where the build has one.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace dz::posix {

namespace {

// Extended capabilities have no table to walk; these are the ones worth keeping: the modified
// editing and cursor keys of xterm-like entries (kDC5 is Ctrl+Delete), and the flags and
// strings that say what the terminal can do beyond the standard set.
bool wantedExtended(const char* capability) {
  if (capability == nullptr) return false;
  std::string_view name(capability);
  constexpr std::array<std::string_view, 11> kModifiedKeys = {
      "kDC", "kIC", "kLFT", "kRIT", "kUP", "kDN", "kHOM", "kEND", "kPRV", "kNXT", "kBEG"};
  constexpr std::array<std::string_view, 19> kOthers = {
      "AX",   "XT",    "Tc", "RGB", "Su", "Sync", "BD", "BE", "PS", "PE",
      "kxIN", "kxOUT", "Ss", "Se",  "Ms", "E3",   "XM", "fd", "fe"};
  if (std::find(kOthers.begin(), kOthers.end(), name) != kOthers.end()) return true;
  for (std::string_view key : kModifiedKeys) {
    if (!name.starts_with(key)) continue;
    std::string_view modifier = name.substr(key.size());
    if (modifier.empty() || (modifier.size() == 1 && modifier[0] >= '2' && modifier[0] <= '7')) {
      return true;
    }
  }
  return false;
}

// tigetstr answers (char*)-1 for a name that is not a string capability, nullptr for one
// that is absent; an entry holds the same two for a cancelled and an absent capability. An
// empty or overlong value is of no use either.
bool present(const char* value) {
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return false;
  std::size_t length = strnlen(value, TerminalDescription::kLongestString + 1);
  return length > 0 && length <= TerminalDescription::kLongestString;
}

// Whether the entry's counts agree with each other, so that its tables can be walked.
bool consistent(const TERMTYPE& type) {
  bool counts = type.num_Booleans >= type.ext_Booleans && type.num_Numbers >= type.ext_Numbers &&
                type.num_Strings >= type.ext_Strings;
  bool tables =
      (type.num_Booleans == 0 || type.Booleans != nullptr) &&
      (type.num_Strings == 0 || type.Strings != nullptr) &&
      (type.ext_Booleans + type.ext_Numbers + type.ext_Strings == 0 || type.ext_Names != nullptr);
  return counts && tables;
}

// Everything from `fd` until its end; false when it gives more than a description can hold or
// takes longer than a sound entry could (a reader caught in a loop).
bool readAll(int fd, std::string& bytes) {
  constexpr std::size_t kMostBytes = 1 << 20;
  constexpr int kPatienceMs = 2000;
  std::array<char, 4096> buffer{};
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    int n = poll(&ready, 1, kPatienceMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
    if (bytes.size() > kMostBytes) return false;
  }
}

template <class Entry>
auto findByName(const std::vector<Entry>& entries, std::string_view name) {
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const Entry& e, std::string_view n) { return e.first < n; });
  return it != entries.end() && it->first == name ? it : entries.end();
}

}  // namespace

TerminalDescription::TerminalDescription(std::map<std::string, std::string, std::less<>> strings,
                                         std::set<std::string, std::less<>> flags,
                                         std::map<std::string, int, std::less<>> numbers)
    : found_(true),
      strings_(strings.begin(), strings.end()),
      flags_(flags.begin(), flags.end()),
      numbers_(numbers.begin(), numbers.end()) {}

TerminalDescription TerminalDescription::load(std::string_view term) {
  if (term.empty()) return {};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  pid_t reader = fork();
  if (reader == 0) {
    ::close(ends[0]);
    // The library's complaints about a corrupted entry are not the user's business, nor is its
    // crash on one, which ends the reader alone: without a handler of the parent's (a fuzzing
    // harness's, say) and, in a sanitizer's build, without its report's aftermath.
    int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
    if (__sanitizer_set_death_callback != nullptr) {
      __sanitizer_set_death_callback([] { _exit(1); });
    }
    std::string bytes = read(term).serialized();
    std::string_view rest = bytes;
    while (!rest.empty()) {
      ssize_t n = ::write(ends[1], rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(1);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    _exit(0);
  }
  ::close(ends[1]);
  std::string bytes;
  bool complete = reader > 0 && readAll(ends[0], bytes);
  ::close(ends[0]);
  if (reader < 0) return {};
  if (!complete) kill(reader, SIGKILL);
  int status = 0;
  while (waitpid(reader, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return fromSerialized(bytes).value_or(TerminalDescription{});
}

std::string TerminalDescription::serialized() const {
  std::string out(1, found_ ? 'F' : '-');
  auto field = [&out](std::string_view text) {
    out += std::to_string(text.size()) + ":";
    out += text;
  };
  for (const auto& [name, value] : strings_) {
    out += 's';
    field(name);
    field(value);
  }
  for (const std::string& name : flags_) {
    out += 'f';
    field(name);
  }
  for (const auto& [name, value] : numbers_) {
    out += 'n';
    field(name);
    field(std::to_string(value));
  }
  return out;
}

std::optional<TerminalDescription> TerminalDescription::fromSerialized(std::string_view bytes) {
  TerminalDescription description;
  if (bytes.empty() || (bytes[0] != 'F' && bytes[0] != '-')) return std::nullopt;
  description.found_ = bytes[0] == 'F';
  bytes.remove_prefix(1);
  auto field = [&bytes]() -> std::optional<std::string> {
    std::size_t colon = bytes.find(':');
    if (colon == 0 || colon > 4 || colon == std::string_view::npos) return std::nullopt;
    std::size_t length = 0;
    for (char c : bytes.substr(0, colon)) {
      if (c < '0' || c > '9') return std::nullopt;
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length == 0 || length > kLongestString || bytes.size() - colon - 1 < length) {
      return std::nullopt;
    }
    std::string text(bytes.substr(colon + 1, length));
    bytes.remove_prefix(colon + 1 + length);
    return text;
  };
  while (!bytes.empty()) {
    char kind = bytes[0];
    bytes.remove_prefix(1);
    auto name = field();
    if (!name) return std::nullopt;
    if (kind == 'f') {
      description.flags_.push_back(*name);
      continue;
    }
    auto value = field();
    if (!value) return std::nullopt;
    if (kind == 's') {
      description.strings_.emplace_back(*name, *value);
    } else if (kind == 'n' && value->size() <= 9 &&
               value->find_first_not_of("0123456789") == std::string::npos) {
      description.numbers_.emplace_back(*name, std::stoi(*value));
    } else {
      return std::nullopt;
    }
  }
  description.sort();
  return description;
}

void TerminalDescription::sort() {
  std::sort(strings_.begin(), strings_.end());
  std::sort(flags_.begin(), flags_.end());
  std::sort(numbers_.begin(), numbers_.end());
}

TerminalDescription TerminalDescription::read(std::string_view term) {
  TerminalDescription description;
  std::string name(term);
  int error = 0;
  // With an error slot, setupterm reports instead of printing or exiting. It may refuse an
  // entry that it has read all the same (a hard-copy terminal), and leave it set up.
  TERMINAL* before = cur_term;
  int status = setupterm(name.c_str(), -1, &error);
  TERMINAL* loaded = cur_term;
  if (status != OK || loaded == nullptr) {
    if (loaded != nullptr && loaded != before) del_curterm(loaded);
    return description;
  }
  // The entry is walked as term.h lays it out (its CUR macro reads it so): the standard
  // strings first, in the order of strnames, then the extended ones. Asking for each name
  // would search all of them each time.
  const auto& type = *reinterpret_cast<const TERMTYPE*>(loaded);
  if (!consistent(type)) {
    del_curterm(loaded);
    return description;
  }
  description.found_ = true;
  const int standardStrings = type.num_Strings - type.ext_Strings;
  description.strings_.reserve(static_cast<std::size_t>(type.num_Strings));
  for (int i = 0; i < standardStrings && strnames[i] != nullptr; ++i) {
    const char* value = type.Strings[i];
    if (present(value)) description.strings_.emplace_back(strnames[i], value);
  }
  for (int i = 0; i < type.ext_Strings; ++i) {
    const char* capability = type.ext_Names[type.ext_Booleans + type.ext_Numbers + i];
    const char* value = type.Strings[standardStrings + i];
    if (wantedExtended(capability) && present(value)) {
      description.strings_.emplace_back(capability, value);
    }
  }
  const int standardFlags = type.num_Booleans - type.ext_Booleans;
  for (int i = 0; i < standardFlags && boolnames[i] != nullptr; ++i) {
    if (type.Booleans[i] > 0) description.flags_.emplace_back(boolnames[i]);
  }
  for (int i = 0; i < type.ext_Booleans; ++i) {
    const char* flag = type.ext_Names[i];
    if (wantedExtended(flag) && type.Booleans[standardFlags + i] > 0) {
      description.flags_.emplace_back(flag);
    }
  }
  // Numbers are asked for by name: the entry may hold them narrower than their values.
  for (int i = 0; numnames[i] != nullptr; ++i) {
    int value = tigetnum(numnames[i]);
    if (value >= 0) description.numbers_.emplace_back(numnames[i], value);
  }
  description.sort();
  del_curterm(loaded);
  return description;
}

std::optional<std::string_view> TerminalDescription::string(std::string_view name) const {
  auto it = findByName(strings_, name);
  if (it == strings_.end()) return std::nullopt;
  return std::string_view(it->second);
}

bool TerminalDescription::flag(std::string_view name) const {
  return std::binary_search(flags_.begin(), flags_.end(), name, std::less<>());
}

std::optional<int> TerminalDescription::number(std::string_view name) const {
  auto it = findByName(numbers_, name);
  if (it == numbers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dz::posix
