// The collision records' life: reinitialisation, duplication and freeing of owned and shared parts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/base/MATHmatrix.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/GEDynLine.h"
#include "engine/physics/GELine.h"
#include "framework/MEMdyn.h"
#include "tests/engine/physics/col_fixture.h"

namespace {

using col_test::Object;

// Builds a zeroed block of the same fixed size for every kind and fills it by type; a type outside
// the three leaves it all zero. The box lists its upper corner before its lower one, so v = 1
// gives a minimum of -1. A cylinder's height is twice v, so v = 3 gives 6. The values differ per
// kind, which lets a test tell which shape it is reading.
void* Shape(uint8_t type, float v) {
  void* p = _MEM_p_Alloc(COL_Cul_ShapeBlockSize, nullptr);
  std::memset(p, 0, COL_Cul_ShapeBlockSize);
  if (type == COL_C_Zone_Box) *static_cast<COL_tdst_Box_*>(p) = {{v, v, v}, {-v, -v, -v}};
  if (type == COL_C_Zone_Sphere) *static_cast<INT_tdst_Sphere_*>(p) = {{v, 0, 0}, v};
  if (type == COL_C_Zone_Cylinder) *static_cast<COL_tdst_Cylinder_*>(p) = {{0, v, 0}, v, 2 * v};
  return p;
}

// A resolved instance on the object: one set zone and own zones of all three kinds.
COL_tdst_Instance_* GiveInstance(Object& o, COL_tdst_ColSet_* set) {
  // The caller's set gains a reference here, so a set fresh from OneZoneSet goes from 0 to 1.
  COL_tdst_Instance_* i = COL_AllocInstance(&o.o);
  i->pst_ColSet = set;
  ++set->uw_RefCount;
  i->uc_NbOwnZones = 3;
  i->uc_NbSetZones = 1;
  i->uc_NbZones = 4;
  i->ast_OwnZones = static_cast<COL_tdst_ZDx_*>(_MEM_p_Alloc(3 * sizeof(COL_tdst_ZDx_), nullptr));
  // Kinds 1, 2 and 3 get sizes 1, 2 and 3, so each own zone can be recognised by its numbers after
  // a copy.
  for (uint8_t k = 0; k < 3; ++k)
    i->ast_OwnZones[k] = {0, static_cast<uint8_t>(k + 1), 0, 0, Shape(static_cast<uint8_t>(k + 1), 1.0f + k)};
  i->apst_Zones = static_cast<COL_tdst_ZDx_**>(_MEM_p_Alloc(4 * sizeof(COL_tdst_ZDx_*), nullptr));
  // The pointer table puts the set's zone first and the own zones after it. Its entries point into
  // the two zone arrays, so neither array may be moved or freed while the table is in use.
  i->apst_Zones[0] = &set->ast_Zones[0];
  for (int k = 0; k < 3; ++k) i->apst_Zones[k + 1] = &i->ast_OwnZones[k];
  // Bit n stands for entry n of the pointer table: 0xE sets bits 1 to 3, the own zones, and leaves
  // bit 0 clear for the set's zone.
  i->uw_OwnZoneMask = 0xE;
  // More than one bit is set on purpose, so that a duplicate can show which of them it takes over.
  i->uw_Flags = 0x2101;
  i->uc_UserValue1 = 4;
  return i;
}

// The reference count is left untouched: GiveInstance does the counting, and a set given to no
// instance has to be freed by hand.
COL_tdst_ColSet_* OneZoneSet() {
  COL_tdst_ColSet_* s = COL_AllocColSet();
  s->uc_NbZones = 1;
  s->ast_Zones = static_cast<COL_tdst_ZDx_*>(_MEM_p_Alloc(sizeof(COL_tdst_ZDx_), nullptr));
  s->ast_Zones[0] = {1, COL_C_Zone_Sphere, 0, 0, Shape(COL_C_Zone_Sphere, 0.5f)};
  return s;
}

class ColRecords : public ::testing::Test {
 protected:
  // A fixture member outlives the locals of a test body, so objects made in a test are destroyed
  // while the framework is still up.
  framework_test::FrameworkScope framework_;
};

TEST_F(ColRecords, ADuplicatedInstanceSharesTheSetAndOwnsCopiesOfItsZones) {
  COL_tdst_ColSet_* set = OneZoneSet();
  // Held by pointer so that the source can be destroyed in the middle of the test, while the copy
  // is still in use.
  auto source = std::make_unique<Object>(OBJ_IdFlag_ColInstance1);
  GiveInstance(*source, set);
  Object copy(OBJ_IdFlag_ColInstance1);
  COL_DuplicateInstance(&copy.o, &source->o, 0);
  COL_tdst_Instance_* c = copy.instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->pst_ColSet, set);
  EXPECT_EQ(set->uw_RefCount, 2);
  EXPECT_EQ(c->uw_Flags, COL_C_Instance_KeepStartMatrix) << "only the start-matrix bit is copied";
  EXPECT_EQ(c->uc_UserValue1, 4);
  EXPECT_EQ(c->apst_Zones[0], &set->ast_Zones[0]);
  for (int k = 0; k < 3; ++k) {
    // The own entries must point into the copy's own array. Entries taken over as they were would
    // point into the source's array and dangle after the reset below.
    EXPECT_EQ(c->apst_Zones[k + 1], &c->ast_OwnZones[k]);
    EXPECT_NE(c->ast_OwnZones[k].p_Shape, source->instance()->ast_OwnZones[k].p_Shape);
  }
  source.reset();
  EXPECT_EQ(set->uw_RefCount, 1) << "the set lives on with the copy";
  // These reads come after the source is gone, so they hold only if the shape contents were
  // copied: box minimum -1, sphere radius 2, cylinder height 2 * 3 = 6.
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_Box_*>(c->ast_OwnZones[0].p_Shape)->st_Min.x, -1.0f);
  EXPECT_FLOAT_EQ(static_cast<INT_tdst_Sphere_*>(c->ast_OwnZones[1].p_Shape)->f_Radius, 2.0f);
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_Cylinder_*>(c->ast_OwnZones[2].p_Shape)->f_Height, 6.0f);
  EXPECT_EQ(c->apst_Zones[0]->uc_Type, COL_C_Zone_Sphere);
}

