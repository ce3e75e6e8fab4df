// The particle object's render entry: the once-per-frame update, emission and lighting, the transparent
// queue, the view for the renderers and the retirement of spent slots; and the appearance, validity
// mask and light averages the renderers share.
#include <algorithm>
#include <cmath>

#include "engine/base/FrameStages.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/Timer.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATstruct.h"

using namespace pag_detail;

// ---- The render entry ----------------------------------------------------------------------------

uint32_t ulMainActorLightInfluenceColor = 0;
// Frame count at which the cached colour above was computed. Every particle object lit by the main
// actor shares the pair, so the actor's light mix is summed once per frame; the all-ones start
// makes the first request compute it.
uint32_t ulMainActorLightInfluenceColorLastUpdate = 0xFFFFFFFFu;

namespace {

// While this bit is set PAG_Render draws a transparent object instead of queueing it; without the
// test the object would go back into the queue rather than be drawn.
constexpr uint32_t kODF_FromFlush = 0x4;
constexpr uint32_t kControlDrawHidden = 0x10000000;

// Fade(c, f): every channel under behaviour flag 0x2, else only alpha.
uint32_t Fade(uint32_t c, float f, uint32_t flags) {
  // Alpha is the top byte: the second form joins the scaled alpha to the untouched colour, so
  // 0x80FFFFFF at 0.5 becomes 0x40FFFFFF.
  const uint32_t m = COLOR_ul_Mul(c, f);
  return (flags & PAG_Flag_FadeAllChannels) != 0 ? m : ((c & 0x00FFFFFFu) | (m & 0xFF000000u));
}

// Weight of a light at distance d. Kinds 0 and 2 fall off linearly, the others count in full at
// any distance: near 2, far 10 and d 4 give (10 - 4) / 8 = 0.75. The two range tests come before
// the division, so it is reached only with near < d < far and the divisor cannot be zero.
float LightFactor(const LIGHT_tdst_Light_* l, float d) {
  const uint32_t kind = LIGHT_ul_Kind(l);
  if (kind != 0 && kind != 2) return 1.0f;
  if (d >= l->f_Far) return 0.0f;
  if (d <= l->f_Near) return 1.0f;
  return (l->f_Far - d) / (l->f_Far - l->f_Near);
}

// Accumulates distance-weighted light colours, red in the low byte. The result is a sum capped per
// channel, not a mean: two lights of red 200 at full weight give 255.
struct Sums {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  // An object whose visual is missing or holds no light adds nothing; the distance runs between
  // the two global positions.
  void Add(OBJ_tdst_GameObject_* light, OBJ_tdst_GameObject_* object) {
    GRO_tdst_Visu_* v = VisualOf(light);
    if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Light) return;
    const auto* l = reinterpret_cast<const LIGHT_tdst_Light_*>(v->pst_Object);
    const MATH_tdst_Vector_ d = Sub(GlobalOf(light)->T, GlobalOf(object)->T);
    const float f = LightFactor(l, MATH_f_NormVector(&d));
    r += f * static_cast<float>(l->ul_Color & 0xFF);
    g += f * static_cast<float>((l->ul_Color >> 8) & 0xFF);
    b += f * static_cast<float>((l->ul_Color >> 16) & 0xFF);
  }
  uint32_t Colour() const {
    // The cap comes before the shifts, since a channel above 255 would spill into the next one.
    const auto cap = [](float x) { return ToU32(std::min(x, 255.0f)); };
    return 0xFF000000u | cap(r) | (cap(g) << 8) | (cap(b) << 16);
  }
};

}  // namespace

// A null list or object leaves the sums at zero and yields opaque black, 0xFF000000.
void PAG_LIGHT_ComputeAverageColor(LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object, uint32_t* colour) {
  if (colour == nullptr) return;
  Sums sums;
  for (uint32_t i = 0;
       list != nullptr && object != nullptr && list->dpst_Light != nullptr && i < list->ul_Current; ++i)
    if (list->dpst_Light[i] != nullptr) sums.Add(list->dpst_Light[i], object);
  *colour = sums.Colour();
}

