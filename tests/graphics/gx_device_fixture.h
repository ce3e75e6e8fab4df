// The GX device the frame tests draw through: started over the host OS with the retrace driven by hand,
// made for each test and put back after it, with the graphics kit's draws registered where a test needs
// them. Also the frame helpers those tests share: the embedded frame buffer read back, a colour channel,
// and the perspective camera over a 640 x 448 screen.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRstruct.h"
#include "platform/gx/gx_testing.h"
#include "platform/os/os.h"
#include "platform/sc/sc_testing.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"

namespace gx_test {

inline constexpr int kEfbWidth = 640, kEfbHeight = 448;

// The embedded frame buffer as it stands, a 0xAARRGGBB word a pixel, row by row.
inline std::vector<uint32_t> ReadEfb() {
  std::vector<uint32_t> efb(static_cast<size_t>(kEfbWidth) * kEfbHeight);
  GXHostReadEfb(efb.data(), kEfbWidth, kEfbHeight);
  return efb;
}

// One pixel of the embedded frame buffer, read afresh.
inline uint32_t EfbAt(int x, int y) { return ReadEfb()[static_cast<size_t>(y) * kEfbWidth + x]; }

// The 8-bit channel of a 0xAARRGGBB colour at `shift` (16 red, 8 green, 0 blue).
inline uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// A perspective camera with a quarter-turn field over a 640 x 448 screen of 4:3 pixels; the caller
// loads it (the frame's start or the projection).
inline void SetPerspectiveCamera(GXInterface* d) {
  d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  d->st_Camera.f_FieldOfVision = 1.5707964f;
  d->st_Camera.f_NearPlane = 1.0f, d->st_Camera.f_FarPlane = 1000.0f, d->st_Camera.f_YoverX = 1.0f;
  d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
  d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
  d->l_Width = kEfbWidth, d->l_Height = kEfbHeight;
}

// A GX device for each test over `Base`'s set-up. The device goes before `Base` is put back, and with it
// its textures, the TV format and the console settings a test may have changed. A fixture adds its own
// set-up after SetUp's and its own tear-down before TearDown's; what must come before the device is
// made, or after it is gone, goes in BeforeDevice and AfterDevice.
template <class Base = ::testing::Test>
class DeviceTest : public Base {
 protected:
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    OSInit();
    VIHostUseManualRetrace(true);
  }
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    BeforeDevice();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    DeleteDevice();
    AfterDevice();
    VIHostSetTvFormat(VI_NTSC);
    SCResetForTesting();
    Base::TearDown();
  }
  virtual void BeforeDevice() {}
  virtual void AfterDevice() {}

  // A device for the TV format and console settings of the moment; null when it cannot be made.
  GXInterface* MakeDevice() {
    GXI_ComputeXFBSize();
    device_ = static_cast<GXInterface*>(GDInterface::Create());
    return device_;
  }
  // The device and its textures gone (none made is fine).
  void DeleteDevice() {
    if (device_ != nullptr) GXI_Texture_UnloadAll(device_);
    delete device_;
    device_ = nullptr;
    GDInterface::pst_Instance = nullptr;
  }

  GXInterface* device_ = nullptr;
};

// The device with the graphics kit's geometry, material and text draws on it; the hooks and draw state
// they leave on the device side are put back when it goes.
template <class Base = ::testing::Test>
class KitDrawTest : public DeviceTest<Base> {
 protected:
  void BeforeDevice() override {
    GEO_Init();
    MAT_Init();
    STR_Init();
  }
  void AfterDevice() override {
    STR_Close();
    GEO_SetDrawHooks(nullptr);
    MAT_SetDeviceOps(nullptr);
    MAT_ResetDrawState();
  }
  // The frame's start with the perspective camera: it fits the camera to the screen (the text's
  // screen-to-camera step needs it), loads the projection and clears to black.
  void StartFrame() {
    SetPerspectiveCamera(this->device_);
    this->device_->BeforeDisplay();
  }
};

}  // namespace gx_test
