// Built in place of the terminal tests where libvterm is missing, so that the gap shows.
#include <gtest/gtest.h>

TEST(Terminal, NeedsLibvterm) {
  GTEST_SKIP() << "libvterm was not found by pkg-config (Debian: libvterm-dev); the renderer "
                  "and end-to-end tests did not run";
}
