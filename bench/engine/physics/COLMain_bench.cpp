// The collision step of a world: 64 dynamic actors, each with one sphere zone, landing on a floor of
// 10,000 triangles (a 100 by 50 grid with its OK3 partition). Every iteration puts the actors back just
// into the floor and runs the whole step (swept boxes, first pass, post-processing, start matrices).
#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/DYN.h"
#include "framework/initializer.h"

namespace {

using V = MATH_tdst_Vector_;

// Times one collision step on a world built by hand. Floor makes the triangle mesh and its
// partition; Scene hangs that mesh on a ground object and fills a table with actors whose
// detection lists already name the ground, so no broad phase has to run first. The benchmark then
// alternates Reset, which rewrites the actors' positions and dynamics, with COL_MainCall, and
// averages the reports. The structures refer to each other by raw pointers, so a Floor, Body or
// Scene must stay at the address where it was built.
constexpr uint32_t kCellsX = 100, kCellsY = 50;
constexpr float kCell = 2.0f;
constexpr uint32_t kActors = 64;

struct Floor {
  std::vector<V> points, normals;
  std::vector<COL_tdst_IndexedTriangle_> triangles;
  COL_tdst_ElementIndexedTriangles_ element{};
  COL_tdst_IndexedTriangles_ data{};
  COL_tdst_Cob_ cob{};
  Floor() {
    for (uint32_t j = 0; j <= kCellsY; ++j)
      for (uint32_t i = 0; i <= kCellsX; ++i)
        // A gentle swell, so the face normals differ.
        points.push_back({kCell * i, kCell * j, 0.05f * static_cast<float>((i * 7 + j * 3) % 5)});
    for (uint32_t j = 0; j < kCellsY; ++j)
      for (uint32_t i = 0; i < kCellsX; ++i) {
        // Points run along x first, 101 to a row: i = 2 and j = 1 give a = 103, b = 104, c = 204
        // and d = 205. The last index is 5,150, which fits 16 bits.
        const uint16_t a = static_cast<uint16_t>(j * (kCellsX + 1) + i), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + kCellsX + 1), d = static_cast<uint16_t>(c + 1);
        triangles.push_back({{a, b, d}, {-1, -1, -1}});
        triangles.push_back({{a, d, c}, {-1, -1, -1}});
      }
    // Normals are pushed in triangle order, so a face and its normal share an index. Both
    // windings, a-b-d and a-d-c, give a cross product with positive z, so the normals point up.
    for (const COL_tdst_IndexedTriangle_& t : triangles) {
      V e1, e2, n;
      MATH_SubVector(&e1, &points[t.auw_Point[1]], &points[t.auw_Point[0]]);
      MATH_SubVector(&e2, &points[t.auw_Point[2]], &points[t.auw_Point[0]]);
      MATH_CrossProduct(&n, &e1, &e2);
      MATH_NormalizeEqualVector(&n);
      normals.push_back(n);
    }
    element.uw_NbTriangles = static_cast<uint16_t>(triangles.size());
    element.dst_Triangle = triangles.data();
    data.ul_NbPoints = static_cast<uint32_t>(points.size());
    data.ul_NbFaces = static_cast<uint32_t>(triangles.size());
    data.ul_NbElements = 1;
    // The engine structures borrow the vectors' storage, so the vectors must not grow after this
    // point.
    data.dst_Point = points.data();
    data.dst_FaceNormal = normals.data();
    data.dst_Element = &element;
    cob.uc_Type = COL_C_Zone_Triangles;
    cob.p_Data = &data;
    COL_ComputeProximity(&cob);
    COL_OK3_BuildMesh(&cob, 0);
  }
  ~Floor() { COL_FreeOK3(data.pst_OK3); }
};

struct Body {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ parts{};
  MATH_tdst_Matrix_ m{}, start{};
  COL_tdst_Base_ base{};
  COL_tdst_Instance_ instance{};
  COL_tdst_ColSet_ set{};
  COL_tdst_ZDx_ zone{};
  // The centre lies one radius above the actor's origin, so the sphere's lowest point is the
  // origin itself.
  INT_tdst_Sphere_ sphere{{0, 0, 0.5f}, 0.5f};
  COL_tdst_ZDx_* zoneRef = &zone;
  std::array<uint8_t, COL_Cul_NbSlots> slots{};
  COL_tdst_DetectionList_ list{};
  OBJ_tdst_GameObject_* detected = nullptr;
  COL_tdst_ColMap_ map{};
  COL_tdst_Cob_* cobs[1] = {nullptr};
  DYN_tdst_Dyna_ dyna{};
  V at{};
  Body() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active;
    o.pst_Extended = &x;
    o.pst_Base = &parts;
    o.pst_GlobalMatrix = &m;
    x.pst_Col = &base;
    MATH_SetIdentityMatrix(&m);
    start = m;
    // Slots start out empty; Scene then maps slot 0 to zone 0 for the actors and leaves the
    // ground's slots as they are.
    slots.fill(COL_C_EmptySlot);
  }
};

