// The video interface's own retrace thread: waits return as retraces come and the callbacks run at
// interrupt level, one per retrace.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/vi/vi.h"

namespace {

std::atomic<uint32_t> g_posts{0};
std::atomic<bool> g_atInterrupt{true};
void Post(uint32_t) {
  ++g_posts;
  if (!OSHostInInterrupt()) g_atInterrupt = false;
}

TEST(ViThread, WaitsFollowTheRetraceThread) {
  OSInit();
  VIInit();
  VISetPostRetraceCallback(Post);
  VIWaitForRetrace();
  const uint32_t start = VIGetRetraceCount();
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  EXPECT_GE(VIGetRetraceCount(), start + 3);
  EXPECT_GE(g_posts.load(), 3u);
  EXPECT_TRUE(g_atInterrupt.load());
  VISetPostRetraceCallback(nullptr);
}

}  // namespace
