// The demo's on-screen lines: text identifiers of the disc's text package, translated into the console's
// language by the script library. The stage's text object draws them in the disc's Latin-1 font, so that
// the accented letters show; where there is none, or while the display draws no text objects, the score
// and menu clips' text fields (Flash layers the interface manager draws over the stage) show them in the
// Flash player's ASCII dots. Each line shown is also reported on standard output, narrowed to ASCII.
#include <algorithm>
#include <cstdio>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoTexts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_ui.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/STRstruct.h"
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

OBJ_tdst_GameObject_* Lines();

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

// The translated line, wide, or the text itself when the library left it as it was, in 8-bit characters:
// those above `last` become '?' (a backslash too, which would start a text object's format code), and
// trailing spaces go. With `pages`, a wide letter of the stage's font becomes its two letters on its page
// (the text object's page code before them, and page 0's after).
void Narrow(const char* text, char* out, size_t capacity, char16_t last = 0x7F, bool pages = false) {
  const void* translated = AI_STRING_Translate(text);
  size_t n = 0;
  if (translated == text) {
    for (const char* c = text; *c != '\0' && n + 1 < capacity; ++c) out[n++] = *c;
  } else {
    for (const char16_t* c = static_cast<const char16_t*>(translated); *c != 0 && n + 1 < capacity; ++c) {
      const int wide = pages ? WideLetterIndex(*c) : -1;
      if (wide >= 0) {
        char letter[16];
        const int code = kFirstWideCode + 2 * (wide % kWideLettersPerPage);
        const int length =
            std::snprintf(letter, sizeof letter, "\\P%d\\%c%c\\P0\\", 1 + wide / kWideLettersPerPage,
                          static_cast<char>(code), static_cast<char>(code + 1));
        if (length <= 0 || n + static_cast<size_t>(length) + 1 > capacity) break;
        for (int i = 0; i < length; ++i) out[n++] = letter[i];
        continue;
      }
      out[n++] = *c <= last && *c != u'\\' ? static_cast<char>(*c) : '?';
    }
  }
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
}

// ---- The stage's text object ------------------------------------------------------------------------

// Its strings: the line at the top and the score at the bottom.
constexpr int32_t kTopString = 0, kScoreString = 1;
constexpr uint32_t kYellow = 0xFF28DCFFu;  // alpha, blue, green, red
// A letter is its font cell (16 x 32 texels) at 0.75 times its width and 0.8 its height on the 640 x 480
// reference screen.
constexpr float kLetterWidth = 12.0f / 640.0f, kLetterHeight = 26.0f / 480.0f;
// Each string is drawn over a dark backing quad (the font's solid cell), so that it reads over the
// stage's bright floor and the dancer's checker as well as over the curtain.
constexpr uint32_t kSolidCell = 0x7F;
constexpr uint32_t kBacking = 0xE0481018u;  // alpha, blue, green, red: the menu panel's blue-violet
constexpr float kBackingMargin = 6.0f / 640.0f;

// The main world's text object: its first object whose visual holds one. Looked for every time, as the
// main world may change. Null while the display draws no text objects.
OBJ_tdst_GameObject_* Lines() {
  if (GRO_gast_Interface[GRO_2DText].pfn_Render == nullptr) return nullptr;
  return DEMO_pst_FindObject(MAI_gst_MainHandles.pst_World, [](OBJ_tdst_GameObject_* object, uint32_t) {
    return STR_pst_Get(object) != nullptr;
  });
}

// The text's translation as string n of the text object, centred on (x, y) (fractions of the screen from
// its top left) in `colour`; false without a text object.
bool Put(int32_t n, const char* text, float x, float y, uint32_t colour) {
  OBJ_tdst_GameObject_* lines = Lines();
  if (lines == nullptr) return false;
  char latin1[320];
  Narrow(text, latin1, sizeof latin1, 0xFF, true);
  const MATH_tdst_Vector_ pivot{x, y, 0.0f}, size{kLetterWidth, kLetterHeight, 0.0f};
  // Centred both ways, its frame kept and drawn behind it.
  AI_EvalFunc_OBJ_TextFlagSet_C(lines, n, 1 | 4 | STR_Cuw_SF_KeepFrame | STR_Cuw_SF_FrameQuad);
  if (STR_tdst_String_* string = STR_pst_GetString(STR_pst_Get(lines), n)) {
    string->ul_Frame = kSolidCell;
    string->ul_FrameColor = kBacking;
    string->f_FrameMargin = kBackingMargin;
  }
  AI_EvalFunc_OBJ_TextPivotSet_C(lines, n, &pivot);
  AI_EvalFunc_STR_SetString_C(lines, n, latin1);
  AI_EvalFunc_STR_SetSize_C(lines, n, 0, -1, &size);
  AI_EvalFunc_OBJ_TextColorSet_C(lines, n, 0, -1, colour);
  return true;
}

// The score clip's fields and their places on the screen.
float LineX(const char* field) { return field == kScoreClipLine ? 0.5f : kScoreX / 640.0f; }
float LineY(const char* field) { return field == kScoreClipLine ? 44.0f / 448.0f : kScoreY / 448.0f; }

// The text's translation into the clip's field (a blank there when the text object draws it), and the
// line reported.
void Show(const char* field, const char* text) {
  const bool drawn =
      Put(field == kScoreClipLine ? kTopString : kScoreString, text, LineX(field), LineY(field), kYellow);
  if (const uint32_t layer = Layer(&g_score))
    AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(layer, field, drawn ? " " : text);
  char line[160];
  Narrow(text, line, sizeof line);
  OSReport("demo: on screen: %s\n", line);
}

}  // namespace

void ShowReadyLine() { Show(kScoreClipLine, "ID_DEMO_READY "); }

void ShowDanceLine() { Show(kScoreClipLine, "ID_DEMO_DANCE "); }

void ShowGalleryLine() { Show(kScoreClipLine, "ID_DEMO_GALLERY_BACK "); }

void ShowPracticeLine(const char* text) { Show(kScoreClipLine, text); }
void ShowJukeboxLine() { Show(kScoreClipLine, "ID_DEMO_JUKEBOX_BACK "); }
void ShowScreeningLine() { Show(kScoreClipLine, "ID_DEMO_SCREENING_BACK "); }

void ShowSaveQuestion() { Show(kScoreClipLine, "ID_DEMO_SAVE_DAMAGED "); }

void ShowScore(int32_t score, int32_t best) {
  char text[64];
  std::snprintf(text, sizeof text, "ID_DEMO_BEST %d", static_cast<int>(best));
  Show(kScoreClipLine, text);
  std::snprintf(text, sizeof text, "ID_DEMO_SCORE %d", static_cast<int>(score));
  Show(kScoreClipScore, text);
  PlayScoreJingle();
}

void HideScore() { Show(kScoreClipScore, " "); }

// The menu's rows, drawn by the menu clip's Flash text fields: the chosen one in its yellow field between
// arrows, the others in their white ones; reported on one line, the rows parted by " | ".
void ShowMenu(int32_t selected) {
  const uint32_t layer = Layer(&g_menu);
  if (layer != 0) AI_EvalFunc_Interface_Layer_Show_C(layer);
  // A trailing space makes a lone identifier a text to translate.
  // A field is emptied with a blank: an empty value does not reach the movie.
  static const char* const kBlank = " ";
  static const char* const kEntries[kMenuEntries] = {"ID_DEMO_PLAY ", "ID_DEMO_LANGUAGE ", "ID_DEMO_GALLERY ",
                                                     "ID_DEMO_PRACTICE ", "ID_DEMO_JUKEBOX "};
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
