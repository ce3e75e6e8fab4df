/*
 * Keeps a table of seven locales and one territory in globals and resolves the current language
 * through them. Initialize fills both. A lookup then goes from the current territory to its
 * current language, through the territory's map to a locale number, and with that number into the
 * table. Before Initialize and after Shutdown the pointers are null, and the text language falls
 * back to English.
 */
#include "ui/Language.h"

namespace Language {

CLocale* g_pLocales[eLocale_Count] = {};
CTerritory* g_pTerritory = nullptr;
eTerritories g_eCurrentTerritory = eTerritory_WW;

namespace {

// The table is indexed by eLocales, so the rows must stay in the order of that enum. Dutch, row 5,
// gives text 5, sound 0 and text files 5.
struct LocaleRow {
  const char* name;
  uint32_t text, sound, textFile;
};

// Spanish, Italian, German and Dutch hear the English voices; Japanese reads the English text files.
constexpr LocaleRow kLocales[eLocale_Count] = {
    {"WW_English", 0, 0, 0}, {"WW_French", 1, 1, 1}, {"WW_Spanish", 2, 0, 2},  {"WW_Italian", 3, 0, 3},
    {"WW_German", 4, 0, 4},  {"WW_Dutch", 5, 0, 5},  {"WW_Japanese", 6, 6, 0},
};

constexpr const char* kLanguageNames[eLanguage_Count] = {"ENGLISH", "FRENCH", "SPANISH",  "ITALIAN",
                                                         "GERMAN",  "DUTCH",  "JAPANESE", "ENGLISH"};

}  // namespace

int32_t CTerritory::SetCurrentLanguage(eLanguages language) {
  // The enum is unsigned, so a negative number cast to it becomes huge and fails the same test.
  if (language >= eLanguage_Count || language == m_eCurrentLanguage) return 0;
  m_eCurrentLanguage = language;
  return 1;
}

int32_t CTerritory::SetLocale(eLanguages language, eLocales locale) {
  if (language >= eLanguage_Count) return 0;
  // The locale number is not checked here; one above 6 makes GetCurrentLocale return null later.
  m_aeLocales[language] = locale;
  return 1;
}

CLocale* CTerritory::GetCurrentLocale() const {
  return Language::GetLocale(static_cast<eLocales>(m_aeLocales[m_eCurrentLanguage]));
}

void Initialize() {
  Shutdown();  // a second start replaces the first set instead of leaking it
  for (uint32_t i = 0; i < eLocale_Count; ++i) {
    CLocale* locale = new CLocale(kLocales[i].name);
    locale->m_LanguageId = static_cast<int32_t>(kLocales[i].text);
    locale->m_SoundLanguage = static_cast<int32_t>(kLocales[i].sound);
    locale->m_TextFileLanguage = static_cast<int32_t>(kLocales[i].textFile);
    SetLocale(static_cast<eLocales>(i), locale);
  }
  CTerritory* territory = new CTerritory();
  for (uint32_t i = 0; i < eLocale_Count; ++i) {
    // Languages 0 to 6 share their numbers with the locales. Language 7 gets no entry and keeps
    // the initial 0, the English locale.
    territory->SetLocale(static_cast<eLanguages>(i), static_cast<eLocales>(i));
  }
  SetTerritory(eTerritory_WW, territory);
}

void Shutdown() {
  delete g_pTerritory;
  g_pTerritory = nullptr;
  for (CLocale*& locale : g_pLocales) {
    delete locale;
    locale = nullptr;
  }
}

CLocale* GetLocale(eLocales locale) { return locale < eLocale_Count ? g_pLocales[locale] : nullptr; }

int32_t SetLocale(eLocales locale, CLocale* pLocale) {
  if (locale >= eLocale_Count) return 0;
  // The table takes ownership, since Shutdown deletes what it finds here.
  g_pLocales[locale] = pLocale;
  return 1;
}

CTerritory* GetTerritory(eTerritories territory) {
  return territory == eTerritory_WW ? g_pTerritory : nullptr;
}

int32_t SetTerritory(eTerritories territory, CTerritory* pTerritory) {
  if (territory != eTerritory_WW) return 0;
  g_pTerritory = pTerritory;
  return 1;
}

CTerritory* GetCurrentTerritory() { return GetTerritory(g_eCurrentTerritory); }

int32_t SetCurrentTerritory(eTerritories territory) {
  if (territory != eTerritory_WW) return 0;
  g_eCurrentTerritory = territory;
  return 1;
}

uint32_t GetCurrentTextLanguage() {
  const CTerritory* territory = GetCurrentTerritory();
  const CLocale* locale = territory != nullptr ? territory->GetCurrentLocale() : nullptr;
  return locale != nullptr ? locale->GetTextLanguage() : eLanguage_English;
}

const char* GetLanguageName(eLanguages language) {
  return language < eLanguage_Count ? kLanguageNames[language] : kLanguageNames[eLanguage_English];
}

}  // namespace Language