void PAG_LIGHTMIX_ComputeAverageColor(LIGHT_tdst_LightMixInfo_* mix, OBJ_tdst_GameObject_* object,
                                      uint32_t* colour) {
  if (colour == nullptr) return;
  Sums sums;
  // The count is clamped to the slot limit before it indexes the handles and the pointers.
  const uint32_t n = mix != nullptr ? std::min<uint32_t>(mix->uw_Count, LIGHT_Cul_MixSlots) : 0;
  for (uint32_t i = 0; object != nullptr && i < n; ++i) {
    // Each handle is resolved again on every call into the pointer kept beside it, and a light
    // that no longer resolves is skipped.
    LOA_g_HandleManager.GetGameObjectPtrFromHandle(mix->ah_Lights[i], &mix->apst_Lights[i]);
    if (mix->apst_Lights[i] != nullptr) sums.Add(mix->apst_Lights[i], object);
  }
  *colour = sums.Colour();
}

// Merges the validity bits of a material. A multi-material is asked once per sub-material, other
// types once with index 0xFFFFFFFF; a type without a validity function gives 0.
uint32_t PAG_ValidityMask(MAT_tdst_Material_* material) {
  if (material == nullptr) return 0x11;
  auto* gro = reinterpret_cast<GRO_tdst_Struct_*>(material);
  if (gro->i_Type >= GRO_Cul_NbTypes) return 0;
  const auto validity = GRO_gast_Interface[gro->i_Type].pfnul_User_0;
  if (gro->i_Type != GRO_MaterialMulti) return validity != nullptr ? validity(gro, 0xFFFFFFFFu) : 0;
  const auto* multi = reinterpret_cast<const MAT_tdst_Multi_*>(material);
  uint32_t any = 0, all = 0xFFFFFFFFu;
  for (int32_t i = 0; i < multi->l_NumberOfSubMaterials; ++i) {
    const uint32_t m = validity != nullptr ? validity(gro, static_cast<uint32_t>(i)) : 0;
    any |= m;
    all &= m;
  }
  // Bits 0x40 and 0x200 must be present in every sub-material, the rest in at least one: 0x41 with
  // 0x01 gives 0x01. With no sub-materials the result is 0x240.
  return (any & ~0x240u) | (all & 0x40u) | (all & 0x200u);
}

