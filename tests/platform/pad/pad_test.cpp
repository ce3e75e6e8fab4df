// The remote libraries over a scripted source: connection callbacks, samples, refusal, deferred
// information requests, the motor and the speaker.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/os.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"

namespace {

// One record shape serves all three callbacks; for the extension callback, result holds the device
// type rather than an error code.
struct Call {
  int32_t chan;
  int32_t result;
};
// The callbacks are plain functions with no user pointer, so they can only log to globals. SetUp
// empties these, which lets each test check absolute counts.
std::vector<Call> g_connects;
std::vector<Call> g_extensions;
std::vector<Call> g_infos;

class PadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OSInit(); }
  void SetUp() override {
    g_connects.clear();
    g_extensions.clear();
    g_infos.clear();
    // The scripted source goes in before KPADInit, so that the library starts on it; from then on
    // a remote changes only when a test says so.
    pad_testing::UseScriptedInput();
    KPADInit();
  }
  static padhost::RemoteState Remote(uint32_t buttons = 0) {
    padhost::RemoteState s;
    s.connected = true;
    s.buttons = buttons;
    return s;
  }
};

void OnConnect(int32_t chan, int32_t result) { g_connects.push_back({chan, result}); }
void OnExtension(int32_t chan, int32_t type) { g_extensions.push_back({chan, type}); }
void OnInfo(int32_t chan, int32_t result) { g_infos.push_back({chan, result}); }

TEST_F(PadTest, ConnectionsReachTheCallbackOnceEach) {
  EXPECT_EQ(WPADGetStatus(), WPAD_STATE_SETUP);
  pad_testing::SetRemote(2, Remote());  // before the callback: reported when it is installed
  EXPECT_TRUE(g_connects.empty());
  // The callback goes on four channels but only channel 2 holds a remote, so exactly one late
  // report is expected.
  for (int32_t c = 0; c < 4; ++c) KPADSetConnectCallback(c, OnConnect);
  ASSERT_EQ(g_connects.size(), 1u);
  EXPECT_EQ(g_connects[0].chan, 2);
  EXPECT_EQ(g_connects[0].result, WPAD_ERR_NONE);
  pad_testing::SetRemote(2, Remote(WPAD_BUTTON_A));  // no change of connection
  EXPECT_EQ(g_connects.size(), 1u);
  pad_testing::Disconnect(2);
  ASSERT_EQ(g_connects.size(), 2u);
  EXPECT_EQ(g_connects[1].result, WPAD_ERR_NO_CONTROLLER);
  // 77 is a marker: a failed probe has to leave the output argument as it was.
  uint32_t type = 77;
  EXPECT_EQ(WPADProbe(2, &type), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(type, 77u);
}

TEST_F(PadTest, TypeChangesReachTheExtensionCallback) {
  KPADSetConnectCallback(0, OnConnect);
  WPADSetExtensionCallback(0, OnExtension);
  // The first state connects with the default type and the second changes the type while
  // connected. The single logged call therefore belongs to the change, not to the connection.
  pad_testing::SetRemote(0, Remote());
  padhost::RemoteState s = Remote();
  s.type = WPAD_DEV_FREESTYLE;
  pad_testing::SetRemote(0, s);
  ASSERT_EQ(g_extensions.size(), 1u);
  EXPECT_EQ(g_extensions[0].result, static_cast<int32_t>(WPAD_DEV_FREESTYLE));
  uint32_t type = 0;
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, WPAD_DEV_FREESTYLE);
}

