#include "ui/Language.h"

namespace Language {

CLocale* CTerritory::GetCurrentLocale() { return &m_stLocale; }

CTerritory* GetCurrentTerritory() {
  static CTerritory territory;
  return &territory;
}

}  // namespace Language
