// The demo's on-screen lines: text identifiers of the disc's text package, translated into the console's
// language by the script library and shown in the score clip's text fields, a Flash layer the interface
// manager draws over the stage. Each line shown is also reported on standard output, narrowed to ASCII.
#include <algorithm>
#include <cstdio>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTexts.h"
#include "engine/script/AIfunctions_ui.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

// A clip of one Flash layer playing a movie of the disc's Flash package, made on first use once the world
// is in (a world's loading clears the clips); 0 when it cannot be made, which is reported once.
struct ClipLayer {
  const char* file;
  uint32_t layer = 0;
  bool tried = false;
};

ClipLayer g_score{kScoreClipFile};
ClipLayer g_menu{kMenuClipFile};

uint32_t Layer(ClipLayer* c) {
  if (c->layer != 0 && AI_EvalFunc_Interface_IsALayer_C(c->layer) != 0) return c->layer;
  c->layer = 0;
  if (c->tried) return 0;
  c->tried = true;
  const int32_t clip = AI_EvalFunc_Interface_CreateClip_C();
  const int32_t layer = clip != 0 ? AI_EvalFunc_Interface_Clip_AddLayer_C(
                                        nullptr, static_cast<uint32_t>(clip), AI_Cl_LayerFlash)
                                  : 0;
  if (layer == 0 || AI_EvalFunc_Interface_Layer_SetFileByName_C(static_cast<uint32_t>(layer), c->file) == 0 ||
      AI_EvalFunc_Interface_Layer_Activate_C(static_cast<uint32_t>(layer)) == 0) {
    OSReport("demo: the clip %s cannot be shown\n", c->file);
    return 0;
  }
  AI_EvalFunc_Interface_Layer_Show_C(static_cast<uint32_t>(layer));
  c->layer = static_cast<uint32_t>(layer);
  return c->layer;
}

// The translated line, wide, or the text itself when the library left it as it was; characters outside
// ASCII become '?' and trailing spaces go.
void Narrow(const char* text, char* out, size_t capacity) {
  const void* translated = AI_STRING_Translate(text);
  size_t n = 0;
  if (translated == text) {
    for (const char* c = text; *c != '\0' && n + 1 < capacity; ++c) out[n++] = *c;
  } else {
    for (const char16_t* c = static_cast<const char16_t*>(translated); *c != 0 && n + 1 < capacity; ++c)
      out[n++] = *c < 0x80 ? static_cast<char>(*c) : '?';
  }
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
}

// The text's translation into the clip's field, and the line reported.
void Show(const char* field, const char* text) {
  if (const uint32_t layer = Layer(&g_score))
    AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(layer, field, text);
  char line[160];
  Narrow(text, line, sizeof line);
  OSReport("demo: on screen: %s\n", line);
}

}  // namespace

void ShowReadyLine() { Show(kScoreClipLine, "ID_DEMO_READY "); }

void ShowDanceLine() { Show(kScoreClipLine, "ID_DEMO_DANCE "); }

void ShowScore(int32_t score, int32_t best) {
  char text[64];
  std::snprintf(text, sizeof text, "ID_DEMO_BEST %d", static_cast<int>(best));
  Show(kScoreClipLine, text);
  std::snprintf(text, sizeof text, "ID_DEMO_SCORE %d", static_cast<int>(score));
  Show(kScoreClipScore, text);
}

// The menu's rows: the chosen one in its yellow field between arrows, the others in their white ones;
// reported on one line, the rows parted by " | ".
void ShowMenu(int32_t selected) {
  const uint32_t layer = Layer(&g_menu);
  if (layer != 0) AI_EvalFunc_Interface_Layer_Show_C(layer);
  // A trailing space makes a lone identifier a text to translate.
  // A field is emptied with a blank: an empty value does not reach the movie.
  static const char* const kBlank = " ";
  static const char* const kEntries[kMenuEntries] = {"ID_DEMO_PLAY ", "ID_DEMO_LANGUAGE "};
  char report[256] = "menu";
  size_t used = 4;
  for (int32_t row = 0; row < kMenuEntries; ++row) {
    char item[32], chosen[40], field[16];
    std::snprintf(item, sizeof item, "%s", kEntries[row]);
    std::snprintf(chosen, sizeof chosen, "> %s<", kEntries[row]);
    const char* shown = row == selected ? chosen : item;
    if (layer != 0) {
      std::snprintf(field, sizeof field, "%s%d", kMenuClipItem, static_cast<int>(row));
      AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(layer, field,
                                                                 row == selected ? kBlank : item);
      std::snprintf(field, sizeof field, "%s%d", kMenuClipSelected, static_cast<int>(row));
      AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(layer, field,
                                                                 row == selected ? chosen : kBlank);
    }
    char line[96];
    Narrow(shown, line, sizeof line);
    const int n = std::snprintf(report + used, sizeof report - used, "%s%s", row == 0 ? " " : " | ", line);
    if (n > 0) used = std::min(sizeof report - 1, used + static_cast<size_t>(n));
  }
  OSReport("demo: on screen: %s\n", report);
}

void HideMenu() {
  if (g_menu.layer != 0 && AI_EvalFunc_Interface_IsALayer_C(g_menu.layer) != 0)
    AI_EvalFunc_Interface_Layer_Hide_C(g_menu.layer);
}

void ResetScreen() {
  g_score = ClipLayer{kScoreClipFile};
  g_menu = ClipLayer{kMenuClipFile};
}

}  // namespace demo
