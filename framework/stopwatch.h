// A stopwatch over the processor's time base, in ticks and microseconds.
#pragma once

#include <cstdint>

namespace Quor {

class StopWatch {
 public:
  explicit StopWatch(bool start = false);

  // Clears every lap and starts again from now.
  void Restart();
  // Ticks since the start while running (now 0: the current time base), else the last lap.
  uint64_t GetElapsed(uint64_t now = 0) const;
  // Ticks of the earlier laps, plus the current one while running.
  uint64_t GetCumul() const;
  uint64_t GetElapsedUSec() const;
  uint64_t GetCumulUSec() const;
  bool IsRunning() const { return m_running; }

 private:
  uint64_t m_start = 0;
  uint64_t m_cumul = 0;
  uint64_t m_lap = 0;
  bool m_running = false;
};

}  // namespace Quor
