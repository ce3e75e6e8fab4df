// Dynamic loading of worlds by portals: every frame the manager looks for the closest portal whose
// prefetch sphere holds the main actor, has the background loader fetch the list behind it, and switches
// the universe to that list when the actor goes through. Its tick is also where the main thread lets the
// loader run and collects the loader's garbage.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// A box with a crossing plane, a prefetch sphere and the key of the world list behind it. Portals are
// made by their owner's code; a world's portal array is filled by MoveToWorld.
class cPortal {
 public:
  ~cPortal();

  // 1 when the object is strictly inside the prefetch sphere (or the portal is forced); the squared
  // distance (-2 forced through, -1 forced in range) goes to distance when given.
  int32_t IsInPrefetchRange(OBJ_tdst_GameObject_* object, float* distance) const;
  int32_t WentThrough(OBJ_tdst_GameObject_* object) const;
  void OnPassThrough();
  void RestoreWorld();
  // Moves the portal with its owner's world pointer to the world.
  void MoveToWorld(WOR_tdst_World_* world);

  MATH_tdst_Vector_ st_BoxMin{};
  MATH_tdst_Vector_ st_BoxMax{};
  MATH_tdst_Vector_ st_PlanePoint{};
  MATH_tdst_Vector_ st_PlaneNormal{};
  MATH_tdst_Vector_ st_PrefetchCenter{};
  float f_PrefetchRange = 0.0f;  // squared radius
  OBJ_tdst_GameObject_** dpst_Notified = nullptr;
  uint32_t ul_NbNotified = 0;
  OBJ_tdst_GameObject_* pst_Owner = nullptr;
  WOR_tdst_World_* pst_RestoreWorld = nullptr;
  MATH_tdst_Matrix_ st_BoxMatrix{};
  uint32_t ul_TargetWOL = 0xFFFFFFFFu;
  uint32_t ul_ActorWorldKey = 0xFFFFFFFFu;
  uint32_t ul_LoaderValue = 0;
  uint32_t b_Blocked = 0;
  uint32_t b_ForcedThrough = 0;
  uint32_t b_ForcedInRange = 0;
};

namespace DynamicLoading {

class Manager {
 public:
  static Manager* sm_pInstance;
  static void InitializeInstance();
  static void ShutdownInstance();
  static Manager* GetInstance() { return sm_pInstance; }
  // Once per frame from the frame loop.
  static void Tick();
  // The watched portal becomes none.
  static void ResetCurrentPortal();

  void StartDynamicLoading();
  static cPortal* FindClosestPortal(WOR_tdst_World_* world, OBJ_tdst_GameObject_* actor);

  cPortal* pst_CurrentPortal = nullptr;
  uint32_t b_Started = 0;
};

}  // namespace DynamicLoading
