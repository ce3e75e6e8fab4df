// Collision-map ray casts against a 10,000-triangle floor (bench_mesh.h), through its OK3 partition and
// triangle by triangle; each iteration casts 256 rays. The anchor is in bullet_ray_bench.cpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_mesh.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"

namespace {

// Times rays against one mesh object, with or without a partition over its triangles. Floor
// converts the shared mesh into engine structures, zeroed by Alloc, and puts a single object in
// the table that Cast hands to the ray cast. Run builds the floor and a fixed set of rays outside
// the timed loop, so the two benchmarks differ only in the flag given to Floor's constructor.
template <typename T>
T* Alloc(size_t count) {
  auto* p = static_cast<T*>(_MEM_p_Alloc(static_cast<uint32_t>(count * sizeof(T)), "bench"));
  // Fields the Floor constructor leaves alone rely on this zeroing, among them the mesh's pst_OK3
  // when no partition is built.
  std::memset(p, 0, count * sizeof(T));
  return p;
}

class Floor {
 public:
  explicit Floor(bool ok3) {
    const bench_mesh::Mesh src = bench_mesh::Make();
    cob_ = Alloc<COL_tdst_Cob_>(1);
    cob_->uc_Type = COL_C_Zone_Triangles;
    auto* mesh = Alloc<COL_tdst_IndexedTriangles_>(1);
    cob_->p_Data = mesh;
    const uint32_t points = static_cast<uint32_t>(src.points.size() / 3), faces = static_cast<uint32_t>(src.indices.size() / 3);
    mesh->ul_NbPoints = points;
    mesh->ul_NbFaces = faces;
    mesh->ul_NbElements = 1;
    mesh->dst_Point = Alloc<MATH_tdst_Vector_>(points);
    for (uint32_t i = 0; i < points; ++i) mesh->dst_Point[i] = {src.points[3 * i], src.points[3 * i + 1], src.points[3 * i + 2]};
    mesh->dst_FaceNormal = Alloc<MATH_tdst_Vector_>(faces);
    mesh->dst_Element = Alloc<COL_tdst_ElementIndexedTriangles_>(1);
    // The count is narrowed to 16 bits; 2 * 50 * 100 = 10,000 faces fit.
    mesh->dst_Element->uw_NbTriangles = static_cast<uint16_t>(faces);
    mesh->dst_Element->dst_Triangle = Alloc<COL_tdst_IndexedTriangle_>(faces);
    for (uint32_t f = 0; f < faces; ++f) {
      COL_tdst_IndexedTriangle_& t = mesh->dst_Element->dst_Triangle[f];
      for (int k = 0; k < 3; ++k) {
        t.auw_Point[k] = src.indices[3 * f + k];
        t.aw_Neighbour[k] = -1;
      }
      const MATH_tdst_Vector_ &a = mesh->dst_Point[t.auw_Point[0]], &b = mesh->dst_Point[t.auw_Point[1]],
                              &c = mesh->dst_Point[t.auw_Point[2]];
      MATH_tdst_Vector_ u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
      MATH_tdst_Vector_ n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
      const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // Seen from above, each face is half of a 2 by 2 cell, so n.z is 4 and l is at least 4,
      // which rules out a division by zero. A level face gives {0, 0, 4} / 4 = {0, 0, 1}.
      mesh->dst_FaceNormal[f] = {n.x / l, n.y / l, n.z / l};
    }
    if (ok3) COL_OK3_BuildMesh(cob_, 0);
    cob_->uw_RefCount = 1;
    MATH_SetIdentityMatrix(&m_);
    // The box has to enclose the mesh, which spans 0 to 100 by 0 to 200 with heights within 1.5 of
    // zero; this leaves a unit spare at the sides and 1.5 above and below.
    bv_.st_GMin = {-1, -1, -3};
    bv_.st_GMax = {bench_mesh::kCell * bench_mesh::kAcross + 1, bench_mesh::kCell * bench_mesh::kDown + 1, 3};
    base_.pst_ColMap = &map_;
    map_.uc_NbCob = 1;
    map_.uc_Activation = 0xFF;
    // The map's array is the member cob_ itself, one entry long, so it is valid only while this
    // Floor stays in place.
    map_.dpst_Cob = &cob_;
    x_.pst_Col = &base_;
    o_.ul_IdentityFlags = OBJ_IdFlag_ColMap | OBJ_IdFlag_Extended;
    o_.ul_StatusAndControlFlags = 0x40000u | OBJ_StFlag_Active;
    o_.pst_GlobalMatrix = &m_;
    o_.pst_BV = &bv_;
    o_.pst_Extended = &x_;
    caster_.pst_GlobalMatrix = &m_;
    TAB_PFtable_Init(&table_, 4, 0.5f);
    TAB_PFtable_AddElemWithDataAndResize(&table_, &o_, 0);
    std::memset(&world_, 0, sizeof world_);
  }
  ~Floor() {
    TAB_PFtable_Close(&table_);
    // The destructor hands over the root and frees none of the mesh arrays that hang from it
    // itself.
    COL_FreeCob(cob_);
  }
  bool Cast(const bench_mesh::Ray& r) {
    const MATH_tdst_Vector_ o{r.origin[0], r.origin[1], r.origin[2]}, d{r.direction[0], r.direction[1], r.direction[2]};
    return COL_ColMap_RayCast(&world_, &caster_, &o, &d, bench_mesh::kRayLength, 0, 0, 0, nullptr, 0, 0, 0, 0, 0,
                              nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, &table_) != nullptr;
  }

 private:
  COL_tdst_Cob_* cob_ = nullptr;
  COL_tdst_ColMap_ map_{};
  COL_tdst_Base_ base_{};
  OBJ_tdst_ExtraParts_ x_{};
  OBJ_tdst_BoundingVolume_ bv_{};
  MATH_tdst_Matrix_ m_{};
  OBJ_tdst_GameObject_ o_{}, caster_{};
  TAB_tdst_PFtable_ table_{};
  WOR_tdst_World_ world_;
};

void Run(benchmark::State& state, bool ok3) {
  Floor floor(ok3);
  const std::vector<bench_mesh::Ray> rays = bench_mesh::Rays(256);
  uint32_t hits = 0;
  for (auto _ : state) {
    // Cleared each time so that the counter shows the hits of one pass over the rays, whatever the
    // iteration count.
    hits = 0;
    // Rays start at height 10 and drop more than 45 units over their length, well below the
    // floor's lowest point, but one that starts near an edge can still drift out past it and miss.
    for (const bench_mesh::Ray& r : rays) hits += floor.Cast(r) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}

void BM_ColMapRayCastOK3(benchmark::State& state) { Run(state, true); }
void BM_ColMapRayCastEveryTriangle(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ColMapRayCastOK3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColMapRayCastEveryTriangle)->Unit(benchmark::kMicrosecond);

}  // namespace
