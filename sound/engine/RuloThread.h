// The sound engine's thread: a framework thread that runs PreExecute, then Execute until its stop
// event is signalled, then PostExecute.
#pragma once

#include <cstdint>

#include "sound/engine/internalquor.h"

namespace Rulo {

namespace RuloThreadNames {
inline constexpr const char* ASYNC_SCHEDULER_THREAD_NAME = "Rulo::AsyncScheduler";
constexpr int32_t ASYNC_SCHEDULER_THREAD_PRIO = 16;
}  // namespace RuloThreadNames

class RuloThread : public SndQuor::Thread {
 public:
  explicit RuloThread(const char* name) : m_pszName(name) {}
  ~RuloThread() override = default;

  // Starts the OS thread with the priority and, when not 0, the stack size.
  virtual bool StartThread(int32_t priority, uint32_t stackSize);
  virtual void StopThread();
  // Waits until the thread has stopped and its OS thread is gone; returns at once for a thread that
  // is not running.
  virtual int32_t WaitForThreadToStop();
  virtual void PreExecute() {}
  virtual void Execute() = 0;
  virtual void PostExecute() {}

  void Run() override;

 protected:
  const char* m_pszName;
  SndQuor::Event m_StopEvent{false, false};
};

}  // namespace Rulo
