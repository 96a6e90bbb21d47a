// A save into a TL.COM that cannot be written, in a pseudo-terminal: the editor stays with
// the change, the error line names the file by its host path, and the user either makes the
// file writable and saves again or leaves with the failed save's status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "pty_session.h"
#include "sample_file.h"
#include "screen/path_text.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

// The error line starts in column 1 after " ERROR - " and ends by column 78.
constexpr std::string_view kWriteProtected = "Not saved, write protected: ";
constexpr std::size_t kPathRoom = 78 - 9 - kWriteProtected.size();

class SaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
    original_ = *sample::buildSampleFile("3.00");
    dir_.write("TL.COM", original_);
  }

  // Starts the program on the sample, makes TL.COM read-only, sets the first printer code
  // and saves; the session, with the error line standing.
  std::unique_ptr<PtySession> failSave() {
    Surroundings unprivileged;
    unprivileged.withoutRoot = true;
    auto session =
        std::make_unique<PtySession>(Launch{{dir_.path()}, {}, "/", 25, 80}, unprivileged);
    EXPECT_TRUE(session->settle()) << session->screen().dump();
    EXPECT_EQ(chmod((dir_ / "TL.COM").c_str(), 0444), 0);
    for (const char* key : kFirstPrinterCodeToEscBang) {
      session->send(key);
      EXPECT_TRUE(session->settle()) << session->screen().dump();
    }
    VtScreen& s = session->screen();
    std::string says =
        " ERROR - " + std::string(kWriteProtected) + shortenedPath(dir_ / "TL.COM", kPathRoom);
    EXPECT_EQ(s.text(21, 1, static_cast<int>(says.size())), says) << s.dump();
    EXPECT_NE(s.dump().find("HEX:  1B  21"), std::string::npos) << s.dump();
    return session;
  }

  TempDir dir_;
  std::vector<std::uint8_t> original_;
};

TEST_F(SaveFailure, SavedAgainOnceWritableTheFileHoldsTheChange) {
  auto session = failSave();
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), original_);
  // Writable for the user that the program runs as, which may not be the file's owner.
  ASSERT_EQ(chmod((dir_ / "TL.COM").c_str(), 0666), 0);
  session->send(" ");
  ASSERT_TRUE(session->settle());
  VtScreen& s = session->screen();
  EXPECT_NE(s.dump().find("HEX:  1B  21"), std::string::npos) << s.dump();
  EXPECT_EQ(s.text(21, 1, 9), "         ") << s.dump();  // the error line is gone
  session->send("s");
  ASSERT_TRUE(session->settle());
  EXPECT_EQ(s.text(1, 12, 8), "DUDAZAVU") << s.dump();  // back in the main menu
  session->send("\x1bx");
  EXPECT_EQ(session->finish().code, 0);
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), withFirstPrinterCodeEscBang(original_));
}

TEST_F(SaveFailure, LeavingAfterItEndsWithItsStatus) {
  auto session = failSave();
  for (const char* key : {" ", "\x1b", "n"}) {
    session->send(key);
    if (!session->settle()) break;
  }
  Finish end = session->finish();
  EXPECT_EQ(end.code, 13);
  EXPECT_EQ(session->screen().row(2), "Write protected file or access denied")
      << session->screen().dump();
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), original_);
}

}  // namespace
}  // namespace dz::test
