// 10,000 objects over a 4 x 4 grid of sectors joined by doors, with 20 occluders, seen by one camera:
// the time per object of the visibility pass against a plain frustum test of every object.
#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"

namespace {

using namespace VisibilityManagement;

// Both the population loop and the per-object counter use kObjects, so the reported time per
// object stays right when the number changes. With kGrid and kCell the world spans 4 x 50 = 200
// units along x and y, starting at the origin.
constexpr int kObjects = 10000;
constexpr int kGrid = 4;
constexpr float kCell = 50.0f;

// One heap block holds a game object together with the matrix, box and visual parts its pointers
// lead to. The object points into its own block, so a Thing must not be copied or moved once Make
// has wired it.
struct Thing {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visu{};
  GRO_tdst_Struct_ gro{};
};

struct Scene {
  std::vector<std::unique_ptr<Thing>> things;
  // The hook hands out the address of a mapped value. Rehashing an unordered_map does not move its
  // values, so addresses given out earlier survive later insertions.
  std::unordered_map<OBJ_tdst_GameObject_*, VIS_tdst_SectoElement_> elements;
  std::vector<OBJ_tdst_GameObject_*> objects;
  WOR_tdst_View_ view{};
  WOR_tdst_World_ world{};
  GDInterface device;
  BFManager archive;
  VIS_tdst_Hooks_ hooks{};

  // The hooks are plain function pointers made from lambdas without captures, so they reach the
  // scene through this pointer.
  static Scene* current;

  // Takes the box in world space, puts its centre in the matrix and stores the corners relative to
  // that centre. A sector from {0, 0, -10} to {50, 50, 10} gets the translation {25, 25, 0} and
  // the local corners {-25, -25, -10} and {25, 25, 10}.
  OBJ_tdst_GameObject_* Make(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, uint32_t id,
                             uint32_t ctl) {
    auto t = std::make_unique<Thing>();
    MATH_SetIdentityMatrix(&t->m);
    t->m.T = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    t->bv.st_GMin = {min.x - t->m.T.x, min.y - t->m.T.y, min.z - t->m.T.z};
    t->bv.st_GMax = {max.x - t->m.T.x, max.y - t->m.T.y, max.z - t->m.T.z};
    t->o.ul_IdentityFlags = id;
    t->o.ul_StatusAndControlFlags = ctl;
    t->o.pst_GlobalMatrix = &t->m;
    t->o.pst_BV = &t->bv;
    t->o.pst_Base = &t->base;
    t->base.pst_Visu = &t->visu;
    t->visu.pst_Object = &t->gro;
    t->gro.i_Type = 1;
    t->o.f_FactorA = t->o.f_FactorB = 1.0f;
    // The raw pointer is taken before the move, which leaves t null.
    OBJ_tdst_GameObject_* o = &t->o;
    things.push_back(std::move(t));
    return o;
  }
  OBJ_tdst_GameObject_* Element(uint32_t kind, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max,
                                uint32_t first = 0xFFFFFFFFu, uint32_t second = 0xFFFFFFFFu) {
    OBJ_tdst_GameObject_* o = Make(min, max, 0, 0);
    elements[o] = {kind, 1, first, second, 4, 4, nullptr};
    return o;
  }

