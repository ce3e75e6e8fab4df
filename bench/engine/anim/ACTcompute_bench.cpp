// Four dancers a frame, as the world's animation pass plays them: each a 64-bone skeleton whose lead
// plays its action through the mixer and the key playback (a rotation track of compressed quaternions
// per bone and a position track on the root), with an action kit of an idle and a move that it switches
// between every second through a transition. One iteration is one frame of 1/60 s for all four.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/engine/anim/anim_bench_engine.h"
#include "engine/anim/ACTcompute.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANIbones.h"
#include "engine/anim/ANIplay.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/BASarray.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "tools/eventtrackwriter.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr uint32_t kBones = 64;
constexpr uint32_t kDancers = 4;

EVE_tdst_ListTracks_* MakeList(uint16_t keyFrames, float swing) {
  tools::ListDesc desc;
  tools::TrackSpec root{.flags = 0x8000, .gizmo = 0};
  for (int k = 0; k < 8; ++k)
    root.events.push_back({.duration = keyFrames,
                           .flags = EVE_C_EventFlag_InterpolationKey,
                           .payload = tools::EncodeKey(
                               {.type = EVE_C_Key_Pos, .value = tools::KeyVector(0, 0, 0.1f * float(k % 2))}),
                           .blockBytes = 16});
  desc.tracks.push_back(root);
  for (uint16_t b = 0; b < kBones; ++b) {
    tools::TrackSpec t{.flags = 0x8000, .gizmo = b};
    for (int k = 0; k < 8; ++k) {
      const float half = swing * std::sin(float(k + b) * 0.7f);
      t.events.push_back(
          {.duration = keyFrames,
           .flags = EVE_C_EventFlag_InterpolationKey,
           .payload = tools::EncodeKey({.type = EVE_C_Key_Quaternion,
                                        .value = tools::KeyQuaternion(std::sin(half), 0, 0, std::cos(half))}),
           .blockBytes = 8});
    }
    desc.tracks.push_back(t);
  }
  return anim_bench::LoadList(desc);
}

// The kit the four share: 0 idle, 1 move, 2 the turn that leads from the idle into the move.
struct Kit {
  ACT_st_ActionItem_ items[3] = {};
  ACT_st_Action_ actions[3] = {};
  ACT_st_Action_* table[3] = {&actions[0], &actions[1], &actions[2]};
  ACT_st_ActionKit_ kit{3, 1, nullptr, table};
  ACT_tdst_Transition_ turn{2, 0, 0};  // blend frames set by the blending benchmark
  BAS_tdst_Key_ entry{1, reinterpret_cast<uintptr_t>(&turn)};
  BAS_tdst_barray_ transitions{&entry, 1, 1, 0};
  explicit Kit(uint8_t blend = 0) {
    turn.uc_Blend = blend;
    const uint16_t frames[3] = {10, 6, 4};
    const float swings[3] = {0.2f, 0.6f, 0.4f};
    for (uint32_t i = 0; i < 3; ++i) {
      items[i].apst_Tracks[0] = MakeList(frames[i], swings[i]);
      items[i].f_Frequency = 30.0f;
      items[i].uc_Repetition = 1;
      items[i].uc_PlayFlags = 6;  // the root motion is cancelled
      actions[i] = {1, 0, 1, &items[i]};
    }
    items[0].pst_Transitions = &transitions;
  }
};

struct Bone {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m;
};

struct Dancer {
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

  explicit Dancer(ACT_st_ActionKit_* kit) {
    for (MATH_tdst_Matrix_& m : matrices) MATH_SetIdentityMatrix(&m);
    owner.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Anim | OBJ_IdFlag_Gizmos;
    owner.ul_StatusAndControlFlags = OBJ_StFlag_Active | OBJ_StFlag_Visible | OBJ_CtlFlag_Process;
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
      b.link.pst_Father = b.link.pst_FatherInit = &owner;
      elems.push_back({&b.o, 0});
    }
    table.base = elems.data();
    table.next = elems.data() + elems.size();
    table.last = table.next - 1;
    skeleton.pst_AllObjects = &table;
    part->pst_Skeleton = &skeleton;
    part->pst_ActionKit = kit;
    ACT_SetAction(&owner, 0, 1, nullptr);
  }
};

