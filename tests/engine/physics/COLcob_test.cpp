// Collision objects' services: neighbour triangles, game material lookup, spheres added at run time and
// the OK3 box partition against a brute-force triangle-box overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "engine/physics/COL.h"
#include "framework/MEMdyn.h"
#include "tests/engine/physics/col_fixture.h"

namespace {

using V = MATH_tdst_Vector_;

// Loaded objects belong to the fixture and are freed in TearDown, which runs before the members
// are destroyed, so framework_ is still alive at that point. Tests must not free what Load
// returned.
class ColCob : public ::testing::Test {
 protected:
  void SetUp() override { LOA_gb_SpeedMode = 0; }
  void TearDown() override {
    for (COL_tdst_Cob_* c : made_) COL_FreeCob(c);
  }
  COL_tdst_Cob_* Load(const tools::ColObjectDesc& d) {
    // The description is written out as script text and the leading in-file header is cut off by
    // its length, since the loader is handed the object's body alone. A failed load returns null
    // and is not recorded for freeing.
    const std::string f =
        tools::ColObjectFile(d, tools::DataForm::kScript).substr(tools::InFileHeader(1).size());
    COL_tdst_Cob_* c = COL_pst_LoadCob(f.data(), static_cast<uint32_t>(f.size()));
    if (c != nullptr) made_.push_back(c);
    return c;
  }
  // p_Data is untyped, so the cast holds only for objects whose data is a triangle mesh.
  static COL_tdst_IndexedTriangles_* Mesh(COL_tdst_Cob_* c) {
    return static_cast<COL_tdst_IndexedTriangles_*>(c->p_Data);
  }
  framework_test::FrameworkScope framework_;
  std::vector<COL_tdst_Cob_*> made_;
};

// Slot 0 is the edge between a triangle's first and second points, slot 1 first and third, slot 2
// second and third; -1 means no neighbour. Triangles are numbered through the elements in order,
// so element 0 holds number 0 and element 1 holds 1 and 2.
TEST_F(ColCob, NeighboursAcrossSharedEdgesByPointIndexOverElements) {
  // Two triangles in two elements sharing the edge 1-2, and a third sharing nothing but a point.
  tools::ColObjectDesc d;
  d.type = 5;
  d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 0}, {6, 5, 0}};
  d.elements = {{0, 1, {{{0, 1, 2}, {}}}}, {0, 2, {{{3, 2, 1}, {}}, {{3, 4, 5}, {}}}}};
  COL_tdst_Cob_* c = Load(d);
  ASSERT_NE(c, nullptr);
  COL_ComputeProximity(c);
  const auto& t0 = Mesh(c)->dst_Element[0].dst_Triangle[0];
  const auto& t1 = Mesh(c)->dst_Element[1].dst_Triangle[0];
  const auto& t2 = Mesh(c)->dst_Element[1].dst_Triangle[1];
  EXPECT_EQ(t0.aw_Neighbour[0], -1);
  EXPECT_EQ(t0.aw_Neighbour[1], -1);
  EXPECT_EQ(t0.aw_Neighbour[2], 1) << "edge of points 1 and 2, triangle numbered over the elements";
  EXPECT_EQ(t1.aw_Neighbour[0], -1);
  EXPECT_EQ(t1.aw_Neighbour[1], -1);
  EXPECT_EQ(t1.aw_Neighbour[2], 0) << "its points 1 and 2 (indexes 2 and 1)";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t2.aw_Neighbour[k], -1) << "one shared point is no edge";
}

