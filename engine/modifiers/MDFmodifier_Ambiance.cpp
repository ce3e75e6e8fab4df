/*
 * Sets the screen post-effects from where the camera is, through zones, linkers and pockets.
 * Ambiance_Modifier_Manager finds a zone whose box holds the camera, then, through a linker that
 * holds it too, a second zone, and sends the weighted mix of both to GDI_AfterEffects. It runs the
 * pocket manager afterwards, so pockets, weighted by the distance to their target, blend over what
 * the zones have just set. A linker also runs a timed glow of its own from Apply. The Blend
 * functions read the current effect values back, so their order matters; a frozen bit blocks an
 * effect, and an in-game edit bit turns one blend into a capture.
 */
#include "engine/modifiers/MDFmodifier_Ambiance.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/INTmain.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/TEXlist.h"

// Head of a list threaded through the pockets themselves. They join it when constructed or applied
// and unlink themselves when destroyed.
MDF_AmbiancePocket* p_FirstActiveAmbiancePocket = nullptr;

namespace {

using AE = GDI_AfterEffects;

constexpr float kPi = 3.1415f;
constexpr float kInv255 = 0.003921568859368563f;
// This is 1/128: a factor byte of 64 is sent as 0.5.
constexpr float kHighlightOut = 0.0078125f;
constexpr uint32_t kLinkerLogId = 4096;

bool g_bAmbianceFirstTimeInit = true;
bool g_bAmbianceHadLast = false;
// Whether the previous manager run found a zone; the change from true to false is what switches
// the zone effects off once.
bool g_bAmbianceWasInZone = false;

bool Frozen(uint32_t bit) { return (AE::m_ambianceFrozen & bit) != 0; }
bool On(uint32_t bit) { return (AE::m_status & bit) != 0; }
void SetOn(uint32_t bit, bool on) { AE::SetState(bit, on); }
// The weight belongs to the first value: Mix(200, 100, 0.25) is 50 + 75 = 125. A weight of 0 gives
// back the current value.
float Mix(float given, float current, float w) { return given * w + current * (1.0f - w); }
// A byte rounded as the console rounds (add 0.5 and truncate), kept to eight bits.
uint32_t Byte(float v) {
  // Written as a negated test so that NaN also ends up as 0, along with negative values.
  if (!(v > 0.0f)) return 0;
  v += 0.5f;
  // The limit is the largest float below 2^32, as converting anything above that range would be
  // undefined. The mask wraps instead of clamping: 300 becomes 44.
  return (v >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(v)) & 0xFFu;
}
float ByteOf(uint32_t word, uint32_t i) { return static_cast<float>((word >> (8 * i)) & 0xFFu); }
// The reverse of ByteOf, with the first value in the lowest byte. Bytes from n upward stay 0, so
// three values leave the top byte clear.
uint32_t Pack(const float* bytes, uint32_t n) {
  uint32_t w = 0;
  for (uint32_t i = 0; i < n; ++i) w |= Byte(bytes[i]) << (8 * i);
  return w;
}
// The current value of a parameter, or the neutral one while the effect is off.
float Current(uint32_t bit, uint32_t index, float neutral) {
  return On(bit) ? AE::GetParameter(bit, index) : neutral;
}
// Takes the current values into the record instead of sending: the in-game edit of that effect.
bool TakeEdit(uint32_t bit) {
  if ((AE::m_ambianceInGameEdit & bit) == 0) return false;
  // The request is cleared as it is taken, so one edit captures one blend and the next call sends
  // values again.
  AE::m_ambianceInGameEdit &= ~bit;
  return true;
}

// A colour word of three bytes (colour burn, colorize) blended toward the given one.
void BlendColor3(uint32_t bit, uint32_t* word, float w, void (*copy)(const uint32_t*, uint32_t*)) {
  if (Frozen(bit)) return;
  float cur[3];
  // White is neutral for these effects, so a blend that starts while the effect is off comes in
  // from 255.
  for (uint32_t i = 0; i < 3; ++i) cur[i] = Current(bit, i, 255.0f);
  // A capture returns before anything is sent; the effect keeps its values and its state.
  if (TakeEdit(bit)) {
    const uint32_t taken = Pack(cur, 3);
    copy(&taken, word);
    return;
  }
  bool visible = false;
  for (uint32_t i = 0; i < 3; ++i) {
    // A given byte of 55 over a current 255 at weight 0.5 gives 155.
    const uint32_t b = Byte(Mix(ByteOf(*word, i), cur[i], w));
    AE::SetParameter(bit, i, static_cast<float>(b));
    // Three bytes of 255 would change nothing, so the effect is then switched off.
    visible |= b != 255;
  }
  SetOn(bit, visible);
}

// Glow parameters by index, from the record's words.
struct GlowValues {
  float v[8];
};
GlowValues GlowOf(const Ambiance_Filter_Glow_Params_& g) {
  // Three of the eight values are switches kept as bits of one word; here they become 0 or 1 so
  // that the record can be handled by parameter index.
  GlowValues r{};
  r.v[0] = (g.ul_Flags & 1) != 0 ? 1.0f : 0.0f;
  r.v[1] = (g.ul_Flags & 2) != 0 ? 1.0f : 0.0f;
  r.v[6] = (g.ul_Flags & 4) != 0 ? 1.0f : 0.0f;
  r.v[2] = static_cast<float>(g.ul_FirstReductionPower);
  r.v[3] = static_cast<float>(g.ul_LowerCutOff);
  r.v[4] = static_cast<float>(g.ul_ReductionFactor);
  r.v[5] = static_cast<float>(g.ul_ColorScale);
  r.v[7] = static_cast<float>(g.ul_FilterBoost);
  return r;
}
Ambiance_Filter_Glow_Params_ GlowFrom(const GlowValues& r) {
  Ambiance_Filter_Glow_Params_ g;
  g.ul_Flags = (r.v[0] != 0.0f ? 1u : 0u) | (r.v[1] != 0.0f ? 2u : 0u) | (r.v[6] != 0.0f ? 4u : 0u);
  // Passing through Byte rounds each captured value and keeps eight bits of it.
  g.ul_FirstReductionPower = Byte(r.v[2]);
  g.ul_LowerCutOff = Byte(r.v[3]);
  g.ul_ReductionFactor = Byte(r.v[4]);
  g.ul_ColorScale = Byte(r.v[5]);
  g.ul_FilterBoost = Byte(r.v[7]);
  return g;
}
bool GlowBoolean(uint32_t i) { return i == 0 || i == 1 || i == 6; }
// Sends the glow from a (weight w) and b; returns parameter 5 as sent.
uint32_t SendGlow(const GlowValues& a, const GlowValues& b, float w) {
  uint32_t amount = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    float v;
    if (GlowBoolean(i)) {
      // Switches cannot be mixed, so they come from the heavier side; at exactly 0.5 that is b.
      v = w > 0.5f ? a.v[i] : b.v[i];
    } else {
      const uint32_t byte = Byte(Mix(a.v[i], b.v[i], w));
      // Parameter 5 is the glow's amount. Blend_Glow uses the returned value to switch the effect
      // off when it is 0.
      if (i == 5) amount = byte;
      v = static_cast<float>(byte);
    }
    AE::SetParameter(GDI_AE_ColorDiffusion, i, v);
  }
  return amount;
}

