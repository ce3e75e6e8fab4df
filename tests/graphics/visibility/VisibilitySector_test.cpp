/*
 * Builds small worlds of sectors, doors, quadtrees and occluders and checks what the visibility
 * manager shows, hides and draws in them. Elements and objects go in through the manager, which
 * places objects in a sector, a quadtree or the universe node. A pass then starts from the sector
 * holding the camera and walks through the doors in view. Results are read from the objects'
 * hidden flags and from the universe's list of sectors met on the walk. Sectors must be added
 * before the doors that join them, because a door stores their keys.
 */
#include "graphics/visibility/VisibilitySector.h"

#include <algorithm>

#include "engine/base/BIGopen.h"
#include "engine/base/MATH.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/visibility/VisibilityOccluder.h"
#include "graphics/visibility/VisibilityQuadtree.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "visibility_fixture.h"

namespace {

using namespace VisibilityManagement;
using vis_test::World;

// Sectors in a row along +y, each 10 deep, joined by doors; the camera looks along +y.
class Sectors : public World {
 protected:
  // The base set-up initialises the manager, so it runs before the root is fetched from it.
  void SetUp() override {
    World::SetUp();
    MATH_InitModule();
    archive_ = std::make_unique<BFManager>();
    archive_->BeforeLoading();
    manager_ = VisibilityManager::GetInstance();
    universe_ = manager_->GetRoot();
    PlaceCamera({0, 2, 0});
  }
  // The base shuts the manager down first, while the archive that holds the sector keys still
  // exists.
  void TearDown() override {
    World::TearDown();
    archive_.reset();
  }
  // The position goes to two places that must agree: the device camera, from which Pass takes the
  // culling planes, and the view matrix of the world.
  void PlaceCamera(const MATH_tdst_Vector_& at) {
    CAM_tdst_Camera_& c = device_.st_Camera;
    CAM_Engine_Init(&c);
    c.st_Matrix.T = at;
    c.f_Width = c.f_Height = 2.0f;
    CAM_Inverse(&c);
    SetView(at);
  }
  OBJ_tdst_GameObject_* AddSector(float y0, float y1) {
    OBJ_tdst_GameObject_* s = Element(VIS_Cul_SectoSector, {-10, y0, -5}, {10, y1, 5});
    // Doors name their sectors by key, so the archive has to map the key to this object's address.
    // keys_ keeps the same key for AddDoor to look up.
    archive_->AddAddressWithKey(nextKey_, reinterpret_cast<uintptr_t>(s));
    keys_[s] = nextKey_++;
    manager_->AddSector(s);
    return s;
  }
  // A door 4 x 4 in the plane y = at, joining two sectors.
  OBJ_tdst_GameObject_* AddDoor(float at, OBJ_tdst_GameObject_* first, OBJ_tdst_GameObject_* second,
                                uint32_t depthSecond = 4, float x = 0.0f) {
    // The box is 0.2 thick and centred on the plane, so it reaches 0.1 into the sector on each
    // side.
    OBJ_tdst_GameObject_* d = Element(VIS_Cul_SectoDoor, {x - 2, at - 0.1f, -2}, {x + 2, at + 0.1f, 2});
    VIS_tdst_SectoElement_& e = elements_[d];
    // Both sectors must already have been added: looking up an unknown one in keys_ would insert
    // it with key 0.
    e.ul_FirstSectorKey = keys_[first];
    e.ul_SecondSectorKey = keys_[second];
    e.ul_DepthSecond = depthSecond;
    manager_->AddDoor(d);
    return d;
  }
  OBJ_tdst_GameObject_* Thing(const MATH_tdst_Vector_& at, uint32_t ctl = OBJ_CtlFlag_Process,
                              uint8_t priority = 15, float half = 0.5f) {
    OBJ_tdst_GameObject_* o = Box(at, {half, half, half}, OBJ_IdFlag_Visual, ctl);
    // Set before the object is handed over. At 15 it is shown whenever the view contains it, so
    // tests using the default do not depend on distance or screen size.
    o->uc_Visibility = priority;
    manager_->AddObject(o);
    return o;
  }
  void Pass() {
    // One frame's update. The planes are refreshed from the camera first, replacing those the
    // fixture loaded, and the front plane test is switched off so that no occluder plane from
    // before cuts this pass.
    OBJ_UpdateCullingVars(&device_.st_Camera);
    OBJ_DisableFrontPlaneTest();
    manager_->UpdateVisibility(&device_, &world_);
  }
  // Counts how often the sector stands in the list the last pass left: 0 if the walk did not reach
  // it, 1 if it was updated, and one more for the sector holding the camera.
  size_t TimesSeen(OBJ_tdst_GameObject_* sectorObject) {
    NodeSector* s = universe_->FindSector(sectorObject);
    const auto& c = universe_->GetConstraints();
    return static_cast<size_t>(std::count(c.begin(), c.end(), s));
  }

