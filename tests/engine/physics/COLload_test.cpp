// Loading the collision files through the loader: sharing by key, resolution, reference counts, both file
// forms, and damaged files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/COL.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/GELine.h"
#include "framework/MEMdyn.h"
#include "tests/engine/physics/col_fixture.h"

namespace {

using col_test::Object;
using tools::DataForm;

// Each file added to the test archive needs a key of its own. The instance cases further down use
// kInstA + 0x100 + i, so 0x140 to 0x145, which stay clear of this list.
constexpr uint32_t kGMat = 0x10, kMesh = 0x11, kSphere = 0x12, kMapA = 0x20, kMapB = 0x21, kSet = 0x30,
                   kInstA = 0x40, kInstB = 0x41;

// Fills the fields of every shape kind, so one helper serves boxes, spheres and cylinders, and the
// loader picks what the type needs. Size 3 gives corners at 3 and -3, radius 3 and height 6. The
// tests tell zones apart by these numbers.
tools::ColZoneDesc Zone(uint8_t type, float size, uint8_t flags = 0) {
  tools::ColZoneDesc z;
  z.flags = flags;
  z.shape.type = type;
  z.shape.a = {size, size, size};
  z.shape.b = {-size, -size, -size};
  z.shape.radius = size;
  z.shape.height = 2 * size;
  z.name = "zone";
  return z;
}

// The three zones differ in both type and size, so a zone pointer or shape that ends up in the
// wrong place shows in the values the tests read back.
tools::ColSetDesc ThreeZoneSet() {
  tools::ColSetDesc s;
  s.flags = 0x5A;
  s.zones = {Zone(1, 1.0f), Zone(2, 2.0f, 0x01), Zone(3, 3.0f)};
  // A slot holds a zone index, here 0 to 2. Slots left alone read back as 255 after loading, and a
  // slot of 3 makes the whole set refused, as the last damage test checks.
  s.slots[0] = 2;
  s.slots[3] = 0;
  return s;
}

// Runs whole files through the archive, the loader and COL_ResolveRefs, where the later tests hand
// bytes straight to one parser. Each test adds its files first, then calls Open, then loads.
class ColLoad : public col_test::ArchiveTest {
 protected:
  // Builds the shared graph: map A holds the mesh and the sphere, map B the sphere alone, both
  // collision objects name one material file, and both instances name one set. The expected
  // reference counts follow from these links.
  void Build() {
    std::vector<tools::ColMaterial> mats;
    // Record i has id 100 + 10 * i and flags i, so a lookup by id proves itself: id 130 must give
    // the record with flags 3.
    for (uint32_t i = 0; i < 11; ++i) mats.push_back({100 + 10 * i, i, 0.5f, 1.5f, 1, 2, 0});
    Add(kGMat, tools::ColGameMaterialFile(mats));
    tools::ColObjectDesc mesh = col_test::Grid(8, 8, 10.0f, 10.0f);  // 128 triangles: a partition
    mesh.gameMaterial = kGMat;
    // The material is chosen by id, not by position. 130 is the fourth of the eleven records.
    mesh.elements[0].materialId = 130;
    mesh.events = {{2, 7, false, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.25f}};
    Add(kMesh, tools::ColObjectFile(mesh));
    tools::ColObjectDesc sphere;
    sphere.gameMaterial = kGMat;
    sphere.type = 2;
    sphere.flags = 0x31;  // bit 0 is dropped at load
    sphere.materialId = 100;
    sphere.shape.a = {0, 0, 1};
    sphere.shape.radius = 0.5f;
    Add(kSphere, tools::ColObjectFile(sphere));
    tools::ColMapDesc a;
    a.cobs = {kMesh, kSphere};
    a.format = 1;
    a.events = {{1, 3, true, 9, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0.0f}};
    Add(kMapA, tools::ColMapFile(a));
    tools::ColMapDesc b;
    // Writes the form of the map file that holds one collision object. No event objects are given,
    // so map B ends with a null pst_EventObject.
    b.single = true;
    b.cobs = {kSphere};
    Add(kMapB, tools::ColMapFile(b));
    Add(kSet, tools::ColSetFile(ThreeZoneSet()));
    tools::ColInstanceDesc ia;
    ia.set = kSet;
    // The zone count must equal set zones plus own zones, here 3 = 2 + 1. When the sum disagrees,
    // resolution ignores the indexes and takes all the set's zones.
    ia.nbZones = 3;
    ia.nbSetZones = 2;
    ia.nbOwnZones = 1;
    ia.priority = 7;
    ia.indexes = {2, 0, 0};  // entry 1 is own zone 0
    ia.ownZones = {Zone(2, 4.0f)};
    // Bit n of the mask says that entry n indexes the own zones instead of the set. With indexes
    // 2, 0, 0 and mask 0x2, the entries become set zone 2, own zone 0 and set zone 0.
    ia.ownMask = 0x2;
    ia.activation = 0x00F0;
    ia.materialMask = 0x8;
    ia.flags = 0x2101;
    ia.user1 = 11;
    ia.user2 = 22;
    Add(kInstA, tools::ColInstanceFile(ia));
    tools::ColInstanceDesc ib;
    ib.set = kSet;
    // Writes just the set's key, 4 bytes. The zone list and the activation mask then come from
    // defaults: all the set's zones and 0xFFFF.
    ib.keyOnly = true;
    Add(kInstB, tools::ColInstanceFile(ib));
    Open();
  }
};

TEST_F(ColLoad, SharedRecordsLoadOnceResolveAndGoWithTheirLastUser) {
  Build();
  const uint32_t flags = OBJ_IdFlag_ColMap | OBJ_IdFlag_ColInstance1;
  // Held by pointer so that each object can be destroyed in the middle of the test and the counts
  // checked in between.
  auto a = std::make_unique<Object>(flags);
  auto b = std::make_unique<Object>(flags);
  // Set before the load, so the instance's start matrix can be recognised by its translation
  // further down.
  a->m.T = {1, 2, 3};
  Load(*a, kInstA, kMapA);
  Load(*b, kInstB, kMapB);
  // Loading alone leaves the collision objects uncounted; it is this step, run per object, that
  // counts them. The counts below therefore hold only after both objects have been resolved.
  COL_ResolveRefs(&a->o);
  COL_ResolveRefs(&b->o);
  ASSERT_NE(a->map(), nullptr);
  ASSERT_NE(b->map(), nullptr);
  ASSERT_EQ(a->map()->uc_NbCob, 2);
  ASSERT_EQ(b->map()->uc_NbCob, 1);
  COL_tdst_Cob_* mesh = a->map()->dpst_Cob[0];
  COL_tdst_Cob_* sphere = a->map()->dpst_Cob[1];
  EXPECT_EQ(b->map()->dpst_Cob[0], sphere) << "one record per key";
  EXPECT_EQ(mesh->pst_GMat, sphere->pst_GMat);
  // Map A and map B each count the sphere once, giving 2. The mesh is in map A alone, giving 1.
  EXPECT_EQ(sphere->uw_RefCount, 2);
  EXPECT_EQ(mesh->uw_RefCount, 1);
  // The mesh and the sphere make 2. Counting again when map B takes the sphere would give 3, and
  // the material would then outlive its last user.
  EXPECT_EQ(mesh->pst_GMat->ul_RefCount, 2u) << "counted once per collision object, not per map";
  EXPECT_EQ(sphere->uc_Flags, 0x31) << "the file's bit 0 dropped, the material's set";
  EXPECT_EQ(b->map()->uc_Activation, 0xFF);
  EXPECT_EQ(b->map()->pst_EventObject, nullptr);
  // The map's own event objects (format 1) and the mesh's.
  EXPECT_EQ(a->map()->uc_Flags, 1);
  ASSERT_NE(a->map()->pst_EventObject, nullptr);
  // Map A has event objects of its own, and they are what the lookup returns, although the mesh in
  // that map carries some too.
  EXPECT_EQ(COL_pst_GetEventObject(&a->o), a->map()->pst_EventObject);
  EXPECT_EQ(COL_pst_GetEventObject(&b->o), nullptr) << "the sphere carries none";
  auto* line = static_cast<GELine*>(a->map()->pst_EventObject->apst_Elements[0]);
  EXPECT_EQ(line->GetSaveType(), 1u);
  EXPECT_EQ(line->GetSubType(), 3u);
  EXPECT_EQ(line->GetExtra(), 9u);
  ASSERT_NE(mesh->pst_EventObject, nullptr);
  EXPECT_EQ(mesh->pst_EventObject->apst_Elements[0]->GetSaveType(), 2u);
  // The mesh: neighbours computed, partition built (first collision object, 128 triangles).
  auto* tri = static_cast<COL_tdst_IndexedTriangles_*>(mesh->p_Data);
  EXPECT_EQ(tri->dst_Element[0].dst_Triangle[0].aw_Neighbour[1], 1) << "across the cell's diagonal";
  ASSERT_NE(tri->pst_OK3, nullptr);
  // The flag and the partition pointer go together; the form tests below check that a mesh without
  // a partition does not carry the flag.
  EXPECT_NE(mesh->uc_Flags & COL_C_Cob_OK3, 0);
  // Goes from the element's material id to the material record: 130 finds the record at index 3,
  // whose flags are 3.
  COL_tdst_GameMatRecord_* rec = COL_pst_GMat_Get(mesh, &tri->dst_Element[0]);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->ul_Flags, 3u);
  EXPECT_EQ(rec->uw_Id, 130);

