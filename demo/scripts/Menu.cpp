// The demo's menu, shown once the song is ready: Play, which starts the song, the language the texts
// come from, which steps through the disc's seven languages, the gallery of effects (Gallery.cpp), the
// practice room (Practice.cpp) and the jukebox (Jukebox.cpp). The remote's cross (up and down) moves the
// choice and A takes it; the menu clip (Screen.cpp) shows the rows.
#include <cstdint>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTexts.h"
#include "engine/base/INO.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_world.h"
#include "platform/os/os_report.h"
#include "ui/GFxHelper.h"
#include "ui/Language.h"

namespace demo {

namespace {

constexpr int32_t kRemote = 0;
constexpr int32_t kPlayEntry = 0, kLanguageEntry = 1, kGalleryEntry = 2, kPracticeEntry = 3,
                  kJukeboxEntry = 4;

struct Menu {
  bool shown = false;
  int32_t selected = kPlayEntry;
};

Menu g_menu;

bool JustPressed(INO_tden_ButtonId_ button) {
  return AI_EvalFunc_IoButtonJustPressed_C(kRemote, button) != 0;
}

// The next of the text package's languages becomes the territory's current one, and the translations are
// read again for it, as the frame loop's start reads them.
void NextLanguage() {
  Language::CTerritory* territory = Language::GetCurrentTerritory();
  if (territory == nullptr) return;
  const uint32_t next = (static_cast<uint32_t>(AI_EvalFunc_Language_GetCurrent_C()) + 1) % kTextLanguages;
  territory->SetCurrentLanguage(static_cast<Language::eLanguages>(next));
  if (g_pGFxHelper != nullptr) g_pGFxHelper->LoadAndActivateFontConfig();
  OSReport("demo: the texts are now in %s\n",
           Language::GetLanguageName(static_cast<Language::eLanguages>(next)));
}

}  // namespace

MenuChoice MenuFrame() {
  if (!g_menu.shown) {
    g_menu.shown = true;
    ShowMenu(g_menu.selected);
    return MenuChoice::kNone;
  }
  if (JustPressed(INO_e_PadDown) || JustPressed(INO_e_PadUp)) {
    const int32_t step = JustPressed(INO_e_PadDown) ? 1 : kMenuEntries - 1;
    g_menu.selected = (g_menu.selected + step) % kMenuEntries;
    ShowMenu(g_menu.selected);
    PlayMenuBeep();
    return MenuChoice::kNone;
  }
  // The remote's 1 button opens the screening room, whichever row is chosen.
  if (JustPressed(INO_e_Button1)) {
    OSReport("demo: the screening room is chosen\n");
    HideMenu();
    g_menu.shown = false;
    return MenuChoice::kScreening;
  }
  if (!JustPressed(INO_e_Button3)) return MenuChoice::kNone;
  if (g_menu.selected == kLanguageEntry) {
    NextLanguage();
    ShowReadyLine();
    ShowMenu(g_menu.selected);
    return MenuChoice::kNone;
  }
  // Every other entry leaves the menu: Play for the song, the others for their scenes.
  struct Leave {
    int32_t entry;
    MenuChoice choice;
    const char* line;
  };
  static constexpr Leave kLeaves[] = {
      {kGalleryEntry, MenuChoice::kGallery, "demo: the gallery is chosen\n"},
      {kPracticeEntry, MenuChoice::kPractice, "demo: the practice room is chosen\n"},
      {kJukeboxEntry, MenuChoice::kJukebox, "demo: the jukebox is chosen\n"},
  };
  Leave leave{kPlayEntry, MenuChoice::kPlay, "demo: Play is chosen\n"};
  for (const Leave& l : kLeaves)
    if (l.entry == g_menu.selected) leave = l;
  OSReport("%s", leave.line);
  HideMenu();
  g_menu.shown = false;
  return leave.choice;
}

void ResetMenu() { g_menu = Menu(); }

}  // namespace demo
