// Drives a sorted effect list as a script would, from the input's bytes: each step adds an effect of
// any type under any id, sets integer or float parameters near and past the type's numbers (any value,
// any float bits), switches flag bits, kills an effect, or runs a render pass with a frame step. After
// each step the list must keep strictly decreasing ids of real types; the sanitisers check every
// access of the effects' records and of the shared geometry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXshell_testing.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

namespace {

using gfx_testing::kShell;
using gfx_testing::MakeObject;
using gfx_testing::RemoveObject;

// Counts the points that each draw hands over and touches every one, so a wrong count is caught.
void TouchRender(OBJ_tdst_GameObject_*) {
  const GEO_tdst_Object_* g = GFX_gpst_Geo;
  volatile float sum = 0.0f;
  for (int32_t i = 0; i < g->l_NbPoints; ++i) sum = sum + g->dst_Point[i].x;
  for (int32_t e = 0; e < g->l_NbElements; ++e)
    for (uint32_t t = 0; t < g->dst_Element[e].l_NbTriangles; ++t)
      for (int k = 0; k < 3; ++k)
        if (g->dst_Element[e].dst_Triangle[t].auw_Index[k] >= static_cast<uint32_t>(g->l_NbPoints))
          __builtin_trap();
  if (g->dul_PointColors != nullptr && g->ul_NbPointColors > GFX_ul_MaxRLI) __builtin_trap();
}

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
    return w;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GDInterface* device = [] {
    MATH_InitModule();
    GRO_Struct_InitInterfaces();
    GEO_Init();
    GRO_gast_Interface[GRO_Geometric].pfn_Render = &TouchRender;
    GFX_SetShellHooks(&kShell);
    auto* d = new GDInterface();
    SOFT_l_MatrixStack_Init(&d->st_MatrixStack);
    d->st_Camera.f_FactorX = d->st_Camera.f_FactorY = 1.0f;
    d->st_Camera.f_Width = 640.0f;
    d->st_Camera.f_Height = 480.0f;
    MATH_SetIdentityMatrix(&d->st_Camera.st_Matrix);
    GDInterface::SetCurrent(d);
    CTimeManager::sm_pInstance = new CTimeManager();
    return d;
  }();
  (void)device;
  crt::srand(1);
  OBJ_tdst_GameObject_* owner = MakeObject(OBJ_IdFlag_Visual);
  GFX_tdst_List_* list = nullptr;
  Reader in{data, size};
  for (int step = 0; step < 256 && in.n != 0; ++step) {
    const uint8_t op = in.Byte() % 6;
    const auto id = static_cast<uint16_t>(in.Byte() % 8);
    switch (op) {
      case 0: {
        const auto type = static_cast<int8_t>(in.Byte() % 29);
        GFX_i_AddSorted(&list, type, id, (in.Byte() & 1) != 0 ? owner : nullptr);
        break;
      }
      case 1:
      case 2: {
        const GFX_tdst_List_* n = GFX_pst_FindById(&list, id);
        const int32_t type = n != nullptr ? n->type : 1;
        const int32_t number = type * 1000 + (op == 1 ? 100 : 0) + static_cast<int32_t>(in.Byte() % 26) - 2;
        const uint32_t bits = in.Word();
        if (op == 1) {
          // Counts between 256 and 2^30 are folded below 256: on the host such an array is served and
          // zeroed (hundreds of megabytes per input, where the console's bank refuses it; a profiler's
          // trail is its rows times its points, two gigabytes at two counts of 65,535), and a profiler's
          // mechanics walk its whole trail up to fifty times a render; the larger values still reach
          // every size check.
          const uint32_t value = bits >= 0x100u && bits < 0x40000000u ? bits & 0xFFu : bits;
          GFX_Seti(list, id, number, static_cast<int32_t>(value));
        } else {
          float f;
          std::memcpy(&f, &bits, 4);
          GFX_Setf(list, id, number, f);
        }
        break;
      }
      case 3:
        GFX_FlagSet(list, id, in.Byte() % 18, in.Byte() & 1);
        break;
      case 4:
        GFX_i_SetDeath(&list, GFX_pst_FindById(&list, id));
        break;
      default: {
        CTimeManager::sm_pInstance->m_DT = CTimeManager::sm_pInstance->m_RealDT =
            static_cast<float>(in.Byte()) / 256.0f;
        GFX_Render(&list, 1);
        break;
      }
    }
    int32_t last = 1024;
    for (GFX_tdst_List_* n = list; n != nullptr; n = n->next) {
      if (n->id >= last || n->type < 1 || n->type > GFX_Cc_NbTypes || n->data == nullptr) __builtin_trap();
      last = n->id;
    }
  }
  GFX_Free(&list, 0);
  RemoveObject(owner, 0);
  GFX_End();
  return 0;
}
