/*
 * Holds the one installed hook table and answers an all-null table until then, so callers test
 * entries, never the table.
 */
#include "graphics/visibility/VIShooks.h"
#include "platform/host/hook_table.h"

namespace {
host::HookTable<VIS_tdst_Hooks_> s_Hooks("visibility");
const VIS_tdst_Hooks_ s_stNone = {};
}  // namespace

void VIS_SetHooks(const VIS_tdst_Hooks_* hooks) { s_Hooks.Install(hooks); }
const VIS_tdst_Hooks_* VIS_GetHooks() { return s_Hooks.Get(); }
const VIS_tdst_Hooks_& VIS_Hooks() { return s_Hooks.Get() != nullptr ? *s_Hooks.Get() : s_stNone; }
