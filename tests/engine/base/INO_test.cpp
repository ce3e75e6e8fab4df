// The input road from a scripted remote to the engine's input API: edges for one frame, the button
// table, lock bits, vectors, vibration, and script messages on connection changes.
#include "engine/base/INO.h"

#include <gtest/gtest.h>

#include "platform/pad/pad_testing.h"
#include "tests/engine/base/input_fixture.h"

namespace {

using input_test::g_Posted;
using input_test::InputRoad;

using EngineInput = InputRoad;

TEST_F(EngineInput, APressIsJustDownForOneFrame) {
  Connect(0);
  EXPECT_TRUE(INO_IsPadConnected(0));
  // Button A of the remote is the engine's Button3, the id used by the queries below.
  pad_testing::SetRemote(0, Remote(WPAD_BUTTON_A));
  Frame();
  EXPECT_TRUE(INO_b_Pad_IsButtonJustDown(0, INO_e_Button3));
  EXPECT_TRUE(INO_IsButtonJustDown(0, INO_e_Button3, 0, 0));
  EXPECT_TRUE(INO_IsButtonDown(0, INO_e_Button3, 0, 0));
  // The remote still holds A: the edge is gone after one frame while the down state stays.
  Frame();
  EXPECT_FALSE(INO_b_Pad_IsButtonJustDown(0, INO_e_Button3));
  EXPECT_TRUE(INO_IsButtonDown(0, INO_e_Button3, 0, 0));
  pad_testing::SetRemote(0, Remote());
  Frame();
  EXPECT_TRUE(INO_IsButtonJustUp(0, INO_e_Button3, 0, 0));
  EXPECT_FALSE(INO_IsButtonDown(0, INO_e_Button3, 0, 0));
  Frame();
  EXPECT_FALSE(INO_IsButtonJustUp(0, INO_e_Button3, 0, 0));
}

TEST_F(EngineInput, EngineButtonsMapToTheRemotesButtons) {
  struct Case {
    uint32_t wpad;
    INO_tden_ButtonId_ engine;
  } cases[] = {
      {WPAD_BUTTON_1, INO_e_Button1},      {WPAD_BUTTON_2, INO_e_Button2},
      {WPAD_BUTTON_B, INO_e_Button4},      {WPAD_BUTTON_DOWN, INO_e_PadDown},
      {WPAD_BUTTON_UP, INO_e_PadUp},       {WPAD_BUTTON_LEFT, INO_e_PadLeft},
      {WPAD_BUTTON_RIGHT, INO_e_PadRight}, {WPAD_BUTTON_MINUS, INO_e_Select},
      {WPAD_BUTTON_PLUS, INO_e_Start},     {WPAD_BUTTON_HOME, INO_e_Home},
  };
  // Port 1 is used so that a query that looked at port 0 whatever its argument would fail here.
  Connect(1);
  for (const Case& c : cases) {
    pad_testing::SetRemote(1, Remote(c.wpad));
    Frame();
    EXPECT_TRUE(INO_b_Pad_IsButtonJustDown(1, c.engine)) << c.engine;
    EXPECT_TRUE(INO_IsButtonDown(1, c.engine, 0, 0)) << c.engine;
    // The release between cases leaves only the next case's own button down when it is checked.
    pad_testing::SetRemote(1, Remote());
    Frame();
  }
  using B = Quor::GamePadInterface;
  EXPECT_EQ(QuorInput::ConvertOlvoButtonToQuorButton(QuorInput::eGamePad, INO_e_PadDown), B::PadDown);
  // Ids outside the table take two ways: 100 passes through unchanged, while 20 falls back to
  // Button1. A device type that isn't known gives 255.
  EXPECT_EQ(
      QuorInput::ConvertOlvoButtonToQuorButton(QuorInput::eGamePad, static_cast<INO_tden_ButtonId_>(100)),
      static_cast<B::Button>(100));
  EXPECT_EQ(
      QuorInput::ConvertOlvoButtonToQuorButton(QuorInput::eGamePad, static_cast<INO_tden_ButtonId_>(20)),
      B::Button1);
  EXPECT_EQ(QuorInput::ConvertOlvoButtonToQuorButton(static_cast<QuorInput::eDeviceType>(2), INO_e_Home),
            255u);
  EXPECT_STREQ(QuorInput::GetButtonString(B::ButtonHome), "UnknownButton");
  EXPECT_STREQ(QuorInput::GetButtonString(B::RightStickButton), "RightStickButton");
}

TEST_F(EngineInput, LockBitsAndTheLockCounterSilenceQueries) {
  Connect(0, Remote(WPAD_BUTTON_A));
  Frame();
  INO_gul_InputLogFlags = 0x4;
  // The third argument names the lock bits a query may look past: with 0x4 set, passing 0x4 gets
  // an answer and passing 0 gets none. A fourth argument of 1 gets one even with no bits named.
  EXPECT_TRUE(INO_IsButtonDown(0, INO_e_Button3, 0x4, 0));
  EXPECT_FALSE(INO_IsButtonDown(0, INO_e_Button3, 0, 0));
  EXPECT_TRUE(INO_IsButtonDown(0, INO_e_Button3, 0, 1));
  // The 9s make sure that a locked query writes zeros and doesn't just leave the vector as it was.
  MATH_tdst_Vector_ v = {9.0f, 9.0f, 9.0f};
  INO_GetPadVector(&v, 0, INO_e_Acceleration0);
  EXPECT_EQ(v.x + v.y + v.z, 0.0f);
  // The pad is still there; under a lock bit this query says no all the same.
  EXPECT_FALSE(INO_IsPadConnected(0));
  INO_gul_InputLogFlags |= 0x1;
  // Only the named bits are cleared: 0x5 without 0x4 leaves 0x1.
  INO_UnlockInput(4);
  EXPECT_EQ(INO_gul_InputLogFlags, 0x1u);
  INO_UnlockInput(1);

  // The counter is a second lock, apart from the bits. It silences the button query but not the
  // connection query.
  g_pQuorInput->LockInput();
  EXPECT_FALSE(g_pQuorInput->IsButtonPressed(0, INO_e_Button3));
  EXPECT_TRUE(g_pQuorInput->IsPadConnected(0));
  g_pQuorInput->UnlockInput();
  // One unlock more than there were locks must leave the unsigned count at 0; wrapping round would
  // keep the input locked.
  g_pQuorInput->UnlockInput();
  EXPECT_EQ(g_pQuorInput->GetLockCount(), 0u);
  EXPECT_TRUE(g_pQuorInput->IsButtonPressed(0, INO_e_Button3));

  // As with the vector, the array starts at 1 so that the zeros must come from the call.
  float w[4] = {1, 1, 1, 1};
  INO_GetPadWeights(w, 4);
  EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 0.0f);
  // Port 4 and port -1 lie just outside the four ports 0 to 3, and are answered with false.
  EXPECT_FALSE(INO_IsButtonDown(4, INO_e_Button3, 0, 0));
  EXPECT_FALSE(INO_IsPadConnected(-1));
}

