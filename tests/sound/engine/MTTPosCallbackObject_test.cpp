/*
 * Checks the multitrack callback object, which caches positions, occlusion and rolloff for up to
 * 16 tracks, and the object that turns pitch, pan and volume from the game into integer values.
 * The static functions in Game play the game: tests set its static values, notify or create an
 * object, then read the result. Since that state outlives a test, each test sets what it depends
 * on.
 */
#include "sound/engine/MTTPosCallbackObject.h"

#include <gtest/gtest.h>

#include "sound/engine/FlyweightManager.h"
#include "sound/engine/PitchPanVolCallbackObject.h"
#include "sound_os_environment.h"

namespace {

using namespace Rulo;

struct Game {
  static inline uint32_t tracks = 0;
  static inline int rolloffCalls = 0, positionCalls = 0, occCalls = 0;
  static inline float pitch = 1.0f, pan = 64.0f, volume = 1.0f;
  static int32_t Positions(void*, void*, SND_tdstMultitrack3DPosParam& out) {
    ++positionCalls;
    out.trackCount = tracks;
    return 0;
  }
  // Writes values that must not show through: after the answer 0 the count 99, the track id 77 and
  // the obstruction 0.5 are replaced by 16, 3 and 0.
  static int32_t NoOcclusion(void*, void*, SND_tdstMultitrack3DOccObstParam& out) {
    ++occCalls;
    out.trackCount = 99;
    out.entries[3].trackId = 77;
    out.entries[3].occObst.obstruction = 0.5f;
    return 0;
  }
  // Answers 1 but leaves the table unwritten, so the test sees what the object filled in
  // beforehand.
  static int32_t RolloffWithoutTable(void*, void*, SND_tdstMultitrack3DRolloffParam&) {
    ++rolloffCalls;
    return 1;
  }
  static void Coefficients(void*, void*, uint32_t, float& p, float& n, float& v) {
    p = pitch;
    n = pan;
    v = volume;
  }
};

class MultitrackTest : public sound_test::StartedFramework {
 protected:
  void TearDown() override {
    CDynamicSingleton<CallbackServer>::Destroy();
    CDynamicSingleton<FlyweightManagerFactory>::Destroy();
    StartedFramework::TearDown();
  }
  int object = 0, second = 0;
};

TEST_F(MultitrackTest, TrackCountsAndDefaults) {
  Game::rolloffCalls = Game::positionCalls = Game::occCalls = 0;
  const MTT_Callbacks callbacks = {Game::Positions, Game::NoOcclusion, Game::RolloffWithoutTable};
  auto mtt = MTT3DCallbackObject::New(__FILE__, __LINE__, &object, &second);
  mtt->SetSharedData(&callbacks);
  // The occlusion is fetched on its own; an answer of 0 gives the default parameters.
  const SND_tdstMultitrack3DOccObstParam& occ = mtt->GetOccObst();
  EXPECT_EQ(Game::occCalls, 1);
  EXPECT_EQ(Game::positionCalls, 0);
  EXPECT_EQ(occ.trackCount, 16u);
  EXPECT_EQ(occ.entries[3].trackId, 3u);
  EXPECT_EQ(occ.entries[3].occObst.obstruction, 0.0f);
  struct Case {
    uint32_t reported, kept;
  };
  for (const Case& c : {Case{40, 16}, Case{3, 3}}) {
    Game::tracks = c.reported;
    // Without the mark the cached count would be returned. A report of 40 is cut to 16, and 3
    // stays 3, although Positions answers 0.
    mtt->Notify();
    EXPECT_EQ(mtt->GetMttPos().trackCount, c.kept);
  }
  // One rolloff call serves both values; a table the game did not write matches no track.
  EXPECT_EQ(mtt->GetRolloffReturn(), 1);
  const SND_tdstMultitrack3DRolloffParam& rolloff = mtt->GetRolloffParam();
  EXPECT_EQ(Game::rolloffCalls, 1);
  EXPECT_EQ(rolloff.trackCount, 16u);
  EXPECT_EQ(rolloff.entries[0].trackId, 0xFFFFFFFFu);
}

TEST_F(MultitrackTest, PitchPanVolumeConversion) {
  const PPVCallbackStruct callbacks = {Game::Coefficients};
  struct Case {
    PPVEventCoefficients event;
    float pitch, pan, volume;
    int32_t rPitch, rVol;
    uint8_t ucPan;
  };
  const int32_t one = 0x10000;
  const int32_t packedOneMinusOne = static_cast<int32_t>((0x0100u << 16) | 0xFF00u);  // 1.0 and -1.0 in 8.8
  // The game's value is multiplied by a factor from the event and an offset is added. Type 6:
  // volume 3.0 * 2 + 1 = 7. Type 9: pitch 2.0 * 1 - 1 = 1 and pan 65 * 1 - 1 = 64. Pan is held to
  // 0..128, so 200 gives 128 and -3 gives 0. Values a type does not touch stay at pitch 1.0,
  // volume 0 and pan 64.
  const Case cases[] = {
      {{5, {one, 0, 0}}, 1.0f, 0, 0, 0x10000, 0, 64},
      {{5, {one, 0, 0}}, 1.5f, 0, 0, 0x18000, 0, 64},
      {{7, {one, 0, 0}}, 0, 64.0f, 0, 0x10000, 0, 64},
      {{7, {one, 0, 0}}, 0, 200.0f, 0, 0x10000, 0, 128},
      {{7, {one, 0, 0}}, 0, -3.0f, 0, 0x10000, 0, 0},
      {{6, {2 * one, one, 0}}, 9.0f, 9.0f, 3.0f, 0x10000, 7 * one, 64},
      // Type 9 with no volume word: the volume keeps its value.
      {{9, {packedOneMinusOne, 0, packedOneMinusOne}}, 2.0f, 65.0f, 5.0f, one, 0, 64},
  };
  for (const Case& c : cases) {
    Game::pitch = c.pitch;
    Game::pan = c.pan;
    Game::volume = c.volume;
    // The event coefficients are given at creation, so each case needs its own object.
    auto ppv = PitchPanVolCallbackObject::New(__FILE__, __LINE__, &object, &second, 12, c.event);
    ppv->SetSharedData(&callbacks);
    EXPECT_EQ(ppv->Get_rPitch(), c.rPitch) << c.event.eventType;
    EXPECT_EQ(ppv->Get_rVol(), c.rVol) << c.event.eventType;
    EXPECT_EQ(ppv->Get_ucPan(), c.ucPan) << c.event.eventType;
    EXPECT_FALSE(ppv->IsDirty());
    EXPECT_EQ(ppv->GetKey().third, 12u);
  }
}

TEST_F(MultitrackTest, ManagersOfTheTwoKinds) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  int type = 0;
  server->SetCallbacks<MTT3DCallbackObject>(&type, MTT_Callbacks{nullptr, Game::NoOcclusion, nullptr});
  server->SetCallbacks<PitchPanVolCallbackObject>(&type, PPVCallbackStruct{Game::Coefficients});
  // Declared before the two pointers, so they are destroyed first and their references are
  // released while the lock is still held.
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
  auto mtt = server->GetFlyweightManager<MTT3DCallbackObject>(&type)->GetObject(
      MakeTuple<void*, void*>(&object, &second), 0);
  auto ppv = server->GetFlyweightManager<PitchPanVolCallbackObject>(&type)->GetObject(
      MakeTuple<void*, void*, uint32_t>(&object, &second, 4), 0);
  ASSERT_TRUE(!!mtt);
  ASSERT_TRUE(!!ppv);
  // Only the occlusion function was given to this type, so the position counts as not set.
  EXPECT_FALSE(mtt->IsSetMttPos());
  EXPECT_EQ(ppv->GetKey().third, 4u);
}

}  // namespace
