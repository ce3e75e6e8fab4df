#include "engine/shell/ENGaihooks.h"

#include <new>

#include "engine/script/AIstruct.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/OBJstruct.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORstruct.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"

namespace {

bool GetParts(OBJ_tdst_GameObject_* o, AI_tdst_ObjectParts_* p) {
  *p = {};
  if (o == nullptr) return false;
  p->pul_Identity = &o->ul_IdentityFlags;
  p->pul_Control = &o->ul_StatusAndControlFlags;
  p->puc_Misc = &o->uc_MiscFlags;
  p->puc_ProcessMarks = &o->uc_ProcessMarks;
  p->puc_InView = &o->uc_InView;
  p->puw_Status = &o->uw_Status2;
  if (OBJ_tdst_ExtraParts_* x = o->pst_Extended) {
    p->ppst_Instance = &x->pst_Ai;
    p->ppv_MessageBox = &x->pst_MessageBox;
    p->puw_Capabilities = &x->uw_FlagsA;
    p->puc_AiPriority = &x->uc_AiPrio;
  }
  return true;
}

// Gives or takes the message box as identity flag 0x8000 comes or goes.
void ChangeIdentityFlags(OBJ_tdst_GameObject_* o, uint32_t flags, uint32_t) {
  if (o == nullptr) return;
  OBJ_tdst_ExtraParts_* x = o->pst_Extended;
  const bool box = (flags & 0x8000u) != 0;
  if (x != nullptr && box && x->pst_MessageBox == nullptr) {
    void* b = _MEM_p_Alloc(sizeof(AI_tdst_MessageBox_), "OBJ::MessageBox");
    if (b == nullptr) return;
    x->pst_MessageBox = new (b) AI_tdst_MessageBox_{};
  } else if (x != nullptr && !box && x->pst_MessageBox != nullptr) {
    _MEM_Free(x->pst_MessageBox);
    x->pst_MessageBox = nullptr;
  }
  o->ul_IdentityFlags = flags;
}

TAB_tdst_PFtable_* ScriptTable(WOR_tdst_World_* w, uint32_t which) {
  if (w == nullptr) return nullptr;
  if (which == AI_Cul_TableAfterDyna) return &w->st_EOT.st_AICallback13;
  if (which == AI_Cul_TableAfterCol) return &w->st_EOT.st_AICallback2;
  return &w->st_EOT.st_AI;
}

}  // namespace

const AI_tdst_ObjectHooks_ ENG_gst_AIObjectHooks = {
    &GetParts,
    &ChangeIdentityFlags,
    &ScriptTable,
    [](WOR_tdst_World_* w) { return w != nullptr ? &w->ul_AIParity : nullptr; },
    [](WOR_tdst_World_* w) { return w != nullptr ? &w->b_AISortNeeded : nullptr; },
    [] { return WOR_gpst_CurrentWorld; },
    []() -> WOR_tdst_World_* { return nullptr; },
    [] { return WOR_gst_Universe.pst_UniverseInstance; },
    [] { return ENG_gb_EngineRunning; },
    [] {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
};
