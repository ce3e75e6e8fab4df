// Action kits and actions: their files read back, their users, the action change with its transitions
// and blend layer, the advance through items (repetitions, loops, the end, backward play) and the
// script's action functions.
#include "engine/anim/ACTcompute.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ANIplay.h"
#include "engine/base/BASarray.h"
#include "engine/base/LOAref.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tools/animwriter.h"

namespace {

using anim_test::Character;

constexpr uint32_t kKit = 0x300;
constexpr uint32_t kShape = 0x400;
uint32_t ActionKey(uint32_t i) { return 0x200 + i; }
uint32_t ListKey(uint32_t i) { return 0x100 + i; }

// A list of one bone track of position keys whose x values start at `base`, one key per length.
std::string Track(std::vector<uint16_t> frames, float base) {
  tools::TrackSpec track{.flags = 0x8000, .gizmo = 0};
  for (size_t i = 0; i < frames.size(); ++i)
    track.events.push_back({.duration = frames[i],
                            .flags = EVE_C_EventFlag_InterpolationKey,
                            .payload = tools::EncodeKey(
                                {.type = EVE_C_Key_Pos, .value = tools::KeyVector(base + float(i), 0, 0)}),
                            .blockBytes = 16});
  return tools::EncodeListFile({.tracks = {track}});
}

tools::ActionItemDesc Item(uint32_t list, float frequency = 60.0f) {
  tools::ActionItemDesc item;
  item.lists[0] = ListKey(list);
  item.frequency = frequency;
  return item;
}

class ActionTest : public anim_test::AnimTest {
 protected:
  // Lists 0-9: list i holds two keys of 10 frames whose x values are 10 i and 10 i + 1.
  void OpenKit(const std::vector<tools::ActionDesc>& actions) {
    std::vector<std::pair<uint32_t, std::string>> files;
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < 10; ++i) files.push_back({ListKey(i), Track({10, 10}, 10.0f * float(i))});
    for (uint32_t i = 0; i < actions.size(); ++i) {
      files.push_back({ActionKey(i), tools::EncodeAction(actions[i])});
      keys.push_back(ActionKey(i));
    }
    files.push_back({kKit, tools::EncodeActionKit(keys)});
    files.push_back({kShape, tools::EncodeShape({{0, 3, 255}})});
    Open(files);
  }
  static ACT_st_ActionKit_* LoadKit(uint32_t key = kKit) {
    ACT_st_ActionKit_* kit = nullptr;
    _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&kit), &ACT_ul_ActionKitCallback, LOA_C_MustExist);
    LOA_Resolve();
    return kit;
  }
  // The character takes the kit as an object attached to a world does.
  static void Attach(Character& c, ACT_st_ActionKit_* kit) {
    c.part->pst_ActionKit = kit;
    ACT_ActionKitAddUser(kit);
    ACT_SetAction(&c.owner.o, 0, 0, nullptr);
  }
  static void Play(Character& c, int frames) {
    for (int i = 0; i < frames; ++i) ANI_OneCall(&c.owner.o);
  }
  static float BoneX(Character& c) { return c.bones[0]->link.st_LocalMatrix.T.x; }
};

// ---- Files ----------------------------------------------------------------------------------------------