  // Instances: one set, zones resolved into the set or the own zones.
  COL_tdst_Instance_* ia = a->instance();
  COL_tdst_Instance_* ib = b->instance();
  ASSERT_NE(ia, nullptr);
  ASSERT_NE(ib, nullptr);
  ASSERT_EQ(ia->pst_ColSet, ib->pst_ColSet);
  COL_tdst_ColSet_* set = ia->pst_ColSet;
  EXPECT_EQ(set->uw_RefCount, 2);
  EXPECT_EQ(set->uc_SetFlags, 0x5A);
  EXPECT_EQ(set->auc_Slots[0], 2);
  EXPECT_EQ(set->auc_Slots[1], 255);
  // Entry by entry this is the indexes and mask of Build at work. The pointers aim into the shared
  // set or into the instance's own array, so the set has to live as long as the instance uses it.
  EXPECT_EQ(ia->apst_Zones[0], &set->ast_Zones[2]);
  EXPECT_EQ(ia->apst_Zones[1], &ia->ast_OwnZones[0]);
  EXPECT_EQ(ia->apst_Zones[2], &set->ast_Zones[0]);
  // The sizes confirm that each shape was read by its own type: own zone 4 gives radius 4, set
  // zone 2 of size 3 gives height 6, set zone 0 of size 1 gives a corner at 1.
  EXPECT_FLOAT_EQ(static_cast<INT_tdst_Sphere_*>(ia->ast_OwnZones[0].p_Shape)->f_Radius, 4.0f);
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_Cylinder_*>(set->ast_Zones[2].p_Shape)->f_Height, 6.0f);
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_Box_*>(set->ast_Zones[0].p_Shape)->st_Max.x, 1.0f);
  EXPECT_EQ(ia->uc_Priority, 7);
  EXPECT_EQ(ia->uw_Activation, 0x00F0);
  EXPECT_EQ(ia->uw_Flags, 0x2101);
  EXPECT_EQ(ia->uc_UserValue2, 22);
  EXPECT_EQ(ia->ul_FromFile, 1u);
  EXPECT_FLOAT_EQ(ia->pst_StartMatrix->T.z, 3.0f) << "the start matrix is the object's";
  EXPECT_EQ(ib->uc_NbZones, 3) << "a 4-byte instance takes all the set's zones";
  EXPECT_EQ(ib->uw_Activation, 0xFFFF);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ib->apst_Zones[i], &set->ast_Zones[i]);

  // Freeing the first holder leaves what the second holds.
  a.reset();
  EXPECT_EQ(set->uw_RefCount, 1);
  EXPECT_EQ(sphere->uw_RefCount, 1);
  // The mesh went with map A and gave up its count on the material, so 2 becomes 1. The local mesh
  // pointer must not be read from here on.
  EXPECT_EQ(sphere->pst_GMat->ul_RefCount, 1u);
  EXPECT_FALSE(Registered(kMesh));
  EXPECT_FALSE(Registered(kMapA));
  EXPECT_TRUE(Registered(kSphere));
  EXPECT_TRUE(Registered(kGMat));
  // With the second holder gone, each shared record has lost its last user and its key must be out
  // of the manager.
  b.reset();
  for (uint32_t key : {kGMat, kSphere, kSet, kMapB, kInstB}) EXPECT_FALSE(Registered(key)) << key;
}

