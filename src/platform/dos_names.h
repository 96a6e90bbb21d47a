// How the names of one host directory look to DOS. Spellings are decided for a whole
// directory at once, never for one name alone, so that two host names never meet in one
// DOS name and a given listing always spells the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_text.h"

namespace dz {

struct DosName {
  std::string host;
  std::string dos;
};

class DirectorySpelling {
 public:
  explicit DirectorySpelling(std::vector<std::string> hostNames);

  // The host name that a DOS name stands for; DOS names compare without regard to case.
  [[nodiscard]] std::optional<std::string> hostName(std::string_view dosName) const;
  [[nodiscard]] std::optional<std::string> dosName(std::string_view hostName) const;
  [[nodiscard]] const std::vector<DosName>& names() const { return names_; }
  // The spelling of a name that is not in the directory: never one of the directory's own,
  // so that a path through it cannot reach another file.
  [[nodiscard]] std::string newName(std::string_view hostName) const;

  // The same answers for one name of a listing. A name that spells itself and owns its
  // spelling needs only the names that share it, not the aliases of all the others: that is
  // the common case, and a large directory such as /tmp is then not spelled whole.
  [[nodiscard]] static std::optional<std::string> hostNameIn(
      const std::vector<std::string>& listing, std::string_view dosName);
  [[nodiscard]] static std::optional<std::string> dosNameIn(const std::vector<std::string>& listing,
                                                            std::string_view hostName);

 private:
  std::vector<DosName> names_;
};

}  // namespace dz
