// The rule that tells a host path from a DOS text, which every host applies alike.
#include "platform/typed_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dz {
namespace {

struct Case {
  const char* typed;
  HostSigns signs;
  bool host;
  std::optional<std::string> dosPart;  // what the DOS rules read, when they read it whole
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '[' << c.typed << ']';
}

class TypedPaths : public ::testing::TestWithParam<Case> {};

TEST_P(TypedPaths, AreReadByOneRule) {
  const Case& c = GetParam();
  EXPECT_EQ(isHostPathText(c.typed, c.signs), c.host);
  EXPECT_EQ(wholeDosPath(c.typed), c.dosPart);
}

constexpr HostSigns kNone{};
constexpr HostSigns kExists{.exists = true};
constexpr HostSigns kOwn{.own = true};

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedPaths,
    ::testing::ValuesIn(std::vector<Case>{
        // DOS forms keep their meaning: blanks before, switches after a blank.
        {"   ..\\src\\tl.com /X", kNone, false, "..\\src\\tl.com"},
        {"..\\TLV", kNone, false, "..\\TLV"},
        {"C:\\GAMES\\TLV", kNone, false, "C:\\GAMES\\TLV"},
        {"C:\\GAMES\\TLV /X /MONO", kNone, false, "C:\\GAMES\\TLV"},
        {"\\GAMES", kNone, false, "\\GAMES"},
        {"D:", kNone, false, "D:"},
        {"TLV", kNone, false, "TLV"},
        {"", kNone, false, ""},
        // Where DOS would stop early and open what lies before, the text is the host's.
        {"C:/Gmaes/TLV", kNone, true, std::nullopt},
        {"C:/Games/TLVX", kNone, true, std::nullopt},
        {"C:/My Gmaes/TLV", kNone, true, std::nullopt},
        {"C:\\My Gmaes\\TLV", kNone, true, std::nullopt},
        {"C:\\GAMES/TLV", kNone, true, std::nullopt},
        {"..\\src\\tl.com/X", kNone, true, std::nullopt},
        {"TLV;OLD", kNone, true, std::nullopt},
        {"My Gmaes", kNone, true, std::nullopt},
        {"~/tolvane", kNone, true, std::nullopt},
        {"/opt/tlv", kNone, true, std::nullopt},
        {"build/demo", kNone, true, std::nullopt},
        {"TLV /X", kNone, true, "TLV"},
        // The program file's own name, and what only the host can tell.
        {"tl.com", kNone, true, "tl.com"},
        {"~", kOwn, true, "~"},
        {"..\\TLV", kExists, true, "..\\TLV"},
        {"TLV", kExists, true, "TLV"},
    }));

}  // namespace
}  // namespace dz