// One key that cannot be found invalidates the whole map: the pointer is cleared, the identity
// flag removed and the record unregistered, so later code does not see a partly filled map.
TEST_F(ColLoad, AMapWithAMissingCollisionObjectIsDroppedWithItsFlag) {
  tools::ColMapDesc m;
  m.cobs = {kSphere, 0x99};  // 0x99 is not in the archive
  Add(kMapA, tools::ColMapFile(m));
  tools::ColObjectDesc sphere;
  Add(kSphere, tools::ColObjectFile(sphere));
  Open();
  Object o(OBJ_IdFlag_ColMap);
  Load(o, tools::kNoKey, kMapA);
  COL_ResolveRefs(&o.o);
  EXPECT_EQ(o.map(), nullptr);
  EXPECT_EQ(o.o.ul_IdentityFlags & OBJ_IdFlag_ColMap, 0u);
  EXPECT_FALSE(Registered(kMapA));
  // Nothing counted the sphere: it stays registered, unreleased by the dropped map.
  auto* cob = reinterpret_cast<COL_tdst_Cob_*>(manager_->SearchAddressWithKey(kSphere));
  EXPECT_EQ(cob->uw_RefCount, 0);
  // No map ever counted this record, so no holder will free it and the test has to do so itself.
  COL_FreeCob(cob);
}

