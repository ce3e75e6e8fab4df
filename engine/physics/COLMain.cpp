// The collision step of a world: the swept boxes and the broad phase, the first pass over the actors of
// the world's first collision table, up to six recomputing passes over the actors the post-processing
// queued, the put-back of those still queued after the sixth, and the start matrices.
#include "engine/physics/COLMain.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COL_private.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"

// Nonzero only while the sixth recomputing pass runs: COL_MainCall clears it before the first
// pass, sets it anew for each recomputing pass and clears it again after the loop.
int32_t COL_gb_LastLoop = 0;

namespace {

using namespace col_detail;

constexpr uint32_t kSlaveSphere = 0x40000000u;
constexpr int kMaxPasses = 6;

// Needs static lifetime, because COL_InitGlobalVars stores its address in the global context,
// where it outlives the call.
const MATH_tdst_Vector_ kBaseVectorK = {0.0f, 0.0f, 1.0f};

// Calls f on each filled element from base up to, but not including, next. Removed entries stay in
// the table as holes and are skipped, and a null table or one without storage does nothing.
template <class F>
void ForEach(TAB_tdst_PFtable_* table, F&& f) {
  if (table == nullptr || table->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = table->base; e < table->next; ++e)
    if (!TAB_b_IsAHole(e->p)) f(static_cast<OBJ_tdst_GameObject_*>(e->p));
}

// Compares strictly, so a component equal to eps is not small. A NaN component also gives false,
// which keeps such an object out of the sleep shortcuts.
bool SmallAll(const MATH_tdst_Vector_& v, float eps) {
  return std::fabs(v.x) < eps && std::fabs(v.y) < eps && std::fabs(v.z) < eps;
}

// Looks one level up only: a son's own sons are not recognised and are still tested against the
// actor.
bool IsSonOf(const OBJ_tdst_GameObject_* o, const OBJ_tdst_GameObject_* father) {
  return InHierarchy(o) && o->pst_Base != nullptr && o->pst_Base->pst_Hierarchy != nullptr &&
         o->pst_Base->pst_Hierarchy->pst_Father == father;
}

bool CameraSlaveSphere(const OBJ_tdst_GameObject_* o) {
  const DYN_tdst_Dyna_* d = o->pst_Base != nullptr ? o->pst_Base->pst_Dyna : nullptr;
  return (o->uc_TestByte & 0x8) != 0 && d != nullptr && (d->ul_DynFlags & kSlaveSphere) != 0;
}

COL_tdst_DetectionList_* DetectionList(const OBJ_tdst_GameObject_* o) {
  COL_tdst_Base_* b = Base(o);
  return b != nullptr ? b->pst_DetectionList : nullptr;
}

// Start position minus current position; null without a start matrix.
MATH_tdst_Vector_ BackToStart(const OBJ_tdst_GameObject_* o, const COL_tdst_Instance_* instance) {
  MATH_tdst_Vector_ m = {0.0f, 0.0f, 0.0f};
  if (instance != nullptr && instance->pst_StartMatrix != nullptr)
    MATH_SubVector(&m, &instance->pst_StartMatrix->T, &o->pst_GlobalMatrix->T);
  return m;
}

// Every pair of the actor: the objects of its detection list with a collision map that are active and not
// its sons.
void RunPairs(OBJ_tdst_GameObject_* actor) {
  const COL_tdst_DetectionList_* list = DetectionList(actor);
  if (list == nullptr || list->dpst_Objects == nullptr || Instance(actor) == nullptr) return;
  for (uint32_t i = 0; i < list->ul_NbObjects; ++i) {
    OBJ_tdst_GameObject_* other = list->dpst_Objects[i];
    if (other == nullptr || (other->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 ||
        (other->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0 || IsSonOf(other, actor) ||
        other->pst_GlobalMatrix == nullptr)
      continue;
    // The context is one global, so it has to be refilled for each pair before
    // COL_Actor_GameObject reads it.
    COL_InitGlobalVars(actor, other);
    COL_Actor_GameObject(&COL_gst_GlobalVars);
  }
}

// An actor qualifies with at least one zone that has flag bit 0x01 and is switched on in the
// activation mask; otherwise ComputeActor skips it.
bool HasActiveZdm(const COL_tdst_Instance_* instance) {
  if (instance->apst_Zones == nullptr) return false;
  for (uint32_t i = 0; i < instance->uc_NbZones; ++i) {
    const COL_tdst_ZDx_* z = instance->apst_Zones[i];
    if (z != nullptr && (z->uc_Flags & 0x01) != 0 &&
        COL_b_Instance_IsActive(instance, static_cast<uint8_t>(i)))
      return true;
  }
  return false;
}

// Step 2 for one object of the first collision table.
void ComputeActor(OBJ_tdst_GameObject_* o) {
  const uint32_t ctl = o->ul_StatusAndControlFlags;
  if ((ctl & OBJ_CtlFlag_Process) == 0 || (ctl & OBJ_StFlag_Active) == 0 || (ctl & OBJ_CtlFlag_Inactive) != 0)
    return;
  if (CameraSlaveSphere(o)) return;
  DYN_tdst_Dyna_* dyna = Dyna(o);
  if (dyna != nullptr && (dyna->ul_DynFlags & DYN_C_Frozen) != 0) return;
  if ((ctl & OBJ_StFlag_DetectionList) == 0) return;
  COL_tdst_Instance_* instance = Instance(o);
  if (instance == nullptr || o->pst_GlobalMatrix == nullptr || !HasActiveZdm(instance)) return;
  const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
  // Runs before the detection list is checked, so an actor whose list is still empty gets into the
  // broad phase too.
  if ((ctl & OBJ_StFlag_BroadPhase) == 0 && h != nullptr && h->pfnp_CurrentWorld != nullptr &&
      h->pfnp_CurrentWorld() != nullptr && SnP::Manager::sm_pInstance != nullptr)
    SnP::Manager::sm_pInstance->AddMissingObjectToSnP(o, "COL_Compute");
  const COL_tdst_DetectionList_* list = DetectionList(o);
  if (list == nullptr || list->ul_NbObjects == 0 || list->dpst_Objects == nullptr) return;
  // Drops all flags of the previous step, PutBack and KeepStartMatrix included. Actors that
  // returned above keep theirs.
  instance->uw_Flags = 0;

  // Set when the actor may not take the sleep shortcuts: it is in a hierarchy, is a solid part, or
  // lists an active, dynamic object with a collision map, which could move into it while it stands
  // still.
  bool must = false;
  if (InHierarchy(o)) {
    must = true;
  } else if (dyna != nullptr) {
    must = (dyna->ul_DynFlags & DYN_C_SolidPart) != 0;
    for (uint32_t i = 0; !must && i < list->ul_NbObjects; ++i) {
      const OBJ_tdst_GameObject_* e = list->dpst_Objects[i];
      must = e != nullptr && (e->ul_IdentityFlags & OBJ_IdFlag_ColMap) != 0 &&
             (e->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0 &&
             (e->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0;
    }
  }
  if (must && dyna != nullptr) dyna->ul_DynFlags |= DYN_C_HadWallOrForced;

  const bool active = DynActive(o);
  const MATH_tdst_Vector_ m = BackToStart(o, instance);
  const MATH_tdst_Vector_ s = active ? Speed(dyna) : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
  if (!must) {
    if (active) {
      // This bit is cleared further down only on a full run with active dynamics, so if it was set
      // since then, it keeps the actor awake for this step.
      if ((dyna->ul_DynFlags & DYN_C_HadWallOrForced) == 0) {
        const bool still = SmallAll(dyna->st_F, 0.001f) && SmallAll(m, 1e-5f);
        // Standing ignores vertical speed and force: with ground from before and a speed of (0, 0,
        // -0.2) the actor still sleeps, and the small fall of this step is undone by the reset to
        // the start position.
        const bool standing =
            (dyna->ul_DynFlags & DYN_C_HadGround) != 0 && std::fabs(s.x) < 1e-5f && std::fabs(s.y) < 1e-5f;
        if (still || standing) {
          // Asleep: held exactly at its start position with no momentum.
          if (instance->pst_StartMatrix != nullptr) o->pst_GlobalMatrix->T = instance->pst_StartMatrix->T;
          dyna->st_P = {0.0f, 0.0f, 0.0f};
          // Passes on the same offset that was just applied; m was measured before the position
          // changed.
          AnimFollow(o, m);
          return;
        }
      }
    } else if (instance->pst_StartMatrix != nullptr && SmallAll(m, 1e-5f)) {
      return;
    }
  }
  if (active) {
    // Looser than the sleep test: on ground, a horizontal speed of 0.0005 is too fast for sleep at
    // 1e-5 but still counts as resting. It has to be read before HadGround is cleared below.
    const bool resting = (dyna->ul_DynFlags & DYN_C_HadGround) != 0 && std::fabs(s.x) < 0.001f &&
                         std::fabs(s.y) < 0.001f && std::fabs(m.x) < 0.001f && std::fabs(m.y) < 0.001f;
    if (resting)
      instance->uw_Flags |= COL_C_Instance_Resting;
    else
      instance->uw_Flags &= static_cast<uint16_t>(~COL_C_Instance_Resting);
    // Cleared before the pairs run, so that the contacts of the previous step do not count as
    // contacts of this one.
    dyna->ul_DynFlags &= ~(DYN_C_HadWallOrForced | DYN_C_HadGround);
  }
  if (InHierarchy(o) && h != nullptr && h->pfn_ComputeGlobalWhenHie != nullptr)
    h->pfn_ComputeGlobalWhenHie(o);
  RunPairs(o);
}

}  // namespace

// The activation mask is indexed by slot, not by zone. With slots 2, 0 and zone 0, the match is at
// k = 1 and bit 1 of uw_Activation decides. The first matching slot wins, and a zone in no slot is
// inactive.
int32_t COL_b_Instance_IsActive(const COL_tdst_Instance_* instance, uint8_t zone) {
  const COL_tdst_ColSet_* set = instance->pst_ColSet;
  if (set == nullptr || set->auc_Slots == nullptr) return 0;
  for (uint32_t k = 0; k < COL_Cul_NbSlots; ++k)
    if (set->auc_Slots[k] == zone) return (instance->uw_Activation >> k) & 1u;
  return 0;
}

void COL_InitGlobalVars(OBJ_tdst_GameObject_* actor, OBJ_tdst_GameObject_* other) {
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  COL_tdst_Instance_* instance = Instance(actor);
  c.pst_A = actor;
  c.pst_AStartMatrix = instance != nullptr ? instance->pst_StartMatrix : nullptr;
  c.pst_AMatrix = actor->pst_GlobalMatrix;
  c.pst_B = other;
  c.pst_BMatrix = other != nullptr ? other->pst_GlobalMatrix : nullptr;
  c.pst_Up = &kBaseVectorK;
  // The zone and element fields are emptied so that nothing from the previous pair can be taken
  // for part of this one.
  c.pst_AZone = nullptr;
  c.pst_AInstance = nullptr;
  c.pst_BCob = nullptr;
  c.pst_BElement = nullptr;
  c.pst_BTriangle = nullptr;
}

void COL_UpdateBV(TAB_tdst_PFtable_* table) {
  // A return inside the lambda ends the work for that object only; the walk over the table goes
  // on.
  ForEach(table, [](OBJ_tdst_GameObject_* o) {
    if ((o->ul_IdentityFlags & OBJ_IdFlag_ColInstance1) == 0 || o->pst_BV == nullptr ||
        o->pst_GlobalMatrix == nullptr)
      return;
    OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
    uint32_t kind = 0;
    // The bits of st_GMax.z can hold a marker instead of a coordinate. Both marker patterns are
    // NaNs as floats, which never compare equal, so the bits are copied out and compared as
    // integers. Marked volumes are left untouched.
    std::memcpy(&kind, &bv->st_GMax.z, sizeof kind);
    if (kind == 0xFFFFFFFFu || kind == 0xFFFFFFFEu) return;
    const COL_tdst_Instance_* instance = Instance(o);
    MATH_tdst_Vector_ d = {0.0f, 0.0f, 0.0f};
    if (instance != nullptr && instance->pst_StartMatrix != nullptr)
      MATH_SubVector(&d, &o->pst_GlobalMatrix->T, &instance->pst_StartMatrix->T);
    // Restarts from the initial box each step; otherwise the extensions would add up from step to
    // step.
    bv->st_GMin = bv->st_GMinInit;
    bv->st_GMax = bv->st_GMaxInit;
    float* lo[3] = {&bv->st_GMin.x, &bv->st_GMin.y, &bv->st_GMin.z};
    float* hi[3] = {&bv->st_GMax.x, &bv->st_GMax.y, &bv->st_GMax.z};
    const float dd[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
      // The side facing the start position is moved. With x from -1 to 1 and a move of +3, the
      // minimum becomes -4; with a move of -3, the maximum becomes 4.
      if (dd[i] > 0.0f)
        *lo[i] -= dd[i];
      else
        *hi[i] -= dd[i];
    }
  });
}

void COL_UpdateOldMatrix(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  // Builds one copier per table, each checking the identity bit that belongs to its table.
  auto copy = [](uint32_t identity) {
    return [identity](OBJ_tdst_GameObject_* o) {
      if ((o->ul_IdentityFlags & identity) == 0 || o->pst_GlobalMatrix == nullptr) return;
      COL_tdst_Instance_* instance = Instance(o);
      if (instance == nullptr || instance->pst_StartMatrix == nullptr ||
          (instance->uw_Flags & COL_C_Instance_KeepStartMatrix) != 0)
        return;
      *instance->pst_StartMatrix = *o->pst_GlobalMatrix;
    };
  };
  ForEach(&world->st_EOT.st_ColInstance1, copy(OBJ_IdFlag_ColInstance1));
  ForEach(&world->st_EOT.st_ColInstance2, copy(OBJ_IdFlag_ColInstance2));
}

// Resets the report and recompute counters of both context and world before any pair runs. The
// world must not be null here; COL_MainCall checks it.
void COL_Compute(WOR_tdst_World_* world) {
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  c.ul_NbReports = 0;
  c.uc_NbRecompute = 0;
  c.ul_PassFirstReport = 0;
  c.b_Recomputing = 0;
  c.ul_NbLostReports = 0;
  c.pst_World = world;
  world->st_Collision.ul_NbReports = 0;
  ForEach(&world->st_EOT.st_ColInstance1, ComputeActor);
}

void COL_MainCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  // The swept boxes come first, because the broad phase update on the next line works before any
  // actor is moved by this step's reports.
  COL_UpdateBV(&world->st_EOT.st_ColInstance1);
  if (SnP::Manager::sm_pInstance != nullptr) SnP::Manager::sm_pInstance->Update(0);
  COL_gb_LastLoop = 0;
  COL_Compute(world);
  if (c.ul_NbReports != 0) COL_ComputeReports(&c);

  int passes = 0;
  while (c.uc_NbRecompute != 0 && passes < kMaxPasses) {
    ++passes;
    COL_gb_LastLoop = passes == kMaxPasses ? 1 : 0;
    // The queue refills during the pass: its actors are taken first.
    OBJ_tdst_GameObject_* queued[COL_Cul_MaxRecompute];
    const uint32_t n = c.uc_NbRecompute;
    // The count must not exceed COL_Cul_MaxRecompute, the size of both arrays;
    // COL_NeedRecomputation stops queuing there.
    std::memcpy(queued, c.apst_Recompute, n * sizeof queued[0]);
    c.b_Recomputing = 1;
    // Reports pile up over the passes. If the first pass left 5, this pass starts at index 5,
    // which separates its new reports from those already processed.
    c.ul_PassFirstReport = c.ul_NbReports;
    c.uc_NbRecompute = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Only the correction and reason bits are cleared, so that the actor does not enter this
      // pass with reasons from the last one; Resting and the other bits stay.
      if (COL_tdst_Instance_* instance = Instance(queued[i]))
        instance->uw_Flags &=
            static_cast<uint16_t>(~(COL_C_Instance_GroundCorrected | COL_C_Instance_Reasons));
      RunPairs(queued[i]);
    }
    COL_ComputeReports(&c);
  }
  COL_gb_LastLoop = 0;

  // If the loop ended earlier, the queue is already empty. After exactly six passes it may be
  // empty too, and then nothing is put back.
  if (passes == kMaxPasses) {
    for (uint32_t i = 0; i < c.uc_NbRecompute; ++i) {
      OBJ_tdst_GameObject_* o = c.apst_Recompute[i];
      COL_tdst_Instance_* instance = Instance(o);
      if (instance == nullptr || o->pst_GlobalMatrix == nullptr) continue;
      MATH_tdst_Vector_ d = BackToStart(o, instance);
      // With a wall but no ground reported, only the horizontal move is undone, so a falling actor
      // keeps falling along the wall. From start (0, 0, 5) to (2, 0, 3), d is (-2, 0, 2) and
      // becomes (-2, 0, 0), leaving the actor at (0, 0, 3).
      if (!COL_Report_CollideType(o, world, COL_C_Report_Ground) &&
          COL_Report_CollideType(o, world, COL_C_Report_Wall))
        d.z = 0.0f;
      Translate(o, d);
      instance->uw_Flags |= COL_C_Instance_PutBack;
    }
  }
  // Has to come last: the put-back above still needs the old start matrices, and the next step
  // measures its moves from the positions settled here.
  COL_UpdateOldMatrix(world);
}
