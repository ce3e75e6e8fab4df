/*
 * Runs the engine's bounded string formatter through the shared format cases and checks how its
 * fixed-capacity string stores, cuts and clears text.
 */
#include <gtest/gtest.h>

#include <string>

#include "sound/engine/internalquor.h"
#include "tests/framework/format_cases.h"

namespace {

// The cases both formatters share, read with the copy's own column.
TEST(SndStrFormat, PrintsTheSharedCases) {
  format_cases::CheckFormatter(&SndQuor::StrFormat::snprintf, true);
}

TEST(SndStaticString, SetTruncatesAtCapacity) {
  SndQuor::StaticString<64, char> name;
  EXPECT_STREQ(name.Get(), "");
  EXPECT_TRUE(name.Set("Rulo::AsyncScheduler"));
  EXPECT_STREQ(name.Get(), "Rulo::AsyncScheduler");
  const std::string longText(70, 'a');
  EXPECT_FALSE(name.Set(longText.c_str()));
  // The terminator takes the 64th place. The cut text is kept even though Set answers false.
  EXPECT_EQ(std::string(name.Get()), std::string(63, 'a'));
  EXPECT_TRUE(name.Set(nullptr));
  EXPECT_STREQ(name.Get(), "");
}

}  // namespace
