/*
 * Runs real framework threads through their whole life: default settings, start, nested pauses,
 * stop, restart and a start that fails. Most of these tests share one pattern: a worker blocks on
 * its finish event, so the test decides how long it stays running. The worker lives on the test's
 * stack while its thread uses its members, so a test that starts one waits for it to stop before
 * returning. The System tests at the end check sleeping, time and small helpers without a worker.
 */
#include "framework/thread.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system.h"
#include "os_environment.h"

namespace {

using quor_test::ManualClock;

// Runs until told to finish, counting its passes.
class Worker : public Quor::Thread {
 public:
  // Executes on the new thread. The fields it reads must be set before Start, and the wait at the
  // end keeps the thread alive until the test signals finish.
  void Run() override {
    runs++;
    ranOn = Quor::System::GetTID();
    if (pauseSelf) Pause();
    finish.WaitUntilDone();
  }

  // Stays done once set: a later run of the same worker passes straight through it.
  Quor::Event finish{false, false};
  int runs = 0;
  uintptr_t ranOn = 0;
  bool pauseSelf = false;
};

TEST(Thread, DefaultsBeforeStart) {
  Worker worker;
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::NotRunning);
  EXPECT_EQ(worker.GetPriority(), 16);
  EXPECT_EQ(worker.GetStackSize(), 0x3000u);
  EXPECT_EQ(worker.GetAffinity(), 0xFFFFFFFFu);
  EXPECT_EQ(worker.GetID(), 0u);
  EXPECT_STREQ(worker.GetName(), "");
  EXPECT_EQ(worker.GetAffinityMask(), 1u);
}

TEST(Thread, DefaultStackSizeComesFromTheConfiguredWord) {
  const uint32_t configured = 0x8000;
  // The worker picks up its stack size while it is being constructed, so the source has to be set
  // first. Clearing it right after keeps the pointer to this local from outliving the test, and
  // the size read below is still 0x8000.
  Quor::ThreadBase::SetDefaultStackSizeSource(&configured);
  Worker worker;
  Quor::ThreadBase::SetDefaultStackSizeSource(nullptr);
  EXPECT_EQ(worker.GetStackSize(), 0x8000u);
}

TEST(Thread, RunsOnItsOwnOsThreadAndStopsWhenRunReturns) {
  Worker worker;
  worker.SetName("Quor::Worker");
  worker.SetPriority(15);
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.BlockUntilStarted(Quor::Event::kInfinite));
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::Running);
  EXPECT_NE(worker.GetID(), 0u);
  EXPECT_EQ(worker.ranOn, worker.GetID());
  // Before a start the default affinity reads 0xFFFFFFFF; a started thread reports the mask
  // actually used.
  EXPECT_EQ(worker.GetAffinity(), 1u);
  EXPECT_FALSE(worker.Start());  // already running
  // On a running thread a new priority reaches the OS thread at once, here from 15 to 20.
  worker.SetPriority(20);
  EXPECT_EQ(OSGetThreadPriority(reinterpret_cast<OSThread*>(worker.GetID())), 20);
  worker.finish.SetDone();
  EXPECT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::NotRunning);
  // The ID is still readable after the end, but it no longer names a valid thread.
  EXPECT_FALSE(Quor::System::IsValidThread(worker.GetID()));
  // Already ended: true at once.
  EXPECT_TRUE(worker.BlockUntilStopped(0));
}

TEST(Thread, StartsAgainAfterRunReturned) {
  Worker worker;
  // One signal serves both runs below, so neither start blocks in Run.
  worker.finish.SetDone();
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
  worker.SetStackSize(0x4000);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(worker.runs, 2);
  EXPECT_EQ(worker.GetStackSize(), 0x4000u);
}

