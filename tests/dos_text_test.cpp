// The one resolution of "." and ".." that the in-memory drives, the host's DOS paths and the
// command line's host directories share.
#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz {
namespace {

TEST(ResolveDotsTest, DotsEmptyNamesAndTheRoot) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string_view path;
    char separator;
    Names names;
  } cases[] = {
      {"", '\\', {}},
      {"\\", '\\', {}},
      {"UTIL\\TL.COM", '\\', {"UTIL", "TL.COM"}},
      {"\\UTIL\\\\TL.COM\\", '\\', {"UTIL", "TL.COM"}},
      {"UTIL\\.\\TL.COM", '\\', {"UTIL", "TL.COM"}},
      {"UTIL\\..\\WORK", '\\', {"WORK"}},
      {"..\\..\\UTIL", '\\', {"UTIL"}},  // the root's ".." is the root
      {"A\\B\\..\\..\\..", '\\', {}},
      {"...\\..x", '\\', {"...", "..x"}},  // only "." and ".." are dots
      {"/home/me/../you/./old", '/', {"home", "you", "old"}},
      {"UTIL/TL.COM", '\\', {"UTIL/TL.COM"}},  // the other separator is part of the name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveDots(c.path, c.separator), c.names) << c.path;
  }
}

}  // namespace
}  // namespace dz
