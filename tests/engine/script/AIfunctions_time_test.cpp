// The library's time, time factor and timer functions.
#include "engine/script/AIfunctions_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "framework/initializer.h"

namespace {

std::vector<std::pair<float, float>> g_pitch;

class ScriptTime : public testing::Test {
 protected:
  static void SetUpTestSuite() { Quor::StartEngine(); }
  void SetUp() override {
    time_ = new CTimeManager;
    CTimeManager::sm_pInstance = time_;
    time_->m_PausedUs = 0;
    time_->m_PauseMarkUs = 0;
    saved_ = AI_gpfn_SetExtraPitch;
    AI_gpfn_SetExtraPitch = [](float p, float w) { g_pitch.emplace_back(p, w); };
    g_pitch.clear();
    AI_TIME_DestroyAllTimers();
  }
  void TearDown() override {
    AI_gpfn_SetExtraPitch = saved_;
    CTimeManager::sm_pInstance = nullptr;
    delete time_;
  }
  // Sets both the game and the real clock (seconds).
  void Clock(double seconds) {
    time_->m_GameTimeUs = static_cast<uint64_t>(seconds * 1e6 + 0.5);
    time_->m_PrevRealUs = time_->m_GameTimeUs;
  }
  CTimeManager* time_ = nullptr;
  void (*saved_)(float, float) = nullptr;
};

TEST_F(ScriptTime, FactorClocksAndLock) {
  AI_EvalFunc_TIMEFactorSet_C(-0.5f);
  EXPECT_EQ(AI_EvalFunc_TIME_FactorGet_C(), 0.5f);
  EXPECT_TRUE(g_pitch.empty());
  AI_EvalFunc_TIMEFactorSet_C(1.0f);
  AI_EvalFunc_TIMEFactorSet_C(0.0f);
  ASSERT_EQ(g_pitch.size(), 2u);
  EXPECT_EQ(g_pitch[0], std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(g_pitch[1], std::make_pair(0.0f, 0.5f));
  EXPECT_EQ(AI_EvalFunc_TIME_FactorGet_C(), 0.0f);
  Clock(12.5);
  EXPECT_FLOAT_EQ(AI_EvalFunc_TIMEGet_C(), 12.5f);
  EXPECT_EQ(AI_EvalFunc_TIMEElapsed_C(10.5f, 2.0f), 1);  // exactly the duration
  EXPECT_EQ(AI_EvalFunc_TIMEElapsed_C(10.75f, 2.0f), 0);
  time_->m_DT = 0.25f;
  EXPECT_EQ(AI_EvalFunc_TIMEGetDt_C(nullptr), 0.25f);
  EXPECT_EQ(AI_EvalFunc_TIMELock_C(), 1u);
  EXPECT_EQ(AI_EvalFunc_TIMELock_C(), 2u);
  EXPECT_EQ(AI_EvalFunc_TIMEUnlock_C(), 1);
  EXPECT_EQ(AI_EvalFunc_TIMEUnlock_C(), 0);
}

TEST_F(ScriptTime, EngineTimersByIdAndIdZeroNamesNone) {
  const int32_t id = AI_EvalFunc_TIMER_Create_C(nullptr, 3.0f);
  ASSERT_NE(id, 0);
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(id), 3.0f);
  AI_EvalFunc_TIMER_ResetTimeTo_C(nullptr, id, 1.5f);
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(id), 1.5f);
  AI_EvalFunc_TIMER_ResetTimeTo_C(nullptr, 777, 2.0f);  // unknown: made under exactly that id
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(777), 2.0f);
  AI_EvalFunc_TIMER_ResetTimeTo_C(nullptr, 0, 2.0f);
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(0), 0.0f);
  time_->GetTimerList()->Tick(0.0f, 1.6f);  // the first one runs out and is gone
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(id), 0.0f);
  AI_EvalFunc_TIMER_ResetTimeTo_C(nullptr, id, 4.0f);
  EXPECT_EQ(AI_EvalFunc_TIMER_GetTime_C(id), 4.0f);
}

TEST_F(ScriptTime, CollectionMarksOldTimersAndErasesThemTenSecondsLater) {
  AI_tdst_TimerMap& map = *GetMapTimer();
  EXPECT_EQ(GetMapTimer(), &map);
  Clock(100.0);
  map[1] = {90.0f, 80.0f, 0.0f, 0};     // exactly 10 s in the past: kept unmarked
  map[2] = {89.99f, 80.0f, 0.0f, 0};    // more than 10 s: marked
  map[3] = {89.99f, 10.0f, 0.0f, 1};    // on the real clock, which stands at 50
  map[4] = {200.0f, 150.0f, 0.0f, 0};   // started in the future: erased
  time_->m_PrevRealUs = 50'000'000;
  GarbageCollectAITimers(0.0f);
  EXPECT_EQ(map.count(4), 0u);
  EXPECT_EQ(map.at(1).f_CollectMark, 0.0f);
  EXPECT_EQ(map.at(2).f_CollectMark, 100.0f);
  EXPECT_EQ(map.at(3).f_CollectMark, 0.0f);
  Clock(110.0);
  GarbageCollectAITimers(0.0f);
  EXPECT_EQ(map.count(2), 1u);  // the mark is exactly 10 s old
  Clock(110.5);
  GarbageCollectAITimers(0.0f);
  EXPECT_EQ(map.count(2), 0u);
  // A mark ahead of the clock (it went back) is dropped; a start ahead of it erases.
  map[5] = {0.0f, 1.0f, 60.0f, 0};
  map[6] = {0.0f, 70.0f, 60.0f, 0};
  Clock(50.0);
  GarbageCollectAITimers(0.0f);
  EXPECT_EQ(map.at(5).f_CollectMark, 0.0f);
  EXPECT_EQ(map.count(6), 0u);
  AI_TIME_DestroyAllTimers();
  EXPECT_TRUE(map.empty());
}

}  // namespace
