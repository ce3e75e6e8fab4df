// The universe's scripts.
#include <cstdint>

#include "demo/scripts/DemoScripts.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

int32_t g_frames = 0;

}  // namespace

int32_t Universe_Track0() {
  // The library tells the script which function its track runs: this one, on the running instance.
  if (AI_EvalFunc_AITrackGet_C(0) != AI_gpst_CurrentFunction) return AI_Ci_ResStopInstance;
  ++g_frames;
  if (g_frames == 1 || g_frames % 60 == 0) OSReport("demo: the universe's scripts ran frame %d\n", g_frames);
  return 0;
}

void ResetScripts() { g_frames = 0; }

void ReportUnresolved() { OSReport("demo: the module reached an unbound symbol\n"); }

}  // namespace demo
