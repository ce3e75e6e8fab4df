// The effect types' table: each type's operations, parameters and flags, filled by the type's own file
// (its FillType), and what the lists ask of particular types: the flare that fades out before it dies,
// the flares' visibility tests and the maps' palettes. This file is the one that lists the types; the
// lists (GFX.cpp) and the types' files know each other only through GFX.h.
#include <cstdint>

#include "graphics/display/GDInterface.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXBars.h"
#include "graphics/effects/GFXExplode.h"
#include "graphics/effects/GFXFlare.h"
#include "graphics/effects/GFXLightning.h"
#include "graphics/effects/GFXPillar.h"
#include "graphics/effects/GFXProfiler.h"
#include "graphics/effects/GFXSand.h"
#include "graphics/effects/GFXSmoke.h"
#include "graphics/effects/GFXString.h"
#include "graphics/effects/GFXVMREffects.h"
#include "graphics/effects/GFXcarte.h"
#include "graphics/effects/GFXfade.h"
#include "graphics/effects/GFXinterface.h"
#include "graphics/effects/GFXline.h"
#include "graphics/effects/GFXripple.h"
#include "graphics/effects/GFXspark.h"
#include "graphics/effects/GFXspeed.h"
#include "graphics/effects/GFXtable.h"
#include "graphics/effects/GFXwater.h"

namespace {

// The types' initial flags, add operations and whether a false render counts, from the type table; the
// parameter counts; and the operations of the types built so far (the others keep no create, so adding
// them fails until their module is built).
constexpr uint8_t A = GFX_Cuc_AddAuto, T = GFX_Cuc_AddTransparent, S = GFX_Cuc_AddSorted;
constexpr uint8_t ATS = A | T | S;

// Types whose module is not built yet: only their place in the table. The disintegrate type's create
// always fails, as it does in the system.
void* DesintegrateCreate(OBJ_tdst_GameObject_*) { return nullptr; }

#define ROW(flags, adds, result, floats, ints)                                                          \
  GFX_tdst_Type_ {                                                                                      \
    nullptr, nullptr, nullptr, nullptr, nullptr, flags, adds, result, 0, floats, ints, nullptr, nullptr \
  }

GFX_tdst_Type_ MakeTable(int32_t type) {
  // Initial flags, add operations, result counts, float and integer parameter counts of types 1 to 27.
  static const GFX_tdst_Type_ kRows[GFX_Cc_NbTypes + 1] = {
      ROW(0x0, 0, 0, 0, 0),      // 0: no type
      ROW(0x0, ATS, 0, 2, 1),    // 1 line
      ROW(0x0, ATS, 1, 6, 3),    // 2 lightning
      ROW(0x8, ATS, 1, 7, 0),    // 3 disintegrate
      ROW(0x0, ATS, 0, 3, 4),    // 4 flare
      ROW(0x0, ATS, 0, 21, 20),  // 5 complex flare
      ROW(0x8, ATS, 1, 4, 4),    // 6 smoke
      ROW(0x8, ATS, 1, 0, 11),   // 7 table
      ROW(0x8, ATS, 1, 5, 1),    // 8 speed
      ROW(0x8, ATS, 1, 11, 3),   // 9 spark
      ROW(0x8, ATS, 1, 4, 4),    // 10 water
      ROW(0x8, ATS, 1, 6, 2),    // 11 fade
      ROW(0x0, ATS, 1, 20, 20),  // 12 profiler
      ROW(0x8, ATS, 1, 20, 20),  // 13 explosion
      ROW(0x8, ATS, 1, 12, 3),   // 14 border fade
      ROW(0x8, ATS, 1, 4, 1),    // 15 diaphragm
      ROW(0x0, ATS, 1, 4, 6),    // 16 map
      ROW(0x1, ATS, 0, 1, 0),    // 17 game-object effect
      ROW(0x1, ATS, 0, 14, 5),   // 18 sun
      ROW(0x9, ATS, 1, 0, 3),    // 19 string
      ROW(0xD, ATS, 1, 4, 3),    // 20 ripple
      ROW(0xD, ATS, 1, 3, 3),    // 21 another flare
      ROW(0x8, ATS, 1, 6, 3),    // 22 sand generator
      ROW(0x0, S, 1, 6, 2),      // 23 bar
      ROW(0x1, S, 1, 2, 0),      // 24 interface item
      ROW(0x9, ATS, 1, 3, 1),    // 25 transition fade
      ROW(0x9, ATS, 1, 1, 2),    // 26 time effects
      ROW(0x1, A, 1, 18, 5),     // 27 pillar
  };
  GFX_tdst_Type_ row = kRows[type];
  row.l_FirstFloat = (type == GFX_ComplexFlare ? GFX_Flare : type) * 1000;
  switch (type) {
    case GFX_Desintegrate:
      row.pfnp_Create = &DesintegrateCreate;
      break;
    case 11:
      GFX_Fade_FillType(&row);
      break;
    case 14:
      GFX_BorderFade_FillType(&row);
      break;
    case 15:
      GFX_Diaphragm_FillType(&row);
      break;
    case GFX_TransitionFade:
      GFX_TransitionFade_FillType(&row);
      break;
    case GFX_Bar:
      GFX_Bar_FillType(&row);
      break;
    case GFX_Carte:
      GFX_Carte_FillType(&row);
      break;
    case 12:
      GFX_Profiler_FillType(&row);
      break;
    case 20:
      GFX_Ripple_FillType(&row);
      break;
    case 13:
      GFX_Explode_FillType(&row);
      break;
    case GFX_Line:
      GFX_Line_FillType(&row);
      break;
    case 7:
      GFX_Table_FillType(&row);
      break;
    case 10:
      GFX_Water2_FillType(&row);
      break;
    case GFX_Gao:
      GFX_Gao_FillType(&row);
      break;
    case 19:
      GFX_Str_FillType(&row);
      break;
    case GFX_Interface:
      GFX_Interface_FillType(&row);
      break;
    case 8:
      GFX_Speed_FillType(&row);
      break;
    case 9:
      GFX_Spark_FillType(&row);
      break;
    case 22:
      GFX_SandGenerator_FillType(&row);
      break;
    case 6:
      GFX_Smoke_FillType(&row);
      break;
    case GFX_Lightning:
      GFX_Lightning_FillType(&row);
      break;
    case GFX_VelmoraEffects:
      GFX_VelmoraEffects_FillType(&row);
      break;
    case GFX_Pillar:
      GFX_Pillar_FillType(&row);
      break;
    case GFX_Flare:
      GFX_Flare_FillType(&row);
      break;
    case GFX_ComplexFlare:
      GFX_ComplexFlare_FillType(&row);
      break;
    case 18:
      GFX_Sun_FillType(&row);
      break;
    case 21:
      GFX_AnotherFlare_FillType(&row);
      break;
    default:
      break;
  }
  return row;
}
#undef ROW

struct TypeTable {
  GFX_tdst_Type_ rows[GFX_Cc_NbTypes + 1];
  TypeTable() {
    for (int32_t t = 0; t <= GFX_Cc_NbTypes; ++t) rows[t] = MakeTable(t);
  }
};

const TypeTable& Types() {
  static const TypeTable table;
  return table;
}

}  // namespace