// The object's box relative to its position; false without one.
bool Box(const OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* lo, MATH_tdst_Vector_* hi) {
  if (o == nullptr || o->pst_BV == nullptr) return false;
  *lo = o->pst_BV->st_GMin;
  *hi = o->pst_BV->st_GMax;
  return true;
}
bool Contains(const OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& point, MATH_tdst_Vector_* relative) {
  MATH_tdst_Vector_ lo, hi;
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || !Box(o, &lo, &hi)) return false;
  const MATH_tdst_Vector_& t = o->pst_GlobalMatrix->T;
  // Only the position is taken off, so the box stays aligned with the world axes however the
  // object is turned.
  const MATH_tdst_Vector_ p = {point.x - t.x, point.y - t.y, point.z - t.z};
  // Written before the box test, so the caller gets the relative position even for a point
  // outside. It stays untouched when the object has no matrix or box.
  if (relative != nullptr) *relative = p;
  return INT_LocalPointAABBox(&lo, &hi, &p) != 0;
}
// Any axis number above 1 reads z.
float Axis(const MATH_tdst_Vector_& v, uint32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The camera's viewing angle against an axis, as a fraction of a half turn; false for a null direction.
bool AngleFraction(const MATH_tdst_Vector_& d, uint32_t axis, float* fraction, bool* positive) {
  const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Fixed: a null viewing direction divided by 0; the angle step is skipped.
  if (n == 0.0f) return false;
  // The absolute value folds the angle into a quarter turn: 0 along the axis either way, about 0.5
  // across it. The sign goes out separately so that callers can unfold it to the range 0 to 1.
  float c = std::fabs(Axis(d, axis)) / n;
  // Rounding can push the ratio just above 1, where acos has no value.
  if (c > 1.0f) c = 1.0f;
  *fraction = std::acos(c) / kPi;
  *positive = Axis(d, axis) > 0.0f;
  return true;
}

const CAM_tdst_Camera_* Camera() {
  GDInterface* d = GDInterface::GetCurrent();
  return d != nullptr ? &d->st_Camera : nullptr;
}

MDF_Ambiance* FirstZone(OBJ_tdst_GameObject_* o) {
  return static_cast<MDF_Ambiance*>(MDF_pst_GetByType(o, MDF_Cul_Type_Ambiance, 1, 0));
}

template <class F>
void ForEachZoneObject(WOR_tdst_World_* world, F&& f) {
  TAB_tdst_PFtable_* t = &world->st_Modifier39Objects;
  if (t->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
    // Removed entries leave holes in the table, which must not be read as objects.
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // Objects without a matrix are passed over here, so the callbacks and the manager can read the
    // position of what they are given.
    if (o->pst_GlobalMatrix == nullptr) continue;
    // A callback that returns true ends the walk, so the first match in table order wins.
    if (f(o)) return;
  }
}

bool Links(const MDF_Ambiance* zone, const OBJ_tdst_GameObject_* object) {
  // uc_Allocated is the real length of the array and therefore the bound, not l_NbLinks.
  for (int32_t i = 0; zone->dpst_Links != nullptr && i < zone->uc_Allocated; ++i)
    if (zone->dpst_Links[i] == object) return true;
  return false;
}

bool Has(const MDF_Ambiance* z, uint16_t bit) { return (z->uw_Mask & bit) != 0; }

// Gives the record that lacks a filter its neutral value; false when neither has the filter.
bool Both(MDF_Ambiance* a, MDF_Ambiance* b, uint16_t bit,
          void (*neutral)(MDF_Ambiance* z, MDF_Ambiance* other)) {
  // The neutral value is written into the zone's record, but its mask bit stays clear, so the next
  // mix fills it in again. When a and b are the same zone, neither branch writes.
  const bool ha = Has(a, bit), hb = Has(b, bit);
  if (!ha && !hb) return false;
  if (!ha) neutral(a, b);
  if (!hb) neutral(b, a);
  return true;
}

// Each filter of zones a (weight w) and b into its effect.
void MixColorBurn(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  const bool on = Both(a, b, Ambiance_Cuw_ColorBurn, [](MDF_Ambiance* z, MDF_Ambiance*) {
    // White leaves the picture alone, so the filter fades out toward a zone that lacks it.
    z->st_Filters.st_ColorBurn.ul_Color = 0xFFFFFFFFu;
  });
  if (on) {
    for (uint32_t i = 0; i < 3; ++i)
      AE::SetParameter(GDI_AE_ColorBurn, i,
                       static_cast<float>(Byte(Mix(ByteOf(fa.st_ColorBurn.ul_Color, i),
                                                   ByteOf(fb.st_ColorBurn.ul_Color, i), w))));
  }
  SetOn(GDI_AE_ColorBurn, on);
}

void MixHighlight(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  const bool on = Both(a, b, Ambiance_Cuw_Highlight, [](MDF_Ambiance* z, MDF_Ambiance* other) {
    // The neutral record borrows the other zone's colour with the top byte, the factor, at 0: the
    // strength fades while the colour holds still.
    z->st_Filters.st_Highlight.ul_Color = other->st_Filters.st_Highlight.ul_Color & 0x00FFFFFFu;
  });
  if (on) {
    for (uint32_t i = 0; i < 3; ++i)
      AE::SetParameter(GDI_AE_Highlight, i,
                       static_cast<float>(Byte(Mix(ByteOf(fa.st_Highlight.ul_Color, i),
                                                   ByteOf(fb.st_Highlight.ul_Color, i), w))));
    const uint32_t factor =
        Byte(Mix(ByteOf(fa.st_Highlight.ul_Color, 3), ByteOf(fb.st_Highlight.ul_Color, 3), w));
    AE::SetParameter(GDI_AE_Highlight, 3, static_cast<float>(factor) * kHighlightOut);
  }
  SetOn(GDI_AE_Highlight, on);
}

void MixMonochromatic(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const bool on = Both(a, b, Ambiance_Cuw_Monochromatic, [](MDF_Ambiance* z, MDF_Ambiance* other) {
    z->st_Filters.st_Monochromatic = other->st_Filters.st_Monochromatic;
    // Hue and saturation are taken from the other zone and the amount is 0, so the tint does not
    // drift while it fades.
    z->st_Filters.st_Monochromatic.f_Amount = 0.0f;
  });
  if (on) {
    const auto& ma = a->st_Filters.st_Monochromatic;
    const auto& mb = b->st_Filters.st_Monochromatic;
    AE::SetParameter(GDI_AE_Monochromatic, 0, Mix(ma.f_Amount, mb.f_Amount, w));
    AE::SetParameter(GDI_AE_Monochromatic, 1,
                     Mix(static_cast<float>(ma.ul_Hue), static_cast<float>(mb.ul_Hue), w));
    AE::SetParameter(GDI_AE_Monochromatic, 2,
                     Mix(static_cast<float>(ma.ul_Saturation), static_cast<float>(mb.ul_Saturation), w));
  }
  SetOn(GDI_AE_Monochromatic, on);
}

void MixColorize(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  const bool on = Both(a, b, Ambiance_Cuw_Colorize, [](MDF_Ambiance* z, MDF_Ambiance*) {
    z->st_Filters.st_Colorize.ul_Color = 0xFFFFFFFFu;
  });
  if (on) {
    // The bytes go out as fractions and are not rounded after mixing: a byte of 128 in both zones
    // is sent as about 0.502.
    for (uint32_t i = 0; i < 3; ++i)
      AE::SetParameter(
          GDI_AE_Colorize, i,
          Mix(ByteOf(fa.st_Colorize.ul_Color, i) * kInv255, ByteOf(fb.st_Colorize.ul_Color, i) * kInv255, w));
  }
  SetOn(GDI_AE_Colorize, on);
}

void MixOverlay(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  const bool on = Both(a, b, Ambiance_Cuw_Overlay, [](MDF_Ambiance* z, MDF_Ambiance*) {
    // Here the neutral value is the middle grey 128 in both colours.
    z->st_Filters.st_Overlay.ul_Color1 = 0x80808080u;
    z->st_Filters.st_Overlay.ul_Color2 = 0x80808080u;
  });
  if (on) {
    // Parameters 0 to 2 come from the first colour and 3 to 5 from the second; the top byte of
    // each word is not used.
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t wa = i < 3 ? fa.st_Overlay.ul_Color1 : fa.st_Overlay.ul_Color2;
      const uint32_t wb = i < 3 ? fb.st_Overlay.ul_Color1 : fb.st_Overlay.ul_Color2;
      AE::SetParameter(GDI_AE_Overlay, i,
                       static_cast<float>(Byte(Mix(ByteOf(wa, i % 3), ByteOf(wb, i % 3), w))));
    }
  }
  SetOn(GDI_AE_Overlay, on);
}

