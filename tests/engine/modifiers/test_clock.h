// What the modifier tests set up before a modifier runs: the maths tables, a clock of the test's own as
// the engine's, and an owner.
#pragma once

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"

namespace modifier_test {

// Readies the maths and makes `clock` the engine's clock at frame time `dt`; returns
// the clock it replaced, for the test to put back.
inline CTimeManager* StartClock(CTimeManager& clock, float dt) {
  MATH_InitModule();
  CTimeManager* saved = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(dt);
  return saved;
}

// Installs `hooks` as the modifiers' shell with the engine running; returns the table it replaced.
inline const MDF_tdst_ShellHooks_* StartShell(MDF_tdst_ShellHooks_& hooks, int32_t& running) {
  const MDF_tdst_ShellHooks_* saved = MDF_pst_GetShellHooks();
  hooks.pb_EngineRunning = &running;
  MDF_SetShellHooks(&hooks);
  return saved;
}

// A modifiers' owner: an object with an extended part and its own global matrix, the identity.
struct ExtendedObject {
  ExtendedObject() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    MATH_SetIdentityMatrix(&m);
    o.pst_GlobalMatrix = &m;
  }
  ExtendedObject(const ExtendedObject&) = delete;
  ExtendedObject& operator=(const ExtendedObject&) = delete;
  // Creates a modifier of the type on the object, last of its chain.
  template <class T>
  T* Add(uint32_t type) {
    MDF_Modifier* mdf = MDF_pst_Modifier_Create(&o, type, nullptr);
    MDF_Modifier_AddToGameObject(&o, mdf);
    return static_cast<T*>(mdf);
  }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
};

// The same owner with a basic part and a time factor of 1.
struct ExtendedBasicObject : ExtendedObject {
  explicit ExtendedBasicObject(uint32_t identity = 0) {
    o.ul_IdentityFlags |= identity | OBJ_IdFlag_Base;
    o.pst_Base = &base;
    x.f_TimeFactor = 1.0f;
  }
  OBJ_tdst_BasicParts_ base{};
};

}  // namespace modifier_test