TEST_F(ActionTest, KitAndActionReadBackInBothForms) {
  for (const bool binary : {false, true}) {
    tools::ActionItemDesc first = Item(1, 24.0f);
    first.lists[3] = ListKey(2);
    first.shape = kShape;
    first.repetitions = 0;
    first.playFlags = 0x16;
    first.flags = ACT_C_Item_Mirrored;
    // Written out of order: the table is searched by key.
    first.transitions = {{5, 7, ACT_C_Trans_KeepPhase, 0x09}, {2, 2, ACT_C_Trans_Default, 0}};
    tools::ActionItemDesc second = Item(3);
    second.repetitions = 3;
    const std::string action = tools::EncodeAction({.items = {first, second}, .loop = 1, .binary = binary});
    const std::string kit = tools::EncodeActionKit({ActionKey(0), 0, 0xFFFFFFFFu}, binary);
    EXPECT_EQ(action.size(), (binary ? 2u : 4u) + 2 * (binary ? 50u : 52u) + (binary ? 8u : 16u) +
                                 2 * (binary ? 4u : 8u) + 8u);

    ACT_st_Action_* a = ACT_pst_ParseAction(action.data(), static_cast<uint32_t>(action.size()), binary);
    ASSERT_NE(a, nullptr) << binary;
    EXPECT_EQ(a->uc_NumberOfItems, 2);
    EXPECT_EQ(a->uc_ItemForLoop, 1);
    const ACT_st_ActionItem_& i0 = a->ast_Items[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i0.apst_Tracks[0]), ListKey(1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i0.apst_Tracks[3]), ListKey(2));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i0.apst_Tracks[1]), 0xFFFFFFFFu);
    EXPECT_EQ(i0.f_Frequency, 24.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i0.pst_Shape), kShape);
    EXPECT_EQ(i0.uc_Repetition, 1) << "a repetition count of 0 plays once";
    EXPECT_EQ(i0.uc_PlayFlags, 0x16);
    EXPECT_EQ(i0.uw_Flags, ACT_C_Item_Mirrored);
    ASSERT_NE(i0.pst_Transitions, nullptr);
    EXPECT_EQ(i0.pst_Transitions->count, 2);
    EXPECT_EQ(i0.pst_Transitions->capacity, 2);
    EXPECT_EQ(a->ast_Items[1].uc_Repetition, 3);
    EXPECT_EQ(a->ast_Items[1].pst_Transitions, nullptr);
    ACT_st_ActionKit_ k{1, 0, nullptr, &a};
    const ACT_tdst_Transition_* t = ACT_pst_FindTransition(&k, 0, 0, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->uw_Action, 7);
    EXPECT_EQ(t->uc_Flag, ACT_C_Trans_KeepPhase);
    EXPECT_EQ(t->uc_Blend, 0x09);
    ASSERT_NE(ACT_pst_FindTransition(&k, 0, 0, 2), nullptr);
    EXPECT_EQ(ACT_pst_FindTransition(&k, 0, 0, 2)->uc_Flag, ACT_C_Trans_Default);
    // Null for: no current action, an action beyond the kit, an item beyond the action, an item without
    // a table, a key the table lacks.
    EXPECT_EQ(ACT_pst_FindTransition(&k, 0xFFFF, 0, 5), nullptr);
    EXPECT_EQ(ACT_pst_FindTransition(&k, 1, 0, 5), nullptr);
    EXPECT_EQ(ACT_pst_FindTransition(&k, 0, 2, 5), nullptr);
    EXPECT_EQ(ACT_pst_FindTransition(&k, 0, 1, 5), nullptr);
    EXPECT_EQ(ACT_pst_FindTransition(&k, 0, 0, 4), nullptr);
    for (ACT_st_ActionItem_* i = a->ast_Items; i != a->ast_Items + 2; ++i) {
      for (EVE_tdst_ListTracks_*& l : i->apst_Tracks) l = nullptr;
      i->pst_Shape = nullptr;
    }
    a->uw_NbUsers = 1;
    ACT_FreeAction(&a, 0);

    ACT_st_ActionKit_* kk = ACT_pst_ParseActionKit(kit.data(), static_cast<uint32_t>(kit.size()), binary);
    ASSERT_NE(kk, nullptr);
    EXPECT_EQ(kk->uw_NumberOfActions, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kk->dpst_Actions[0]), ActionKey(0));
    EXPECT_EQ(kk->uw_NbUsers, 0);
    EXPECT_EQ(kk->dpst_SavedInitActions, nullptr);
    _MEM_Free(kk);
  }
}

TEST_F(ActionTest, EmptyFilesGiveEmptyRecords) {
  ACT_st_ActionKit_* kit = ACT_pst_ParseActionKit("", 0, false);
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->uw_NumberOfActions, 0);
  _MEM_Free(kit);
  ACT_st_Action_* action = ACT_pst_ParseAction("", 0, false);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->uc_NumberOfItems, 0);
  ACT_FreeAction(&action, 0);
}

TEST_F(ActionTest, DamagedFilesAreRefused) {
  tools::ActionItemDesc item = Item(1);
  item.transitions = {{1, 1, 0, 0}, {2, 2, 0, 0}};
  const std::string whole = tools::EncodeAction({.items = {item}});
  tools::ActionItemDesc many = item;
  many.transitionCount = 100000;
  struct Case {
    const char* what;
    std::string bytes;
    bool kit;
  } const cases[] = {
      {"an action cut inside its items", whole.substr(0, 30), false},
      {"an action cut inside its transitions", whole.substr(0, whole.size() - 3), false},
      {"more items than the bytes hold", tools::EncodeAction({.items = {item}, .itemCount = 4}), false},
      {"more transitions than the bytes hold", tools::EncodeAction({.items = {many}}), false},
      {"only the item count", std::string(1, '\x01'), false},
      {"a kit of part of an entry", tools::EncodeActionKit({1, 2}).substr(0, 12), true},
  };
  for (const Case& c : cases) {
    const auto size = static_cast<uint32_t>(c.bytes.size());
    if (c.kit)
      EXPECT_EQ(ACT_pst_ParseActionKit(c.bytes.data(), size, false), nullptr) << c.what;
    else
      EXPECT_EQ(ACT_pst_ParseAction(c.bytes.data(), size, false), nullptr) << c.what;
  }
  // Through the load callback a damaged action is refused and its slot in the kit stays empty.
  Open({{ActionKey(0), whole.substr(0, 30)}, {kKit, tools::EncodeActionKit({ActionKey(0)})}});
  ACT_st_ActionKit_* kit = LoadKit();
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->dpst_Actions[0], nullptr);
  ACT_FreeActionKit(&kit, 0);
}