void MixContrast(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  // A zone without this filter counts as 0.5, the neutral contrast.
  const bool on = Both(a, b, Ambiance_Cuw_Contrast,
                       [](MDF_Ambiance* z, MDF_Ambiance*) { z->st_Filters.st_Contrast.f_Factor = 0.5f; });
  if (on) AE::SetParameter(GDI_AE_Contrast, 0, Mix(fa.st_Contrast.f_Factor, fb.st_Contrast.f_Factor, w));
  SetOn(GDI_AE_Contrast, on);
}

void MixColorBalance(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  if (Both(a, b, Ambiance_Cuw_ColorBalance,
           [](MDF_Ambiance* z, MDF_Ambiance*) { z->st_ColorBalance.f_Intensity = 0.0f; })) {
    AE::SetParameter(GDI_AE_ColorBalance, 0,
                     Mix(a->st_ColorBalance.f_Intensity, b->st_ColorBalance.f_Intensity, w));
    AE::SetParameter(GDI_AE_ColorBalance, 1,
                     Mix(a->st_ColorBalance.f_Spectre, b->st_ColorBalance.f_Spectre, w));
  } else {
    // This effect is not switched through its state bit; an intensity of 0 stands for off.
    AE::SetParameter(GDI_AE_ColorBalance, 0, 0.0f);
  }
}

void MixBrightness(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  // The neutral brightness is 0, so a zone with 0.4 and one without it meet at 0.2 for equal
  // weights.
  const bool on = Both(a, b, Ambiance_Cuw_Brightness,
                       [](MDF_Ambiance* z, MDF_Ambiance*) { z->st_Filters.st_Brightness.f_Factor = 0.0f; });
  if (on)
    AE::SetParameter(GDI_AE_Brightness, 0, Mix(fa.st_Brightness.f_Factor, fb.st_Brightness.f_Factor, w));
  SetOn(GDI_AE_Brightness, on);
}

void MixSmartBlur(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  if (Both(a, b, Ambiance_Cuw_SmartBlur,
           [](MDF_Ambiance* z, MDF_Ambiance*) { z->st_Filters.st_SmartBlur.ul_Factor = 0; })) {
    const float v =
        Mix(static_cast<float>(fa.st_SmartBlur.ul_Factor), static_cast<float>(fb.st_SmartBlur.ul_Factor), w) +
        0.5f;
    uint32_t r = !(v > 0.0f) ? 0u : (v >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
    // The factor is a percentage, limited to 100 and sent as a fraction. A zone with 40 and one
    // without the filter give 20 at weight 0.5, sent as 0.2. A rounded 0 switches the effect off
    // without sending a parameter.
    if (r > 100) r = 100;
    if (r == 0) {
      SetOn(GDI_AE_SmartBlur, false);
    } else {
      SetOn(GDI_AE_SmartBlur, true);
      AE::SetParameter(GDI_AE_SmartBlur, 0, static_cast<float>(r) / 100.0f);
    }
  } else {
    SetOn(GDI_AE_SmartBlur, false);
  }
}

void MixGlow(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const bool on = Both(a, b, Ambiance_Cuw_Glow, [](MDF_Ambiance* z, MDF_Ambiance* other) {
    z->st_Filters.st_Glow = other->st_Filters.st_Glow;
    // With the other zone's settings and a colour scale of 0, the glow changes in amount while its
    // shape stays the same.
    z->st_Filters.st_Glow.ul_ColorScale = 0;
  });
  if (on) SendGlow(GlowOf(a->st_Filters.st_Glow), GlowOf(b->st_Filters.st_Glow), w);
  SetOn(GDI_AE_ColorDiffusion, on);
}

void MixSpiralBlur(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  const Ambiance_tdst_Filters_& fa = a->st_Filters;
  const Ambiance_tdst_Filters_& fb = b->st_Filters;
  // There is no neutral value for this filter: a zone that lacks it is mixed with whatever its
  // record holds.
  const bool on = Both(a, b, Ambiance_Cuw_SpiralBlur, [](MDF_Ambiance*, MDF_Ambiance*) {});
  if (on) {
    const float* pa = fa.st_SpiralBlur.af_Params;
    const float* pb = fb.st_SpiralBlur.af_Params;
    for (uint32_t i = 0; i < 9; ++i)
      if (i != 7) AE::SetParameter(GDI_AE_SpiralBlur, i, Mix(pa[i], pb[i], w));
    // Parameter 7 is sent only when the mixed parameter 8 is 0; otherwise the effect keeps the one
    // it had.
    if (Mix(pa[8], pb[8], w) == 0.0f) AE::SetParameter(GDI_AE_SpiralBlur, 7, Mix(pa[7], pb[7], w));
  }
  SetOn(GDI_AE_SpiralBlur, on);
}

// Mixes zones a (weight w) and b into the post-effects; a zone that lacks a filter the other has first
// takes its neutral value.
void MixZones(MDF_Ambiance* a, MDF_Ambiance* b, float w) {
  // A frozen effect is skipped whole, so neither its parameters nor its state change.
  if (!Frozen(GDI_AE_ColorBurn)) MixColorBurn(a, b, w);
  if (!Frozen(GDI_AE_Highlight)) MixHighlight(a, b, w);
  if (!Frozen(GDI_AE_Monochromatic)) MixMonochromatic(a, b, w);
  if (!Frozen(GDI_AE_Colorize)) MixColorize(a, b, w);
  if (!Frozen(GDI_AE_Overlay)) MixOverlay(a, b, w);
  if (!Frozen(GDI_AE_Contrast)) MixContrast(a, b, w);
  if (!Frozen(GDI_AE_ColorBalance)) MixColorBalance(a, b, w);
  if (!Frozen(GDI_AE_Brightness)) MixBrightness(a, b, w);
  if (!Frozen(GDI_AE_SmartBlur)) MixSmartBlur(a, b, w);
  if (!Frozen(GDI_AE_ColorDiffusion)) MixGlow(a, b, w);
  if (!Frozen(GDI_AE_SpiralBlur)) MixSpiralBlur(a, b, w);
}

// The first frame after the camera has left every zone: the zone effects go off.
void LeaveZones() {
  constexpr uint32_t kBits[] = {GDI_AE_ColorBurn,  GDI_AE_Highlight, GDI_AE_Monochromatic,
                                GDI_AE_Brightness, GDI_AE_Colorize,  GDI_AE_Overlay,
                                GDI_AE_Contrast,   GDI_AE_SmartBlur, GDI_AE_ColorDiffusion};
  for (uint32_t bit : kBits)
    if (!Frozen(bit)) SetOn(bit, false);
  // Colour balance is put out through its intensity, as in MixColorBalance.
  if (!Frozen(GDI_AE_ColorBalance)) AE::SetParameter(GDI_AE_ColorBalance, 0, 0.0f);
}

// ---- Payloads ----

void ReadGlow(MDF_Reader& r, Ambiance_Filter_Glow_Params_* g) {
  // The order of the payload is not that of the glow's parameter numbers; changing the order of
  // these reads would mix up the fields.
  g->ul_Flags = r.U32();
  g->ul_LowerCutOff = r.U32();
  g->ul_ColorScale = r.U32();
  g->ul_ReductionFactor = r.U32();
  g->ul_FirstReductionPower = r.U32();
  g->ul_FilterBoost = r.U32();
}

void ReadMonochromatic(MDF_Reader& r, Ambiance_Filter_Monochromatic_Params_* m) {
  m->f_Amount = r.F32();
  m->ul_Hue = r.U32();
  m->ul_Saturation = r.U32();
  // The last three words are stored in the payload from the highest index down.
  m->aul_Words[2] = r.U32();
  m->aul_Words[1] = r.U32();
  m->aul_Words[0] = r.U32();
}

void ReadSpiral(MDF_Reader& r, Ambiance_Filter_SpiralBlur_Params_* s) {
  // Entry n says which parameter the n-th float of the payload fills: the first goes to parameter
  // 3 and the last to parameter 1. Each of the nine appears once.
  static constexpr uint32_t kOrder[9] = {3, 7, 8, 2, 5, 4, 6, 0, 1};
  for (uint32_t i : kOrder) s->af_Params[i] = r.F32();
}

// The blocks a zone and a pocket share, up to the overlay; overlayTwo: colour 2 is stored.
void ReadFirstBlocks(MDF_Reader& r, uint16_t mask, Ambiance_tdst_Filters_* f, bool overlayTwo) {
  // A block is present in the payload only when its mask bit is set, so these tests and their
  // order are the format itself; one wrong step shifts the reads that follow.
  if ((mask & Ambiance_Cuw_ColorBurn) != 0) f->st_ColorBurn.ul_Color = r.U32();
  if ((mask & Ambiance_Cuw_Highlight) != 0) f->st_Highlight.ul_Color = r.U32();
  if ((mask & Ambiance_Cuw_SmartBlur) != 0) f->st_SmartBlur.ul_Factor = r.U32();
  if ((mask & Ambiance_Cuw_Glow) != 0) ReadGlow(r, &f->st_Glow);
  if ((mask & Ambiance_Cuw_Monochromatic) != 0) ReadMonochromatic(r, &f->st_Monochromatic);
  if ((mask & Ambiance_Cuw_Colorize) != 0) f->st_Colorize.ul_Color = r.U32();
  if ((mask & Ambiance_Cuw_Overlay) != 0) {
    f->st_Overlay.ul_Color1 = r.U32();
    // A payload with a single overlay colour uses it for both.
    f->st_Overlay.ul_Color2 = overlayTwo ? r.U32() : f->st_Overlay.ul_Color1;
  }
  if ((mask & Ambiance_Cuw_Contrast) != 0) f->st_Contrast.f_Factor = r.F32();
}

// A filter mask: a byte in version 0, else two bytes, low first.
uint16_t ReadMask(MDF_Reader& r, uint32_t version) {
  if (version == 0) return r.U8();
  // The low byte is read in a statement of its own because C++ does not fix the order of two reads
  // inside one expression. Bytes 0x34 and 0x12 give 0x1234.
  const uint32_t lo = r.U8();
  return static_cast<uint16_t>(lo | (r.U8() << 8));
}

void ReadSide(MDF_Reader& r, uint32_t version, Ambiance_tdst_LinkerSide_* s) {
  // Before version 3 the mask of a side is a single byte, which ReadMask does for version 0; this
  // differs from the zone, whose mask is wide from version 1.
  s->uw_Mask = ReadMask(r, version < 3 ? 0 : version);
  s->f_Threshold = r.F32();
  s->f_FadeIn = r.F32();
  s->f_FadeOut = r.F32();
  s->f_Hold = r.F32();
  if ((s->uw_Mask & Ambiance_Cuw_Glow) != 0) ReadGlow(r, &s->st_Glow);
  if ((s->uw_Mask & Ambiance_Cuw_Contrast) != 0) s->st_Contrast.f_Factor = r.F32();
  // An older payload may carry the bit without the data; the side then keeps the values it had.
  if ((s->uw_Mask & Ambiance_Cuw_ColorBalance) != 0 && version >= 4) {
    s->st_ColorBalance.f_Intensity = r.F32();
    s->st_ColorBalance.f_Spectre = r.F32();
  }
  if ((s->uw_Mask & Ambiance_Cuw_Brightness) != 0) s->st_Brightness.f_Factor = r.F32();
  if ((s->uw_Mask & Ambiance_Cuw_Floats3) != 0 && version >= 5)
    for (float& f : s->af_Floats3) f = r.F32();
}

}  // namespace