  Scene() {
    current = this;
    MATH_InitModule();
    // Ordinary objects have no entry in the map, so a null result separates them from sectors,
    // doors and occluders.
    hooks.pfn_GetSectoElement = [](OBJ_tdst_GameObject_* o) -> VIS_tdst_SectoElement_* {
      auto it = current->elements.find(o);
      return it == current->elements.end() ? nullptr : &it->second;
    };
    // Drawing does nothing, so the timed pass contains no rendering cost.
    hooks.pfn_RenderVisual = [](OBJ_tdst_GameObject_*) {};
    VIS_SetHooks(&hooks);
    archive.BeforeLoading();
    MATH_SetIdentityMatrix(&view.st_ViewPoint);
    world.dst_View = &view;
    world.ul_NbViews = 1;

    CAM_tdst_Camera_& c = device.st_Camera;
    CAM_Engine_Init(&c);
    // The camera stands at {25, 2, 0}, inside sector [0][0] and close to its y = 0 side.
    c.st_Matrix.T = {kCell * 0.5f, 2.0f, 0.0f};
    c.f_Width = 640.0f;
    c.f_Height = 448.0f;
    c.f_FactorX = 320.0f;
    c.f_FactorY = 320.0f;
    CAM_Inverse(&c);
    view.st_ViewPoint.T = c.st_Matrix.T;

    VisibilityManager* m = VisibilityManager::GetInstance();
    m->Initialize();
    uint32_t key = 0x100;
    OBJ_tdst_GameObject_* sectors[kGrid][kGrid];
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        sectors[i][j] = Element(VIS_Cul_SectoSector, {i * kCell, j * kCell, -10.0f},
                                {(i + 1) * kCell, (j + 1) * kCell, 10.0f});
        // Doors name their sectors by key, not by pointer. Keys run from 0x100 row by row, so
        // sector [2][3] has 0x100 + 2 * 4 + 3 = 0x10B. This loop registers the full grid before
        // the next one adds doors, so both keys of a door already exist.
        archive.AddAddressWithKey(key + static_cast<uint32_t>(i * kGrid + j),
                                  reinterpret_cast<uintptr_t>(sectors[i][j]));
        m->AddSector(sectors[i][j]);
      }
    auto keyOf = [&](int i, int j) { return key + static_cast<uint32_t>(i * kGrid + j); };
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        const float cx = (i + 0.5f) * kCell, cy = (j + 0.5f) * kCell;
        // Doors are made only towards the higher neighbour, which gives a shared border one door
        // and the grid 12 + 12 = 24. The one between [0][0] and [0][1] covers x 17 to 33 and y
        // 49.9 to 50.1.
        if (j + 1 < kGrid)
          m->AddDoor(Element(VIS_Cul_SectoDoor, {cx - 8, (j + 1) * kCell - 0.1f, -5},
                             {cx + 8, (j + 1) * kCell + 0.1f, 5}, keyOf(i, j), keyOf(i, j + 1)));
        if (i + 1 < kGrid)
          m->AddDoor(Element(VIS_Cul_SectoDoor, {(i + 1) * kCell - 0.1f, cy - 8, -5},
                             {(i + 1) * kCell + 0.1f, cy + 8, 5}, keyOf(i, j), keyOf(i + 1, j)));
      }
    for (int k = 0; k < 20; ++k) {
      // The occluders form five columns and four rows, and the integer division picks the row. For
      // k = 7 the column is 2 and the row 1, so the box starts at x = 85, y = 65.
      const float x = 5.0f + static_cast<float>(k % 5) * 40.0f, y = 20.0f + static_cast<float>(k / 5) * 45.0f;
      m->AddOccluder(Element(VIS_Cul_SectoOccluder, {x, y, -8}, {x + 12, y + 0.2f, 8}));
    }
    // A fixed seed gives the same object positions in each run, which keeps timings and visible
    // counts comparable.
    uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in [0,
      // 1) and never rounds up to 1.
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int k = 0; k < kObjects; ++k) {
      // Separate declarators are evaluated from left to right, so the draws go to x, y and z in a
      // fixed order; calls placed in one argument list would have no such guarantee.
      const float x = next() * kGrid * kCell, y = next() * kGrid * kCell, z = next() * 10.0f - 5.0f;
      OBJ_tdst_GameObject_* o = Make({x - 0.5f, y - 0.5f, z - 0.5f}, {x + 0.5f, y + 0.5f, z + 0.5f},
                                     OBJ_IdFlag_Visual, OBJ_CtlFlag_Process);
      o->uc_Visibility = 5;
      objects.push_back(o);
      m->AddObject(o);
    }
  }
  ~Scene() {
    VisibilityManager::GetInstance()->Shutdown();
    VIS_SetHooks(nullptr);
    current = nullptr;
  }
};
Scene* Scene::current = nullptr;

// The scene is built on the first call, which the benchmarks make before their timed loops, so
// set-up is not measured.
Scene& TheScene() {
  static Scene* scene = new Scene;  // kept for the program's life: both benchmarks share it
  return *scene;
}

// The counter multiplies kObjects by the iterations, divides by the time and inverts the result,
// giving seconds per object. A pass of 1 ms shows as 100 ns.
void PerObject(benchmark::State& state) {
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(kObjects),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainFrustumEveryObject(benchmark::State& state) {
  Scene& s = TheScene();
  // The camera does not move, so one update before the loop serves the whole baseline run.
  OBJ_UpdateCullingVars(&s.device.st_Camera);
  int visible = 0;
  for (auto _ : state) {
    // Resetting here makes the counter the result of one pass, not a sum over the iterations.
    visible = 0;
    for (OBJ_tdst_GameObject_* o : s.objects) visible += OBJ_CullingObject(o, nullptr) == 0 ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
  PerObject(state);
}
BENCHMARK(BM_PlainFrustumEveryObject);

void BM_SectorsDoorsAndOccluders(benchmark::State& state) {
  Scene& s = TheScene();
  VisibilityManager* m = VisibilityManager::GetInstance();
  OBJ_UpdateCullingVars(&s.device.st_Camera);
  m->UpdateVisibility(&s.device, &s.world);  // the first pass places every object
  int visible = 0;
  for (auto _ : state) {
    // The culling variables are refreshed inside the loop, so this case pays for them in each pass
    // while the baseline does not.
    OBJ_UpdateCullingVars(&s.device.st_Camera);
    m->UpdateVisibility(&s.device, &s.world);
    benchmark::ClobberMemory();
  }
  // Visibility is read from the hidden flags left by the last pass, outside the timed loop.
  for (OBJ_tdst_GameObject_* o : s.objects) visible += VIS_HasCtl(o, OBJ_StFlag_Hidden) ? 0 : 1;
  state.counters["visible"] = visible;
  PerObject(state);
}
BENCHMARK(BM_SectorsDoorsAndOccluders);

}  // namespace
