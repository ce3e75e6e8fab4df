/*
 * Casts rays at small hand-built scenes and checks the object that comes back together with the
 * hit point, normal and face. The fixture parses collision objects from files made in memory,
 * wraps them in objects with bounding volumes and enters those in a table of candidates. A cast
 * returns the object and leaves the details in the world's st_RayCast, so they must be read before
 * the next cast. Most expected values are worked out by hand, while the mesh test compares against
 * a direct loop over the triangles. Rays against the volumes alone are tested apart, straight on
 * the table.
 */
#include "engine/physics/COLray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"
#include "tests/engine/physics/col_fixture.h"

namespace {

using col_test::Object;

// The status given to objects entered in the table as candidates for a ray.
constexpr uint32_t kLive = 0x40000u | OBJ_StFlag_Active;

// A candidate with a box volume around its collision objects, which it owns.
struct Thing {
  std::unique_ptr<Object> obj;
  OBJ_tdst_BoundingVolume_ bv{};
  // Takes over the collision objects. The box is given relative to the object's position: the
  // sphere placed at x = 10 below uses -2 to 2.
  Thing(std::vector<COL_tdst_Cob_*> cobs, MATH_tdst_Vector_ min, MATH_tdst_Vector_ max) {
    obj = std::make_unique<Object>(OBJ_IdFlag_ColMap);
    obj->o.ul_StatusAndControlFlags = kLive;
    bv.st_GMin = min;
    bv.st_GMax = max;
    obj->o.pst_BV = &bv;
    COL_tdst_ColMap_* map = COL_AllocColMap(&obj->o);
    // The array has room for eight entries, so a caller may pass at most eight collision objects.
    map->dpst_Cob = static_cast<COL_tdst_Cob_**>(_MEM_p_Alloc(8 * sizeof(COL_tdst_Cob_*), "test"));
    map->uc_NbCob = static_cast<uint8_t>(cobs.size());
    for (size_t i = 0; i < cobs.size(); ++i) {
      // The map is the one holder, so the record goes with it. The same collision object must not
      // be given to two Things.
      cobs[i]->uw_RefCount = 1;
      map->dpst_Cob[i] = cobs[i];
    }
  }
  OBJ_tdst_GameObject_* o() { return &obj->o; }
};

// Stores a sphere in the box record: the centre in the minimum, the radius in the maximum's x and
// a mark in its z. As a float the mark is a NaN, which no real box corner holds, and memcpy sets
// its bits without a numeric conversion.
void SetSphereBV(OBJ_tdst_BoundingVolume_* bv, MATH_tdst_Vector_ centre, float radius) {
  bv->st_GMin = centre;
  bv->st_GMax.x = radius;
  const uint32_t mark = 0xFFFFFFFFu;
  std::memcpy(&bv->st_GMax.z, &mark, 4);
}

class ColRay : public ::testing::Test {
 protected:
  void SetUp() override {
    LOA_gb_SpeedMode = 0;
    TAB_PFtable_Init(&table_, 8, 0.5f);
    std::memset(&world_, 0, sizeof world_);
    // The hooks are shared by all casts in the process, so each test starts with none set.
    COL_SetRayHooks(nullptr);
  }
  void TearDown() override {
    // The objects are destroyed here, while the table and the framework still exist.
    things_.clear();
    TAB_PFtable_Close(&table_);
  }
  COL_tdst_Cob_* Load(const tools::ColObjectDesc& d) {
    // The script form starts with a header the parser does not expect, so it is cut off first.
    const std::string f = tools::ColObjectFile(d, tools::DataForm::kScript).substr(tools::InFileHeader(1).size());
    return COL_pst_LoadCob(f.data(), static_cast<uint32_t>(f.size()));
  }
  // The type goes in twice, once for the collision object and once for its shape description, and
  // the two have to agree.
  COL_tdst_Cob_* Shape(uint8_t type, MATH_tdst_Vector_ a, MATH_tdst_Vector_ b, float radius = 1, float height = 1) {
    tools::ColObjectDesc d;
    d.type = type;
    d.shape.type = type;
    d.shape.a = {a.x, a.y, a.z};
    d.shape.b = {b.x, b.y, b.z};
    d.shape.radius = radius;
    d.shape.height = height;
    return Load(d);
  }
  // Things are held by pointer, so the returned reference and the address in the table stay valid
  // when the vector grows.
  Thing& Add(std::vector<COL_tdst_Cob_*> cobs, MATH_tdst_Vector_ min, MATH_tdst_Vector_ max) {
    things_.push_back(std::make_unique<Thing>(std::move(cobs), min, max));
    TAB_PFtable_AddElemWithDataAndResize(&table_, things_.back()->o(), 0);
    return *things_.back();
  }
  // Names the arguments the tests vary and leaves the others at zero or null. Passing free asks
  // for a free-line test, list for every object met up to maxCount, and crossed for the crossable
  // objects passed on the way. The directions used have length 1, so max is a plain distance.
  OBJ_tdst_GameObject_* Cast(const MATH_tdst_Vector_& o, const MATH_tdst_Vector_& d, float max, int32_t* free = nullptr,
                             int32_t bothSides = 0, OBJ_tdst_GameObject_** list = nullptr, uint32_t maxCount = 0,
                             uint32_t* count = nullptr, int32_t crossed = 0) {
    return COL_ColMap_RayCast(&world_, &caster_.o, &o, &d, max, 0, 0, 0, free, crossed, 0, 0, 0, 0, nullptr, 0, 0,
                              nullptr, bothSides, list, maxCount, count, &table_);
  }

