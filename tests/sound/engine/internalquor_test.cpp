/*
 * Exercises the sound engine's base layer: counted start and stop, the assert hook, console
 * output, events, threads and thread-local slots. The first test starts and stops the engine
 * itself and needs it stopped beforehand, while the thread and slot tests run on a fixture. Worker
 * threads signal one event when they have got somewhere and then wait on another, so the test can
 * look at them while they are surely alive. Thread-local records come from a limited pool, which
 * the last test drains and refills.
 */
#include "sound/engine/internalquor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/os/os_report_testing.h"
#include "sound_os_environment.h"

namespace {

using namespace SndQuor;

TEST(SndQuorStart, CountedStartBuildsOnceAndStopsOnLastCall) {
  ASSERT_FALSE(IsEngineRunning());
  StartEngine();
  StartEngine();
  EXPECT_TRUE(IsEngineRunning());
  ShutDownEngine();
  EXPECT_TRUE(IsEngineRunning());
  // The registry takes the first two slots at start; the slot test further down counts on this.
  EXPECT_EQ(ThreadRegistry::ThreadSlot(), 0u);
  EXPECT_EQ(ThreadRegistry::ErrorSlot(), 1u);
  ShutDownEngine();
  EXPECT_FALSE(IsEngineRunning());
  // The console's assert function stays installed after the stop.
  const Assert::Function installed = Assert::ReplaceAssertFunction(ConsoleOut::ConsoleAssertCb, false);
  EXPECT_EQ(installed, ConsoleOut::ConsoleAssertCb);
  StartEngine();
  EXPECT_TRUE(IsEngineRunning());
  ShutDownEngine();
}

int OtherAssert(const char*, const char*, const char*, int, int) { return 0; }

TEST(SndQuorAssert, ReplaceKeepsANonDefaultFunctionWhenAskedTo) {
  const Assert::Function saved = Assert::ReplaceAssertFunction(OtherAssert, false);
  // With true, a function other than the default stays in place, so this call only reports it. The
  // next call, with false, really installs the default, and the one after reports that and puts
  // the saved function back.
  EXPECT_EQ(Assert::ReplaceAssertFunction(Assert::DefAssertFunction, true), OtherAssert);
  EXPECT_EQ(Assert::ReplaceAssertFunction(Assert::DefAssertFunction, false), OtherAssert);
  EXPECT_EQ(Assert::ReplaceAssertFunction(saved, false), Assert::DefAssertFunction);
  EXPECT_EQ(Assert::DefAssertFunction("a", "b", "f", 1, 0), 0);
}

TEST(SndQuorConsole, MaskSelectsOutputAndPrintIsBounded) {
  struct Case {
    uint32_t mask;
    bool printed;
  };
  for (const Case& c : {Case{8, true}, Case{16, true}, Case{0x01000000u, false}, Case{0, false}}) {
    OSHostBeginReportCapture();
    ConsoleOut::PrintLine(c.mask, "line");
    EXPECT_EQ(OSHostEndReportCapture(), c.printed ? "line" : "") << c.mask;
  }
  OSHostBeginReportCapture();
  const std::string longText(2000, 'x');
  ConsoleOut::Print(8, "%s", longText.c_str());
  NativeDebugOutput(nullptr);
  // Of the 2000 characters 1023 come out, and the null string adds nothing to them.
  EXPECT_EQ(OSHostEndReportCapture(), std::string(1023, 'x'));

  OSHostBeginReportCapture();
  EXPECT_EQ(ConsoleOut::ConsoleAssertCb("x > 0", "msg", "file.cpp", 12, 0), 0);
  EXPECT_EQ(OSHostEndReportCapture(), "\n\nfile.cpp(12) : ASSERT FAILURE: x > 0(msg)\n");
}

TEST(SndQuorEvent, SignalRulesOfAutoAndManualReset) {
  // The first argument is the initial state, the second selects auto-reset.
  Event autoEvent(false, true);
  EXPECT_FALSE(autoEvent.WaitWithTimeout(0));
  autoEvent.SetDone();
  autoEvent.SetDone();
  autoEvent.SetDone();
  // Signals do not add up: after three of them one wait succeeds, which clears the event, and the
  // next try fails.
  EXPECT_TRUE(autoEvent.WaitWithTimeout(0));
  EXPECT_FALSE(autoEvent.TryWait());

  Event manual(true, false);
  // A manual-reset event stays set through any number of waits until Reset.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(manual.TryWait());
  manual.WaitUntilDone();
  EXPECT_TRUE(manual.WaitWithTimeout(Event::kInfinite));
  manual.Reset();
  EXPECT_FALSE(manual.WaitWithTimeout(2));
}

// A thread that runs a function once.
class FunctionThread : public Thread {
 public:
  // A plain function pointer takes only lambdas without captures, so the body reaches its state
  // through the thread it is given.
  explicit FunctionThread(void (*function)(FunctionThread*)) : m_function(function) {}
  bool Start(const char* name) {
    m_name = name;
    return InternalStart(false);
  }
  void Run() override { m_function(this); }
  // Both events are manual-reset and start unset. Once set they stay set, so a second run passes
  // an opened gate at once, but reached must be reset before it can be waited for again.
  Event gate{false, false};
  Event reached{false, false};
  uint32_t errorSeen = 1;
  uintptr_t slotThread = 0;

