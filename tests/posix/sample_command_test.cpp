// dudazavu --sample VERSION DIR: the sample of the version, printed path, and an existing
// TL.COM kept unless --force.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

TEST(SampleCommand, WritesTheVersionsSampleAndKeepsAnExistingFileUnlessForced) {
  TempDir dir;
  for (const KnownVersion& known : kVersionTable) {
    std::string version(known.map.label);
    SCOPED_TRACE(version);
    TempDir into;
    auto [code, errors] = runWithoutTerminal({"--sample", version, into.path()}, dir / "out");
    ASSERT_EQ(code, 0) << errors;
    EXPECT_EQ(textOf(dir / "out"), into / "TL.COM" + "\n");
    EXPECT_EQ(readHostFile(into / "TL.COM"), *sample::buildSampleFile(version));
  }
  TempDir kept;
  kept.write("TL.COM", {1, 2, 3});
  auto [refused, why] = runWithoutTerminal({"--sample", "3.00", kept.path()});
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(why,
            "dudazavu: cannot write " + kept / "TL.COM" + ": it exists (--force replaces it)\n");
  EXPECT_EQ(readHostFile(kept / "TL.COM"), (std::vector<std::uint8_t>{1, 2, 3}));
  auto [forced, none] = runWithoutTerminal({"--sample", "2.00", "--force", kept.path()});
  EXPECT_EQ(forced, 0) << none;
  EXPECT_EQ(readHostFile(kept / "TL.COM"), *sample::buildSampleFile("2.00"));
  auto [unknown, named] = runWithoutTerminal({"--sample", "4.00", kept.path()});
  EXPECT_EQ(unknown, 1);
  EXPECT_EQ(named, "dudazavu: there is no TOLVANE 4.00; --sample takes " + versionList() + "\n");
}

}  // namespace
}  // namespace dz::test
