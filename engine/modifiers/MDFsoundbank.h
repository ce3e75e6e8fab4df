// The sound-bank modifier (type 64): keeps a sound bank loaded for its object. Its reference on the bank
// is taken once, when the object is attached to a world or, for a copy, at the copy itself, so that a
// copy freed before it is attached never frees the bank its source still holds.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"

class CAudioBank;

constexpr uint32_t MDF_Cul_Type_SoundBank = 64;

struct MDF_SoundBank : MDF_Modifier {
  ~MDF_SoundBank() override;
  MDF_SoundBank() = default;
  MDF_SoundBank(const MDF_SoundBank&) = default;
  MDF_SoundBank& operator=(const MDF_SoundBank&) = default;
  // The payload: a has-bank word and, when non-zero, the bank's key, handed to the loader.
  uint32_t Load(char* cursor, const char* end) override;
  CAudioBank* pst_Bank = nullptr;
  // The modifier holds one of the bank's references.
  uint8_t b_Referenced = 0;
};

// The factory's maker: a copy of a sound-bank source (see MDF_SoundBank_Duplicate), else an empty one.
MDF_Modifier* MDF_SoundBank_Create(OBJ_tdst_GameObject_* owner, MDF_Modifier* source);

// A copy shares the source's bank and holds a reference of its own from the start.
void MDF_SoundBank_Duplicate(MDF_SoundBank* copy, const MDF_SoundBank* source);
// The object is attached to a world: the modifier takes its reference unless it holds one already.
void MDF_SoundBank_Attach(MDF_SoundBank* modifier);
// Gives the modifier's reference back (the last one frees the bank) and forgets the bank.
void MDF_SoundBank_Destroy(MDF_SoundBank* modifier);
