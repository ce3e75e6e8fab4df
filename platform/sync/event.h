// An event over a console semaphore whose count is the signalled state. With automatic reset a wait
// takes the event and leaves it not signalled however often it was signalled; with manual reset it
// stays signalled through every wait until Reset. The framework and the sound engine name it as their
// own.
#pragma once

#include <cstdint>

#include "platform/os/os_mutex.h"

namespace host {

class Event {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  Event(bool signalled, bool autoReset);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Signals once; safe from any thread.
  void SetDone();
  // Leaves the event not signalled.
  void Reset();
  void WaitUntilDone();
  // True when the event was taken within ms milliseconds (polled in one-millisecond sleeps);
  // kInfinite waits without limit, 0 only tries once.
  bool WaitWithTimeout(uint32_t ms);
  // True when the event was signalled, false at once otherwise.
  bool TryWait();

 private:
  void ApplyResetRule(int32_t previous);
  void Drain();

  OSSemaphore* m_pSemaphore;
  OSSemaphore m_semaphore;
  bool m_autoReset;
};

}  // namespace host