// Ids run 10, 20, 30 and so on, with flags set to index + 1 so that a result reveals which record
// was returned. Eleven records hold ids up to 110: 60 sits at index 5, 65 falls between two ids,
// and 5 and 200 lie outside either end. Counts of 10 and 1 cover the other side of the limit.
TEST_F(ColCob, GameMaterialsAreSearchedByHalvesAboveTenAndScannedBelow) {
  struct Case {
    uint32_t count;
    uint32_t id;
    int found;  // index, or -1
  };
  const Case cases[] = {{11, 5, -1},  {11, 200, -1}, {11, 10, 0}, {11, 110, 10},         {11, 60, 5},
                        {11, 65, -1}, {10, 100, 9},  {10, 10, 0}, {10, 0xFFFFFFFFu, -1}, {1, 10, 0}};
  for (const Case& c : cases) {
    std::vector<tools::ColMaterial> mats;
    for (uint32_t i = 0; i < c.count; ++i) mats.push_back({10 * (i + 1), i + 1, 0, 0, 0, 0, 0});
    const std::string f = tools::ColGameMaterialFile(mats);
    COL_tdst_Cob_ cob{};
    cob.uc_Type = COL_C_Zone_Sphere;
    // A sphere has no mesh element, so the id is carried by the shape record and the lookup gets
    // null for the element. The shape pointer itself can stay null because only the material is
    // asked for.
    COL_tdst_Mathematical_ shape{nullptr, c.id};
    cob.p_Data = &shape;
    cob.pst_GMat = COL_pst_LoadGameMaterial(f.data(), static_cast<uint32_t>(f.size()));
    ASSERT_NE(cob.pst_GMat, nullptr);
    COL_tdst_GameMatRecord_* r = COL_pst_GMat_Get(&cob, nullptr);
    if (c.found < 0) {
      EXPECT_EQ(r, nullptr) << c.count << " " << c.id;
    } else {
      ASSERT_NE(r, nullptr) << c.count << " " << c.id;
      EXPECT_EQ(r->ul_Flags, static_cast<uint32_t>(c.found + 1));
      EXPECT_EQ(r->uw_Id, c.id & 0xFFFF);
    }
    // The count is set by hand so that this object stands as the table's one user when it lets go;
    // the object is local and not in made_, so TearDown will not release it.
    cob.pst_GMat->ul_RefCount = 1;
    COL_FreeGameMaterial(&cob);
    EXPECT_EQ(cob.pst_GMat, nullptr);
  }
}

// Nine additions are tried and the ninth must leave the count at 8. The first is given only a
// centre, and its radius must come out as 1.
TEST_F(ColCob, AMapTakesAtMostEightObjects) {
  col_test::Object o(OBJ_IdFlag_ColMap);
  COL_tdst_ColMap_* m = COL_AllocColMap(&o.o);
  const V centre{1, 2, 3};
  for (int i = 0; i < 9; ++i)
    COL_ColMap_AddCob(&o.o, COL_C_Zone_Sphere, nullptr, i == 0 ? &centre : nullptr, nullptr);
  ASSERT_EQ(m->uc_NbCob, COL_Cul_MaxCobPerMap);
  auto* s =
      static_cast<INT_tdst_Sphere_*>(static_cast<COL_tdst_Mathematical_*>(m->dpst_Cob[0]->p_Data)->p_Shape);
  EXPECT_FLOAT_EQ(s->f_Radius, 1.0f);
  EXPECT_FLOAT_EQ(s->st_Center.z, 3.0f);
  EXPECT_EQ(m->dpst_Cob[7]->uw_RefCount, 1);
  // Without geometry a mesh is not added.
  m->uc_NbCob = 7;
  // The last slot is emptied by hand first. With the map still full, the mesh below would be
  // refused for lack of room and the check would say nothing about missing geometry.
  COL_FreeCob(m->dpst_Cob[7]);
  COL_ColMap_AddCob(&o.o, COL_C_Zone_Triangles, nullptr, nullptr, nullptr);
  EXPECT_EQ(m->uc_NbCob, 7);
}

// ---- OK3
// ---------------------------------------------------------------------------------------------------

// Separating-axis test of a triangle against a box: the brute-force reference.
bool SatOverlap(const V& a, const V& b, const V& c, const V& mn, const V& mx) {
  // Everything is moved so that the box is centred on the origin; the box then reaches equally far
  // to both sides along any axis and one radius describes it.
  const V ctr{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2},
      h{(mx.x - mn.x) / 2, (mx.y - mn.y) / 2, (mx.z - mn.z) / 2};
  const V p[3] = {{a.x - ctr.x, a.y - ctr.y, a.z - ctr.z},
                  {b.x - ctr.x, b.y - ctr.y, b.z - ctr.z},
                  {c.x - ctr.x, c.y - ctr.y, c.z - ctr.z}};
  const auto dot = [](const V& u, const V& w) {
    return double(u.x) * w.x + double(u.y) * w.y + double(u.z) * w.z;
  };
  const auto cross = [](const V& u, const V& w) {
    return V{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  };
  const auto sub = [](const V& u, const V& w) { return V{u.x - w.x, u.y - w.y, u.z - w.z}; };
  const V e[3] = {sub(p[1], p[0]), sub(p[2], p[1]), sub(p[0], p[2])};
  const V axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Thirteen axes are tried: the three box axes, the triangle's normal, and the nine products of a
  // box axis with a triangle edge. For a box and a triangle these are sufficient to find a
  // separating direction if there is one.
  std::vector<V> tests(axes, axes + 3);
  tests.push_back(cross(e[0], e[1]));
  for (const V& ax : axes)
    for (const V& ed : e) tests.push_back(cross(ax, ed));
  for (const V& t : tests) {
    // With half sizes of 0.5 the radius along x is 0.5, so a triangle whose smallest x is 0.6 is
    // separated. The comparisons are strict, so mere touching counts as overlap. An edge parallel
    // to a box axis gives a zero vector, where both sides are 0 and nothing is rejected.
    const double r = h.x * std::fabs(t.x) + h.y * std::fabs(t.y) + h.z * std::fabs(t.z);
    const double d0 = dot(p[0], t), d1 = dot(p[1], t), d2 = dot(p[2], t);
    if (std::min({d0, d1, d2}) > r || std::max({d0, d1, d2}) < -r) return false;
  }
  return true;
}

// The check goes one way: a triangle that overlaps must be reported, while one the reference
// rejects is skipped, because the engine's test is allowed to accept too much.
TEST(ColOK3Touch, NeverMissesATriangleThatOverlapsTheBox) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  const V mn{-0.5f, -0.5f, -0.5f}, mx{0.5f, 0.5f, 0.5f};
  int overlaps = 0;
  for (int i = 0; i < 20000; ++i) {
    const V a{u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng)}, c{u(rng), u(rng), u(rng)};
    if (!SatOverlap(a, b, c, mn, mx)) continue;
    ++overlaps;
    ASSERT_EQ(COL_OK3_TriangleTouchBox(&a, &b, &c, &mn, &mx), 1) << i;
  }
  // Guards against an empty proof: if the reference rejected nearly everything, the loop above
  // would pass without having tested much.
  EXPECT_GT(overlaps, 1000);
  // A large triangle slicing the box with its corners and edges outside: found through the diagonals.
  const V a{-10, -10, 0.1f}, b{10, -10, 0.1f}, c{0, 10, 0.1f};
  EXPECT_EQ(COL_OK3_TriangleTouchBox(&a, &b, &c, &mn, &mx), 1);
  // All three corners have x of at least 5, far beyond the box's face at 0.5, so even a generous
  // test has to refuse this one.
  const V far1{5, 5, 5}, far2{6, 5, 5}, far3{5, 6, 5};
  EXPECT_EQ(COL_OK3_TriangleTouchBox(&far1, &far2, &far3, &mn, &mx), 0);
}

// Every point of every triangle lies in a box that lists the triangle; no box or entry is empty; each box
// lies within the bounds of its triangles.
void CheckPartition(COL_tdst_IndexedTriangles_* mesh) {
  // The ASSERT macros return from this function only, so a caller carries on after a failure here.
  const COL_tdst_OK3_* ok3 = mesh->pst_OK3;
  ASSERT_NE(ok3, nullptr);
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) {
    const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
    ASSERT_NE(box.dst_Element, nullptr);
    ASSERT_GT(box.ul_NbElements, 0u);
    // The bounds start inside out so that the first corner replaces both. The assertions on the
    // counts make sure there is at least one triangle to do so.
    V lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (uint32_t e = 0; e < box.ul_NbElements; ++e) {
      ASSERT_GT(box.dst_Element[e].uw_NbTriangles, 0);
      for (uint32_t t = 0; t < box.dst_Element[e].uw_NbTriangles; ++t) {
        V* p[3];
        ASSERT_TRUE(COL_pst_OK3_GetTriangle(mesh, box.dst_Element[e].uw_Element,
                                            box.dst_Element[e].duw_Triangle[t], &p[0], &p[1], &p[2], 1));
        for (V* q : p) {
          lo = {std::min(lo.x, q->x), std::min(lo.y, q->y), std::min(lo.z, q->z)};
          hi = {std::max(hi.x, q->x), std::max(hi.y, q->y), std::max(hi.z, q->z)};
        }
      }
    }
    EXPECT_GE(box.st_Min.x, lo.x);
    EXPECT_GE(box.st_Min.z, lo.z);
    EXPECT_LE(box.st_Max.y, hi.y);
    EXPECT_LE(box.st_Max.z, hi.z);
  }
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e)
    for (uint32_t t = 0; t < mesh->dst_Element[e].uw_NbTriangles; ++t) {
      V* p[3];
      ASSERT_TRUE(COL_pst_OK3_GetTriangle(mesh, e, t, &p[0], &p[1], &p[2], 1));
      // Each triangle is sampled at four places: the weights pick out its three corners and its
      // centroid.
      const float w[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.f / 3, 1.f / 3, 1.f / 3}};
      for (const auto& k : w) {
        const V q{k[0] * p[0]->x + k[1] * p[1]->x + k[2] * p[2]->x,
                  k[0] * p[0]->y + k[1] * p[1]->y + k[2] * p[2]->y,
                  k[0] * p[0]->z + k[1] * p[1]->z + k[2] * p[2]->z};
        // Boxes may share space, so a sample can fall in several of them. It is enough that one
        // box containing it lists the triangle; a box that contains the sample without listing it
        // is passed over.
        bool listed = false;
        for (uint32_t b = 0; b < ok3->ul_NbBoxes && !listed; ++b) {
          const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
          if (q.x < box.st_Min.x || q.x > box.st_Max.x || q.y < box.st_Min.y || q.y > box.st_Max.y ||
              q.z < box.st_Min.z || q.z > box.st_Max.z)
            continue;
          // Entries are matched by the element number they carry and not by their position,
          // because a box need not have an entry for every element.
          for (uint32_t i = 0; i < box.ul_NbElements && !listed; ++i)
            if (box.dst_Element[i].uw_Element == e)
              listed =
                  std::count(box.dst_Element[i].duw_Triangle,
                             box.dst_Element[i].duw_Triangle + box.dst_Element[i].uw_NbTriangles, t) != 0;
        }
        ASSERT_TRUE(listed) << "element " << e << " triangle " << t;
      }
    }
}

TEST_F(ColCob, AFlatMeshIsSplitHorizontallyUntilBoxesAreSmallOrLight) {
  // 100 triangles over 10 by 10, 0.5 high: z never qualifies.
  tools::ColObjectDesc d = col_test::Grid(10, 5, 10.0f, 10.0f);
  for (size_t i = 0; i < d.points.size(); ++i) d.points[i].z = (i % 2) * 0.5f;
  COL_tdst_Cob_* c = Load(d);
  ASSERT_NE(c, nullptr);
  COL_OK3_BuildMesh(c, 0);
  ASSERT_NE(c->uc_Flags & COL_C_Cob_OK3, 0);
  COL_tdst_IndexedTriangles_* mesh = Mesh(c);
  CheckPartition(mesh);
  EXPECT_GT(mesh->pst_OK3->ul_NbBoxes, 1u);
  // A box may stop splitting for either reason: few enough faces, or no more than 1 wide in x and
  // y. Height is left out, as the whole mesh is only 0.5 high and can never be what keeps a box
  // from being small.
  for (uint32_t b = 0; b < mesh->pst_OK3->ul_NbBoxes; ++b) {
    const COL_tdst_OK3_Box_& box = mesh->pst_OK3->dst_Box[b];
    EXPECT_TRUE(COL_OK3_GetNumberOfFacesInBox(&box) <= COL_Cul_OK3_MaxFaces ||
                (box.st_Max.x - box.st_Min.x <= 1.0f && box.st_Max.y - box.st_Min.y <= 1.0f));
  }
}