TEST_F(ActionTest, KitResolvesItsActionsListsAndShapesAndCountsUsers) {
  tools::ActionItemDesc item = Item(1);
  item.shape = kShape;
  tools::ActionItemDesc again = Item(1);
  OpenKit({{.items = {item, again}}, {.items = {Item(2)}}});
  ACT_st_ActionKit_* kit = LoadKit();
  ASSERT_NE(kit, nullptr);
  ASSERT_EQ(kit->uw_NumberOfActions, 2);
  ACT_st_Action_* a0 = kit->dpst_Actions[0];
  ASSERT_NE(a0, nullptr);
  EVE_tdst_ListTracks_* list = a0->ast_Items[0].apst_Tracks[0];
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(a0->ast_Items[1].apst_Tracks[0], list) << "one key, one list";
  EXPECT_EQ(a0->ast_Items[0].apst_Tracks[1], nullptr);
  ASSERT_NE(a0->ast_Items[0].pst_Shape, nullptr);
  EXPECT_EQ(a0->ast_Items[0].pst_Shape->auc_AICanal[0], 3);

  Character a(1), b(1);
  Attach(a, kit);
  Attach(b, kit);
  EXPECT_EQ(kit->uw_NbUsers, 2);
  EXPECT_EQ(a0->uw_NbUsers, 1) << "only the kit's first user makes its actions gain one";
  EXPECT_EQ(list->ul_NbOfInstances, 2u) << "a user per item naming it";
  EXPECT_EQ(a0->ast_Items[0].pst_Shape->uw_NbUsers, 1);
  // Freeing one object only drops a user of the shared kit.
  a.part->pst_Skeleton = nullptr;
  ACT_FreeActionKit(&a.part->pst_ActionKit, 0);
  EXPECT_EQ(a.part->pst_ActionKit, nullptr);
  // Without its kit the part would take the lists its layers play for its own: it lets go of them.
  for (ANI_tdst_Anim_* layer : a.part->apst_Anim)
    if (ANI_b_IsLayer(layer)) layer->st_Animix.FreeSlots(0);
  EXPECT_EQ(kit->uw_NbUsers, 1);
  EXPECT_EQ(a0->uw_NbUsers, 1);
  // b's part frees the kit with its last user.
}

TEST_F(ActionTest, KitFreedBeforeAnyUserReleasesASharedListOnce) {
  OpenKit({{.items = {Item(1), Item(1)}}, {.items = {Item(1)}}});
  ACT_st_ActionKit_* kit = LoadKit();
  ASSERT_NE(kit, nullptr);
  EVE_tdst_ListTracks_* list = kit->dpst_Actions[1]->ast_Items[0].apst_Tracks[0];
  ++list->ul_NbOfInstances;  // another holder keeps the list
  ACT_FreeActionKit(&kit, 0);
  EXPECT_EQ(kit, nullptr);
  EXPECT_EQ(list->ul_NbOfInstances, 1u) << "three item users taken and given back";
  EVE_DeleteListTracks(list);
}

TEST_F(ActionTest, RestoringTheInitialActionsReleasesTheReplacedOnes) {
  OpenKit({{.items = {Item(0)}}, {.items = {Item(1)}}});
  ACT_st_ActionKit_* kit = LoadKit();
  ASSERT_NE(kit, nullptr);
  ACT_ActionKitAddUser(kit);
  // Action 1 replaced at run time by a copy of action 0 (one user of its own).
  ACT_st_Action_* initial = kit->dpst_Actions[1];
  const std::string bytes = tools::EncodeAction({.items = {tools::ActionItemDesc{}}});
  ACT_st_Action_* replacement = ACT_pst_ParseAction(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  ASSERT_NE(replacement, nullptr);
  for (EVE_tdst_ListTracks_*& l : replacement->ast_Items[0].apst_Tracks) l = nullptr;
  replacement->ast_Items[0].pst_Shape = nullptr;
  replacement->uw_NbUsers = 1;
  kit->dpst_SavedInitActions =
      static_cast<ACT_st_Action_**>(_MEM_p_Alloc(2 * sizeof(ACT_st_Action_*), "test"));
  kit->dpst_SavedInitActions[0] = kit->dpst_Actions[0];
  kit->dpst_SavedInitActions[1] = initial;
  ++kit->dpst_Actions[0]->uw_NbUsers;  // the saved array holds it too
  kit->dpst_Actions[1] = replacement;
  Character c(1);
  c.part->pst_ActionKit = kit;
  ACT_ActionRestoreInit(&c.owner.o, kit, 0);
  EXPECT_EQ(kit->dpst_SavedInitActions, nullptr);
  EXPECT_EQ(kit->dpst_Actions[1], initial);
  EXPECT_EQ(kit->dpst_Actions[0]->uw_NbUsers, 1);
  // Without an animation graph the initial kit comes back, the current one released.
  ACT_st_ActionKit_* other = ACT_pst_ParseActionKit("", 0, false);
  ASSERT_NE(other, nullptr);
  c.part->pst_InitialActionKit = kit;
  c.part->pst_ActionKit = other;
  other->uw_NbUsers = 1;
  ACT_UseInitialActionKit(&c.owner.o);
  EXPECT_EQ(c.part->pst_ActionKit, kit);
}

// ---- The action change ----------------------------------------------------------------------------------

TEST_F(ActionTest, SettingTheRunningActionAgainRestartsItOnlyOnceEnded) {
  OpenKit({{.items = {Item(0)}, .loop = ACT_C_NoLoop}});
  Character c(1);
  Attach(c, LoadKit());
  Play(c, 5);
  const float t = c.Lead()->st_Animix.mpo_Slots[0].GetTime();
  EXPECT_GT(t, 0.0f);
  ACT_SetAction(&c.owner.o, 0, 0, nullptr);
  EXPECT_EQ(c.Lead()->st_Animix.mpo_Slots[0].GetTime(), t) << "playing: nothing changes";
  EXPECT_EQ(c.part->uc_Restart, 0);
  Play(c, 30);
  ASSERT_NE(c.Lead()->uw_Flag & ANI_C_AnimFlag_Ended, 0);
  ACT_SetAction(&c.owner.o, 0, 0, nullptr);
  EXPECT_EQ(c.Lead()->uw_Flag & ANI_C_AnimFlag_Ended, 0) << "ended: restarts";
  EXPECT_EQ(c.Lead()->st_Animix.mpo_Slots[0].GetTime(), 0.0f);
  EXPECT_EQ(c.part->uc_Restart, 1);
}

TEST_F(ActionTest, OutOfRangeOrMissingActions) {
  OpenKit({{.items = {Item(0)}}});
  Character c(1);
  ACT_st_ActionKit_* kit = LoadKit();
  Attach(c, kit);
  ACT_SetAction(&c.owner.o, 5, 1, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 0) << "an index beyond the kit changes nothing";
  EXPECT_EQ(c.part->uc_AnimUsed & ANI_C_Layer_Lead, ANI_C_Layer_Lead);
  // A null entry switches the lead off.
  ACT_st_Action_* kept = kit->dpst_Actions[0];
  kit->dpst_Actions[0] = nullptr;
  ACT_SetAction(&c.owner.o, 0, 1, nullptr);
  EXPECT_EQ(c.part->uc_AnimUsed & ANI_C_Layer_Lead, 0);
  kit->dpst_Actions[0] = kept;
}

TEST_F(ActionTest, TransitionPlaysItsActionThenTheDestination) {
  // Action 3, item 1, leads to 5 through 7.
  std::vector<tools::ActionDesc> actions(8, tools::ActionDesc{.items = {Item(0)}});
  tools::ActionItemDesc out = Item(3);
  out.transitions = {{5, 7, 0, 0}};
  actions[3] = {.items = {Item(3), out}, .loop = 0};
  actions[5] = {.items = {Item(5)}};
  actions[7] = {.items = {Item(7)}, .loop = 0};
  OpenKit(actions);
  Character c(1);
  Attach(c, LoadKit());
  ACT_SetAction(&c.owner.o, 3, 0, nullptr);
  Play(c, 21);
  ASSERT_EQ(c.part->uc_CurrentActionItemIndex, 1);
  ACT_SetAction(&c.owner.o, 5, 0, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 7);
  EXPECT_EQ(c.part->uw_NextActionIndex, 5);
  EXPECT_EQ(c.part->st_CurrentTransition.uw_Action, 7);
  EXPECT_EQ(BoneX(c), 70.0f) << "the first pose of 7 is in place at once";
  // Setting the destination again while the transition runs keeps it running.
  ACT_SetAction(&c.owner.o, 5, 0, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 7);
  Play(c, 20);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 7);
  Play(c, 1);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 5) << "7's last item ended";
  EXPECT_EQ(c.part->st_CurrentTransition.uw_Action, ACT_C_NoAction);
  EXPECT_EQ(c.part->uw_NextActionIndex, ACT_C_NoAction);
  EXPECT_GE(BoneX(c), 50.0f);
  EXPECT_LT(BoneX(c), 51.0f);
}

TEST_F(ActionTest, DefaultTransitionLeadsIntoItsDestinationFromAnywhere) {
  tools::ActionItemDesc into = Item(2);
  into.transitions = {{2, 3, ACT_C_Trans_Default, 0}};
  OpenKit({{.items = {Item(0)}}, {.items = {Item(1)}}, {.items = {into}}, {.items = {Item(3)}}});
  Character c(1);
  Attach(c, LoadKit());
  ACT_SetAction(&c.owner.o, 2, 0, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 3);
  EXPECT_EQ(c.part->uw_NextActionIndex, 2);
  Play(c, 21);
  ASSERT_EQ(c.part->uw_CurrentActionIndex, 2);
  // Re-setting the running action takes its default transition only when forced by the high bit (or
  // when the transition carries 0x40).
  ACT_SetAction(&c.owner.o, 2, 1, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 2);
  ACT_SetAction(&c.owner.o, 2 | ACT_C_Set_Forced, 0, nullptr);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 3);
}

TEST_F(ActionTest, BlendFramesStartABlendLayerWithTheOutgoingAnimation) {
  struct Case {
    uint8_t blend;
    bool blends;
  } const cases[] = {{0x09, true}, {0x49, true}, {0x80, false}, {0x00, false}};
  // Action 0 leads to action i + 1 with case i's blend frames.
  tools::ActionItemDesc out = Item(0);
  std::vector<tools::ActionDesc> actions(1);
  for (uint32_t i = 0; i < 4; ++i) {
    out.transitions.push_back({i + 1, static_cast<uint16_t>(i + 1), 0, cases[i].blend});
    actions.push_back({.items = {Item(i + 1)}});
  }
  actions[0] = {.items = {out}};
  OpenKit(actions);
  ACT_st_ActionKit_* kit = LoadKit();
  ACT_ActionKitAddUser(kit);
  for (uint32_t i = 0; i < 4; ++i) {
    const Case& k = cases[i];
    Character c(1);
    Attach(c, kit);
    Play(c, 4);
    EVE_tdst_ListTracks_* outgoing = c.Lead()->st_Animix.mpo_Slots[0].st_Data.pst_ListTracks;
    const float time = c.Lead()->st_Animix.mpo_Slots[0].GetTime();
    ACT_SetAction(&c.owner.o, i + 1, 0, nullptr);
    EXPECT_EQ(c.part->uw_CurrentActionIndex, i + 1);
    EXPECT_EQ((c.part->uc_AnimUsed & ANI_C_Layer_Blend) != 0, k.blends) << int(k.blend);
    EXPECT_NE(c.Lead()->st_Animix.mpo_Slots[0].st_Data.pst_ListTracks, outgoing);
    if (!k.blends) continue;
    ANI_tdst_Anim_* blend = c.part->apst_Anim[1];
    ASSERT_TRUE(ANI_b_IsLayer(blend));
    EXPECT_EQ(blend->uc_BlendLength, k.blend) << "blend over (low bits + 1) sixtieths, 0x40 eases in";
    EXPECT_EQ(blend->st_Animix.mpo_Slots[0].st_Data.pst_ListTracks, outgoing);
    EXPECT_EQ(blend->st_Animix.mpo_Slots[0].GetTime(), time) << "the running slots go to the blend layer";
    EXPECT_EQ(blend->uw_BlendedAction, 0);
    EXPECT_EQ(blend->uc_BlendedActionItem, 0);
    // The lead plays on in the slots it took over.
    Play(c, 1);
    EXPECT_NEAR(c.Lead()->st_Animix.mpo_Slots[0].GetTime() * 60.0f, 1.0f, 1e-3f);
  }
  ACT_FreeActionKit(&kit, 0);
}

TEST_F(ActionTest, KeptPhaseStartsTheNewActionAtTheSameFraction) {
  struct Case {
    uint8_t flags;
    float expected;  // of the new action's 20 frames, after 5 of the old one's 20
  } const cases[] = {{ACT_C_Trans_KeepPhase, 5.0f},
                     {ACT_C_Trans_ReversePhase, 15.0f},
                     {ACT_C_Trans_KeepPhase | ACT_C_Trans_ReversePhase, 5.0f}};
  // Action i + 1 is its own transition's action: the transition only sets how it starts.
  tools::ActionItemDesc out = Item(0);
  std::vector<tools::ActionDesc> actions(1);
  for (uint32_t i = 0; i < 3; ++i) {
    out.transitions.push_back({i + 1, static_cast<uint16_t>(i + 1), cases[i].flags, 0});
    actions.push_back({.items = {Item(i + 1)}});
  }
  actions[0] = {.items = {out}};
  OpenKit(actions);
  ACT_st_ActionKit_* kit = LoadKit();
  ACT_ActionKitAddUser(kit);
  for (uint32_t i = 0; i < 3; ++i) {
    Character c(1);
    Attach(c, kit);
    Play(c, 5);
    ACT_SetAction(&c.owner.o, i + 1, 0, nullptr);
    EXPECT_NEAR(c.Lead()->st_Animix.mpo_Slots[0].GetTime() * 60.0f, cases[i].expected, 1e-3f) << i;
    EXPECT_EQ(c.part->st_CurrentTransition.uw_Action, ACT_C_NoAction) << "its own destination: done";
  }
  ACT_FreeActionKit(&kit, 0);
}

