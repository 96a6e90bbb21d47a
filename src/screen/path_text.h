// A path shown in a field of fixed width: a DOS path, or a host path with either separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz {

// The path itself where it fits in `width` characters; else shortened in the middle with
// "...", keeping the drive and as many whole names of the end as fit ("Z:\...\TLV\TL.COM").
inline std::string shortenedPath(std::string_view path, std::size_t width) {
  constexpr std::string_view kEllipsis = "...";
  if (path.size() <= width) return std::string(path);
  std::size_t rootEnd = path.find_first_of("\\/");
  std::string_view root = path.substr(0, rootEnd == std::string_view::npos ? 0 : rootEnd + 1);
  if (width < root.size() + kEllipsis.size() + 1) return std::string(path.substr(0, width));
  std::string_view tail = path.substr(path.size() - (width - root.size() - kEllipsis.size()));
  // A name cut at its front is shown only where not even the last name fits whole.
  if (std::size_t cut = tail.find_first_of("\\/"); cut != std::string_view::npos) {
    tail.remove_prefix(cut);
  }
  return std::string(root) + std::string(kEllipsis) + std::string(tail);
}

}  // namespace dz
