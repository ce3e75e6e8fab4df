/*
 * Drives the script audio functions against a fake sound engine and checks both their answers and
 * the messages that leave the audio manager. The fixture makes its own manager the global
 * instance, and an observer appends each message to g_sent, which tests clear between calls.
 * Whether a message goes out can depend on the manager running, so tests call Start or Stop before
 * the function under test. Bank tests build a bank as raw bytes, load it, and let the functions
 * find it through the replaceable lookup pointer or an object's modifier chain. TearDown restores
 * the manager instance and the lookup pointer for the next test.
 */
#include "engine/script/AIfunctions_audio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioManager_testing.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/objects/OBJstruct.h"

namespace {

// The audio manager's hooks while a test runs: the test's own table, installed as it is used.
SAudioHooks& TestAudioHooks() {
  // Static because SetAudioHooks is given its address, which has to stay valid after this function
  // returns. SetUp empties the table through the returned reference, so hooks set by one test do
  // not reach the next.
  static SAudioHooks hooks = {};
  SetAudioHooks(&hooks);
  return hooks;
}


struct Sent {
  uint32_t message;
  uint32_t id;
  OBJ_tdst_GameObject_* object;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> g_sent;

// Turns a small number into a distinct, 16-byte aligned address, so FakeObject(3) is 0x30. No
// object lives there, so it suits only calls that pass the pointer on or compare it; where fields
// are read, the tests use a real zeroed object.
OBJ_tdst_GameObject_* FakeObject(uintptr_t n) { return reinterpret_cast<OBJ_tdst_GameObject_*>(n * 16); }

class AudioFunctionsTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_sound::Get().Clear();
    CRuloInterface::SetCalls(fake_sound::Calls());
    TestAudioHooks() = {};
    g_sent.clear();
    // The observer is a plain function pointer, so the lambda cannot capture the fixture and
    // writes to the global g_sent instead.
    audio_testing::SetMessageObserver(
        [](uint32_t m, uint32_t id, OBJ_tdst_GameObject_* o) { g_sent.push_back({m, id, o}); });
    saved_ = CAudioManager::ms_pInstance;
    savedBank_ = AI_gpfn_GetObjectSoundBank;
    CAudioManager::ms_pInstance = &manager_;
    CAudioManager::ms_bSoundEnabled = 1;
  }
  void TearDown() override {
    // Stop comes first, while this manager is still the global instance and the fake engine's
    // calls are still installed, so that shutting down does not run against the restored state.
    manager_.Stop();
    CAudioManager::ms_pInstance = saved_;
    audio_testing::SetMessageObserver(nullptr);
    CRuloInterface::SetCalls(nullptr);
    AI_gpfn_GetObjectSoundBank = savedBank_;
  }
  // A failed ASSERT_TRUE leaves only Start, not the test that called it. Separate from SetUp
  // because some cases need a manager that has not been started.
  void Start() {
    manager_.Start();
    ASSERT_TRUE(manager_.IsActive());
  }

  CAudioManager manager_;
  CAudioManager* saved_ = nullptr;
  const CAudioBank* (*savedBank_)(const OBJ_tdst_GameObject_*) = nullptr;
};

