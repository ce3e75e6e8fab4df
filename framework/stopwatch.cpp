// Stopwatch laps over the time base.
#include "framework/stopwatch.h"

#include "framework/system.h"

namespace Quor {

namespace {
// Divides by ticks per millisecond: at 60 MHz, 120 ticks give 120000 / 60000 = 2 microseconds. The
// integer division drops fractions.
uint64_t TicksToUSec(uint64_t ticks) { return ticks * 1000u / (Time::GetCpuFrequency() / 1000u); }
}  // namespace

StopWatch::StopWatch(bool start) {
  if (start) {
    m_start = Time::GetCpuCycle();
    m_running = true;
  }
}

void StopWatch::Restart() {
  m_cumul = 0;
  m_lap = 0;
  m_running = false;
  m_start = Time::GetCpuCycle();
  m_running = true;
}

uint64_t StopWatch::GetElapsed(uint64_t now) const {
  // A stopped watch ignores `now` and reports the stored lap.
  if (!m_running) return m_lap;
  if (now == 0) now = Time::GetCpuCycle();
  return now - m_start;
}

uint64_t StopWatch::GetCumul() const {
  // Adds the current lap without storing it, so repeated calls do not count it twice.
  return m_running ? m_cumul + (Time::GetCpuCycle() - m_start) : m_cumul;
}

uint64_t StopWatch::GetElapsedUSec() const { return TicksToUSec(GetElapsed(0)); }

uint64_t StopWatch::GetCumulUSec() const { return TicksToUSec(GetCumul()); }

}  // namespace Quor
