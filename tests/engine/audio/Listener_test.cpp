/*
 * Checks how the microphone derives position, speed and axes from game objects, how the sound
 * callbacks answer for an object, and how special audio properties are stored per object and
 * sound. Game objects are made-up addresses: Make files a FakeObject under one, and the hooks
 * installed by SetUp look it up through Find. Tests steer the answers by changing those records
 * and the globals beside them between two calls. The tests at the end use no fixture and work on
 * property objects directly, in part on the shared ms_Instance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloCallbacks.h"
#include "engine/audio/RuloInterface.h"
#include "engine/audio/SpecialAudioProperties.h"
#include "sound/engine/api/sound3d.h"

namespace {

// The audio manager's hooks while a test runs: the test's own table, installed as it is used.
SAudioHooks& TestAudioHooks() {
  static SAudioHooks hooks = {};
  // Set again on each call, so this table is in force even if another one was installed since the
  // last use.
  SetAudioHooks(&hooks);
  return hooks;
}


// Game objects of the tests: an address, a position, axes, a velocity, a world and an active flag.
struct FakeObject {
  // Has no default, so Make(1, {{10, 0, 0}}) fills just the position and the other members keep
  // theirs.
  float pos[3];
  float x[3] = {1, 0, 0};
  float y[3] = {0, 1, 0};
  bool active = true;
  // While false, the velocity hook reports failure whatever the velocity below says.
  bool dynamics = false;
  float velocity[3] = {0, 0, 0};
  uint32_t world = 0xFFFFFFFFu;
};
std::map<const OBJ_tdst_GameObject_*, FakeObject> g_objects;
OBJ_tdst_GameObject_* g_actors[2] = {nullptr, nullptr};
int32_t g_callbackResult = 0;
uint8_t g_speakerVolume = 0;

// Spreads the numbers 64 apart, so Make(1) gives address 0x40. Number 0 would give null, and using
// a number twice replaces the earlier record.
OBJ_tdst_GameObject_* Make(uintptr_t n, FakeObject object) {
  auto* address = reinterpret_cast<OBJ_tdst_GameObject_*>(n * 64);
  g_objects[address] = object;
  return address;
}
// Returns null for an address that was not made or has been erased. Map nodes do not move, so the
// pointer stays good until its own record is erased.
const FakeObject* Find(const OBJ_tdst_GameObject_* o) {
  const auto it = g_objects.find(o);
  return it != g_objects.end() ? &it->second : nullptr;
}

class ListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_objects.clear();
    g_actors[0] = g_actors[1] = nullptr;
    g_callbackResult = 0;
    g_speakerVolume = 0;
    // Empties the whole table first, so a hook that is not set below is null and not left over
    // from another test.
    TestAudioHooks() = {};
    TestAudioHooks().pfn_IsObjectActive = [](const OBJ_tdst_GameObject_* o) {
      return Find(o) != nullptr && Find(o)->active;
    };
    TestAudioHooks().pfn_GetObjectMatrix = [](const OBJ_tdst_GameObject_* o, float t[3], float x[3], float y[3]) {
      const FakeObject* f = Find(o);
      // Returning false leaves the caller's arrays untouched.
      if (f == nullptr) return false;
      std::memcpy(t, f->pos, sizeof f->pos);
      std::memcpy(x, f->x, sizeof f->x);
      std::memcpy(y, f->y, sizeof f->y);
      return true;
    };
    TestAudioHooks().pfn_GetObjectVelocity = [](const OBJ_tdst_GameObject_* o, float v[3]) {
      const FakeObject* f = Find(o);
      if (f == nullptr || !f->dynamics) return false;
      std::memcpy(v, f->velocity, sizeof f->velocity);
      return true;
    };
    TestAudioHooks().pfn_GetMainActor = [](int32_t i) { return g_actors[i]; };
    TestAudioHooks().pfn_GetObjectWorldKey = [](const OBJ_tdst_GameObject_* o) { return Find(o)->world; };
    // Only callback number 14 gives the result chosen by the test; other numbers return 0.
    TestAudioHooks().pfn_ExecCallback = [](const OBJ_tdst_GameObject_*, int32_t callback) {
      return callback == 14 ? g_callbackResult : 0;
    };
    TestAudioHooks().pfn_GetSpeakerVolume = [] { return g_speakerVolume; };
  }
  void TearDown() override { TestAudioHooks() = {}; }

  static std::vector<float> Pos(CMicrophone& micro) {
    SAudioVector v;
    micro.GetPosition(&v);
    return {v.x, v.y, v.z};
  }
};

using V = std::vector<float>;

TEST_F(ListenerTest, ModesPlaceTheListener) {
  OBJ_tdst_GameObject_* p = Make(1, {{10, 0, 0}});
  OBJ_tdst_GameObject_* r = Make(2, {{0, 0, 0}});
  OBJ_tdst_GameObject_* second = Make(3, {{0, 20, 0}});
  g_actors[1] = second;
  struct Case {
    eMicrophoneMode mode;
    float factor;
    V expected;
  };
  // With p at x = 10 and r at 0, factor 0.25 gives 0 + 0.25 * 10 = 2.5, so the factor runs from
  // the reference to the position object. The midpoint result (5, 5, 0) lies halfway between p and
  // (0, 10, 0), the middle of r and the second actor.
  const Case cases[] = {
      {eMicro_None, 0.5f, {0, 0, 0}},      {eMicro_Between, 0.0f, {0, 0, 0}},
      {eMicro_Between, 1.0f, {10, 0, 0}},  {eMicro_Between, 0.25f, {2.5, 0, 0}},
      {eMicro_OnObject, 0.3f, {10, 0, 0}}, {eMicro_Midpoint, 0.5f, {5, 5, 0}},
  };
  CMicrophone micro;
  for (const Case& c : cases) {
    micro.SetMicrophoneMode(c.mode);
    micro.SetPosition(p, r, c.factor);
    EXPECT_EQ(Pos(micro), c.expected) << "mode " << c.mode << " factor " << c.factor;
  }
  // The last factor was 0.5, so a plain blend would give (5, 0, 0). The zero result shows that an
  // inactive reference puts the listener at the origin, and that activity is looked up when the
  // position is asked for.
  g_objects[r].active = false;
  micro.SetMicrophoneMode(eMicro_Between);
  EXPECT_EQ(Pos(micro), (V{0, 0, 0}));
}

TEST_F(ListenerTest, SpeedAndOrientation) {
  FakeObject moving{{0, 0, 0}};
  moving.dynamics = true;
  moving.velocity[0] = 4;
  OBJ_tdst_GameObject_* p = Make(1, moving);
  OBJ_tdst_GameObject_* r = Make(2, {{0, 0, 0}});
  CMicrophone micro;
  micro.SetMicrophoneMode(eMicro_Between);
  micro.SetPosition(p, r, 0.5f);
  SAudioVector v;
  micro.GetSpeed(&v);
  EXPECT_FLOAT_EQ(v.x, 2.0f);  // half of the one that has dynamics
  // In this mode the factor 0.5 no longer counts, and the full speed of p comes back.
  micro.SetMicrophoneMode(eMicro_OnObject);
  micro.GetSpeed(&v);
  EXPECT_FLOAT_EQ(v.x, 4.0f);

  // SetOrientation has not been called yet, and the axes are (0, 1, 0) and (1, 0, 0).
  micro.GetNormal(&v);
  EXPECT_EQ((V{v.x, v.y, v.z}), (V{0, 1, 0}));
  micro.GetTangeant(&v);
  EXPECT_EQ((V{v.x, v.y, v.z}), (V{1, 0, 0}));
  // An object turned by a quarter: its x axis is (0, 1, 0) and its y axis (-1, 0, 0).
  FakeObject turned{{0, 0, 0}};
  turned.x[0] = 0;
  turned.x[1] = 1;
  turned.y[0] = -1;
  turned.y[1] = 0;
  micro.SetOrientation(Make(4, turned));
  micro.GetNormal(&v);
  // The normal is the object's y axis negated. Negative zero compares equal to zero, so the signs
  // of the zeros are not checked.
  EXPECT_EQ((V{v.x, v.y, v.z}), (V{1, -0.0f, -0.0f}));
}

TEST_F(ListenerTest, DeletedObjectsAreClearedFromTheListener) {
  OBJ_tdst_GameObject_* actor = Make(9, {{1, 1, 1}});
  // Must be set before ClearReference, since this first main actor takes over both as reference
  // and as orientation object.
  g_actors[0] = actor;
  OBJ_tdst_GameObject_* p = Make(1, {{10, 0, 0}});
  OBJ_tdst_GameObject_* r = Make(2, {{3, 0, 0}});
  CMicrophone micro;
  micro.SetMicrophoneMode(eMicro_OnObject);
  micro.SetPosition(p, r, 1.0f);
  micro.SetOrientation(r);
  micro.SetRangeLimits(r, 1, 2);
  // The same point as r, so the distance to the range object is 0 while r is still set.
  SAudioVector at{3, 0, 0};
  EXPECT_TRUE(micro.IsCurrentRangeInterest(&at));

  micro.ClearReference(r);
  EXPECT_EQ(micro.GetReferenceObject(), actor);
  EXPECT_EQ(micro.GetOrientationObject(), actor);
  EXPECT_FALSE(micro.IsCurrentRangeInterest(&at));

  // A cleared position object is not replaced by the actor: it becomes null and the listener goes
  // to the origin, not to the actor's (1, 1, 1).
  micro.ClearReference(p);
  g_objects.erase(p);
  EXPECT_EQ(micro.GetPositionObject(), nullptr);
  EXPECT_EQ(Pos(micro), (V{0, 0, 0}));
  EXPECT_FALSE(micro.IsCurrentRangeInterest(nullptr));
}

TEST_F(ListenerTest, SoundObjectCallbacks) {
  OBJ_tdst_GameObject_* inactive = Make(1, {{5, 5, 5}});
  g_objects[inactive].active = false;
  FakeObject far{{7, 0, 0}};
  far.world = 0x80000002u;
  OBJ_tdst_GameObject_* inSilentWorld = Make(2, far);
  OBJ_tdst_GameObject_* actor = Make(3, far);
  g_actors[0] = actor;

  // Starts at 9 so that the zeros expected for the inactive object must really have been written.
  SND_tdstVectorFloat out{9, 9, 9};
  CRuloCallbacks::CallbackSoundObjectPOS(inactive, nullptr, out);
  EXPECT_EQ((V{out.x, out.y, out.z}), (V{0, 0, 0}));
  CRuloCallbacks::CallbackSoundObjectPOS(inSilentWorld, nullptr, out);
  EXPECT_EQ((V{out.x, out.y, out.z}), (V{7, 0, 0}));

  // The first four bytes, lowest first, form 0x80000002, the world key given to far above. That
  // makes the world of both far objects inaudible.
  const std::vector<uint8_t> file = {2, 0, 0, 0x80, 0, 0, 0, 0};
  SInaudibleSector* sector = CInaudibleSectors::Read(file.data(), 8, 8);
  ASSERT_NE(sector, nullptr);
  CInaudibleSectors::SetCurrent(sector);
  // Only its address is used, as a second argument that is not null. The same object in the same
  // silent world gives 1 with it and 0 without it.
  int generator = 0;
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectLink(K_Object_Unlocalized, nullptr, nullptr), 1);
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectLink(inSilentWorld, &generator, nullptr), 1);
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectLink(inactive, nullptr, nullptr), 0);
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectLink(inSilentWorld, nullptr, nullptr), 0);
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectLink(actor, nullptr, nullptr), 1);  // main actors stay audible
  CInaudibleSectors::Destroy(&sector);

  // The switch value depends on the speaker volume: 0x3940 gives 0x3943 at volume 0 and 0x3942 at
  // volume 3, while 0x3941 gives -1.
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectSwitch(actor, nullptr, 0x3940), 0x3943);
  g_speakerVolume = 3;
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectSwitch(actor, nullptr, 0x3940), 0x3942);
  EXPECT_EQ(CRuloCallbacks::CallbackSoundObjectSwitch(actor, nullptr, 0x3941), -1);

  char info[8];
  CRuloCallbacks::CallbackObjectInfo(K_Object_Unlocalized, info, sizeof info);
  // The text fills all 8 bytes and leaves no room for a terminator, so the length is given here.
  // "Perso:" is shorter and can be compared as a C string.
  EXPECT_EQ(std::string(info, 8), "Ghost Ob");
  CRuloCallbacks::CallbackObjectInfo(actor, info, sizeof info);
  EXPECT_STREQ(info, "Perso:");

  // The call returns false for an object without coefficients, yet still fills in the defaults 1,
  // 64 and 0.
  float a = 0, b = 0, c = 0;
  EXPECT_FALSE(CRuloCallbacks::CallbackSoundObjectExtraCoef(actor, nullptr, 5, a, b, c));
  EXPECT_EQ((V{a, b, c}), (V{1, 64, 0}));
}

TEST_F(ListenerTest, WaveMarkersStayOnlyWhenTheScriptHandledThem) {
  CAudioManager manager;
  // The callbacks reach the manager through this static pointer, so it has to be reset before the
  // local manager goes out of scope.
  CAudioManager::ms_pInstance = &manager;
  OBJ_tdst_GameObject_* dancer = Make(1, {{0, 0, 0}});
  char beat[] = "beat";
  SND_tdstWaveMarkerOccurence markers[2] = {{beat, dancer, nullptr, 0.0f, 1.5f, 0.25f, 3},
                                            {beat, K_Object_Unlocalized, nullptr, 0.0f, 0.0f, 0.0f, 0}};
  // The script callback still returns 0 here, so neither marker is kept.
  CRuloCallbacks::CallbackWaveMarkers(2, markers);
  EXPECT_EQ(manager.GetNextReachedMarkerNameForObject(dancer), nullptr);
  g_callbackResult = 1;
  CRuloCallbacks::CallbackWaveMarkers(2, markers);
  EXPECT_STREQ(manager.GetNextReachedMarkerNameForObject(dancer), "beat");
  EXPECT_FLOAT_EQ(manager.GetNextReachedMarkerDelayToFollowingMarkerForObject(dancer), 0.25f);
  // Sounds without a game object report no markers.
  EXPECT_EQ(
      manager.GetNextReachedMarkerForObject(static_cast<const OBJ_tdst_GameObject_*>(K_Object_Unlocalized)),
      nullptr);
  CAudioManager::ms_pInstance = nullptr;
}

TEST(SpecialAudioPropertiesTest, RemoteSpeakersAndExtraCoefficients) {
  CSpecialAudioProperties properties;
  // No object exists at this address; it serves as a lookup key.
  const auto* object = reinterpret_cast<const OBJ_tdst_GameObject_*>(uintptr_t{0x100});
  uint32_t mask = 0;
  bool flags[4];
  properties.GetWiimoteSpeakerConfigForSound(object, 7, flags);
  // A sound with no entry plays on all four speakers.
  EXPECT_TRUE(flags[0] && flags[1] && flags[2] && flags[3]);
  properties.SendSoundToWiimoteSpeaker(object, 7, 2);
  // The second call replaces the first and does not add to it, so only speaker 0 remains.
  properties.SendSoundToWiimoteSpeaker(object, 7, 0);
  properties.GetWiimoteSpeakerConfigForSound(object, 7, flags);
  EXPECT_EQ((std::vector<bool>{flags[0], flags[1], flags[2], flags[3]}),
            (std::vector<bool>{true, false, false, false}));
  // The callback consults the shared instance, not the local one. Speaker 3 becomes bit 3 of the
  // mask, which is 0x8.
  CSpecialAudioProperties::ms_Instance.SendSoundToWiimoteSpeaker(object, 9, 3);
  CRuloCallbacks::CallbackSoundObjectWiimoteSpeaker(const_cast<OBJ_tdst_GameObject_*>(object), nullptr, 9,
                                                    mask);
  EXPECT_EQ(mask, 0x8u);
  // Drops the entries of the object, so the mask returns to all four bits and nothing for this
  // address stays behind in the shared instance.
  CSpecialAudioProperties::ms_Instance.GameObjectDeleted(object);
  CRuloCallbacks::CallbackSoundObjectWiimoteSpeaker(const_cast<OBJ_tdst_GameObject_*>(object), nullptr, 9,
                                                    mask);
  EXPECT_EQ(mask, 0xFu);

  // The exact sound wins over the catch-all whatever their order; values come back reversed.
  properties.AddSoundExtraCoeffValues(object, 0xFFFFFFFFu, 1, 2, 3);
  // Added after the catch-all, so a search that stopped at the first match would wrongly return 3,
  // 2, 1 for sound 5. Sound 8 has no entry of its own and does get those values.
  properties.AddSoundExtraCoeffValues(object, 5, 4, 5, 6);
  float a = 0, b = 0, c = 0;
  ASSERT_TRUE(properties.bGetSoundExtraCoeffValues(object, 5, a, b, c));
  EXPECT_EQ((V{a, b, c}), (V{6, 5, 4}));
  ASSERT_TRUE(properties.bGetSoundExtraCoeffValues(object, 8, a, b, c));
  EXPECT_EQ((V{a, b, c}), (V{3, 2, 1}));
}

TEST(SpecialAudioPropertiesTest, RolloffRecordsAreReadWithinTheirBytes) {
  CSpecialAudioProperties properties;
  // Read lowest byte first, bytes 4 to 7 give the word 7 and bytes 8 to 11 give the id 0x1234.
  char record[12] = {1, 1, 1, 1, 7, 0, 0, 0, 0x34, 0x12, 0, 0};
  void* rolloff = nullptr;
  EXPECT_EQ(properties.LoadSoundRolloff(&rolloff, record, record + 12), 12u);
  ASSERT_NE(rolloff, nullptr);
  EXPECT_EQ(static_cast<SSoundRolloff*>(rolloff)->id, 0x1234u);
  EXPECT_EQ(static_cast<SSoundRolloff*>(rolloff)->word, 7u);
  void* copy = nullptr;
  // The duplicate is a separate allocation, so each of the two is freed on its own.
  properties.DuplicateSoundRolloff(rolloff, &copy);
  EXPECT_EQ(static_cast<SSoundRolloff*>(copy)->id, 0x1234u);
  properties.FreeSoundRolloff(&rolloff);
  properties.FreeSoundRolloff(&copy);
  EXPECT_EQ(rolloff, nullptr);

  // A short record is not created; the 12 bytes make the caller's cursor fail.
  EXPECT_EQ(properties.LoadSoundRolloff(&rolloff, record, record + 11), 12u);
  EXPECT_EQ(rolloff, nullptr);
}

}  // namespace
