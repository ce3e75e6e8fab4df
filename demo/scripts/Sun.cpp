// The sun over the stage (DemoSun.h): the scripts sweep its object to and fro and hang the engine's sun
// effect and a flare on it, both of the world's automatic list, drawn right after the visible objects with
// the scene's camera. The sun's rays brighten and dim octant by octant as its ring of depth samples is
// clear or hidden; the flare's render tests the depth under the sun's centre, so the flare fades out while
// the right pillar stands in front of the sun, and shines again at once when the sun comes out. Both draw
// in the sun object's materials (its glow and its rays), added to the frame.
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoSun.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/shell/WORinit.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXFlare.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int8_t kFlareType = 4, kSunType = 18;
// The flare's parameters: size, fade time, colour.
constexpr int32_t kSize = 4000, kFade = 4001, kColour = 4102;
// The sun's: the long and the short rays' spread, lengths and widths, their reach, the ring of samples,
// the ray count and colour, and the recomputation of the rays.
constexpr int32_t kLongSpread = 18000, kShortSpread = 18005, kReach = 18010, kSampleRadius = 18011;
constexpr int32_t kRecompute = 18100, kRayCount = 18101, kRayColour = 18102;
// The effect's flag bits by number: drawn, and placed at its owner.
constexpr int32_t kDrawnBit = 0, kAtOwnerBit = 8;

OBJ_tdst_GameObject_* g_sun = nullptr;
WOR_tdst_World_* g_world = nullptr;
int32_t g_flare = -1, g_rays = -1;
uint32_t g_frames = 0;

// The sun: the visible object at the sweep's start, or where the scripts last put it.
OBJ_tdst_GameObject_* FindSun(WOR_tdst_World_* world) {
  return DEMO_pst_FindVisibleAt(world, SunX(0), kSunY, kSunZ);
}

// The sun's own effect: rays about its centre, in the rays' material (the sun object's sub-material 1),
// placed each frame where the sun is.
void HangRays(WOR_tdst_World_* world) {
  GFX_tdst_List_** list = &world->apst_GFXList[0];
  g_rays = GFX_i_Add(list, kSunType, g_sun);
  if (g_rays < 0) {
    OSReport("demo: the sun's rays are refused\n");
    return;
  }
  const auto id = static_cast<uint16_t>(g_rays);
  GFX_FlagSet(*list, id, kDrawnBit, 1);
  GFX_Setf(*list, id, kLongSpread, 0.08f);
  GFX_Setf(*list, id, kLongSpread + 1, 0.35f);
  GFX_Setf(*list, id, kLongSpread + 2, 0.6f);
  GFX_Setf(*list, id, kLongSpread + 3, 0.05f);
  GFX_Setf(*list, id, kLongSpread + 4, 0.09f);
  GFX_Setf(*list, id, kShortSpread, 0.1f);
  GFX_Setf(*list, id, kShortSpread + 1, 0.15f);
  GFX_Setf(*list, id, kShortSpread + 2, 0.25f);
  GFX_Setf(*list, id, kShortSpread + 3, 0.07f);
  GFX_Setf(*list, id, kShortSpread + 4, 0.12f);
  GFX_Setf(*list, id, kReach, 2.5f);
  GFX_Setf(*list, id, kSampleRadius, 0.35f);
  GFX_Seti(*list, id, kRayCount, 24);
  GFX_Seti(*list, id, kRayColour, static_cast<int32_t>(kSunRayColour));
  GFX_Seti(*list, id, kRecompute, 0);
  if (GFX_tdst_List_* node = GFX_pst_FindById(list, id))
    node->material = reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(g_sun, 1));
  OSReport("demo: the sun's rays shine about the sun\n");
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
  // The flare is the sun's glow (sub-material 0), so that it shows as a soft round halo.
  if (GFX_tdst_List_* node = GFX_pst_FindById(list, id))
    node->material = reinterpret_cast<GRO_tdst_Struct_*>(MAT_ValidateSUBMAT_C(g_sun, 0));
  OSReport("demo: the sun's flare hangs on the sun\n");
}

}  // namespace

void SunFrame() {
  WOR_tdst_World_* world = MAI_gst_MainHandles.pst_World;
  if (world == nullptr) return;
  if (world != g_world) {
    g_world = world;
    g_sun = FindSun(world);
    g_flare = g_rays = -1;
    g_frames = 0;
  }
  if (g_sun == nullptr) return;
  if (g_rays < 0) HangRays(world);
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
  // The sun effect's point has no parameter: it is the record's own, set where the sun now stands.
  if (g_rays >= 0)
    if (GFX_tdst_List_* node = GFX_pst_FindById(&world->apst_GFXList[0], static_cast<uint16_t>(g_rays));
        node != nullptr && node->data != nullptr)
      static_cast<GFX_tdst_Sun_*>(node->data)->st_Pos = at;
  ++g_frames;
}

void ResetSun() {
  g_sun = nullptr;
  g_world = nullptr;
  g_flare = g_rays = -1;
  g_frames = 0;
}

}  // namespace demo
