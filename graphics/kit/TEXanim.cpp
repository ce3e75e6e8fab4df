/*
 * Keeps a growable table of animation records and steps them by elapsed time. Adding fills a freed
 * record or appends one, and points the texture's pixel record at the first frame. The update
 * turns seconds into whole ticks shared by all records, then moves expired ones to their next
 * frame, wrapping at the end. Removal leaves a hole rather than shifting records, so loops over
 * the table must skip index -1.
 */
#include "graphics/kit/TEXanim.h"

#include <cstring>

#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/TEXlist.h"

void (*TEX_gpfn_SetHardwareFrame)(int32_t, int32_t) = nullptr;
TEX_tdst_Animated_* TEX_gdst_Animated = nullptr;
int32_t TEX_gi_NbAnimated = 0;
int32_t TEX_gi_NbAnimatedMax = 0;

namespace {
float s_fRemainder = 0.0f;

void SetPixelRecord(int16_t texture, int16_t frameTexture) {
  if (TEX_tdst_Data_* t = TEX_List_GetTexture(texture)) t->w_Raw = frameTexture;
}
}  // namespace

TEX_tdst_Animated_* TEX_pst_Anim_Add(int16_t index, uint8_t count, uint16_t value, TEX_tdst_File_AnimFrame_* frames) {
  TEX_tdst_Animated_* a = nullptr;
  for (int32_t i = 0; i < TEX_gi_NbAnimated; ++i) {
    if (TEX_gdst_Animated[i].w_Texture == -1) {
      a = &TEX_gdst_Animated[i];
      break;
    }
  }
  if (a == nullptr) {
    if (TEX_gi_NbAnimated == TEX_gi_NbAnimatedMax) {
      // Growth moves the table, so record pointers returned by earlier calls become stale.
      const int32_t max = TEX_gi_NbAnimatedMax + 16;
      auto* grown = static_cast<TEX_tdst_Animated_*>(
          _MEM_p_Alloc(static_cast<uint32_t>(sizeof(TEX_tdst_Animated_) * max), "TEX_anim"));
      if (grown == nullptr) {
        _MEM_Free(frames);
        return nullptr;
      }
      if (TEX_gi_NbAnimated > 0) std::memcpy(grown, TEX_gdst_Animated, sizeof(TEX_tdst_Animated_) * TEX_gi_NbAnimated);
      _MEM_Free(TEX_gdst_Animated);
      TEX_gdst_Animated = grown;
      TEX_gi_NbAnimatedMax = max;
    }
    a = &TEX_gdst_Animated[TEX_gi_NbAnimated++];
  }
  a->w_Texture = index;
  a->uw_Value = value;
  // A null list forces the count to 0, so the loop in Remove never indexes it.
  a->uc_NumberOfFrames = frames != nullptr ? count : 0;
  a->dst_Frame = frames;
  if (frames != nullptr && count != 0) {
    a->uc_Current = 0;
    a->w_Counter = frames[0].w_Duration;
    SetPixelRecord(index, frames[0].w_Index);
  } else {
    a->uc_Current = 255;
    a->w_Counter = 0;
    SetPixelRecord(index, -1);
  }
  return a;
}

void TEX_pst_Anim_Remove(int16_t index) {
  // -1 marks free records, so searching for it would match one.
  if (index == -1) return;
  for (int32_t i = 0; i < TEX_gi_NbAnimated; ++i) {
    TEX_tdst_Animated_& a = TEX_gdst_Animated[i];
    if (a.w_Texture != index) continue;
    for (uint32_t f = 0; f < a.uc_NumberOfFrames; ++f) TEX_List_DestroyTexture(a.dst_Frame[f].w_Index);
    _MEM_Free(a.dst_Frame);
    a.dst_Frame = nullptr;
    a.uc_NumberOfFrames = 0;
    a.w_Texture = -1;
    return;
  }
}

void TEX_Anim_Update(GDInterface*) {
  const CTimeManager* time = CTimeManager::GetInstance();
  const float dt = time != nullptr ? time->GetDT() : 0.0f;
  const float total = s_fRemainder + dt;
  const int32_t ticks = static_cast<int32_t>(total * 60.0f);
  // Carries the unused part of a tick: 0.025 s gives 1 tick and leaves about 0.0083 s for the next
  // call.
  s_fRemainder = total - static_cast<float>(ticks) / 60.0f;
  for (int32_t i = 0; i < TEX_gi_NbAnimated; ++i) {
    TEX_tdst_Animated_& a = TEX_gdst_Animated[i];
    // The zero count check also protects the modulo below.
    if (a.w_Texture == -1 || a.dst_Frame == nullptr || a.uc_NumberOfFrames == 0) continue;
    a.w_Counter = static_cast<int16_t>(a.w_Counter - ticks);
    // The frame changes only below zero: duration 3 at one tick per call changes on the fourth
    // call. One call advances at most one frame, and any overshoot is dropped.
    if (a.w_Counter >= 0) continue;
    a.uc_Current = static_cast<uint8_t>((a.uc_Current + 1) % a.uc_NumberOfFrames);
    const TEX_tdst_File_AnimFrame_& f = a.dst_Frame[a.uc_Current];
    a.w_Counter = f.w_Duration;
    SetPixelRecord(a.w_Texture, f.w_Index);
    if (TEX_gpfn_SetHardwareFrame != nullptr) TEX_gpfn_SetHardwareFrame(a.w_Texture, f.w_Index);
  }
}

void TEX_Anim_Close() {
  // Frees the frame lists only; unlike Remove, it drops no reference on the frames' textures.
  for (int32_t i = 0; i < TEX_gi_NbAnimated; ++i) _MEM_Free(TEX_gdst_Animated[i].dst_Frame);
  _MEM_Free(TEX_gdst_Animated);
  TEX_gdst_Animated = nullptr;
  TEX_gi_NbAnimated = 0;
  TEX_gi_NbAnimatedMax = 0;
  s_fRemainder = 0.0f;
}