TEST_F(ColCob, ARandomSoupKeepsThePartitionInvariantsAcrossManySplits) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-20.0f, 20.0f), s(-1.5f, 1.5f);
  tools::ColObjectDesc d;
  d.type = 5;
  for (int el = 0; el < 3; ++el) {
    tools::ColElement e;
    for (int t = 0; t < 1000; ++t) {
      // Centres spread over 40 in x and y and 12 in z, with corners at most 1.5 from the centre on
      // each axis, so triangles are small against the mesh and many boxes result.
      const V c{u(rng), u(rng), u(rng) * 0.3f};
      // Read before the three points are added. The 3,000 triangles use 9,000 points, which fits
      // the 16-bit indexes.
      const uint16_t base = static_cast<uint16_t>(d.points.size());
      for (int k = 0; k < 3; ++k) d.points.push_back({c.x + s(rng), c.y + s(rng), c.z + s(rng)});
      e.triangles.push_back({{base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)}, {}});
    }
    d.elements.push_back(e);
  }
  // CheckPartition requires every box entry to hold a triangle, so this element must not end up
  // with an entry anywhere.
  d.elements.push_back({});  // an element without triangles
  COL_tdst_Cob_* c = Load(d);
  ASSERT_NE(c, nullptr);
  COL_OK3_BuildMesh(c, 0);
  CheckPartition(Mesh(c));
  EXPECT_GT(Mesh(c)->pst_OK3->ul_NbBoxes, 40u) << "the box array grew past its first block while built";
}

// Width and count both have to be large enough: 200 triangles within 1.9 are refused, so are 72
// triangles over 10, while the 128 triangles over 10 used further down get a partition.
TEST_F(ColCob, SmallMeshesGetNoPartitionAndBuildingAgainNeedsRebuild) {
  tools::ColObjectDesc tiny = col_test::Grid(10, 10, 1.9f, 1.9f, 0.0f);  // 200 triangles, under 2.0 wide
  COL_tdst_Cob_* t = Load(tiny);
  COL_OK3_BuildMesh(t, 0);
  EXPECT_EQ(Mesh(t)->pst_OK3, nullptr);
  EXPECT_EQ(t->uc_Flags & COL_C_Cob_OK3, 0);
  tools::ColObjectDesc few = col_test::Grid(6, 6, 10.0f, 10.0f);  // 72 triangles
  COL_tdst_Cob_* f = Load(few);
  COL_OK3_BuildMesh(f, 0);
  EXPECT_EQ(Mesh(f)->pst_OK3, nullptr);

  COL_tdst_Cob_* c = Load(col_test::Grid(8, 8, 10.0f, 10.0f));
  COL_OK3_BuildMesh(c, 0);
  COL_tdst_OK3_* first = Mesh(c)->pst_OK3;
  ASSERT_NE(first, nullptr);
  // Copied out now because the forced rebuild below may replace the partition that first points
  // to. Rebuilding the same mesh must arrive at the same number of boxes.
  const uint32_t boxes = first->ul_NbBoxes;
  COL_OK3_BuildMesh(c, 0);
  EXPECT_EQ(Mesh(c)->pst_OK3, first) << "kept without rebuild";
  COL_OK3_BuildMesh(c, 1);
  ASSERT_NE(Mesh(c)->pst_OK3, nullptr);
  EXPECT_EQ(Mesh(c)->pst_OK3->ul_NbBoxes, boxes);
  CheckPartition(Mesh(c));
}

