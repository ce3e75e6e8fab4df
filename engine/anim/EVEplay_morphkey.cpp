// Morph keys: the targets and weights of a morphing modifier's channel and its three companions, set at
// a step key or interpolated towards the track's next morph key.
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"

namespace {

// Turns a morph key into target lists, factors and values on four channels of a modifier found
// through the game's hooks. The play function reads the key, finds the modifier on the current
// object or one of its bones, works out the four channel indices and looks for the track's next
// morph key. Without a usable next key, or when interpolation is off, it writes a fixed pose;
// otherwise both keys' targets are set and the elapsed share drives all four channels.
struct MorphKey {
  uint16_t flags;
  int32_t canal, channel, a, b;
  float blend, weight;
};

bool Read(const EVE_tdst_Event_* event, MorphKey* k) {
  if (!EVE_b_Event_IsOfType(event, EVE_C_EventFlag_MorphKey) || event->p_Data == 0) return false;
  const char* r = reinterpret_cast<const char*>(event->p_Data);
  std::memcpy(&k->flags, r + 2, 2);
  std::memcpy(&k->canal, r + 4, 4);
  std::memcpy(&k->channel, r + 8, 4);
  std::memcpy(&k->a, r + 12, 4);
  std::memcpy(&k->b, r + 16, 4);
  std::memcpy(&k->blend, r + 20, 4);
  std::memcpy(&k->weight, r + 24, 4);
  return true;
}

// The next event of the same type in the current track, searching forward and wrapping; the event itself
// when it is the only one or there is no current track.
EVE_tdst_Event_* NextOfType(EVE_tdst_Event_* event, uint16_t type) {
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (track == nullptr || track->pst_AllEvents == nullptr || event < track->pst_AllEvents ||
      event >= track->pst_AllEvents + track->uw_NumEvents)
    return event;
  const uint32_t n = track->uw_NumEvents;
  const uint32_t index = static_cast<uint32_t>(event - track->pst_AllEvents);
  for (uint32_t k = 1; k < n; ++k) {
    EVE_tdst_Event_* e = &track->pst_AllEvents[(index + k) % n];
    if (EVE_b_Event_IsOfType(e, type)) return e;
  }
  return event;
}

void SetList(EVE_tdst_MorphChannel_* c, uint32_t first, uint32_t second) {
  // A channel without a list skips only the targets; its factor and value are still written by the
  // play function.
  if (c->pul_Targets == nullptr) return;
  c->pul_Targets[0] = first;
  c->pul_Targets[1] = second;
}

bool ValidTarget(int32_t t, const EVE_tdst_Morphing_* m) {
  return t >= 0 && static_cast<uint32_t>(t) < m->ul_NbTargets;
}

}  // namespace

// Fixed: a duration of 0 divided by 0.
float EVE_f_KeyProgress(const EVE_tdst_Event_* event, float spent) {
  // The top bit is masked off before converting to seconds: 30 frames last 0.5 s, so 0.25 s spent
  // gives 0.5. With a zero duration the progress is simply the seconds spent, capped at 1.
  float d = static_cast<float>(event->uw_NumFrames & 0x7FFF) / 60.0f;
  if (d == 0.0f) d = 1.0f;
  const float u = spent / d;
  return u > 1.0f ? 1.0f : u;
}

char* EVE_Event_MorphKey_GetParam(const EVE_tdst_Event_* event) {
  return event->p_Data != 0 ? reinterpret_cast<char*>(event->p_Data) + 4 : nullptr;
}

uint16_t EVE_Event_MorphKey_us_GetFlags(const EVE_tdst_Event_* event) {
  if (event->p_Data == 0) return 0;
  uint16_t flags;
  std::memcpy(&flags, reinterpret_cast<const char*>(event->p_Data) + 2, 2);
  return flags;
}

float* EVE_Event_MorphKey_pf_GetTimeKey(const EVE_tdst_Event_* event) {
  // A missing record reads as flags 0, so this test also keeps the null data pointer from being
  // offset. The table directly follows the weight, which ends at byte 28.
  if ((EVE_Event_MorphKey_us_GetFlags(event) & 1u) == 0) return nullptr;
  return reinterpret_cast<float*>(reinterpret_cast<char*>(event->p_Data) + 28);
}

