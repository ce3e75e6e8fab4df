#include "ui/Language.h"

namespace Language {

CTerritory* GetCurrentTerritory() {
  static CTerritory territory;
  return &territory;
}

}  // namespace Language