TEST_F(ColRecords, ADuplicatedMapSharesItsObjectsAndHasItsOwnEventObjects) {
  auto source = std::make_unique<Object>(OBJ_IdFlag_ColMap);
  COL_tdst_ColMap_* m = COL_AllocColMap(&source->o);
  COL_ColMap_AddCob(&source->o, COL_C_Zone_Sphere, nullptr, nullptr, nullptr);
  COL_tdst_Cob_* cob = m->dpst_Cob[0];
  // A fixed line and a dynamic one, the map's own.
  const std::string events = tools::ColEventObjects({{1, 3, false, 0, {}, {1, 0, 0}, {0, 0, 1}, 0.5f},
                                                     {2, 0, false, 0, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, 0}});
  EvtObj_Load(&m->pst_EventObject, events.data(), events.data() + events.size(), nullptr);
  // With this flag at 1 the lookup answers with the map's own event objects instead of those of
  // its first collision object.
  m->uc_Flags = 1;
  m->uc_Activation = 0x3;
  Object copy(OBJ_IdFlag_ColMap);
  COL_DuplicateColMap(&copy.o, &source->o, 0);
  ASSERT_NE(copy.map(), nullptr);
  EXPECT_EQ(copy.map()->dpst_Cob[0], cob);
  // One reference for each map: the collision object itself is shared, not copied.
  EXPECT_EQ(cob->uw_RefCount, 2);
  EXPECT_EQ(copy.map()->uc_Activation, 0x3);
  EXPECT_EQ(copy.map()->uc_Flags, 1);
  // The copy's flag finds event objects of its own: the same lines, made anew.
  COL_tdst_EventObject_* e = COL_pst_GetEventObject(&copy.o);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e, m->pst_EventObject);
  ASSERT_EQ(e->ul_NbElements, 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    ASSERT_NE(e->apst_Elements[k], nullptr);
    EXPECT_NE(e->apst_Elements[k], m->pst_EventObject->apst_Elements[k]);
    // The save types 1 and 2 are the kinds given in the two records, so the order of the lines is
    // kept as well.
    EXPECT_EQ(e->apst_Elements[k]->GetSaveType(), k + 1);
  }
  EXPECT_EQ(e->apst_Elements[0]->GetSubType(), 3u);
  EXPECT_FLOAT_EQ(static_cast<GELine*>(e->apst_Elements[0])->GetValue(), 0.5f);
  // Turning the copy moves its dynamic line from the loaded place; the source's stays.
  MATH_tdst_Matrix_ up;
  MATH_SetIdentityMatrix(&up);
  up.T = {0, 0, 5};
  EvtObj_Rotate(&copy.o, &up);
  MATH_tdst_Vector_* v = nullptr;
  static_cast<GEDynLine*>(e->apst_Elements[1])->GetVertice(1, &v);
  // Vertex 1 was loaded at z = 1 and the matrix moves it by 5, giving 6. The source's line, read
  // next, still has 1.
  EXPECT_FLOAT_EQ(v->z, 6.0f);
  static_cast<GEDynLine*>(m->pst_EventObject->apst_Elements[1])->GetVertice(1, &v);
  EXPECT_FLOAT_EQ(v->z, 1.0f);
  // The copy outlives its source with its lines whole (the sanitizer sees a freed line read).
  source.reset();
  EXPECT_EQ(cob->uw_RefCount, 1);
  EXPECT_EQ(cob->uc_Type, COL_C_Zone_Sphere);
  // The copy needs its own record of the loaded place, since the source's lines no longer exist
  // when z goes from 6 back to 1.
  EvtObj_Reinit(e);
  static_cast<GEDynLine*>(e->apst_Elements[1])->GetVertice(1, &v);
  EXPECT_FLOAT_EQ(v->z, 1.0f);
}