// A transition whose action is its destination only sets how that action starts (here through a freeze
// blend, or a plain cut): once the action reaches its end it follows its own loop, as it would have
// without the transition, instead of standing at its end.
TEST_F(ActionTest, AnActionEnteredThroughItsOwnTransitionLoopsAtItsEnd) {
  // Action 0 leads into 1 through a freeze blend and into 2 with a cut; both loop onto their one item.
  tools::ActionItemDesc out = Item(0);
  out.transitions = {{1, 1, ACT_C_Trans_Freeze, 0x09}, {2, 2, ACT_C_Trans_Freeze, 0x00}};
  OpenKit({{.items = {out}}, {.items = {Item(1)}, .loop = 0}, {.items = {Item(2)}, .loop = 0}});
  ACT_st_ActionKit_* kit = LoadKit();
  ACT_ActionKitAddUser(kit);
  for (const uint32_t action : {1u, 2u}) {
    Character c(1);
    Attach(c, kit);
    ACT_SetAction(&c.owner.o, action, 0, nullptr);
    EXPECT_EQ(c.part->uw_NextActionIndex, action);
    Play(c, 25);
    EXPECT_EQ(c.part->uw_CurrentActionIndex, action);
    EXPECT_NEAR(c.Lead()->st_Animix.mpo_Slots[0].GetTime() * 60.0f, 5.0f, 1e-3f)
        << "five frames into its second lap: action " << action;
    EXPECT_NEAR(BoneX(c), 10.0f * float(action) + 0.5f, 1e-4f);
    EXPECT_EQ(c.part->st_CurrentTransition.uw_Action, ACT_C_NoAction);
    EXPECT_EQ(c.part->uw_NextActionIndex, ACT_C_NoAction);
  }
  ACT_FreeActionKit(&kit, 0);
}

// ---- The advance through an action ------------------------------------------------------------------

TEST_F(ActionTest, ItemsRepeatAdvanceAndFollowTheLoop) {
  struct Case {
    const char* what;
    tools::ActionDesc action;
    int frames;
    uint8_t item;
    bool ended;
  };
  tools::ActionItemDesc twice = Item(0);
  twice.repetitions = 2;
  // Items of 20 frames: the item ends on the frame after its 20th.
  const Case cases[] = {
      {"a repeated item plays again", {.items = {twice, Item(1)}}, 30, 0, false},
      {"then the next item", {.items = {twice, Item(1)}}, 45, 1, false},
      {"loop item 0 after the last", {.items = {Item(0), Item(1)}, .loop = 0}, 45, 0, false},
      {"a loop item beyond the count continues with the last",
       {.items = {Item(0), Item(1), Item(2)}, .loop = 9},
       65,
       2,
       false},
      {"loop 255 ends after the last item", {.items = {Item(0), Item(1)}, .loop = 255}, 45, 1, true},
  };
  std::vector<tools::ActionDesc> actions;
  for (const Case& k : cases) actions.push_back(k.action);
  OpenKit(actions);
  ACT_st_ActionKit_* kit = LoadKit();
  ACT_ActionKitAddUser(kit);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Character c(1);
    Attach(c, kit);
    ACT_SetAction(&c.owner.o, i, 1, nullptr);
    Play(c, k.frames);
    EXPECT_EQ(c.part->uc_CurrentActionItemIndex, k.item) << k.what;
    EXPECT_EQ(c.Lead()->uw_Flag & (ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones),
              k.ended ? ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones : 0)
        << k.what;
    if (k.ended) {
      // An ended lead plays no further.
      const float x = BoneX(c);
      const float t = c.Lead()->st_Animix.mpo_Slots[0].GetTime();
      Play(c, 5);
      EXPECT_EQ(BoneX(c), x);
      EXPECT_EQ(c.Lead()->st_Animix.mpo_Slots[0].GetTime(), t);
    }
  }
  ACT_FreeActionKit(&kit, 0);
}

TEST_F(ActionTest, BackwardPlayFollowsTheLoopItemAndNoTransition) {
  tools::ActionItemDesc out = Item(0, -60.0f);
  out.transitions = {{1, 1, 0, 0}};
  OpenKit({{.items = {out, Item(2, -60.0f), Item(3, -60.0f)}, .loop = 1}, {.items = {Item(1)}}});
  Character c(1);
  Attach(c, LoadKit());
  c.part->st_CurrentTransition = {1, 0, 0};
  c.part->uw_NextActionIndex = 1;
  Play(c, 1);
  EXPECT_EQ(c.part->uw_CurrentActionIndex, 0) << "a transition is not followed backward";
  EXPECT_EQ(c.part->uc_CurrentActionItemIndex, 1) << "past item 0 the loop item plays";
  // Item 1 plays from its end: its second key.
  EXPECT_NEAR(c.Lead()->st_Animix.mpo_Slots[0].GetTime() * 60.0f, 19.0f, 1e-3f);
  Play(c, 20);
  EXPECT_EQ(c.part->uc_CurrentActionItemIndex, 0);
}

