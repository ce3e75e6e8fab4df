/*
 * Checks when a wait on an Event succeeds and whether it uses up the signal, for auto-reset and
 * manual-reset events. A table drives TryWait, and further tests apply the same rules to the
 * blocking and timed waits. The timed tests install a ManualClock first, so that elapsed time can
 * be compared exactly.
 */
#include "framework/event.h"

#include <gtest/gtest.h>

#include "framework/system.h"
#include "framework/thread.h"
#include "os_environment.h"

namespace {

using quor_test::ManualClock;

struct EventCase {
  const char* name;
  bool autoReset;
  bool initiallySignalled;
  int signals;
  // Results of four TryWait calls in a row, then whether a Reset leaves it unsignalled.
  bool takes[4];
};

const EventCase kCases[] = {
    {"auto, signalled three times, is taken once", true, false, 3, {true, false, false, false}},
    {"auto, signalled at construction", true, true, 0, {true, false, false, false}},
    {"auto, constructed signalled and signalled again", true, true, 2, {true, false, false, false}},
    {"auto, never signalled", true, false, 0, {false, false, false, false}},
    {"manual stays signalled", false, false, 1, {true, true, true, true}},
    {"manual signalled three times stays signalled", false, false, 3, {true, true, true, true}},
    {"manual signalled at construction", false, true, 0, {true, true, true, true}},
    {"manual never signalled", false, false, 0, {false, false, false, false}},
};

TEST(Event, ResetRules) {
  for (const EventCase& c : kCases) {
    // The constructor takes the initial state first, the reverse of the field order in EventCase.
    Quor::Event event(c.initiallySignalled, c.autoReset);
    for (int i = 0; i < c.signals; ++i) event.SetDone();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(event.TryWait(), c.takes[i]) << c.name << ", wait " << i;
    event.Reset();
    EXPECT_FALSE(event.TryWait()) << c.name << ", after Reset";
  }
}

TEST(Event, EveryWaitFormAppliesTheRules) {
  Quor::Event automatic(false, true);
  automatic.SetDone();
  // A second signal before any wait is not counted: one wait takes both, and the next finds
  // nothing.
  automatic.SetDone();
  automatic.WaitUntilDone();
  EXPECT_FALSE(automatic.TryWait());
  automatic.SetDone();
  automatic.SetDone();
  EXPECT_TRUE(automatic.WaitWithTimeout(0));
  EXPECT_FALSE(automatic.WaitWithTimeout(0));

  Quor::Event manual(false, false);
  manual.SetDone();
  manual.WaitUntilDone();
  // Returns at once only because the manual event is still signalled after the previous wait.
  EXPECT_TRUE(manual.WaitWithTimeout(Quor::Event::kInfinite));
  EXPECT_TRUE(manual.WaitWithTimeout(3));
  EXPECT_TRUE(manual.TryWait());
}

TEST(Event, TimedWaitOnAnUnsignalledEventReturnsFalseAfterItsTime) {
  ManualClock clock(0);
  Quor::Event event(false, true);
  const uint64_t before = Quor::Time::GetCpuCycle();
  EXPECT_FALSE(event.WaitWithTimeout(5));
  EXPECT_EQ(Quor::Time::GetCpuCycle() - before, 5u * Quor::Time::kTicksPerMilliSec);
  EXPECT_FALSE(event.WaitWithTimeout(0));
  // A timeout of 0 adds no time, so the total is still 5 ms.
  EXPECT_EQ(Quor::Time::GetCpuCycle() - before, 5u * Quor::Time::kTicksPerMilliSec);
}

class Signaller : public Quor::Thread {
 public:
  explicit Signaller(Quor::Event& event) : m_event(event) {}
  void Run() override {
    // Signals after 3 ms, well inside the 50 ms wait of the test.
    Quor::System::Sleep(3);
    m_event.SetDone();
  }

 private:
  Quor::Event& m_event;
};

TEST(Event, TimedWaitIsTakenWhenAnotherThreadSignals) {
  ManualClock clock(0);
  Quor::Event event(false, true);
  Signaller signaller(event);
  ASSERT_TRUE(signaller.Start());
  EXPECT_TRUE(event.WaitWithTimeout(50));
  EXPECT_LT(Quor::Time::GetCpuCycle(), 50u * Quor::Time::kTicksPerMilliSec);
  // The thread holds a reference to event, so it has to stop before the locals are destroyed.
  EXPECT_TRUE(signaller.BlockUntilStopped(Quor::Event::kInfinite));
}

}  // namespace
