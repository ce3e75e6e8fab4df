// Magic-box keys: a camera focal (the current world's first view) or a light's colour and range,
// interpolated from this key towards the track's next magic-box key.
#include <cstring>

#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"

namespace {

// Blends the values stored in a camera or light key with those of the next such key in the current
// track. The play function reads this key, searches forward for its partner, turns the time spent
// into a share of at most 1, and passes the blended focal, or colour and distances, to the game's
// hooks. The current track, parameters and object must be set before the call.
struct MagicKey {
  uint32_t kind;
  uint32_t value;  // the focal's bits, or the packed colour
  float nearDistance, farDistance;
};

bool Read(const EVE_tdst_Event_* event, MagicKey* k) {
  if (!EVE_b_Event_IsOfType(event, EVE_C_EventFlag_MagicKey) || event->p_Data == 0) return false;
  const char* r = reinterpret_cast<const char*>(event->p_Data);
  // The fields start after the record's first 4 bytes; copying them out puts no alignment demand
  // on the record.
  std::memcpy(&k->kind, r + 4, 4);
  std::memcpy(&k->value, r + 8, 4);
  std::memcpy(&k->nearDistance, r + 12, 4);
  std::memcpy(&k->farDistance, r + 16, 4);
  return true;
}

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

float Mix(float a, float b, float c) { return (1.0f - c) * a + c * b; }

}  // namespace

char* EVE_Event_MagicKey_GetParam(const EVE_tdst_Event_* event) {
  return event->p_Data != 0 ? reinterpret_cast<char*>(event->p_Data) + 4 : nullptr;
}

void EVE_Event_MagicKey_Play(EVE_tdst_Event_* event) {
  MagicKey key, nk;
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (!Read(event, &key) || track == nullptr || track->pst_AllEvents == nullptr ||
      event < track->pst_AllEvents || event >= track->pst_AllEvents + track->uw_NumEvents)
    return;
  const uint32_t n = track->uw_NumEvents;
  const uint32_t index = static_cast<uint32_t>(event - track->pst_AllEvents);
  EVE_tdst_Event_* next = nullptr;
  // The search starts after this event and wraps: with n = 5 and index 3 it visits 4, 0, 1, 2. The
  // event itself is never tried, so a lone key has no partner and changes nothing.
  for (uint32_t k = 1; k < n && next == nullptr; ++k) {
    EVE_tdst_Event_* e = &track->pst_AllEvents[(index + k) % n];
    if (EVE_b_Event_IsOfType(e, EVE_C_EventFlag_MagicKey)) next = e;
  }
  if (next == nullptr || !Read(next, &nk)) return;

  const float spent = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  // A share of 0 holds this key's own values, yet a readable partner is still required above.
  const float c =
      (event->w_Flags & EVE_C_EventFlag_NoInterpolation) != 0 ? 0.0f : EVE_f_KeyProgress(event, spent);
  const EVE_tdst_KeyHooks_* hooks = EVE_GetKeyHooks();
  if (hooks == nullptr) return;
  if (key.kind == EVE_C_MagicKey_Focal) {
    if (hooks->pfn_SetWorldFocal != nullptr)
      hooks->pfn_SetWorldFocal(Mix(AsFloat(key.value), AsFloat(nk.value), c));
  } else if (key.kind == EVE_C_MagicKey_Light && EVE_gpst_CurrentGAO != nullptr) {
    uint32_t colour = 0;
    // Bytes are blended separately so nothing carries between them, and the fraction is dropped:
    // 101 towards 200 at 0.25 gives 125.75, stored as 125.
    for (uint32_t shift = 0; shift < 32; shift += 8) {
      const float v = Mix(static_cast<float>((key.value >> shift) & 0xFF),
                          static_cast<float>((nk.value >> shift) & 0xFF), c);
      colour |= (static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF) << shift;
    }
    if (hooks->pfn_LightSetColor != nullptr) hooks->pfn_LightSetColor(EVE_gpst_CurrentGAO, colour);
    if (hooks->pfn_LightSetNearFar != nullptr)
      hooks->pfn_LightSetNearFar(EVE_gpst_CurrentGAO, Mix(key.nearDistance, nk.nearDistance, c),
                                 Mix(key.farDistance, nk.farDistance, c));
  }
}
