// The command schedulers: the synchronous one runs a command at once on the caller's thread (under the
// public API lock), the asynchronous one queues it for the command thread "Rulo::AsyncScheduler", and
// the dual scheduler, a lazily created singleton, forwards to whichever the execution mode chose.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "sound/engine/RuloCommand.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/RuloNonBlockingQueue.h"
#include "sound/engine/RuloThread.h"
#include "sound/engine/internalquor.h"

enum SND_ExecutionMode : int32_t {
  SND_ExecutionModeSynchronous = 0,
  SND_ExecutionModeAsynchronous = 1,
  SND_ExecutionModeNotChosen = 2,
};

// The public API lock, a recursive lock taken around each public call in the synchronous mode.
void SND_fn_vEnterCriticalSectionThreadSnd_();
void SND_fn_vQuitCriticalSectionThreadSnd_();

namespace Rulo {

template <typename T>
using RuloQueue = Private::RuloNonBlockingQueue<T>;

namespace Private {

class IRuloCommandScheduler {
 public:
  virtual ~IRuloCommandScheduler() = default;
  virtual int32_t Start() = 0;
  virtual void ShutDown() = 0;
  virtual int32_t Push(RuloCommand* command) = 0;
  virtual void Synchronize() = 0;
  // 1 when the public functions must take the public API lock.
  virtual int32_t ShouldLockPublicApi() const = 0;
  virtual SND_ExecutionMode GetExecutionMode() const = 0;
  virtual void EnableOptimization(int32_t enable) = 0;

  // Runs the command unless cancelled, destroys it in place and, in the asynchronous mode, gives its
  // memory back to its pool. Returns the command's result (0 for a cancelled one).
  int32_t ExecuteCommand(RuloCommand* command);
};

class RuloSyncScheduler : public IRuloCommandScheduler {
 public:
  int32_t Start() override { return 1; }
  void ShutDown() override {}
  int32_t Push(RuloCommand* command) override { return ExecuteCommand(command); }
  void Synchronize() override {}
  int32_t ShouldLockPublicApi() const override { return 1; }
  SND_ExecutionMode GetExecutionMode() const override { return SND_ExecutionModeSynchronous; }
  void EnableOptimization(int32_t) override {}
};

class RuloAsyncScheduler : public IRuloCommandScheduler, public RuloThread {
 public:
  // Signals its event when the command thread reaches it.
  class SynchronizeCommand : public PooledCommand<SynchronizeCommand> {
   public:
    explicit SynchronizeCommand(SndQuor::Event* event, bool fromHeap = false)
        : m_pEvent(event), m_bFromHeap(fromHeap) {}
    int32_t Execute() override {
      m_pEvent->SetDone();
      return 0;
    }
    // Built from the memory service when the pool had nothing (never in the waiting frame: the command
    // thread still touches the command after signalling).
    FreeFunctionPtr GetFreeFunctionPtr() override {
      return m_bFromHeap ? &FreeToHeap : PooledCommand<SynchronizeCommand>::GetFreeFunctionPtr();
    }
    static PoolType PoolInstance;

   private:
    static void FreeToHeap(RuloCommand* command);
    SndQuor::Event* m_pEvent;
    bool m_bFromHeap;
  };

  RuloAsyncScheduler();
  ~RuloAsyncScheduler() override;

  int32_t Start() override;
  void ShutDown() override;
  int32_t Push(RuloCommand* command) override;
  void Synchronize() override;
  int32_t ShouldLockPublicApi() const override { return 0; }
  SND_ExecutionMode GetExecutionMode() const override { return SND_ExecutionModeAsynchronous; }
  void EnableOptimization(int32_t enable) override { m_lOptimizationEnabled.exchange(enable); }

  void PreExecute() override {}
  void Execute() override;
  void Schedule();

 private:
  bool IsCommandThreadRunning() const;

