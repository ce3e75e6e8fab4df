/*
 * Checks the callback objects that cache what the game answers for one key. A test creates an
 * object from its key, hands it a structure of functions with SetSharedData, and reads values
 * through getters; a getter calls the game only while its value is dirty, and Notify makes it
 * dirty again. Several functions in Game count their calls, so a test can tell a cached read from
 * a fresh one.
 */
#include "sound/engine/CallbackClasses.h"

#include <gtest/gtest.h>

#include "sound/engine/CPosSpeedCallbackObject.h"
#include "sound/engine/MicroLinkCallbackObject.h"
#include "sound/engine/MultilayerCallbackObject.h"
#include "sound/engine/OccObstCallbackObject.h"
#include "sound/engine/RolloffCallbackObject.h"
#include "sound/engine/SwitchCallbackObject.h"
#include "sound_os_environment.h"

namespace {

using namespace Rulo;

// The "game": counts its calls and answers from the key.
struct Game {
  // The callbacks are plain function pointers that carry no test state, so the counts are static
  // and outlive a test; SetUp resets them.
  static inline int positionCalls = 0, speedCalls = 0, rolloffCalls = 0, otherCalls = 0;
  static void Reset() { positionCalls = speedCalls = rolloffCalls = otherCalls = 0; }
  static void Position(void*, void*, SND_tdstVectorFloat& out) {
    ++positionCalls;
    out = {1.0f, 2.0f, 3.0f};
  }
  static void Speed(void*, void*, SND_tdstVectorFloat& out) {
    ++speedCalls;
    out = {0.0f, 0.0f, -1.0f};
  }
  static int32_t Rolloff(void*, void*, uint32_t& id) {
    ++rolloffCalls;
    id = 42;
    return 1;
  }
  // Fills the structure but answers 0, so the test can see which fields the object overwrites
  // after such an answer.
  static int32_t NoOcclusion(void*, void*, SND_tdstOccObstParam& out) {
    out.occlusionCount = 2;
    out.obstruction = 0.5f;
    out.occlusions[0].gain = 0.25f;
    return 0;
  }
  static int32_t Switch(void*, void*, uint32_t id) {
    ++otherCalls;
    return static_cast<int32_t>(id) * 10;
  }
  static float Parameter(void*, void*, uint32_t id) { return static_cast<float>(id) / 2; }
  static int32_t Flag(void*, void*, uint32_t id) { return id == 3 ? 1 : 0; }
  static int32_t Linked(void* first, void*, void* micro) { return first == micro ? 1 : 0; }
};

class CallbackObjectTest : public sound_test::StartedFramework {
 protected:
  void SetUp() override {
    StartedFramework::SetUp();
    Game::Reset();
  }
  void TearDown() override {
    CDynamicSingleton<CallbackServer>::Destroy();
    StartedFramework::TearDown();
  }
  int object = 0, second = 0;
};

TEST_F(CallbackObjectTest, PositionAndSpeedAreCachedPerBit) {
  const PosSpeedCallbackStruct shared = {Game::Position, Game::Speed};
  auto ps = CPosSpeedCallbackObject::New(__FILE__, __LINE__, &object, &second);
  ASSERT_TRUE(!!ps);
  EXPECT_EQ(ps->GetRefCount(), 1);
  ps->SetSharedData(&shared);
  // Reading the speed leaves the position unasked, since each value has its own dirty bit.
  EXPECT_EQ(ps->GetSpeed().z, -1.0f);
  EXPECT_EQ(Game::positionCalls, 0);
  EXPECT_EQ(ps->GetPosition().y, 2.0f);
  ps->GetPosition();
  ps->GetSpeedUnsafe();
  EXPECT_EQ(Game::positionCalls, 1);
  EXPECT_EQ(Game::speedCalls, 1);
  EXPECT_FALSE(ps->IsDirty());
  ps->Notify();
  // Both bits are set, 1 for the position and 2 for the speed: 1 + 2 = 3. Reading the position
  // clears its bit and leaves 2.
  EXPECT_EQ(ps->GetDirtyFlags(), 3);
  ps->GetPosition();
  EXPECT_EQ(Game::positionCalls, 2);
  EXPECT_EQ(ps->GetDirtyFlags(), 2);

  // A private copy keeps the values and the bits, with its own single reference.
  auto copy = CPosSpeedCallbackObject::New(__FILE__, __LINE__, *ps.GetPtr());
  EXPECT_EQ(copy->GetRefCount(), 1);
  EXPECT_EQ(copy->GetDirtyFlags(), 2);
  EXPECT_EQ(copy->GetPositionUnsafe().x, 1.0f);
  EXPECT_EQ(copy->GetKey().first, &object);
  EXPECT_EQ(Game::positionCalls, 2);

  // Refreshing without a speed function asks for the position only; without a structure, nothing.
  const PosSpeedCallbackStruct positionOnly = {Game::Position, nullptr};
  copy->SetSharedData(&positionOnly);
  // A null function is skipped: the position count goes from 2 to 3 while the speed count stays at
  // 1, although the copy took over a dirty speed bit.
  copy->Update();
  EXPECT_EQ(Game::positionCalls, 3);
  EXPECT_EQ(Game::speedCalls, 1);
  auto bare = CPosSpeedCallbackObject::New(__FILE__, __LINE__, &object, &second);
  bare->Update();
  EXPECT_EQ(Game::positionCalls, 3);
}

TEST_F(CallbackObjectTest, TwoValueFunctionsAreCalledOnceForBoth) {
  const RolloffCallbackStruct rolloff = {Game::Rolloff};
  auto r = RolloffCallbackObject::New(__FILE__, __LINE__, &object, &second);
  r->SetSharedData(&rolloff);
  EXPECT_TRUE(r->IsSetRolloff());
  EXPECT_EQ(r->GetRolloff(), 42u);
  // The return value and the id come from the same call, so reading both leaves the count at 1.
  EXPECT_EQ(r->GetReturnValue(), 1);
  EXPECT_EQ(Game::rolloffCalls, 1);
  const RolloffCallbackStruct none = {nullptr};
  r->SetSharedData(&none);
  EXPECT_FALSE(r->IsSetRolloff());
  // The value is dirty again, but with no function to ask, the earlier 42 must survive.
  r->Notify();
  EXPECT_EQ(r->GetRolloffUnsafe(), 42u);  // kept

  const OccObstCallbackStruct occ = {Game::NoOcclusion};
  auto o = OccObstCallbackObject::New(__FILE__, __LINE__, &object, &second);
  o->SetSharedData(&occ);
  const SND_tdstOccObstParam& params = o->GetOccObst();
  // After the answer 0 the count of 2 and the obstruction of 0.5 are replaced by 0, while the gain
  // of 0.25 written by the game remains.
  EXPECT_EQ(params.occlusionCount, 0u);
  EXPECT_EQ(params.obstruction, 0.0f);
  EXPECT_EQ(params.occlusions[0].gain, 0.25f);
  EXPECT_FALSE(o->IsDirty());
}

TEST_F(CallbackObjectTest, KeyedKindsPassTheirThirdWord) {
  const SwitchCallbackStruct sw = {Game::Switch};
  auto s = SwitchCallbackObject::New(__FILE__, __LINE__, &object, &second, 7);
  s->SetSharedData(&sw);
  EXPECT_EQ(s->GetSwitchValue(), 70);
  EXPECT_EQ(s->GetSwitchValue(), 70);
  EXPECT_EQ(Game::otherCalls, 1);
  EXPECT_EQ(s->GetKey().third, 7u);

  const ML_ParameterCallback param = {Game::Parameter};
  const ML_ActivationFlagCallback flag = {Game::Flag};
  auto p = MultiLayerParameterCallbackObject::New(__FILE__, __LINE__, &object, &second, 5);
  auto f = MultiLayerActivationFlagCallbackObject::New(__FILE__, __LINE__, &object, &second, 3);
  EXPECT_FALSE(p->IsSetMultiLayerParameter());
  p->SetSharedData(&param);
  f->SetSharedData(&flag);
  EXPECT_TRUE(p->IsSetMultiLayerParameter());
  EXPECT_EQ(p->GetParameterValue(), 2.5f);
  EXPECT_EQ(f->GetActivationFlag(), 1);

  const MicroLinkCallbackStruct link = {Game::Linked};
  // The third word here is a pointer. Linked compares it with the first key, so &object gives 1
  // and &second gives 0.
  auto linked = MicroLinkCallbackObject::New(__FILE__, __LINE__, &object, &second, &object);
  auto unlinked = MicroLinkCallbackObject::New(__FILE__, __LINE__, &object, &second, &second);
  linked->SetSharedData(&link);
  unlinked->SetSharedData(&link);
  EXPECT_EQ(linked->GetIsLinked(), 1);
  EXPECT_EQ(unlinked->GetIsLinked(), 0);
}

}  // namespace