// Each part is first moved away from its starting state, then one call to COL_Reinit has to bring
// all of them back.
TEST_F(ColRecords, ReinitialisationRestoresTheLoadedStateAndDropsFlagsOfMissingParts) {
  COL_tdst_ColSet_* set = OneZoneSet();
  Object o(OBJ_IdFlag_ColInstance2 | OBJ_IdFlag_ColMap);
  o.o.ul_StatusAndControlFlags = OBJ_StFlag_DetectionList;
  ASSERT_TRUE(COL_AllocDetectionList(o.base()));
  o.base()->pst_DetectionList->ul_NbObjects = 5;
  COL_tdst_Instance_* i = GiveInstance(o, set);
  i->uw_Activation = 0x1;
  i->uw_MaterialMask = 0x7;
  // Set after the instance was made, whose start matrix begins as identity, so a 5 found there
  // later can only come from the reinitialisation.
  o.m.T = {4, 5, 6};
  COL_tdst_ColMap_* m = COL_AllocColMap(&o.o);
  // Two meshes: the first carries a saved copy of its points, the second none.
  for (int k = 0; k < 2; ++k) {
    auto* cob = static_cast<COL_tdst_Cob_*>(_MEM_p_Alloc(sizeof(COL_tdst_Cob_), nullptr));
    std::memset(cob, 0, sizeof *cob);
    cob->uc_Type = COL_C_Zone_Triangles;
    // The map being built holds the one reference to this hand-made collision object.
    cob->uw_RefCount = 1;
    auto* mesh =
        static_cast<COL_tdst_IndexedTriangles_*>(_MEM_p_Alloc(sizeof(COL_tdst_IndexedTriangles_), nullptr));
    std::memset(mesh, 0, sizeof *mesh);
    mesh->ul_NbPoints = 1;
    mesh->dst_Point = static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc(sizeof(MATH_tdst_Vector_), nullptr));
    mesh->dst_Point[0] = {9, 9, 9};
    if (k == 0) {
      mesh->dst_SavedPoint =
          static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc(sizeof(MATH_tdst_Vector_), nullptr));
      mesh->dst_SavedPoint[0] = {1, 1, 1};
    }
    cob->p_Data = mesh;
    // The table grows by one pointer each round, and the count is raised only once the new slot is
    // filled, so it never covers an unset entry.
    m->dpst_Cob = static_cast<COL_tdst_Cob_**>(_MEM_p_Realloc(m->dpst_Cob, (k + 1) * sizeof(COL_tdst_Cob_*)));
    m->dpst_Cob[k] = cob;
    m->uc_NbCob = static_cast<uint8_t>(k + 1);
  }
  const std::string events = tools::ColEventObjects({{2, 0, false, 0, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0}});
  EvtObj_Load(&m->dpst_Cob[0]->pst_EventObject, events.data(), events.data() + events.size(), nullptr);
  auto* line = static_cast<GEDynLine*>(m->dpst_Cob[0]->pst_EventObject->apst_Elements[0]);
  MATH_tdst_Vector_* v0;
  // The pointer leads to the line's own vertex, not to a copy: writing through it moves the line,
  // and reading it after COL_Reinit shows the restored place, x going from 1 to 7 and back to 1.
  line->GetVertice(0, &v0);
  *v0 = {7, 7, 7};
  m->uc_Activation = 0x1;

  COL_Reinit(&o.o);
  EXPECT_EQ(o.base()->pst_DetectionList->ul_NbObjects, 0u);
  // Reinitialising switches everything on: the mask goes from 0x1 to all 16 bits here, and to all
  // 8 bits for the map below.
  EXPECT_EQ(i->uw_Activation, 0xFFFF);
  EXPECT_EQ(i->uw_MaterialMask, 0);
  EXPECT_FLOAT_EQ(i->pst_StartMatrix->T.y, 5.0f);
  EXPECT_EQ(m->uc_Activation, 0xFF);
  EXPECT_FLOAT_EQ(v0->x, 1.0f) << "the first object's dynamic line goes back";
  // Both meshes had their point at 9; only the first has a saved point to go back to, at 1.
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_IndexedTriangles_*>(m->dpst_Cob[0]->p_Data)->dst_Point[0].x, 1.0f);
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_IndexedTriangles_*>(m->dpst_Cob[1]->p_Data)->dst_Point[0].x, 9.0f)
      << "without a saved copy the moved points stay";

  // This object claims a map and an instance but was given neither, so both flags have to be
  // cleared.
  Object bare(OBJ_IdFlag_ColMap | OBJ_IdFlag_ColInstance1);
  COL_Reinit(&bare.o);
  EXPECT_EQ(bare.o.ul_IdentityFlags & OBJ_Cul_ColFlags, 0u);
}

