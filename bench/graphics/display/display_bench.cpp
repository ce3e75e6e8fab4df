// Light selection for one object against a frame's light list, and the software projection of points,
// each beside the plain loop that does the same arithmetic without the engine's records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"

namespace {

// Holds a square patch of lights and one target at the origin. Objects, matrices and extended
// parts sit in vectors sized once in the constructor's initialiser list, since the objects keep
// raw pointers to their elements and a later resize would leave those dangling. target points at
// targetMatrix inside the same Scene, so a copied Scene would still refer to the first one's
// matrix.
struct Scene {
  std::vector<OBJ_tdst_GameObject_> objects;
  std::vector<MATH_tdst_Matrix_> matrices;
  std::vector<OBJ_tdst_ExtraParts_> ext;
  LIGHT_tdst_List_ list{};
  OBJ_tdst_GameObject_ target{};
  MATH_tdst_Matrix_ targetMatrix{};
  explicit Scene(uint32_t n) : objects(n), matrices(n), ext(n) {
    MATH_InitModule();
    LIGHT_Init();
    LIGHT_List_Init(&list, n);
    for (uint32_t i = 0; i < n; ++i) {
      MATH_SetIdentityMatrix(&matrices[i]);
      // Ten lights to a row, 4 units apart, all at height 1: light 0 stands at (-20, -20, 1) and
      // light 37 at (8, -8, 1).
      matrices[i].T = {static_cast<float>(i % 10) * 4.0f - 20.0f, static_cast<float>(i / 10) * 4.0f - 20.0f, 1.0f};
      LIGHT_tdst_Light_* l = LIGHT_pst_Create();
      // Lights 0, 3, 6 and so on get the low bit; the plain loop gives the same indices kind 1,
      // which skips the distance falloff.
      l->st_Id.ul_Flags = 0x200200 | (i % 3 == 0 ? 1u : 0u);
      l->ul_Color = 0x00808080 + i;
      l->f_Far = 10.0f;
      ext[i].pst_Light = &l->st_Id;
      objects[i].ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
      objects[i].pst_GlobalMatrix = &matrices[i];
      objects[i].pst_Extended = &ext[i];
      LIGHT_List_AddLight(&list, &objects[i]);
    }
    MATH_SetIdentityMatrix(&targetMatrix);
    target.pst_GlobalMatrix = &targetMatrix;
  }
  // The body runs before the members are destroyed, so ext can still be walked here. Each light
  // made in the constructor is released once, then the list is closed.
  ~Scene() {
    for (auto& e : ext) GRO_Release(e.pst_Light);
    LIGHT_List_Close(&list);
  }
};

void BM_SelectLights(benchmark::State& state) {
  Scene s(static_cast<uint32_t>(state.range(0)));
  // The selection call is given no array length, so these must hold as many candidates as it can
  // write.
  OBJ_tdst_GameObject_* lights[32];
  float influence[32];
  OBJ_tdst_GameObject_* chosen[3];
  for (auto _ : state) {
    // The count and the two arrays filled here feed the second call, so the order is fixed. The
    // 0.5 matches the 0.5 taken off the distance in the plain loop.
    const uint32_t n = LIGHT_SelectPotentialLights(&s.list, &s.target, lights, influence, 0, nullptr, 0.5f);
    benchmark::DoNotOptimize(LIGHT_SelectMostInfluencialLights(lights, influence, n, chosen, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectLights)->Arg(100);

// The same choice over plain arrays: distance, falloff, colour weight, best three.
void BM_SelectLightsPlain(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::vector<float> x(n), y(n), z(n), farD(n), nearD(n, 2.0f), weight(n);
  std::vector<uint32_t> kind(n);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i % 10) * 4.0f - 20.0f;
    y[i] = static_cast<float>(i / 10) * 4.0f - 20.0f;
    z[i] = 1.0f;
    farD[i] = 10.0f;
    kind[i] = i % 3 == 0 ? 1 : 0;
    weight[i] = 3.0f * 0x80;
  }
  std::vector<float> inf(n);
  // At most 32 candidates are weighed, as the engine keeps.
  const uint32_t kept = n < 32 ? n : 32;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kept; ++i) {
      float a = 1.0f;
      if (kind[i] == 0) {
        // The target is at the origin, so the light's position is also the offset. The clamp keeps
        // a light closer than 0.5 from giving a negative distance. Between near and far the
        // falloff is linear: d = 6 gives (10 - 6) / (10 - 2) = 0.5.
        const float d = std::fmax(std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]) - 0.5f, 0.0f);
        a = d > farD[i] ? 0.0f : d > nearD[i] ? (farD[i] - d) / (farD[i] - nearD[i]) : 1.0f;
      }
      inf[i] = a * weight[i];
    }
    int best[3] = {-1, -1, -1};
    // Each round takes the strongest light not yet taken. Starting b at -1 lets a light of zero
    // influence still be chosen, and an unfilled place stays -1, which as unsigned matches no
    // index. The strict comparison keeps the earliest of equals, so lights 0, 3 and 6, each at
    // 384, win here.
    for (int r = 0; r < 3; ++r) {
      float b = -1.0f;
      for (uint32_t i = 0; i < kept; ++i)
        if (inf[i] > b && i != static_cast<uint32_t>(best[0]) && i != static_cast<uint32_t>(best[1])) {
          b = inf[i];
          best[r] = static_cast<int>(i);
        }
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectLightsPlain)->Arg(100);

void BM_TransformAndProject(benchmark::State& state) {
  MATH_InitModule();
  CAM_tdst_Camera_ c;
  CAM_Engine_Init(&c);
  c.f_CenterX = 320;
  c.f_CenterY = 224;
  c.f_FactorX = c.f_FactorY = 300;
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {0.5f, -0.25f, 10.0f};
  // T was written directly, so the type word has to be told of the translation separately.
  m.lType |= MATH_Ci_Translation;
  c.pst_ObjectToCameraMatrix = &m;
  std::vector<MATH_tdst_Vector_> in(1024), out(1024);
  // z runs from 0 to 2, so after the shift by 10 the depth stays within 10 to 12 and the division
  // is well defined.
  for (size_t i = 0; i < in.size(); ++i) in[i] = {static_cast<float>(i % 7), static_cast<float>(i % 5), static_cast<float>(i % 3)};
  for (auto _ : state) {
    SOFT_TransformAndProject(out.data(), in.data(), static_cast<int32_t>(in.size()), &c);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_TransformAndProject);

void BM_TransformAndProjectPlain(benchmark::State& state) {
  std::vector<float> in(3 * 1024), out(3 * 1024);
  for (size_t i = 0; i < 1024; ++i) {
    in[3 * i] = static_cast<float>(i % 7);
    in[3 * i + 1] = static_cast<float>(i % 5);
    in[3 * i + 2] = static_cast<float>(i % 3);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < 1024; ++i) {
      // An identity rotation lets three additions replace the matrix product. Point 0 becomes
      // (0.5, -0.25, 10), w = 0.1, and lands at (335, 231.5).
      const float x = in[3 * i] + 0.5f, y = in[3 * i + 1] - 0.25f, z = in[3 * i + 2] + 10.0f;
      const float w = 1.0f / z;
      out[3 * i] = 320.0f + 300.0f * x * w;
      out[3 * i + 1] = 224.0f - 300.0f * y * w;
      out[3 * i + 2] = w;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TransformAndProjectPlain);

}  // namespace