TEST_F(AudioFunctionsTest, MessagesAreSentOnlyWhereTheManagerTakesThem) {
  struct Case {
    const char* name;
    bool active;
    std::function<int32_t()> call;
    int32_t result;  // -2: any
    std::vector<Sent> sent;
  };
  OBJ_tdst_GameObject_* o = FakeObject(3);
  OBJ_tdst_GameObject_ plain = {};  // no modifier, so no bank
  // Message 8 goes out even with the manager stopped, while the animation form then answers -1 and
  // sends nothing. Messages 16, 23 and 9 through the event function answer 0 unsent. A global
  // message carries the id 0xFFFFFFFF and no object.
  const std::vector<Case> cases = {
      {"anim message, inactive", false, [&] { return AI_EvalFunc_AUDIO_AnimSendMessage_C(o, 1, 13, 0x51); }, -1, {}},
      {"anim message, active", true, [&] { return AI_EvalFunc_AUDIO_AnimSendMessage_C(o, 16, 13, 0x51); }, -2,
       {{16, 0x51, o}}},
      {"event message, inactive, still sent", false,
       [&] { return AI_EvalFunc_AUDIO_SendMessage_C(8, 13, 0x52, o, 7, 0.5f); }, 0, {{8, 0x52, o}}},
      {"global message", true, [&] { return AI_EvalFunc_AUDIO_SendMessage_C(28, 0, 0x53, nullptr, 0, 0.5f); }, -2,
       {{28, 0x53, nullptr}}},
      {"object-class message not sent", true, [&] { return AI_EvalFunc_AUDIO_SendMessage_C(16, 13, 1, o, 0, 0.f); },
       0, {}},
      {"master-type message not sent", true, [&] { return AI_EvalFunc_AUDIO_SendMessage_C(23, 4, 1, o, 0, 0.f); },
       0, {}},
      {"state message not sent", true, [&] { return AI_EvalFunc_AUDIO_SendMessage_C(9, 0, 1, o, 0, 0.f); }, 0, {}},
      {"global 25 refused", true, [] { return AI_EvalFunc_AUDIO_SendGlobalMessage_C(25, 1.0f); }, 0, {}},
      {"global stop all", true, [] { return AI_EvalFunc_AUDIO_SendGlobalMessage_C(28, 0.5f); }, -2,
       {{28, 0xFFFFFFFFu, nullptr}}},
      {"global, inactive", false, [] { return AI_EvalFunc_AUDIO_SendGlobalMessage_C(26, 0.5f); }, 0, {}},
      {"type volume, inactive", false, [] { return AI_EvalFunc_AUDIO_SetAudioTypeVolume_C(2, 0.5f); }, 0, {}},
      {"preset, inactive", false, [] { return AI_EvalFunc_AUDIO_LoadVolumePreset_C(0); }, 0, {}},
      {"event volume of no event", true, [] { return AI_EvalFunc_AUDIO_ChangeVolumeOfEvent_C(99, 0.5f, 0.f); }, 0,
       {}},
      {"bank event without a bank", true, [&] { return AI_EvalFunc_AUDIO_SendSoundBankEvent_C(&plain, 0); }, -1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The manager is shared by the whole table, so it is stopped first; otherwise an inactive case
    // would inherit the running state of the case before it.
    manager_.Stop();
    if (c.active) Start();
    // Cleared after Start, so that anything sent while stopping or starting is not counted as the
    // work of the call.
    g_sent.clear();
    const int32_t result = c.call();
    if (c.result != -2) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(g_sent, c.sent);
  }
}

// A version 1 bank: one slot per entry, 0 for an absent slot, else the event id and its audio type.
std::vector<uint8_t> Bank(std::initializer_list<std::pair<uint32_t, uint32_t>> events) {
  std::string bytes;  // built as text, which the optimiser does not mistake for an empty region
  // Writes the low byte first whatever the host's byte order, so 0x61 becomes the bytes 61 00 00
  // 00.
  auto word = [&](uint32_t w) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(w >> shift));
  };
  auto name = [&] { bytes.append(255, '\0'); };
  word(1);
  name();
  // The count includes absent slots, which keeps an entry's position in the list equal to the
  // index a script passes.
  word(static_cast<uint32_t>(events.size()));
  for (const auto& [id, type] : events) {
    // An id of 0 stands for an absent slot here and takes a single zero word. A present slot takes
    // 295 bytes: a word of 1, a 255-byte name and nine words, with the id second and the type
    // third.
    if (id == 0) {
      word(0);
      continue;
    }
    word(1);
    name();
    for (uint32_t w : {7u, id, type, 1u, 0u, 0u, 0u, 0u, 0u}) word(w);
  }
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Carries the test's bank into the lookup function, which is a plain function pointer and so
// cannot capture a local.
CAudioBank* g_bank = nullptr;