// ---- Blends ----

void Ambiance_Modifier_Blend_ColorBurn(Ambiance_Filter_ColorBurn_Params_* p, float w) {
  // The shared blend works on the bare colour word, and the callback casts it back to the record.
  // This needs ul_Color to stay the first member.
  BlendColor3(GDI_AE_ColorBurn, &p->ul_Color, w, [](const uint32_t* from, uint32_t* to) {
    Ambiance_Modifier_CopyCurrent_ColorBurn(reinterpret_cast<const Ambiance_Filter_ColorBurn_Params_*>(from),
                                            reinterpret_cast<Ambiance_Filter_ColorBurn_Params_*>(to));
  });
}

void Ambiance_Modifier_Blend_Colorize(Ambiance_Filter_Colorize_Params_* p, float w) {
  BlendColor3(GDI_AE_Colorize, &p->ul_Color, w, [](const uint32_t* from, uint32_t* to) {
    Ambiance_Modifier_CopyCurrent_Colorize(reinterpret_cast<const Ambiance_Filter_Colorize_Params_*>(from),
                                           reinterpret_cast<Ambiance_Filter_Colorize_Params_*>(to));
  });
}

void Ambiance_Modifier_Blend_Highlight(Ambiance_Filter_Highlight_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_Highlight;
  if (Frozen(bit)) return;
  float cur[4];
  // While the effect is off, the record's own colour counts as the current one and the factor as
  // 0, so the highlight grows in strength without passing through other colours.
  for (uint32_t i = 0; i < 3; ++i) cur[i] = On(bit) ? AE::GetParameter(bit, i) : ByteOf(p->ul_Color, i);
  cur[3] = On(bit) ? AE::GetParameter(bit, 3) * 127.0f : 0.0f;
  if (TakeEdit(bit)) {
    const Ambiance_Filter_Highlight_Params_ taken = {Pack(cur, 4)};
    Ambiance_Modifier_CopyCurrent_Highlight(&taken, p);
    return;
  }
  bool colour = false;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t b = Byte(Mix(ByteOf(p->ul_Color, i), cur[i], w));
    AE::SetParameter(bit, i, static_cast<float>(b));
    colour |= b != 0;
  }
  const uint32_t factor = Byte(Mix(ByteOf(p->ul_Color, 3), cur[3], w));
  AE::SetParameter(bit, 3, static_cast<float>(factor) * kHighlightOut);
  // Either a zero factor or a black colour makes the highlight invisible, and both switch it off.
  SetOn(bit, factor != 0 && colour);
}

