// Sound strings, string helpers, intervals and the data directories.
#include "sound/engine/data/sndCString.h"

#include <string>

#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

// Pins down the edge cases of the sound string class, the C-string helpers, the interval type and
// the directory settings. The string and interval tests stand alone, while the directory tests run
// on DataTest because they need a disc tree and the engine. Those set global directories first,
// then resolve names against files written with Put, so the order of the calls within a test is
// part of what it checks.
TEST(sndCString, EmptyTextsFreeTheBlockAndBuffersAreReused) {
  sndCString s("hello");
  EXPECT_TRUE(s.HasBuffer());
  s = "";
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetLength(), 0u);
  s = static_cast<const char*>(nullptr);
  EXPECT_FALSE(s.HasBuffer());
  s.Append("abc", 3);
  EXPECT_STREQ(s, "abc");
  // The block is sized for the text and its terminator, 99 + 1 = 100, and the shorter text that
  // follows keeps it.
  s = std::string(99, 'x').c_str();
  EXPECT_EQ(s.GetCapacity(), 100u);
  s = "0123456789";
  EXPECT_EQ(s.GetCapacity(), 100u);
  EXPECT_STREQ(s, "0123456789");
  // The source is the string's own buffer, so growing or moving the block must not lose the ten
  // characters still to be copied.
  s += s;
  EXPECT_STREQ(s, "01234567890123456789");
  s += '!';
  EXPECT_EQ(s.GetLength(), 21u);
  s.CopyString("short", 10);  // shorter than the length: nothing changes
  EXPECT_EQ(s.GetLength(), 21u);
}

TEST(sndCString, ComparesAndFormats) {
  sndCString empty;
  sndCString a("Abc");
  // A string without a buffer counts as equal to null but sorts before an empty text, so the two
  // are not interchangeable here.
  EXPECT_EQ(empty.CompareNoCase(""), -1);
  EXPECT_EQ(empty.CompareNoCase(nullptr), 0);
  EXPECT_EQ(a.CompareNoCase(nullptr), 1);
  EXPECT_EQ(a.CompareNoCase("aBC"), 0);
  EXPECT_TRUE(empty != "x");
  EXPECT_FALSE(a != "Abc");
  EXPECT_TRUE(empty < a);
  sndCString f;
  // Formatting 600 characters keeps 512 and still reports success, so the result code does not
  // reveal the cut.
  EXPECT_EQ(f.Format("%s", std::string(600, 'y').c_str()), 0);
  EXPECT_EQ(f.GetLength(), 512u);
  EXPECT_EQ(f.FormatV(nullptr, nullptr), static_cast<int32_t>(0x80070057u));
}

TEST(sndCString, Helpers) {
  char buffer[8];
  // The size counts the terminator: 8 bytes hold 7 characters.
  SND_fn_vStrncpy(buffer, "0123456789", 8);
  EXPECT_STREQ(buffer, "0123456");
  SND_fn_vStrncpy(buffer, "ab", 8);
  // For appending, the size is that of the whole buffer, not the room left: after "ab" five more
  // characters fit, and a full buffer then stays as it is.
  SND_fn_vStrncat(buffer, "cdefghij", 8);
  EXPECT_STREQ(buffer, "abcdefg");
  SND_fn_vStrncat(buffer, "z", 8);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(SND_fn_lStriCmp("ABC", "abc"), 0);
  EXPECT_LT(SND_fn_lStriCmp("abc", "abd"), 0);
  EXPECT_EQ(SND_fn_lStringToLong(""), 0);
  // Parsing stops at the first character that is not a digit, and a text without digits gives 0.
  EXPECT_EQ(SND_fn_lStringToLong("-42x"), -42);
  EXPECT_EQ(SND_fn_lStringToLong("17"), 17);
}

