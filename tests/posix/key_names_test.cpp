/*
 * Compares keyName's text for a table of PC key codes with the exact names expected, down to an
 * empty one for 0x9999.
 */
#include "platform/posix/key_names.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dz::posix {
namespace {

TEST(KeyNames, NameEachKindOfKeyAsTheKeyTestShowsIt) {
  // High byte is the scan code, low byte the character: 0x4838 is '8' (0x38) from scan code 0x48,
  // hence the keypad; 0x0082 has scan code 0, so its character number is shown.
  const std::vector<std::pair<std::uint16_t, std::string>> names = {
      {0x3B00, "F1"},        {0x5D00, "Shift-F10"},  {0x5E00, "Ctrl-F1"},  {0x7100, "Alt-F10"},
      {0x2D00, "Alt-X"},     {0x2E03, "Ctrl-C"},     {0x1E61, "a"},        {0x0231, "1"},
      {0x3920, "Space"},     {0x0082, "char 130 é"}, {0x4838, "Keypad 8"}, {0x8400, "Ctrl-PgUp"},
      {0x0F00, "Shift-Tab"}, {0x011B, "Esc"},        {0x9999, ""},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(keyName(code), name) << std::hex << code;
}

}  // namespace
}  // namespace dz::posix