void Ambiance_Modifier_Blend_Glow(Ambiance_Filter_Glow_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_ColorDiffusion;
  if (Frozen(bit)) return;
  const GlowValues given = GlowOf(*p);
  // With the glow off, the current values are the record's own with an amount of 0, so a blend
  // changes the amount and nothing else.
  GlowValues cur = given;
  if (On(bit)) {
    for (uint32_t i = 0; i < 8; ++i) cur.v[i] = AE::GetParameter(bit, i);
  } else {
    cur.v[5] = 0.0f;
  }
  if (TakeEdit(bit)) {
    // On an edit the values now on screen go into the record, or the record's own with amount 0 if
    // the glow is off.
    const Ambiance_Filter_Glow_Params_ taken = GlowFrom(cur);
    Ambiance_Modifier_Copy_Glow(&taken, p);
    return;
  }
  SetOn(bit, SendGlow(given, cur, w) != 0);
}

void Ambiance_Modifier_Blend_SmartBlur(Ambiance_Filter_SmartBlur_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_SmartBlur;
  if (Frozen(bit)) return;
  const float cur = Current(bit, 0, 0.0f);
  if (TakeEdit(bit)) {
    p->ul_Factor = Byte(cur);
    return;
  }
  const uint32_t b = Byte(Mix(static_cast<float>(p->ul_Factor), cur, w));
  AE::SetParameter(bit, 0, static_cast<float>(b));
  // A blend that rounds down to 0 switches the blur off.
  SetOn(bit, b != 0);
}

void Ambiance_Modifier_Blend_Monochromatic(Ambiance_Filter_Monochromatic_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_Monochromatic;
  if (Frozen(bit)) return;
  const float hue = static_cast<float>(p->ul_Hue), sat = static_cast<float>(p->ul_Saturation);
  // While the effect is off, hue and saturation fall back to the record's, and the amount starts
  // from 0.
  const float cur[3] = {Current(bit, 0, 0.0f), Current(bit, 1, hue), Current(bit, 2, sat)};
  if (TakeEdit(bit)) {
    Ambiance_Filter_Monochromatic_Params_ taken = *p;
    taken.f_Amount = cur[0];
    // A negative float has no valid conversion to an unsigned number, so it is stored as 0.
    taken.ul_Hue = cur[1] > 0.0f ? static_cast<uint32_t>(cur[1]) : 0u;
    taken.ul_Saturation = cur[2] > 0.0f ? static_cast<uint32_t>(cur[2]) : 0u;
    // The copy keeps the record's own amount, so an edit changes its hue and saturation but not
    // its strength.
    Ambiance_Modifier_CopyCurrent_Monochromatic(&taken, p);
    return;
  }
  AE::SetParameter(bit, 0, Mix(p->f_Amount, cur[0], w));
  AE::SetParameter(bit, 1, Mix(hue, cur[1], w));
  const float sentSat = Mix(sat, cur[2], w);
  AE::SetParameter(bit, 2, sentSat);
  SetOn(bit, sentSat > 0.0f);
}

void Ambiance_Modifier_Blend_Overlay(Ambiance_Filter_Overlay_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_Overlay;
  if (Frozen(bit)) return;
  float cur[6];
  for (uint32_t i = 0; i < 6; ++i) cur[i] = Current(bit, i, 128.0f);
  if (TakeEdit(bit)) {
    // The first three values make the first colour and the next three the second, both with a
    // clear top byte.
    const Ambiance_Filter_Overlay_Params_ taken = {Pack(cur, 3), Pack(cur + 3, 3)};
    Ambiance_Modifier_CopyCurrent_Overlay(&taken, p);
    return;
  }
  bool visible = false;
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t word = i < 3 ? p->ul_Color1 : p->ul_Color2;
    const uint32_t b = Byte(Mix(ByteOf(word, i % 3), cur[i], w));
    AE::SetParameter(bit, i, static_cast<float>(b));
    visible |= b != 255;
  }
  SetOn(bit, visible);
}

void Ambiance_Modifier_Blend_Contrast(Ambiance_Filter_Contrast_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_Contrast;
  if (Frozen(bit)) return;
  // While the effect is off, the blend starts from 0.5. It sends the factor and leaves the
  // effect's state as it is.
  const float cur = Current(bit, 0, 0.5f);
  if (TakeEdit(bit)) {
    p->f_Factor = cur;
    return;
  }
  AE::SetParameter(bit, 0, Mix(p->f_Factor, cur, w));
}

void Ambiance_Modifier_Blend_Brightness(Ambiance_Filter_Brightness_Params_* p, float w) {
  constexpr uint32_t bit = GDI_AE_Brightness;
  if (Frozen(bit)) return;
  // Works like the contrast blend, with 0 as the starting value; the effect's state is left alone
  // here too.
  const float cur = Current(bit, 0, 0.0f);
  if (TakeEdit(bit)) {
    p->f_Factor = cur;
    return;
  }
  AE::SetParameter(bit, 0, Mix(p->f_Factor, cur, w));
}

// The weight is not used: any pocket that reaches this call sends its record in full. Parameter 3
// goes out ahead of the others and again in its turn.
void Ambiance_Modifier_Blend_SpiralBlur(Ambiance_Filter_SpiralBlur_Params_* p, float) {
  if (Frozen(GDI_AE_SpiralBlur)) return;
  AE::SetParameter(GDI_AE_SpiralBlur, 3, p->af_Params[3]);
  for (uint32_t i = 0; i < 9; ++i) AE::SetParameter(GDI_AE_SpiralBlur, i, p->af_Params[i]);
}

void Ambiance_Modifier_CopyCurrent_ColorBurn(const Ambiance_Filter_ColorBurn_Params_* from,
                                             Ambiance_Filter_ColorBurn_Params_* to) {
  // The top byte is not part of the colour and is cleared, which MixColorBurn never reads.
  to->ul_Color = from->ul_Color & 0x00FFFFFFu;
}
void Ambiance_Modifier_CopyCurrent_Highlight(const Ambiance_Filter_Highlight_Params_* from,
                                             Ambiance_Filter_Highlight_Params_* to) {
  to->ul_Color = from->ul_Color;
}
void Ambiance_Modifier_CopyCurrent_Monochromatic(const Ambiance_Filter_Monochromatic_Params_* from,
                                                 Ambiance_Filter_Monochromatic_Params_* to) {
  // The amount is saved across the whole-record copy, so the target keeps its own.
  const float amount = to->f_Amount;
  *to = *from;
  to->f_Amount = amount;
}
void Ambiance_Modifier_CopyCurrent_Colorize(const Ambiance_Filter_Colorize_Params_* from,
                                            Ambiance_Filter_Colorize_Params_* to) {
  to->ul_Color = from->ul_Color & 0x00FFFFFFu;
}
void Ambiance_Modifier_CopyCurrent_Overlay(const Ambiance_Filter_Overlay_Params_* from,
                                           Ambiance_Filter_Overlay_Params_* to) {
  *to = *from;
}
void Ambiance_Modifier_Copy_Glow(const Ambiance_Filter_Glow_Params_* from, Ambiance_Filter_Glow_Params_* to) {
  *to = *from;
}

// ---- Managers ----

