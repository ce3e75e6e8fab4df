// Languages, territories and locales. Least form: one territory whose one locale is English until the
// console settings are read; the locale's language id can be changed.
#pragma once

#include <cstdint>

namespace Language {

// A locale: a name, then four integers, of which the first is the language id: 0 English, 1 French,
// 2 Spanish, 3 Italian, 4 German, 5 Dutch, 6 Japanese.
struct CLocale {
  const char* m_Name = "en";
  int32_t m_LanguageId = 0;
  int32_t m_Value1 = 0;
  int32_t m_Value2 = 0;
  int32_t m_Value3 = 0;

  int32_t GetTextLanguage() const { return m_LanguageId; }
};

class CTerritory {
 public:
  CLocale* GetCurrentLocale() { return &m_Locale; }

 private:
  CLocale m_Locale;
};

// The current territory; never null.
CTerritory* GetCurrentTerritory();

}  // namespace Language