TEST(Thread, PausesNestAndResumeAllUndoesThem) {
  ManualClock clock(0);
  Worker worker;
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.BlockUntilStarted(Quor::Event::kInfinite));
  // Resume returns true only when the call sets the thread running again. With two pauses the
  // first Resume(false) leaves one and returns false, the second leaves none and returns true;
  // Resume(true) drops both in one call.
  EXPECT_FALSE(worker.Resume(false));  // not paused
  worker.Pause();
  worker.Pause();
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::Paused);
  EXPECT_TRUE(OSIsThreadSuspended(reinterpret_cast<OSThread*>(worker.GetID())));
  EXPECT_FALSE(worker.Resume(false));
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::Paused);
  EXPECT_TRUE(worker.Resume(false));
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::Running);
  worker.Pause();
  worker.Pause();
  EXPECT_TRUE(worker.Resume(true));
  EXPECT_FALSE(OSIsThreadSuspended(reinterpret_cast<OSThread*>(worker.GetID())));
  // Reached only with no pause left: a suspended thread could not see the signal, and the infinite
  // wait would hang.
  worker.finish.SetDone();
  EXPECT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
}

TEST(Thread, PauseOnItselfDoesNothing) {
  Worker worker;
  worker.pauseSelf = true;
  // Nobody resumes this worker, so if Pause had suspended its own thread, the infinite wait below
  // would never return.
  worker.finish.SetDone();
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(worker.GetPauseCount(), 0u);
  EXPECT_EQ(worker.runs, 1);
}

TEST(Thread, AFailedCreateLeavesTheThreadReset) {
  Worker worker;
  // The setter takes the value without complaint; the failure shows only in Start.
  worker.SetPriority(40);  // outside the OS's 0..31
  EXPECT_FALSE(worker.Start());
  EXPECT_EQ(worker.GetState(), Quor::ThreadBase::NotRunning);
  EXPECT_EQ(worker.GetPauseCount(), 0u);
  EXPECT_FALSE(worker.BlockUntilStarted(0));
  // The same object starts once the fault is gone, reusing its stack.
  worker.SetPriority(16);
  worker.finish.SetDone();
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(worker.runs, 1);
}

TEST(Thread, NameIsCutAt63Characters) {
  Worker worker;
  const std::string longName(100, 'n');
  worker.SetName(longName.c_str());
  EXPECT_EQ(std::string(worker.GetName()), longName.substr(0, 63));
}

TEST(System, SleepOfZeroSleepsOneMillisecond) {
  // Time moves here only by what the calls under test add, so exact tick counts can be compared.
  // The totals are cumulative: 1 ms for Sleep(0), 1 more for YieldCPU, then 7, making 9.
  ManualClock clock(0);
  const uint64_t before = Quor::Time::GetCpuCycle();
  Quor::System::Sleep(0);
  EXPECT_EQ(Quor::Time::GetCpuCycle() - before, uint64_t{Quor::Time::kTicksPerMilliSec});
  Quor::System::YieldCPU();
  EXPECT_EQ(Quor::Time::GetCpuCycle() - before, 2u * Quor::Time::kTicksPerMilliSec);
  Quor::System::Sleep(7);
  EXPECT_EQ(Quor::Time::GetCpuCycle() - before, 9u * Quor::Time::kTicksPerMilliSec);
}

TEST(System, TimeUsesTheWholeTimeBase) {
  // 100 seconds after 2000-01-01: the low word alone would have wrapped after 70.7 seconds.
  ManualClock clock(OSSecondsToTicks(100));
  // Get counts seconds from 1970, the clock from 2000; 946684800 is the distance between the two.
  EXPECT_EQ(Quor::Time::Get(), 946684800u + 100u);
  EXPECT_EQ(Quor::Time::GetMilliSec(), 100000u);
  EXPECT_EQ(Quor::Time::GetCpuCycle(), 100ull * 60750000u);
  EXPECT_EQ(Quor::Time::GetCpuFrequency(), 60750000u);
}

TEST(System, AtomicWordOperations) {
  volatile int32_t word = 3;
  EXPECT_EQ(Quor::Atomic::Get(word), 3);
  // Returns the value after the decrement, 2, not the 3 it found.
  EXPECT_EQ(Quor::Atomic::Decrement(word), 2);
  EXPECT_EQ(word, 2);
  EXPECT_EQ(Quor::Min<uint32_t>(4, 9), 4u);
}

TEST(System, BreakStatementContinues) {
  // Returning from this call is itself part of the check.
  Quor::Platform::Break();
  EXPECT_TRUE(Quor::Platform::GetRef().IsBreakInstalled());
}

}  // namespace
