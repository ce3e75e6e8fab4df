// A game object with a dyna as dynamics sees it (base part, global matrix, the dyna pointing at the
// matrix's translation), the engine clock with a chosen frame step, and a world holding a report table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"

namespace dyn_test {

struct Body {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m{};
  DYN_tdst_Dyna_* d = nullptr;

  explicit Body(uint32_t flags = DYN_C_DefaultFlags, float mass = 1.0f) {
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Dyna;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active | OBJ_CtlFlag_Process;
    o.pst_GlobalMatrix = &m;
    o.pst_Base = &base;
    d = DYN_pst_Dyna_Create();
    base.pst_Dyna = d;
    DYN_Dyna_Init(d, flags, mass, DYN_Cf_NoLimit, DYN_Cf_NoLimit, nullptr, &m.T);
  }
  ~Body() { DYN_Dyna_Close(d); }
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  void Flags(uint32_t flags) { DYN_ChangeDynFlags(d, flags, d->ul_DynFlags); }
  void Speed(MATH_tdst_Vector_ v) {
    d->st_P = {v.x / d->f_InvMass, v.y / d->f_InvMass, v.z / d->f_InvMass};
  }
  MATH_tdst_Vector_ Speed() const {
    MATH_tdst_Vector_ v;
    DYN_GetSpeedVector(d, &v);
    return v;
  }
  // With a forces part: gravity, force 1 and the scalar friction.
  void Forces(MATH_tdst_Vector_ gravity, MATH_tdst_Vector_ force1 = {0, 0, 0}, float friction = 0.0f) {
    if ((d->ul_DynFlags & DYN_C_ForcesPart) == 0) Flags(d->ul_DynFlags | DYN_C_ForcesPart);
    DYN_Forces_Init(d->pst_Forces, &gravity, &force1, nullptr, friction);
  }
  void FatherIs(Body* father) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
    base.pst_Hierarchy = &link;
    link.pst_Father = father != nullptr ? &father->o : nullptr;
  }
};

// The engine clock with the frame step and time scale a test asks for.
class Clock {
 public:
  explicit Clock(float dt, float scale = 1.0f) : t_(new CTimeManager) {
    t_->SetDT(dt);
    t_->SetWorldSpeedFactor(scale);
    CTimeManager::sm_pInstance = t_.get();
  }
  ~Clock() { CTimeManager::sm_pInstance = nullptr; }
  float dt() const { return t_->GetDT(); }

 private:
  std::unique_ptr<CTimeManager> t_;
};

// A world with its report table (the table's room is what the world's buffer holds) and a dynamics
// table over given objects.
struct World {
  std::unique_ptr<WOR_tdst_World_> w = std::make_unique<WOR_tdst_World_>();
  std::vector<COL_tdst_Report_> reports = std::vector<COL_tdst_Report_>(COL_Cul_MaxReports);
  std::vector<TAB_tdst_PFelem_> dyna, col;

  World() { w->st_Collision.p_ReportBuffer = reports.data(); }
  void Add(const COL_tdst_Report_& r) { reports[w->st_Collision.ul_NbReports++] = r; }
  void DynaTable(const std::vector<OBJ_tdst_GameObject_*>& objects) { Fill(&w->st_EOT.st_Dyna, &dyna, objects); }
  // The first collision table: the objects with a collision instance as actors.
  void ColTable(const std::vector<OBJ_tdst_GameObject_*>& objects) {
    Fill(&w->st_EOT.st_ColInstance1, &col, objects);
  }
  static void Fill(TAB_tdst_PFtable_* t, std::vector<TAB_tdst_PFelem_>* store,
                   const std::vector<OBJ_tdst_GameObject_*>& objects) {
    store->clear();
    for (OBJ_tdst_GameObject_* o : objects) store->push_back({o, 0});
    t->base = store->data();
    t->next = store->data() + store->size();
    t->last = t->next - 1;
    t->count = static_cast<uint32_t>(store->size());
  }
};

inline COL_tdst_Report_ Report(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, uint32_t flags,
                               MATH_tdst_Vector_ normal, MATH_tdst_Vector_ point = {0, 0, 0}) {
  COL_tdst_Report_ r{};
  r.pst_A = a;
  r.pst_B = b;
  r.ul_Flags = flags;
  r.st_Normal = normal;
  r.st_Point = point;
  r.ul_Triangle = r.ul_Element = 0xFFFFFFFFu;
  return r;
}

}  // namespace dyn_test
