// The demo's on-screen lines: text identifiers of the disc's text package, translated into the console's
// language by the script library and shown in the score clip's text fields, a Flash layer the interface
// manager draws over the stage. Each line shown is also reported on standard output, narrowed to ASCII.
#include <cstdio>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTexts.h"
#include "engine/script/AIfunctions_ui.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

// The score clip's Flash layer, 0 until it is made; made once the world is in (a world's loading clears
// the clips).
uint32_t g_layer = 0;
bool g_tried = false;

uint32_t ScoreLayer() {
  if (g_layer != 0 && AI_EvalFunc_Interface_IsALayer_C(g_layer) != 0) return g_layer;
  g_layer = 0;
  if (g_tried) return 0;
  g_tried = true;
  const int32_t clip = AI_EvalFunc_Interface_CreateClip_C();
  const int32_t layer = clip != 0 ? AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, static_cast<uint32_t>(clip),
                                                                         AI_Cl_LayerFlash)
                                  : 0;
  if (layer == 0 || AI_EvalFunc_Interface_Layer_SetFileByName_C(static_cast<uint32_t>(layer), kScoreClipFile) == 0 ||
      AI_EvalFunc_Interface_Layer_Activate_C(static_cast<uint32_t>(layer)) == 0) {
    OSReport("demo: the score clip cannot be shown\n");
    return 0;
  }
  AI_EvalFunc_Interface_Layer_Show_C(static_cast<uint32_t>(layer));
  g_layer = static_cast<uint32_t>(layer);
  return g_layer;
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
  if (const uint32_t layer = ScoreLayer()) AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(layer, field, text);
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

void ResetScreen() {
  g_layer = 0;
  g_tried = false;
}

}  // namespace demo
