// The shell hooks of dynamics and the small accesses the dynamics files share: the frame step, the
// dyna and father of an object, the hierarchy recomputations and the ground-report question.
#include <algorithm>
#include "platform/host/hook_table.h"

#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN_private.h"

namespace {

host::HookTable<DYN_tdst_ShellHooks_> g_hooksTable("dynamics shell");

}  // namespace

void DYN_SetShellHooks(const DYN_tdst_ShellHooks_* hooks) { g_hooksTable.Install(hooks); }
const DYN_tdst_ShellHooks_* DYN_pst_GetShellHooks() { return g_hooksTable.Get(); }

namespace dyn_detail {

float FrameDT() {
  const CTimeManager* t = CTimeManager::sm_pInstance;
  return t != nullptr ? t->GetDT() : 0.0f;
}

void SetFrameDT(float dt) {
  if (CTimeManager::sm_pInstance != nullptr) CTimeManager::sm_pInstance->SetDT(dt);
}

float TimeScale() {
  const CTimeManager* t = CTimeManager::sm_pInstance;
  return t != nullptr ? t->GetWorldSpeedFactor() : 1.0f;
}

// The table in force, or one whose slots are all empty.
const DYN_tdst_ShellHooks_& Hooks() { return g_hooksTable.InForce(); }

DYN_tdst_Dyna_* Dyna(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return nullptr;
  return object->pst_Base->pst_Dyna;
}

OBJ_tdst_GameObject_* Father(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return object->pst_Base->pst_Hierarchy->pst_Father;
}

void ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object) {
  if (Hooks().pfn_ComputeGlobalWhenHie != nullptr) Hooks().pfn_ComputeGlobalWhenHie(object);
}

void ComputeLocalWhenHie(OBJ_tdst_GameObject_* object) {
  if (Hooks().pfn_ComputeLocalWhenHie != nullptr) Hooks().pfn_ComputeLocalWhenHie(object);
}

uint32_t ReportRoom() {
  return std::min(COL_Cul_MaxReports, static_cast<uint32_t>(WOR_Cul_ReportBufferSize / sizeof(COL_tdst_Report_)));
}

COL_tdst_Report_* Reports(WOR_tdst_World_* world, uint32_t* count) {
  *count = 0;
  if (world == nullptr || world->st_Collision.p_ReportBuffer == nullptr) return nullptr;
  *count = std::min(world->st_Collision.ul_NbReports, ReportRoom());
  return static_cast<COL_tdst_Report_*>(world->st_Collision.p_ReportBuffer);
}

bool HasGroundReport(OBJ_tdst_GameObject_* object) {
  uint32_t count = 0;
  const COL_tdst_Report_* reports = Reports(object != nullptr ? object->pst_World : nullptr, &count);
  // What a report query of the ground kind leaves out by default.
  constexpr uint32_t kForbidden = 0x80063800u;
  for (uint32_t i = 0; i < count; ++i) {
    const COL_tdst_Report_& r = reports[i];
    if (r.pst_A != object && r.pst_B != object) continue;
    if ((r.ul_Flags & COL_C_Report_Ground) != 0 && (r.ul_Flags & kForbidden) == 0) return true;
  }
  return false;
}

}  // namespace dyn_detail
