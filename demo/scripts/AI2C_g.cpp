// The demo disc's compiled scripts, shaped as the script compiler writes them: the module's prolog fills
// the five AI2C entry points; every script function of the archive has a native function keyed by its
// archive key, and every model a callback table keyed by its model key.
#include <cstdint>

#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/script/AI2C.h"

namespace {

struct FunctionEntry {
  uint32_t key;
  AI2C::tdpfn_Native native;
};

// Script functions by archive key.
const FunctionEntry kFunctions[] = {
    {demo::kUniverseTrackKey, &demo::Universe_Track0},
    {demo::kBallTrackKey, &demo::Ball_Track0},
    {demo::kBallAfterDynaKey, &demo::Ball_AfterDynamics},
    {demo::kBallAfterColKey, &demo::Ball_AfterCollision},
    {demo::kBallRestingKey, &demo::Ball_Resting},
    {demo::kDancerTrackKey, &demo::Dancer_Track0},
    {demo::kDancerSeesBallKey, &demo::Dancer_SeesBall},
};

// Callback tables by model key: the model's native callbacks by callback number.
struct ModelEntry {
  uint32_t key;
  const AI2C::tdst_VFuncDisp* table;
};

// No model has native callbacks of its own.
const AI2C::tdpfn_Native kUniverseCallbacks[] = {nullptr};
const AI2C::tdst_VFuncDisp kUniverseDisp = {0, kUniverseCallbacks};

// The stage's models keep their callbacks as functions of their variables' callback list.
const ModelEntry kModels[] = {
    {demo::kUniverseModelKey, &kUniverseDisp},
    {demo::kBallModelKey, &kUniverseDisp},
    {demo::kDancerModelKey, &kUniverseDisp},
};

int32_t IsLoaded() { return 1; }

void* GetFCTPointerFromKey(uint32_t key) {
  for (const FunctionEntry& f : kFunctions)
    if (f.key == key) return reinterpret_cast<void*>(f.native);
  return nullptr;
}

void Initialize() { demo::ResetScripts(); }

void* GetVFuncDispForModel(uint32_t key) {
  for (const ModelEntry& m : kModels)
    if (m.key == key) return const_cast<AI2C::tdst_VFuncDisp*>(m.table);
  return nullptr;
}

void Shutdown() {}

}  // namespace

extern "C" __attribute__((visibility("default"))) void _prolog() {
  AI2C::pfn_IsLoaded = &IsLoaded;
  AI2C::pfn_GetFCTPointerFromKey = &GetFCTPointerFromKey;
  AI2C::pfn_Initialize = &Initialize;
  AI2C::pfn_GetVFuncDispForModel = &GetVFuncDispForModel;
  AI2C::pfn_Shutdown = &Shutdown;
}

extern "C" __attribute__((visibility("default"))) void _epilog() {
  AI2C::pfn_IsLoaded = nullptr;
  AI2C::pfn_GetFCTPointerFromKey = nullptr;
  AI2C::pfn_Initialize = nullptr;
  AI2C::pfn_GetVFuncDispForModel = nullptr;
  AI2C::pfn_Shutdown = nullptr;
}

// Called when the module reaches a symbol that was not bound; the host's loader binds every import at
// link time, so this only reports.
extern "C" __attribute__((visibility("default"))) void _unresolved() { demo::ReportUnresolved(); }
