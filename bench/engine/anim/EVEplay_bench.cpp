// Key playback over a 64-bone skeleton: every bone's track of compressed rotation keys, stepped one frame
// at a time through a looping animation, each step ending inside a key that is blended on the shorter arc
// towards the next one and written into the bone's local matrix. The tracks are played by the list pass
// as inline fast tracks and as unpacked key records; the plain loops do the same arithmetic on the same
// keys (decoding the compressed words, or on keys decoded beforehand) without the player around it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/engine/anim/anim_bench_engine.h"
#include "engine/anim/ANI.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/initializer.h"

namespace {

constexpr uint32_t kBones = 64;
constexpr uint32_t kKeys = 30;
constexpr uint16_t kFrames = 2;  // each key lasts two sixtieths: a step of 1/60 ends inside it

struct Bone {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ global;
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
};

// Deterministic unit quaternions.
MATH_tdst_Quaternion_ Quaternion(uint32_t& seed) {
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
  };
  MATH_tdst_Quaternion_ q{next(), next(), next(), next()}, n;
  MATH_NormalizeQuaternion(&n, &q);
  return n;
}

struct Rig {
  OBJ_tdst_GameObject_ owner{};
  MATH_tdst_Matrix_ ownerMatrix;
  OBJ_tdst_BasicParts_ ownerBase{};
  OBJ_tdst_ExtraParts_ ownerExt{};
  ANI_st_GameObjectAnim_ part{};
  OBJ_tdst_Group_ group{};
  TAB_tdst_PFtable_ table{};
  std::vector<TAB_tdst_PFelem_> slots;
  std::vector<Bone> bones;
  std::vector<EVE_tdst_Track_> tracks;
  std::vector<std::vector<EVE_tdst_Event_>> events;
  std::vector<std::vector<char>> blocks;
  std::vector<EVE_tdst_Params_> params;
  std::vector<uint32_t> words;                 // the compressed keys, bone by bone
  std::vector<MATH_tdst_Quaternion_> decoded;  // the same keys decoded
  EVE_tdst_ListTracks_ list{};
  EVE_tdst_Data_ data{};
  CTimeManager* time = nullptr;
  int32_t running = 1;
  EVE_tdst_PlayHooks_ hooks{};

  explicit Rig(bool fast) : bones(kBones), tracks(kBones), events(kBones), blocks(kBones), params(kBones) {
    MATH_InitModule();
    time = new CTimeManager;
    CTimeManager::sm_pInstance = time;
    hooks.pb_EventTracksRunning = &running;
    EVE_SetPlayHooks(&hooks);
    MATH_SetIdentityMatrix(&ownerMatrix);
    owner.pst_GlobalMatrix = &ownerMatrix;
    owner.pst_Base = &ownerBase;
    owner.pst_Extended = &ownerExt;
    ownerExt.f_TimeFactor = 1.0f;
    owner.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Extended | OBJ_IdFlag_Anim;
    ownerBase.pst_Visu = &part;
    uint32_t seed = 12345;
    for (uint32_t b = 0; b < kBones; ++b) {
      Bone& bone = bones[b];
      MATH_SetIdentityMatrix(&bone.global);
      MATH_SetIdentityMatrix(&bone.link.st_LocalMatrix);
      bone.o.pst_GlobalMatrix = &bone.global;
      bone.o.pst_Base = &bone.base;
      bone.o.ul_IdentityFlags = OBJ_IdFlag_Bone | OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;
      bone.base.pst_Hierarchy = &bone.link;
      bone.link.pst_Father = bone.link.pst_FatherInit = &owner;
      slots.push_back({&bone.o, 0});
      std::vector<EVE_tdst_Event_>& ev = events[b];
      std::vector<char>& block = blocks[b];
      block.resize(kKeys * 8);
      for (uint32_t k = 0; k < kKeys; ++k) {
        MATH_tdst_Quaternion_ q = Quaternion(seed);
        MATH_tdst_CompressedQuaternion10_ c;
        c.Set(&q);
        words.push_back(c.ul);
        MATH_tdst_Quaternion_ d;
        c.Get(&d);
        decoded.push_back(d);
        if (fast) {
          ev.push_back({kFrames, EVE_C_EventFlag_InterpolationKey, c.ul});
        } else {
          char* at = block.data() + 8 * k;
          const int16_t size = 8;
          const uint16_t type = 0x4010;
          std::memcpy(at, &size, 2);
          std::memcpy(at + 2, &type, 2);
          std::memcpy(at + 4, &c.ul, 4);
          ev.push_back({kFrames, EVE_C_EventFlag_InterpolationKey, reinterpret_cast<uintptr_t>(at)});
        }
      }
      EVE_tdst_Track_& t = tracks[b];
      t.pst_AllEvents = ev.data();
      t.uw_NumEvents = kKeys;
      t.uw_Flags = EVE_C_Track_Loop | EVE_C_Track_RunningInit;
      t.uw_Gizmo = static_cast<uint16_t>(b | 0x1000);  // level of detail 1
      t.w_Type = fast ? EVE_C_KeyFormat_Fast | EVE_C_Key_Quaternion | EVE_C_KeyFormat_Inline : 0;
      t.pst_DataBlock = fast ? nullptr : block.data();
      t.ul_DataBlockSize = fast ? 0 : kKeys * 8;
      params[b] = {0.0f, 0, EVE_C_Params_Running};
    }
    table.base = slots.data();
    table.next = slots.data() + slots.size();
    table.last = table.next - 1;
    table.count = kBones;
    group.pst_AllObjects = &table;
    part.pst_Skeleton = &group;
    list = {tracks.data(), static_cast<uint16_t>(kBones), 0, 1};
    data = {&list, params.data(), static_cast<uint16_t>(kBones)};
    time->m_DT = 1.0f / 60.0f;
  }
  ~Rig() {
    EVE_SetPlayHooks(nullptr);
    CTimeManager::sm_pInstance = nullptr;
    delete time;
  }
  void Pass() {
    EVE_gpst_OwnerGAO = &owner;
    EVE_gpst_CurrentData = &data;
    EVE_gpst_CurrentListTracks = &list;
    EVE_b_RunAllTracks(&data, nullptr);
  }
};

struct Engine {
  Engine() { anim_bench::StartEngine(); }
};

void PlayerPass(benchmark::State& state, bool fast) {
  static Engine engine;
  Rig rig(fast);
  for (auto _ : state) {
    rig.Pass();
    benchmark::DoNotOptimize(rig.bones[kBones - 1].link.st_LocalMatrix);
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

void BM_RunAllTracks64BonesFastTracks(benchmark::State& state) { PlayerPass(state, true); }
void BM_RunAllTracks64BonesKeyRecords(benchmark::State& state) { PlayerPass(state, false); }

// The same per-frame arithmetic without the player: the time in the animation, the key it falls in, its
// quaternion and the next one (decoded from the compressed words, or taken decoded), the blend on the
// shorter arc and the matrix written into each bone's local matrix.
void PlainLoop(benchmark::State& state, bool decode) {
  static Engine engine;
  Rig rig(true);
  const float length = kKeys * kFrames / 60.0f, keyLength = kFrames / 60.0f;
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f / 60.0f;
    if (time >= length) time -= length;
    const uint32_t k = static_cast<uint32_t>(time / keyLength) % kKeys;
    const float t = (time - k * keyLength) / keyLength;
    const uint32_t n = (k + 1) % kKeys;
    for (uint32_t b = 0; b < kBones; ++b) {
      MATH_tdst_Quaternion_ q0, q1, q;
      if (decode) {
        MATH_tdst_CompressedQuaternion10_{rig.words[b * kKeys + k]}.Get(&q0);
        MATH_tdst_CompressedQuaternion10_{rig.words[b * kKeys + n]}.Get(&q1);
      } else {
        q0 = rig.decoded[b * kKeys + k];
        q1 = rig.decoded[b * kKeys + n];
      }
      MATH_QuaternionBlend(&q, &q0, &q1, t, true);
      MATH_tdst_Matrix_ r;
      MATH_ConvertQuaternionToMatrix(&r, &q);
      MATH_Copy33Matrix(&rig.bones[b].link.st_LocalMatrix, &r);
    }
    benchmark::DoNotOptimize(rig.bones[kBones - 1].link.st_LocalMatrix);
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

void BM_PlainLoop64BonesDecoding(benchmark::State& state) { PlainLoop(state, true); }
void BM_PlainLoop64BonesDecoded(benchmark::State& state) { PlainLoop(state, false); }

BENCHMARK(BM_RunAllTracks64BonesFastTracks);
BENCHMARK(BM_RunAllTracks64BonesKeyRecords);
BENCHMARK(BM_PlainLoop64BonesDecoding);
BENCHMARK(BM_PlainLoop64BonesDecoded);

}  // namespace
