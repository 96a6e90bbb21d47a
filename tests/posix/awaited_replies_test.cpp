#include <gtest/gtest.h>

#include "platform/posix/posix_keyboard.h"

namespace dz::posix {
namespace {

using Kind = TerminalReply::Kind;
using std::chrono::milliseconds;

// Each query's answer is believed once, in whatever order the answers come; an answer to a
// query not sent, a second answer, and any answer once the window has passed are nothing.
TEST(AwaitedReplies, EachAnswerOnceWhileItsQueryIsAwaited) {
  AwaitedReplies replies(false);
  EXPECT_TRUE(replies.awaiting());
  EXPECT_FALSE(replies.take({Kind::KeyboardFlags, 0, 31}));  // not asked
  EXPECT_TRUE(replies.take({Kind::Mode, 2026, 2}));
  EXPECT_FALSE(replies.take({Kind::Mode, 2026, 2}));
  EXPECT_FALSE(replies.take({Kind::Mode, 25, 1}));
  EXPECT_TRUE(replies.take({Kind::Mode, 1036, 2}));
  EXPECT_TRUE(replies.take({Kind::Mode, 1036, 1}));
  EXPECT_FALSE(replies.take({Kind::Mode, 1036, 1}));
  EXPECT_TRUE(replies.awaiting());  // the device attributes, asked last, are still to come

  AwaitedReplies asked(true);
  EXPECT_TRUE(asked.take({Kind::KeyboardFlags, 0, 0}));
  EXPECT_FALSE(asked.take({Kind::KeyboardFlags, 0, 31}));

  AwaitedReplies late(true);
  late.elapse(AwaitedReplies::kAnswerWindow - milliseconds(1));
  EXPECT_TRUE(late.take({Kind::Mode, 1036, 2}));
  late.elapse(milliseconds(1));
  EXPECT_FALSE(late.awaiting());
  EXPECT_FALSE(late.take({Kind::Mode, 1036, 1}));
  EXPECT_FALSE(late.take({Kind::KeyboardFlags, 0, 0}));
}

// The device attributes are answered after every other query: once they have come, a query
// still unanswered is one the terminal does not know, and an answer to it was typed.
TEST(AwaitedReplies, DeviceAttributesEndTheWaitForEveryEarlierAnswer) {
  AwaitedReplies replies(true);
  EXPECT_TRUE(replies.take({Kind::Mode, 1036, 2}));
  EXPECT_TRUE(replies.take({Kind::DeviceAttributes, 0, 65}));
  EXPECT_FALSE(replies.awaiting());
  EXPECT_FALSE(replies.take({Kind::Mode, 1036, 1}));
  EXPECT_FALSE(replies.take({Kind::Mode, 2026, 2}));
  EXPECT_FALSE(replies.take({Kind::KeyboardFlags, 0, 31}));
  EXPECT_FALSE(replies.take({Kind::DeviceAttributes, 0, 65}));

  // Answered before anything else, it still ends the wait; no window is left open.
  AwaitedReplies silent(false);
  EXPECT_TRUE(silent.take({Kind::DeviceAttributes, 0, 1}));
  EXPECT_FALSE(silent.take({Kind::Mode, 2026, 2}));
}

}  // namespace
}  // namespace dz::posix
