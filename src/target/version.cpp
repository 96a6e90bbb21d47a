#include "target/version.h"

#include <algorithm>
#include <vector>

namespace dz {

std::string versionList() {
  std::vector<std::string_view> labels;
  for (const KnownVersion& version : kVersionTable) labels.push_back(version.map.label);
  std::sort(labels.begin(), labels.end());
  std::string list;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) list += i + 1 == labels.size() ? " or " : ", ";
    list += labels[i];
  }
  return list;
}

}  // namespace dz