const GFX_tdst_Type_* GFX_pst_Type(int32_t type) {
  if (type <= 0 || type > GFX_Cc_NbTypes) return nullptr;
  return &Types().rows[type];
}

void GFX_Attached(GFX_tdst_List_* list) {
  for (GFX_tdst_List_* n = list; n != nullptr; n = n->next)
    if (n->type == GFX_Carte) GFX_Carte_Attached(n->data);
}

bool GFX_b_FadesOut(GFX_tdst_List_* node) {
  if (node == nullptr || node->type != GFX_Flare) return false;
  uint32_t* flags = GFX_pul_FlareFlags(node->data);
  if (flags == nullptr || (*flags & GFX_Cul_Flare_FadeOut) == 0) return false;
  *flags |= GFX_Cul_Flare_Dying;
  return true;
}

void GFX_Test(GFX_tdst_List_* list) {
  if (list == nullptr) return;
  GDInterface* d = GDInterface::GetCurrent();
  if (d != nullptr) {
    SOFT_MatrixStack_PopAll(&d->st_MatrixStack);
    d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
  }
  for (GFX_tdst_List_* node = list; node != nullptr; node = node->next) {
    GFX_gpst_Current = node;
    if ((node->type == GFX_Flare || node->type == GFX_ComplexFlare) &&
        (node->flags & GFX_Cuw_Flag_Drawn) != 0 && (node->flags & GFX_Cuw_Flag_Dead) == 0)
      GFX_Flare_Test(node);
  }
  if (d != nullptr) SOFT_MatrixStack_UnPopAll(&d->st_MatrixStack);
  GFX_gpst_Current = nullptr;
}
