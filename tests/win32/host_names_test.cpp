/*
 * Literal data runs through the conversions between Windows and DOS: error numbers, text in both
 * directions, and the short names of a directory listing. The name lookups depend on the whole
 * listing, because aliases that collide are numbered.
 */
#include "platform/win32/host_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz::win32 {
namespace {

TEST(WindowsErrors, BecomeTheDosNumbersTheProgramNames) {
  struct Case {
    std::uint32_t windows;
    // A number that would mean something else to DOS becomes 255, while 21 and 87 pass unchanged.
    std::uint16_t dos;
  } cases[] = {
      {2, 2},    {3, 2},    {15, 2},     {53, 2},    {123, 2},  {206, 2},  // not found
      {5, 13},   {32, 13},  {33, 13},    {19, 13},   {267, 13},            // denied, in use
      {4, 24},                                                             // too many open
      {13, 255}, {24, 255}, {100, 255},  {101, 255},  // would pass for a named one
      {21, 21},  {87, 87},  {1117, 255}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dosErrorOf(c.windows), c.dos) << c.windows;
}

TEST(DosText, Cp437BytesAndUtf16TurnIntoEachOther) {
  // The literal is split because a \x escape takes in every hex digit that follows, and B and E
  // are such digits.
  std::string dos =
      "C:\\\x9A"
      "BER\\\x82T\x90";  // Über, été
  EXPECT_EQ(widen(dos), u"C:\\\u00DCBER\\\u00E9T\u00C9");
  EXPECT_EQ(narrow(widen(dos)), dos);
  // One character without a CP437 byte fails the whole string.
  EXPECT_EQ(narrow(u"C:\\\u0153uvre"), std::nullopt);
  EXPECT_EQ(utf8(u"\u00DC\U0001F600"), "\xC3\x9C\xF0\x9F\x98\x80");
}

TEST(DirectoryNames, TheVolumesShortNamesElseTheAliasRule) {
  std::vector<ListedName> listing = {
      {u"Program Files", u"PROGRA~1"}, {u"My Games", u""},  // a volume without short names
      {u"My Gamesets", u""},           {u"tl.com", u""},   {u"Readme.txt", u""},
  };
  EXPECT_EQ(dosNameIn(listing, u"Program Files"), "PROGRA~1");
  EXPECT_EQ(dosNameIn(listing, u"My Games"), "MYGAME~1");
  // Both names shorten to MYGAME, so their order in the listing decides the digit.
  EXPECT_EQ(dosNameIn(listing, u"My Gamesets"), "MYGAME~2");
  EXPECT_EQ(dosNameIn(listing, u"tl.com"), "TL.COM");
  EXPECT_EQ(dosNameIn(listing, u"Readme.txt"), "README.TXT");

  EXPECT_EQ(hostNameIn(listing, "progra~1"), u"Program Files");
  EXPECT_EQ(hostNameIn(listing, "MYGAME~2"), u"My Gamesets");
  EXPECT_EQ(hostNameIn(listing, "TL.COM"), u"tl.com");
  EXPECT_EQ(hostNameIn(listing, "MYGAME~3"), std::nullopt);
}

}  // namespace
}  // namespace dz::win32
