/*
 * Ties a sound bank's lifetime to a modifier through one counted reference. Loading only registers
 * the bank's key, with pst_Bank as the slot to fill, so the reference itself is taken later by the
 * attach, while a duplicate attaches at once. The b_Referenced flag pairs each AddRef with a
 * single RemoveRef, however often attach or destroy is called.
 */
#include "engine/modifiers/MDFsoundbank.h"

#include <new>

#include "engine/audio/AudioData.h"
#include "engine/modifiers/MDFstruct.h"

MDF_SoundBank::~MDF_SoundBank() { MDF_SoundBank_Destroy(this); }

uint32_t MDF_SoundBank::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t has = r.U32();
  const uint32_t key = has != 0 ? r.U32() : 0xFFFFFFFFu;
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  if (has != 0)
    MDF_MakeFileRef(this, key, reinterpret_cast<uintptr_t*>(&pst_Bank),
                    &CAudioBank::SND_ul_CallbackLoadAudioBank);
  return r.Result();
}

MDF_Modifier* MDF_SoundBank_Create(OBJ_tdst_GameObject_* owner, MDF_Modifier* source) {
  auto* m = new (std::nothrow) MDF_SoundBank();
  if (m == nullptr) return nullptr;
  if (source != nullptr && source->ul_Type == MDF_Cul_Type_SoundBank)
    MDF_SoundBank_Duplicate(m, static_cast<MDF_SoundBank*>(source));
  m->pst_GO = owner;
  // The whole-struct copy also brought the source's links, platform mask and current group, so
  // they are reset for the new owner.
  m->pst_Prev = m->pst_Next = nullptr;
  m->ul_PlatformMask = MDF_C_Platform_All;
  m->pst_CurGroup = nullptr;
  return m;
}

void MDF_SoundBank_Duplicate(MDF_SoundBank* copy, const MDF_SoundBank* source) {
  if (copy == nullptr || source == nullptr) return;
  *copy = *source;
  copy->pst_Next = nullptr;
  // The flag was copied too, but the reference it records is the source's; left set, the attach
  // below would return without taking one.
  copy->b_Referenced = 0;
  MDF_SoundBank_Attach(copy);
}

void MDF_SoundBank_Attach(MDF_SoundBank* modifier) {
  if (modifier == nullptr || modifier->pst_Bank == nullptr || modifier->b_Referenced != 0) return;
  modifier->pst_Bank->AddRef();
  modifier->b_Referenced = 1;
}

void MDF_SoundBank_Destroy(MDF_SoundBank* modifier) {
  if (modifier == nullptr) return;
  if (modifier->pst_Bank != nullptr && modifier->b_Referenced != 0) modifier->pst_Bank->RemoveRef();
  modifier->pst_Bank = nullptr;
  modifier->b_Referenced = 0;
}
