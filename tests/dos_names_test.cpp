/*
 * Checks the DOS names that DirectorySpelling gives to the names of a host directory, and the way
 * back from them. A table of listings with their expected spellings runs through three tests: the
 * whole directory, the same listing reversed, and one name at a time through the static lookups.
 * They must agree, because an alias depends on the other names in the listing. Two separate tests
 * cover the tenth alias and lookups without regard to case.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dz::posix {
namespace {

using Spellings = std::map<std::string, std::string>;

Spellings spell(const std::vector<std::string>& listing) {
  Spellings out;
  DirectorySpelling dir(listing);
  for (const DosName& n : dir.names()) out[n.host] = n.dos;
  return out;
}

struct Case {
  std::string name;
  std::vector<std::string> listing;
  Spellings spellings;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A long or unfit name becomes an alias: README.markdown keeps README, gets ~1 and the first three
// letters of its extension. Where names differ just in case, one already in upper case keeps the
// name, and the others take numbers in byte order, so Tl.com gets TL~1.COM before tl.com gets
// TL~2.COM.
const std::vector<Case> kCases = {
    {"ShortNameInUpperCase", {"tl.com", "Tl.Bak"}, {{"tl.com", "TL.COM"}, {"Tl.Bak", "TL.BAK"}}},
    {"BlankMakesAnAlias", {"My Games"}, {{"My Games", "MYGAME~1"}}},
    {"LongNameWithExtension",
     {"Retro Collection.backup"},
     {{"Retro Collection.backup", "RETROC~1.BAC"}}},
    {"LongerThanTwelve", {"README.markdown"}, {{"README.markdown", "README~1.MAR"}}},
    {"DotsButTheLastGo", {"archive.tar.gz.old1"}, {{"archive.tar.gz.old1", "ARCHIV~1.OLD"}}},
    {"ShortWithManyDots", {"a.b.c"}, {{"a.b.c", "A.B.C"}}},
    {"LeadingDotKeptWhenShort", {".bashrc"}, {{".bashrc", ".BASHRC"}}},
    {"LeadingDotsDroppedInAlias", {"..hidden file"}, {{"..hidden file", "HIDDEN~1"}}},
    {"ForbiddenCharacters", {"a+b;c"}, {{"a+b;c", "A_B_C~1"}}},
    {"NonAsciiIsOneUnderscore",
     {"\xc3\xa9t\xc3\xa9.txt"},
     {{"\xc3\xa9t\xc3\xa9.txt", "_T_~1.TXT"}}},
    {"InvalidUtf8ByteByByte", {"\xff\xfe"}, {{"\xff\xfe", "__~1"}}},
    {"UpperCaseOwnerKeepsTheName",
     {"tl.com", "TL.COM", "Tl.com"},
     {{"TL.COM", "TL.COM"}, {"Tl.com", "TL~1.COM"}, {"tl.com", "TL~2.COM"}}},
    {"LowestInByteOrderOwnsTheName",
     {"tl.com", "Tl.com"},
     {{"Tl.com", "TL.COM"}, {"tl.com", "TL~1.COM"}}},
    {"AliasAvoidsSpelledNames",
     {"My Games", "MYGAME~1"},
     {{"MYGAME~1", "MYGAME~1"}, {"My Games", "MYGAME~2"}}},
    {"AliasesInByteOrder",
     {"My Games 2", "My Games 1"},
     {{"My Games 1", "MYGAME~1"}, {"My Games 2", "MYGAME~2"}}},
};

class Spelling : public ::testing::TestWithParam<Case> {};

TEST_P(Spelling, OfAWholeDirectory) {
  EXPECT_EQ(spell(GetParam().listing), GetParam().spellings);
}

TEST_P(Spelling, DoesNotDependOnTheListingOrder) {
  std::vector<std::string> reversed(GetParam().listing.rbegin(), GetParam().listing.rend());
  EXPECT_EQ(spell(reversed), GetParam().spellings);
}

// One name at a time, as a path is looked up, spells as the whole directory does.
TEST_P(Spelling, OneNameAtATimeAgrees) {
  const std::vector<std::string>& listing = GetParam().listing;
  for (const auto& [host, dos] : GetParam().spellings) {
    EXPECT_EQ(DirectorySpelling::dosNameIn(listing, host), dos) << host;
    EXPECT_EQ(DirectorySpelling::hostNameIn(listing, dos), host) << dos;
    std::string lower = dos;
    // Lowers A to Z by adding 0x20 and leaves other bytes alone, so the result does not depend on
    // the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; });
    EXPECT_EQ(DirectorySpelling::hostNameIn(listing, lower), host) << lower;
  }
  EXPECT_EQ(DirectorySpelling::dosNameIn(listing, "not there"), std::nullopt);
  EXPECT_EQ(DirectorySpelling::hostNameIn(listing, "NOTTHERE"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Names, Spelling, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

// An alias has at most eight characters before the dot. ~9 leaves six for the base, ~10 leaves
// five, so DOCUME~9 is followed by DOCUM~10.
TEST(DirectorySpelling, TenthAliasShortensTheBase) {
  std::vector<std::string> listing;
  for (char c = 'A'; c <= 'J'; ++c) listing.push_back(std::string("Documents ") + c);
  Spellings spellings = spell(listing);
  EXPECT_EQ(spellings["Documents A"], "DOCUME~1");
  EXPECT_EQ(spellings["Documents I"], "DOCUME~9");
  EXPECT_EQ(spellings["Documents J"], "DOCUM~10");
}

TEST(DirectorySpelling, LooksUpDosNamesWithoutRegardToCase) {
  DirectorySpelling dir({"My Games", "tl.com"});
  EXPECT_EQ(dir.hostName("mygame~1"), "My Games");
  EXPECT_EQ(dir.hostName("TL.COM"), "tl.com");
  EXPECT_EQ(dir.hostName("Tl.Com"), "tl.com");
  // The host name is no DOS name, so the lookup from the DOS side does not find it.
  EXPECT_EQ(dir.hostName("My Games"), std::nullopt);
  EXPECT_EQ(dir.dosName("My Games"), "MYGAME~1");
}

}  // namespace
}  // namespace dz::posix
