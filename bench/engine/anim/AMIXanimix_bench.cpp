// The mixer's per-frame cost: a 64-bone skeleton whose layer plays one, two or eight slots, each a list
// of 64 bone tracks of position keys; one iteration is one frame of 1/60 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/anim/anim_bench_engine.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "tools/eventtrackwriter.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Times the mixer's Play on a rig wired by hand, so that no action or blending pass is part of the
// figure. Start brings up the engine, the clock and the play hooks once per process; a Rig then
// links an owner, its bones and a lead layer whose slots hold freshly loaded lists. Start has to
// run before a Rig is built, because the lists are allocated from the engine's memory.
constexpr uint32_t kBones = 64;

struct Bone {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m;
};

EVE_tdst_ListTracks_* MakeList(uint16_t keyFrames) {
  tools::ListDesc desc;
  // Key k of bone b is the position (k, b, 0), so neighbouring keys differ and each bone's track
  // has its own values. Ten keys of keyFrames each make a track of 60 frames for 6 and 130 for 13.
  for (uint16_t b = 0; b < kBones; ++b) {
    tools::TrackSpec t{.flags = 0x8000, .gizmo = b};
    for (int k = 0; k < 10; ++k)
      t.events.push_back(
          {.duration = keyFrames,
           .flags = EVE_C_EventFlag_InterpolationKey,
           .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(k, b, 0)}),
           .blockBytes = 16});
    desc.tracks.push_back(t);
  }
  return anim_bench::LoadList(desc);
}

// The members point into one another (owner to matrices, bones to their own parts, table to
// elems), so a Rig must stay where it was built and its vectors must not grow afterwards.
struct Rig {
  OBJ_tdst_GameObject_ owner{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GizmoSet_ gizmos{};
  MATH_tdst_Matrix_ matrices[2];
  std::vector<MATH_tdst_Matrix_> gizmoMatrices = std::vector<MATH_tdst_Matrix_>(kBones);
  std::vector<Bone> bones = std::vector<Bone>(kBones);
  std::vector<TAB_tdst_PFelem_> elems;
  TAB_tdst_PFtable_ table{};
  OBJ_tdst_Group_ skeleton{};
  ANI_st_GameObjectAnim_* part = nullptr;
  ANI_tdst_Anim_* lead = nullptr;

  explicit Rig(uint32_t slots) {
    for (MATH_tdst_Matrix_& m : matrices) MATH_SetIdentityMatrix(&m);
    owner.ul_IdentityFlags =
        OBJ_IdFlag_Base | OBJ_IdFlag_Anim | OBJ_IdFlag_Gizmos | (slots > 1 ? OBJ_IdFlag_AnimMixer : 0);
    owner.pst_GlobalMatrix = matrices;
    owner.pst_Base = &base;
    part = ANI_pst_CreateGameObjectAnim();
    base.pst_Visu = part;
    gizmos.l_NbGizmos = kBones;
    gizmos.p_Gizmos = gizmoMatrices.data();
    base.pst_AddMatrix = &gizmos;
    for (Bone& b : bones) {
      MATH_SetIdentityMatrix(&b.m);
      b.o.ul_IdentityFlags = OBJ_IdFlag_Bone | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Base;
      b.o.pst_GlobalMatrix = &b.m;
      b.o.pst_Base = &b.base;
      b.base.pst_Hierarchy = &b.link;
      MATH_SetIdentityMatrix(&b.link.st_LocalMatrix);
      b.link.pst_Father = &owner;
      elems.push_back({&b.o, 0});
    }
    // Taken only after the last push_back, which may move the storage. next is one past the end,
    // last is the final element itself.
    table.base = elems.data();
    table.next = elems.data() + elems.size();
    table.last = table.next - 1;
    skeleton.pst_AllObjects = &table;
    part->pst_Skeleton = &skeleton;
    lead = ANI_AllocAnim(&owner);
    // Key lengths differ by slot, 6 frames in slot 0 up to 13 in slot 7, so the slots do not
    // change keys in step.
    for (uint32_t i = 0; i < slots; ++i)
      lead->st_Animix.mpo_Slots[i].SetTrackList(MakeList(static_cast<uint16_t>(6 + i)));
    part->apst_Anim[0] = lead;
    part->uc_AnimUsed = ANI_C_Layer_Lead;
    lead->st_Animix.SetFrequency(30.0f);
    // Slot 0 gets no coefficient here. With eight slots, slots 1 to 7 get 0.125 each; with one
    // slot the loop does nothing.
    for (uint32_t i = 1; i < slots; ++i)
      lead->st_Animix.SetCoeff(i, 1.0f / static_cast<float>(slots), &owner);
  }
};

void Start() {
  static bool started = [] {
    anim_bench::StartEngine();
    CTimeManager::sm_pInstance = new CTimeManager;
    CTimeManager::sm_pInstance->SetDT(1.0f / 60.0f);
    // Outside the world's event pass, as the animation pass plays.
    static int32_t running = 0;
    // Static, like running, so that the addresses handed over stay valid after the lambda returns.
    static const EVE_tdst_PlayHooks_ play{&running, nullptr, nullptr, nullptr, nullptr};
    EVE_SetPlayHooks(&play);
    return true;
  }();
  (void)started;
}

void BM_MixerFrame(benchmark::State& state) {
  Start();
  Rig rig(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    // Built anew for each frame, so nothing written into the parameters carries over to the next.
    AMIX_cl_Animix::st_PlayParams p{&rig.owner, rig.part, rig.lead, 1.0f / 60.0f, 0};
    benchmark::DoNotOptimize(rig.lead->st_Animix.Play(&p));
  }
  state.SetLabel(std::to_string(state.range(0)) + " slots, 64 bones");
}
BENCHMARK(BM_MixerFrame)->Arg(1)->Arg(2)->Arg(8);

}  // namespace