void Start() {
  static bool started = [] {
    anim_bench::StartEngine();
    CTimeManager::sm_pInstance = new CTimeManager;
    CTimeManager::sm_pInstance->SetDT(1.0f / 60.0f);
    static int32_t running = 0;
    static const EVE_tdst_PlayHooks_ play{&running, nullptr, nullptr, nullptr, nullptr};
    EVE_SetPlayHooks(&play);
    return true;
  }();
  (void)started;
}

// Frees the dancers' parts; the skeleton, the kit and the track lists are the kit's, which outlives them.
void FreeDancers(const std::vector<Dancer*>& dancers) {
  for (Dancer* d : dancers) {
    d->part->pst_Skeleton = nullptr;
    d->part->pst_ActionKit = nullptr;
    for (ANI_tdst_Anim_* layer : d->part->apst_Anim)
      for (uint32_t i = 0; ANI_b_IsLayer(layer) && i < layer->st_Animix.GetNumberOfSlots(); ++i)
        layer->st_Animix.mpo_Slots[i].st_Data.pst_ListTracks = nullptr;
    ANI_Free(d->part, 0);
    delete d;
  }
}

void BM_FourDancersFrame(benchmark::State& state) {
  Start();
  static Kit kit;
  std::vector<Dancer*> dancers;
  for (uint32_t i = 0; i < kDancers; ++i) dancers.push_back(new Dancer(&kit.kit));
  uint32_t frame = 0;
  for (auto _ : state) {
    // Each second a dancer goes from the idle into the move (through the turn) or back, one a frame.
    const uint32_t second = frame % 60;
    if (second < kDancers) {
      Dancer* d = dancers[second];
      ACT_SetAction(&d->owner, d->part->uw_CurrentActionIndex == 0 ? 1u : 0u, 0, nullptr);
    }
    for (Dancer* d : dancers) ANI_OneCall(&d->owner);
    benchmark::DoNotOptimize(dancers[0]->bones[kBones - 1].link.st_LocalMatrix.I.y);
    ++frame;
  }
  // A bone turned by its keys shows that the frames played.
  state.counters["bone_turn"] = dancers[0]->bones[kBones - 1].link.st_LocalMatrix.J.z;
  state.counters["action"] = dancers[0]->part->uw_CurrentActionIndex;
  FreeDancers(dancers);
  state.SetLabel("4 dancers, 64 bones, one frame");
}
BENCHMARK(BM_FourDancersFrame)->Unit(benchmark::kMicrosecond);

// The same four dancers with the idle blending into the move over 10 frames, and the blending and bone
// pass after the play: the layers mixed while a blend runs, then every bone's gizmo and global matrix.
void BM_FourDancersFrameWithBlendAndBones(benchmark::State& state) {
  Start();
  static Kit kit(0x09);
  std::vector<Dancer*> dancers;
  std::vector<TAB_tdst_PFelem_> elems;
  for (uint32_t i = 0; i < kDancers; ++i) {
    dancers.push_back(new Dancer(&kit.kit));
    elems.push_back({&dancers.back()->owner, 0});
  }
  WOR_tdst_World_ world{};
  world.st_EOT.st_Anims.base = elems.data();
  world.st_EOT.st_Anims.next = elems.data() + elems.size();
  world.st_EOT.st_Anims.last = world.st_EOT.st_Anims.next - 1;
  uint32_t frame = 0, blending = 0;
  for (auto _ : state) {
    // Every tenth of a second a dancer switches, so that one blend or another runs most frames.
    if (frame % 6 == 0) {
      Dancer* d = dancers[(frame / 6) % kDancers];
      ACT_SetAction(&d->owner, d->part->uw_CurrentActionIndex == 0 ? 1u : 0u, 0, nullptr);
    }
    for (Dancer* d : dancers) ANI_OneCall(&d->owner);
    ANI_BlendingAndBonesHierarchyCall(&world);
    for (Dancer* d : dancers) blending += (d->part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 ? 1 : 0;
    benchmark::DoNotOptimize(dancers[0]->gizmoMatrices[kBones - 1].I.y);
    ++frame;
  }
  state.counters["blending_share"] = frame != 0 ? double(blending) / double(frame * kDancers) : 0.0;
  FreeDancers(dancers);
  state.SetLabel("4 dancers, 64 bones, play, blend and bone pass");
}
BENCHMARK(BM_FourDancersFrameWithBlendAndBones)->Unit(benchmark::kMicrosecond);

}  // namespace
