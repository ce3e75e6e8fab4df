/*
 * Holds the single definition of the five module pointers, null before any code runs.
 */
#include "engine/script/AI2C.h"

namespace AI2C {

tdpfn_IsLoaded pfn_IsLoaded = nullptr;
tdpfn_GetFCTPointerFromKey pfn_GetFCTPointerFromKey = nullptr;
tdpfn_Initialize pfn_Initialize = nullptr;
tdpfn_GetVFuncDispForModel pfn_GetVFuncDispForModel = nullptr;
tdpfn_Shutdown pfn_Shutdown = nullptr;

}  // namespace AI2C