class Scene {
 public:
  Scene() {
    Quor::StartEngine();
    // On the heap because a plain member would be constructed before StartEngine runs; the
    // destructor likewise deletes it before the shutdown.
    floor_ = new Floor();
    ground_.o.ul_IdentityFlags |= OBJ_IdFlag_ColMap;
    ground_.base.pst_ColMap = &ground_.map;
    ground_.map.dpst_Cob = ground_.cobs;
    ground_.cobs[0] = &floor_->cob;
    ground_.map.uc_NbCob = 1;
    ground_.map.uc_Activation = 0xFF;
    reports_.resize(COL_Cul_MaxReports);
    world_.st_Collision.p_ReportBuffer = reports_.data();
    // Sized before base, next and last are taken from it. Note that last is the final element, not
    // one past it.
    table_.resize(kActors);
    TAB_tdst_PFtable_& t = world_.st_EOT.st_ColInstance1;
    t.base = t.next = table_.data();
    t.last = table_.data() + table_.size() - 1;
    COL_gst_GlobalVars.f_GroundCos = 0.5f;
    // The actors stand 8 by 8: k = 63 lands at x = 3.3 + 24 * 7 = 171.3 and y = 3.1 + 12 * 7 =
    // 87.1, inside the 200 by 100 floor.
    for (uint32_t k = 0; k < kActors; ++k) {
      Body& a = actors_.emplace_back();
      a.o.ul_IdentityFlags |= OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_Dyna;
      a.o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Process | OBJ_StFlag_DetectionList | OBJ_StFlag_BroadPhase;
      a.base.pst_Instance = &a.instance;
      a.base.pst_DetectionList = &a.list;
      a.instance.pst_ColSet = &a.set;
      a.instance.pst_StartMatrix = &a.start;
      a.instance.uw_Activation = 0xFFFF;
      a.instance.uc_NbZones = a.set.uc_NbZones = 1;
      a.instance.apst_Zones = &a.zoneRef;
      a.set.auc_Slots = a.slots.data();
      a.slots[0] = 0;
      a.zone.uc_Flags = 0x01;
      a.zone.uc_Type = COL_C_Zone_Sphere;
      a.zone.p_Shape = &a.sphere;
      a.detected = &ground_.o;
      a.list.dpst_Objects = &a.detected;
      a.list.ul_NbObjects = 1;
      a.parts.pst_Dyna = &a.dyna;
      a.dyna.f_InvMass = 1.0f;
      // Points the dynamics at the matrix's own translation, so writing m.T in Reset moves both.
      a.dyna.pst_X = &a.m.T;
      // Spread over the floor, off the cell diagonals.
      a.at = {3.3f + 24.0f * static_cast<float>(k % 8), 3.1f + 12.0f * static_cast<float>(k / 8), -0.1f};
      t.next->p = &a.o;
      ++t.next;
      ++t.count;
    }
  }
  ~Scene() {
    delete floor_;
    Quor::ShutDownEngine();
  }
  // Each actor falls 0.3 into the frame and ends it just inside the floor.
  void Reset() {
    for (Body& a : actors_) {
      a.m.T = a.at;
      // The sphere's bottom goes from about 0.2 down to -0.1, while the floor's points lie between
      // 0 and 0.2.
      a.start.T = {a.at.x, a.at.y, a.at.z + 0.3f};
      a.dyna.ul_DynFlags = DYN_C_On;
      a.dyna.st_P = {0, 0, -2};
      a.dyna.st_F = {0, 0, -9.8f};
    }
  }
  WOR_tdst_World_* World() { return &world_; }

 private:
  Floor* floor_ = nullptr;
  Body ground_;
  std::deque<Body> actors_;
  WOR_tdst_World_ world_{};
  std::vector<COL_tdst_Report_> reports_;
  std::vector<TAB_tdst_PFelem_> table_;
};

void BM_CollisionStep64ActorsOn10kTriangles(benchmark::State& state) {
  Scene scene;
  uint64_t reports = 0;
  for (auto _ : state) {
    // Reset sits inside the timed loop, so rewriting the 64 actors is part of the measured time.
    scene.Reset();
    COL_MainCall(scene.World());
    reports += scene.World()->st_Collision.ul_NbReports;
    benchmark::ClobberMemory();
  }
  state.counters["reports/step"] =
      benchmark::Counter(static_cast<double>(reports) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CollisionStep64ActorsOn10kTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace
