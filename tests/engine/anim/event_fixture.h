// Fixtures for the event track player and key playback: tracks built in memory, game objects made of
// their records (matrix block, base part, hierarchy link, extended part), a time manager whose step the
// test sets, and the player's hooks with the engine's flag.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_testing.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/base/framework_scope.h"

namespace event_test {

// One track with its events, its data block of unpacked key records and one player's parameters.
struct Track {
  std::vector<EVE_tdst_Event_> events;
  alignas(8) char block[2048] = {};
  uint32_t fill = 0;
  EVE_tdst_Track_ track{};
  EVE_tdst_Params_ params{0.0f, 0, EVE_C_Params_Running};

  // An event without a record.
  Track& Event(uint16_t frames, uint16_t flags) {
    events.push_back({frames, flags, 0});
    return *this;
  }
  // An interpolation key with an unpacked record: size, type, then the floats of its value.
  Track& Key(uint16_t frames, uint16_t type, std::vector<float> value, uint16_t flags = 0) {
    const int16_t size = static_cast<int16_t>(4 + 4 * value.size());
    char* at = block + fill;
    std::memcpy(at, &size, 2);
    std::memcpy(at + 2, &type, 2);
    std::memcpy(at + 4, value.data(), 4 * value.size());
    events.push_back({frames, static_cast<uint16_t>(EVE_C_EventFlag_InterpolationKey | flags),
                      reinterpret_cast<uintptr_t>(at)});
    fill += static_cast<uint32_t>(size);
    return *this;
  }
  // A quaternion key holding its compressed word.
  Track& Quat(uint16_t frames, MATH_tdst_Quaternion_ q, uint16_t flags = 0) {
    MATH_tdst_CompressedQuaternion10_ c;
    c.Set(&q);
    float word;
    std::memcpy(&word, &c.ul, 4);
    return Key(frames, EVE_C_Key_Quaternion | 0x4000, {word}, flags);
  }
  EVE_tdst_Track_* Finish(uint16_t flags = 0, uint16_t gizmo = 0) {
    track.pst_AllEvents = events.data();
    track.uw_NumEvents = static_cast<uint16_t>(events.size());
    track.uw_Flags = flags;
    track.uw_Gizmo = gizmo;
    track.pst_DataBlock = block;
    track.ul_DataBlockSize = fill;
    return &track;
  }
};

// A game object of its records.
struct Object {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m[3];  // global, initial, flash
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  OBJ_tdst_ExtraParts_ ext{};

  Object() {
    for (MATH_tdst_Matrix_& x : m) MATH_SetIdentityMatrix(&x);
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
    o.pst_GlobalMatrix = m;
    o.pst_Base = &base;
    o.pst_Extended = &ext;
    o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Extended;
    ext.f_TimeFactor = 1.0f;
  }
  OBJ_tdst_GameObject_* operator->() { return &o; }
  OBJ_tdst_GameObject_* get() { return &o; }
  void SetFather(Object& father) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
    base.pst_Hierarchy = &link;
    link.pst_Father = link.pst_FatherInit = father.get();
  }
};

// A skeleton of bone objects for an owner's animation part.
struct Skeleton {
  std::vector<TAB_tdst_PFelem_> slots;
  TAB_tdst_PFtable_ table{};
  OBJ_tdst_Group_ group{};
  ANI_st_GameObjectAnim_ part{};
  ANI_tdst_SkeletonInfo_ info{};

  void Attach(Object& owner, std::vector<Object*> bones) {
    for (Object* b : bones) slots.push_back({b->get(), 0});
    table.base = slots.data();
    table.next = slots.data() + slots.size();
    table.last = table.next - 1;
    table.count = static_cast<uint32_t>(slots.size());
    group.pst_AllObjects = &table;
    part.pst_Skeleton = &group;
    for (uint32_t i = 0; i < ANI_C_MaxBones; ++i) {
      info.auc_MirrorBone[i] = static_cast<uint8_t>(i);
      info.auc_BoneLOD[i] = 1;
    }
    owner->ul_IdentityFlags |= OBJ_IdFlag_Anim;
    owner.base.pst_Visu = &part;
  }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    savedTime_ = CTimeManager::sm_pInstance;
    time_ = new CTimeManager;
    CTimeManager::sm_pInstance = time_;
    hooks_ = {&running_, nullptr, nullptr, nullptr, nullptr};
    running_ = 1;
    EVE_SetPlayHooks(&hooks_);
    ResetContext();
  }
  void TearDown() override {
    EVE_SetFireObserverForTesting(nullptr);
    EVE_SetPlayHooks(nullptr);
    ResetContext();
    CTimeManager::sm_pInstance = savedTime_;
    delete time_;
  }
  static void ResetContext() {
    EVE_gpst_OwnerGAO = EVE_gpst_CurrentGAO = nullptr;
    EVE_gpst_CurrentData = nullptr;
    EVE_gpst_CurrentListTracks = nullptr;
    EVE_gpst_CurrentTrack = nullptr;
    EVE_gpst_CurrentParam = nullptr;
    EVE_gpst_CurrentEvent = nullptr;
    EVE_gpst_CurrentRefMatrix = nullptr;
    EVE_gb_PlayMirrored = 0;
    EVE_gb_CanFlash = 1;
    EVE_gpst_CurrentAnimixMagicBoxRotation = nullptr;
    EVE_gpst_CurrentAnimixMagicBoxTranslation = nullptr;
    EVE_gpul_CurrentAnimaskMask = nullptr;
  }
  void SetStep(float dt) { time_->m_DT = dt; }
  // Plays one track as a list of its own owned by `owner`, for one step.
  int32_t PlayOne(Track& t, OBJ_tdst_GameObject_* owner, float step, float* remaining = nullptr) {
    list_ = {&t.track, 1, 0, 1};
    data_ = {&list_, &t.params, 1};
    EVE_gpst_OwnerGAO = owner;
    EVE_gpst_CurrentData = &data_;
    EVE_gpst_CurrentListTracks = &list_;
    SetStep(step);
    return EVE_b_RunAllTracks(&data_, remaining);
  }

  framework_test::FrameworkScope framework_;
  CTimeManager* time_ = nullptr;
  CTimeManager* savedTime_ = nullptr;
  int32_t running_ = 1;
  EVE_tdst_PlayHooks_ hooks_{};
  EVE_tdst_ListTracks_ list_{};
  EVE_tdst_Data_ data_{};
};

}  // namespace event_test
