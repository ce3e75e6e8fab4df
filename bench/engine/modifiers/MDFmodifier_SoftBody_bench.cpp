// The soft body's step per point against a plain Verlet loop with the same constraints: a cloth of
// 16 x 16 points hanging from its top row, links to the right and below, one collision plane, the default
// iterations (two passes of two link relaxations, then the final plane pass) and the friction of a plane
// contact. The soft body steps through Apply, with and without its noise force; the plain loop has a
// constant force. Goal: the soft body within 1.5 times the plain loop's time per point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_SoftBody.h"
#include "engine/objects/OBJstruct.h"
#include "tools/mdfwriter.h"

namespace {

// Points are numbered row by row as r * kSide + c: the top row is 0 to 15 and the last point is
// 255.
constexpr uint32_t kSide = 16;
constexpr uint32_t kPoints = kSide * kSide;
constexpr float kSpacing = 0.1f;
constexpr float kPlaneD = -1.0f;  // z above -1

int32_t g_running = 1;
const MDF_tdst_ShellHooks_ kHooks = {nullptr, nullptr, nullptr, nullptr, &g_running, nullptr, nullptr};

// Both benchmarks take their fixed flags and links from here, so they relax the same 480 links: 15
// x 16 across and 16 x 15 down.
tools::MdfSoftBodyDesc Cloth(bool noise) {
  tools::MdfSoftBodyDesc d;
  for (uint32_t r = 0; r < kSide; ++r)
    for (uint32_t c = 0; c < kSide; ++c) {
      const uint32_t i = r * kSide + c;
      // Bit 0 of the flags marks the top row; the plain loop reads the same bit to hold those
      // points still.
      d.points.push_back({r == 0 ? 0x1u : 0u, i, static_cast<float>(c) * 0.1f, static_cast<float>(r) * 0.1f, 0});
      if (c > 0) d.links.push_back({i - 1, i, kSpacing});
      if (r > 0) d.links.push_back({i - kSide, i, kSpacing});
    }
  d.planes = {{0, 0, 1, kPlaneD}};
  if (noise) {
    d.windScale = {-1, -1, 0};
    d.maxForce = {1, 1, 0};
  }
  return d;
}

void Place(std::vector<MATH_tdst_Matrix_>& m) {
  for (uint32_t r = 0; r < kSide; ++r)
    for (uint32_t c = 0; c < kSide; ++c) {
      MATH_SetIdentityMatrix(&m[r * kSide + c]);
      m[r * kSide + c].T = {static_cast<float>(c) * kSpacing, 0.05f * static_cast<float>(r), -static_cast<float>(r) * kSpacing};
    }
}

void BM_SoftBodyStep(benchmark::State& state) {
  MATH_InitModule();
  CTimeManager clock;
  // The clock is a local, so the previous instance has to be back in place before this function
  // returns.
  CTimeManager* savedClock = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(1.0f / 60.0f);
  const MDF_tdst_ShellHooks_* savedHooks = MDF_pst_GetShellHooks();
  MDF_SetShellHooks(&kHooks);
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ global;
  MATH_SetIdentityMatrix(&global);
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GizmoSet_ gizmos{};
  std::vector<MATH_tdst_Matrix_> matrices(kPoints);
  Place(matrices);
  gizmos.l_NbGizmos = kPoints;
  // The gizmo set points into the vector's storage, so the vector must not be resized from here
  // on.
  gizmos.p_Gizmos = matrices.data();
  base.pst_AddMatrix = &gizmos;
  o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Gizmos;
  o.pst_GlobalMatrix = &global;
  o.pst_Base = &base;
  std::string bytes = tools::MdfSoftBodyPayload(Cloth(state.range(0) != 0));
  MDF_SoftBody body(&o, nullptr);
  body.Load(bytes.data(), bytes.data() + bytes.size());
  body.Reinit();
  for (auto _ : state) {
    body.Apply(nullptr);
    benchmark::DoNotOptimize(matrices[kPoints - 1].T);
  }
  // Both benchmarks count all 256 points, the fixed ones included, so their item rates compare
  // directly.
  state.SetItemsProcessed(state.iterations() * kPoints);
  MDF_SetShellHooks(savedHooks);
  CTimeManager::sm_pInstance = savedClock;
}
BENCHMARK(BM_SoftBodyStep)->ArgName("noise")->Arg(0)->Arg(1);

// The same cloth as plain arrays of positions: integration, then the constraint passes.
struct Plain {
  // No velocity is stored: pos - old is the last step's displacement. The force acts as an
  // acceleration, since no mass divides it.
  std::vector<MATH_tdst_Vector_> pos, old, force;
  std::vector<uint8_t> fixed;
  std::vector<tools::MdfSoftBodyLink> links;
};

// Moves the old position towards the new one, which scales the whole implied step by f. The
// threshold is a squared length, so it stands for a slide of 0.01 per step: a slide of 0.02 keeps
// 95% and becomes 0.019, one of 0.005 is halved.
void PlainFriction(MATH_tdst_Vector_& p, MATH_tdst_Vector_& o, const MATH_tdst_Vector_& n) {
  const MATH_tdst_Vector_ v = {p.x - o.x, p.y - o.y, p.z - o.z};
  const float vn = v.x * n.x + v.y * n.y + v.z * n.z;
  const MATH_tdst_Vector_ t = {v.x - n.x * vn, v.y - n.y * vn, v.z - n.z * vn};
  const float f = t.x * t.x + t.y * t.y + t.z * t.z > 0.0001f ? 0.95f : 0.5f;
  o = {p.x * (1 - f) + o.x * f, p.y * (1 - f) + o.y * f, p.z * (1 - f) + o.z * f};
}

void PlainPlane(Plain& s) {
  const MATH_tdst_Vector_ n = {0, 0, 1};
  for (uint32_t i = 0; i < kPoints; ++i) {
    if (s.fixed[i]) continue;
    const float d = s.pos[i].z - kPlaneD;
    if (d < 0) {
      // The push-out comes before the friction, which works from the corrected position. At z =
      // -1.1, d is -0.1 and the point lands on -1.
      s.pos[i].z -= d;
      PlainFriction(s.pos[i], s.old[i], n);
    }
  }
}

// Corrections are written in place, so later links see the points already moved by earlier ones
// and the link order affects the result.
void PlainLinks(Plain& s) {
  for (int k = 0; k < 2; ++k)
    for (const auto& l : s.links) {
      MATH_tdst_Vector_& a = s.pos[l.first];
      MATH_tdst_Vector_& b = s.pos[l.second];
      const MATH_tdst_Vector_ d = {b.x - a.x, b.y - a.y, b.z - a.z};
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // Coincident points give no direction to correct along, and the division below would be by
      // zero.
      if (len == 0) continue;
      const bool af = s.fixed[l.first] != 0, bf = s.fixed[l.second] != 0;
      if (af && bf) continue;
      // A link of length 0.2 with rest 0.1 gives c = 0.25 between two free points: each moves
      // 0.05. With one end fixed, c is 0.5 and the free end moves the full 0.1. A link that is too
      // short gives a negative c and pushes the points apart.
      const float c = (af || bf ? 1.0f : 0.5f) * (len - l.rest) / len;
      if (!af) a = {a.x + d.x * c, a.y + d.y * c, a.z + d.z * c};
      if (!bf) b = {b.x - d.x * c, b.y - d.y * c, b.z - d.z * c};
    }
}

void BM_PlainVerletStep(benchmark::State& state) {
  std::vector<MATH_tdst_Matrix_> matrices(kPoints);
  Place(matrices);
  const tools::MdfSoftBodyDesc d = Cloth(false);
  Plain s;
  for (uint32_t i = 0; i < kPoints; ++i) {
    s.pos.push_back(matrices[i].T);
    // Old equals new, so the cloth starts at rest.
    s.old.push_back(matrices[i].T);
    s.force.push_back({0.3f, 0.2f, -30});
    s.fixed.push_back(static_cast<uint8_t>(d.points[i].flags & 1));
  }
  s.links = d.links;
  const float h = 1.0f / 60.0f, h2 = h * h;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPoints; ++i) {
      if (s.fixed[i]) continue;
      const MATH_tdst_Vector_ p = s.pos[i], o = s.old[i], f = s.force[i];
      s.old[i] = p;
      s.pos[i] = {2 * p.x - o.x + f.x * h2, 2 * p.y - o.y + f.y * h2, 2 * p.z - o.z + f.z * h2};
    }
    // Each step makes four link sweeps and three plane passes. The last plane pass is needed
    // because the links can pull points back under the plane.
    for (int k = 0; k < 2; ++k) {
      PlainPlane(s);
      PlainLinks(s);
    }
    PlainPlane(s);
    benchmark::DoNotOptimize(s.pos[kPoints - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainVerletStep);

}  // namespace
