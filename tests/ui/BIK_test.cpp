// The video manager: the player limit and slot reuse, nested suspends, play lists and loops, frames kept in
// step with the music, the logo's name, and files that are missing or damaged.
#include "ui/BIK.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/gx/GXIbink.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "platform/sc/sc_testing.h"
#include "platform/vi/vi_testing.h"
#include "platform/video/video_testing.h"
#include "tests/platform/dvd/test_disc.h"
#include "tools/kits/kitwriter.h"
#include "ui/MDF_FlashTex.h"

namespace {

namespace fs = std::filesystem;

uint64_t g_now = 0;
uint64_t ManualClock() { return g_now; }
float g_position = -1.0f;
float Position(int32_t) { return g_position; }
bool g_menuOpen = false;
bool MenuOpen() { return g_menuOpen; }

const MATH_tdst_Vector_ kUpperLeft{0.0f, 0.0f, 0.0f}, kBottomRight{1.0f, 1.0f, 0.0f};

// The video manager's hooks while a test runs; a test may change a slot.
BIK_tdst_Hooks_ g_hooks = {};

class VideoManager : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_ = disc_test::TestFolder("bik_test_");
    fs::create_directories(disc_ / "videos");
    disc_test::ServeDisc(disc_);
    g_now = 1000000;
    video_testing::SetClock(ManualClock);
    BIKmng.m_bNoThread = true;  // the test decodes by calling Update
    g_hooks = {};
    g_hooks.pfn_GetSoundProgress = &Position;
    g_hooks.pfn_IsHomeMenuOpen = &MenuOpen;
    BIK_SetHooks(&g_hooks);
    g_position = -1.0f;
    g_menuOpen = false;
  }
  void TearDown() override {
    BIKDestroyAll();
    while (BIKmng.m_iSuspendCount.load() > 0) BIKSuspendPlayingVideo(0, 0);
    BIKmng.Update();
    BIK_SetHooks(nullptr);
    video_testing::SetClock(nullptr);
    fs::remove_all(disc_);
  }
  void Write(const char* name, uint32_t frames, uint32_t rate = 25, uint32_t div = 1) {
    kitwriter::VideoDesc d;
    d.frames = frames;
    d.rateNumerator = rate;
    d.rateDenominator = div;
    const std::vector<uint8_t> bytes = kitwriter::WriteVideo(d);
    std::ofstream out(disc_ / "videos" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // One frame of the program: time passes, the update thread's step, then the foreground render.
  void Frame(uint64_t microseconds = 40000) {
    g_now += microseconds;
    BIKmng.Update();
    BIKRenderForeground();
  }
  fs::path disc_;
};

TEST_F(VideoManager, TwentyFivePlayersAtMostAndFinishedSlotsAreReused) {
  for (int i = 0; i < 25; ++i) ASSERT_EQ(BIKCreatePlayer(&kUpperLeft, &kBottomRight, 0), i);
  BIKStop(3);
  EXPECT_EQ(BIKCreatePlayer(&kUpperLeft, &kBottomRight, 0), -1) << "finished players still count";
  BIKmng.Destroy(24);
  EXPECT_EQ(BIKCreatePlayer(&kUpperLeft, &kBottomRight, 0), 3) << "the finished player's slot first";
  EXPECT_EQ(BIKmng.GetCount(), 24u);
  // Indices that no player holds are refused without harm.
  for (int32_t bad : {-1, 24, 99}) {
    EXPECT_EQ(BIKIsPlaying(bad), 0);
    BIKSetAlpha(bad, 0.5f);
    BIKSyncVideoWithAudio(bad, 1, 0.0f);
    EXPECT_EQ(BIKStop(bad), 0);
  }
}

TEST_F(VideoManager, NestedSuspendsNeedAsManyResumes) {
  Write("a.bik", 50);
  const int32_t i = BIKCreate("a.bik", &kUpperLeft, &kBottomRight, 0);
  BIKSetPriority(i, 1);
  Frame();
  BIKPlayer* p = BIKmng.Get(i);
  ASSERT_EQ(p->m_bTrackOpen, 1);
  BIKSuspendPlayingVideo(1, 0);
  BIKSuspendPlayingVideo(1, 0);
  BIKSuspendPlayingVideo(0, 0);
  Frame();
  EXPECT_EQ(p->m_bPaused.load(), 1);
  EXPECT_EQ(p->m_bSuspended, 1);
  const uint32_t frame = p->m_pBink->FrameNum;
  Frame();
  EXPECT_EQ(p->m_pBink->FrameNum, frame) << "nothing decodes while suspended";
  BIKSuspendPlayingVideo(0, 0);
  Frame();
  EXPECT_EQ(p->m_bPaused.load(), 0);
  Frame();
  EXPECT_GT(p->m_pBink->FrameNum, frame);
}

// A video suspended with reload (a disc error) reopens its file on resuming into the same texture set:
// the picture shown while it was suspended is still there, and decoding goes on from the same frame.
TEST_F(VideoManager, AReloadKeepsThePictureOfTheSuspendedVideo) {
  Write("a.bik", 50);
  const int32_t i = BIKCreate("a.bik", &kUpperLeft, &kBottomRight, 0);
  BIKSetPriority(i, 1);
  for (int k = 0; k < 4; ++k) Frame();
  BIKPlayer* p = BIKmng.Get(i);
  ASSERT_NE(p->m_pTextures, nullptr);
  BIKSuspendPlayingVideo(1, 1);
  Frame();
  ASSERT_EQ(p->m_bSuspended, 1);
  BINKTEXTURESET* const set = p->m_pTextures;
  const uint32_t shown = set->bink_buffers.FrameNum, frame = p->m_pBink->FrameNum;
  const BINKFRAMEPLANE& y = set->bink_buffers.Frames[shown].YPlane;
  const auto* bytes = static_cast<const uint8_t*>(y.Buffer);
  const std::vector<uint8_t> picture(bytes, bytes + size_t{y.BufferPitch} * set->bink_buffers.YABufferHeight);
  ASSERT_NE(std::count(picture.begin(), picture.end(), uint8_t{0}), std::ptrdiff_t(picture.size()))
      << "a frame is shown";
  p->Suspend(0, 1);
  EXPECT_EQ(p->m_bSuspended, 0);
  ASSERT_EQ(p->m_pTextures, set);
  EXPECT_EQ(set->bink_buffers.FrameNum, shown);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + picture.size()), picture);
  EXPECT_EQ(p->m_pBink->FrameNum, frame);
  EXPECT_EQ(p->m_pBink->FrameBuffers, &set->bink_buffers) << "the reopened file decodes into the set";
}

