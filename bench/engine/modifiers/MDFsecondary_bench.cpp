// One frame of all the secondary motion of four dancers on the main thread, as the bone pass runs it: per
// dancer a lazy chain of three hair bones, two springs (earrings), two dangling tassels, a lagging sleeve,
// a bone refine at the elbow and a bone-mechanics chain of four braid bones colliding with two ellipsoids;
// then the lazy unapply after the world is drawn. The dancers' roots move on a circle so that every kind
// has work. Goal: under 0.2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIhooks.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "tools/mdfwriter.h"

namespace {

// An object whose parts are members wired together by pointers into itself, hence no copying. m[0]
// is the global matrix and m[1] the initial one, which Initial finds by stepping one matrix past
// the global pointer.
struct Object {
  Object() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended | OBJ_IdFlag_Base | OBJ_IdFlag_InitialMatrix;
    o.pst_Extended = &x;
    o.pst_Base = &base;
    for (MATH_tdst_Matrix_& mm : m) MATH_SetIdentityMatrix(&mm);
    o.pst_GlobalMatrix = m;
  }
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // The father's global matrix must be up to date, since this object's global is computed from it
  // at once. The initial matrix m[1] receives the local placement, not the global one.
  void HangUnder(Object* father, const MATH_tdst_Vector_& t, bool bone = true) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy | (bone ? OBJ_IdFlag_Bone : 0u);
    base.pst_Hierarchy = &link;
    link.pst_Father = link.pst_FatherInit = &father->o;
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
    link.st_LocalMatrix.T = t;
    // Writing T leaves lType unchanged, so the translation bit is set by hand.
    link.st_LocalMatrix.lType |= MATH_Ci_Translation;
    MATH_MulMatrixMatrix(&m[0], &link.st_LocalMatrix, father->o.pst_GlobalMatrix);
    m[1] = link.st_LocalMatrix;
  }
  void Load(const tools::MdfRecord& r) {
    // The buffer is a member, so it lives until after the destructor body has destroyed the
    // modifiers read from it.
    bytes = tools::MdfChain({r});
    MDF_ul_Modifier_Load(&x.pst_Modifiers, bytes.data(), bytes.data() + bytes.size(), 1, &o);
  }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m[2]{};
  std::string bytes;
};