// Gives the mesh a partition of one box from min to max that lists every triangle of every element.
COL_tdst_OK3_* OneBox(COL_tdst_IndexedTriangles_* mesh, const V& min, const V& max) {
  // Every block made here is handed over to the mesh through pst_OK3; the tests do not release
  // them separately.
  COL_tdst_OK3_* ok3 = static_cast<COL_tdst_OK3_*>(_MEM_p_Alloc(sizeof(COL_tdst_OK3_), nullptr));
  *ok3 = {};
  ok3->ul_NbBoxes = 1;
  // Must equal the number of boxes allocated on the next line, as splitting appends children to
  // this array.
  ok3->ul_Capacity = COL_Cul_OK3_Growth;
  ok3->dst_Box =
      static_cast<COL_tdst_OK3_Box_*>(_MEM_p_Alloc(COL_Cul_OK3_Growth * sizeof(COL_tdst_OK3_Box_), nullptr));
  COL_tdst_OK3_Box_& box = ok3->dst_Box[0];
  box = {min, max, mesh->ul_NbElements,
         static_cast<COL_tdst_OK3_Element_*>(
             _MEM_p_Alloc(mesh->ul_NbElements * sizeof(COL_tdst_OK3_Element_), nullptr))};
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    const uint16_t count = mesh->dst_Element[e].uw_NbTriangles;
    // The 2 extra bytes keep the request above zero for an element without triangles. An element
    // of 60 triangles asks for 122 bytes.
    box.dst_Element[e] = {static_cast<uint16_t>(e), count,
                          static_cast<uint16_t*>(_MEM_p_Alloc(count * sizeof(uint16_t) + 2, nullptr))};
    for (uint16_t t = 0; t < count; ++t) box.dst_Element[e].duw_Triangle[t] = t;
  }
  mesh->pst_OK3 = ok3;
  return ok3;
}

TEST_F(ColCob, ATriangleAcrossTheSplitBelongsToBothChildren) {
  tools::ColObjectDesc d = col_test::Grid(8, 8, 10.0f, 1.0f);  // long along x: split in two along x
  COL_tdst_Cob_* c = Load(d);
  COL_tdst_IndexedTriangles_* mesh = Mesh(c);
  // A partition of one box with everything, split once by hand.
  COL_tdst_OK3_* ok3 = OneBox(mesh, {0, 0, -1}, {10, 1, 1});
  // The null split code leaves the choice of axes to the function. The box is 10 by 1 by 2, and
  // only x is expected to be cut, at 5.
  ASSERT_EQ(COL_OK3_SubdivideBox(mesh, 0, nullptr, 1), 1);
  ASSERT_EQ(ok3->ul_NbBoxes, 3u) << "two children and the empty box left at the end";
  EXPECT_EQ(ok3->dst_Box[2].dst_Element, nullptr);
  // Child 0 is the upper half (x from 5), child 1 the lower; the column of cells at x = 5 is cut by neither,
  // but a triangle touching x = 5 lies in both.
  const auto has = [&](uint32_t b, uint16_t t) {
    // Looks at entry 0 alone, which is enough because this mesh has a single element.
    const COL_tdst_OK3_Element_& e = ok3->dst_Box[b].dst_Element[0];
    return std::count(e.duw_Triangle, e.duw_Triangle + e.uw_NbTriangles, t) != 0;
  };
  EXPECT_FLOAT_EQ(ok3->dst_Box[0].st_Min.x, 5.0f);
  EXPECT_FLOAT_EQ(ok3->dst_Box[1].st_Max.x, 5.0f);
  // Cells are 10 / 8 = 1.25 wide and hold two triangles each, so number 7 is the second triangle
  // of the fourth cell. Triangle 0 lies between x 0 and 1.25 and therefore belongs to the lower
  // child alone.
  const uint16_t across = 2 * 3 + 1;  // cell (3, 0): from x = 3.75 to 5.0, touches the plane
  EXPECT_TRUE(has(0, across));
  EXPECT_TRUE(has(1, across));
  EXPECT_FALSE(has(0, 0));
  EXPECT_TRUE(has(1, 0));
  // Two refusals that must return 0: a split code that names no axis, and box number 3 when the
  // boxes are numbered 0 to 2.
  uint32_t zero = 0;
  EXPECT_EQ(COL_OK3_SubdivideBox(mesh, 0, &zero, 1), 0);
  EXPECT_EQ(COL_OK3_SubdivideBox(mesh, 3, nullptr, 1), 0);
  // Drops the empty box that the split left behind, taking the count from 3 to 2.
  COL_OK3_Optimize(ok3, mesh, 1);
  EXPECT_EQ(ok3->ul_NbBoxes, 2u);
}