void Ambiance_Modifier_Manager(WOR_tdst_World_* world) {
  // Runs once for the whole process, on the first call, even when that call has no world or
  // camera.
  if (g_bAmbianceFirstTimeInit) {
    g_bAmbianceFirstTimeInit = false;
    AE::m_ambianceFrozen = 0;
    AE::m_ambianceInGameEdit = 0;
  }
  const CAM_tdst_Camera_* camera = Camera();
  // Without a world or a camera the zones are left out and the remembered zone state stays as it
  // was; pockets still get their turn.
  if (world == nullptr || camera == nullptr) {
    AmbiancePocket_Modifier_Manager();
    return;
  }
  const MATH_tdst_Vector_ cam = camera->st_Matrix.T;
  OBJ_tdst_GameObject_* zoneA = nullptr;
  MDF_Ambiance* a = nullptr;
  // Where zones overlap, the one that comes first in the world's table is taken. An object whose
  // zone has been destroyed may still be listed and is passed over.
  ForEachZoneObject(world, [&](OBJ_tdst_GameObject_* o) {
    if (!Contains(o, cam, nullptr)) return false;
    MDF_Ambiance* z = FirstZone(o);
    if (z == nullptr) return false;
    zoneA = o;
    a = z;
    return true;
  });
  const bool inZone = a != nullptr;
  // The first run has no previous state, so it takes its own, and no leaving is seen.
  if (!g_bAmbianceHadLast) {
    g_bAmbianceHadLast = true;
    g_bAmbianceWasInZone = inZone;
  }
  if (a != nullptr) {
    OBJ_tdst_GameObject_* linkObject = nullptr;
    MDF_AmbianceLinker* linker = nullptr;
    // Looks for the first linked object that holds the camera and carries a linker; empty links
    // are skipped.
    for (int32_t i = 0; a->dpst_Links != nullptr && i < a->uc_Allocated; ++i) {
      OBJ_tdst_GameObject_* l = a->dpst_Links[i];
      if (l == nullptr || !Contains(l, cam, nullptr)) continue;
      auto* k = static_cast<MDF_AmbianceLinker*>(MDF_pst_GetByType(l, MDF_Cul_Type_AmbianceLinker, 1, 0));
      if (k == nullptr) continue;
      linkObject = l;
      linker = k;
      break;
    }
    OBJ_tdst_GameObject_* zoneB = nullptr;
    MDF_Ambiance* b = nullptr;
    if (linker != nullptr) {
      // The second zone is one that lists the same linker object among its links. It does not have
      // to contain the camera.
      ForEachZoneObject(world, [&](OBJ_tdst_GameObject_* o) {
        if (o == zoneA) return false;
        MDF_Ambiance* z = FirstZone(o);
        if (z == nullptr || z == a || !Links(z, linkObject)) return false;
        zoneB = o;
        b = z;
        return true;
      });
    }
    float w = 1.0f;
    if (b != nullptr) {
      const uint32_t axis = linker->uc_Axis <= 2 ? linker->uc_Axis : 2;
      // From here on a is the zone lower on the linker's axis, so w means the weight of the lower
      // zone whichever one the camera was found in.
      if (Axis(zoneB->pst_GlobalMatrix->T, axis) < Axis(zoneA->pst_GlobalMatrix->T, axis)) {
        std::swap(a, b);
        std::swap(zoneA, zoneB);
      }
      float fraction;
      bool positive;
      // Looking up the axis gives w near 0, which favours the higher zone ahead; looking down it
      // gives w near 1, and looking across gives about 0.5. If the angle cannot be computed, w
      // stays 1.
      if (AngleFraction(camera->st_Matrix.K, axis, &fraction, &positive))
        w = positive ? fraction : 1.0f - fraction;
      MATH_tdst_Vector_ lo, hi;
      if (linkObject->pst_GlobalMatrix != nullptr && Box(linkObject, &lo, &hi)) {
        // The offset from the linker then shifts the weight: moving toward the upper face takes
        // away up to 1, toward the lower face adds up to 1. With w 0.5, an offset of 1 and an
        // upper face at 4, w becomes 0.25.
        const float o = Axis(cam, axis) - Axis(linkObject->pst_GlobalMatrix->T, axis);
        // Fixed: a box face at the linker's position divided by 0; that step is skipped.
        if (o > 0.0f) {
          if (Axis(hi, axis) != 0.0f) w -= o / Axis(hi, axis);
        } else if (Axis(lo, axis) != 0.0f) {
          w += o / Axis(lo, axis);
        }
      }
      // Angle and position together can leave the range, so the sum is limited to 0 to 1 before it
      // is used as a weight.
      w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    } else {
      // A zone without a partner is mixed with itself, which gives its own values for any weight.
      b = a;
    }
    MixZones(a, b, w);
  } else if (g_bAmbianceWasInZone) {
    LeaveZones();
  }
  // Uses inZone, computed before the swap above, and is stored after the test for leaving so that
  // LeaveZones runs once per exit.
  g_bAmbianceWasInZone = inZone;
  AmbiancePocket_Modifier_Manager();
}

void AmbiancePocket_Modifier_Manager() {
  uint32_t n = 0;
  // The count limits the walk, so a list that closed on itself could not hang the frame.
  for (MDF_AmbiancePocket* p = p_FirstActiveAmbiancePocket; p != nullptr && n < 0x10000;
       p = p->pst_NextActive, ++n) {
    if (p->pst_GO == nullptr || p->pst_Target == nullptr) break;
    float w = 0.0f;
    // An inactive or paused pocket keeps weight 0 and still goes through the blends: they send the
    // current values again, and a pending in-game edit can still be taken.
    if ((p->ul_Flags & (MDF_C_Modifier_Inactive | MDF_C_Modifier_Paused)) == 0) {
      if (p->pst_GO->pst_GlobalMatrix == nullptr || p->pst_Target->pst_GlobalMatrix == nullptr) continue;
      const MATH_tdst_Vector_& a = p->pst_GO->pst_GlobalMatrix->T;
      const MATH_tdst_Vector_& b = p->pst_Target->pst_GlobalMatrix->T;
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Beyond the outer radius the pocket touches nothing. With an inner radius of 2 and an outer
      // one of 10, a distance of 4 gives 6 / 8 = 0.75.
      if (d >= p->f_OuterRadius) continue;
      // Here d > inner and d < outer, so outer - inner is not 0.
      w = d <= p->f_InnerRadius ? 1.0f : (p->f_OuterRadius - d) / (p->f_OuterRadius - p->f_InnerRadius);
    }
    Ambiance_tdst_Filters_& f = p->st_Filters;
    const uint16_t m = p->uw_Mask;
    // Each of these blends, except the spiral blur, starts from what the effect holds now, so
    // where pockets overlap a later one in the list works on the result of an earlier one.
    if ((m & Ambiance_Cuw_Glow) != 0) Ambiance_Modifier_Blend_Glow(&f.st_Glow, w);
    if ((m & Ambiance_Cuw_ColorBurn) != 0) Ambiance_Modifier_Blend_ColorBurn(&f.st_ColorBurn, w);
    if ((m & Ambiance_Cuw_Highlight) != 0) Ambiance_Modifier_Blend_Highlight(&f.st_Highlight, w);
    if ((m & Ambiance_Cuw_Monochromatic) != 0) Ambiance_Modifier_Blend_Monochromatic(&f.st_Monochromatic, w);
    if ((m & Ambiance_Cuw_Colorize) != 0) Ambiance_Modifier_Blend_Colorize(&f.st_Colorize, w);
    if ((m & Ambiance_Cuw_Overlay) != 0) Ambiance_Modifier_Blend_Overlay(&f.st_Overlay, w);
    if ((m & Ambiance_Cuw_Contrast) != 0) Ambiance_Modifier_Blend_Contrast(&f.st_Contrast, w);
    if ((m & Ambiance_Cuw_Brightness) != 0) Ambiance_Modifier_Blend_Brightness(&f.st_Brightness, w);
    if ((m & Ambiance_Cuw_SmartBlur) != 0) Ambiance_Modifier_Blend_SmartBlur(&f.st_SmartBlur, w);
    if ((m & Ambiance_Cuw_SpiralBlur) != 0) Ambiance_Modifier_Blend_SpiralBlur(&f.st_SpiralBlur, w);
  }
}

// ---- Zone ----