TEST_F(EngineInput, VectorsCarryPointerAccelerationGravityAndJerk) {
  padhost::RemoteState s = Remote();
  s.pointerValid = true;
  s.pos[0] = -1.0f;
  s.pos[1] = -1.0f;
  s.dist = 2.0f;
  Connect(0, s);
  Frame(2);
  MATH_tdst_Vector_ v;
  // The remote's position (-1, -1) comes out as the origin (0, 0), and z carries the distance
  // unchanged.
  INO_GetPadVector(&v, 0, INO_e_Pointer);
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 2.0f);
  INO_GetPadVector(&v, 0, INO_e_Gravity0);
  EXPECT_FLOAT_EQ(v.z, 1.0f);
  s.acc[0] = 0.5f;
  pad_testing::SetRemote(0, s);
  Frame();
  INO_GetPadVector(&v, 0, INO_e_Acceleration0);
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  // The x sample went from 0 to 0.5 in one frame, so acceleration and jerk are equal here.
  INO_GetPadVector(&v, 0, INO_e_Jerk0);
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  INO_GetPadVector(&v, 0, INO_e_Gravity0);  // moving too much: kept
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  INO_GetPadVector(&v, 0, 10);
  EXPECT_EQ(v.x + v.y + v.z, 0.0f);
}

TEST_F(EngineInput, HighVibrationRunsForItsDurationAndTheSwitchStopsIt) {
  Connect(0);
  INO_PifSet(0, 500);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  // The two checks put the end of the 500 ms between the 31st and the 32nd frame, as steps of 16
  // ms give: 496 ms, then 512 ms.
  Frame(31);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  Frame();
  EXPECT_FALSE(pad_testing::IsMotorOn(0));

  INO_PifSet(0, 500);
  // The switch stops a motor that is already running, and a request made while it is off doesn't
  // start one.
  INO_SetVibrationState(0);
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
  INO_PifSet(0, 500);
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
  INO_SetVibrationState(1);
  INO_PifSet(0, 500);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  // Reinitialising stops a vibration in progress as well.
  INO_Reinit();
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
}

