#include "engine/modifiers/MDFsoundbank.h"

#include "engine/audio/AudioData.h"

void MDF_SoundBank_Duplicate(MDF_SoundBank* copy, const MDF_SoundBank* source) {
  if (copy == nullptr || source == nullptr) return;
  *copy = *source;
  copy->pst_Next = nullptr;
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