  // Declared first and so destroyed last: the members below still release memory when they go.
  framework_test::FrameworkScope framework_;
  TAB_tdst_PFtable_ table_{};
  WOR_tdst_World_ world_;
  Object caster_;
  std::vector<std::unique_ptr<Thing>> things_;
};

// A bumpy 24 x 24 mesh (1,152 triangles) under random rays, with and without its OK3 partition and under
// a rotated, scaled placement: every cast meets the nearest front-facing triangle that a brute-force test
// of every triangle finds.
TEST_F(ColRay, MeshCastsMatchABruteForceTestOfEveryTriangle) {
  tools::ColObjectDesc d = col_test::Grid(24, 24, 24.0f, 24.0f);
  // The fixed seed makes the run repeatable, so the ray number in a failure message leads back to
  // the same ray.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> bump(-0.8f, 0.8f);
  for (auto& p : d.points) p.z = bump(rng);
  COL_tdst_Cob_* cob = Load(d);
  ASSERT_NE(cob, nullptr);
  Thing& t = Add({cob}, {-1, -1, -2}, {25, 25, 2});
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);

  for (int placement = 0; placement < 2; ++placement) {
    MATH_tdst_Matrix_& m = t.obj->m;
    MATH_SetIdentityMatrix(&m);
    if (placement == 1) {
      // A quarter turn about Z with scale 2 on every axis, moved to (3, 4, 5).
      m.I = {0, 1, 0};
      m.J = {-1, 0, 0};
      m.K = {0, 0, 1};
      m.Sx = m.Sy = m.Sz = 2.0f;
      m.lType |= MATH_Ci_Rotation | MATH_Ci_Scale;
      // After the quarter turn the mesh lies at x from -24 to 0 and y from 0 to 24 around its
      // position. The first box, from -1 to 25, would miss nearly all of that and the mesh would
      // be skipped unseen.
      t.bv.st_GMin = {-60, -10, -10};
      t.bv.st_GMax = {10, 60, 10};
    }
    m.T = {3, 4, 5};
    MATH_SetTranslationType(&m);
    MATH_tdst_Matrix_ frame = m;
    // The expected hits ignore the scale: local point (24, 0, 0) belongs at (3, 28, 5), not at (3,
    // 52, 5). A cast that scaled the mesh would disagree with the brute-force result.
    MATH_ClearScale(&frame);
    MATH_tdst_Matrix_ inverse;
    MATH_InvertMatrix(&inverse, &frame);
    // The pass without a partition has to come first, because the second pass builds one on the
    // same mesh.
    for (int ok3 = 0; ok3 < 2; ++ok3) {
      if (ok3 == 1) COL_OK3_BuildMesh(cob, 0);
      ASSERT_EQ(mesh->pst_OK3 != nullptr, ok3 == 1);
      // The mesh covers 0 to 24, so starting points from -2 to 26 also give rays that pass beside
      // it.
      std::uniform_real_distribution<float> across(-2.0f, 26.0f), turn(-1.0f, 1.0f);
      int hits = 0;
      for (int r = 0; r < 300; ++r) {
        MATH_tdst_Vector_ lo{across(rng), across(rng), 6.0f * turn(rng)};
        // The z part runs from -1.5 to 0.5 before scaling to length 1, so most rays point down at
        // the front of the triangles.
        MATH_tdst_Vector_ ld{turn(rng), turn(rng), turn(rng) - 0.5f};
        const float n = std::sqrt(ld.x * ld.x + ld.y * ld.y + ld.z * ld.z);
        ld = {ld.x / n, ld.y / n, ld.z / n};
        // Some rays straight down, along no other axis.
        if (r % 10 == 0) ld = {0, 0, -1};
        // Brute force in the mesh's space.
        float best = 40.0f;
        // Stays -1 when no triangle is met, in which case the cast has to return null. The
        // starting distance of 40 equals the range given to Cast.
        int bestFace = -1;
        for (uint32_t f = 0; f < mesh->dst_Element[0].uw_NbTriangles; ++f) {
          const auto& tri = mesh->dst_Element[0].dst_Triangle[f];
          const auto& fn = mesh->dst_FaceNormal[f];
          // A positive product means that the ray runs with the normal and would come through the
          // back, which a one-sided cast ignores.
          if (fn.x * ld.x + fn.y * ld.y + fn.z * ld.z > 0.0f) continue;
          float dist;
          if (INT_FullRayTriangle(&lo, &ld, &mesh->dst_Point[tri.auw_Point[0]], &mesh->dst_Point[tri.auw_Point[1]],
                                  &mesh->dst_Point[tri.auw_Point[2]], &dist, nullptr, 0) != 0 &&
              dist < best) {
            best = dist;
            bestFace = static_cast<int>(f);
          }
        }
        MATH_tdst_Vector_ wo, wd;
        MATH_TransformVertex(&wo, &frame, &lo);
        MATH_TransformVector(&wd, &frame, &ld);
        OBJ_tdst_GameObject_* hit = Cast(wo, wd, 40.0f);
        SCOPED_TRACE(testing::Message() << "placement " << placement << " ok3 " << ok3 << " ray " << r);
        ASSERT_EQ(hit != nullptr, bestFace >= 0);
        if (hit == nullptr) continue;
        ++hits;
        EXPECT_EQ(hit, t.o());
        EXPECT_EQ(world_.st_RayCast.l_Face, bestFace);
        EXPECT_EQ(world_.st_RayCast.l_Element, 0);
        MATH_tdst_Vector_ expect{lo.x + ld.x * best, lo.y + ld.y * best, lo.z + ld.z * best}, world;
        MATH_TransformVertex(&world, &frame, &expect);
        EXPECT_NEAR(world_.st_RayCast.st_HitPoint.x, world.x, 1e-3f);
        EXPECT_NEAR(world_.st_RayCast.st_HitPoint.z, world.z, 1e-3f);
      }
      // Guards against a test that passes because nearly every ray missed.
      EXPECT_GT(hits, 50);
      if (ok3 == 1) {
        // The casts walked the partition through its runs of boxes and of triangles, which go when the boxes
        // change.
        ASSERT_GT(mesh->pst_OK3->ul_NbBoxes, COL_Cul_OK3_GroupSize);
        EXPECT_NE(mesh->pst_OK3->dst_Group, nullptr);
        EXPECT_NE(mesh->pst_OK3->dst_TriangleRun, nullptr);
        // The runs describe the boxes as they were. Kept after the boxes are rearranged, they
        // would send a later cast to the wrong ones.
        COL_OK3_Optimize(mesh->pst_OK3, mesh, 1);
        EXPECT_EQ(mesh->pst_OK3->dst_Group, nullptr);
        EXPECT_EQ(mesh->pst_OK3->dst_TriangleRun, nullptr);
      }
    }
    COL_FreeOK3(mesh->pst_OK3);
    // Cleared so that the next placement starts without a partition and no cast follows the freed
    // one.
    mesh->pst_OK3 = nullptr;
  }
}

