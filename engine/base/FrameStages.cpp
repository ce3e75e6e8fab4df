/*
 * Splits the time of each frame among stages by charging every interval between two switches to
 * the stage that was current. BAS_FrameStages_Begin clears the totals, scopes switch stages as
 * they open and close, and BAS_FrameStages_End stores the totals in a ring from which the means
 * and the report are computed. All of it works on one unlocked state, so it belongs to a single
 * thread.
 */
#include "engine/base/FrameStages.h"

#include <chrono>
#include <cstdio>

#include "engine/base/FrameStages_testing.h"
#include "platform/os/os_report.h"

namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr const char* kNames[BAS_FrameStage_Count] = {
    "other",  "input",   "interface", "scripts", "animation", "dynamics",  "collision",
    "render", "effects", "particles", "present", "retrace",   "draw-done", "sound"};

struct Stages {
  int64_t (*clock)() = &SteadyNanoseconds;
  bool inFrame = false;
  uint32_t current = BAS_FrameStage_Other;
  int64_t since = 0;
  int64_t frame[BAS_FrameStage_Count] = {};
  // The kept frames, a ring: nanoseconds per stage.
  int64_t history[BAS_Cul_FrameStageHistory][BAS_FrameStage_Count] = {};
  // Counts all frames finished, not just those kept; its remainder by the history length gives the
  // next slot.
  uint64_t frames = 0;
};
Stages s;

// Charges the time since the last switch to the current stage and makes `next` current.
void SwitchTo(uint32_t next) {
  // One clock reading closes the old stage and opens the new one, so no time is lost or counted
  // twice.
  const int64_t now = s.clock();
  s.frame[s.current] += now - s.since;
  s.since = now;
  s.current = next;
}

}  // namespace

BAS_FrameStageScope::BAS_FrameStageScope(BAS_tde_FrameStage_ stage) : m_Previous(s.current) {
  if (s.inFrame) SwitchTo(stage);
}

BAS_FrameStageScope::~BAS_FrameStageScope() {
  if (s.inFrame) SwitchTo(m_Previous);
}

void BAS_FrameStages_Begin() {
  for (int64_t& t : s.frame) t = 0;
  s.current = BAS_FrameStage_Other;
  s.since = s.clock();
  s.inFrame = true;
}

void BAS_FrameStages_End() {
  if (!s.inFrame) return;
  // Charges the time since the last switch before the totals are copied.
  SwitchTo(BAS_FrameStage_Other);
  s.inFrame = false;
  int64_t* kept = s.history[s.frames % BAS_Cul_FrameStageHistory];
  for (uint32_t i = 0; i < BAS_FrameStage_Count; ++i) kept[i] = s.frame[i];
  ++s.frames;
}

bool BAS_b_FrameStageMeans(uint32_t frames, double meansMs[BAS_FrameStage_Count]) {
  if (frames == 0 || frames > BAS_Cul_FrameStageHistory || frames > s.frames) return false;
  int64_t sum[BAS_FrameStage_Count] = {};
  // After 1500 frames, a request for 1000 reads frames 500 to 1499: slots 500 to 1023, then 0 to
  // 475.
  for (uint64_t f = s.frames - frames; f < s.frames; ++f)
    for (uint32_t i = 0; i < BAS_FrameStage_Count; ++i) sum[i] += s.history[f % BAS_Cul_FrameStageHistory][i];
  for (uint32_t i = 0; i < BAS_FrameStage_Count; ++i)
    meansMs[i] = static_cast<double>(sum[i]) / 1e6 / static_cast<double>(frames);
  return true;
}

void BAS_ReportFrameStages(uint32_t frames) {
  double means[BAS_FrameStage_Count];
  if (!BAS_b_FrameStageMeans(frames, means)) return;
  double total = 0.0;
  for (double m : means) total += m;
  char line[512];
  int at = std::snprintf(
      line, sizeof line,
      "engine: the main thread's frame took %.3f ms over the last %u frames; by stage, ms and share:", total,
      frames);
  // snprintf returns the length it wanted, so `at` can pass the buffer's end; the test stops the
  // loop before the remaining size would wrap around.
  for (uint32_t i = 0; i < BAS_FrameStage_Count && at > 0 && static_cast<size_t>(at) < sizeof line; ++i)
    at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " %s=%.3f (%.1f%%)", kNames[i],
                        means[i], total > 0.0 ? 100.0 * means[i] / total : 0.0);
  OSReport("%s\n", line);
}

void BAS_FrameStages_SetClockForTesting(int64_t (*clock)()) {
  s.clock = clock != nullptr ? clock : &SteadyNanoseconds;
}

void BAS_FrameStages_ResetForTesting() {
  // The clock outlives the reset, so a test may set it first.
  int64_t (*clock)() = s.clock;
  s = Stages{};
  s.clock = clock;
}