// The root has no hierarchy flag and yields null, which makes ComputeGlobal and ComputeLocal leave
// it alone.
OBJ_tdst_GameObject_* FatherOf(OBJ_tdst_GameObject_* o) {
  return (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 ? o->pst_Base->pst_Hierarchy->pst_Father : nullptr;
}
// Local times father's global. The result is right only if the father was computed earlier in the
// same frame.
void ComputeGlobal(OBJ_tdst_GameObject_* o) {
  if (OBJ_tdst_GameObject_* f = FatherOf(o)) {
    MATH_tdst_Matrix_ r;
    MATH_MulMatrixMatrix(&r, &o->pst_Base->pst_Hierarchy->st_LocalMatrix, f->pst_GlobalMatrix);
    *o->pst_GlobalMatrix = r;
  }
}
// The reverse of ComputeGlobal: it derives the local matrix from a changed global. With unrotated
// matrices, a father at x = 5 and a child at x = 5.3 give a local x of 0.3.
void ComputeLocal(OBJ_tdst_GameObject_* o) {
  if (OBJ_tdst_GameObject_* f = FatherOf(o)) {
    MATH_tdst_Matrix_ inv;
    MATH_InvertMatrix(&inv, f->pst_GlobalMatrix);
    MATH_MulMatrixMatrix(&o->pst_Base->pst_Hierarchy->st_LocalMatrix, o->pst_GlobalMatrix, &inv);
  }
}

int32_t g_running = 1;
MATH_tdst_Matrix_* Initial(OBJ_tdst_GameObject_* o) { return o->pst_GlobalMatrix + 1; }
const MDF_tdst_ShellHooks_ kHooks = [] {
  MDF_tdst_ShellHooks_ h{};
  h.pfn_ComputeLocalWhenHie = &ComputeLocal;
  h.pfnp_GetInitialAbsoluteMatrix = &Initial;
  h.pb_EngineRunning = &g_running;
  return h;
}();

// One dancer: its root (moved by the benchmark), the bones in the order the bone pass visits them.
struct Dancer {
  // The modifiers reach the bones from the root through anim, group and skeleton, so these are
  // linked before any bone is made.
  Dancer() {
    TAB_PFtable_Init(&skeleton, 8, 0.1f);
    group.pst_AllObjects = &skeleton;
    anim.pst_Skeleton = &group;
    root.o.ul_IdentityFlags |= OBJ_IdFlag_Anim;
    root.base.pst_Visu = &anim;
    // Adds each bone to the vector and the skeleton table in the same order, so one index serves
    // both. A father has to exist before its child, which also puts fathers first in Frame's walk.
    // The 17 bones outgrow the table's initial 8 entries, hence the resizing call.
    auto bone = [&](Object* father, MATH_tdst_Vector_ t) {
      bones.push_back(std::make_unique<Object>());
      bones.back()->HangUnder(father, t);
      TAB_PFtable_AddElemWithDataAndResize(&skeleton, &bones.back()->o, 0);
      return bones.back().get();
    };
    Object* head = bone(&root, {0, 0, 1.7f});
    tools::MdfLazyDesc lazy;
    lazy.factor = 0.6f;
    lazy.flags = MDF_Cul_Lazy_Translation | MDF_Cul_Lazy_Rotation;
    Object* hair = head;
    for (int i = 0; i < 3; ++i) {
      hair = bone(hair, {0, -0.05f, -0.1f});
      hair->Load({3, 0, 8, tools::MdfLazyPayload(lazy)});
    }
    for (float side : {-0.08f, 0.08f}) {
      Object* ear = bone(head, {side, 0, -0.05f});
      // The earrings stay in the hierarchy, so ComputeGlobal still places them, but they no longer
      // count as bones.
      ear->o.ul_IdentityFlags &= ~OBJ_IdFlag_Bone;
      tools::MdfSpringDesc spring;
      spring.minimum = {-1, -1, -1};
      spring.maximum = {1, 1, 1};
      ear->Load({19, 0, 8, tools::MdfSpringPayload(spring)});
    }
    Object* hip = bone(&root, {0, 0, 1.0f});
    for (float side : {-0.15f, 0.15f}) {
      Object* tassel = bone(hip, {side, 0, -0.3f});
      tools::MdfRotCDesc d;
      d.fadeTime = 1.0f;
      d.constraints = {{{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}}};
      tassel->Load({22, 0, 8, tools::MdfRotCPayload(d)});
    }
    Object* arm = bone(&root, {0.2f, 0, 1.4f});
    Object* elbow = bone(arm, {0.3f, 0, 0});
    Object* sleeve = bone(elbow, {0.1f, 0, 0});
    sleeve->Load({13, 0, 8, tools::MdfRotRPayload({4, 4, 4})});
    Object* refine = bone(elbow, {0, 0, 0});
    refine->Load({8, 0, 8, tools::MdfBoneRefinePayload(0, 0.5f)});
    tools::MdfBoneMecaDesc braid;
    Object* link = head;
    for (int i = 0; i < 4; ++i) {
      link = bone(link, {0, -0.05f, -0.12f});
      // The index of the bone just added; with the bones above, the braid takes 13 to 16.
      braid.chain.push_back(static_cast<uint32_t>(bones.size() - 1));
    }
    braid.ellipsoids = {{0, {0.15f, 0.12f, 0.3f}, {0, 0, 1.3f}}, {0, {0.12f, 0.12f, 0.12f}, {0, 0, 1.65f}}};
    // The braid's modifier sits on the root and names its bones by index, so its payload is built
    // once the chain is complete.
    root.Load({4, 0, 8, tools::MdfBoneMecaPayload(braid)});
    // Reinitialising waits until the whole skeleton exists and every chain is loaded.
    MDF_Reinit(&root.o);
    for (auto& b : bones) MDF_Reinit(&b->o);
  }
  ~Dancer() {
    // The bones and their modifiers go while the skeleton table, which points to them, is still
    // open.
    bones.clear();
    TAB_PFtable_Close(&skeleton);
  }
  Dancer(const Dancer&) = delete;
  Dancer& operator=(const Dancer&) = delete;

  // The root moves and runs its own pass before any bone is recomputed. Each bone then gets its
  // global from its father, already modified this frame, before its own modifiers run, so motion
  // passes down the chain in one walk.
  void Frame(float t) {
    root.At(t);
    MDF_ApplyAllGao(&root.o, MDF_C_Modifier_ObjectPass);
    for (auto& b : bones) {
      ComputeGlobal(&b->o);
      MDF_ApplyAllGao(&b->o, MDF_C_Modifier_ObjectPass);
      MDF_ApplyAll(&b->o, 0);
    }
  }

  struct Root : Object {
    void At(float t) {
      m[0].T = {std::cos(t), std::sin(t), 0.1f * std::sin(3 * t)};
      m[0].lType |= MATH_Ci_Translation;
    }
  } root;
  // Held by pointer because the links and the skeleton table keep addresses of the objects, which
  // must not move as the vector grows.
  std::vector<std::unique_ptr<Object>> bones;
  TAB_tdst_PFtable_ skeleton{};
  OBJ_tdst_Group_ group{};
  ANI_st_GameObjectAnim_ anim{};
};

void BM_SecondaryMotionOfFourDancers(benchmark::State& state) {
  MATH_InitModule();
  CTimeManager clock;
  CTimeManager* savedClock = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(1.0f / 60);
  // The hooks, clock and display are set before the dancers are built, as their constructors
  // already load and reinitialise modifiers.
  MDF_SetShellHooks(&kHooks);
  ANI_tdst_ShellHooks_ anim{};
  anim.pfn_ComputeGlobalWhenHie = &ComputeGlobal;
  anim.pfn_ComputeLocalWhenHie = &ComputeLocal;
  ANI_SetShellHooks(&anim);
  GDInterface display;
  GDInterface* savedDisplay = GDInterface::GetCurrent();
  GDInterface::SetCurrent(&display);
  {
    // The inner block destroys the dancers while the hooks, clock and display are still in place.
    std::vector<std::unique_ptr<Dancer>> dancers;
    for (int i = 0; i < 4; ++i) dancers.push_back(std::make_unique<Dancer>());
    float t = 0.0f;
    for (auto _ : state) {
      t += 1.0f / 60;
      for (auto& d : dancers) d->Frame(t);
      // Takes no object, so it runs once per frame, after the last dancer.
      MDF_Lazy::UnapplyAll();
      ++display.ul_FrameCounter;
      benchmark::DoNotOptimize(dancers[0]->bones[1]->m[0].T.x);
    }
    size_t bones = 0;
    for (auto& d : dancers)
      for (auto& b : d->bones) {
        ++bones;
        // One test covers three coordinates: a NaN or infinity in any of them leaves the sum
        // non-finite, even when opposite infinities meet.
        if (!std::isfinite(b->m[0].T.x + b->m[0].T.y + b->m[0].T.z))
          state.SkipWithError("a bone left the scene");
      }
    // 4 dancers x 17 bones gives 68.
    state.counters["bones"] = static_cast<double>(bones);
  }
  GDInterface::SetCurrent(savedDisplay);
  ANI_SetShellHooks(nullptr);
  MDF_SetShellHooks(nullptr);
  CTimeManager::sm_pInstance = savedClock;
}

}  // namespace

// In microseconds, the goal reads as 200.
BENCHMARK(BM_SecondaryMotionOfFourDancers)->Unit(benchmark::kMicrosecond);