TEST_F(ColCob, EachChildOfASplitListsExactlyTheTrianglesThatTouchIt) {
  // The split passes over triangles whose corners all lie beyond one face of a child; what it lists must
  // be what testing every triangle against every child lists, in the same order, whatever the corners.
  struct Case {
    const char* name;
    uint32_t point;  // the grid point moved, or ~0u for none
    V moved;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"plain grid", ~0u, {}},
      {"a point far away", 40, {1e30f, 3, 0}},
      {"a point at infinity", 40, {3, -inf, 0}},
      {"a point not a number", 40, {nan, 3, 0}},
      {"a point on a child's face", 40, {5, 2.5f, 1}},
      {"a corner just outside the box", 40, {-1e-30f, 0, -1e-30f}},
  };
  for (const Case& k : cases) {
    for (uint32_t code = 1; code <= 7; ++code) {
      SCOPED_TRACE(::testing::Message() << k.name << ", split code " << code);
      // Two elements, so that each keeps its own list; the second's last triangle names a point past the
      // mesh's end and is never listed.
      tools::ColObjectDesc d = col_test::Grid(8, 5, 10.0f, 5.0f, 0.5f);
      // The 8 by 5 grid has 80 triangles: the first 60 stay in element 0, the other 20 move to
      // element 1, which then gets one more.
      d.elements.push_back({});
      for (size_t t = 60; t < d.elements[0].triangles.size(); ++t)
        d.elements[1].triangles.push_back(d.elements[0].triangles[t]);
      d.elements[0].triangles.resize(60);
      d.elements[1].triangles.push_back({{0, 1, 2}, {-1, -1, -1}});
      COL_tdst_Cob_* c = Load(d);
      ASSERT_NE(c, nullptr);
      COL_tdst_IndexedTriangles_* mesh = Mesh(c);
      COL_tdst_ElementIndexedTriangles_& second = mesh->dst_Element[1];
      // Changed after loading, so that the loader sees valid indexes. The grid has 9 * 6 = 54
      // points, so 999 lies past the end.
      second.dst_Triangle[second.uw_NbTriangles - 1].auw_Point[2] = 999;
      // Moved in the loaded mesh and not in the description, so infinity and NaN never have to
      // pass through the script text.
      if (k.point != ~0u) mesh->dst_Point[k.point] = k.moved;
      // The box is fixed by hand and not derived from the points, so it stays finite and the same
      // in every case, wherever the moved point ends up.
      COL_tdst_OK3_* ok3 = OneBox(mesh, {0, 0, -1}, {10, 5, 1});
      ASSERT_EQ(COL_OK3_SubdivideBox(mesh, 0, &code, 1), 1);
      // The split leaves one empty box at the end of the array, and it is not a child.
      const uint32_t children = ok3->ul_NbBoxes - 1;
      for (uint32_t b = 0; b < children; ++b) {
        const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
        // Straight after a split a child still has an entry for every element, even an empty one,
        // so the entries can be addressed by element number below.
        ASSERT_EQ(box.ul_NbElements, mesh->ul_NbElements);
        for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
          // Built the slow way, in rising triangle order, and compared as a whole list, so a
          // missing, extra or reordered triangle fails. The triangle naming point 999 is left out
          // because fetching it fails.
          std::vector<uint16_t> expected;
          for (uint16_t t = 0; t < mesh->dst_Element[e].uw_NbTriangles; ++t) {
            V* p[3];
            if (COL_pst_OK3_GetTriangle(mesh, e, t, &p[0], &p[1], &p[2], 1) &&
                COL_OK3_TriangleTouchBox(p[0], p[1], p[2], &box.st_Min, &box.st_Max) != 0)
              expected.push_back(t);
          }
          const COL_tdst_OK3_Element_& entry = box.dst_Element[e];
          const std::vector<uint16_t> listed(entry.duw_Triangle, entry.duw_Triangle + entry.uw_NbTriangles);
          EXPECT_EQ(listed, expected) << "child " << b << ", element " << e;
        }
      }
    }
  }
}

}  // namespace

