#include "graphics/visibility/VIShooks.h"

namespace {
const VIS_tdst_Hooks_* s_pHooks = nullptr;
const VIS_tdst_Hooks_ s_stNone = {};
}  // namespace

void VIS_SetHooks(const VIS_tdst_Hooks_* hooks) { s_pHooks = hooks; }
const VIS_tdst_Hooks_* VIS_GetHooks() { return s_pHooks; }
const VIS_tdst_Hooks_& VIS_Hooks() { return s_pHooks != nullptr ? *s_pHooks : s_stNone; }