TEST_F(ColRay, BackFacesFreeLinesListsAndCrossedObjects) {
  // A wall facing -X at x = 5 (two triangles) and a sphere object at x = 10.
  tools::ColObjectDesc wall;
  wall.type = 5;
  wall.points = {{5, -1, -1}, {5, 1, -1}, {5, 1, 1}, {5, -1, 1}};
  tools::ColElement e;
  // The point order sets the facing. For 0, 2, 1 the edges are (0, 2, 2) and (0, 2, 0), whose
  // cross product is (-4, 0, 0), so the front looks towards -X.
  e.triangles = {{{0, 2, 1}, {-1, -1, -1}}, {{0, 3, 2}, {-1, -1, -1}}};
  wall.elements = {e};
  Thing& w = Add({Load(wall)}, {4, -2, -2}, {6, 2, 2});
  Thing& s = Add({Shape(COL_C_Zone_Sphere, {0, 0, 0}, {0, 0, 0}, 1.0f)}, {-2, -2, -2}, {2, 2, 2});
  s.obj->m.T = {10, 0, 0};
  const MATH_tdst_Vector_ east{1, 0, 0}, west{-1, 0, 0};

  EXPECT_EQ(Cast({0, 0, 0}, east, 20), w.o());
  EXPECT_FLOAT_EQ(world_.st_RayCast.st_HitNormal.x, -1.0f);
  // From behind the wall passes unless both sides count.
  EXPECT_EQ(Cast({8, 0, 0}, west, 20), nullptr);
  EXPECT_EQ(Cast({8, 0, 0}, west, 20, nullptr, 1), w.o());

  // Starts at neither 0 nor 1, so both results below must have been written by the cast.
  int32_t free = 7;
  EXPECT_EQ(Cast({0, 0, 0}, east, 20, &free), nullptr);
  EXPECT_EQ(free, 0);
  // A shape never blocks a free line: the sphere's object comes back with the line still free.
  EXPECT_EQ(Cast({20, 0, 0}, west, 12, &free), s.o());
  // From x = 20 a range of 12 ends at x = 8, short of the wall at 5. The sphere's near side at 11
  // is the one thing met.
  EXPECT_EQ(free, 1);
  EXPECT_EQ(world_.st_RayCast.l_Face, -1);
  EXPECT_FLOAT_EQ(world_.st_RayCast.st_HitPoint.x, 11.0f);

  // List mode: the wall's two triangles list it once, then the sphere; the cast stops at maxCount.
  OBJ_tdst_GameObject_* list[4] = {};
  // A wrong starting value again, to show that the cast sets the count itself.
  uint32_t count = 9;
  EXPECT_EQ(Cast({0, 0.0f, 0.0f}, east, 20, nullptr, 0, list, 4, &count), s.o());
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(list[0], w.o());
  EXPECT_EQ(list[1], s.o());
  EXPECT_EQ(Cast({0, 0, 0}, east, 20, nullptr, 0, list, 1, &count), w.o());
  EXPECT_EQ(count, 1u);

  // Crossed mode lists crossable objects without testing them; past 16 the last one is replaced.
  w.obj->o.ul_StatusAndControlFlags |= 0x1000000u;
  // The wall is noted as crossed and does not stop the ray, so the sphere behind it is the result.
  EXPECT_EQ(Cast({0, 0, 0}, east, 20, nullptr, 0, nullptr, 0, nullptr, 1), s.o());
  EXPECT_EQ(world_.st_RayCast.ul_NbCrossed, 1u);
  EXPECT_EQ(world_.st_RayCast.apst_Crossed[0], w.o());
  for (int i = 0; i < 17; ++i) TAB_PFtable_AddElemWithDataAndResize(&table_, w.o(), 0);
  // Sized once and never grown, since the table keeps the objects' addresses.
  std::vector<Object> extra(17);
  std::vector<OBJ_tdst_BoundingVolume_> boxes(17);
  for (int i = 0; i < 17; ++i) {
    extra[i].o.ul_StatusAndControlFlags = kLive | 0x1000000u;
    boxes[i].st_GMin = {1, -1, -1};
    boxes[i].st_GMax = {2, 1, 1};
    extra[i].o.pst_BV = &boxes[i];
    TAB_PFtable_AddElemWithDataAndResize(&table_, &extra[i].o, 0);
  }
  Cast({0, 0, 0}, east, 20, nullptr, 0, nullptr, 0, nullptr, 1);
  // The seventeen extras alone are more than the list holds. The count stops at 16 and the last
  // place ends with the object added last.
  EXPECT_EQ(world_.st_RayCast.ul_NbCrossed, 16u);
  EXPECT_EQ(world_.st_RayCast.apst_Crossed[15], &extra[16].o);
  // The boxes are declared after the objects and so are destroyed first. Clearing the pointers
  // keeps the objects from referring to them as they go.
  for (auto& x : extra) x.o.pst_BV = nullptr;
}