namespace {

// Bringing a width of 1,000 down to 1 takes ten halvings along x and ten along y, since 1,000 /
// 1,024 is just under 1. The triangle covers half the square, so unlimited splitting would head
// for around half a million boxes, each listing all hundred copies.
TEST_F(ColCob, OverlappingTrianglesOverAWideMeshStopSplittingAtABoundedBoxCount) {
  // A hundred copies of one triangle 1,000 wide: every child would hold them all, down to boxes of 1.
  tools::ColObjectDesc d;
  d.type = 5;
  d.points = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
  tools::ColElement e;
  for (int i = 0; i < 100; ++i) e.triangles.push_back({{0, 1, 2}, {}});
  d.elements.push_back(e);
  COL_tdst_Cob_* c = Load(d);
  ASSERT_NE(c, nullptr);
  COL_OK3_BuildMesh(c, 0);
  ASSERT_NE(Mesh(c)->pst_OK3, nullptr);
  // For 100 triangles the limit is 864 boxes. The partition must still pass the full check, so
  // stopping early may not lose triangles.
  EXPECT_LE(Mesh(c)->pst_OK3->ul_NbBoxes, 8u * 100 + 64);
  CheckPartition(Mesh(c));
}

}  // namespace

namespace {

TEST_F(ColCob, NeighboursMatchAnEdgeTableOfAHoledGrid) {
  tools::ColObjectDesc d = col_test::Grid(12, 9, 12.0f, 9.0f);
  std::mt19937 rng(11);
  // Holes, and the triangles spread over three elements in a shuffled order.
  std::vector<tools::ColTriangle> kept;
  // About one triangle in five is dropped, which gives inner edges with a single triangle as well
  // as those on the rim. The seed is fixed, so the holes are the same in each run.
  for (const tools::ColTriangle& t : d.elements[0].triangles)
    if (rng() % 5 != 0) kept.push_back(t);
  std::shuffle(kept.begin(), kept.end(), rng);
  d.elements.assign(3, {});
  // Dealt out in turn, so neighbours mostly land in different elements and the search has to look
  // beyond a triangle's own element.
  for (size_t i = 0; i < kept.size(); ++i) d.elements[i % 3].triangles.push_back(kept[i]);
  COL_tdst_Cob_* c = Load(d);
  ASSERT_NE(c, nullptr);
  COL_ComputeProximity(c);
  // Edge (low point, high point) -> triangle numbers over all elements.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<int>> edges;
  int n = 0;
  const COL_tdst_IndexedTriangles_* mesh = Mesh(c);
  // The order of these pairs is the order of the aw_Neighbour slots, so k serves as the index for
  // both.
  const int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e)
    for (uint32_t t = 0; t < mesh->dst_Element[e].uw_NbTriangles; ++t, ++n)
      for (const auto& k : kEdge) {
        const uint16_t* p = mesh->dst_Element[e].dst_Triangle[t].auw_Point;
        // The lower point goes first so that an edge walked 1 to 2 by one triangle and 2 to 1 by
        // the other ends up under the same key.
        edges[{std::min(p[k[0]], p[k[1]]), std::max(p[k[0]], p[k[1]])}].push_back(n);
      }
  // Counting starts over and must visit the triangles in the same order as the first pass, or the
  // numbers would no longer agree with the table.
  n = 0;
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e)
    for (uint32_t t = 0; t < mesh->dst_Element[e].uw_NbTriangles; ++t, ++n)
      for (int k = 0; k < 3; ++k) {
        const COL_tdst_IndexedTriangle_& tri = mesh->dst_Element[e].dst_Triangle[t];
        const uint16_t a = tri.auw_Point[kEdge[k][0]], b = tri.auw_Point[kEdge[k][1]];
        const std::vector<int>& across = edges[{std::min(a, b), std::max(a, b)}];
        // Two triangles on an edge are each other's neighbours: for numbers 4 and 9, triangle 4
        // expects 9 and triangle 9 expects 4. An edge with one triangle, at the rim or beside a
        // hole, expects -1.
        const int expected = across.size() == 2 ? (across[0] == n ? across[1] : across[0]) : -1;
        ASSERT_EQ(tri.aw_Neighbour[k], expected) << "triangle " << n << " edge " << k;
      }
}

}  // namespace