 private:
  void (*m_function)(FunctionThread*);
};

using SndQuorThread = sound_test::StartedFramework;

TEST_F(SndQuorThread, RunsRegistersItselfAndRestarts) {
  FunctionThread thread([](FunctionThread* self) {
    LocalStorage* record = Tls::GetLocalStorage();
    self->slotThread = record != nullptr ? record->slots[ThreadRegistry::ThreadSlot()] : 0;
    uint32_t code = 77;
    // False stores the code for the calling thread, true reads it back into the argument.
    Error::ms_threadErrorCallback(false, code);
    Error::ms_threadErrorCallback(true, self->errorSeen);
    self->reached.SetDone();
    // Keeps the thread running while the test tries to start it again; the timeout keeps a failed
    // test from hanging.
    self->gate.WaitWithTimeout(5000);
  });
  ASSERT_TRUE(thread.Start("worker"));
  ASSERT_TRUE(thread.reached.WaitWithTimeout(5000));
  EXPECT_EQ(thread.slotThread, reinterpret_cast<uintptr_t>(&thread));
  EXPECT_EQ(thread.errorSeen, 77u);
  // This thread's error code is its own.
  uint32_t mine = 5;
  // Stored while the worker's code is 77; reading 5 after the worker has ended shows that the two
  // do not share it.
  Error::ms_threadErrorCallback(false, mine);
  OSHostBeginReportCapture();
  EXPECT_FALSE(thread.InternalStart(false));
  EXPECT_FALSE(thread.Resume(false));
  EXPECT_EQ(OSHostEndReportCapture(),
            "[Quor::Thread] ERROR: Start called for a thread already running or initializing.\n"
            "[Quor::Thread] ERROR: Resume called when thread not paused.\n");
  thread.gate.SetDone();
  EXPECT_TRUE(thread.BlockUntilStopped(5000));
  EXPECT_EQ(thread.GetState(), 0);
  uint32_t read = 0;
  Error::ms_threadErrorCallback(true, read);
  EXPECT_EQ(read, 5u);

  thread.reached.Reset();
  ASSERT_TRUE(thread.Start("again"));
  EXPECT_TRUE(thread.reached.WaitWithTimeout(5000));
  EXPECT_TRUE(thread.BlockUntilStopped(5000));
  EXPECT_STREQ(thread.GetName(), "again");
}

TEST_F(SndQuorThread, PauseAndResumeCount) {
  FunctionThread thread([](FunctionThread* self) {
    self->reached.SetDone();
    self->gate.WaitWithTimeout(5000);
  });
  ASSERT_TRUE(thread.Start("paused"));
  ASSERT_TRUE(thread.reached.WaitWithTimeout(5000));
  thread.Pause();
  thread.Pause();
  EXPECT_EQ(thread.GetState(), 2);
  // Pauses are counted: after two of them the first Resume answers false and the state stays 2,
  // and the second lets the thread run.
  EXPECT_FALSE(thread.Resume(false));
  EXPECT_EQ(thread.GetState(), 2);
  EXPECT_TRUE(thread.Resume(false));
  EXPECT_EQ(thread.GetState(), 1);
  thread.Pause();
  thread.Pause();
  // With true, one call undoes both pauses. The thread must then pass the gate and end, which a
  // paused one could not.
  EXPECT_TRUE(thread.Resume(true));
  thread.gate.SetDone();
  EXPECT_TRUE(thread.BlockUntilStopped(5000));
}

TEST_F(SndQuorThread, SlotsAllocateUpToEightAndFreedOnesComeBackCleared) {
  // The registry holds slots 0 and 1.
  uint32_t slots[6];
  for (uint32_t i = 0; i < 6; ++i) {
    slots[i] = Tls::Allocate();
    EXPECT_EQ(slots[i], i + 2);
  }
  // Six slots here and the registry's two use up all eight.
  EXPECT_EQ(Tls::Allocate(), Tls::kNoSlot);
  LocalStorage* record = Tls::GetLocalStorage();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Tls::GetLocalStorage(), record);
  record->slots[3] = 99;
  Tls::Free(3);
  // Slot 3 is the only free one, so it has to come back, and the 99 left in this thread's record
  // must be gone.
  EXPECT_EQ(Tls::Allocate(), 3u);
  EXPECT_EQ(record->slots[3], 0u);
  for (uint32_t slot : slots) Tls::Free(slot);
}

}  // namespace