TEST_F(ActionTest, ItemSetsModeFrequencyDynamicsFlagsShapeAndMirror) {
  tools::ActionItemDesc item = Item(0, 42.0f);
  item.playFlags = 0x50 | ANI_C_Mode_Cancel;
  item.shape = kShape;
  item.flags = ACT_C_Item_Mirrored;
  OpenKit({{.items = {item}}});
  Character c(1);
  DYN_tdst_Dyna_ dyna{};
  dyna.ul_DynFlags = 0x80000;
  c.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Dyna;
  c.owner.base.pst_Dyna = &dyna;
  ACT_st_ActionKit_* kit = LoadKit();
  c.part->pst_ActionKit = kit;
  ACT_ActionKitAddUser(kit);
  for (const bool partMirror : {false, true}) {
    c.part->uc_Flags = partMirror ? ANI_C_Flag_Mirror : 0;
    ACT_SetAction(&c.owner.o, 0, 1, nullptr);
    EXPECT_EQ(c.Lead()->uw_Flag & ANI_C_AnimFlag_ModeMask, ANI_C_Mode_Cancel);
    EXPECT_EQ(c.Lead()->st_Animix.mf_Frequency, 42.0f);
    EXPECT_EQ(dyna.ul_DynFlags, 0x40000u | 0x100000u);
    EXPECT_EQ(c.part->pst_CurrentShape, kit->dpst_Actions[0]->ast_Items[0].pst_Shape);
    EXPECT_EQ((c.Lead()->uw_Flag & ANI_C_AnimFlag_Mirrored) != 0, !partMirror) << "the item toggles it";
  }
  c.part->pst_CurrentShape = nullptr;
  c.owner.base.pst_Dyna = nullptr;
}

// ---- The script's functions -----------------------------------------------------------------------------

TEST_F(ActionTest, ActionQueriesAndSetsOfTheScripts) {
  OpenKit({{.items = {Item(0)}}, {.items = {Item(1)}}});
  Character c(1);
  EXPECT_EQ(ACT_HasKit(&c.owner.o), 0);
  EXPECT_EQ(ACT_GetActionCount(&c.owner.o), 0);
  Attach(c, LoadKit());
  EXPECT_EQ(ACT_HasKit(&c.owner.o), 1);
  EXPECT_EQ(ACT_GetActionCount(&c.owner.o), 2);
  ACT_SetActionFrameZero(&c.owner.o, 1, 0);
  EXPECT_EQ(ACT_GetAction(&c.owner.o), 1);
  EXPECT_EQ(c.part->uw_StartFrame, 0);

  // While the scripts run, a set frame is where the action starts.
  static int32_t scripts = 1;
  ANI_tdst_ShellHooks_ hooks = anim_test::Hooks();
  hooks.pb_ScriptsRunning = &scripts;
  ANI_SetShellHooks(&hooks);
  ACT_SetActionFrame(&c.owner.o, 0, 12.0f);
  EXPECT_EQ(ACT_GetAction(&c.owner.o), 0);
  EXPECT_NEAR(c.Lead()->st_Animix.mpo_Slots[0].GetTime() * 60.0f, 12.0f, 1e-3f);
  EXPECT_EQ(c.part->uw_StartFrame, 12);

  // The frequency applies at once outside the event pass, and waits as the pending byte inside it.
  ACT_SetActionFrequency(&c.owner.o, 1, 45.0f);
  EXPECT_EQ(c.Lead()->st_Animix.mf_Frequency, 45.0f);
  static int32_t events = 1;
  hooks.pb_EventTracksRunning = &events;
  ACT_SetActionFrequency(&c.owner.o, 1, 1000.5f);
  EXPECT_EQ(c.part->uc_PendingFrequency, 255);
  ACT_SetActionFrequency(&c.owner.o, 1, 20.7f);
  EXPECT_EQ(c.part->uc_PendingFrequency, 20);
  c.part->uc_PendingFrequency = 0;
  ANI_SetShellHooks(&anim_test::Hooks());

  ACT_StopAction(&c.owner.o);
  EXPECT_EQ(ACT_GetAction(&c.owner.o), ACT_C_NoAction);
  EXPECT_EQ(c.part->uc_AnimUsed, 0);
}

}  // namespace

// ---- A golden run ---------------------------------------------------------------------------------------

