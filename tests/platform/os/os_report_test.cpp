/*
 * Checks the text reports, the calls that leave the process and the two console buttons. A leaving
 * call never returns, so each one runs in a death-test child whose exit code and error output are
 * compared. The button tests count callback runs in globals, which the captureless lambdas can
 * reach, and clear the callbacks before they end.
 */
#include "platform/os/os_report.h"

#include <gtest/gtest.h>

#include <atomic>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/os/os.h"
#include "platform/os/os_report_testing.h"
#include "platform/os/os_reset.h"
#include "platform/os/os_reset_testing.h"

namespace {

TEST(OSReport, CapturesFormattedTextOfAnyLength) {
  OSHostBeginReportCapture();
  OSReport("Mem1 size = %dMB, free = %dMB\n", 24, 23);
  std::string big(2000, 'x');
  OSReport("%s", big.c_str());
  EXPECT_EQ(OSHostEndReportCapture(), "Mem1 size = 24MB, free = 23MB\n" + big);
}

TEST(OSResetDeathTest, EachLeavingCallEndsWithItsOwnCode) {
  EXPECT_EXIT(OSRestart(1), ::testing::ExitedWithCode(kOSExitRestart), "");
  EXPECT_EXIT(OSReturnToMenu(), ::testing::ExitedWithCode(kOSExitReturnToMenu), "");
  EXPECT_EXIT(OSReturnToDataManager(), ::testing::ExitedWithCode(kOSExitReturnToDataManager), "");
  EXPECT_EXIT(OSShutdownSystem(), ::testing::ExitedWithCode(kOSExitShutdown), "");
  EXPECT_EXIT(OSResetSystem(0, 0, false), ::testing::ExitedWithCode(kOSExitResetSystem), "");
  // The formatted message must show up in the child's error output too, with 7 in place of %d.
  EXPECT_EXIT(OSPanic("f.c", 3, "bad %d", 7), ::testing::ExitedWithCode(kOSExitPanic), "bad 7");
}

// What a stand-in records is completed before a leaving call ends the process: each hook once, in order.
void LeaveFirst() { std::fputs("first completed\n", stderr); }
void LeaveSecond() { std::fputs("second completed\n", stderr); }
[[noreturn]] void ShutDownWithHooks() {
  OSHostAtLeave(&LeaveFirst);
  OSHostAtLeave(&LeaveSecond);
  // LeaveFirst is registered again, yet its line is expected once and still ahead of
  // LeaveSecond's: a repeat neither runs twice nor moves the hook back.
  OSHostAtLeave(&LeaveFirst);
  OSShutdownSystem();
}

TEST(OSResetDeathTest, ALeavingCallFirstCompletesWhatTheStandInsRecord) {
  EXPECT_EXIT(ShutDownWithHooks(), ::testing::ExitedWithCode(kOSExitShutdown),
              "^first completed\nsecond completed\nOSShutdownSystem\n$");
}

int g_resets = 0;
int g_powers = 0;

TEST(OSReset, ButtonsCallTheirCallbacks) {
  OSInit();
  g_resets = 0;
  g_powers = 0;
  OSSetResetCallback([] { ++g_resets; });
  OSSetPowerCallback([] { ++g_powers; });
  OSHostPressResetButton();
  OSHostPressPowerButton();
  OSHostPressPowerButton();
  EXPECT_EQ(g_resets, 1);
  EXPECT_EQ(g_powers, 2);
  OSHostSetResetButtonHeld(true);
  EXPECT_TRUE(OSGetResetButtonState());
  OSHostSetResetButtonHeld(false);
  OSSetResetCallback(nullptr);
  OSSetPowerCallback(nullptr);
}

std::atomic<int> g_signal_powers{0};

TEST(OSReset, TerminationSignalPressesThePowerButton) {
  OSInit();
  g_signal_powers = 0;
  OSSetPowerCallback([] { ++g_signal_powers; });
  std::raise(SIGTERM);
  // Allows 2000 sleeps of 1 ms for the press to arrive after raise returns; if none comes, the
  // check below fails instead of the test hanging.
  for (int i = 0; i < 2000 && g_signal_powers.load() == 0; ++i) OSSleepMilliseconds(1);
  EXPECT_EQ(g_signal_powers.load(), 1);
  OSSetPowerCallback(nullptr);
}

}  // namespace
