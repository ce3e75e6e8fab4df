/*
 * Starts the OS thread, runs its work loop and ends it through a stop event, which the loop polls
 * without blocking between two Execute calls.
 */
#include "sound/engine/RuloThread.h"

namespace Rulo {

bool RuloThread::StartThread(int32_t priority, uint32_t stackSize) {
  m_name = m_pszName;
  m_priority = priority;
  bool changed = false;
  if (stackSize != 0) {
    // A size of 0 keeps the stored one and counts as unchanged.
    changed = stackSize != m_stackSize;
    m_stackSize = stackSize;
  }
  return InternalStart(changed);
}

void RuloThread::StopThread() { m_StopEvent.SetDone(); }

int32_t RuloThread::WaitForThreadToStop() {
  if (threadId != 0) BlockUntilStopped(SndQuor::Event::kInfinite);
  return 0;
}

void RuloThread::Run() {
  m_name = m_pszName;
  PreExecute();
  while (!m_StopEvent.WaitWithTimeout(0)) Execute();
  PostExecute();
}

}  // namespace Rulo
