// What the kinds that move bones and children share: the hierarchy link of an object, its fathers, its
// initial matrix, the frame time, and the rebuilding of global and local matrices through the shell's
// hooks (a matrix is left as it is until the shell has filled them).
#pragma once

#include <cstdint>

#include "engine/anim/ANIhooks.h"
#include "engine/base/MATHstruct.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"

namespace MDF_hierarchy {

// Longest father walk; a longer one loops.
constexpr int kMaxFathers = 64;

inline OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}
inline OBJ_tdst_GameObject_* Father(const OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_Father : nullptr;
}
inline OBJ_tdst_GameObject_* FatherInit(const OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_FatherInit : nullptr;
}
// The object itself when it is not a bone or has no father, else its first such ancestor.
inline OBJ_tdst_GameObject_* FirstFatherNotBone(OBJ_tdst_GameObject_* o) {
  for (int i = 0; o != nullptr && i < kMaxFathers; ++i) {
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0 || Father(o) == nullptr) return o;
    o = Father(o);
  }
  return o;
}
// The matrix the object was placed with (the second of its matrix block), null without one.
inline MATH_tdst_Matrix_* Initial(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) == 0)
    return nullptr;
  return o->pst_GlobalMatrix + 1;
}
inline void ComputeLocal(OBJ_tdst_GameObject_* o) {
  if (MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr) MDF_ShellHooks().pfn_ComputeLocalWhenHie(o);
}
inline void ComputeGlobal(OBJ_tdst_GameObject_* o) {
  if (ANI_gst_ShellHooks().pfn_ComputeGlobalWhenHie != nullptr)
    ANI_gst_ShellHooks().pfn_ComputeGlobalWhenHie(o);
}
inline float FrameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}
inline bool EngineRunning() {
  const int32_t* running = MDF_ShellHooks().pb_EngineRunning;
  return running != nullptr && *running != 0;
}

}  // namespace MDF_hierarchy
