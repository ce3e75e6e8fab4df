// The entry points of the compiled-script module. They are owned by the executable and filled by the
// module's prolog once it is linked; each stays null until then.
#pragma once

#include <cstdint>

namespace AI2C {

// A native script function: no arguments; its result steers the instance run.
using tdpfn_Native = int32_t (*)();
// A model's callback dispatch table as the module keeps it: native callbacks by callback number. Kept
// for the module; the executable stores it and never reads it.
struct tdst_VFuncDisp {
  uint32_t ul_Nb;
  const tdpfn_Native* dpfn_Callbacks;
};

using tdpfn_IsLoaded = int32_t (*)();
using tdpfn_GetFCTPointerFromKey = void* (*)(uint32_t key);
using tdpfn_Initialize = void (*)();
using tdpfn_GetVFuncDispForModel = void* (*)(uint32_t key);
using tdpfn_Shutdown = void (*)();

extern tdpfn_IsLoaded pfn_IsLoaded;
extern tdpfn_GetFCTPointerFromKey pfn_GetFCTPointerFromKey;
extern tdpfn_Initialize pfn_Initialize;
extern tdpfn_GetVFuncDispForModel pfn_GetVFuncDispForModel;
extern tdpfn_Shutdown pfn_Shutdown;

}  // namespace AI2C