MDF_Ambiance::MDF_Ambiance(OBJ_tdst_GameObject_* owner, MDF_Ambiance* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source != nullptr) {
    ul_Active = source->ul_Active;
    // The number of links is copied but not the links: Ambiance_Modifier_Refresh below gives the
    // new zone its own array with empty slots.
    l_NbLinks = source->l_NbLinks;
    uw_Mask = source->uw_Mask;
    st_Filters = source->st_Filters;
    st_ColorBalance = source->st_ColorBalance;
    st_Texture = source->st_Texture;
    std::memcpy(af_Floats5, source->af_Floats5, sizeof af_Floats5);
    ul_LegacyColor = source->ul_LegacyColor;
    // The copied index stands for a second user of the texture, so it gets its own reference.
    if (st_Texture.w_Index >= 0) TEX_List_AddRefTexture(st_Texture.w_Index);
  }
  Ambiance_Modifier_Refresh(this);
  if (owner != nullptr) {
    owner->uw_Status2 |= OBJ_Status2_Modifier39;
    // Host: the console added the owner to the current world's table. Here an owner already in a world
    // with the table joins it; a loaded one joins the running world's when the loader merges it in.
    WOR_tdst_World_* w = owner->pst_World;
    if (w != nullptr && w->st_Modifier39Objects.base != nullptr)
      TAB_PFtable_AddElemWithDataAndResize(&w->st_Modifier39Objects, owner, owner->ul_IdentityFlags);
  }
}

MDF_Ambiance::~MDF_Ambiance() {
  // Host: the console also took the owner out of the current world's table here. The owner's world may
  // be a load world already gone, so the table is left to the world, which drops the owner when it is
  // hidden or detached; until then the manager skips an owner without a zone.
  if (pst_GO != nullptr) pst_GO->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Modifier39);
  delete[] dpst_Links;
  dpst_Links = nullptr;
}

void Ambiance_Modifier_Refresh(MDF_Ambiance* zone) {
  // The limit must not exceed 255, as the length is kept in the single byte uc_Allocated.
  if (zone->l_NbLinks > MDF_Cl_AmbianceMaxLinks) zone->l_NbLinks = MDF_Cl_AmbianceMaxLinks;
  if (zone->l_NbLinks < 0) zone->l_NbLinks = 0;
  const int32_t n = zone->l_NbLinks;
  // Nothing to do when the length already fits and the array exists exactly when there are links.
  if (n == zone->uc_Allocated && (n == 0) == (zone->dpst_Links == nullptr)) return;
  OBJ_tdst_GameObject_** links = nullptr;
  if (n > 0) {
    links = new (std::nothrow) OBJ_tdst_GameObject_*[n];
    if (links == nullptr) {
      // If the allocation fails, the old array stays and the count goes back to match it.
      zone->l_NbLinks = zone->uc_Allocated;
      return;
    }
    // Links that still fit keep their place, and added slots start as null.
    for (int32_t i = 0; i < n; ++i)
      links[i] = i < zone->uc_Allocated && zone->dpst_Links != nullptr ? zone->dpst_Links[i] : nullptr;
  }
  delete[] zone->dpst_Links;
  zone->dpst_Links = links;
  zone->uc_Allocated = static_cast<uint8_t>(n);
}

uint32_t MDF_Ambiance::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  uw_Mask = ReadMask(r, version);
  const uint16_t m = uw_Mask;
  ReadFirstBlocks(r, m, &st_Filters, version >= 5);
  // The version tests here and below follow the growth of the format. A mask bit in a payload too
  // old for its block reads nothing, and the record keeps its values.
  if ((m & Ambiance_Cuw_ColorBalance) != 0 && version > 3) {
    st_ColorBalance.f_Intensity = r.F32();
    st_ColorBalance.f_Spectre = r.F32();
  }
  if ((m & Ambiance_Cuw_Brightness) != 0) st_Filters.st_Brightness.f_Factor = r.F32();
  if ((m & Ambiance_Cuw_SpiralBlur) != 0 && version > 2) ReadSpiral(r, &st_Filters.st_SpiralBlur);
  if ((m & Ambiance_Cuw_Floats3) != 0 && version > 5)
    for (float& f : st_Filters.af_Floats3) f = r.F32();
  if ((m & Ambiance_Cuw_Texture) != 0 && version > 6) {
    Ambiance_Filter_Texture_Params_& t = st_Texture;
    for (float& f : t.af_A) f = r.F32();
    for (float& f : t.af_B) f = r.F32();
    t.f_C = r.F32();
    t.ul_Key = r.U32();
    t.f_D = r.F32();
    t.ul_Word = r.U32();
    for (float& f : t.af_E) f = r.F32();
  }
  if ((m & Ambiance_Cuw_Floats5) != 0 && version > 7)
    for (float& f : af_Floats5) f = r.F32();
  if (version <= 1) ul_LegacyColor = r.U32();
  const int32_t count = r.S32();
  // Fixed: the count was taken as it stood; its keys must fit in the payload's bytes.
  if (!r.Ok() || count < 0 || !r.Fits(static_cast<uint32_t>(count), 4)) return MDF_Cul_LoadFailed;
  l_NbLinks = count;
  // Sizes the array before the keys are read. A count above the maximum is cut down here.
  Ambiance_Modifier_Refresh(this);
  // Runs over the count from the payload and not the allocated one, so that keys beyond the
  // maximum are still read past.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t key = r.U32();
    // A key of 0 or of all ones means no object, and the slot is not given a reference.
    if (i < uc_Allocated && dpst_Links != nullptr && key != 0 && key != 0xFFFFFFFFu)
      MDF_MakeObjectRef(this, key, reinterpret_cast<uintptr_t*>(&dpst_Links[i]));
  }
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  // The index test keeps a second load from adding the texture and its reference again.
  if (st_Texture.ul_Key != 0 && st_Texture.ul_Key != 0xFFFFFFFFu && st_Texture.w_Index < 0) {
    st_Texture.w_Index = TEX_w_List_AddTexture(st_Texture.ul_Key, 0, 0);
    if (st_Texture.w_Index >= 0) TEX_List_AddRefTexture(st_Texture.w_Index);
  }
  return r.Result();
}

void MDF_Ambiance::GetUsedTextures(char* used) {
  // The index is used directly, so the caller's array must be long enough for any texture index.
  if (used != nullptr && (uw_Mask & Ambiance_Cuw_Texture) != 0 && st_Texture.w_Index >= 0)
    used[st_Texture.w_Index] = 1;
}

// ---- Pocket ----

namespace {
void EnterList(MDF_AmbiancePocket* p) {
  // Linking a pocket twice would make the list loop, which the flag prevents. New pockets go in
  // front, so the latest one is handled first.
  if (p->b_Listed) return;
  p->pst_NextActive = p_FirstActiveAmbiancePocket;
  p_FirstActiveAmbiancePocket = p;
  p->b_Listed = true;
}
}  // namespace

MDF_AmbiancePocket::MDF_AmbiancePocket(OBJ_tdst_GameObject_* owner, MDF_AmbiancePocket* source)
    : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source != nullptr) {
    ul_Active = source->ul_Active;
    uw_Mask = source->uw_Mask;
    f_InnerRadius = source->f_InnerRadius;
    f_OuterRadius = source->f_OuterRadius;
    // A copy aims at the same target object as its source.
    pst_Target = source->pst_Target;
    st_Filters = source->st_Filters;
  }
  if (owner != nullptr) owner->uw_Status2 |= OBJ_Status2_Modifier41;
  // The pocket is listed from its construction on, before it has been loaded or applied.
  EnterList(this);
}

