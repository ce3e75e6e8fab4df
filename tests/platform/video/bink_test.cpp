// The video kit stand-in: the container reader, opening from the disc, decoding into registered
// buffers, frame timing at the rational rate on a manual clock, pause, skip, goto, and memory hooks.
#include "platform/video/bink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ax/ai.h"
#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"
#include "platform/video/video_backend.h"
#include "platform/video/video_testing.h"
#include "tests/platform/dvd/test_disc.h"
#include "tools/kits/kitwriter.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t g_now = 0;
uint64_t ManualClock() { return g_now; }

// The sound memory of the AX output: low-bank memory, as the voices read it.
void* SoundAlloc(uint32_t bytes) { return OSAllocFromMEM2ArenaLo(bytes, 32); }
void SoundFree(void*) {}
const BINKAXMEMORY kSoundMemory{SoundAlloc, SoundFree};

TEST(VideoContainer, RefusesDamagedFiles) {
  kitwriter::VideoDesc desc;
  desc.sampleRate = 32000, desc.channels = 1, desc.samplesPerFrame = 3;
  const Bytes good = kitwriter::WriteVideo(desc);
  ASSERT_GT(good.size(), 40u);
  // A bounded write: the optimiser cannot tell that the file is longer than the word's offset.
  auto word = [](Bytes b, size_t at, uint32_t v) {
    host::ByteWriter writer(b.data() + at, b.size() - at);
    writer.U32LE(v);
    return b;
  };
  Bytes extra = good;
  extra.push_back(0);
  const struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"short header", Bytes(good.begin(), good.begin() + 20)},
      {"magic", word(good, 0, 0x44495654u ^ 1)},
      {"version", word(good, 4, 2)},
      {"zero width", word(good, 8, 0)},
      {"huge height", word(good, 12, 5000)},
      {"zero frames", word(good, 16, 0)},
      {"zero rate denominator", word(good, 24, 0)},
      {"channels without rate", word(good, 28, 0)},
      {"odd sound size", word(good, 36, 5)},
      {"frame cut short", Bytes(good.begin(), good.end() - 1)},
      {"bytes after the last frame", extra},
      {"more frames than the file", word(good, 16, 5)},
  };
  for (const Case& c : cases) {
    videohost::MemorySource source(c.bytes.data(), c.bytes.size());
    const char* error = "";
    videohost::Decoder* decoder = videohost::OpenContainer(&source, &error);
    EXPECT_EQ(decoder, nullptr) << c.what;
    EXPECT_STRNE(error, "") << c.what;
    if (decoder) videohost::CloseDecoder(decoder);
  }
  videohost::MemorySource source(good.data(), good.size());
  const char* error = "";
  videohost::Decoder* decoder = videohost::OpenContainer(&source, &error);
  ASSERT_NE(decoder, nullptr) << error;
  videohost::CloseDecoder(decoder);
}