// Two object files naming one map key get one map record: each holder lets it go, the last frees it, and
// its collision objects are counted once, whether the two are loaded in one drain or one after the other.
TEST_F(ColLoad, AMapNamedByTwoObjectsIsFreedByItsLastHolder) {
  // Called once for both passes. The second pass loads from the same archive, which works as a
  // fresh start because the first ends with all four keys unregistered.
  Build();
  for (const bool oneDrain : {true, false}) {
    SCOPED_TRACE(oneDrain ? "one drain" : "two drains");
    auto a = std::make_unique<Object>(OBJ_IdFlag_ColMap);
    auto b = std::make_unique<Object>(OBJ_IdFlag_ColMap);
    if (oneDrain) {
      // Both references are queued before the loader runs, so the map is read once and serves two
      // pointers. COL_ColMap_AddHolder goes with each reference, and the holder count has to come
      // out as 2.
      for (Object* o : {a.get(), b.get()})
        _LOA_MakeFileRef(kMapA, reinterpret_cast<uintptr_t*>(&o->base()->pst_ColMap), COL_ul_CallBackLoadColMap,
                         0x11, &COL_ColMap_AddHolder);
      LOA_Resolve();
    } else {
      Load(*a, tools::kNoKey, kMapA);
      // Resolves the first object while it is the only holder, so the second one receives a map
      // whose references are already resolved.
      COL_ResolveRefs(&a->o);
      Load(*b, tools::kNoKey, kMapA);
    }
    // In the second pass this resolves the first object again. It must change nothing: the
    // collision objects' counts are expected to be 1 in both passes.
    COL_ResolveRefs(&a->o);
    COL_ResolveRefs(&b->o);
    ASSERT_NE(a->map(), nullptr);
    ASSERT_EQ(a->map(), b->map());
    COL_tdst_ColMap_* map = a->map();
    // Holders are counted on the map itself, apart from the counts on its collision objects. Two
    // holders of one map still give each collision object a count of 1.
    EXPECT_EQ(map->uw_NbHolders, 2);
    ASSERT_EQ(map->uc_NbCob, 2);
    COL_tdst_Cob_* sphere = map->dpst_Cob[1];
    EXPECT_EQ(map->dpst_Cob[0]->uw_RefCount, 1) << "one map, counted once";
    EXPECT_EQ(sphere->uw_RefCount, 1);
    EXPECT_EQ(sphere->pst_GMat->ul_RefCount, 2u);
    a.reset();
    EXPECT_TRUE(Registered(kMapA));
    EXPECT_EQ(b->map(), map);
    // Letting go takes one holder off and leaves the collision objects alone; they are released
    // when the map itself goes.
    EXPECT_EQ(map->uw_NbHolders, 1);
    EXPECT_EQ(sphere->uw_RefCount, 1);
    b.reset();
    for (uint32_t key : {kMapA, kMesh, kSphere, kGMat}) EXPECT_FALSE(Registered(key)) << key;
  }
}

// When resolution fails, each holder may clear its own pointer but must not free or shorten the
// map while another still points to it. The second holder then fails in the same way and, being
// last, frees it.
TEST_F(ColLoad, ASharedMapWithAMissingObjectIsDroppedByEachHolderAndFreedByTheLast) {
  tools::ColMapDesc m;
  m.cobs = {kSphere, 0x99};
  Add(kMapA, tools::ColMapFile(m));
  tools::ColObjectDesc sphere;
  Add(kSphere, tools::ColObjectFile(sphere));
  Open();
  Object a(OBJ_IdFlag_ColMap), b(OBJ_IdFlag_ColMap);
  for (Object* o : {&a, &b})
    _LOA_MakeFileRef(kMapA, reinterpret_cast<uintptr_t*>(&o->base()->pst_ColMap), COL_ul_CallBackLoadColMap, 0x11,
                     &COL_ColMap_AddHolder);
  LOA_Resolve();
  COL_ResolveRefs(&a.o);
  EXPECT_EQ(a.map(), nullptr);
  EXPECT_TRUE(Registered(kMapA)) << "the second holder still has it";
  ASSERT_NE(b.map(), nullptr);
  EXPECT_EQ(b.map()->uc_NbCob, 2) << "left whole for the second holder";
  COL_ResolveRefs(&b.o);
  EXPECT_EQ(b.map(), nullptr);
  EXPECT_EQ(b.o.ul_IdentityFlags & OBJ_IdFlag_ColMap, 0u);
  EXPECT_FALSE(Registered(kMapA));
  // As in the test before, the failed map never counted the sphere, so it is released by hand.
  COL_FreeCob(reinterpret_cast<COL_tdst_Cob_*>(manager_->SearchAddressWithKey(kSphere)));
}

// One instance file and what resolution should make of it. keepsFlags tells whether the object
// still counts as having an instance; zonesAfter is the zone count left in the record, which stays
// attached either way.
struct InstanceCase {
  const char* what;
  bool withSet;
  uint8_t nbZones, nbSet, nbOwn;
  std::vector<uint8_t> indexes;
  uint16_t ownMask;
  bool keepsFlags;
  uint8_t zonesAfter;
};

