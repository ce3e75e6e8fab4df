#include "graphics/effects/GFXfade.h"

#include <cstddef>
#include <cstring>

#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"

const GFX_tdst_Param_ GFX_gast_TransitionFadeFloats[3] = {
    {offsetof(GFX_tdst_TransitionFade_, f_FadeIn), GFX_Param_Float},
    {offsetof(GFX_tdst_TransitionFade_, f_Hold), GFX_Param_Float},
    {offsetof(GFX_tdst_TransitionFade_, f_FadeOut), GFX_Param_Float},
};
const GFX_tdst_Param_ GFX_gast_TransitionFadeInts[1] = {
    {offsetof(GFX_tdst_TransitionFade_, ul_Color), GFX_Param_Int32},
};

void* GFX_TransitionFade_Create(OBJ_tdst_GameObject_*) {
  void* r = _MEM_p_Alloc(sizeof(GFX_tdst_TransitionFade_), "GFX_TransFade");
  if (r != nullptr) std::memset(r, 0, sizeof(GFX_tdst_TransitionFade_));
  return r;
}

int32_t GFX_i_TransitionFade_Render(GFX_tdst_List_* node) {
  auto* f = static_cast<GFX_tdst_TransitionFade_*>(node->data);
  const float t = f->f_Time;
  uint32_t alpha;
  int32_t result = 1;
  if (t < f->f_FadeIn) {
    alpha = static_cast<uint32_t>(255.0f * t / f->f_FadeIn);
  } else if (t <= f->f_FadeIn + f->f_Hold) {
    alpha = 255;
  } else if (t < f->f_FadeIn + f->f_Hold + f->f_FadeOut) {
    alpha = static_cast<uint32_t>(255.0f * (1.0f - (t - f->f_FadeIn - f->f_Hold) / f->f_FadeOut));
  } else if (f->f_FadeOut == 0.0f) {
    alpha = 255;
    result = 0;
  } else if (f->f_FadeIn == 0.0f) {
    alpha = 0;
    result = 0;
  } else {
    return 0;
  }
  f->ul_Color = (f->ul_Color & 0x00FFFFFFu) | (alpha << 24);
  if (GDInterface* d = GDInterface::GetCurrent()) d->DrawRectangle(0.0f, 0.0f, 1.0f, 1.0f, f->ul_Color, 1);
  if (CTimeManager* tm = CTimeManager::GetInstance()) f->f_Time += tm->GetRealDT();
  return result;
}
