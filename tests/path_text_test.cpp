#include "screen/path_text.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(ShortenedPath, KeepsTheDriveAndTheWholeNamesOfTheEnd) {
  struct Case {
    std::string_view path;
    std::size_t width;
    std::string_view shown;
  } cases[] = {
      {"Z:\\TL.COM", 9, "Z:\\TL.COM"},
      {"Z:\\HOME\\TL.COM", 14, "Z:\\HOME\\TL.COM"},  // exactly the width
      {"Z:\\HOME\\ALICE\\GAMES\\TOLVANE\\TL.COM", 21, "Z:\\...\\TOLVANE\\TL.COM"},
      // One character less, and TOLVANE no longer fits whole.
      {"Z:\\HOME\\ALICE\\GAMES\\TOLVANE\\TL.COM", 20, "Z:\\...\\TL.COM"},
      {"D:\\UTIL\\TOOLS\\OLD\\TL.COM", 18, "D:\\...\\OLD\\TL.COM"},
      // Where not even the file name fits whole, its end is shown.
      {"Z:\\HOME\\TL.COM", 8, "Z:\\...OM"},
      {"Z:\\HOME\\TL.COM", 6, "Z:\\HOM"},
  };
  for (const Case& c : cases) {
    std::string shown = shortenedPath(c.path, c.width);
    EXPECT_EQ(shown, c.shown) << c.path << " in " << c.width;
    EXPECT_LE(shown.size(), c.width) << c.path;
  }
}

}  // namespace
}  // namespace dz