namespace {

// Console threads that are not framework threads: each takes a pool record and waits.
struct PlainThreads {
  static constexpr int kCount = 16;
  OSThread threads[kCount];
  OSSemaphore release;
  // Counts the threads that did get a record; the test waits on it to know that the whole pool is
  // held.
  std::atomic<int> holding{0};
  static void* Body(void* argument) {
    auto* self = static_cast<PlainThreads*>(argument);
    if (SndQuor::Tls::GetLocalStorage() != nullptr) self->holding.fetch_add(1);
    OSWaitSemaphore(&self->release);
    return nullptr;
  }
};

TEST_F(SndQuorThread, PoolRecordsRunOutWhileHeldAndComeBackWhenThreadsEnd) {
  // Static because the detached threads use it: they may still be waiting on the semaphore if an
  // ASSERT leaves the test early.
  static PlainThreads plain;
  OSInitSemaphore(&plain.release, 0);
  plain.holding = 0;
  for (OSThread& t : plain.threads) {
    ASSERT_TRUE(OSCreateThread(&t, PlainThreads::Body, &plain, nullptr, 0x4000, 16, OS_THREAD_ATTR_DETACH));
    OSResumeThread(&t);
  }
  for (int i = 0; i < 5000 && plain.holding.load() < PlainThreads::kCount; ++i) System::Sleep(1);
  ASSERT_EQ(plain.holding.load(), PlainThreads::kCount);
  // The 17th thread finds the pool exhausted by live threads.
  EXPECT_EQ(Tls::GetLocalStorage(), nullptr);
  for (int i = 0; i < PlainThreads::kCount; ++i) OSSignalSemaphore(&plain.release);
  for (OSThread& t : plain.threads) {
    // A record can be taken back only once its thread has ended, so passing the semaphore is not
    // enough to wait for.
    for (int i = 0; i < 5000 && !OSIsThreadTerminated(&t); ++i) System::Sleep(1);
  }
  // The records of the ended threads are recycled.
  EXPECT_NE(Tls::GetLocalStorage(), nullptr);
}

}  // namespace