TEST_F(EngineInput, ConnectionChangesReachRegisteredObjects) {
  // These made-up addresses serve only as identities to compare. Nothing may read through them.
  OBJ_tdst_GameObject_* const a = reinterpret_cast<OBJ_tdst_GameObject_*>(0x1000);
  OBJ_tdst_GameObject_* const b = reinterpret_cast<OBJ_tdst_GameObject_*>(0x2000);
  g_pQuorInput->RegisterInputAI(a);
  Connect(2);
  ASSERT_EQ(g_Posted.size(), 1u);
  EXPECT_EQ(g_Posted[0].object, a);
  EXPECT_EQ(g_Posted[0].message.id, 1);
  EXPECT_EQ(g_Posted[0].message.int1, 2);  // the port
  EXPECT_EQ(g_Posted[0].message.int2, 1);
  EXPECT_FLOAT_EQ(g_Posted[0].message.float1, 3.0f);
  EXPECT_FLOAT_EQ(g_Posted[0].message.float2, -1.0f);
  EXPECT_EQ(g_pQuorInput->GetPadCount(), 3u);  // grown to the port, the first two slots empty
  EXPECT_EQ(g_pQuorInput->GetPadRecord(0), nullptr);
  EXPECT_EQ(pad_testing::GetSpeakerState(2), WPAD_SPEAKER_PLAY);

  g_Posted.clear();
  g_pQuorInput->RegisterInputAI(b);
  g_pQuorInput->RegisterInputAI(b);  // kept once; each call announces the pads again
  // Two calls, each announcing the one connected pad to both a and b, make four messages. Were b
  // kept twice, the second call alone would send three.
  ASSERT_EQ(g_Posted.size(), 4u);
  EXPECT_EQ(g_Posted[0].message.id, 3);

  g_Posted.clear();
  pad_testing::Disconnect(2);
  Frame();
  // One message for each registered object, in the order of registration, so b comes second.
  ASSERT_EQ(g_Posted.size(), 2u);
  EXPECT_EQ(g_Posted[0].message.id, 2);
  EXPECT_EQ(g_Posted[1].object, b);
  EXPECT_FALSE(INO_IsPadConnected(2));
  EXPECT_EQ(pad_testing::GetSpeakerState(2), WPAD_SPEAKER_OFF);

  g_Posted.clear();
  // The slot of port 2 is used again, and a return is announced with the same id 1 as a first
  // connection.
  Connect(2);
  ASSERT_EQ(g_Posted.size(), 2u);
  EXPECT_EQ(g_Posted[0].message.id, 1);
  EXPECT_TRUE(INO_IsPadConnected(2));
}

TEST_F(EngineInput, PointerAndSpeakerCommandsReachTheRemotes) {
  INO_SetPadPointerState(0);
  // Port 3 has no pad in this test, so the pointer switch is shown to reach ports without a
  // connection too.
  EXPECT_FALSE(pad_testing::IsPointerEnabled(3));
  INO_SetPadPointerState(1);
  EXPECT_TRUE(pad_testing::IsPointerEnabled(3));
  pad_testing::SetSpeakerBusy(1, 5);  // busy a while: the connection handler retries
  Connect(1);
  EXPECT_EQ(pad_testing::GetSpeakerState(1), WPAD_SPEAKER_PLAY);
  // Seven commands fit five that met a busy speaker and then the two, on and play, that got
  // through. The reset below adds three more, which makes ten.
  EXPECT_EQ(pad_testing::GetSpeakerCommands(1), 7u);
  g_pQuorInput->ResetSpeakerVolume();
  EXPECT_EQ(pad_testing::GetSpeakerState(1), WPAD_SPEAKER_PLAY);
  EXPECT_EQ(pad_testing::GetSpeakerCommands(1), 10u);  // off, on, play
}

TEST_F(EngineInput, AClosedModuleLeavesThePadsToTheDeviceManager) {
  Connect(0);
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  // While the module is open its hook sits above the physical device; closing has to take it off
  // again, or the manager would keep calling into a closed module.
  EXPECT_NE(manager->GetTopHook(0), manager->GetPhysicalDevice(0));
  INO_CloseModule();
  EXPECT_EQ(manager->GetTopHook(0), manager->GetPhysicalDevice(0));
  manager->Update(5000);  // the closed bridge's handlers stay silent
  pad_testing::Disconnect(0);
  manager->Update(5016);
  INO_InitModule();  // a new cycle: the existing pad gets a record, not marked connected
  EXPECT_EQ(g_pQuorInput->GetPadCount(), 1u);
  pad_testing::SetRemote(0, Remote(WPAD_BUTTON_A));
  // A must be seen down before its release can count as an edge, which shows that the new cycle's
  // hook reads the pad.
  Frame();
  Frame();
  pad_testing::SetRemote(0, Remote());
  Frame();
  EXPECT_TRUE(INO_IsButtonJustUp(0, INO_e_Button3, 0, 0));
}

}  // namespace
