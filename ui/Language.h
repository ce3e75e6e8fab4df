// Languages and territories: the console's language choice as the interface and the engine read it.
// This far one territory with one locale, English unless a caller changes the record.
#pragma once

#include <cstdint>

namespace Language {

// Language ids of a locale.
constexpr int32_t kEnglish = 0;
constexpr int32_t kFrench = 1;
constexpr int32_t kSpanish = 2;
constexpr int32_t kItalian = 3;
constexpr int32_t kGerman = 4;
constexpr int32_t kDutch = 5;
constexpr int32_t kJapanese = 6;

// A locale: its name and four integers, the first of which is the language id.
struct CLocale {
  const char* m_pName;
  int32_t m_iLanguage;
  int32_t m_aiValues[3];
};

class CTerritory {
 public:
  // The record of the territory's current locale.
  CLocale* GetCurrentLocale();

 private:
  CLocale m_stLocale = {"English", kEnglish, {0, 0, 0}};
};

// The record of the current territory.
CTerritory* GetCurrentTerritory();

}  // namespace Language
