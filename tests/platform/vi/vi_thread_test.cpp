// The video interface's own retrace thread: waits return as retraces come, the callbacks run at
// interrupt level, and each new frame lands in the screenshot directory as a PNG file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_backend.h"
#include "platform/vi/vi_testing.h"

namespace {

std::atomic<uint32_t> g_posts{0};
std::atomic<bool> g_atInterrupt{true};
void Post(uint32_t) {
  ++g_posts;
  if (!OSHostInInterrupt()) g_atInterrupt = false;
}

TEST(ViThread, RetracesPaceWaitsAndFramesBecomePngFiles) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavelin-vi-shots-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  host::Settings settings = host::GetSettings();
  settings.screenshot = dir.string();
  host::OverrideSettingsForTesting(settings);
  OSInit();
  VIInit();
  VISetPostRetraceCallback(Post);
  VIWaitForRetrace();
  const uint32_t start = VIGetRetraceCount();
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  EXPECT_GE(VIGetRetraceCount(), start + 3);
  EXPECT_GE(g_posts.load(), 3u);
  EXPECT_TRUE(g_atInterrupt.load());
  // Two different frames shown one after the other.
  std::vector<uint8_t> a(640 * 480 * 2, 128), b(640 * 480 * 2, 200);
  VIConfigure(&GXNtsc480IntDf);
  VISetBlack(false);
  VISetNextFrameBuffer(a.data());
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  VISetNextFrameBuffer(b.data());
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  // Retraces made by hand from here on: the thread raises none of its own meanwhile (a test that
  // counts its retraces would otherwise see extra ones).
  VIHostUseManualRetrace(true);
  const uint32_t posts = g_posts.load();
  OSSleepTicks(OSMillisecondsToTicks(100));
  EXPECT_EQ(g_posts.load(), posts);
  VIHostRetrace();
  EXPECT_EQ(g_posts.load(), posts + 1);
  VIHostUseManualRetrace(false);
  VISetPostRetraceCallback(nullptr);
  vihost::DrainPngWriters();
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000002.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