namespace golden {

struct Keys {
  uint16_t bone;
  bool rotation;              // about z, degrees; else a position along x
  std::vector<float> values;  // one key each
  uint16_t frames;            // per key
};

std::string List(const std::vector<Keys>& tracks) {
  tools::ListDesc list;
  for (const Keys& k : tracks) {
    tools::TrackSpec track{.flags = 0x8000, .gizmo = k.bone};
    for (float v : k.values) {
      const float half = v * 3.14159265f / 360.0f;
      track.events.push_back(
          {.duration = k.frames,
           .flags = EVE_C_EventFlag_InterpolationKey,
           .payload =
               k.rotation
                   ? tools::EncodeKey({.type = EVE_C_Key_Quaternion,
                                       .value = tools::KeyQuaternion(0, 0, std::sin(half), std::cos(half))})
                   : tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(v, 0, 0)}),
           .blockBytes = k.rotation ? 8u : 16u});
    }
    list.tracks.push_back(track);
  }
  return tools::EncodeListFile(list);
}

uint64_t Fnv(uint64_t h, const void* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001B3ull;
  return h;
}

float Angle(const MATH_tdst_Matrix_& m) { return std::fabs(std::atan2(m.I.y, m.I.x)) * 180.0f / 3.14159265f; }

}  // namespace golden

// A three-bone skeleton loops its idle (bone 0 swings along x between 0 and 2, bone 1 turns between 0
// and 90 degrees, keys 10 frames apart), is set to its wave on frame 30, which it reaches through a
// turn of 10 frames (bone 0 at 5, 7, 5), loops the wave (bone 0 between 10 and 14, bone 2 between 0 and
// 60 degrees, keys 20 frames apart) and goes straight back to the idle on frame 90. The lists play at
// 60 frames a second, a track frame per frame; each frame's bone matrices feed the hash, and the table
// below gives what the keys make of some frames. The hash was taken once from this run, after the table
// held: a change of any bit of any bone matrix on any frame shows.
TEST_F(ActionTest, LoopingSkeletonThroughTwoActionsGivesTheGoldenBoneMatrices) {
  tools::ActionItemDesc idle = Item(0);
  idle.transitions = {{1, 2, 0, 0}};
  Open({{ListKey(0), golden::List({{0, false, {0, 2}, 10}, {1, true, {0, 90}, 10}})},
        {ListKey(1), golden::List({{0, false, {10, 14}, 20}, {2, true, {0, 60}, 20}})},
        {ListKey(2), golden::List({{0, false, {5, 7}, 5}})},
        {ActionKey(0), tools::EncodeAction({.items = {idle}, .loop = 0})},
        {ActionKey(1), tools::EncodeAction({.items = {Item(1)}, .loop = 0})},
        {ActionKey(2), tools::EncodeAction({.items = {Item(2)}, .loop = 0})},
        {kKit, tools::EncodeActionKit({ActionKey(0), ActionKey(1), ActionKey(2)})}});
  Character c(3);
  Attach(c, LoadKit());
  struct Expected {
    int frame;
    uint16_t action;
    float x;       // bone 0
    float angle1;  // bone 1, degrees
    float angle2;  // bone 2, degrees
  } const table[] = {
      {5, 0, 1.0f, 45.0f, 0.0f},    {10, 0, 2.0f, 90.0f, 0.0f},   {15, 0, 1.0f, 45.0f, 0.0f},
      {30, 2, 5.0f, 90.0f, 0.0f},   {35, 2, 7.0f, 90.0f, 0.0f},   {41, 1, 10.2f, 90.0f, 3.0f},
      {60, 1, 14.0f, 90.0f, 60.0f}, {70, 1, 12.0f, 90.0f, 30.0f}, {90, 0, 0.0f, 0.0f, 30.0f},
      {95, 0, 1.0f, 45.0f, 30.0f},  {120, 0, 2.0f, 90.0f, 30.0f},
  };
  uint64_t hash = 0xCBF29CE484222325ull;
  size_t next = 0;
  for (int frame = 1; frame <= 120; ++frame) {
    Play(c, 1);
    if (frame == 30) ACT_SetAction(&c.owner.o, 1, 0, nullptr);
    if (frame == 90) ACT_SetAction(&c.owner.o, 0, 0, nullptr);
    for (anim_test::Object* b : c.bones) {
      const MATH_tdst_Matrix_& m = b->link.st_LocalMatrix;
      for (const MATH_tdst_Vector_* row : {&m.I, &m.J, &m.K, &m.T})
        hash = golden::Fnv(hash, row, sizeof(*row));
    }
    if (next < std::size(table) && table[next].frame == frame) {
      const Expected& e = table[next++];
      EXPECT_EQ(c.part->uw_CurrentActionIndex, e.action) << "frame " << frame;
      EXPECT_NEAR(BoneX(c), e.x, 1e-4f) << "frame " << frame;
      EXPECT_NEAR(golden::Angle(c.bones[1]->link.st_LocalMatrix), e.angle1, 0.1f) << "frame " << frame;
      EXPECT_NEAR(golden::Angle(c.bones[2]->link.st_LocalMatrix), e.angle2, 0.1f) << "frame " << frame;
    }
  }
  EXPECT_EQ(next, std::size(table));
  EXPECT_EQ(hash, 0xD093DFD8A2B95A49ull);
}