void PAG_Appearance(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_* p,
                    const uint32_t* own, PAG_tdst_P_ExtraInfo_* x, float depth, bool squareInTimebase,
                    PAG_tdst_Look_* look) {
  // E is the share of the current phase still left, running from 1 at its start to 0 at its end.
  const float E = p->f_InvPhase * p->f_PhaseLeft;
  look->f_Width = p->f_Width;
  look->f_Height = p->f_Height;
  look->f_Depth = depth;
  look->f_Time = 0.0f;
  // Timebase curves replace the whole phase logic: this branch returns before the birth and death
  // colours, fades and scales.
  if ((b->ul_Options & PAG_Option_Timebase) != 0) {
    const float t = std::max(1.0f - E, 0.0f);
    look->f_Time = t;
    look->f_Width = p->f_Width * s->ast_Timebase[0].Evalutate(t, 0);
    // A square particle reuses the width already scaled by curve 0, so the height curve has no
    // effect on it.
    look->f_Height = squareInTimebase && (b->ul_Flags & PAG_Flag_Square) != 0
                         ? look->f_Width
                         : p->f_Height * s->ast_Timebase[1].Evalutate(t, 0);
    look->f_Depth = depth * s->ast_Timebase[2].Evalutate(t, 0);
    // Curves 3 to 6 hold channels as 0 to 1, rounded to a byte: 0.5 gives 127.5 + 0.5 = 128. The
    // mask keeps a channel from reaching its neighbours.
    const auto byte = [&](int32_t k) {
      return ToU32(s->ast_Timebase[k].Evalutate(t, 0) * 255.0f + 0.5f) & 0xFFu;
    };
    look->ul_Color = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (byte(6) << 24);
    if (x != nullptr) x->ul_Color = look->ul_Color;
    return;
  }
  // The particle's own colours are ordered birth, life, death, end, while the definition keeps
  // life, death, birth, end; hence the indices 2, 0, 1, 3.
  const bool ownColours = (b->ul_Options & PAG_Option_AltColors) != 0 && own != nullptr;
  const uint32_t birth = ownColours ? own[0] : s->aul_Colors[2];
  const uint32_t life = ownColours ? own[1] : s->aul_Colors[0];
  const uint32_t death = ownColours ? own[2] : s->aul_Colors[1];
  const uint32_t end = ownColours ? own[3] : s->aul_Colors[3];
  const uint32_t flags = b->ul_Flags;
  if ((p->ul_Flags & PAG_P_Birth) != 0) {
    // The birth factor rises from 0 to 1, so colour, fade and size all arrive at the life look as
    // the phase ends.
    const float f = 1.0f - E;
    look->ul_Color = COLOR_ul_Blend(birth, life, f);
    if ((flags & PAG_Flag_BirthFade) != 0) look->ul_Color = Fade(look->ul_Color, f, flags);
    if ((flags & PAG_Flag_BirthScale) != 0) {
      look->f_Width *= f;
      look->f_Height *= f;
      look->f_Depth *= f;
    }
  } else if ((p->ul_Flags & PAG_P_Death) != 0) {
    const float f = E;
    // With both disturbance options set, a captured colour is held through death; without one the
    // blend starts from the life colour, not the death colour.
    if ((b->ul_Options & (PAG_Option_Disturbed | PAG_Option_DisturbedDies)) ==
        (PAG_Option_Disturbed | PAG_Option_DisturbedDies))
      look->ul_Color = (p->ul_Flags & PAG_P_DeathColorCaptured) != 0 && x != nullptr
                           ? x->ul_Color
                           : COLOR_ul_Blend(end, life, f);
    else
      look->ul_Color = COLOR_ul_Blend(end, death, f);
    if ((flags & PAG_Flag_DeathFade) != 0) look->ul_Color = Fade(look->ul_Color, f, flags);
    // Shrink wins when both flags are set. Growth is added as the phase runs out: f 0.25 with a
    // growth of 2 gives 1 + 0.75 * 2 = 2.5.
    float scale = 1.0f;
    if ((flags & PAG_Flag_DeathShrink) != 0)
      scale = f;
    else if ((flags & PAG_Flag_DeathGrow) != 0)
      scale = 1.0f + (1.0f - f) * s->f_DeathGrowth;
    look->f_Width *= scale;
    look->f_Height *= scale;
    look->f_Depth *= scale;
  } else {
    look->ul_Color = COLOR_ul_Blend(death, life, E);
  }
}

