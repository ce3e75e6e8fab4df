// The sun over the stage (DemoSun.h): the scripts sweep its object to and fro and hang a flare on it. The
// flare is an effect of the world's automatic list, drawn right after the visible objects with the scene's
// camera: its render tests the depth under the sun's centre, so the flare fades out while the right
// pillar stands in front of the sun, and shines again at once when the sun comes out.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoSun.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXFlare.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kFlareType = 4;
// The flare's parameters: size, fade time, colour.
constexpr int32_t kSize = 4000, kFade = 4001, kColour = 4102;
// The effect's flag bits by number: drawn, and placed at its owner.
constexpr int32_t kDrawnBit = 0, kAtOwnerBit = 8;

OBJ_tdst_GameObject_* g_sun = nullptr;
WOR_tdst_World_* g_world = nullptr;
int32_t g_flare = -1;
uint32_t g_frames = 0;

// The sun: the visible object at the sweep's start, or where the scripts last put it.
OBJ_tdst_GameObject_* FindSun(WOR_tdst_World_* world) {
  TAB_tdst_PFtable_& all = world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = all.base; e != nullptr && e < all.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((AI_EvalFunc_OBJ_FlagsIdentityGet_C(o) & OBJ_IdFlag_Visual) == 0 || o->pst_GlobalMatrix == nullptr)
      continue;
    const MATH_tdst_Vector_& at = o->pst_GlobalMatrix->T;
    if (std::fabs(at.x - SunX(0)) < 0.01f && std::fabs(at.y - kSunY) < 0.01f &&
        std::fabs(at.z - kSunZ) < 0.01f)
      return o;
  }
  return nullptr;
}

void HangFlare(WOR_tdst_World_* world) {
  GFX_tdst_List_** list = &world->apst_GFXList[0];
  g_flare = GFX_i_Add(list, kFlareType, g_sun);
  if (g_flare < 0) {
    OSReport("demo: the sun's flare is refused\n");
    return;
  }
  const auto id = static_cast<uint16_t>(g_flare);
  GFX_FlagSet(*list, id, kDrawnBit, 1);
  GFX_FlagSet(*list, id, kAtOwnerBit, 1);
  GFX_Setf(*list, id, kSize, kSunFlareSize);
  GFX_Setf(*list, id, kFade, kSunFlareFade);
  GFX_Seti(*list, id, kColour, static_cast<int32_t>(kSunFlareColour));
  OSReport("demo: the sun's flare hangs on the sun\n");
}

}  // namespace

void SunFrame() {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  if (world == nullptr) return;
  if (world != g_world) {
    g_world = world;
    g_sun = FindSun(world);
    g_flare = -1;
    g_frames = 0;
  }
  if (g_sun == nullptr) return;
  if (g_flare < 0) HangFlare(world);
  // What the last frame drew: the sun where it was put then, its flare as that frame's render left it.
  if (g_flare >= 0 && g_frames > 0 && g_frames % kSunReportEvery == 0 && Verbose()) {
    const GFX_tdst_List_* node = GFX_pst_FindById(&world->apst_GFXList[0], static_cast<uint16_t>(g_flare));
    if (node != nullptr && node->data != nullptr) {
      const auto* flare = static_cast<const GFX_tdst_Flare_*>(node->data);
      OSReport("demo: frame %u of the sun: at x %.3f, its flare's intensity %.3f\n", g_frames - 1,
               static_cast<double>(SunX(g_frames - 1)), static_cast<double>(flare->f_Intensity));
    }
  }
  const MATH_tdst_Vector_ at = {SunX(g_frames), kSunY, kSunZ};
  AI_EvalFunc_OBJSetPos_C(g_sun, &at);
  ++g_frames;
}

void ResetSun() {
  g_sun = nullptr;
  g_world = nullptr;
  g_flare = -1;
  g_frames = 0;
}

}  // namespace demo