TEST_F(VideoManager, PlayListsAdvanceAndEndOrLoop) {
  Write("a.bik", 3);
  Write("b.bik", 3);
  const int32_t i = BIKCreate("a.bik", &kUpperLeft, &kBottomRight, 0);
  BIKPlayer* p = BIKmng.Get(i);
  p->AddVideoTrack("b.bik");
  BIKSetPriority(i, 1);
  int frames = 0;
  while (p->m_iCurrentTrack == 0 && frames < 50) Frame(), ++frames;
  EXPECT_EQ(p->m_iCurrentTrack, 1);
  while (p->m_bAlive.load() != 0 && frames < 100) Frame(), ++frames;
  EXPECT_EQ(p->m_bAlive.load(), 0) << "a list that does not loop ends the player";
  EXPECT_EQ(BIKIsPlaying(i), 0);

  // A looping single track (created with the flag) waits for Play and jumps back at its end.
  const int32_t j = BIKCreate("a.bik", &kUpperLeft, &kBottomRight, 1);
  EXPECT_EQ(j, i) << "the finished player's slot";
  BIKPlayer* q = BIKmng.Get(j);
  BIKSetPriority(j, 1);
  Frame();
  ASSERT_EQ(q->m_bTrackOpen, 1);
  EXPECT_EQ(q->m_bPlaying.load(), 0);
  q->Play(1);
  bool wrapped = false;
  uint32_t last = 0;
  for (int n = 0; n < 20; ++n) {
    Frame();
    if (q->m_pBink->FrameNum < last) wrapped = true;
    last = q->m_pBink->FrameNum;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(q->m_bAlive.load(), 1);
}

TEST_F(VideoManager, SyncedVideosFollowTheMusic) {
  Write("dance.bik", 200);
  const int32_t i = BIKCreate("dance.bik", &kUpperLeft, &kBottomRight, 0);
  BIKSetPriority(i, 1);
  Frame();
  BIKPlayer* p = BIKmng.Get(i);
  BIKSyncVideoWithAudio(i, 42, 0.0f);
  g_position = 2.0f;
  BIKUpdateAudioSync();
  EXPECT_EQ(p->m_iSyncTargetFrame.load(), 50);
  BIKmng.Update();
  EXPECT_EQ(p->m_pBink->FrameNum, 52u) << "decoded up to frame 50 (counted from 0), then moved on";
  // The music 2 s behind the video: nothing is decoded until it catches up.
  g_position = 0.0f;
  BIKUpdateAudioSync();
  BIKmng.Update();
  BIKmng.Update();
  EXPECT_EQ(p->m_pBink->FrameNum, 52u);
  // While the HOME Button Menu is open the target stays.
  g_menuOpen = true;
  g_position = 3.0f;
  BIKUpdateAudioSync();
  EXPECT_EQ(p->m_iSyncTargetFrame.load(), 0);
  BIKmng.Update();
  EXPECT_EQ(p->m_pBink->FrameNum, 52u) << "and no player decodes";
}

TEST_F(VideoManager, SyncKeepsTheRationalFrameRate) {
  Write("ntsc.bik", 400, 30000, 1001);
  const int32_t i = BIKCreate("ntsc.bik", &kUpperLeft, &kBottomRight, 0);
  BIKSetPriority(i, 1);
  Frame();
  BIKSyncVideoWithAudio(i, 1, 0.5f);
  g_position = 9.5f;
  BIKUpdateAudioSync();
  EXPECT_EQ(BIKmng.Get(i)->m_iSyncTargetFrame.load(), 299) << "10 s at 29.97 frames a second";
}

int g_mediaChecks = 0;

TEST_F(VideoManager, MissingAndDamagedFilesEndThePlayer) {
  std::ofstream(disc_ / "videos" / "bad.bik", std::ios::binary) << "not a video at all";
  g_mediaChecks = 0;
  g_hooks.pfn_CheckMediaError = [] { ++g_mediaChecks; };
  struct Case {
    const char* name;
    bool checksTheDisc;  // a file that exists but does not open is tried again after the disc check
  };
  for (const Case& c : {Case{"bad.bik", true}, Case{"none.bik", false}}) {
    g_mediaChecks = 0;
    const int32_t i = BIKCreate(c.name, &kUpperLeft, &kBottomRight, 0);
    BIKSetPriority(i, 1);
    Frame();
    EXPECT_EQ(BIKmng.Get(i)->m_bAlive.load(), 0) << c.name;
    EXPECT_EQ(BIKIsPlaying(i), 0) << c.name;
    EXPECT_EQ(g_mediaChecks > 0, c.checksTheDisc) << c.name;
  }
  // So a missing logo ends the intro at once.
  BIKRunVideoIntro();
}

// The kit decodes into the display's video textures, and the frame drawn is marked as queued for GX.
TEST_F(VideoManager, FramesAreDecodedIntoAndDrawnFromTheDisplaysVideoTextures) {
  Write("clip.bik", 10);
  const int32_t i = BIKCreate("clip.bik", &kUpperLeft, &kBottomRight, 0);
  BIKSetPriority(i, 1);
  Frame();
  Frame();
  BIKPlayer* p = BIKmng.Get(i);
  ASSERT_NE(p->m_pTextures, nullptr);
  const BINKTEXTURESET& set = *p->m_pTextures;
  ASSERT_NE(set.base_ptr, nullptr);
  const auto* base = static_cast<const uint8_t*>(set.base_ptr);
  for (int32_t f = 0; f < set.bink_buffers.TotalFrames; ++f) {
    const auto* y = static_cast<const uint8_t*>(set.bink_buffers.Frames[f].YPlane.Buffer);
    EXPECT_TRUE(y >= base && y < base + set.totalsize) << f;
  }
  EXPECT_NE(set.drawing[0] + set.drawing[1], 0u) << "a drawn buffer waits for the GPU";
}

// A player that draws into an object's video texture is drawn there and not on screen (render priority
// 0), opens its tracks itself, the next of its play list too, and goes back on screen without a target.
TEST_F(VideoManager, APlayerDrawnIntoATextureOpensItsOwnTracks) {
  Write("a.bik", 3);
  Write("b.bik", 3);
  OBJ_tdst_GameObject_ screen{};
  OBJ_tdst_ExtraParts_ extended{};
  screen.ul_IdentityFlags = OBJ_IdFlag_Extended;
  screen.pst_Extended = &extended;
  MDF_BinkTex target(&screen, nullptr);
  extended.pst_Modifiers = &target;
  OBJ_tdst_GameObject_ bare{};

  const int32_t i = BIKCreate("a.bik", &kUpperLeft, &kBottomRight, 0);
  BIKAddVideoTrack(i, "b.bik");
  EXPECT_EQ(BIKSetRenderTarget(i, &bare), 0) << "an object without the modifier";
  EXPECT_EQ(BIKRender2Texture(), 0);
  ASSERT_EQ(BIKSetRenderTarget(i, &screen), 1);
  EXPECT_EQ(BIKmng.Get(i)->m_pRenderTarget, &target);
  EXPECT_EQ(BIKRender2Texture(), 1);
  EXPECT_EQ(BIKHasRendered(), 1);
  EXPECT_EQ(BIKmng.Get(i)->m_bTrackOpen, 1);
  int frames = 0;
  while (BIKGetCurrentTrack(i) == 0 && frames < 50) {
    g_now += 40000;
    BIKmng.Update();
    BIKRender2Texture();
    ++frames;
  }
  EXPECT_EQ(BIKGetCurrentTrack(i), 1);
  BIKRender2Texture();
  EXPECT_EQ(BIKmng.Get(i)->m_bTrackOpen, 1) << "the second track opened without the foreground pass";
  EXPECT_EQ(BIKSetRenderTarget(i, nullptr), 0);
  EXPECT_EQ(BIKRender2Texture(), 0);
  EXPECT_EQ(BIKHasRendered(), 0);
  EXPECT_EQ(BIKGetCurrentTrack(99), -1);
}

TEST_F(VideoManager, TheLogoIsNamedByTelevisionFormatAndAspect) {
  struct Case {
    uint32_t tv;
    uint8_t aspect;
    const char* name;
  } cases[] = {{0, 0, "OxaLogoNTSC4x3.bik"},
               {1, 1, "OxaLogoPAL16x9.bik"},
               {5, 0, "OxaLogoPAL4x3.bik"},
               {2, 1, "OxaLogoNTSC16x9.bik"}};
  for (const Case& c : cases) {
    VIHostSetTvFormat(c.tv);
    SCSetAspectRatioForTesting(c.aspect);
    char name[32];
    BIKGetLogoName(name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  VIHostSetTvFormat(0);
  SCSetAspectRatioForTesting(0);
}

TEST_F(VideoManager, TheLogoPlaysToItsEnd) {
  Write("OxaLogoNTSC4x3.bik", 4);
  VIHostSetTvFormat(0);
  SCSetAspectRatioForTesting(0);
  g_hooks.pfn_IntroFrame = [] { g_now += 40000; };
  // The display device, which keeps the screen black for three flips after the logo.
  OSInit();
  VIHostUseManualRetrace(true);
  GXI_ComputeXFBSize();
  auto* device = static_cast<GXInterface*>(GDInterface::Create());
  ASSERT_NE(device, nullptr);
  BIKRunVideoIntro();
  ASSERT_EQ(BIKmng.GetCount(), 1u);
  EXPECT_EQ(BIKmng.Get(0)->m_bAlive.load(), 0);
  EXPECT_GE(BIKmng.Get(0)->m_pBink->FrameNum, 4u);
  EXPECT_EQ(device->i_UnblankCountdown, 3);
  delete device;
  GDInterface::pst_Instance = nullptr;
}

}  // namespace
