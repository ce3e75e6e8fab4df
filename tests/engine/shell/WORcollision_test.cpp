// A world's objects load their collision instances and maps through the object loader, resolve them
// once loaded, and free them with the world.
#include <gtest/gtest.h>

#include "engine/physics/COL.h"
#include "engine/shell/WORload.h"
#include "tools/colwriter.h"
#include "world_fixture.h"

namespace {

using tools::DataForm;

class WorldCollisionTest : public WorldTest {
 protected:
  void LoadAndFree(DataForm form);
  // The manager's answer counts as no address when it is 0 or 0xFFFFFFFF, so both are ruled out
  // before a key is taken as loaded.
  bool Registered(uint32_t key) {
    const uintptr_t a = manager_->SearchAddressWithKey(key);
    return a != 0 && a != 0xFFFFFFFFu;
  }
};

TEST_F(WorldCollisionTest, ObjectsResolveTheirCollisionDataAndFreeItWithTheWorld) {
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    LoadAndFree(form);
    // Closing and reopening the archive module, then preparing the manager again, lets the binary
    // pass open its own archive under the same keys the script pass used.
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

void WorldCollisionTest::LoadAndFree(DataForm form) {
  constexpr uint32_t kWorld = 0x40, kList = 0x41, kActor = 0x50, kFloor = 0x51, kInstance = 0x60,
                     kActorMap = 0x61, kFloorMap = 0x62, kSet = 0x63, kSphere = 0x64;
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = kList;
  level.AddWorld(kWorld, w);
  level.AddObjectList(kList, {kActor, kFloor});
  tools::ObjectDesc actor;
  // The actor carries an instance and a map, the floor below only a map, so the broad-phase check
  // on the floor rests on the map alone.
  actor.identity = OBJ_IdFlag_Extended | OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColMap;
  actor.global = tools::Mat::Translation(1, 2, 3);
  actor.colInstance = kInstance;
  actor.colMap = kActorMap;
  level.AddObject(kActor, actor);
  tools::ObjectDesc floor;
  floor.identity = OBJ_IdFlag_Extended | OBJ_IdFlag_ColMap;
  floor.colMap = kFloorMap;
  level.AddObject(kFloor, floor);
  tools::ColInstanceDesc instance;
  instance.set = kSet;
  instance.keyOnly = true;
  tools::AddColInstance(&level, kInstance, instance);
  tools::ColSetDesc set;
  tools::ColZoneDesc zone;
  zone.flags = 0x01;
  zone.shape.type = 2;
  zone.shape.radius = 0.5f;
  set.zones = {zone};
  set.slots[0] = 0;
  tools::AddColSet(&level, kSet, set);
  tools::ColMapDesc map;
  map.single = true;
  // Both maps are written from this one description, so they name the same sphere key and must end
  // up sharing one loaded object.
  map.cobs = {kSphere};
  tools::AddColMap(&level, kActorMap, map);
  tools::AddColMap(&level, kFloorMap, map);
  tools::ColObjectDesc sphere;
  tools::AddColObject(&level, kSphere, sphere);
  Open(level, form);
  // Speed mode brackets just the load and ends before the first ASSERT, which on failure would
  // return from this helper with the mode still on.
  if (form == DataForm::kBinary) manager_->BeginSpeedMode(kWorld);
  WOR_tdst_World_* world = WOR_pst_LoadWorld(kWorld);
  if (form == DataForm::kBinary) manager_->EndSpeedMode();
  ASSERT_NE(world, nullptr);
  worlds_.push_back(world);

  auto* a = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kActor));
  auto* f = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kFloor));
  ASSERT_NE(a->pst_Extended->pst_Col, nullptr);
  const COL_tdst_Instance_* i = a->pst_Extended->pst_Col->pst_Instance;
  ASSERT_NE(i, nullptr);
  EXPECT_NE(a->ul_IdentityFlags & OBJ_IdFlag_ColInstance1, 0u);
  ASSERT_EQ(i->uc_NbZones, 1);
  EXPECT_EQ(i->apst_Zones[0], &i->pst_ColSet->ast_Zones[0]) << "zone indexes became pointers";
  // 3 is the z of the actor's translation (1, 2, 3), so the start matrix follows where the object
  // was placed.
  EXPECT_FLOAT_EQ(i->pst_StartMatrix->T.z, 3.0f);
  const COL_tdst_ColMap_* am = a->pst_Extended->pst_Col->pst_ColMap;
  const COL_tdst_ColMap_* fm = f->pst_Extended->pst_Col->pst_ColMap;
  ASSERT_NE(am, nullptr);
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(am->dpst_Cob[0], fm->dpst_Cob[0]);
  EXPECT_EQ(am->dpst_Cob[0]->uw_RefCount, 2) << "each object's resolution counted once";
  EXPECT_NE(f->ul_StatusAndControlFlags & OBJ_StFlag_BroadPhase, 0u);

  DestroyWorlds();
  // The sphere had two users, so its key must be gone once both maps are freed. A failure prints
  // the key in decimal, 0x64 as 100.
  for (uint32_t key : {kInstance, kSet, kActorMap, kFloorMap, kSphere}) EXPECT_FALSE(Registered(key)) << key;
}

}  // namespace