TEST(CInterval, EndsFollowTheState) {
  struct Case {
    tdeIntervalState state;
    // Whether the lower end 1.0 and the upper end 2.0 belong to the interval.
    bool low, high;
  };
  const Case cases[] = {{INTERVAL_CLOSED, true, true},
                        {INTERVAL_OPEN, false, false},
                        {INTERVAL_LEFT_OPEN, false, true},
                        {INTERVAL_RIGHT_OPEN, true, false}};
  for (const Case& c : cases) {
    int32_t valid = -1;
    const CInterval interval(1.0f, 2.0f, c.state, valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(interval.IsInside(1.0f), c.low) << c.state;
    EXPECT_EQ(interval.IsInside(2.0f), c.high) << c.state;
    EXPECT_TRUE(interval.IsInside(1.5f));
    // Ordered comparisons with NaN are false, so it has to fall outside in all four states.
    EXPECT_FALSE(interval.IsInside(__builtin_nanf("")));
  }
  int32_t valid = -1;
  // Reversed bounds clear the valid flag and give an interval that does not hold even 1.5, while
  // equal closed bounds are valid and hold their one point.
  EXPECT_FALSE(CInterval(2.0f, 1.0f, INTERVAL_CLOSED, valid).IsInside(1.5f));
  EXPECT_EQ(valid, 0);
  const CInterval point(1.0f, 1.0f, INTERVAL_CLOSED, valid);
  EXPECT_EQ(valid, 1);
  EXPECT_TRUE(point.IsInside(1.0f));
}

TEST_F(DataTest, DirectorySettersNormaliseAndRefuse) {
  SND_fn_vSetMasterDirectory("data\\snd\\");
  EXPECT_STREQ(SND_fn_szGetMasterDirectory(), "data/snd/");
  SND_fn_vSetMasterDirectory("data/other");  // no final separator
  EXPECT_STREQ(SND_fn_szGetMasterDirectory(), "data/snd/");
  SND_fn_vSetMasterDirectory((std::string(300, 'd') + "/").c_str());  // would be cut
  EXPECT_STREQ(SND_fn_szGetMasterDirectory(), "data/snd/");
  SND_fn_vAddPartialDirectory("A/");
  // Directories compare without regard to case, so this is a duplicate of the first, and the next
  // call is refused because it names the master. One entry remains.
  SND_fn_vAddPartialDirectory("a/");
  SND_fn_vAddPartialDirectory("data/snd/");
  EXPECT_EQ(SND_fn_ulGetPartialDirectoryCount(), 1u);
  SND_fn_vSetMasterDirectory("");
  // This directory is not taken: the count stays at one, and "b/" is not recognised at the end of
  // the test.
  SND_fn_vAddPartialDirectory("B/");
  EXPECT_EQ(SND_fn_ulGetPartialDirectoryCount(), 1u);
  SND_fn_vSetCurrentLangDirectory("fr");
  SND_fn_vSetMasterDirectory("m/");
  // The language directory set earlier also combines with a master set later, and with the partial
  // directories.
  EXPECT_TRUE(SND_fn_bIsDataDirectoryImpl("M/FR/"));
  EXPECT_TRUE(SND_fn_bIsDataDirectoryImpl("a/fr/"));
  EXPECT_FALSE(SND_fn_bIsDataDirectoryImpl("b/"));
}

TEST_F(DataTest, ResolutionTriesPartialsThenLanguagesThenTheMaster) {
  SND_fn_vSetMasterDirectory("m/");
  SND_fn_vAddPartialDirectory("A/");
  SND_fn_vAddPartialDirectory("B/");
  Put("A/both.bao", {1});
  Put("B/both.bao", {1});
  Put("B/fr/lang.bao", {1});
  Put("m/fr/lang.bao", {1});
  Put("m/fr/masterlang.bao", {1});
  Put("m/master.bao", {1});
  char out[256];
  struct Case {
    const char* language;
    const char* file;
    const char* expected;
  };
  // In order: the partial added first wins; a partial's language directory goes before the
  // master's; the master's language directory is searched; a file missing there is found in the
  // master itself. The last two rows find nothing and return the bare name.
  const Case cases[] = {
      {"", "both.bao", "A/both.bao"},
      {"fr", "lang.bao", "B/fr/lang.bao"},
      {"fr", "masterlang.bao", "m/fr/masterlang.bao"},
      {"fr", "master.bao", "m/master.bao"},
      {"", "lang.bao", "lang.bao"},
      {"fr", "nowhere.bao", "nowhere.bao"},
  };
  for (const Case& c : cases) {
    SND_fn_vSetCurrentLangDirectory(c.language);
    SND_fn_vResolveFileName(c.file, out, 255);
    EXPECT_STREQ(out, c.expected) << c.language << "/" << c.file;
  }
  // A candidate of 256 characters stops the search with the bare name.
  SND_fn_vSetCurrentLangDirectory("");
  const std::string longName(250, 'n');
  SND_fn_vResolveFileName(longName.c_str(), out, 255);
  EXPECT_EQ(std::string(out), longName.substr(0, 253));
}

TEST_F(DataTest, LanguageChangesReloadOnlyFromASetLanguage) {
  SND_fn_vSetCurrentLanguage("fr");
  EXPECT_STREQ(SND_fn_csGetCurrentLangDirectory(), "fr");
  // The same language in another case is no change, so the first spelling stays.
  SND_fn_vSetCurrentLanguage("FR");
  EXPECT_STREQ(SND_fn_csGetCurrentLangDirectory(), "fr");
  SND_fn_vSetCurrentLanguage("en");
  EXPECT_STREQ(SND_fn_csGetCurrentLangDirectory(), "en");
  SND_fn_vSetCurrentLanguage(nullptr);
  EXPECT_EQ(SND_fn_csGetCurrentLangDirectory().GetLength(), 0u);
}

}  // namespace
}  // namespace sound_data_test
