// Skinning four dancers per frame: the blend matrices of each dancer's mesh (its skin's distinct
// weighted bone combinations) against a plain matrix-palette loop that computes the same weighted sums of
// bind x bone products with bare 4x4 arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

constexpr int kDancers = 4;
constexpr int kBones = 48;
constexpr int kBlends = 160;

// A turn in the x-y plane by 0.1 * i + phase, with an offset that also depends on both. Binds use
// phase -0.3 for all dancers while bones use 0.1 * d, so the dancers share a bind pose but differ
// in their bones.
tools::Mat Pose(int i, float phase) {
  tools::Mat m = tools::Mat::Translation(0.1f * i, 0.05f * i, phase);
  const float c = std::cos(0.1f * i + phase), s = std::sin(0.1f * i + phase);
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  m.type = 0x6;
  return m;
}

// One dancer's mesh and the engine records that lead to its bones. The records point at one
// another inside the same Dancer, so it must not be copied or moved once linked; Scene sizes its
// vector once for that reason.
struct Dancer {
  std::string record;
  GEO_tdst_Object_* mesh = nullptr;
  MATH_tdst_Matrix_ global;
  std::vector<MATH_tdst_Matrix_> bones = std::vector<MATH_tdst_Matrix_>(kBones);
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GizmoSet_ gizmos{};
  GRO_tdst_Visu_ visual{};
};

struct Scene {
  std::vector<Dancer> dancers = std::vector<Dancer>(kDancers);
  // Nothing in the constructor sets dst_Deform; the skinning call leaves its blend matrices there,
  // and they are given back here with the mesh.
  ~Scene() {
    for (Dancer& d : dancers) {
      GEO_Free(d.mesh);
      _MEM_Free(d.gizmos.dst_Deform);
    }
  }
  Scene() {
    GEO_Init();
    for (int d = 0; d < kDancers; ++d) {
      tools::GeometryDesc g;
      g.skinned = true;
      g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
      tools::ElementDesc e;
      e.indices = tools::TriangleList({0, 1, 2}, 1 | 4);
      g.elements = {e};
      // One list per bone, in bone order, so a list's index equals its bone's and the blends below
      // can name lists by bone number.
      for (int b = 0; b < kBones; ++b) {
        tools::SkinList l;
        l.bone = static_cast<uint16_t>(b);
        l.bind = Pose(b, -0.3f);
        l.words = {1};
        g.skin.lists.push_back(l);
      }
      for (int k = 0; k < kBlends; ++k) {
        // The three indices always differ. The weights sum to 1 and cycle through one, two and
        // three bones: k = 3 gives (1, 0, 0), k = 4 gives (0.6, 0.4, 0), and k = 5 blends bones 5,
        // 38 and 22 by (0.6, 0.2, 0.2).
        const uint32_t a = k % kBones, b = (k * 7 + 3) % kBones, c = (k * 13 + 5) % kBones;
        const int n = k % 3;
        g.blends.push_back(
            {{a, b, c},
             {n == 0 ? 1.0f : 0.6f, n == 0 ? 0.0f : 0.4f - 0.2f * (n == 2), n == 2 ? 0.2f : 0.0f}});
      }
      Dancer& x = dancers[d];
      x.record = tools::GeometryRecord(g, tools::DataForm::kScript);
      x.mesh = static_cast<GEO_tdst_Object_*>(
          GEO_p_CreateFromRecord(x.record.data(), static_cast<uint32_t>(x.record.size()), 1, nullptr));
      MATH_SetIdentityMatrix(&x.global);
      for (int b = 0; b < kBones; ++b) {
        const tools::Mat m = Pose(b, 0.1f * d);
        // The 64 bytes are the sixteen floats; the type word is set on its own afterwards.
        std::memcpy(&x.bones[b], m.m.data(), 64);
        x.bones[b].lType = m.type;
      }
      x.object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
      x.object.pst_GlobalMatrix = &x.global;
      x.object.pst_Base = &x.base;
      x.base.pst_Visu = &x.visual;
      x.base.pst_AddMatrix = &x.gizmos;
      x.gizmos.l_NbGizmos = kBones;
      // Points into the vector's storage, so bones must keep its size from here on.
      x.gizmos.p_Gizmos = x.bones.data();
    }
  }
};

// Built on the first call and shared, so both benchmarks work on the same meshes and bones. Both
// call it before their timed loop, which keeps the construction out of the measurement.
Scene& S() {
  static Scene s;
  return s;
}

void BM_SkinFourDancers(benchmark::State& state) {
  Scene& s = S();
  uint32_t frame = 0;
  for (auto _ : state) {
    // One new number per iteration, shared by the four dancers, so an iteration stands for one
    // frame.
    ++frame;
    for (Dancer& d : s.dancers) GEO_SKN_ComputeBlendMatrices(&d.object, d.mesh, frame);
    benchmark::DoNotOptimize(s.dancers[0].gizmos.dst_Deform[kBlends - 1].T.x);
  }
  state.SetItemsProcessed(state.iterations() * kDancers * kBlends);
}
BENCHMARK(BM_SkinFourDancers);

// The plain palette: row-vector 4x4 products (bind first) and weighted sums, no type words.
void Mul(float out[16], const float a[16], const float b[16]) {
  // out must not overlap a or b, because its elements are written while both are still being read.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r * 4 + c] =
          a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] + a[r * 4 + 3] * b[12 + c];
}

void BM_PlainPaletteFourDancers(benchmark::State& state) {
  Scene& s = S();
  std::vector<float> out(kDancers * kBlends * 16);
  for (auto _ : state) {
    for (int d = 0; d < kDancers; ++d) {
      const Dancer& x = s.dancers[d];
      const GEO_tdst_ObjectPonderation_* skin = x.mesh->p_SKN_Objectponderation;
      for (int k = 0; k < kBlends; ++k) {
        // Dancer 1, blend 2 starts at float (160 + 2) * 16 = 2592. The sixteen floats are cleared
        // first because the products are added up in place.
        float* m = &out[(d * kBlends + k) * 16];
        for (int i = 0; i < 16; ++i) m[i] = 0.0f;
        const GEO_tdst_Blend_& b = skin->dst_Blends[k];
        // Stops at the first zero weight, which relies on the used weights coming first, as the
        // blends above are built. Testing j first keeps the read inside the three weights.
        for (int j = 0; j < 3 && b.af_Weight[j] > 0.0f; ++j) {
          const GEO_tdst_PonderationList_* l = skin->pp_PdrtLst[b.aul_List[j]];
          float p[16];
          // The bind matrix comes from the mesh's list and the bone from the dancer, picked by the
          // index that list carries.
          Mul(p, &l->st_FlashedMatrix.I.x, &x.bones[l->us_IndexOfMatrix].I.x);
          for (int i = 0; i < 16; ++i) m[i] += b.af_Weight[j] * p[i];
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDancers * kBlends);
}
BENCHMARK(BM_PlainPaletteFourDancers);

}  // namespace