TEST_F(ColLoad, InstanceResolutionTakesSetZonesOrDropsTheInstanceFlags) {
  // Two outcomes are covered. Counts that disagree (3 against 1 + 1) or fall short of the set's
  // three zones give all the set's zones. An index out of range or an absent set drops the flag.
  // In the fifth case mask 0x4 sends entry 2 to own zone 1, while the only own zone is 0.
  const InstanceCase cases[] = {
      {"counts that disagree: all the set's zones", true, 3, 1, 1, {}, 0, true, 3},
      {"fewer zones than the set: all the set's zones", true, 1, 1, 0, {1}, 0, true, 3},
      {"an index of 16", true, 3, 3, 0, {0, 16, 1}, 0, false, 3},
      {"a set index beyond the set", true, 3, 3, 0, {0, 1, 5}, 0, false, 3},
      {"an own index beyond the own zones", true, 3, 2, 1, {0, 1, 1}, 0x4, false, 3},
      {"no set", false, 0, 0, 0, {}, 0, false, 0},
  };
  Add(kSet, tools::ColSetFile(ThreeZoneSet()));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const InstanceCase& c = cases[i];
    tools::ColInstanceDesc d;
    d.set = c.withSet ? kSet : tools::kNoKey;
    d.nbZones = c.nbZones;
    d.nbSetZones = c.nbSet;
    d.nbOwnZones = c.nbOwn;
    d.indexes = c.indexes;
    // Own zones are written just where the counts add up. The first case claims one own zone but
    // has 3 against 2, so its file carries none.
    if (c.nbZones == c.nbSet + c.nbOwn)
      for (uint32_t k = 0; k < c.nbOwn; ++k) d.ownZones.push_back(Zone(2, 1.0f));
    d.ownMask = c.ownMask;
    Add(kInstA + 0x100 + i, tools::ColInstanceFile(d));
  }
  Open();
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const InstanceCase& c = cases[i];
    // Lives for one pass, so its instance and its hold on the set are gone before the next case
    // loads. That is what lets the check after the loop see a failed resolution that kept the set.
    Object o(OBJ_IdFlag_ColInstance2);
    Load(o, kInstA + 0x100 + i, tools::kNoKey);
    COL_ResolveRefs(&o.o);
    EXPECT_EQ((o.o.ul_IdentityFlags & OBJ_IdFlag_ColInstance2) != 0, c.keepsFlags) << c.what;
    ASSERT_NE(o.instance(), nullptr) << c.what;
    EXPECT_EQ(o.instance()->uc_NbZones, c.zonesAfter) << c.what;
    // Both cases that keep the flag end with the set's zones in order. The second asked for zone 1
    // alone and still gets zones 0, 1 and 2.
    if (c.keepsFlags) {
      for (uint32_t z = 0; z < o.instance()->uc_NbZones; ++z) {
        EXPECT_EQ(o.instance()->apst_Zones[z], &o.instance()->pst_ColSet->ast_Zones[z]) << c.what;
      }
    }
  }
  EXPECT_FALSE(Registered(kSet)) << "every holder released the set, failed resolutions too";
}

// ---- The parsers over both forms --------------------------------------------------------------------------

class ColForms : public ::testing::TestWithParam<DataForm> {
 protected:
  void SetUp() override {
    // The parsers learn the form from these two globals, not from the data, so they have to match
    // the form the test writes its files in.
    binary_ = GetParam() == DataForm::kBinary;
    LOA_gb_SpeedMode = binary_ ? 1 : 0;
    BIG_gi_ReadMode = binary_ ? 2 : 0;
  }
  void TearDown() override {
    // The globals outlast the fixture, so they go back to script mode for whichever test runs
    // next.
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
  }
  // The data after the in-file header, as the file read hands it over.
  static std::string Body(const std::string& file, DataForm form) {
    // Script files start with a header that these parsers do not expect, so it is cut off; binary
    // files are passed as they are. Sets do not go through here: their parser takes the whole file
    // in both forms.
    return form == DataForm::kScript ? file.substr(tools::InFileHeader(1).size()) : file;
  }
  framework_test::FrameworkScope framework_;
  bool binary_ = false;
};

