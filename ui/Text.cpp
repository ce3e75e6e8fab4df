#include "ui/Text.h"

#include "platform/sc/sc.h"
#include "ui/Language.h"

namespace Text {

void Initialize() {
  Language::Initialize();
  DetectPlatformLocale();
}

void Shutdown() { Language::Shutdown(); }

void DetectPlatformLocale() { DetectPlatformLocale_Wii(); }

void DetectPlatformLocale_Wii() {
  Language::SetCurrentTerritory(Language::eTerritory_WW);
  Language::eLanguages language = Language::eLanguage_English;
  switch (SCGetLanguage()) {
    case SC_LANG_JAPANESE:
      language = Language::eLanguage_Japanese;
      break;
    case SC_LANG_GERMAN:
      language = Language::eLanguage_German;
      break;
    case SC_LANG_FRENCH:
      language = Language::eLanguage_French;
      break;
    case SC_LANG_SPANISH:
      language = Language::eLanguage_Spanish;
      break;
    case SC_LANG_ITALIAN:
      language = Language::eLanguage_Italian;
      break;
    case SC_LANG_DUTCH:
      language = Language::eLanguage_Dutch;
      break;
    default:
      break;  // English, Chinese and Korean consoles get English
  }
  Language::CTerritory* territory = Language::GetCurrentTerritory();
  if (territory == nullptr) return;
  territory->SetCurrentLanguage(language);
  territory->SetLocale(language, static_cast<Language::eLocales>(language));
}

}  // namespace Text