TEST_F(ColRay, ShapesGiveTheirFaceNormalsAndAnInsideOriginWinsAtOnce) {
  // A box collision object turned a quarter about Z: its local X face looks along world Y.
  Thing& b = Add({Shape(COL_C_Zone_Box, {1, 1, 1}, {-1, -1, -1})}, {-3, -3, -3}, {3, 3, 3});
  // Local X becomes world Y here. The ray along Y meets the local face with normal (-1, 0, 0),
  // which must come back as (0, -1, 0); a normal left in local space would fail.
  b.obj->m.I = {0, 1, 0};
  b.obj->m.J = {-1, 0, 0};
  b.obj->m.lType |= MATH_Ci_Rotation;
  EXPECT_EQ(Cast({0, -5, 0}, {0, 1, 0}, 20), b.o());
  EXPECT_NEAR(world_.st_RayCast.st_HitPoint.y, -1.0f, 1e-5f);
  EXPECT_NEAR(world_.st_RayCast.st_HitNormal.y, -1.0f, 1e-5f);
  Thing& c = Add({Shape(COL_C_Zone_Cylinder, {0, 0, 0}, {0, 0, 0}, 1.0f, 2.0f)}, {-2, -2, -3}, {2, 2, 3});
  // The cylinder has radius 1 around y = 5, so a ray coming down from y = 10 meets its side at y =
  // 6.
  c.obj->m.T = {0, 5, 0};
  EXPECT_EQ(Cast({0, 10, 0}, {0, -1, 0}, 20), c.o());
  EXPECT_NEAR(world_.st_RayCast.st_HitPoint.y, 6.0f, 1e-4f);
  EXPECT_NEAR(world_.st_RayCast.st_HitNormal.y, 1.0f, 1e-5f);
  // From inside the box, the box is met at distance -1 and nothing later replaces it.
  EXPECT_EQ(Cast({0, 0, 0}, {0, 1, 0}, 20), b.o());
  // The hit point is the ray's origin, not the origin moved by the distance of -1, which would
  // give y = -1. The cylinder further along the same ray must not replace this hit.
  EXPECT_FLOAT_EQ(world_.st_RayCast.st_HitPoint.y, 0.0f);
}

