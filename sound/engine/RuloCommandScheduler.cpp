#include "sound/engine/RuloCommandScheduler.h"

#include "sound/engine/rulodefaultquorallocator.h"

namespace {
SndQuor::BlockingLock& ApiLock() {
  static SndQuor::BlockingLock g_ApiLock;
  return g_ApiLock;
}
}  // namespace

void SND_fn_vEnterCriticalSectionThreadSnd_() { ApiLock().Lock(); }
void SND_fn_vQuitCriticalSectionThreadSnd_() { ApiLock().Unlock(); }

namespace Rulo {
namespace Private {

// ---- Commands ------------------------------------------------------------------------------------

void RuloCommand::ToString(char* buffer, uint32_t size) {
  if (size == 0) return;
  const char* name = GetObjectClassName();
  uint32_t n = size - 1;
  char* out = buffer;
  while (*name != 0 && n != 0) {
    *out++ = *name++;
    --n;
  }
  *out = 0;
}

int32_t IRuloCommandScheduler::ExecuteCommand(RuloCommand* command) {
  int32_t result = 0;
  if (command->IsCancelled() == 0) result = command->Execute();
  const FreeFunctionPtr free = command->GetFreeFunctionPtr();
  command->~RuloCommand();
  if (GetExecutionMode() == SND_ExecutionModeAsynchronous) free(command);
  return result;
}

// ---- Dual scheduler ------------------------------------------------------------------------------

namespace {
template <typename S>
IRuloCommandScheduler* NewScheduler() {
  void* memory = RuloExt::Memory::Alloc(sizeof(S), 4 < alignof(S) ? alignof(S) : 4);
  return memory != nullptr ? new (memory) S() : nullptr;
}

void DeleteScheduler(IRuloCommandScheduler* scheduler) {
  scheduler->~IRuloCommandScheduler();
  RuloExt::Memory::Free(scheduler, 4);
}
}  // namespace

RuloDualScheduler::~RuloDualScheduler() {
  if (m_pScheduler != nullptr) DeleteScheduler(m_pScheduler);
  m_pScheduler = nullptr;
}

bool RuloDualScheduler::SetExecutionMode(SND_ExecutionMode mode) {
  if (m_pScheduler != nullptr) return false;
  if (mode != SND_ExecutionModeSynchronous && mode != SND_ExecutionModeAsynchronous) return false;
  m_eExecutionMode = mode;
  m_pScheduler = mode == SND_ExecutionModeAsynchronous ? NewScheduler<RuloAsyncScheduler>()
                                                       : NewScheduler<RuloSyncScheduler>();
  return true;
}

int32_t RuloDualScheduler::Push(RuloCommand* command) {
  if (m_pScheduler != nullptr) return m_pScheduler->Push(command);
  command->~RuloCommand();
  return 1;
}

// ---- Asynchronous scheduler ------------------------------------------------------------------------

RuloAsyncScheduler::RuloAsyncScheduler() : RuloThread(RuloThreadNames::ASYNC_SCHEDULER_THREAD_NAME) {}

// Commands still queued are given back unexecuted. A command thread still running is shut down
// first, so that its stack and record are not freed under it.
RuloAsyncScheduler::~RuloAsyncScheduler() {
  if (IsCommandThreadRunning()) ShutDown();
  RuloCommand* command = nullptr;
  while (m_Queue.Pop(command) != 0) {
    const FreeFunctionPtr free = command->GetFreeFunctionPtr();
    command->~RuloCommand();
    free(command);
  }
}

void RuloAsyncScheduler::SynchronizeCommand::FreeToHeap(RuloCommand* command) {
  RuloExt::Memory::Free(command, 0);
}

int32_t RuloAsyncScheduler::Start() {
  return StartThread(RuloThreadNames::ASYNC_SCHEDULER_THREAD_PRIO, 0x3000) ? 1 : 0;
}

// A command that cannot be queued (no node) is given back unexecuted.
int32_t RuloAsyncScheduler::Push(RuloCommand* command) {
  command->SetOptimize(m_lOptimizationEnabled.load());
  if (!m_Queue.Push(command)) {
    const FreeFunctionPtr free = command->GetFreeFunctionPtr();
    command->~RuloCommand();
    free(command);
    return 0;
  }
  m_WakeEvent.SetDone();
  return 0;
}

bool RuloAsyncScheduler::IsCommandThreadRunning() const { return GetState() != 0; }

// Waits until every command pushed before it has run. It does not wait on the command thread itself,
// nor while that thread is not running, since nothing would ever signal it.
void RuloAsyncScheduler::Synchronize() {
  if (!IsCommandThreadRunning() || SndQuor::System::GetTID() == GetThreadId()) return;
  SndQuor::Event done(false, true);
  SynchronizeCommand* command = nullptr;
  if (void* pooled = SynchronizeCommand::Allocate()) {
    command = new (pooled) SynchronizeCommand(&done);
  } else if (void* heap = RuloExt::Memory::Alloc(sizeof(SynchronizeCommand), 0)) {
    command = new (heap) SynchronizeCommand(&done, true);
  } else {
    return;
  }
  if (!m_Queue.Push(command)) {
    const FreeFunctionPtr free = command->GetFreeFunctionPtr();
    command->~SynchronizeCommand();
    free(command);
    return;
  }
  m_WakeEvent.SetDone();
  done.WaitUntilDone();
}

void RuloAsyncScheduler::ShutDown() {
  Synchronize();
  StopThread();
  m_WakeEvent.SetDone();
  WaitForThreadToStop();
}

void RuloAsyncScheduler::Execute() {
  m_WakeEvent.WaitUntilDone();
  Schedule();
}

void RuloAsyncScheduler::Schedule() {
  RuloCommand* command = nullptr;
  while (m_Queue.Pop(command) != 0) ExecuteCommand(command);
}

// ---- Optimisation rules --------------------------------------------------------------------------

AsyncCommandOptimizer& AsyncCommandOptimizer::Instance() {
  static AsyncCommandOptimizer optimizer;
  return optimizer;
}

uint32_t AsyncCommandOptimizer::RegisterOptimizeRule(Rule* rule) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_rules[i] == rule) return m_count;
  }
  if (m_count < kCapacity) m_rules[m_count++] = rule;
  return m_count;
}

namespace {
RecurseCancelCommandsOptimizationRule g_recurseCancelRule;
const uint32_t g_recurseCancelRuleCount =
    AsyncCommandOptimizer::Instance().RegisterOptimizeRule(&g_recurseCancelRule);
}  // namespace

}  // namespace Private
}  // namespace Rulo
