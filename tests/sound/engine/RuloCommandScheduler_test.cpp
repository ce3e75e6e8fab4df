#include "sound/engine/RuloCommandScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sound/engine/sound3dpriv.h"
#include "sound_os_environment.h"

namespace {

using namespace Rulo::Private;

// What the test commands saw; reset by each test.
struct Journal {
  std::vector<int> executed;
  std::vector<uintptr_t> threads;
  int destroyed = 0;
  int freed = 0;
};
Journal g_journal;

// A command of the tests: its memory comes from the memory service, so that it adds no static pool.
class TestCommand : public RuloCommand {
 public:
  explicit TestCommand(int id, int32_t result = 0) : m_id(id), m_result(result) {}
  ~TestCommand() override { ++g_journal.destroyed; }
  int32_t Execute() override {
    g_journal.executed.push_back(m_id);
    g_journal.threads.push_back(SndQuor::System::GetTID());
    return m_result;
  }
  int32_t vRttiIsA(int32_t id) const override {
    return id == Rulo::Suid<TestCommand, Rulo::GlobalScope>::Value;
  }
  const char* GetObjectClassName() const override { return "TestCommand"; }
  FreeFunctionPtr GetFreeFunctionPtr() override { return &Free; }
  static void* Allocate() { return RuloExt::Memory::Alloc(sizeof(TestCommand), 0); }
  static void Free(RuloCommand* command) {
    ++g_journal.freed;
    RuloExt::Memory::Free(command, 0);
  }

 private:
  int m_id;
  int32_t m_result;
};

class SchedulerTest : public sound_test::StartedFramework {
 protected:
  void SetUp() override {
    StartedFramework::SetUp();
    g_journal = Journal();
  }
  void TearDown() override {
    CDynamicSingleton<RuloDualScheduler>::Destroy();
    StartedFramework::TearDown();
  }
};

TEST_F(SchedulerTest, SyncPushReturnsResultAndDestroysInPlace) {
  RuloSyncScheduler scheduler;
  struct Case {
    int32_t result;
    bool cancel;
    int32_t pushed;
    size_t executed;
  };
  for (const Case& c : {Case{0, false, 0, 1}, Case{1, false, 1, 1}, Case{1, true, 0, 0}}) {
    g_journal = Journal();
    CommandFrame<TestCommand> frame;
    auto* command = new (frame.bytes) TestCommand(7, c.result);
    if (c.cancel) command->Cancel();
    EXPECT_EQ(scheduler.Push(command), c.pushed);
    EXPECT_EQ(g_journal.executed.size(), c.executed);
    EXPECT_EQ(g_journal.destroyed, 1);
    EXPECT_EQ(g_journal.freed, 0);
  }
}

TEST_F(SchedulerTest, CommandIdentityAndName) {
  CommandFrame<TestCommand> frame;
  auto* command = new (frame.bytes) TestCommand(1);
  EXPECT_EQ(command->vRttiIsA(Rulo::Suid<TestCommand, Rulo::GlobalScope>::Value), 1);
  EXPECT_EQ(command->vRttiIsA(Rulo::Suid<RuloCommand, Rulo::GlobalScope>::Value), 0);
  EXPECT_NE(UpdateCommand::ClassId(), SendSoundRequestCommand::ClassId());
  EXPECT_EQ(command->GetOptimize(), 1);
  EXPECT_EQ(command->IsCancelled(), 0);
  struct Case {
    uint32_t size;
    const char* text;
  };
  for (const Case& c : {Case{1, ""}, Case{3, "Te"}, Case{64, "TestCommand"}}) {
    char buffer[64];
    command->ToString(buffer, c.size);
    EXPECT_STREQ(buffer, c.text);
  }
  char untouched[2] = "x";
  command->ToString(untouched, 0);
  EXPECT_STREQ(untouched, "x");
  command->~TestCommand();
}

TEST_F(SchedulerTest, DualSchedulerModes) {
  RuloDualScheduler* dual = DualScheduler();
  ASSERT_NE(dual, nullptr);
  EXPECT_EQ(dual->GetExecutionMode(), SND_ExecutionModeNotChosen);
  EXPECT_EQ(dual->ShouldLockPublicApi(), 1);
  // Before a mode is chosen a public call builds nothing and fails.
  EXPECT_EQ(IssueCommand<TestCommand>(1), 1);
  EXPECT_EQ(g_journal.destroyed, 0);
  EXPECT_FALSE(dual->SetExecutionMode(static_cast<SND_ExecutionMode>(5)));
  ASSERT_TRUE(dual->SetExecutionMode(SND_ExecutionModeSynchronous));
  EXPECT_EQ(dual->GetExecutionMode(), SND_ExecutionModeSynchronous);
  EXPECT_EQ(dual->ShouldLockPublicApi(), 1);
  EXPECT_EQ(dual->Start(), 1);
  // A second choice is refused while the first scheduler exists.
  EXPECT_FALSE(dual->SetExecutionMode(SND_ExecutionModeAsynchronous));
  EXPECT_EQ(dual->GetExecutionMode(), SND_ExecutionModeSynchronous);
  // The public call runs at once on this thread and reports the command's result.
  EXPECT_EQ(IssueCommand<TestCommand>(3, 1), 1);
  EXPECT_EQ(IssueCommand<TestCommand>(4, 0), 0);
  EXPECT_EQ(g_journal.executed, (std::vector<int>{3, 4}));
  EXPECT_EQ(g_journal.threads[0], SndQuor::System::GetTID());
  EXPECT_EQ(g_journal.freed, 0);
  dual->ShutDown();
  CDynamicSingleton<RuloDualScheduler>::Destroy();
  // Without a real scheduler a pushed command is destroyed unexecuted and fails.
  CommandFrame<TestCommand> frame;
  EXPECT_EQ(DualScheduler()->Push(new (frame.bytes) TestCommand(9)), 1);
  EXPECT_EQ(g_journal.executed.size(), 2u);
}

class AsyncSchedulerTest : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    StaticPoolCollector::Instance().CreateAllStaticPools();
    dual = DualScheduler();
    ASSERT_TRUE(dual->SetExecutionMode(SND_ExecutionModeAsynchronous));
    ASSERT_NE(dual->GetRealScheduler(), nullptr);
  }
  void TearDown() override {
    CDynamicSingleton<RuloDualScheduler>::Destroy();
    StaticPoolCollector::Instance().DestroyAllStaticPools();
    SchedulerTest::TearDown();
  }
  RuloDualScheduler* dual = nullptr;
};

