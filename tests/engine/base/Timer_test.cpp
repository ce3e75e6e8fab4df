// Time manager and timers: the clamp, the speed factor, nested pauses, and timers that fire, repeat and
// go with their owners.
#include "engine/base/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/CriticalSections.h"
#include "platform/os/os_testing.h"
#include "platform/os/os_time.h"
#include "tests/engine/base/base_environment.h"

namespace {

// Stand-in owners: the game object's flags that the timers read.
struct FakeOwner {
  bool active = true;
  bool blocked = false;
  bool hasTimers = false;
  float timeFactor = 1.0f;
};
// The tests hand a FakeOwner to the list under the game object's type, and the hooks cast it back
// before they touch a field.
FakeOwner* AsFake(const OBJ_tdst_GameObject_* o) {
  return reinterpret_cast<FakeOwner*>(const_cast<OBJ_tdst_GameObject_*>(o));
}
OBJ_tdst_GameObject_* AsObj(FakeOwner* f) { return reinterpret_cast<OBJ_tdst_GameObject_*>(f); }
// In order: called when a timer is added for an owner, asked whether a following timer may run,
// and asked for the factor on its step.
const CTimerOwnerHooks kHooks = {
    [](OBJ_tdst_GameObject_* o) { AsFake(o)->hasTimers = true; },
    [](const OBJ_tdst_GameObject_* o) { return AsFake(o)->active && !AsFake(o)->blocked; },
    [](const OBJ_tdst_GameObject_* o) { return AsFake(o)->timeFactor; },
};

class TimeTest : public ::testing::Test {
 protected:
  base_test::FrameworkScope framework_;
  void SetUp() override {
    // The clock is set by hand before the manager exists, because the manager measures its first
    // step from the time at which it was made.
    OSHostUseManualClock(OSSecondsToTicks(100));
    CriticalSections::Initialize();
    CTimer_SetOwnerHooks(&kHooks);
    tm = new CTimeManager;
  }
  void TearDown() override {
    delete tm;
    CTimer_SetOwnerHooks(nullptr);
    CriticalSections::Shutdown();
    OSHostUseRealClock();
  }
  // One frame of `seconds` of real time.
  void Frame(double seconds) {
    OSHostAdvanceClock(static_cast<OSTime>(seconds * OS_TIMER_CLOCK));
    tm->Update();
  }
  CTimeManager* tm = nullptr;
};

TEST_F(TimeTest, ResetStateAndTimerList) {
  // Before the first update the step already equals the clamp, 0.166 s or 166000 us, while the
  // real step is 0.
  EXPECT_EQ(tm->GetDT(), 0.166f);
  EXPECT_EQ(tm->GetRealDT(), 0.0f);
  EXPECT_EQ(tm->GetWorldSpeedFactor(), 1.0f);
  EXPECT_EQ(tm->m_FrameUs, 166000u);
  ASSERT_NE(tm->GetTimerList(), nullptr);
  EXPECT_EQ(tm->GetTimerList()->top, 0);
}

// The real step is clamped to 0.166 s first and the speed factor multiplies the result, so factor
// 2 on a 0.5 s frame gives 0.332 s, above the clamp. Game time grows by the scaled step.
TEST_F(TimeTest, FrameStepIsClampedAndScaled) {
  struct Case {
    double frame;
    float factor;
    float dt, realDt;
    uint64_t frameUs;
  } cases[] = {
      {0.5, 1.0f, 0.166f, 0.166f, 166000},  // a long frame is clamped
      {0.1, 0.5f, 0.05f, 0.1f, 50000},
      {0.5, 2.0f, 0.332f, 0.166f, 332000},
      {0.02, 1.0f, 0.02f, 0.02f, 20000},
  };
  uint64_t game = tm->m_GameTimeUs;
  for (const Case& c : cases) {
    tm->SetWorldSpeedFactor(c.factor);
    Frame(c.frame);
    EXPECT_NEAR(tm->GetDT(), c.dt, 1e-6f) << c.frame;
    EXPECT_NEAR(tm->GetRealDT(), c.realDt, 1e-6f) << c.frame;
    EXPECT_NEAR(static_cast<double>(tm->m_FrameUs), static_cast<double>(c.frameUs), 1.0) << c.frame;
    game += tm->m_FrameUs;
    EXPECT_EQ(tm->m_GameTimeUs, game);
  }
  // A skipped update keeps the previous step whatever time passed.
  tm->m_SkipNextUpdate = 1;
  Frame(3.0);
  EXPECT_NEAR(tm->GetDT(), 0.02f, 1e-6f);
  EXPECT_EQ(tm->m_SkipNextUpdate, 0);
  // A step set by hand is not clamped: 0.25 s is kept and becomes 250000 us.
  tm->SetDT(0.25f);
  EXPECT_EQ(tm->m_FrameUs, 250000u);
}

TEST_F(TimeTest, PauseNestsAndStopsTimers) {
  CTimerList* list = tm->GetTimerList();
  // 0.05 s is shorter than one frame of 0.1 s, so the timer would be gone after the first frame if
  // the pause did not hold it.
  CTimer* t = list->AddTimer(7, nullptr, 0.05f);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(tm->Lock(), 1);
  EXPECT_EQ(tm->Lock(), 2);
  Frame(0.1);
  EXPECT_EQ(tm->Unlock(), 1);
  Frame(0.1);
  EXPECT_NE(list->FindTimer(7), nullptr);  // still paused: the timer did not run
  EXPECT_EQ(tm->Unlock(), 0);
  // Unlock at depth 0 stays at 0 rather than going negative.
  EXPECT_EQ(tm->Unlock(), 0);
  // Game time kept running while paused; the paused part is subtracted from the unpaused time.
  EXPECT_EQ(tm->m_GameTimeUs, 200000u);
  EXPECT_EQ(tm->GetUnpausedFrameTime_s64(), tm->m_GameTimeUs - tm->m_PausedUs);
  EXPECT_GE(tm->m_PausedUs, 200000u);
  Frame(0.1);
  EXPECT_EQ(list->FindTimer(7), nullptr);
  EXPECT_NEAR(tm->GetUnpausedFrameTime(), static_cast<float>(tm->GetUnpausedFrameTime_s64()) * 1e-6f, 1e-9f);
}

// At factor 0.5 each 0.1 s frame takes 0.1 s from a plain timer and 0.05 s from a game-time one.
// Timer 2 runs 0.14, 0.09, 0.04, then below 0; timer 3 keeps 0.01 until its flags are cleared, and
// expires in that same third frame.
TEST_F(TimeTest, TimersCountTheirOwnClockAndExpireTogether) {
  CTimerList* list = tm->GetTimerList();
  CTimer* real = list->AddTimer(1, nullptr, 0.15f);
  CTimer* game = list->AddTimer(2, nullptr, 0.14f);
  CTimer* frozen = list->AddTimer(3, nullptr, 0.01f);
  CTimer* fast = list->AddTimer(4, nullptr, 0.15f);
  game->flags |= CTimer::kGameTime;
  frozen->flags |= CTimer::kSuspended;
  fast->speed = 2.0f;
  tm->SetWorldSpeedFactor(0.5f);
  Frame(0.1);  // real 0.1, game 0.05
  ASSERT_NE(list->FindTimer(1), nullptr);
  EXPECT_NEAR(real->remaining, 0.05f, 1e-6f);
  EXPECT_NEAR(game->remaining, 0.09f, 1e-6f);
  EXPECT_EQ(frozen->remaining, 0.01f);
  EXPECT_EQ(list->FindTimer(4), nullptr);  // 0.15 - 0.2
  Frame(0.1);
  EXPECT_EQ(list->FindTimer(1), nullptr);
  EXPECT_NE(list->FindTimer(2), nullptr);
  EXPECT_NE(list->FindTimer(3), nullptr);
  // Two timers expiring in the same frame both go.
  list->FindTimer(3)->flags = 0;
  Frame(0.1);
  EXPECT_EQ(list->FindTimer(2), nullptr);
  EXPECT_EQ(list->FindTimer(3), nullptr);
  EXPECT_EQ(list->top, 0);
}

TEST_F(TimeTest, ARepeatingTimerIsAddedAgainByItsOwner) {
  // The engine repeats a timer by adding it again when FindTimer stops finding it.
  CTimerList* list = tm->GetTimerList();
  int fired = 0;
  list->AddTimer(9, nullptr, 0.1f);
  for (int frame = 0; frame < 20; ++frame) {
    Frame(0.05);
    // Each timer lasts two frames of 0.05 s, so 20 frames give 10 expiries, and the last frame
    // leaves a fresh timer for the lines below.
    if (!list->FindTimer(9)) {
      ++fired;
      list->AddTimer(9, nullptr, 0.1f);
    }
  }
  EXPECT_EQ(fired, 10);
  CTimer* t = list->FindTimer(9);
  t->SetRemainingTimeInSeconds(-2.0f);
  EXPECT_EQ(t->remaining, 0.0f);
  // A frame of no time is enough: a timer with 0 left has expired.
  Frame(0.0);
  EXPECT_EQ(list->FindTimer(9), nullptr);
}

TEST_F(TimeTest, OwnerRulesStopAndRemoveTimers) {
  CTimerList* list = tm->GetTimerList();
  FakeOwner a, b, inactive, blocked, slow;
  inactive.active = false;
  blocked.blocked = true;
  slow.timeFactor = 0.5f;
  for (FakeOwner* o : {&inactive, &blocked, &slow}) {
    CTimer* t = list->AddTimer(AsObj(o), 1.0f);
    t->flags |= CTimer::kFollowOwner;
  }
  CTimer* free = list->AddTimer(AsObj(&inactive), 1.0f);  // without the follow bit the owner is not asked
  EXPECT_TRUE(inactive.hasTimers);
  Frame(0.1);
  EXPECT_EQ(list->items[0]->remaining, 1.0f);
  EXPECT_EQ(list->items[1]->remaining, 1.0f);
  // 0.1 s at the owner's factor 0.5 takes 0.05.
  EXPECT_NEAR(list->items[2]->remaining, 0.95f, 1e-6f);
  EXPECT_NEAR(free->remaining, 0.9f, 1e-6f);

  list->AddTimer(AsObj(&a), 5.0f);
  list->AddTimer(AsObj(&b), 5.0f);
  list->AddTimer(AsObj(&a), 5.0f);
  // Both timers of a go although b's lies between them: 4 + 3 - 2 = 5. The later removal takes the
  // following and the free timer of inactive, leaving 3.
  list->RemoveAllTimersOnObject(AsObj(&a));
  for (int32_t i = 0; i < list->top; ++i) EXPECT_NE(list->items[i]->owner, AsObj(&a));
  EXPECT_EQ(list->top, 5);
  list->RemoveAllTimersOnObject(AsObj(&inactive));
  EXPECT_EQ(list->top, 3);
}

TEST_F(TimeTest, AutomaticIdsSkipZeroAndIdZeroIsRefused) {
  CTimerList* list = tm->GetTimerList();
  EXPECT_EQ(list->AddTimer(0u, nullptr, 1.0f), nullptr);
  EXPECT_EQ(list->FindTimer(0), nullptr);
  list->lastId = 0xFFFFFFFEu;
  // The next id is lastId + 1; after 0xFFFFFFFF that would wrap to 0, which AddTimer refuses, so 1
  // is used.
  EXPECT_EQ(list->AddTimer(nullptr, 1.0f)->id, 0xFFFFFFFFu);
  EXPECT_EQ(list->AddTimer(nullptr, 1.0f)->id, 1u);
  for (int i = 0; i < 9; ++i) ASSERT_NE(list->AddTimer(nullptr, 1.0f), nullptr);  // grows by 4 each time
  EXPECT_EQ(list->top, 11);
  EXPECT_EQ(list->capacity, 12);
  EXPECT_EQ(list->FindTimer(5)->id, 5u);
  list->Clear();
  EXPECT_EQ(list->top, 0);
  EXPECT_EQ(list->capacity, 0);
  // Clear empties the list but keeps the counter, so automatic ids go on from 10 instead of
  // restarting.
  EXPECT_EQ(list->lastId, 10u);
}

}  // namespace