class VideoKit : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_ = disc_test::TestFolder("video_test_");
    fs::create_directories(disc_ / "videos");
    disc_test::ServeDisc(disc_);
    g_now = 1000000;
    video_testing::SetClock(ManualClock);
  }
  void TearDown() override {
    video_testing::SetClock(nullptr);
    fs::remove_all(disc_);
  }
  void Write(const char* name, const Bytes& bytes) {
    std::ofstream out(disc_ / "videos" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Buffers of the layout the file asks for, with a wider pitch than needed.
  struct Buffers {
    BINKFRAMEBUFFERS fb{};
    std::vector<uint8_t> planes[2][3];
  };
  void Register(HBINK bink, Buffers* b) {
    BinkGetFrameBuffersInfo(bink, &b->fb);
    for (int i = 0; i < b->fb.TotalFrames; ++i) {
      BINKFRAMEPLANE* planes[3] = {&b->fb.Frames[i].YPlane, &b->fb.Frames[i].cRPlane,
                                   &b->fb.Frames[i].cBPlane};
      for (int p = 0; p < 3; ++p) {
        const uint32_t w = p == 0 ? b->fb.YABufferWidth : b->fb.cRcBBufferWidth;
        const uint32_t h = p == 0 ? b->fb.YABufferHeight : b->fb.cRcBBufferHeight;
        b->planes[i][p].assign(size_t(w + 8) * h, 0xEE);
        planes[p]->Buffer = b->planes[i][p].data();
        planes[p]->BufferPitch = w + 8;
      }
    }
    BinkRegisterFrameBuffers(bink, &b->fb);
  }
  fs::path disc_;
};

TEST_F(VideoKit, OpensAndDecodesIntoTheNextBuffer) {
  kitwriter::VideoDesc desc;
  desc.width = 6, desc.height = 4, desc.frames = 3;
  desc.rateNumerator = 30000, desc.rateDenominator = 1001;
  desc.sampleRate = 32000, desc.channels = 2, desc.samplesPerFrame = 5;
  Write("clip.bik", kitwriter::WriteVideo(desc));
  EXPECT_EQ(BinkSetSoundSystem(BinkOpenAX, 0), 0);  // no sound memory, no sound
  EXPECT_EQ(BinkSetSoundSystem(BinkOpenAX, reinterpret_cast<uintptr_t>(&kSoundMemory)), 1);
  HBINK bink = BinkOpen("/videos/clip.bik", 0x100400);
  ASSERT_NE(bink, nullptr) << BinkGetError();
  EXPECT_EQ(bink->Width, 6u);
  EXPECT_EQ(bink->Height, 4u);
  EXPECT_EQ(bink->Frames, 3u);
  EXPECT_EQ(bink->FrameRate, 30000u);  // the rate stays rational
  EXPECT_EQ(bink->FrameRateDiv, 1001u);
  EXPECT_EQ(bink->FrameNum, 1u);
  EXPECT_EQ(bink->HasAudio, 1u);
  EXPECT_EQ(BinkDoFrame(bink), 1);  // nothing registered to decode into

  Buffers b;
  Register(bink, &b);
  for (uint32_t f = 0; f < 3; ++f) {
    ASSERT_EQ(BinkDoFrame(bink), 0);
    const uint32_t into = b.fb.FrameNum;
    EXPECT_EQ(into, (f + 1) % 2);
    EXPECT_EQ(bink->LastFrameNum, f + 1);
    const std::vector<uint8_t>& y = b.planes[into][0];
    EXPECT_EQ(y[2 * 14 + 5], kitwriter::VideoLuma(f, 5, 2));
    EXPECT_EQ(y[2 * 14 + 6], 0xEE);  // the pitch padding is left alone
    EXPECT_EQ(b.planes[into][1][0], kitwriter::VideoCr(f));
    EXPECT_EQ(b.planes[into][2][0], kitwriter::VideoCb(f));
    uint32_t samples = 0, channels = 0, rate = 0;
    const int16_t* pcm = BinkGetFrameAudio(bink, &samples, &channels, &rate);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(samples, 5u);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(pcm[2 * 4 + 1], int16_t(f * 1000 + 4));
    BinkNextFrame(bink);
  }
  EXPECT_EQ(bink->FrameNum, 3u);  // stays on the last frame
  BinkClose(bink);
  BinkSetSoundSystem(nullptr, 0);
}

TEST_F(VideoKit, RefusesMissingDamagedAndUnfittingFiles) {
  EXPECT_EQ(BinkOpen("/videos/absent.bik", 0), nullptr);
  EXPECT_STRNE(BinkGetError(), "");
  Bytes bad = kitwriter::WriteVideo({});
  bad.erase(bad.end() - 3, bad.end());
  Write("bad.bik", bad);
  EXPECT_EQ(BinkOpen("/videos/bad.bik", 0), nullptr);
  EXPECT_STREQ(BinkGetError(), "video frame cut short");

  Write("ok.bik", kitwriter::WriteVideo({}));
  HBINK bink = BinkOpen("/videos/ok.bik", 0);
  ASSERT_NE(bink, nullptr);
  Buffers b;
  Register(bink, &b);
  b.fb.Frames[1].YPlane.BufferPitch = 3;  // narrower than a row
  BinkRegisterFrameBuffers(bink, &b.fb);
  EXPECT_EQ(bink->FrameBuffers, nullptr);
  EXPECT_EQ(BinkDoFrame(bink), 1);
  BinkClose(bink);
}

TEST_F(VideoKit, FramesFallDueAtTheRationalRate) {
  kitwriter::VideoDesc desc;
  desc.frames = 40;
  desc.rateNumerator = 30000, desc.rateDenominator = 1001;
  Write("ntsc.bik", kitwriter::WriteVideo(desc));
  HBINK bink = BinkOpen("/videos/ntsc.bik", 0);
  ASSERT_NE(bink, nullptr);
  EXPECT_EQ(BinkWait(bink), 0);  // the first frame is due at once
  // Frame 31 is due 30 frame times (1.001 s) after the first: a whole-number rate of 29 would say 1.034 s.
  for (int i = 0; i < 30; ++i) BinkNextFrame(bink);
  g_now += 1001000 - 1;
  EXPECT_EQ(BinkWait(bink), 1);
  g_now += 1;
  EXPECT_EQ(BinkWait(bink), 0);
  EXPECT_EQ(BinkShouldSkip(bink), 0);
  g_now += 33367 + 1;  // more than one frame time late
  EXPECT_EQ(BinkShouldSkip(bink), 1);

  // Paused time does not count; going to a frame makes it due now.
  BinkGoto(bink, 10, 0);
  EXPECT_EQ(bink->FrameNum, 10u);
  BinkNextFrame(bink);
  EXPECT_EQ(BinkPause(bink, 1), 1);
  g_now += 5000000;
  EXPECT_EQ(BinkWait(bink), 1);
  EXPECT_EQ(BinkPause(bink, 0), 0);
  EXPECT_EQ(BinkWait(bink), 1);
  g_now += 33366;
  EXPECT_EQ(BinkWait(bink), 0);
  BinkGoto(bink, 0, 0);
  EXPECT_EQ(bink->FrameNum, 1u);
  BinkGoto(bink, 99, 0);
  EXPECT_EQ(bink->FrameNum, 40u);
  BinkSetVolume(bink, 0, 70000);
  EXPECT_EQ(bink->Volume, 65536);
  BinkClose(bink);
}

int g_live = 0;
void* CountedAlloc(uint32_t bytes) {
  ++g_live;
  return std::malloc(bytes);
}
void CountedFree(void* p) {
  --g_live;
  std::free(p);
}

// The file's samples are heard on AX a frame and a little after the first frame is decoded, at the file's
// rate; a pause silences them and closing gives the voice back.
TEST_F(VideoKit, SoundPlaysOnAnAxVoiceBehindTheFrames) {
  kitwriter::VideoDesc desc;
  desc.frames = 10;
  desc.sampleRate = 16000, desc.channels = 1, desc.samplesPerFrame = 640;  // 25 fps
  Write("tone.bik", kitwriter::WriteVideo(desc));
  AXHostUseManualSink(true);
  AXHostSetVoiceCount(0);
  AIInit(nullptr);
  AXInit();
  BinkSetSoundSystem(BinkOpenAX, reinterpret_cast<uintptr_t>(&kSoundMemory));
  HBINK bink = BinkOpen("/videos/tone.bik", 0);
  ASSERT_NE(bink, nullptr) << BinkGetError();
  ASSERT_EQ(bink->HasAudio, 1u);
  Buffers b;
  Register(bink, &b);
  auto busyVoices = [] {
    uint32_t n = 0;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i)
      if (const AXVPB* v = AXHostGetVoice(i); v && v->priority != AX_PRIORITY_FREE) ++n;
    return n;
  };
  // Frames 1 to 8 decoded ahead; at 16 kHz each AX output sample is half an input sample.
  for (int f = 0; f < 8; ++f) {
    ASSERT_EQ(BinkDoFrame(bink), 0);
    BinkNextFrame(bink);
  }
  EXPECT_EQ(busyVoices(), 1u);
  AXHostRunFrames(300);  // 28,800 output samples: the lead, then 8 frames of 1,280
  const std::vector<int16_t> out = AXHostTakeCapture();
  ASSERT_EQ(out.size(), 2u * 28800u);
  size_t first = 0;
  while (first < out.size() / 2 && out[2 * first] == 0) ++first;
  // The lead is one frame (640 input samples) and 32 ms (512): 1,152 input samples, 2,304 output ones.
  EXPECT_NEAR(double(first), 2304.0, 4.0);
  // Frame 2's samples (2000 + i) half-way through it, on both sides.
  const size_t at = first + 2 * (2 * 640 + 320);
  EXPECT_NEAR(out[2 * at], 2000 + 320, 3);
  EXPECT_EQ(out[2 * at], out[2 * at + 1]);
  // Past the last frame written the ring plays silence, not old samples.
  EXPECT_EQ(out[2 * (first + 2 * 8 * 640 + 200)], 0);

  BinkPause(bink, 1);
  ASSERT_EQ(BinkDoFrame(bink), 0);
  AXHostRunFrames(20);
  for (int16_t s : AXHostTakeCapture()) ASSERT_EQ(s, 0);
  BinkClose(bink);
  EXPECT_EQ(busyVoices(), 0u);
  AXQuit();
  AIReset();
  AXHostUseManualSink(false);
}

TEST_F(VideoKit, EveryAllocationGoesThroughTheMemoryHooks) {
  Write("m.bik", kitwriter::WriteVideo({}));
  RADSetMemory(CountedAlloc, CountedFree);
  HBINK bink = BinkOpen("/videos/m.bik", 0);
  ASSERT_NE(bink, nullptr);
  EXPECT_GT(g_live, 3);
  BinkClose(bink);
  EXPECT_EQ(BinkOpen("/videos/none.bik", 0), nullptr);
  RADSetMemory(nullptr, nullptr);
  EXPECT_EQ(g_live, 0);
}

}  // namespace