TEST_P(ColForms, SetsAndInstancesReadTheirEditorFieldsOnlyInScriptForm) {
  const std::string setFile = tools::ColSetFile(ThreeZoneSet(), GetParam());
  // The first slot's value, 2, is looked for at byte 2 in binary form and byte 4 in script form.
  // This pins the file layout down before the parser is judged on it.
  EXPECT_EQ(static_cast<uint8_t>(setFile[binary_ ? 2 : 4]), 2) << "the slot table's offset";
  COL_tdst_ColSet_* set = COL_pst_LoadColSet(setFile.data(), static_cast<uint32_t>(setFile.size()));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->uc_NbZones, 3);
  EXPECT_EQ(set->auc_Slots[0], 2);
  EXPECT_EQ(set->auc_Slots[3], 0);
  EXPECT_EQ(set->ast_Zones[1].uc_Flags, 0x01);
  EXPECT_FLOAT_EQ(static_cast<INT_tdst_Sphere_*>(set->ast_Zones[1].p_Shape)->f_Radius, 2.0f);
  COL_FreeColSet(set);

  tools::ColInstanceDesc d;
  d.nbZones = 2;
  // One set zone and one own zone, with mask 0x2 marking entry 1 as own. The instance is parsed
  // but not resolved, so just the fields read from the file are checked.
  d.nbSetZones = 1;
  d.nbOwnZones = 1;
  d.indexes = {0, 0};
  d.ownZones = {Zone(3, 2.0f, 0x08)};
  d.ownMask = 0x2;
  d.materialMask = 0x55;
  d.user1 = 9;
  const std::string inst = Body(tools::ColInstanceFile(d, GetParam()), GetParam());
  COL_tdst_Instance_* i = COL_pst_LoadInstance(inst.data(), static_cast<uint32_t>(inst.size()));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->uc_NbOwnZones, 1);
  EXPECT_EQ(i->ast_OwnZones[0].uc_Flags, 0x08);
  EXPECT_FLOAT_EQ(static_cast<COL_tdst_Cylinder_*>(i->ast_OwnZones[0].p_Shape)->f_Height, 4.0f);
  EXPECT_EQ(i->uw_OwnZoneMask, 0x2);
  EXPECT_EQ(i->uw_MaterialMask, 0x55);
  EXPECT_EQ(i->uc_UserValue1, 9);
  // The instance is freed through the base that holds it, so a base on the stack stands in for a
  // full object.
  COL_tdst_Base_ base{};
  base.pst_Instance = i;
  COL_FreeInstance(&base);
}

TEST_P(ColForms, MeshNeighboursComeWithTheMarkerOrAlwaysInAPrebuiltStream) {
  tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
  d.flags = 0x08;
  // The file stores neighbour 1 at index 2, while the loading test finds the one across the
  // diagonal at index 1. A 1 at index 2 therefore shows that the stored value was read.
  d.elements[0].triangles[0].neighbour[2] = 1;
  d.events = {{1, 5, false, 0, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}, 2.0f}};
  for (bool marker : {true, false}) {
    d.neighbourBlock = marker;
    // One box from (0, 0, 0) to (1, 1, 0) with one entry: element 0, triangles 0 and 1.
    d.ok3 = {{{1, 1, 0}, {0, 0, 0}, {{0, {0, 1}}}}};
    const std::string body = Body(tools::ColObjectFile(d, GetParam()), GetParam());
    COL_tdst_Cob_* cob = COL_pst_LoadCob(body.data(), static_cast<uint32_t>(body.size()));
    ASSERT_NE(cob, nullptr) << marker;
    auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
    // Script form reads neighbours and partition when the marker is there; binary form reads them
    // in both passes. Just script without the marker ends with neighbour -1 and no partition.
    const bool block = marker || binary_;
    EXPECT_EQ(mesh->dst_Element[0].dst_Triangle[0].aw_Neighbour[2], block ? 1 : -1) << marker;
    EXPECT_EQ(mesh->pst_OK3 != nullptr, block) << marker;
    EXPECT_EQ((cob->uc_Flags & COL_C_Cob_OK3) != 0, block) << "no partition, no flag";
    if (block) {
      EXPECT_EQ(mesh->pst_OK3->dst_Box[0].dst_Element[0].duw_Triangle[1], 1);
    }
    ASSERT_NE(cob->pst_EventObject, nullptr) << "read where the data ends";
    // The event objects follow the mesh data, so reading sub type 5 here proves that the parser
    // ended at the right byte, with or without the block.
    EXPECT_EQ(static_cast<GELine*>(cob->pst_EventObject->apst_Elements[0])->GetSubType(), 5u);
    COL_FreeCob(cob);
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, ColForms, ::testing::Values(DataForm::kScript, DataForm::kBinary));

// One map file and the flags, extra byte and event objects expected after parsing.
struct MapCase {
  const char* what;
  uint8_t format, flags, extra;
  std::vector<tools::ColLine> events;
  uint8_t flagsAfter, extraAfter;
  bool ownEvents;
};