// Runs one object's pass: queue it if transparent, else wait out the start delay, update and emit
// once per frame, draw, then retire spent slots. An early return skips all later steps.
void PAG_Render(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* V0 = VisualOf(object);
  if (V0 == nullptr || V0->pst_Object == nullptr || V0->pst_Object->i_Type != GRO_ParticleGenerator) return;
  auto* S = reinterpret_cast<PAG_tdst_Struct_*>(V0->pst_Object);
  auto* B = static_cast<PAG_tdst_Buffers_*>(V0->p_ParticleBuffers);
  GDInterface* d = GDInterface::GetCurrent();
  if (B == nullptr || d == nullptr) return;
  if ((B->ul_Options & PAG_Option_NeverDrawn) != 0) return;
  if ((B->ul_RunFlags & PAG_Run_Emitting) == 0) {
    object->uc_MiscFlags |= kMiscParticlesDone;
    return;
  }
  const bool fadeFollows = (B->ul_Options & PAG_Option_FadeFrequency) != 0 &&
                           (object->ul_StatusAndControlFlags & (kControlNoFadeA | kControlNoFadeB)) == 0;
  // The share in view scales emission, but not below the floor: uc_InView 51 is 0.2, so a floor of
  // 0.5 halves the frequency.
  B->f_CurrentFrequency =
      fadeFollows ? B->f_Frequency * std::max(S->f_LODFloor, static_cast<float>(object->uc_InView) / 255.0f)
                  : B->f_Frequency;
  // Transparency, from the validity mask cached on the visual (or on the 3D object's visual).
  if (V0->ul_ValidityMask == 0)
    V0->ul_ValidityMask = PAG_ValidityMask(reinterpret_cast<MAT_tdst_Material_*>(V0->pst_Material));
  uint32_t mask = V0->ul_ValidityMask;
  if (S->c_RenderMode == PAG_Render_Objects) {
    GRO_tdst_Visu_* v3 = VisualOf(S->pst_Object3D);
    if (v3 != nullptr && v3->pst_Object != nullptr && v3->pst_Object->i_Type == GRO_Geometric) {
      // Zero doubles as "not computed yet", so a material whose mask really is 0 is asked again at
      // each call.
      if (v3->ul_ValidityMask == 0)
        v3->ul_ValidityMask =
            MAT_GetValidityMASK(reinterpret_cast<MAT_tdst_Material_*>(v3->pst_Material), -1, nullptr, 0);
      mask = v3->ul_ValidityMask;
    }
  }
  if ((mask & (GEO_C_Mask_Transparent | GEO_C_Mask_TransparentB)) != 0) B->ul_Flags |= PAG_Flag_Transparent;
  // Queueing ends the call before the update, so a transparent set advances only in the call made
  // with the flush bit set.
  if ((d->ul_ObjectDrawFlags & kODF_FromFlush) == 0 && (B->ul_Flags & PAG_Flag_Transparent) != 0) {
    if (DrawListManager* m = DrawListManager::sm_pInstance != nullptr ? DrawListManager::sm_pInstance
                                                                      : DrawListManager::CreateInstance()) {
      SOFT_tdst_MatrixStack_& st = d->st_MatrixStack;
      MATH_tdst_Matrix_* current = st.pst_CurrentMatrix;
      // The object is queued with the base matrix current; the former pointer is put back at once
      // so the caller's stack position is kept.
      st.pst_CurrentMatrix = &st.dst_Matrix[0];
      m->AddTransparent(object);
      st.pst_CurrentMatrix = current;
    }
    return;
  }
  PAG_SyncBufferWithGenerator(S, B);
  const CTimeManager* tm = CTimeManager::GetInstance();
  const float frameTime = tm != nullptr ? std::fabs(tm->GetDT()) : 0.0f;
  // The delay counts down in the definition. With 0.05 left and frames of 0.02, two calls return
  // and the third, at -0.01, carries on.
  if (S->f_StartDelayLeft > 0.0f) {
    S->f_StartDelayLeft -= frameTime;
    if (S->f_StartDelayLeft > 0.0f) return;
  }
  // An object drawn several times in a frame moves, emits and gathers light only once; the drawing
  // below still runs for each call.
  if (B->ul_LastFrame != d->ul_FrameCount) {
    const bool running =
        Hooks() != nullptr && Hooks()->pfnb_EngineRunning != nullptr && Hooks()->pfnb_EngineRunning() != 0;
    if (running && (B->ul_Flags & PAG_Flag_Frozen) == 0 &&
        (object->ul_StatusAndControlFlags & kControlKilled) == 0) {
      // The set moves and emits in its draw, not in a stage of the frame loop of its own: the render
      // call updates it "at most once per displayed frame, before emission, with the object's frame
      // time", and "a frame in which the render call is not made for the object (culled) or returns
      // before [the update] (start delay running) does not advance it". The time goes to the frame's
      // particle stage, within the drawing.
      const BAS_FrameStageScope stage(BAS_FrameStage_Particles);
      if ((B->ul_Flags & PAG_Flag_NoUpdate) == 0) PAG_Update(object, S, B, frameTime, false);
      // Tested again because the update is handed B and may have ended the run; emission and
      // drawing are then skipped.
      if ((B->ul_RunFlags & PAG_Run_Emitting) == 0) return;
      PAG_Generate(object, S, B, frameTime, 0, false, nullptr, 0);
    }
    if ((B->ul_Options & PAG_Option_AverageLight) != 0) {
      OBJ_tdst_GameObject_* actor =
          Hooks() != nullptr && Hooks()->pfnp_MainActor != nullptr ? Hooks()->pfnp_MainActor() : nullptr;
      GRO_tdst_Visu_* av = VisualOf(actor);
      if ((B->ul_Options & PAG_Option_ActorLight) != 0 && av != nullptr && av->pst_LightMix != nullptr) {
        // The first object to ask in a frame computes the actor's colour and the others copy it.
        if (ulMainActorLightInfluenceColorLastUpdate == d->ul_FrameCount) {
          B->ul_LightColor = ulMainActorLightInfluenceColor;
        } else {
          PAG_LIGHTMIX_ComputeAverageColor(av->pst_LightMix, actor, &B->ul_LightColor);
          ulMainActorLightInfluenceColor = B->ul_LightColor;
          ulMainActorLightInfluenceColorLastUpdate = d->ul_FrameCount;
        }
      } else {
        // Without the actor option, or when the actor has no light mix, the object's own lights
        // are gathered instead.
        LIGHT_tdst_List_ lights{};
        LIGHT_GetLightListForGameObject(&d->st_LightList, object, &lights, nullptr, true);
        PAG_LIGHT_ComputeAverageColor(&lights, object, &B->ul_LightColor);
      }
    }
    B->ul_LastFrame = d->ul_FrameCount;
  }
  // This test follows the update, so a set out of view that still gets this call keeps moving and
  // only its drawing is skipped.
  if (object->uc_InView == 0 && (object->ul_StatusAndControlFlags & kControlDrawHidden) == 0) return;
  int32_t alive = 0;
  for (int32_t i = 0; B->pst_Generators != nullptr && i < B->l_NbSlots; ++i)
    if (B->pst_Generators[i].l_Id != 0) alive += B->pst_Generators[i].uw_Alive;
  if (alive != 0) {
    // The renderers run with changed draw flags, so both words are saved here and restored after
    // the switch.
    const uint32_t savedODF = d->ul_ObjectDrawFlags, savedDF = d->ul_DrawMask;
    d->ul_ObjectDrawFlags |= GEO_C_ODF_DrawAtOnce;
    SOFT_tdst_MatrixStack_& st = d->st_MatrixStack;
    MATH_tdst_Matrix_* const savedView = d->st_Camera.pst_ObjectToCameraMatrix;
    SOFT_MatrixStack_PopAll(&st);
    // Object-space particles are drawn through the second matrix of the stack, the others through
    // the base one.
    MATH_tdst_Matrix_* view =
        (B->ul_Flags & PAG_Flag_ObjectSpace) != 0 ? &st.dst_Matrix[1] : &st.dst_Matrix[0];
    d->st_Camera.pst_ObjectToCameraMatrix = view;
    d->SetViewMatrix(view);
    switch (S->c_RenderMode) {
      case PAG_Render_Quads:
        PAG_Render2DParticles(object);
        break;
      case PAG_Render_Objects:
        if (S->pst_Object3D != nullptr)
          PAG_Render3DParticles(object);
        else
          PAG_Render2DParticles(object);
        break;
      case PAG_Render_Strips:
        PAG_RenderStripParticles(object);
        break;
      default:
        break;
    }
    d->ul_ObjectDrawFlags = savedODF;
    d->ul_DrawMask = savedDF;
    const DrawListManager* m = DrawListManager::sm_pInstance;
    // During a flush the popped stack and the view chosen above stay in place; otherwise both are
    // restored, or what the caller draws next would use the particles' view.
    const bool flushing = m != nullptr && (m->m_bFlushingTransparent != 0 || m->m_bFlushingGlow != 0);
    if (!flushing) {
      SOFT_MatrixStack_UnPopAll(&st);
      d->st_Camera.pst_ObjectToCameraMatrix = savedView;
      d->SetViewMatrix(d->st_Camera.pst_ObjectToCameraMatrix);
    }
  }
  // Slot 0 is never retired here. Another slot goes once it has no live particles and either its
  // budget is spent or both it and the whole set are ending.
  for (int32_t i = 1; B->pst_Generators != nullptr && i < B->l_NbSlots; ++i) {
    const PAG_tdst_Generator_& g = B->pst_Generators[i];
    if (g.l_Id == 0 || g.uw_Alive != 0) continue;
    if (g.l_Budget == 0 || ((g.ul_RunFlags & PAG_Run_Ending) != 0 && (B->ul_RunFlags & PAG_Run_Ending) != 0))
      PAG_DelGenerator(B, g.l_Id);
  }
}
