// Languages, locales and the territory. Decided once at start from the console's language: a locale
// names the language of the interface texts, of the voices and sound packages, and of the per-world
// text files; the one territory maps each language to its locale.
#pragma once

#include <cstdint>

namespace Language {

enum eLanguages : uint32_t {
  eLanguage_English = 0,
  eLanguage_French = 1,
  eLanguage_Spanish = 2,
  eLanguage_Italian = 3,
  eLanguage_German = 4,
  eLanguage_Dutch = 5,
  eLanguage_Japanese = 6,
  eLanguage_Spare = 7,  // no locale of its own
  eLanguage_Count = 8,
};

enum eLocales : uint32_t {
  eLocale_WW_English = 0,
  eLocale_WW_French = 1,
  eLocale_WW_Spanish = 2,
  eLocale_WW_Italian = 3,
  eLocale_WW_German = 4,
  eLocale_WW_Dutch = 5,
  eLocale_WW_Japanese = 6,
  eLocale_Count = 7,
};

enum eTerritories : uint32_t {
  eTerritory_WW = 0,
  eTerritory_Count = 1,
};

// Fields in order: the name, the text language (the interface texts and screens), the sound language
// (voices and sound packages), the text-file language (per-world text files) and a word nothing reads.
struct CLocale {
  explicit CLocale(const char* name) : m_Name(name) {}

  const char* GetName() const { return m_Name; }
  uint32_t GetTextLanguage() const { return static_cast<uint32_t>(m_LanguageId); }
  uint32_t GetSoundLanguage() const { return static_cast<uint32_t>(m_SoundLanguage); }
  uint32_t GetTextFileLanguage() const { return static_cast<uint32_t>(m_TextFileLanguage); }

  const char* m_Name;
  int32_t m_LanguageId = 0;
  int32_t m_SoundLanguage = 0;
  int32_t m_TextFileLanguage = 0;
  int32_t m_Unused = 0;
};

class CTerritory {
 public:
  CTerritory() = default;

  eLanguages GetCurrentLanguage() const { return static_cast<eLanguages>(m_eCurrentLanguage); }
  // 0 for a language above 7 or the language already current.
  int32_t SetCurrentLanguage(eLanguages language);
  // 0 for a language above 7.
  int32_t SetLocale(eLanguages language, eLocales locale);
  eLocales GetLocaleOf(eLanguages language) const {
    return language < eLanguage_Count ? static_cast<eLocales>(m_aeLocales[language]) : eLocale_WW_English;
  }
  // The locale of the current language; null before the locales exist.
  CLocale* GetCurrentLocale() const;

 private:
  uint32_t m_eCurrentLanguage = 0;
  uint32_t m_aeLocales[eLanguage_Count] = {};
};

extern CLocale* g_pLocales[eLocale_Count];
extern CTerritory* g_pTerritory;
extern eTerritories g_eCurrentTerritory;

void Initialize();
void Shutdown();
// Null above 6.
CLocale* GetLocale(eLocales locale);
int32_t SetLocale(eLocales locale, CLocale* pLocale);
// Only territory 0.
CTerritory* GetTerritory(eTerritories territory);
int32_t SetTerritory(eTerritories territory, CTerritory* pTerritory);
CTerritory* GetCurrentTerritory();
int32_t SetCurrentTerritory(eTerritories territory);
// The current locale's text language; English (0) before the locales exist.
uint32_t GetCurrentTextLanguage();
// "ENGLISH", "FRENCH", ...; English for every value without a name of its own.
const char* GetLanguageName(eLanguages language);

}  // namespace Language
