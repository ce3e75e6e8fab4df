/*
 * Plays script, morph, magic-box and recorder events and checks what they ask of the engine.
 * Records are written as raw 32-bit words into a track's block, the player functions read them,
 * and a table of hooks answers for the script system, views and lights and notes the calls in
 * g_seen. SetUp clears g_seen and installs the table; a test that needs a script context or a
 * morphing modifier puts it in g_seen before it plays.
 */
#include "engine/anim/EVEplay_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/anim/EVEload.h"
#include "tests/engine/anim/event_fixture.h"

namespace {

using event_test::Object;
using event_test::PlayerTest;
using event_test::Skeleton;
using event_test::Track;

// A record of raw words in a track's data block, its event pointing at it.
void Record(Track& t, uint16_t frames, uint16_t flags, const std::vector<uint32_t>& words) {
  // The event keeps the address of its record, so the block must stay where it is while the event
  // is in use.
  char* at = t.block + t.fill;
  std::memcpy(at, words.data(), 4 * words.size());
  t.events.push_back({frames, flags, reinterpret_cast<uintptr_t>(at)});
  t.fill += static_cast<uint32_t>(4 * words.size());
}

// Copies the bits and does not convert: a record stores a float as its bit pattern in a word.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The low half is the record's size in bytes, the high half its kind: SizeWord(12, 1) is
// 0x0001000C.
uint32_t SizeWord(uint32_t size, uint32_t high = 0) { return (size & 0xFFFF) | (high << 16); }

struct Node {
  uint32_t value;
  int16_t param;
  int8_t kind;
};

// A script-function record: size (4 + 8n), then the nodes.
std::vector<uint32_t> Nodes(const std::vector<Node>& nodes) {
  std::vector<uint32_t> w{SizeWord(4 + 8 * static_cast<uint32_t>(nodes.size()))};
  for (const Node& n : nodes) {
    // The copy into two words needs the engine's node to be 8 bytes; its third field is left 0.
    EVE_tdst_AINode_ node{n.value, n.param, 0, n.kind};
    uint32_t two[2];
    std::memcpy(two, &node, 8);
    w.push_back(two[0]);
    w.push_back(two[1]);
  }
  return w;
}

// What the hooks saw: the calls made and the script context at each call.
struct Seen {
  // The context is copied at the moment of the call, because the player puts the old one back
  // before the test can look.
  struct Call {
    int32_t id;
    OBJ_tdst_GameObject_* target;
    uint32_t v0, v1;
    EVE_tdst_ScriptContext_ context;
  };
  std::vector<Call> calls;
  EVE_tdst_ScriptContext_ context{};
  float worldFocal = -1.0f;
  uint32_t colour = 0;
  float nearDistance = 0.0f, farDistance = 0.0f;
  OBJ_tdst_GameObject_* viewObject = nullptr;
  uint32_t view = 0;
  float viewFocal = -1.0f;
  // This one is an input: the test sets it and the last hook hands it to the player.
  EVE_tdst_Morphing_* morph = nullptr;
};
Seen g_seen;

// Categories are the kinds and function ids the parameters, as after the script system's resolution in a
// table that maps every id to itself; the link table adds 100.
const EVE_tdst_KeyHooks_ kHooks = {
    [](int32_t kind) { return kind; },
    [](int32_t parameter) { return parameter; },
    [](EVE_tdst_ScriptContext_* c) { *c = g_seen.context; },
    [](const EVE_tdst_ScriptContext_* c) { g_seen.context = *c; },
    [](int32_t id, OBJ_tdst_GameObject_* target, const uint32_t* v) {
      g_seen.calls.push_back({id, target, v[0], v[1], g_seen.context});
    },
    [](int32_t, uint32_t value, int32_t) { return value + 1; },
    [](int32_t id) { return static_cast<uint16_t>(id + 100); },
    nullptr,
    [](OBJ_tdst_GameObject_* o, uint32_t view, float focal) {
      g_seen.viewObject = o;
      g_seen.view = view;
      g_seen.viewFocal = focal;
    },
    [](float focal) { g_seen.worldFocal = focal; },
    [](OBJ_tdst_GameObject_*, uint32_t colour) { g_seen.colour = colour; },
    [](OBJ_tdst_GameObject_*, float n, float f) {
      g_seen.nearDistance = n;
      g_seen.farDistance = f;
    },
    [](OBJ_tdst_GameObject_*) { return g_seen.morph; },
};

class EventKeys : public PlayerTest {
 protected:
  // The base goes up first and comes down last, so the hooks are installed only while the fixture
  // stands.
  void SetUp() override {
    PlayerTest::SetUp();
    g_seen = Seen{};
    EVE_SetKeyHooks(&kHooks);
  }
  void TearDown() override {
    EVE_SetKeyHooks(nullptr);
    PlayerTest::TearDown();
  }
  // Makes the track and its parameters the player's current ones, the time spent in the event given.
  void Current(Track& t, OBJ_tdst_GameObject_* owner, float spent) {
    t.params.f_Time = spent;
    EVE_gpst_CurrentTrack = &t.track;
    EVE_gpst_CurrentParam = &t.params;
    EVE_gpst_OwnerGAO = EVE_gpst_CurrentGAO = owner;
  }
};

constexpr uint16_t kMagicBox = 0xFFFF;
constexpr uint32_t kObjectWord = 0x00123450;
// The address is small enough for a node's 32-bit value. The tests compare it and do not read
// through it.
OBJ_tdst_GameObject_* const kObject = reinterpret_cast<OBJ_tdst_GameObject_*>(uintptr_t{kObjectWord});

TEST_F(EventKeys, TheNodeWalkFindsTheFunctionItsTargetAndItsArguments) {
  constexpr int8_t kValue = 5, kArgs = 2, kFunction = 3, kObj = 1, kEnd = 31;
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    size_t declared;  // nodes the record's size counts (the others lie behind it in the block)
    int32_t id;       // 0: no call
    bool target;      // the object node is the target, else the current script object
    uint32_t v0, v1;
  };
  // With an argument-start node the arguments begin behind it, so the first case passes 7 and 9.
  // Without one they are counted from the first node: the second case passes 4 and 3, the values
  // of its first two nodes, and the third passes the object word itself. Parameter 6000 counts as
  // no function, so the walk goes on to 4201.
  const Case cases[] = {
      {"object, argument start, two integers, function",
       {{kObjectWord, 0, kObj},
        {0, 0, kArgs},
        {7, 0, kValue},
        {9, 0, kValue},
        {0, 15873, kFunction},
        {0, 0, kEnd}},
       6,
       15873,
       true,
       7,
       9},
      {"a no-function node is passed over",
       {{4, 6000, kFunction}, {3, 0, kValue}, {0, 4201, kFunction}, {0, 0, kEnd}},
       4,
       4201,
       false,
       4,
       3},
      {"an object without argument start is no target",
       {{kObjectWord, 0, kObj}, {0, 4206, kFunction}, {0, 0, kEnd}},
       3,
       4206,
       false,
       kObjectWord,
       0},
      {"the end node stops the walk",
       {{1, 0, kValue}, {0, 0, kEnd}, {0, 4201, kFunction}},
       3,
       0,
       false,
       0,
       0},
      {"the node count bounds a list without end node",
       {{kObjectWord, 0, kObj}, {0, 0, kArgs}, {2, 0, kValue}, {0, 4201, kFunction}},
       3,
       0,
       false,
       0,
       0},
  };
  Object owner;
  for (const Case& c : cases) {
    g_seen.calls.clear();
    Track t;
    std::vector<uint32_t> words = Nodes(c.nodes);
    // Replaces the size Nodes gave: in the last case 3 nodes make 28 bytes where four were laid
    // down, so the function node lies outside the record.
    words[0] = SizeWord(4 + 8 * static_cast<uint32_t>(c.declared));
    Record(t, 0, EVE_C_EventFlag_AIFunction, words);
    t.Finish(0, kMagicBox);
    Current(t, owner.get(), 0.0f);
    EVE_Event_AIFunction_Play(&t.events[0]);
    if (c.id == 0) {
      EXPECT_TRUE(g_seen.calls.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(g_seen.calls.size(), 1u) << c.what;
    EXPECT_EQ(g_seen.calls[0].id, c.id) << c.what;
    EXPECT_EQ(g_seen.calls[0].target, c.target ? kObject : owner.get()) << c.what;
    EXPECT_EQ(g_seen.calls[0].v0, c.v0) << c.what;
    EXPECT_EQ(g_seen.calls[0].v1, c.v1) << c.what;
  }
}

TEST_F(EventKeys, TheCallRunsOnTheTracksObjectAndTheScriptContextComesBack) {
  Object owner, driven, bone, other;
  Skeleton skeleton;
  // Gizmo 1 is then bone, while gizmo 2 lies past the two bones.
  skeleton.Attach(driven, {&other, &bone});
  int function = 0, instance = 0;
  const std::vector<Node> call{{0, 4201, 3}, {0, 0, 31}};
  struct Case {
    const char* what;
    uint16_t gizmo;
    OBJ_tdst_GameObject_* trackObject;
    int32_t secondarySlot;
    uint16_t trackFlags;
    OBJ_tdst_GameObject_* expected;  // null: nothing is called
  };
  const Case cases[] = {
      {"magic-box track of the owner", kMagicBox, nullptr, 0, 0, owner.get()},
      {"magic-box track of another object", kMagicBox, driven.get(), 0, 0, driven.get()},
      {"bone track: the bone of the gizmo", 1, driven.get(), 0, 0, bone.get()},
      {"bone track past the skeleton", 2, driven.get(), 0, 0, nullptr},
      {"bone track naming no object", 1, nullptr, 0, 0, nullptr},
      {"secondary mixer slot", kMagicBox, nullptr, 1, 0, nullptr},
      {"secondary mixer slot, track allows it", kMagicBox, nullptr, 1, EVE_C_Track_AIInSecondarySlots,
       owner.get()},
  };
  for (const Case& c : cases) {
    g_seen.calls.clear();
    // The context before the event. Its object, other, is none of the expected targets, so a
    // context that was not put back would show.
    g_seen.context = {&function, &instance, other.get()};
    Track t;
    Record(t, 0, EVE_C_EventFlag_AIFunction, Nodes(call));
    t.Finish(c.trackFlags, c.gizmo);
    t.track.pst_GO = c.trackObject;
    Current(t, owner.get(), 0.0f);
    // The slot flag is a global, set just around the call so that it does not carry over into the
    // next case or test.
    EVE_gb_CurrentAnimixSlotNotMAX = c.secondarySlot;
    EVE_Event_AIFunction_Play(&t.events[0]);
    EVE_gb_CurrentAnimixSlotNotMAX = 0;
    if (c.expected == nullptr) {
      EXPECT_TRUE(g_seen.calls.empty()) << c.what;
    } else {
      ASSERT_EQ(g_seen.calls.size(), 1u) << c.what;
      EXPECT_EQ(g_seen.calls[0].target, c.expected) << c.what;
      EXPECT_EQ(g_seen.calls[0].context.pst_Object, c.expected) << c.what;
      EXPECT_EQ(g_seen.calls[0].context.p_Function, nullptr) << c.what;
      EXPECT_EQ(g_seen.calls[0].context.p_Instance, nullptr) << c.what;
    }
    // This holds for the cases without a call too: the context must come out as it went in.
    EXPECT_EQ(g_seen.context.p_Function, &function) << c.what;
    EXPECT_EQ(g_seen.context.p_Instance, &instance) << c.what;
    EXPECT_EQ(g_seen.context.pst_Object, other.get()) << c.what;
  }
}

TEST_F(EventKeys, ResolutionMapsReferencesParametersAndKindsUpToTheEndNode) {
  Track t;
  // Kind 1 has its value, parameter and kind mapped, kind 27 its kind alone, and kind 3 its
  // parameter and kind. The hooks add 1 to a value and 100 to an id; 27 + 100 = 127 just fits a
  // signed byte. The node behind the end node stays as it was.
  Record(t, 0, EVE_C_EventFlag_AIFunction,
         Nodes({{10, 40, 1}, {20, 50, 27}, {30, 60, 3}, {0, 0, 31}, {40, 70, 3}}));
  t.Finish(EVE_C_Track_NeedResolve);
  // Resolved with its list, once.
  EVE_tdst_ListTracks_ list{&t.track, 1, 0, 0};
  EVE_ResolveListTrackRef(&list, 0);
  // Applying the links twice would turn the first value into 12 and its parameter into 240, so
  // this call must leave the nodes alone.
  EVE_ResolveListTrackRef(&list, 0);
  EVE_tdst_AINode_ n[5];
  std::memcpy(n, t.block + 4, sizeof(n));
  struct Expect {
    uint32_t value;
    int16_t param;
    int8_t kind;
  };
  const Expect expected[] = {{11, 140, 101}, {20, 50, 127}, {30, 160, 103}, {0, 0, 31}, {40, 70, 3}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(n[i].ul_Value, expected[i].value) << "node " << i;
    EXPECT_EQ(n[i].w_Param, expected[i].param) << "node " << i;
    EXPECT_EQ(n[i].c_Kind, expected[i].kind) << "node " << i;
  }
}

// A morphing modifier of 4 channels with room for 4 targets each.
struct Morph {
  uint32_t lists[4][4] = {};
  EVE_tdst_MorphChannel_ channels[4];
  // Three targets, so indices 0 to 2 are valid, and four channels. The members point at one
  // another, so a Morph has to stay in place and is not to be copied.
  EVE_tdst_Morphing_ m{3, 4, channels};
  Morph() {
    for (uint32_t i = 0; i < 4; ++i) channels[i] = {2, lists[i], 0.5f, 0.25f};
  }
};

std::vector<uint32_t> MorphKey(int32_t channel, int32_t a, int32_t b, float blend, float weight) {
  return {SizeWord(28),
          0,
          static_cast<uint32_t>(channel),
          static_cast<uint32_t>(a),
          static_cast<uint32_t>(b),
          Bits(blend),
          Bits(weight)};
}

// The main channel's value is 1 + blend = 1.25 and its factor is the weight, 0.8. The three
// companions get target 0, factor 1 and value 0, whatever they held before.
TEST_F(EventKeys, AStepMorphKeySetsTheMainChannelAndClearsItsCompanions) {
  for (uint16_t flags : {uint16_t{EVE_C_EventFlag_NoInterpolation}, uint16_t{0}}) {
    Morph morph;
    g_seen.morph = &morph.m;
    Object owner;
    Track t;
    Record(t, 30, static_cast<uint16_t>(EVE_C_EventFlag_MorphKey | flags), MorphKey(0, 1, 2, 0.25f, 0.8f));
    t.Event(30, 0);  // no other morph key: played as a step key too
    t.Finish();
    Current(t, owner.get(), 0.1f);
    EVE_Event_MorphKey_Play(&t.events[0]);
    EXPECT_EQ(morph.lists[0][0], 1u);
    EXPECT_EQ(morph.lists[0][1], 2u);
    EXPECT_FLOAT_EQ(morph.channels[0].f_Factor, 0.8f);
    EXPECT_FLOAT_EQ(morph.channels[0].f_Value, 1.25f);
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(morph.lists[i][0], 0u);
      EXPECT_EQ(morph.lists[i][1], 0u);
      EXPECT_FLOAT_EQ(morph.channels[i].f_Factor, 1.0f);
      EXPECT_FLOAT_EQ(morph.channels[i].f_Value, 0.0f);
    }
  }
}

TEST_F(EventKeys, AMorphKeyBlendsTowardsTheNextOneAndRefusesTargetsPastTheCount) {
  struct Case {
    const char* what;
    int32_t nextB;
    uint16_t frames;
    bool changes;
    float value;
  };
  // The value is 1 plus the progress: 0.25 of a 30-frame key's 0.5 seconds is one half, giving
  // 1.5, while a key of 0 frames divides by 1 and gives 1.25.
  const Case cases[] = {
      {"halfway", 2, 30, true, 1.5f},
      {"duration 0 divides by one", 2, 0, true, 1.25f},
      {"target index equal to the count", 3, 30, false, 0.0f},
  };
  for (const Case& c : cases) {
    Morph morph;
    g_seen.morph = &morph.m;
    Object owner;
    Track t;
    Record(t, c.frames, EVE_C_EventFlag_MorphKey, MorphKey(0, 1, 2, 0.25f, 0.8f));
    Record(t, 30, EVE_C_EventFlag_MorphKey, MorphKey(0, 0, c.nextB, 0.5f, 0.4f));
    t.Finish();
    Current(t, owner.get(), 0.25f);
    EVE_Event_MorphKey_Play(&t.events[0]);
    if (!c.changes) {
      // A bad target in the next key stops the blend before channel 0 is written, although the
      // current key's own targets are valid.
      EXPECT_FLOAT_EQ(morph.channels[0].f_Value, 0.25f) << c.what;
      EXPECT_EQ(morph.lists[0][0], 0u) << c.what;
      continue;
    }
    // The current key's targets 1 and 2 go into the first entry of channels 0 and 1, the next
    // key's 0 and 2 into the second entry of channels 2 and 3; the other entry is 0.
    const uint32_t lists[4][2] = {{1, 0}, {2, 0}, {0, 0}, {0, 2}};
    // Each factor is a key's weight times its target's share: 0.8 splits into 0.6 and 0.2 at blend
    // 0.25, and the next key's 0.4 into 0.2 and 0.2 at blend 0.5.
    const float factors[4] = {0.8f * 0.75f, 0.8f * 0.25f, 0.4f * 0.5f, 0.4f * 0.5f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(morph.lists[i][0], lists[i][0]) << c.what << " channel " << i;
      EXPECT_EQ(morph.lists[i][1], lists[i][1]) << c.what << " channel " << i;
      EXPECT_FLOAT_EQ(morph.channels[i].f_Factor, factors[i]) << c.what << " channel " << i;
      EXPECT_FLOAT_EQ(morph.channels[i].f_Value, c.value) << c.what << " channel " << i;
    }
  }
}

std::vector<uint32_t> MagicKey(uint32_t kind, uint32_t value, float nearDistance, float farDistance) {
  return {SizeWord(20), kind, value, Bits(nearDistance), Bits(farDistance)};
}

TEST_F(EventKeys, AFocalKeyPlayedByTheWalkInterpolatesTowardsTheNextKey) {
  struct Case {
    const char* what;
    uint16_t flags;
    bool second;
    float expected;  // -1: nothing set
  };
  // The keys last one second, so time 0.5 gives 60 + 10 / 2 = 65. A step key holds 60, and a key
  // with no successor sets nothing, not even its own value.
  const Case cases[] = {
      {"halfway", 0, true, 65.0f},
      {"step key", EVE_C_EventFlag_NoInterpolation, true, 60.0f},
      {"the only magic-box key", 0, false, -1.0f},
  };
  for (const Case& c : cases) {
    g_seen.worldFocal = -1.0f;
    Object owner;
    Track t;
    Record(t, 60, static_cast<uint16_t>(EVE_C_EventFlag_MagicKey | c.flags),
           MagicKey(EVE_C_MagicKey_Focal, Bits(60.0f), 0, 0));
    if (c.second) Record(t, 60, EVE_C_EventFlag_MagicKey, MagicKey(EVE_C_MagicKey_Focal, Bits(70.0f), 0, 0));
    t.Finish(0, kMagicBox);
    PlayOne(t, owner.get(), 0.5f);
    EXPECT_NEAR(g_seen.worldFocal, c.expected, 1e-4f) << c.what;
  }
}

TEST_F(EventKeys, ALightKeyMixesEachColourChannelAndTheRange) {
  Object light;
  Track t;
  Record(t, 60, EVE_C_EventFlag_MagicKey, MagicKey(EVE_C_MagicKey_Light, 0xFF000000u, 1.0f, 10.0f));
  Record(t, 60, EVE_C_EventFlag_MagicKey, MagicKey(EVE_C_MagicKey_Light, 0x00FF0000u, 3.0f, 20.0f));
  t.Finish(0, kMagicBox);
  Current(t, light.get(), 0.5f);
  EVE_Event_MagicKey_Play(&t.events[0]);
  // The bytes are mixed one by one: 255 / 2 is cut to 127, or 0x7F. Averaging the words whole
  // would give 0x7FFF8000, with one channel spilling into the next.
  EXPECT_EQ(g_seen.colour, 0x7F7F0000u);
  EXPECT_FLOAT_EQ(g_seen.nearDistance, 2.0f);
  EXPECT_FLOAT_EQ(g_seen.farDistance, 15.0f);
}

TEST_F(EventKeys, AFieldOfViewKeyFollowsACloseNextKeyAndHoldsAFarOne) {
  struct Case {
    float next;
    float expected;
  };
  // A step of 0.05 is blended, giving 60.025 at half time; a step of 10 is not, and the view stays
  // at the current key's 60.
  for (const Case& c : {Case{60.05f, 60.025f}, Case{70.0f, 60.0f}}) {
    Object owner;
    Track t;
    Record(t, 60, EVE_C_EventFlag_VCRKey, {SizeWord(12, EVE_C_VCRKey_FOVKey), 1, Bits(60.0f)});
    Record(t, 60, EVE_C_EventFlag_VCRKey, {SizeWord(12, EVE_C_VCRKey_FOVKey), 1, Bits(c.next)});
    t.Finish();
    Current(t, owner.get(), 0.5f);
    // Cleared so that the played bit checked below can come only from this call.
    t.params.uw_Flags = 0;
    EVE_Event_VCRKey_Play(&t.events[0], &t.params);
    EXPECT_EQ(g_seen.viewObject, owner.get());
    EXPECT_EQ(g_seen.view, 1u);
    EXPECT_NEAR(g_seen.viewFocal, c.expected, 1e-4f) << "towards " << c.next;
    EXPECT_NE(t.params.uw_Flags & EVE_C_Params_EventPlayed, 0);
  }
}

TEST_F(EventKeys, RecorderKeysWithoutRecordOrView) {
  Object owner;
  Track t;
  t.Event(60, EVE_C_EventFlag_VCRKey);  // as loaded: no record
  Record(t, 60, EVE_C_EventFlag_VCRKey,
         {SizeWord(12, EVE_C_VCRKey_FOVKey), EVE_C_FOVKey_NoView, Bits(60.0f)});
  t.Finish();
  Current(t, owner.get(), 0.5f);
  EXPECT_EQ(EVE_uw_Event_VCRKey_GetType(&t.events[0]), 0);
  EXPECT_EQ(EVE_uw_Event_VCRKey_GetType(&t.events[1]), EVE_C_VCRKey_FOVKey);
  EVE_Event_VCRKey_Play(&t.events[0], &t.params);
  EVE_Event_VCRKey_Play(&t.events[1], &t.params);
  // Neither event may reach the view hook, so viewObject is still the null that SetUp left.
  EXPECT_EQ(g_seen.viewObject, nullptr);
}

}  // namespace
