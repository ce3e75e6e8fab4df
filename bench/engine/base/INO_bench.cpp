// The per-frame input step with four scripted remotes moving every frame: the device manager's update,
// the Wii pads, the acceleration hooks with all ten slash detectors active, and the bridge's vibration
// countdown.
#include <benchmark/benchmark.h>

#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/Timer.h"
#include "framework/initializer.h"
#include "platform/os/os.h"
#include "platform/pad/pad_testing.h"

namespace {

void BM_InputFrameFourRemotes(benchmark::State& state) {
  OSInit();
  pad_testing::UseScriptedInput();
  Quor::StartEngine();
  CTimeManager* tm = new CTimeManager;
  CTimeManager::sm_pInstance = tm;
  tm->m_RealDT = tm->m_DT = 0.016f;
  INO_InitModule();
  padhost::RemoteState s;
  s.connected = true;
  for (int32_t c = 0; c < 4; ++c) pad_testing::SetRemote(c, s);
  INO_Update();
  for (uint32_t p = 0; p < g_pQuorInput->GetPadCount(); ++p) {
    for (uint32_t d = 0; d < Quor::WIIAccelerationHook::kDetectors; ++d) {
      g_pQuorInput->GetPadRecord(p)->hook->GetDetector(d).Configure(0, 1, -1, 1);
    }
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    s.acc[0] = static_cast<float>(frame % 7) * 0.5f - 1.5f;
    s.buttons = (frame & 8) != 0 ? 0x0800u : 0u;
    for (int32_t c = 0; c < 4; ++c) pad_testing::SetRemote(c, s);
    INO_Update();
    benchmark::DoNotOptimize(INO_IsButtonJustDown(0, INO_e_Button3, 0, 0));
  }
  INO_CloseModule();
  CTimeManager::sm_pInstance = nullptr;
  delete tm;
  Quor::ShutDownEngine();
  pad_testing::UseScriptedInput();
}
BENCHMARK(BM_InputFrameFourRemotes);

}  // namespace