TEST_F(AudioFunctionsTest, BankEventsPlayOnTheObjectWithTheEventsType) {
  Start();
  CAudioBank bank(4);
  // Slot 0 holds event 0x61, slot 1 is absent and slot 2 is present but has the id that means no
  // event. The bytes come to 263 for the header, then 295, 4 and 295, which is 857.
  const std::vector<uint8_t> data = Bank({{0x61, 2}, {0, 0}, {0xFFFFFFFFu, 2}});
  // Load answers the number of bytes it consumed, so equality shows that parsing went exactly to
  // the end of the last slot.
  ASSERT_EQ(bank.Load(data.data(), static_cast<uint32_t>(data.size())), data.size());
  g_bank = &bank;
  AI_gpfn_GetObjectSoundBank = [](const OBJ_tdst_GameObject_* o) -> const CAudioBank* {
    return o == FakeObject(5) ? g_bank : nullptr;
  };
  // The bank object's event plays on the object given.
  AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(FakeObject(4), 0, FakeObject(5));
  EXPECT_EQ(g_sent, (std::vector<Sent>{{1, 0x61, FakeObject(4)}}));
  g_sent.clear();
  AI_EvalFunc_AUDIO_SendSoundBankEvent_C(FakeObject(5), 0);
  EXPECT_EQ(g_sent, (std::vector<Sent>{{1, 0x61, FakeObject(5)}}));
  g_sent.clear();
  // An absent slot, an event without id, an index past the bank and an object without a bank send nothing.
  for (int32_t index : {1, 2, 3, 9, -1}) EXPECT_EQ(AI_EvalFunc_AUDIO_SendSoundBankEvent_C(FakeObject(5), index), -1);
  EXPECT_EQ(AI_EvalFunc_AUDIO_SendSoundBankEvent_C(FakeObject(4), 0), -1);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(AI_EvalFunc_AUDIO_GetSoundBankEventId_C(FakeObject(5), 0), 0x61);
  EXPECT_EQ(AI_EvalFunc_AUDIO_GetSoundBankEventId_C(FakeObject(5), 2), -1);
  // The bank dies with this scope while the lookup function stays installed until TearDown, so the
  // pointer is cleared to keep it from dangling.
  g_bank = nullptr;
}

TEST_F(AudioFunctionsTest, MicrophoneModesPlaceTheListener) {
  Start();
  CMicrophone* micro = CMicrophone::m_Instance;
  ASSERT_NE(micro, nullptr);
  EXPECT_EQ(AI_EvalFunc_AUDIO_SetMicrophoneMode_C(eMicro_OnObject, FakeObject(1), FakeObject(2), 0.3f), 1);
  EXPECT_EQ(micro->GetMode(), eMicro_OnObject);
  EXPECT_EQ(micro->GetPositionObject(), FakeObject(1));
  // The two objects are swapped from the call before, so the position has to move from object 1 to
  // object 2; a call that left it alone would fail the next check.
  EXPECT_EQ(AI_EvalFunc_AUDIO_SetMicrophoneMode_C(eMicro_Between, FakeObject(2), FakeObject(1), 0.3f), 1);
  EXPECT_EQ(micro->GetPositionObject(), FakeObject(2));
  // No position for other modes: the last one stays.
  EXPECT_EQ(AI_EvalFunc_AUDIO_SetMicrophoneMode_C(eMicro_None, FakeObject(3), nullptr, 0.f), 1);
  EXPECT_EQ(micro->GetMode(), eMicro_None);
  EXPECT_EQ(micro->GetPositionObject(), FakeObject(2));
}

}  // namespace