TEST_F(ColRecords, AllocationsStartAsThePartsSay) {
  Object o;
  COL_tdst_Instance_* i = COL_AllocInstance(&o.o);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->pst_StartMatrix->lType & 0x3Cu, 0u);
  EXPECT_FLOAT_EQ(i->pst_StartMatrix->K.z, 1.0f);
  COL_tdst_ColMap_* m = COL_AllocColMap(&o.o);
  EXPECT_EQ(m->uc_Activation, 0xFF);
  // A second request returns the existing map, so calling it again neither replaces nor leaks the
  // first.
  EXPECT_EQ(COL_AllocColMap(&o.o), m) << "an object keeps its map";
  COL_tdst_ColSet_* s = COL_AllocColSet();
  for (uint32_t k = 0; k < COL_Cul_NbSlots; ++k) EXPECT_EQ(s->auc_Slots[k], COL_C_EmptySlot);
  // No instance holds this set, so nothing else would release it.
  COL_FreeColSet(s);
  ASSERT_TRUE(COL_AllocDetectionList(o.base()));
  EXPECT_EQ(o.base()->pst_DetectionList->ul_NbObjects, 0u);
  // Checking the last slot shows that the list is cleared over its whole room, not just at its
  // start.
  EXPECT_EQ(o.base()->pst_DetectionList->dpst_Objects[COL_Cul_DetectionListRoom - 1], nullptr);
  COL_InitModule();
  // A cosine of 0.5 corresponds to an angle of 60 degrees.
  EXPECT_FLOAT_EQ(COL_gst_GlobalVars.f_GroundCos, 0.5f);
}

}  // namespace