// Format 1 replaces the file's flags: 0x06 becomes 1 when event objects follow and 0 when none do,
// and the extra byte is cleared. Format 3 leaves 0x06 and 0x44 as they were.
TEST(ColMapFile, TheFormatByteDecidesTheEventObjectsAndFlags) {
  framework_test::FrameworkScope framework;
  const tools::ColLine line{1, 0, false, 0, {}, {1, 0, 0}, {0, 0, 1}, 0};
  const MapCase cases[] = {
      {"255: no event objects, flags cleared", 255, 0x06, 0x44, {}, 0, 0, false},
      {"1 without event objects", 1, 0x06, 0x44, {}, 0, 0, false},
      {"1 with event objects: the map's own", 1, 0x06, 0x44, {line}, 1, 0, true},
      {"another format keeps the flags", 3, 0x06, 0x44, {line}, 0x06, 0x44, true},
  };
  for (const MapCase& c : cases) {
    tools::ColMapDesc d;
    d.cobs = {tools::kNoKey};
    d.format = c.format;
    d.flags = c.flags;
    d.extra = c.extra;
    d.events = c.events;
    const std::string body = tools::ColMapFile(d, DataForm::kBinary);
    COL_tdst_ColMap_* map = COL_pst_LoadColMap(body.data(), static_cast<uint32_t>(body.size()));
    ASSERT_NE(map, nullptr) << c.what;
    EXPECT_EQ(map->uc_Flags, c.flagsAfter) << c.what;
    EXPECT_EQ(map->uc_Extra, c.extraAfter) << c.what;
    EXPECT_EQ(map->uc_Activation, 0xFF) << c.what;
    EXPECT_EQ(map->pst_EventObject != nullptr, c.ownEvents) << c.what;
    COL_tdst_Base_ base{};
    base.pst_ColMap = map;
    COL_FreeColMap(&base);
  }
}

// ---- Damaged files
// ----------------------------------------------------------------------------------------------

using Parser = void* (*)(const std::string&);
// Taking the parser as a template argument turns each one into a plain function with the same
// signature, so they fit in one array. The record type is lost on the way, which is why FreeAny
// needs the kind.
template <typename T, T* (*Load)(const char*, uint32_t)>
void* Parse(const std::string& s) {
  return Load(s.data(), static_cast<uint32_t>(s.size()));
}

// Frees a parsed record by its kind, 0 to 4 in the order of the parser table. Null is accepted
// because a refused file gives no record.
void FreeAny(int kind, void* p) {
  if (p == nullptr) return;
  COL_tdst_Base_ base{};
  switch (kind) {
    case 0: {
      // A material is released through a collision object that holds it. Nothing has counted a
      // freshly parsed one, so the count is set to 1 to make this release the last.
      COL_tdst_Cob_ holder{};
      holder.pst_GMat = static_cast<COL_tdst_GameMat_*>(p);
      holder.pst_GMat->ul_RefCount = 1;
      COL_FreeGameMaterial(&holder);
      break;
    }
    case 1:
      COL_FreeCob(static_cast<COL_tdst_Cob_*>(p));
      break;
    case 2:
      base.pst_ColMap = static_cast<COL_tdst_ColMap_*>(p);
      COL_FreeColMap(&base);
      break;
    case 3:
      COL_FreeColSet(static_cast<COL_tdst_ColSet_*>(p));
      break;
    default:
      base.pst_Instance = static_cast<COL_tdst_Instance_*>(p);
      COL_FreeInstance(&base);
      break;
  }
}

TEST(ColDamage, EveryCutOfAValidFileIsRefusedOrReadWithinIt) {
  framework_test::FrameworkScope framework;
  LOA_gb_SpeedMode = 0;
  tools::ColObjectDesc mesh = col_test::Grid(2, 2, 4.0f, 4.0f);
  mesh.flags = 0x08;
  mesh.neighbourBlock = true;
  mesh.ok3 = {{{4, 4, 0}, {0, 0, 0}, {{0, {0, 1, 2}}}}};
  mesh.events = {{2, 1, true, 5, {}, {1, 0, 0}, {0, 0, 1}, 0}, {1, 2, false, 0, {}, {0, 1, 0}, {0, 0, 1}, 0}};
  tools::ColMapDesc map;
  // These keys name nothing. Parsing stores them without looking them up, so they do no harm as
  // long as the map is not resolved.
  map.cobs = {1, 2, 3};
  map.format = 1;
  map.events = mesh.events;
  tools::ColInstanceDesc inst;
  inst.set = 5;
  inst.nbZones = 2;
  inst.nbSetZones = 1;
  inst.nbOwnZones = 1;
  inst.indexes = {0, 0};
  inst.ownZones = {Zone(1, 1.0f)};
  // The order here, in files and in the switch of FreeAny must stay the same, since one number
  // selects all three.
  const Parser parsers[] = {
      &Parse<COL_tdst_GameMat_, COL_pst_LoadGameMaterial>, &Parse<COL_tdst_Cob_, COL_pst_LoadCob>,
      &Parse<COL_tdst_ColMap_, COL_pst_LoadColMap>, &Parse<COL_tdst_ColSet_, COL_pst_LoadColSet>,
      &Parse<COL_tdst_Instance_, COL_pst_LoadInstance>};
  const size_t header = tools::InFileHeader(1).size();
  // Materials and sets are parsed with their whole file; the other three parsers expect the data
  // after the header.
  const std::string files[] = {
      tools::ColGameMaterialFile({{1, 2, 0, 0, 0, 0, 0}, {5, 6, 0, 0, 0, 0, 0}}),
      tools::ColObjectFile(mesh).substr(header),
      tools::ColMapFile(map).substr(header),
      tools::ColSetFile(ThreeZoneSet()),
      tools::ColInstanceFile(inst).substr(header),
  };
  for (int kind = 0; kind < 5; ++kind) {
    // The whole file has to parse first, otherwise refusing its shortened copies would prove
    // nothing.
    void* whole = parsers[kind](files[kind]);
    EXPECT_NE(whole, nullptr) << kind;
    FreeAny(kind, whole);
    // Cut anywhere: refused, or (where a shorter file is a form of its own) read without passing the cut.
    for (size_t n = 0; n < files[kind].size(); ++n) FreeAny(kind, parsers[kind](files[kind].substr(0, n)));
  }
}