  SndQuor::Event m_WakeEvent{false, true};
  RuloNonBlockingQueue<RuloCommand*> m_Queue;
  std::atomic<int32_t> m_lOptimizationEnabled{0};
};

class RuloDualScheduler : public IRuloCommandScheduler {
 public:
  RuloDualScheduler() = default;
  ~RuloDualScheduler() override;

  // Builds the real scheduler of mode 0 or 1. Refused (false) for any other mode and while a real
  // scheduler exists; true also when the mode was stored but its scheduler could not be allocated.
  bool SetExecutionMode(SND_ExecutionMode mode);

  int32_t Start() override { return m_pScheduler != nullptr ? m_pScheduler->Start() : 0; }
  void ShutDown() override {
    if (m_pScheduler != nullptr) m_pScheduler->ShutDown();
  }
  // Without a real scheduler the command is destroyed unexecuted and 1 returned.
  int32_t Push(RuloCommand* command) override;
  void Synchronize() override {
    if (m_pScheduler != nullptr) m_pScheduler->Synchronize();
  }
  int32_t ShouldLockPublicApi() const override {
    return m_pScheduler != nullptr ? m_pScheduler->ShouldLockPublicApi() : 1;
  }
  SND_ExecutionMode GetExecutionMode() const override { return m_eExecutionMode; }
  void EnableOptimization(int32_t enable) override {
    if (m_pScheduler != nullptr) m_pScheduler->EnableOptimization(enable);
  }
  IRuloCommandScheduler* GetRealScheduler() const { return m_pScheduler; }

 private:
  SND_ExecutionMode m_eExecutionMode = SND_ExecutionModeNotChosen;
  IRuloCommandScheduler* m_pScheduler = nullptr;
};

inline RuloDualScheduler* DualScheduler() { return CDynamicSingleton<RuloDualScheduler>::Instance(); }

// Room for one command in the calling function's frame.
template <typename T>
struct CommandFrame {
  alignas(T) unsigned char bytes[sizeof(T)];
};

// The calling protocol of a public function: lock when the scheduler asks for it, build the command in
// pool memory (asynchronous mode) or in this frame, push it, unlock. Returns Push's result, or 1 when
// there is no scheduler or no command memory.
template <typename T, typename... Args>
int32_t IssueCommand(Args&&... args) {
  RuloDualScheduler* scheduler = DualScheduler();
  // No scheduler to run it: no command is built, so no pool memory is taken for it.
  if (scheduler == nullptr || scheduler->GetRealScheduler() == nullptr) return 1;
  const bool lock = scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  CommandFrame<T> frame;
  void* memory = scheduler->GetExecutionMode() == SND_ExecutionModeAsynchronous ? T::Allocate() : frame.bytes;
  int32_t result = 1;
  if (memory != nullptr) result = scheduler->Push(new (memory) T(std::forward<Args>(args)...));
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
  return result;
}

// The registry of queue optimisation rules; no scheduler runs them.
class AsyncCommandOptimizer {
 public:
  class Rule {
   public:
    virtual ~Rule() = default;
    virtual void Begin(RuloQueue<RuloCommand*>& queue) = 0;
    virtual void End(RuloQueue<RuloCommand*>& queue) = 0;
    virtual int32_t Optimize(RuloQueue<RuloCommand*>& queue, RuloCommand* command) = 0;
  };
  static constexpr uint32_t kCapacity = 65;
  static AsyncCommandOptimizer& Instance();
  // Appends a rule not yet present (within the capacity) and returns the count.
  uint32_t RegisterOptimizeRule(Rule* rule);
  uint32_t GetCount() const { return m_count; }

 private:
  Rule* m_rules[kCapacity] = {};
  uint32_t m_count = 0;
};

class RecurseCancelCommandsOptimizationRule : public AsyncCommandOptimizer::Rule {
 public:
  void Begin(RuloQueue<RuloCommand*>&) override {}
  void End(RuloQueue<RuloCommand*>&) override {}
  int32_t Optimize(RuloQueue<RuloCommand*>&, RuloCommand*) override { return 0; }
};

}  // namespace Private
}  // namespace Rulo