  std::unique_ptr<BFManager> archive_;
  GDInterface device_;
  VisibilityManager* manager_ = nullptr;
  NodeUniverse* universe_ = nullptr;
  std::map<OBJ_tdst_GameObject_*, uint32_t> keys_;
  uint32_t nextKey_ = 0x1000;
};

TEST_F(Sectors, WalkThroughDoorsHonoursEachSidesDepth) {
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  OBJ_tdst_GameObject_* b = AddSector(10, 20);
  OBJ_tdst_GameObject_* c = AddSector(20, 30);
  AddDoor(10, a, b);
  AddDoor(20, b, c);
  OBJ_tdst_GameObject_* inA = Thing({0, 5, 0});
  OBJ_tdst_GameObject_* inB = Thing({0, 15, 0});
  OBJ_tdst_GameObject_* inC = Thing({0, 25, 0});
  Pass();
  EXPECT_NE(universe_->FindSector(b)->FindObject(inB), INVALID_INDEX);
  EXPECT_FALSE(Hidden(inA));
  EXPECT_FALSE(Hidden(inB));
  EXPECT_FALSE(Hidden(inC));
  // Depth 1 through the door into b: b is updated, nothing beyond it.
  for (auto& [object, element] : elements_)
    if (element.ul_Kind == VIS_Cul_SectoDoor && element.ul_SecondSectorKey == keys_[b])
      element.ul_DepthSecond = 1;
  // The depth was changed in the element itself, with no call to the manager, and this pass
  // already obeys it. inC has not moved and was shown before, so the shorter walk is what hides
  // it.
  Pass();
  EXPECT_FALSE(Hidden(inB));
  EXPECT_TRUE(Hidden(inC));
  EXPECT_EQ(TimesSeen(c), 0u);
}

TEST_F(Sectors, TwoRoutesAndDoorCyclesUpdateEachSectorOnce) {
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  OBJ_tdst_GameObject_* b = AddSector(10, 20);
  OBJ_tdst_GameObject_* c = AddSector(20, 30);
  AddDoor(10, a, b);
  AddDoor(20, b, c);
  // The keys make the link, not the position: this door stands at y = 10 although c begins at y =
  // 20.
  AddDoor(10, a, c, 4, 5.0f);  // a second route into c (and a cycle a-b-c-a)
  OBJ_tdst_GameObject_* inC = Thing({0, 25, 0});
  Pass();
  EXPECT_EQ(TimesSeen(a), 2u);  // once found as the camera's sector, once updated
  EXPECT_EQ(TimesSeen(b), 1u);
  EXPECT_EQ(TimesSeen(c), 1u);
  EXPECT_FALSE(Hidden(inC));
}

TEST_F(Sectors, DoorOutsideTheViewStopsTheWalk) {
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  OBJ_tdst_GameObject_* b = AddSector(-10, 0);  // behind the camera
  OBJ_tdst_GameObject_* door = AddDoor(0, a, b);
  OBJ_tdst_GameObject_* inB = Thing({0, -5, 0});
  // The camera stays inside a but is now 8 past the door and looking away from it.
  PlaceCamera({0, 8, 0});
  Pass();
  EXPECT_EQ(VIS_Opacity(door), -1.0f);
  EXPECT_TRUE(Hidden(inB));
  EXPECT_EQ(TimesSeen(b), 0u);
}

TEST_F(Sectors, CameraOutsideEverySectorHidesSectorObjectsOnly) {
  AddSector(0, 10);
  OBJ_tdst_GameObject_* inA = Thing({0, 5, 0});
  OBJ_tdst_GameObject_* free = Thing({0, 50, 0});
  PlaceCamera({0, -20, 0});
  Pass();
  // inA is 25 ahead of the camera and in its line of sight, but with no sector to start from
  // nothing updates it. The free object belongs to the universe node and needs no walk.
  EXPECT_TRUE(Hidden(inA));
  EXPECT_NE(universe_->FindObject(free), INVALID_INDEX);
  EXPECT_FALSE(Hidden(free));
  EXPECT_TRUE(universe_->GetConstraints().empty());
}

TEST_F(Sectors, MoverFollowsSectorsAndFallsBackToTheUniverse) {
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  OBJ_tdst_GameObject_* b = AddSector(10, 20);
  AddDoor(10, a, b);
  Pass();
  OBJ_tdst_GameObject_* mover = Thing({0, 5, 0}, OBJ_CtlFlag_Process | VIS_CtlFlag_Moving);
  EXPECT_EQ(manager_->GetSectorOfObject(mover), universe_->FindSector(a));
  // Moving changes only the matrix. The next pass notices the new position and transfers the
  // object from one sector's table to the other's.
  MoveTo(mover, {0, 15, 0});
  Pass();
  EXPECT_EQ(manager_->GetSectorOfObject(mover), universe_->FindSector(b));
  EXPECT_NE(universe_->FindSector(b)->FindObject(mover), INVALID_INDEX);
  EXPECT_EQ(universe_->FindSector(a)->FindObject(mover), INVALID_INDEX);
  MoveTo(mover, {0, 50, 0});
  Pass();
  EXPECT_EQ(manager_->GetSectorOfObject(mover), nullptr);
  EXPECT_NE(universe_->FindObject(mover), INVALID_INDEX);
  EXPECT_EQ(mover->uw_Status2 & OBJ_Status2_InSector, 0);
  manager_->RemoveObject(mover);
  EXPECT_TRUE(universe_->GetMovingObjects().empty());
}

TEST_F(Sectors, SectorOrDoorChangeReplacesEveryObject) {
  OBJ_tdst_GameObject_* early = Thing({0, 5, 0});
  EXPECT_NE(universe_->FindObject(early), INVALID_INDEX);
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  // Adding a sector leaves objects where they are and only marks the placement as out of date; the
  // next pass redoes it.
  EXPECT_EQ(universe_->IsCacheValid(), 0);
  Pass();
  EXPECT_EQ(universe_->IsCacheValid(), 1);
  EXPECT_NE(universe_->FindSector(a)->FindObject(early), INVALID_INDEX);
  EXPECT_EQ(universe_->FindObject(early), INVALID_INDEX);
  // An element object itself is never placed as an object.
  manager_->AddObject(a);
  EXPECT_EQ(universe_->FindObject(a), INVALID_INDEX);
  manager_->RemoveSectorizationElement(a);
  EXPECT_EQ(universe_->FindSector(a), nullptr);
  // No pass has run since the sector was removed, so the removal itself has put the object back in
  // the universe node.
  EXPECT_NE(universe_->FindObject(early), INVALID_INDEX);
}

TEST_F(Sectors, WithoutSectorsQuadtreesStayHidden) {
  OBJ_tdst_GameObject_* q = Element(VIS_Cul_SectoQuadtree, {-50, 0, -5}, {50, 100, 5});
  manager_->AddQuadtree(q);
  OBJ_tdst_GameObject_* held = Thing({0, 20, 0});
  ASSERT_NE(universe_->FindQuadtree(q)->FindObject(held), INVALID_INDEX);
  Pass();
  EXPECT_EQ(universe_->FindQuadtree(q)->IsEnabled(), 0);
  // The object is 18 ahead of the camera and in view, so it is hidden because its tree is
  // disabled.
  EXPECT_TRUE(Hidden(held));
}

TEST_F(Sectors, OnlySixteenOccludersApplyAndTheyHideWhatLiesBehind) {
  // The sector spans the camera at y = -30 as well as the objects. Without one the quadtree would
  // stay disabled and hide everything it holds.
  AddSector(-50, 100);
  OBJ_tdst_GameObject_* q = Element(VIS_Cul_SectoQuadtree, {-50, 0, -5}, {50, 100, 5});
  manager_->AddQuadtree(q);
  // Priority 0: the screen ratio decides, so objects smaller on screen than an occluder can be hidden.
  OBJ_tdst_GameObject_* behind = Thing({0, 30, 0}, OBJ_CtlFlag_Process, 0, 2.0f);
  OBJ_tdst_GameObject_* aside = Thing({40, 60, 0}, OBJ_CtlFlag_Process, 0, 4.0f);
  PlaceCamera({0, -30, 0});
  Pass();
  // Both are visible before any occluder exists, so what is hidden later is hidden by the
  // occluders.
  ASSERT_FALSE(Hidden(behind));
  ASSERT_FALSE(Hidden(aside));
  std::vector<OBJ_tdst_GameObject_*> occluders;
  // Twenty thin walls stand from y = 10 to about y = 14. Seen from y = -30, the first is 10 wide
  // to each side at distance 40, so its shadow reaches 15 at distance 60, covering behind, and
  // 22.5 at distance 90, short of aside, which begins at x = 36.
  for (int i = 0; i < 20; ++i) {
    OBJ_tdst_GameObject_* o =
        Element(VIS_Cul_SectoOccluder, {-10, 10.0f + i * 0.2f, -10}, {10, 10.1f + i * 0.2f, 10});
    manager_->AddOccluder(o);
    occluders.push_back(o);
  }
  PlaceCamera({0, -30, 0});
  Pass();
  int enabled = 0;
  for (NodeOccluder* o : universe_->GetOccluders()) enabled += o->IsEnabled();
  EXPECT_EQ(enabled, 16);
  EXPECT_TRUE(Hidden(behind));
  EXPECT_FALSE(Hidden(aside));
}

TEST_F(Sectors, AfterPassObjectsOfSectorsAreDrawnAfterAndNeverPileUp) {
  AddSector(0, 10);
  OBJ_tdst_GameObject_* late = Thing({0, 5, 0});
  // The flag is set after the object was placed and still takes effect, as the choice of pass is
  // made when drawing.
  late->ul_IdentityFlags |= VIS_IdFlag_AfterPass;
  for (int frame = 0; frame < 3; ++frame) {
    Pass();
    drawn_.clear();
    manager_->Render(&device_, &world_);
    EXPECT_TRUE(drawn_.empty());
    manager_->RenderAfter(&device_, &world_);
    // Comparing the whole list catches an entry left queued from an earlier frame, which would
    // make late appear twice in the second.
    EXPECT_EQ(drawn_, std::vector<OBJ_tdst_GameObject_*>{late}) << frame;
  }
}

TEST_F(Sectors, PlacementRulesDecideWhatSectorsTake) {
  struct Case {
    const char* what;
    uint32_t id, ctl;
    int valid;
  } cases[] = {
      {"static visual", OBJ_IdFlag_Visual, OBJ_CtlFlag_Process, 1},
      {"animated", OBJ_IdFlag_Visual | OBJ_IdFlag_Anim, OBJ_CtlFlag_Process, 0},
      {"animated but moving", OBJ_IdFlag_Anim, OBJ_CtlFlag_Process | VIS_CtlFlag_Moving, 1},
      {"generated", OBJ_IdFlag_Visual | OBJ_IdFlag_Generated, OBJ_CtlFlag_Process, 0},
      {"always visible", OBJ_IdFlag_Visual, OBJ_CtlFlag_Process | VIS_CtlFlag_AlwaysVisible, 0},
      {"no visual, no parts", 0, OBJ_CtlFlag_Process, 0},
  };
  // The answer needs no sector, just the object's own flags and parts. Moving outweighs animated,
  // and that case passes even without the visual flag.
  for (const Case& c : cases)
    EXPECT_EQ(NodeSector::IsObjectValid(Box({0, 5, 0}, {1, 1, 1}, c.id, c.ctl)), c.valid) << c.what;

  // A light is not placed in its sector; the first one flagged for it becomes the sector's light object.
  OBJ_tdst_GameObject_* a = AddSector(0, 10);
  Pass();
  OBJ_tdst_GameObject_* lamp = Box({0, 5, 0}, {1, 1, 1}, OBJ_IdFlag_Light, OBJ_CtlFlag_Process);
  GRO_tdst_Struct_ light{};
  light.ul_Flags = 0x40000;
  // Box points the object's extended parts at this member, so the light is attached through it,
  // before the manager looks at the lamp.
  Of(lamp)->extra.pst_Light = &light;
  manager_->AddObject(lamp);
  EXPECT_EQ(universe_->FindSector(a)->GetLightObject(), lamp);
  EXPECT_NE(universe_->FindObject(lamp), INVALID_INDEX);
  // An object overlapping a sector by 0.005 or less is not in it.
  EXPECT_EQ(universe_->FindSector(a)->IsInSector({-1, 9.9f, 4.98f}, {1, 10.1f, 5.0f}), 0);
  // The measure is shared volume: the box above overlaps by 2 x 0.1 x 0.02 = 0.004, this one by 2
  // x 1 x 1 = 2.
  EXPECT_EQ(universe_->FindSector(a)->IsInSector({-1, 9.0f, 4.0f}, {1, 10.1f, 5.0f}), 1);
}

TEST(DoorQuad, ThinnestAxisWithTiesOnZ) {
  MATH_tdst_Vector_ c[4];
  BuildQuad({0, 0, 0}, {1, 1, 3}, c);  // dx = dy < dz: z mid-plane
  for (const auto& p : c) EXPECT_EQ(p.z, 1.5f);
  // Here x is strictly the thinnest at 0.2, so all four corners lie on its middle, 0.1.
  BuildQuad({0, 0, 0}, {0.2f, 2, 3}, c);
  for (const auto& p : c) EXPECT_EQ(p.x, 0.1f);
  MATH_tdst_Vector_ n;
  QuadNormal(c, &n);
  // The sign depends on the order of the corners, so only the axis is checked.
  EXPECT_FLOAT_EQ(std::fabs(n.x), 1.0f);
}

}  // namespace