TEST_F(AsyncSchedulerTest, CommandsRunInPushOrderOnTheCommandThread) {
  EXPECT_EQ(dual->ShouldLockPublicApi(), 0);
  EXPECT_EQ(dual->GetExecutionMode(), SND_ExecutionModeAsynchronous);
  // Queued before the thread starts: all run after its first wake-up.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(IssueCommand<TestCommand>(i, 1), 0);
  EXPECT_EQ(dual->Start(), 1);
  for (int i = 50; i < 300; ++i) IssueCommand<TestCommand>(i, 0);
  dual->Synchronize();
  ASSERT_EQ(g_journal.executed.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(g_journal.executed[i], i);
  const uintptr_t commandThread = g_journal.threads[0];
  EXPECT_NE(commandThread, SndQuor::System::GetTID());
  for (uintptr_t t : g_journal.threads) EXPECT_EQ(t, commandThread);
  EXPECT_EQ(g_journal.freed, 300);
  // Synchronising an empty queue runs only its own command.
  dual->Synchronize();
  EXPECT_EQ(g_journal.executed.size(), 300u);
  EXPECT_EQ(RuloAsyncScheduler::SynchronizeCommand::PoolInstance.Ring().GetInUse(), 0u);
  dual->ShutDown();
}

TEST_F(AsyncSchedulerTest, PushesFromManyThreadsAllRun) {
  ASSERT_EQ(dual->Start(), 1);
  struct Pusher : SndQuor::Thread {
    int base = 0;
    void Run() override {
      for (int i = 0; i < 200; ++i) IssueCommand<TestCommand>(base + i);
    }
  };
  Pusher pushers[3];
  for (int p = 0; p < 3; ++p) {
    pushers[p].base = p * 1000;
    ASSERT_TRUE(pushers[p].InternalStart(false));
  }
  for (Pusher& p : pushers) ASSERT_TRUE(p.BlockUntilStopped(10000));
  // Destroyed without a shutdown: the command thread is drained and stopped first.
  CDynamicSingleton<RuloDualScheduler>::Destroy();
  ASSERT_EQ(g_journal.executed.size(), 600u);
  // Each thread's commands keep their order.
  int last[3] = {-1, -1, -1};
  for (int id : g_journal.executed) {
    const int p = id / 1000;
    EXPECT_GT(id, last[p]);
    last[p] = id;
  }
}

TEST_F(AsyncSchedulerTest, ShutDownDrainsAndLaterCommandsAreDisposedUnexecuted) {
  ASSERT_EQ(dual->Start(), 1);
  for (int i = 0; i < 20; ++i) IssueCommand<TestCommand>(i);
  dual->ShutDown();
  EXPECT_EQ(g_journal.executed.size(), 20u);
  // The thread is gone; a push now is only queued, and the destructor gives it back.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(IssueCommand<TestCommand>(100 + i), 0);
  dual->Synchronize();  // does not wait on a stopped thread
  CDynamicSingleton<RuloDualScheduler>::Destroy();
  EXPECT_EQ(g_journal.executed.size(), 20u);
  EXPECT_EQ(g_journal.destroyed, 23);
  EXPECT_EQ(g_journal.freed, 23);
}

}  // namespace