TEST(ColDamage, IndexesAndCountsBeyondTheDataAreRefused) {
  framework_test::FrameworkScope framework;
  LOA_gb_SpeedMode = 0;
  struct Case {
    const char* what;
    tools::ColObjectDesc cob;
  };
  // Each case is a valid one-cell grid or default object with a single thing wrong, so a refusal
  // can be traced to that one field.
  std::vector<Case> cases;
  {
    tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
    d.elements[0].triangles[1].p[2] = 4;  // four points
    cases.push_back({"a triangle naming a point beyond the points", d});
  }
  {
    tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
    // The grid has two triangles and this gives one normal, so looking up the normal of triangle 1
    // would read past the array.
    d.normals = {{0, 0, 1}};
    cases.push_back({"fewer face normals than triangles", d});
  }
  {
    tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
    d.neighbourBlock = true;
    // Valid neighbours are 0 and 1 for two triangles, so 2 is the first value out of range.
    d.elements[0].triangles[0].neighbour[0] = 2;
    cases.push_back({"a neighbour beyond the triangles", d});
  }
  {
    tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
    d.neighbourBlock = true;
    d.flags = 0x08;
    // The entry names element 1, and the mesh has just element 0.
    d.ok3 = {{{1, 1, 0}, {0, 0, 0}, {{1, {0}}}}};
    cases.push_back({"a box entry naming an element beyond the elements", d});
  }
  {
    tools::ColObjectDesc d = col_test::Grid(1, 1, 1.0f, 1.0f);
    d.neighbourBlock = true;
    d.flags = 0x08;
    // The element is right this time, but triangle 2 is one past the last.
    d.ok3 = {{{1, 1, 0}, {0, 0, 0}, {{0, {2}}}}};
    cases.push_back({"a box entry naming a triangle beyond the element", d});
  }
  {
    tools::ColObjectDesc d;
    d.events = {{1, 0, true, 0, {}, {}, {}, 0}};
    std::string f = tools::ColObjectFile(d, DataForm::kBinary);
    cases.push_back({"an event record cut short", d});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string f = tools::ColObjectFile(cases[i].cob, DataForm::kBinary);
    // Cuts two bytes off the last case, whose event record is at the end of the file. That case
    // must stay last in the list.
    if (i + 1 == cases.size()) f.resize(f.size() - 2);
    LOA_gb_SpeedMode = 0;
    EXPECT_EQ(COL_pst_LoadCob(f.data(), static_cast<uint32_t>(f.size())), nullptr) << cases[i].what;
  }
  tools::ColSetDesc set = ThreeZoneSet();
  // Three zones make 2 the highest valid slot, so 3 tests the limit itself.
  set.slots[5] = 3;
  std::string s = tools::ColSetFile(set);
  EXPECT_EQ(COL_pst_LoadColSet(s.data(), static_cast<uint32_t>(s.size())), nullptr)
      << "a slot naming no zone";
  set = ThreeZoneSet();
  // Writes a count of 200 over the data of three zones; the parser has to hold the count against
  // the bytes present.
  set.countOverride = 200;
  s = tools::ColSetFile(set);
  EXPECT_EQ(COL_pst_LoadColSet(s.data(), static_cast<uint32_t>(s.size())), nullptr)
      << "more zones than the file holds";
  std::string gm = tools::ColGameMaterialFile({{1, 0, 0, 0, 0, 0, 0}});
  // The first byte belongs to the record count. The file holds one record and now claims two.
  gm[0] = 2;
  EXPECT_EQ(COL_pst_LoadGameMaterial(gm.data(), static_cast<uint32_t>(gm.size())), nullptr)
      << "a count past the end";
  tools::ColObjectDesc odd;
  // The zone shapes use types 1 to 3, so 4 has no data layout the parser could follow.
  odd.type = 4;
  std::string o = tools::ColObjectFile(odd, DataForm::kBinary);
  EXPECT_EQ(COL_pst_LoadCob(o.data(), static_cast<uint32_t>(o.size())), nullptr) << "a kind of no shape";
}

}  // namespace
