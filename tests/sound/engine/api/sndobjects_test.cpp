/*
 * Drives the calls that act on whole object types or on the objects of a type: kill, volume,
 * pause, registration and callbacks. Results are read from the request state, the type's
 * CTypeObjectInfos and the fake voices. A null handle names a type that exists from the start, and
 * the types a test adds get handles from 1 up.
 */
#include <gtest/gtest.h>

#include "sound/engine/sound3dpriv.h"
#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

void* const kA = reinterpret_cast<void*>(0x100);
void* const kB = reinterpret_cast<void*>(0x200);

class ObjectCommands : public StartedSound {
 protected:
  void SetUp() override {
    StartedSound::SetUp();
    FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  }
  // An empty callback table is accepted, which is enough for a second type whose volume, pause
  // state and callbacks can be compared with the first.
  static void* AddType() {
    SND_tdstAllRetSoundObject callbacks{};
    return SND_fn_hAddSoundObjectType(&callbacks, nullptr);
  }
};

TEST_F(ObjectCommands, KillingATypeFadesOrEndsAtOnce) {
  const int32_t a = Send(0x10, kA), b = Send(0x10, kB);
  SND_fn_vKillAllSoundObjectsWithFade(nullptr, 0.5f, SND_eFadeLinear, nullptr, 0);
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(a), 1);
  // 0.6 passes the end of the 0.5 fade, and the next frame then ends the sounds. The frame before
  // it had to leave them playing.
  Advance(0.6);
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(a), 0);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(b), 0);
  const int32_t c = Send(0x10, kA);
  SND_fn_vKillAllSoundObjectsWithFade(nullptr, 0.0f, SND_eFadeLinear, nullptr, 0);
  // Without a fade time the kill takes effect in the call, so no frame is needed.
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(c), 0);
}

TEST_F(ObjectCommands, AddingATypeChecksItsTableAndVolumeLine) {
  SND_tdstAllRetSoundObject callbacks{};
  // A missing table and an unknown volume line both give -1. Neither uses up a handle, as the
  // first success still gets 1.
  EXPECT_EQ(SND_fn_hAddSoundObjectType(nullptr, nullptr), reinterpret_cast<void*>(-1));
  EXPECT_EQ(SND_fn_hAddSoundObjectType(&callbacks, reinterpret_cast<void*>(9)), reinterpret_cast<void*>(-1));
  EXPECT_EQ(SND_fn_hAddSoundObjectType(&callbacks, nullptr), reinterpret_cast<void*>(1));
  void* line = SND_fn_hAddSoundVolumeLine();
  void* lined = SND_fn_hAddSoundObjectType(&callbacks, line);
  EXPECT_EQ(lined, reinterpret_cast<void*>(2));
  // The line's value reaches the type's sounds.
  SND_fn_vSetSoundVolumeLine(line, -12.0f);
  Send(0x10, kA, lined);
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices.back().last.rVol, ToFixed(-12.0f));
}

