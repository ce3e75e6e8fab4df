// The device manager over scripted remotes: the scan, ids in creation order, listeners called at
// registration and per frame, the device below the top hook reported, and the refused balance board.
#include "framework/interactivedevicemanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/gamepadtimefiltered.h"
#include "framework/gamepadwii.h"
#include "tests/framework/pad_fixture.h"

namespace {

using quor_test::PadFramework;

// Keeps the reported devices in call order without owning them. The manager goes on calling the
// bound object in later frames, so a Log must outlive the last Frame of its test.
struct Log {
  std::vector<Quor::InteractiveDevice*> created, connected, disconnected;
  void Created(Quor::InteractiveDevice* d) { created.push_back(d); }
  void Connected(Quor::InteractiveDevice* d) { connected.push_back(d); }
  void Disconnected(Quor::InteractiveDevice* d) { disconnected.push_back(d); }
};

using Listener = Quor::InteractiveDeviceManager::DeviceListener;

class InteractiveDeviceManagerTest : public PadFramework {
 protected:
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  uint32_t time = 1000;
  // Each frame advances the clock by 16 before updating, so the manager never sees the same time
  // twice.
  void Frame() { manager->Update(time += 16); }
};

TEST_F(InteractiveDeviceManagerTest, NothingHappensWithoutRemotes) {
  Log log;
  manager->SetCreationFunctor(Listener::Bind<Log, &Log::Created>(&log), true);
  manager->SetConnectionFunctor(Listener::Bind<Log, &Log::Connected>(&log), true);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(manager->GetDeviceCount(), 0u);
  EXPECT_TRUE(log.created.empty());
  EXPECT_TRUE(log.connected.empty());
}

TEST_F(InteractiveDeviceManagerTest, IdsFollowTheOrderOfCreationNotTheChannel) {
  // Channel 2 is seen a frame earlier than channel 0, so it takes id 0 although its channel number
  // is higher.
  pad_testing::SetRemote(2, Remote());
  Frame();
  pad_testing::SetRemote(0, Remote());
  Frame();
  ASSERT_EQ(manager->GetDeviceCount(), 2u);
  auto* first = static_cast<Quor::GamePadWii*>(manager->GetPhysicalDevice(0));
  auto* second = static_cast<Quor::GamePadWii*>(manager->GetPhysicalDevice(1));
  EXPECT_EQ(first->GetHardwarePortNumber(), 2);
  EXPECT_EQ(second->GetHardwarePortNumber(), 0);
  EXPECT_TRUE(first->IsConnected() && second->IsConnected());
  EXPECT_TRUE(second->IsAKindOf("VibrationEnabledGamePad") && second->IsAKindOf("InteractiveDevice"));
  // The kind is compared by exact name, so the lower-case spelling fails although the pad is a
  // GamePadWii.
  EXPECT_FALSE(second->IsAKindOf("GamePadHook") || second->IsAKindOf("gamepadwii"));

  // Remotes first seen in the same frame: the lower channel gets the lower id.
  pad_testing::SetRemote(3, Remote());
  // Set after channel 3 on purpose: the scan goes by channel, not by the order of these calls, so
  // id 2 belongs to channel 1.
  pad_testing::SetRemote(1, Remote());
  Frame();
  ASSERT_EQ(manager->GetDeviceCount(), 4u);
  EXPECT_EQ(static_cast<Quor::GamePadWii*>(manager->GetPhysicalDevice(2))->GetHardwarePortNumber(), 1);
}

TEST_F(InteractiveDeviceManagerTest, RegistrationsCallForExistingAndConnectedDevices) {
  pad_testing::SetRemote(0, Remote());
  pad_testing::SetRemote(1, Remote());
  Frame();
  // The device stays registered but is no longer connected. That separates the two listeners:
  // creation is called for both devices, connection for device 0 alone.
  pad_testing::Disconnect(1);
  Frame();
  Log log;
  manager->SetCreationFunctor(Listener::Bind<Log, &Log::Created>(&log), true);
  manager->SetConnectionFunctor(Listener::Bind<Log, &Log::Connected>(&log), true);
  EXPECT_EQ(log.created.size(), 2u);
  ASSERT_EQ(log.connected.size(), 1u);
  EXPECT_EQ(log.connected[0], manager->GetPhysicalDevice(0));
  pad_testing::SetRemote(3, Remote());
  Frame();
  EXPECT_EQ(log.created.size(), 3u);
  // One call at registration and one for the new remote; device 0, still connected, is not
  // reported again.
  EXPECT_EQ(log.connected.size(), 2u);
  EXPECT_EQ(manager->SetDisconnectionFunctor(Listener()), 0);
}

TEST_F(InteractiveDeviceManagerTest, AReturningRemoteKeepsItsPadAndListenersSeeThePadBelowTheHook) {
  pad_testing::SetRemote(1, Remote());
  Frame();
  ASSERT_EQ(manager->GetDeviceCount(), 1u);
  auto* pad = static_cast<Quor::GamePad*>(manager->GetPhysicalDevice(0));
  Quor::TimeFilteredGamePad hook(pad);
  EXPECT_EQ(manager->GetTopHook(0), &hook);
  Log log;
  // With false the listener is not called for the pad already connected, so the single entry
  // expected below can only be the return.
  manager->SetConnectionFunctor(Listener::Bind<Log, &Log::Connected>(&log), false);
  manager->SetDisconnectionFunctor(Listener::Bind<Log, &Log::Disconnected>(&log));
  pad_testing::Disconnect(1);
  Frame();
  // A second frame without a change, here and after the return, shows that each transition is
  // reported once and not per frame.
  Frame();
  pad_testing::SetRemote(1, Remote());
  Frame();
  Frame();
  EXPECT_EQ(manager->GetDeviceCount(), 1u);
  EXPECT_EQ(pad->GetID(), 0);
  ASSERT_EQ(log.disconnected.size(), 1u);
  ASSERT_EQ(log.connected.size(), 1u);
  // The hook is on top throughout, yet the listener receives the physical pad.
  EXPECT_EQ(log.disconnected[0], pad);
  EXPECT_EQ(log.connected[0], pad);
}

TEST_F(InteractiveDeviceManagerTest, ABalanceBoardNeverGetsAPad) {
  pad_testing::SetRemote(0, Remote(0, WPAD_DEV_BALANCE_CHECKER));
  Frame();
  // Gives the scan another chance to create a pad, in case the board were refused only when first
  // seen.
  Frame();
  EXPECT_EQ(manager->GetDeviceCount(), 0u);
  uint32_t type = 0;
  // The channel itself now answers that no controller is there, so the refusal also ends the
  // board's connection.
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
}

TEST_F(InteractiveDeviceManagerTest, SetTopHookRefusesAnUnregisteredDevice) {
  pad_testing::SetRemote(0, Remote());
  Frame();
  // Built by the test and not by the manager's scan, so it has no id and no place whose top hook
  // could be replaced.
  Quor::GamePadWii unregistered;
  EXPECT_EQ(unregistered.GetID(), Quor::InteractiveDevice::kNoID);
  EXPECT_FALSE(manager->SetTopHook(&unregistered));
  EXPECT_EQ(manager->GetTopHook(0), manager->GetPhysicalDevice(0));
}

TEST_F(InteractiveDeviceManagerTest, TheWpadLibraryAllocatesFromItsPrivateAllocator) {
  ASSERT_NE(Quor::g_Allocator, nullptr);
  // Goes through the function the library was given, so the test follows the same path as the
  // library's own allocations.
  WPADAlloc alloc = pad_testing::GetRegisteredAlloc();
  ASSERT_EQ(alloc, &Quor::QuorWPADAlloc);
  void* p = alloc(256);
  ASSERT_NE(p, nullptr);
  // The block must go back through the matching function, which returns 1 here.
  EXPECT_EQ(Quor::QuorWPADFree(p), 1);
}

}  // namespace