TEST_F(PadTest, SamplesCarryTheRemoteAndItsEdges) {
  KPADStatus samples[4];
  EXPECT_EQ(KPADRead(1, samples, 4), 0);
  padhost::RemoteState s = Remote(WPAD_BUTTON_A | WPAD_BUTTON_1);
  s.acc[0] = 0.5f;
  s.pointerValid = true;
  s.pos[0] = -0.25f;
  s.dist = 1.5f;
  pad_testing::SetRemote(1, s);
  ASSERT_EQ(KPADRead(1, samples, 4), 1);
  EXPECT_EQ(samples[0].hold, WPAD_BUTTON_A | WPAD_BUTTON_1);
  EXPECT_EQ(samples[0].trig, WPAD_BUTTON_A | WPAD_BUTTON_1);
  EXPECT_FLOAT_EQ(samples[0].acc.x, 0.5f);
  EXPECT_FLOAT_EQ(samples[0].pos.x, -0.25f);
  EXPECT_FLOAT_EQ(samples[0].dist, 1.5f);
  EXPECT_EQ(samples[0].dpd_valid_fg, 1);
  EXPECT_EQ(samples[0].wpad_err, 0);
  // The held set goes from A and 1 to 1 alone: nothing is newly pressed, so trig is 0, and release
  // holds just A.
  s.buttons = WPAD_BUTTON_1;
  pad_testing::SetRemote(1, s);
  // The scripted state still has pointerValid set, so the cleared flag in the next sample comes
  // from this call alone.
  KPADDisableDPD(1);
  ASSERT_EQ(KPADRead(1, samples, 4), 1);
  EXPECT_EQ(samples[0].trig, 0u);
  EXPECT_EQ(samples[0].release, WPAD_BUTTON_A);
  EXPECT_EQ(samples[0].dpd_valid_fg, 0);
  // A buffer with no room yields 0 samples even though the remote is connected.
  EXPECT_EQ(KPADRead(1, samples, 0), 0);
  EXPECT_EQ(KPADRead(7, samples, 4), 0);
}

TEST_F(PadTest, ADisconnectedRemoteStaysOffUntilItGoes) {
  KPADSetConnectCallback(0, OnConnect);
  padhost::RemoteState board = Remote();
  board.type = WPAD_DEV_BALANCE_CHECKER;
  pad_testing::SetRemote(0, board);
  // The source goes on reporting the board after this call; the library itself has to treat the
  // channel as empty and tell the callback so.
  WPADDisconnect(0);
  uint32_t type = 0;
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
  ASSERT_EQ(g_connects.size(), 2u);  // connected, then gone
  pad_testing::SetRemote(0, board);  // still there: stays refused
  EXPECT_EQ(g_connects.size(), 2u);
  // The refusal ends only when the source reports the remote gone. That adds no callback, since
  // the loss was already reported: the count goes from 2 to 3 with the new connection alone.
  pad_testing::Disconnect(0);
  pad_testing::SetRemote(0, Remote());
  EXPECT_EQ(g_connects.size(), 3u);
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
}

TEST_F(PadTest, InformationArrivesAfterTheRequestReturns) {
  WPADInfo info{};
  // A request refused for want of a remote leaves nothing pending: its callback never runs, and
  // the next request is accepted rather than busy.
  EXPECT_EQ(WPADGetInfoAsync(0, &info, OnInfo), WPAD_ERR_NO_CONTROLLER);
  padhost::RemoteState s = Remote();
  s.lowBattery = true;
  pad_testing::SetRemote(0, s);
  EXPECT_EQ(WPADGetInfoAsync(0, &info, OnInfo), WPAD_ERR_NONE);
  EXPECT_TRUE(g_infos.empty());
  // The first request is still undelivered, so a second on the channel is turned away. It adds no
  // callback either, as one delivery logs one call.
  EXPECT_EQ(WPADGetInfoAsync(0, &info, OnInfo), WPAD_ERR_BUSY);
  pad_testing::DeliverPending();
  ASSERT_EQ(g_infos.size(), 1u);
  EXPECT_EQ(g_infos[0].result, WPAD_ERR_NONE);
  EXPECT_EQ(info.lowBat, 1);
}

TEST_F(PadTest, MotorAndSpeakerFollowTheirCommands) {
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);  // no remote
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
  pad_testing::SetRemote(0, Remote());
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  // Counts changes from off to on: neither the command sent without a remote nor the repeated one
  // adds a start.
  EXPECT_EQ(pad_testing::GetMotorStarts(0), 1u);
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  EXPECT_FALSE(pad_testing::IsMotorOn(0));

  // Makes the next two speaker commands fail as busy; the third goes through, as it must for a
  // caller that simply retries.
  pad_testing::SetSpeakerBusy(0, 2);
  EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_BUSY);
  EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_BUSY);
  EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_NONE);
  EXPECT_TRUE(WPADIsSpeakerEnabled(0));
  EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_PLAY, nullptr), WPAD_ERR_NONE);
  EXPECT_EQ(pad_testing::GetSpeakerState(0), WPAD_SPEAKER_PLAY);
  EXPECT_TRUE(WPADCanSendStreamData(0));
  pad_testing::Disconnect(0);
  EXPECT_FALSE(WPADIsSpeakerEnabled(0) && WPADCanSendStreamData(0));
}

}  // namespace
