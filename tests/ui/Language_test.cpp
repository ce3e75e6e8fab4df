/*
 * Checks how the console's language setting selects a language and a locale, and how the language
 * tables answer indices outside their range. The console setting is replaced first, then
 * Text::Initialize builds the tables from it, and the territory leads through its current language
 * to a locale. That locale names the text, sound and text file languages separately, so they may
 * differ. The tables are global, which is why they are shut down between console cases and after
 * each test.
 */
#include "ui/Language.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/sc/sc.h"
#include "platform/sc/sc_testing.h"
#include "ui/Text.h"

namespace {

class LanguageTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, when the tables may still be up. On the normal path of the
  // console test it is a second shutdown in a row, and the name test gets here without any
  // initialisation, so Text::Shutdown has to bear both.
  void TearDown() override {
    Text::Shutdown();
    SCResetForTesting();
  }
};

struct ConsoleCase {
  uint8_t console;
  uint32_t language, text, sound, textFile;
  const char* locale;
};

TEST_F(LanguageTest, ConsoleLanguageChoosesTheLocale) {
  // The three languages do not follow one another: German has its own texts and files but English
  // sound (4, 0, 4), while Japanese has its own texts and sound but uses the English files (6, 6,
  // 0). Console languages without a locale, and the unknown value 200, fall back to English
  // throughout.
  const ConsoleCase cases[] = {
      {SC_LANG_JAPANESE, 6, 6, 6, 0, "WW_Japanese"},
      {SC_LANG_ENGLISH, 0, 0, 0, 0, "WW_English"},
      {SC_LANG_GERMAN, 4, 4, 0, 4, "WW_German"},
      {SC_LANG_FRENCH, 1, 1, 1, 1, "WW_French"},
      {SC_LANG_SPANISH, 2, 2, 0, 2, "WW_Spanish"},
      {SC_LANG_ITALIAN, 3, 3, 0, 3, "WW_Italian"},
      {SC_LANG_DUTCH, 5, 5, 0, 5, "WW_Dutch"},
      {SC_LANG_SIMP_CHINESE, 0, 0, 0, 0, "WW_English"},
      {SC_LANG_TRAD_CHINESE, 0, 0, 0, 0, "WW_English"},
      {SC_LANG_KOREAN, 0, 0, 0, 0, "WW_English"},
      {200, 0, 0, 0, 0, "WW_English"},
  };
  for (const ConsoleCase& c : cases) {
    SCSetLanguageForTesting(c.console);
    Text::Initialize();
    Language::CTerritory* territory = Language::GetCurrentTerritory();
    ASSERT_NE(territory, nullptr);
    // The cast makes a failure print the console language as a number; a uint8_t would be streamed
    // as a character.
    EXPECT_EQ(territory->GetCurrentLanguage(), c.language) << int(c.console);
    Language::CLocale* locale = territory->GetCurrentLocale();
    ASSERT_NE(locale, nullptr);
    EXPECT_STREQ(locale->GetName(), c.locale) << int(c.console);
    EXPECT_EQ(locale->GetTextLanguage(), c.text) << int(c.console);
    EXPECT_EQ(locale->GetSoundLanguage(), c.sound) << int(c.console);
    EXPECT_EQ(locale->GetTextFileLanguage(), c.textFile) << int(c.console);
    EXPECT_EQ(Language::GetCurrentTextLanguage(), c.text);
    Text::Shutdown();
    EXPECT_EQ(Language::GetCurrentTerritory(), nullptr);
    EXPECT_EQ(Language::GetLocale(Language::eLocale_WW_English), nullptr);
    EXPECT_EQ(Language::GetCurrentTextLanguage(), 0u);
  }
}

TEST_F(LanguageTest, TableAccessorsRefuseOutOfRange) {
  Language::Initialize();
  EXPECT_EQ(Language::GetLocale(static_cast<Language::eLocales>(7)), nullptr);
  EXPECT_EQ(Language::SetLocale(static_cast<Language::eLocales>(7), nullptr), 0);
  EXPECT_EQ(Language::GetTerritory(static_cast<Language::eTerritories>(1)), nullptr);
  EXPECT_EQ(Language::SetTerritory(static_cast<Language::eTerritories>(1), nullptr), 0);
  EXPECT_EQ(Language::SetCurrentTerritory(static_cast<Language::eTerritories>(1)), 0);
  EXPECT_EQ(Language::SetCurrentTerritory(Language::eTerritory_WW), 1);

  Language::CTerritory* territory = Language::GetCurrentTerritory();
  ASSERT_NE(territory, nullptr);
  // Language 7 has no locale of its own: it keeps the English one.
  EXPECT_EQ(territory->GetLocaleOf(Language::eLanguage_Spare), Language::eLocale_WW_English);
  EXPECT_EQ(territory->SetLocale(static_cast<Language::eLanguages>(8), Language::eLocale_WW_Dutch), 0);
  EXPECT_EQ(territory->SetCurrentLanguage(static_cast<Language::eLanguages>(8)), 0);
  // The language already current is refused and changes nothing.
  EXPECT_EQ(territory->SetCurrentLanguage(Language::eLanguage_English), 0);
  EXPECT_EQ(territory->SetCurrentLanguage(Language::eLanguage_Spare), 1);
  EXPECT_STREQ(territory->GetCurrentLocale()->GetName(), "WW_English");
  // The current locale is found through the current language's entry, so remapping that entry
  // takes effect without selecting the language again.
  EXPECT_EQ(territory->SetLocale(Language::eLanguage_Spare, Language::eLocale_WW_Dutch), 1);
  EXPECT_STREQ(territory->GetCurrentLocale()->GetName(), "WW_Dutch");
}

TEST_F(LanguageTest, LanguageNames) {
  // The last two entries are the spare language 7 and the out-of-range 8, which both get the
  // English name. No table is needed for this, so nothing is initialised.
  const char* names[] = {"ENGLISH", "FRENCH",   "SPANISH", "ITALIAN", "GERMAN",
                         "DUTCH",   "JAPANESE", "ENGLISH", "ENGLISH"};
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_STREQ(Language::GetLanguageName(static_cast<Language::eLanguages>(i)), names[i]) << i;
  }
}

}  // namespace