TEST_F(ObjectCommands, TypeVolumesAreClampedAndReachTheirTypesAlone) {
  void* other = AddType();
  struct Case {
    float volume, expected;
  };
  // Volumes are held between -96 and 0: 10 becomes 0 and -200 becomes -96.
  for (const Case& c : {Case{10.0f, 0.0f}, Case{-200.0f, -96.0f}, Case{-6.0f, -6.0f}}) {
    SND_fn_vChangeVolumeSoundObjectType(nullptr, c.volume);
    EXPECT_EQ(FindTypeObjectInfos(nullptr)->GetTypeVolume(SND_eTargetVolume), ToFixed(c.expected)) << c.volume;
  }
  EXPECT_EQ(FindTypeObjectInfos(other)->GetTypeVolume(SND_eTargetVolume), 0);
  SND_fn_vChangeVolumeAllSoundObjectTypesButOneWithFadeImpl(nullptr, -3.0f, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(FindTypeObjectInfos(other)->GetTypeVolume(SND_eTargetVolume), ToFixed(-3.0f));
  // The spared type keeps the -6.0 left by the last case of the loop.
  EXPECT_EQ(FindTypeObjectInfos(nullptr)->GetTypeVolume(SND_eTargetVolume), ToFixed(-6.0f));
}

TEST_F(ObjectCommands, VolumesOfEverySoundingObjectButOne) {
  Send(0x10, kA);
  Send(0x10, kB);
  SND_fn_vChangeVolumeAllSoundObjectsButOneWithFadeImpl(kA, nullptr, -10.0f, 0.0f, SND_eFadeLinear);
  CTypeObjectInfos* infos = FindTypeObjectInfos(nullptr);
  // The spared object stays at 0. The later call without an exception reaches it too and sets
  // -20.0.
  EXPECT_EQ(infos->GetObjectVolume(kA, SND_eTargetVolume), 0);
  EXPECT_EQ(infos->GetObjectVolume(kB, SND_eTargetVolume), ToFixed(-10.0f));
  SND_fn_vChangeVolumeAllSoundObjectsWithFadeImpl(nullptr, -20.0f, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(infos->GetObjectVolume(kA, SND_eTargetVolume), ToFixed(-20.0f));
}

TEST_F(ObjectCommands, PauseEveryTypeButOneAndRefuseUnknownKinds) {
  void* other = AddType();
  // The order of the sends matters: voice 0 belongs to the null type and voice 1 to the added one.
  Send(0x10, kA, nullptr);
  Send(0x10, kA, other);
  PauseAllSoundObjectTypesButOneWithFade(other, 0.0f, SND_eFadeLinear);
  EXPECT_TRUE(FakeSound::voices[0].paused);
  EXPECT_FALSE(FakeSound::voices[1].paused);
  struct Case {
    int32_t level, kind, expected;
  };
  // Execute answers 1 for a kind it knows at that level and 0 otherwise: at level 1, kind 7 passes
  // and 4 is refused.
  for (const Case& c : {Case{0, 3, 1}, Case{0, 7, 1}, Case{1, 7, 1}, Case{1, 4, 0}}) {
    PauseObjectTypeCommand command;
    command.m_lLevel = c.level;
    command.m_lKind = c.kind;
    EXPECT_EQ(command.Execute(), c.expected) << c.level << " " << c.kind;
  }
  // The first pause had spared this voice, so one of the accepted commands must have paused it.
  EXPECT_TRUE(FakeSound::voices[1].paused);
}

// The bodies stay empty because only the addresses of these functions are compared.
void Info(void*, char*, int32_t) {}
void Speaker(void*, void*, int32_t, uint32_t&) {}

TEST_F(ObjectCommands, TypeCallbacksNeedAValidTypeAndAFunction) {
  void* other = AddType();
  // The info callback is refused for the null type, whereas the speaker callback below is accepted
  // for it.
  SND_fn_vSetRetInfoSoundObjectType(nullptr, Info);
  EXPECT_EQ(FindTypeObjectInfos(nullptr)->m_pfnObjectInfo, nullptr);
  SND_fn_vSetRetInfoSoundObjectType(other, Info);
  EXPECT_EQ(FindTypeObjectInfos(other)->m_pfnObjectInfo, Info);
  // A null function does not clear the callback; the one set before stays.
  SND_fn_vSetRetInfoSoundObjectType(other, nullptr);
  EXPECT_EQ(FindTypeObjectInfos(other)->m_pfnObjectInfo, Info);
  SND_fn_vSetRetSoundWiimoteSpeaker(nullptr, Speaker);
  EXPECT_EQ(FindTypeObjectInfos(nullptr)->m_pfnWiimoteSpeaker, Speaker);
  SND_fn_vSetRetSoundWiimoteSpeaker(reinterpret_cast<void*>(50), Speaker);
  // Setting a callback on an unknown handle does not create the type.
  EXPECT_EQ(FindTypeObjectInfos(reinterpret_cast<void*>(50)), nullptr);
}

}  // namespace
}  // namespace sound_test