MDF_AmbiancePocket::~MDF_AmbiancePocket() {
  if (pst_GO != nullptr) pst_GO->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Modifier41);
  uint32_t n = 0;
  // Walks the links themselves rather than the pockets, so taking out the head needs no case of
  // its own. The count limits the walk as in the manager.
  for (MDF_AmbiancePocket** at = &p_FirstActiveAmbiancePocket; *at != nullptr && n < 0x10000;
       at = &(*at)->pst_NextActive, ++n) {
    if (*at == this) {
      *at = pst_NextActive;
      break;
    }
  }
}

// The drawing pass only makes sure that the pocket is listed; its effects are sent by
// AmbiancePocket_Modifier_Manager.
void MDF_AmbiancePocket::Apply(GEO_tdst_Object_*) { EnterList(this); }

uint32_t MDF_AmbiancePocket::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  uw_Mask = ReadMask(r, version);
  f_InnerRadius = r.F32();
  f_OuterRadius = r.F32();
  // The target key sits before the filter blocks, so it is read here and turned into a reference
  // once the payload has proved whole.
  const uint32_t target = r.U32();
  const uint16_t m = uw_Mask;
  ReadFirstBlocks(r, m, &st_Filters, version >= 3);
  if ((m & Ambiance_Cuw_Brightness) != 0) st_Filters.st_Brightness.f_Factor = r.F32();
  if ((m & Ambiance_Cuw_SpiralBlur) != 0 && version >= 2) ReadSpiral(r, &st_Filters.st_SpiralBlur);
  if ((m & Ambiance_Cuw_Floats3) != 0 && version >= 4)
    for (float& f : st_Filters.af_Floats3) f = r.F32();
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  // Cleared first, so that a payload without a target does not keep the one from before.
  pst_Target = nullptr;
  if (target != 0 && target != 0xFFFFFFFFu)
    MDF_MakeObjectRef(this, target, reinterpret_cast<uintptr_t*>(&pst_Target));
  if (pst_GO != nullptr) pst_GO->uw_Status2 |= OBJ_Status2_Modifier41;
  return r.Result();
}

// ---- Linker ----

MDF_AmbianceLinker::MDF_AmbianceLinker(OBJ_tdst_GameObject_* owner, MDF_AmbianceLinker* source)
    : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source != nullptr) {
    ul_Enabled = source->ul_Enabled;
    uc_Axis = source->uc_Axis;
    uc_Option = source->uc_Option;
    for (int s = 0; s < 2; ++s) {
      ast_Side[s] = source->ast_Side[s];
      // The settings of a side are copied, but the copy starts idle instead of in the middle of a
      // run.
      ast_Side[s].l_Running = ast_Side[s].l_Armed = 0;
    }
    f_LeadOut = source->f_LeadOut;
  }
}

uint32_t MDF_AmbianceLinker::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  uc_Axis = r.U8();
  // A version below 2 holds the axis and nothing more; the sides keep the values they had.
  if (version >= 2) {
    uc_Option = r.U8();
    ReadSide(r, version, &ast_Side[0]);
    ReadSide(r, version, &ast_Side[1]);
    f_LeadOut = r.F32();
  }
  return r.Result();
}

void MDF_AmbianceLinker::Apply(GEO_tdst_Object_*) {
  if (ul_Enabled == 0 || pst_GO == nullptr) return;
  // The clock advances before the camera test, so a run goes on and ends even while there is no
  // camera.
  f_RunningTime += GAO_GetDT(pst_GO);
  if ((ast_Side[0].l_Running != 0 || ast_Side[1].l_Running != 0) && f_RunningTime > f_TotalTime)
    ast_Side[0].l_Running = ast_Side[1].l_Running = 0;
  const CAM_tdst_Camera_* camera = Camera();
  if (camera == nullptr) return;
  MATH_tdst_Vector_ rel = {0, 0, 0};
  const bool inside = Contains(pst_GO, camera->st_Matrix.T, &rel);
  // Remembers where the camera came in, on the first frame inside. The sign of this position on
  // the axis decides which side can be armed during the visit.
  if (inside && l_CameraInside == 0) st_Entry = rel;
  const uint32_t axis = uc_Axis <= 2 ? uc_Axis : 2;
  // Allows one activation per visit: starting a run clears l_Ready, and leaving the box sets it
  // again.
  if (inside && l_Ready != 0) {
    const float entry = Axis(st_Entry, axis), now = Axis(rel, axis);
    // Side 0 is for crossing upward: entering at -3 with a threshold of 0.5, it arms once the
    // camera passes 0.5. Side 1 is the mirror case, from a positive entry to below its threshold.
    if (entry < 0.0f && now > ast_Side[0].f_Threshold) ast_Side[0].l_Armed = 1;
    if (entry > 0.0f && now < ast_Side[1].f_Threshold) ast_Side[1].l_Armed = 1;
  }
  for (int s = 0; s < 2; ++s) {
    Ambiance_tdst_LinkerSide_& side = ast_Side[s];
    if (side.l_Armed == 0) continue;
    side.l_Running = 1;
    f_RunningTime = 0.0f;
    // The lead-out adds time at the end in which the weight is 0 but the side still counts as
    // running.
    f_TotalTime = side.f_FadeIn + side.f_FadeOut + side.f_Hold + f_LeadOut;
    side.l_Armed = 0;
    l_Ready = 0;
    LOG_Msg(kLinkerLogId, 1, s == 0 ? "Activation A\n" : "Activation B\n");
  }
  if (!inside) {
    l_Ready = 1;
    ast_Side[0].l_Armed = ast_Side[1].l_Armed = 0;
  }
  // Updated after the entry test above, which needs the value of the previous frame.
  l_CameraInside = inside ? 1 : 0;
  Update(nullptr, &camera->st_Matrix.K);
}

void MDF_AmbianceLinker::Update(const MATH_tdst_Vector_*, const MATH_tdst_Vector_* direction) {
  if (ul_Enabled == 0) return;
  // Side 0 has priority over side 1; with neither running there is nothing to send.
  const int s = ast_Side[0].l_Running != 0 ? 0 : (ast_Side[1].l_Running != 0 ? 1 : -1);
  if (s < 0) return;
  Ambiance_tdst_LinkerSide_& side = ast_Side[s];
  const float t = f_RunningTime;
  // Each branch divides only by a length that its own test shows above 0.
  float w;
  // The weight rises, holds and falls. With a fade-in of 2, a hold of 3 and a fade-out of 4, time
  // 1 gives 0.5, time 4 gives 1 and time 7 gives 1 - 2 / 4 = 0.5.
  if (t < side.f_FadeIn)
    w = t / side.f_FadeIn;
  else if (t < side.f_FadeIn + side.f_Hold)
    w = 1.0f;
  else if (t < side.f_FadeIn + side.f_Hold + side.f_FadeOut)
    w = 1.0f - (t - side.f_FadeIn - side.f_Hold) / side.f_FadeOut;
  else
    w = 0.0f;
  float fraction;
  bool positive;
  // Bit 0 of the option makes side 0 depend on the view, and bit 1 does so for side 1. Without a
  // direction, or with a null one, the time weight stands alone.
  if ((uc_Option & (1u << s)) != 0 && direction != nullptr &&
      AngleFraction(*direction, uc_Axis <= 2 ? uc_Axis : 2, &fraction, &positive)) {
    // Here v is 1 when looking up the axis, about 0.5 across it and 0 when looking down. Side 0 is
    // strongest looking up the axis and side 1 looking down, matching the direction in which each
    // is crossed.
    const float v = positive ? 1.0f - fraction : fraction;
    w *= s == 0 ? v : 1.0f - v;
  }
  // Blends over the glow that is current at this moment, so a weight of 0 leaves the amount as it
  // is.
  if ((side.uw_Mask & Ambiance_Cuw_Glow) != 0) Ambiance_Modifier_Blend_Glow(&side.st_Glow, w);
}