namespace {

// The markers reached in the last sound-engine update are read per object, first arrived first.
TEST_F(AudioFunctionsTest, ReachedMarkersAreReadForTheirObject) {
  Start();
  manager_.AddReachedMarker(FakeObject(1), "beat", 1.0f, 0.25f, 3);
  manager_.AddReachedMarker(FakeObject(1), "bar", 2.0f, 1.5f, 4);
  EXPECT_STREQ(AI_EvalFunc_AUDIO_GetReachedMarker_C(FakeObject(1)), "beat");
  // Still the time of "beat" and not the 1.5 of "bar", so reading the name did not use the marker
  // up.
  EXPECT_FLOAT_EQ(AI_EvalFunc_AUDIO_GetNextMarkerOccurrenceTime_C(FakeObject(1)), 0.25f);
  EXPECT_EQ(AI_EvalFunc_AUDIO_GetReachedMarker_C(FakeObject(2)), nullptr);
  // An object without a marker answers -1, which cannot be confused with a real time of 0.
  EXPECT_FLOAT_EQ(AI_EvalFunc_AUDIO_GetNextMarkerOccurrenceTime_C(FakeObject(2)), -1.0f);
}

// The fade durations a script sets are those the master type's pause and resume use from then on.
TEST_F(AudioFunctionsTest, MasterTypeFadeDurationsChangeTheTable) {
  // The table is global and outlives the fixture, so both values are kept here and written back at
  // the end.
  const float pause = CAudioInfo::GetMasterType_PauseFadeOutTime(2);
  const float resume = CAudioInfo::GetMasterType_ResumeFadeInTime(2);
  EXPECT_EQ(AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(2, 1.25f, 0.75f), 1);
  EXPECT_FLOAT_EQ(CAudioInfo::GetMasterType_PauseFadeOutTime(2), 1.25f);
  EXPECT_FLOAT_EQ(CAudioInfo::GetMasterType_ResumeFadeInTime(2), 0.75f);
  // The answer is 1 for an unknown type too, so the result alone does not tell a script that a
  // duration changed.
  EXPECT_EQ(AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(7, 9.0f, 9.0f), 1) << "no such master type";
  CAudioInfo::SetMasterType_PauseFadeOutTime(2, pause);
  CAudioInfo::SetMasterType_ResumeFadeInTime(2, resume);
}

}  // namespace

namespace {

// Without a replacement the library finds the bank in the object's first sound-bank modifier.
TEST_F(AudioFunctionsTest, TheBankIsThatOfTheObjectsFirstSoundBankModifier) {
  // This fixture leaves the lookup pointer alone, so the test relies on TearDown having restored
  // it after a test that replaced it.
  Start();
  CAudioBank first(4), second(4);
  const std::vector<uint8_t> a = Bank({{0x71, 2}}), b = Bank({{0x72, 2}});
  ASSERT_EQ(first.Load(a.data(), static_cast<uint32_t>(a.size())), a.size());
  ASSERT_EQ(second.Load(b.data(), static_cast<uint32_t>(b.size())), b.size());
  MDF_SoundBank later = {}, earlier = {};
  later.ul_Type = earlier.ul_Type = MDF_Cul_Type_SoundBank;
  earlier.pst_Bank = &first;
  later.pst_Bank = &second;
  MDF_Modifier other = {};
  other.ul_Type = MDF_Cul_Type_SoundBank + 1;
  // The chain runs other, earlier, later. The search has to pass over the first because of its
  // type and stop at the second, which gives 0x71; going on to the last would give 0x72.
  other.pst_Next = &earlier;
  earlier.pst_Next = &later;
  OBJ_tdst_ExtraParts_ extended = {};
  extended.pst_Modifiers = &other;
  OBJ_tdst_GameObject_ object = {};
  object.pst_Extended = &extended;
  EXPECT_EQ(AI_EvalFunc_AUDIO_GetSoundBankEventId_C(&object, 0), 0x71);
  // Without the extended part there is no modifier chain to walk, so the lookup ends with no bank
  // and the id is -1.
  object.pst_Extended = nullptr;
  EXPECT_EQ(AI_EvalFunc_AUDIO_GetSoundBankEventId_C(&object, 0), -1);
}

}  // namespace