void EVE_Event_MorphKey_Play(EVE_tdst_Event_* event) {
  MorphKey key;
  const EVE_tdst_KeyHooks_* hooks = EVE_GetKeyHooks();
  OBJ_tdst_GameObject_* object = EVE_gpst_CurrentGAO;
  if (!Read(event, &key) || hooks == nullptr || hooks->pfnp_GetMorphing == nullptr || object == nullptr)
    return;
  EVE_tdst_Morphing_* m = hooks->pfnp_GetMorphing(object);
  // An object with no modifier of its own falls back to the bone selected by the low byte of the
  // key's canal.
  if (m == nullptr) {
    OBJ_tdst_GameObject_* bone = ANI_pst_GetObjectByAICanal(object, static_cast<uint32_t>(key.canal) & 0xFF);
    if (bone != nullptr) m = hooks->pfnp_GetMorphing(bone);
  }
  if (m == nullptr || m->pst_Channels == nullptr) return;

  // Host: channels outside the modifier's list change nothing.
  const int64_t count = m->ul_NbChannels;
  // The first quarter of the channels are main ones, and each has three consecutive companions
  // after that quarter: with 8 channels, channel 1 uses 1, 5, 6 and 7. The 64-bit arithmetic keeps
  // a large channel number from overflowing before the range check.
  const int64_t base = count / 4 + 3 * static_cast<int64_t>(key.channel);
  const int64_t at[4] = {key.channel, base, base + 1, base + 2};
  for (int64_t i : at)
    if (i < 0 || i >= count) return;
  EVE_tdst_MorphChannel_* c[4];
  for (uint32_t i = 0; i < 4; ++i) c[i] = &m->pst_Channels[at[i]];

  EVE_tdst_Event_* next = NextOfType(event, EVE_C_EventFlag_MorphKey);
  MorphKey nk;
  // The read comes last because it fills the next key's fields, which everything after this branch
  // depends on.
  if ((event->w_Flags & EVE_C_EventFlag_NoInterpolation) != 0 || next == event || !Read(next, &nk)) {
    SetList(c[0], static_cast<uint32_t>(key.a), static_cast<uint32_t>(key.b));
    c[0]->f_Factor = key.weight;
    // The main channel alone carries both targets here, with the blend shifted into the value: a
    // blend of 0.25 gives 1.25. The companions are reset so that nothing from an earlier
    // interpolation remains in them.
    c[0]->f_Value = 1.0f + key.blend;
    for (uint32_t i = 1; i < 4; ++i) {
      SetList(c[i], 0, 0);
      c[i]->f_Factor = 1.0f;
      c[i]->f_Value = 0.0f;
    }
    return;
  }
  if (!ValidTarget(key.a, m) || !ValidTarget(key.b, m) || !ValidTarget(nk.a, m) || !ValidTarget(nk.b, m))
    return;
  float spent = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  // The warp reshapes the time spent before it is divided by the duration, so the cap at 1 applies
  // to the warped time.
  if (const float* table = EVE_Event_MorphKey_pf_GetTimeKey(event)) spent = EVE_f_TimeWarp(table, spent);
  const float p = 1.0f + EVE_f_KeyProgress(event, spent);

  // This key's targets take the first slot and the next key's the second, with 0 in the slot left
  // over.
  const uint32_t lists[4][2] = {{static_cast<uint32_t>(key.a), 0},
                                {static_cast<uint32_t>(key.b), 0},
                                {0, static_cast<uint32_t>(nk.a)},
                                {0, static_cast<uint32_t>(nk.b)}};
  for (uint32_t i = 0; i < 4; ++i) {
    if (c[i]->pul_Targets != nullptr && c[i]->ul_NbTargets != 2) return;
    SetList(c[i], lists[i][0], lists[i][1]);
  }
  // Each key's weight is split between its two targets by its blend: weight 0.8 and blend 0.25
  // give 0.6 and 0.2. The two parts add up to the weight.
  c[0]->f_Factor = key.weight * (1.0f - key.blend);
  c[1]->f_Factor = key.weight * key.blend;
  c[2]->f_Factor = nk.weight * (1.0f - nk.blend);
  c[3]->f_Factor = nk.weight * nk.blend;
  // All four channels share one value, which moves from 1 at the key's start to 2 at its end;
  // halfway through it is 1.5.
  for (EVE_tdst_MorphChannel_* ch : c) ch->f_Value = p;
}