TEST_F(ColRay, BoundingVolumeRaysTakeTheNearestAndIgnoreAnOriginInside) {
  Object near, far, around;
  OBJ_tdst_BoundingVolume_ nbv{}, fbv{}, abv{};
  nbv.st_GMin = {-1, -1, -1};
  nbv.st_GMax = {1, 1, 1};
  SetSphereBV(&fbv, {0, 0, 0}, 1.0f);
  SetSphereBV(&abv, {0, 0, 0}, 50.0f);
  near.m.T = {5, 0, 0};
  far.m.T = {10, 0, 0};
  // The nearest object is added last, so a search that stopped at the first volume met would
  // return the wrong one.
  for (auto [o, bv] : {std::pair{&far, &fbv}, std::pair{&around, &abv}, std::pair{&near, &nbv}}) {
    o->o.pst_BV = bv;
    o->o.ul_StatusAndControlFlags = kLive;
    TAB_PFtable_AddElemWithDataAndResize(&table_, &o->o, 0);
  }
  const MATH_tdst_Vector_ origin{0, 0, 0}, east{1, 0, 0};
  EXPECT_EQ(COL_RayBV(&table_, &origin, &east, 100, 0, 0, 0, 1, nullptr), &near.o);
  // The near box begins at x = 4, beyond the range of 3. The sphere of radius 50 contains the
  // origin and must not be returned in its place.
  EXPECT_EQ(COL_RayBV(&table_, &origin, &east, 3, 0, 0, 0, 1, nullptr), nullptr);
  // Marks the near object as crossable. With the argument before the last at 1 it is skipped and
  // the far one is found; with 0 it counts again.
  near.o.ul_StatusAndControlFlags |= 0x1000000u;
  EXPECT_EQ(COL_RayBV(&table_, &origin, &east, 100, 0, 0, 0, 1, nullptr), &far.o);
  EXPECT_EQ(COL_RayBV(&table_, &origin, &east, 100, 0, 0, 0, 0, nullptr), &near.o);
  // The volumes are locals of this test, so the objects let go of them before they are destroyed.
  for (Object* o : {&near, &far, &around}) o->o.pst_BV = nullptr;

  // A cylinder volume: an origin within its radius meets it whatever the height.
  Object cyl;
  OBJ_tdst_BoundingVolume_ cbv{};
  cbv.st_GMax = {1, 1, 0};
  // A different mark from the sphere's, also a NaN as a float, tells the ray code to read the
  // record as a cylinder.
  const uint32_t mark = 0xFFFFFFFEu;
  std::memcpy(&cbv.st_GMax.z, &mark, 4);
  cyl.o.pst_BV = &cbv;
  // The origin is 0.5 from the axis, inside the radius of 1, and far above the volume with the ray
  // leading further up. It still counts as a meeting.
  const MATH_tdst_Vector_ high{0.5f, 0, 100}, up{0, 0, 1};
  EXPECT_NE(COL_RayCylinderBV(&high, &up, &cyl.o, 1.0f), 0);
  cyl.o.pst_BV = nullptr;
}

}  // namespace
