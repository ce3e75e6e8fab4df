// What the engine object tables read of the script system and the modifiers: a model's callback table and
// the head of a modifier chain. Least forms until those modules own them.
#pragma once

#include <cstdint>

struct AI_tdst_Instance_;

// A modifier of an object's chain, by the fields the world code reads.
struct MDF_Modifier {
  uint32_t ul_Type;
  uint32_t ul_Flags;
  MDF_Modifier* pst_Next;
};

constexpr uint32_t MDF_C_Modifier_ApplyGen = 0x04000000;
constexpr uint32_t MDF_C_Modifier_ApplyInEngineCall = 0x08000000;

// The callback table of a script model: callback n exists when n < ul_Nb and its entry is not null.
struct AI_tdst_ModelCallbacks_ {
  uint32_t ul_Nb;
  void* const* dpfn_Callbacks;
};

// The callback table of an instance's model, or null. The script system sets the query; without one no
// model has callbacks.
using AI_tdpfn_GetModelCallbacks = const AI_tdst_ModelCallbacks_* (*)(const AI_tdst_Instance_* instance);
extern AI_tdpfn_GetModelCallbacks AI_gpfn_GetModelCallbacks;

inline bool AI_b_ModelHasCallback(const AI_tdst_ModelCallbacks_* table, uint32_t n) {
  return table != nullptr && table->dpfn_Callbacks != nullptr && n < table->ul_Nb &&
         table->dpfn_Callbacks[n] != nullptr;
}
