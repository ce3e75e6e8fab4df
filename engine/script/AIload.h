// Script data loaders and reference resolution. The loaders are load callbacks of the engine's loader:
// each reads one archive file (script function ".ofc", variable description ".ova", model, instance,
// trigger table ".ttt") into a new record and queues deferred references for the files it names. After a
// batch of references is resolved, reference resolution turns data keys into addresses and identifiers
// into runtime indices, and finishes each instance with its variable buffers.
//
// Every loader checks its counts and sizes against the bytes left in the file and refuses a damaged file
// whole (null), so that a short or inconsistent file never reads past its end.
#pragma once

#include <cstdint>

#include "engine/script/AIstruct.h"

// The kinds of record the loaders make. The archive's key map hands the object loaded under a key to every
// reference to that key, so a damaged archive that names one file as two kinds would hand one kind's
// record to the other's slot: the archive manager notes each loaded record's kind, and a slot takes only
// its own.
enum AI_tde_RecordKind : uint8_t {
  AI_e_RecordFunction = 1,
  AI_e_RecordVarDes,
  AI_e_RecordModel,
  AI_e_RecordInstance,
};
bool AI_b_IsRecord(const void* record, AI_tde_RecordKind kind);
// Post-load callbacks: the reference being resolved keeps the object only when it is of that kind.
void AI_CheckFunctionRef(uintptr_t object);
void AI_CheckVarDesRef(uintptr_t object);
void AI_CheckModelRef(uintptr_t object);
void AI_CheckInstanceRef(uintptr_t object);

uintptr_t AI_ul_CallbackLoadFunction(uint32_t key);
uintptr_t AI_ul_CallbackLoadVars(uint32_t key);
uintptr_t AI_ul_CallbackLoadModel(uint32_t key);
uintptr_t AI_ul_CallbackLoadInstance(uint32_t key);
uintptr_t AI_ul_CallbackLoadAITT(uint32_t key);

// Loads and finishes the universe's instance; null when nothing was loaded.
AI_tdst_Instance_* AI_pst_LoadInstance(uint32_t key);

void AI_ResolveInstanceRef(AI_tdst_Instance_* instance);
void AI_ResolveModelRef(AI_tdst_Model_* model);
void AI_ResolveAllFctRef(AI_tdst_Model_* model);
// Resolves a node array of `count` nodes up to its end node (the walk never passes `count`).
void AI_ResolveFctRef(AI_tdst_Node_* nodes, uint32_t count, AI_tdst_Model_* model, uint32_t functionIndex);
// Resolves the references of a variable buffer of `size` bytes; with `identifiers` 1 the variables' types
// are identifiers and become runtime indices. Variables that do not lie inside the buffer are left alone.
void AI_ResolveVarRef(void* base, char* buffer, uint32_t size, AI_tdst_EditorVarInfo_* editorInfos,
                      AI_tdst_VarInfo_* varInfos, uint32_t count, int32_t identifiers);
void AI_ResolveMsg(void* ignored, AI_tdst_MessageOnly* message);
void AI_ResolveTriggerMsg(AI_tdst_MessageOnly* message);
void AI_ResolveTrigger(void* ignored, SCR_tt_Trigger_* trigger, int32_t ignored2);
void AI_InstanceAfterLoading(AI_tdst_Instance_* instance);
void AI_ResolveCarDecHiHiEditor(AI_tdst_Instance_* instance);

bool AI_b_IsARef(int32_t type);
// The value of a reference of type `type` (an identifier) resolved; other types give the value back.
uint32_t AI_ul_ResolveOneRef(int32_t type, uint32_t value, int32_t ignored = 0);
uint32_t AI_ul_RealResolveOneRef(int32_t type, uint32_t value, int32_t ignored = 0);

// Sizes the universe buffer of the factory data from the model's saved variables.
void AI_AllocateSaveBuffer(AI_tdst_Instance_* instance);
