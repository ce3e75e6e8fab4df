// A small animated character for the animation tests: an owner object with an animation part, a flash
// matrix and gizmos, a skeleton of bone objects hanging from it, and an archive of the files the tests
// write with the project's writers. The shell's hooks are the ones the engine installs, reduced to the
// matrix and gizmo operations these objects need.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/base/archive_module.h"
#include "tests/engine/base/framework_scope.h"
#include "tools/bigwriter.h"
#include "tools/eventtrackwriter.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace anim_test {

// An object record with its own matrix block (global, initial, flash), base part and hierarchy link.
struct Object {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  OBJ_tdst_GizmoSet_ gizmos{};
  MATH_tdst_Matrix_ matrices[3];
  std::vector<MATH_tdst_Matrix_> gizmoMatrices;
  Object() {
    for (MATH_tdst_Matrix_& m : matrices) MATH_SetIdentityMatrix(&m);
    o.pst_GlobalMatrix = matrices;
    o.pst_Base = &base;
    o.ul_IdentityFlags = OBJ_IdFlag_Base;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active | OBJ_StFlag_Visible | OBJ_CtlFlag_Process;
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
};

inline MATH_tdst_Matrix_* Flash(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) == 0) return nullptr;
  return o->pst_GlobalMatrix + 1 + ((o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? 1 : 0);
}

inline const ANI_tdst_ShellHooks_& Hooks() {
  static const ANI_tdst_ShellHooks_ hooks = [] {
    ANI_tdst_ShellHooks_ h{};
    h.pfnp_GetFlashMatrix = &Flash;
    h.pfn_SetFlashMatrix = [](OBJ_tdst_GameObject_* o, const MATH_tdst_Matrix_* m) {
      o->ul_IdentityFlags |= OBJ_IdFlag_FlashMatrix;
      *Flash(o) = *m;
    };
    h.pfn_ComputeLocalWhenHie = [](OBJ_tdst_GameObject_* o) {
      OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
      if (l == nullptr || l->pst_Father == nullptr) return;
      MATH_tdst_Matrix_ inv;
      MATH_InvertMatrix(&inv, l->pst_Father->pst_GlobalMatrix);
      MATH_MulMatrixMatrix(&l->st_LocalMatrix, o->pst_GlobalMatrix, &inv);
    };
    h.pfn_ComputeGlobalWhenHie = [](OBJ_tdst_GameObject_* o) {
      OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
      if (l == nullptr || l->pst_Father == nullptr) return;
      MATH_MulMatrixMatrix(o->pst_GlobalMatrix, &l->st_LocalMatrix, l->pst_Father->pst_GlobalMatrix);
    };
    return h;
  }();
  return hooks;
}

// The owner with its part and a skeleton of `bones` bones, each hanging from the owner.
struct Character {
  Object owner;
  std::vector<Object*> bones;
  std::vector<TAB_tdst_PFelem_> elems;
  TAB_tdst_PFtable_ table{};
  OBJ_tdst_Group_ skeleton{};
  ANI_st_GameObjectAnim_* part = nullptr;

  explicit Character(uint32_t boneCount, uint32_t extraIdentity = 0) {
    owner.o.ul_IdentityFlags |= OBJ_IdFlag_Anim | OBJ_IdFlag_FlashMatrix | OBJ_IdFlag_Gizmos | extraIdentity;
    part = ANI_pst_CreateGameObjectAnim();
    owner.base.pst_Visu = part;
    owner.gizmoMatrices.resize(boneCount);
    owner.gizmos.l_NbGizmos = static_cast<int32_t>(boneCount);
    owner.gizmos.p_Gizmos = owner.gizmoMatrices.data();
    owner.base.pst_AddMatrix = &owner.gizmos;
    for (uint32_t i = 0; i < boneCount; ++i) {
      auto* b = new Object;
      b->o.ul_IdentityFlags |= OBJ_IdFlag_Bone | OBJ_IdFlag_Hierarchy;
      b->base.pst_Hierarchy = &b->link;
      b->link.pst_Father = b->link.pst_FatherInit = &owner.o;
      bones.push_back(b);
      elems.push_back({&b->o, 0});
    }
    if (boneCount != 0) {
      table.base = elems.data();
      table.next = elems.data() + elems.size();
      table.last = table.next - 1;
      table.count = boneCount;
      skeleton.pst_AllObjects = &table;
      skeleton.l_NbUsers = 1;
      part->pst_Skeleton = &skeleton;
    }
  }
  ~Character() {
    // The skeleton and the shapes are the test's: only the part's layers and records go.
    part->pst_Skeleton = nullptr;
    ANI_Free(part, 0);
    for (Object* b : bones) delete b;
  }
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;

  ANI_tdst_Anim_* Lead() { return part->apst_Anim[0]; }
  // A lead with slot 0 (and further slots with an eight-slot mixer) holding lists, frequency f.
  ANI_tdst_Anim_* GiveLead(const std::vector<EVE_tdst_ListTracks_*>& lists,
                           float f = AMIX_Cf_DefaultFrequency) {
    ANI_tdst_Anim_* lead = ANI_AllocAnim(&owner.o);
    for (size_t i = 0; i < lists.size(); ++i) {
      ++lists[i]->ul_NbOfInstances;
      lead->st_Animix.mpo_Slots[i].SetTrackList(lists[i]);
    }
    part->apst_Anim[0] = lead;
    part->uc_AnimUsed |= ANI_C_Layer_Lead;
    lead->st_Animix.SetFrequency(f);
    return lead;
  }
};

// The framework, an archive of track lists and other files, and the engine clock.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = archives_.Start(1 << 16);
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
    ANI_SetShellHooks(&Hooks());
    // Outside the world's event pass, as the animation pass plays.
    static int32_t running = 0;
    static const EVE_tdst_PlayHooks_ play{&running, nullptr, nullptr, nullptr, nullptr};
    EVE_SetPlayHooks(&play);
    clock_ = new CTimeManager;
    clock_->SetDT(1.0f / 60.0f);
    CTimeManager::sm_pInstance = clock_;
  }
  void TearDown() override {
    ANI_SetShellHooks(nullptr);
    EVE_SetPlayHooks(nullptr);
    CTimeManager::sm_pInstance = nullptr;
    delete clock_;
    archives_.Stop();
  }
  void Open(const std::vector<std::pair<uint32_t, std::string>>& files) {
    tools::BigWriter w;
    for (const auto& [key, data] : files) w.AddFile(key, data);
    archives_.Mount("anim.bf", w.Build());
    ASSERT_NE(manager_->OpenArchive("anim.bf", 1), nullptr);
  }
  // A list file of one bone track of position keys, each `frames` sixtieths long.
  static std::string BoneTrack(std::vector<uint16_t> frames, uint16_t bone = 0) {
    tools::TrackSpec track{.flags = 0x8000, .gizmo = bone};
    for (size_t i = 0; i < frames.size(); ++i)
      track.events.push_back(
          {.duration = frames[i],
           .flags = EVE_C_EventFlag_InterpolationKey,
           .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(float(i), 0, 0)}),
           .blockBytes = 16});
    return tools::EncodeListFile({.tracks = {track}});
  }
  static EVE_tdst_ListTracks_* List(uint32_t key) {
    return reinterpret_cast<EVE_tdst_ListTracks_*>(EVE_ul_CallbackLoadListTracks(key));
  }
  static float TrackTime(AMIX_cl_Slot& slot) { return slot.GetTime(); }

  framework_test::FrameworkScope framework_;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
  CTimeManager* clock_ = nullptr;
};

}  // namespace anim_test
