// The window backend on a host without a display: SDL's stand-in drivers show nothing, so no window is
// made and the frames go nowhere, without SDL's video left running (an offscreen renderer would draw
// every frame in software for no one).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"

namespace {

// The backends are made at the first frame shown, once a process: one driver is tried, the one SDL
// falls back on where there is no display.
TEST(ViWindow, AnOffscreenDriverMakesNoWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  OSInit();
  VIHostUseManualRetrace(true);
  VIInit();
  std::vector<uint8_t> fb(640 * 480 * 2, 100);
  VIConfigure(&GXNtsc480IntDf);
  VISetBlack(false);
  VISetNextFrameBuffer(fb.data());
  VIFlush();
  const uint32_t shown = VIHostFramesShown();
  VIHostRetrace();
  EXPECT_EQ(VIHostFramesShown(), shown + 1);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
