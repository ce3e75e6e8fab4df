// AX under the manual sink: voices through the mix, DSP-ADPCM with its loop and end, stealing, the
// filter, aux A, the remote buses, the WAV recording and the reverb.
#include "platform/ax/ax.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/ax/ai.h"
#include "platform/ax/ai_backend.h"
#include "platform/ax/ax_testing.h"
#include "platform/ax/axfx.h"
#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_thread.h"
#include "tests/platform/ax/dsp_encoder.h"
#include "tests/platform/os/os_environment.h"

namespace {

::testing::Environment* const g_env = os_env::StartOsOnce();

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Memory in the second bank, where voices read.
template <typename T>
T* BankAlloc(uint32_t count) {
  void* p = OSAllocFromMEM2ArenaLo(count * sizeof(T) + 32, 32);
  std::memset(p, 0, count * sizeof(T));
  return static_cast<T*>(p);
}

class AxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AXHostUseManualSink(true);
    AXHostSetVoiceCount(0);
    AIInit(nullptr);
    AXInit();
  }
  void TearDown() override {
    AXQuit();
    AIReset();
    AXHostTakeCapture();
  }
  static AXPBMIX FullLeftRight() {
    AXPBMIX m;
    std::memset(&m, 0, sizeof(m));
    m.vL = 0x7FFF;
    m.vR = 0x7FFF;
    return m;
  }
};

TEST_F(AxTest, PcmToneThroughAVoiceIsBitExactWithoutGaps) {
  // A 1 kHz tone, looped over 100 periods: 10 s of output must repeat it sample by sample.
  constexpr uint32_t kLen = 3200;
  int16_t* tone = BankAlloc<int16_t>(kLen);
  for (uint32_t i = 0; i < kLen; ++i)
    tone[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 32000.0)));
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  ASSERT_NE(v, nullptr);
  AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(tone) / 2, Word(tone) / 2 + kLen - 1, Word(tone) / 2};
  AXSetVoiceAddr(v, &a);
  AXPBMIX m = FullLeftRight();
  m.vR = 0x4000;
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  const uint32_t frames = 10 * 32000 / AX_IN_SAMPLES_PER_FRAME;
  AXHostRunFrames(frames);
  const std::vector<int16_t> out = AXHostTakeCapture();
  ASSERT_EQ(out.size(), frames * AX_IN_SAMPLES_PER_FRAME * 2);
  for (uint32_t i = 0; i < out.size() / 2; ++i) {
    ASSERT_EQ(out[i * 2], tone[i % kLen]) << "sample " << i;
    ASSERT_EQ(out[i * 2 + 1], (tone[i % kLen] * 0x4000) >> 15) << "sample " << i;
  }
  EXPECT_EQ(AXHostGetFrameCount(), frames);
}

TEST_F(AxTest, NonLoopingVoiceStopsAfterItsEnd) {
  int16_t* data = BankAlloc<int16_t>(200);
  for (uint32_t i = 0; i < 200; ++i) data[i] = 1000;
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{0, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 149, Word(data) / 2};
  AXSetVoiceAddr(v, &a);
  AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AXHostRunFrames(2);
  const std::vector<int16_t> out = AXHostTakeCapture();
  for (uint32_t i = 0; i < 192; ++i) EXPECT_EQ(out[i * 2], i < 150 ? 1000 : 0) << i;
  EXPECT_EQ(v->state, AX_PB_STATE_STOP);
}

using dsp_test::DspEncoded;
using dsp_test::EncodeDsp;
using dsp_test::kCoefs;

AXPBADPCM Decoder(uint8_t firstHeader) {
  AXPBADPCM d;
  std::memset(&d, 0, sizeof(d));
  for (int i = 0; i < 8; ++i) {
    d.a[i][0] = static_cast<uint16_t>(kCoefs[i][0]);
    d.a[i][1] = static_cast<uint16_t>(kCoefs[i][1]);
  }
  d.pred_scale = firstHeader;
  return d;
}

TEST_F(AxTest, DspAdpcmAt48kHzEndsOnTheZeroLoopBuffer) {
  // 0.1 s of a 440 Hz tone at 48 kHz, not looping: after its end the voice loops on a buffer of silent
  // frames, as the sample layer plays samples that do not loop.
  std::vector<int16_t> pcm(4800);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0)));
  const DspEncoded enc = EncodeDsp(pcm);
  uint8_t* data = BankAlloc<uint8_t>(static_cast<uint32_t>(enc.bytes.size()));
  std::memcpy(data, enc.bytes.data(), enc.bytes.size());
  uint8_t* zero = BankAlloc<uint8_t>(2048);
  const uint32_t start = Word(data) * 2;
  const uint32_t frames = static_cast<uint32_t>(enc.bytes.size() / 8);
  const uint32_t lastNibble = start + (frames - 1) * 16 + 15;
  AXVPB* v = AXAcquireVoice(30, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_ADPCM, Word(zero) * 2 + 2, lastNibble, start + 2};
  AXSetVoiceAddr(v, &a);
  AXPBADPCM d = Decoder(data[0]);
  AXSetVoiceAdpcm(v, &d);
  AXPBADPCMLOOP loop{0, 0, 0};
  AXSetVoiceAdpcmLoop(v, &loop);
  AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
  AXSetVoiceSrcRatio(v, 1.5f);
  AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AXHostRunFrames(40);
  const std::vector<int16_t> out = AXHostTakeCapture();
  // Output sample k sits at input position 1.5 k, between two decoded samples.
  const uint32_t played = static_cast<uint32_t>(enc.decoded.size() * 2 / 3);
  for (uint32_t k = 0; k + 1 < played; ++k) {
    const uint32_t i = k * 3 / 2;
    const int32_t expect = (k % 2 == 0) ? enc.decoded[i] : (enc.decoded[i] + (enc.decoded[i + 1] - enc.decoded[i]) / 2);
    ASSERT_NEAR(out[k * 2], expect, 1) << k;
  }
  for (uint32_t k = played + 2; k < out.size() / 2; ++k) ASSERT_EQ(out[k * 2], 0) << k;
  EXPECT_EQ(v->state, AX_PB_STATE_RUN);
  const uint32_t cur = AXGetVoiceCurrentAddr(v);
  EXPECT_GE(cur, Word(zero) * 2);
  EXPECT_LT(cur, Word(zero) * 2 + 4096);
  // The encoder is close to its input.
  double err = 0;
  for (size_t i = 0; i < pcm.size(); ++i) err += std::abs(enc.decoded[i] - pcm[i]);
  EXPECT_LT(err / pcm.size(), 200.0);
}

TEST_F(AxTest, DspAdpcmLoopRestartsWithTheLoopContext) {
  // Two frames looping over the second: after the first pass the loop context restores the history.
  std::vector<int16_t> pcm(28);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 300);
  const DspEncoded enc = EncodeDsp(pcm);
  uint8_t* data = BankAlloc<uint8_t>(16);
  std::memcpy(data, enc.bytes.data(), 16);
  const uint32_t start = Word(data) * 2;
  AXVPB* v = AXAcquireVoice(30, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_ADPCM, start + 16, start + 31, start + 2};
  AXSetVoiceAddr(v, &a);
  AXPBADPCM d = Decoder(data[0]);
  AXSetVoiceAdpcm(v, &d);
  AXPBADPCMLOOP loop{data[8], static_cast<uint16_t>(enc.decoded[13]), static_cast<uint16_t>(enc.decoded[12])};
  AXSetVoiceAdpcmLoop(v, &loop);
  AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AXHostRunFrames(1);
  const std::vector<int16_t> out = AXHostTakeCapture();
  for (uint32_t k = 0; k < 96; ++k) {
    const uint32_t i = k < 28 ? k : 14 + (k - 28) % 14;
    ASSERT_EQ(out[k * 2], enc.decoded[i]) << k;
  }
}

struct StealLog {
  std::vector<AXVPB*> taken;
};
StealLog g_steals;
void Destroyed(void* vpb) { g_steals.taken.push_back(static_cast<AXVPB*>(vpb)); }

TEST_F(AxTest, VoicesAreTakenByPriority) {
  AXQuit();
  AXHostSetVoiceCount(4);
  AXInit();
  g_steals.taken.clear();
  AXVPB* a = AXAcquireVoice(10, Destroyed, 1);
  AXVPB* b = AXAcquireVoice(5, Destroyed, 2);
  AXVPB* c = AXAcquireVoice(31, Destroyed, 3);
  AXVPB* d = AXAcquireVoice(10, Destroyed, 4);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(AXAcquireVoice(5, Destroyed, 5), nullptr);  // nothing below priority 5
  AXVPB* e = AXAcquireVoice(20, Destroyed, 6);           // takes the priority-5 voice
  EXPECT_EQ(e, b);
  ASSERT_EQ(g_steals.taken.size(), 1u);
  EXPECT_EQ(g_steals.taken[0], b);
  EXPECT_EQ(e->userContext, 6u);
  AXVPB* f = AXAcquireVoice(30, Destroyed, 7);  // a priority-10 voice; the no-drop one stays
  EXPECT_TRUE(f == a || f == d);
  EXPECT_EQ(AXAcquireVoice(30, Destroyed, 8) != c, true);
  AXFreeVoice(e);
  EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), e);
  g_steals.taken.clear();
  AXQuit();  // the owners hear of every voice taken away
  EXPECT_EQ(g_steals.taken.size(), 3u);
  AXHostSetVoiceCount(0);
  AXInit();
}

TEST(AxLpf, CoefficientsPassDcAndFallWithTheCutOff) {
  struct Case {
    uint16_t freq;
  } cases[] = {{100}, {1000}, {4000}, {16000}};
  uint16_t lastB = 0xFFFF;
  for (const Case& c : cases) {
    uint16_t a0, b0;
    AXGetLpfCoefs(c.freq, &a0, &b0);
    EXPECT_NEAR(a0 + b0, 32768, 1) << c.freq;
    EXPECT_LT(b0, lastB) << c.freq;
    lastB = b0;
  }
}

TEST_F(AxTest, LowPassSmoothsAStep) {
  int16_t* data = BankAlloc<int16_t>(96);
  for (uint32_t i = 0; i < 96; ++i) data[i] = 16000;
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 95, Word(data) / 2};
  AXSetVoiceAddr(v, &a);
  AXPBLPF lpf{1, 0, 0, 0};
  AXGetLpfCoefs(500, &lpf.a0, &lpf.b0);
  AXSetVoiceLpf(v, &lpf);
  AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AXHostRunFrames(20);
  const std::vector<int16_t> out = AXHostTakeCapture();
  EXPECT_LT(out[0], 2000);
  EXPECT_GT(out[2], out[0]);
  EXPECT_NEAR(out[out.size() - 2], 16000, 40);
}

int32_t g_auxFrames = 0;
void AuxHalf(void* data, void* context) {
  ++g_auxFrames;
  EXPECT_EQ(context, &g_auxFrames);
  int32_t** bus = static_cast<int32_t**>(data);
  for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
    bus[0][i] /= 2;
    bus[1][i] = 0;
  }
}

TEST_F(AxTest, AuxAReturnIsAddedToTheOutput) {
  int16_t* data = BankAlloc<int16_t>(96);
  for (uint32_t i = 0; i < 96; ++i) data[i] = 8000;
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 95, Word(data) / 2};
  AXSetVoiceAddr(v, &a);
  AXPBMIX m;
  std::memset(&m, 0, sizeof(m));
  m.vAuxAL = 0x7FFF;
  m.vAuxAR = 0x7FFF;
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  g_auxFrames = 0;
  AXRegisterAuxACallback(AuxHalf, &g_auxFrames);
  AXHostRunFrames(3);
  const std::vector<int16_t> out = AXHostTakeCapture();
  EXPECT_EQ(g_auxFrames, 3);
  EXPECT_EQ(out[10], 4000);
  EXPECT_EQ(out[11], 0);
}

// A voice of 96 samples of 8000 sent to the front left, to aux B on the right and to aux A (whose
// callback halves it) on the left too: the master and return volumes scale what reaches the output.
TEST_F(AxTest, MasterAndReturnVolumesScaleTheOutput) {
  int16_t* data = BankAlloc<int16_t>(96);
  for (uint32_t i = 0; i < 96; ++i) data[i] = 8000;
  AXRegisterAuxACallback(AuxHalf, &g_auxFrames);
  auto frame = [&](uint16_t master, uint16_t returnA, uint16_t returnB) {
    AXSetMasterVolume(master);
    AXSetAuxAReturnVolume(returnA);
    AXSetAuxBReturnVolume(returnB);
    AXVPB* v = AXAcquireVoice(10, nullptr, 0);
    AXPBADDR a{0, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 95, Word(data) / 2};
    AXSetVoiceAddr(v, &a);
    AXPBMIX m;
    std::memset(&m, 0, sizeof(m));
    m.vL = 0x7FFF;
    m.vAuxAL = 0x7FFF;
    m.vAuxBR = 0x7FFF;
    AXSetVoiceMix(v, &m);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    AXHostRunFrames(1);
    AXFreeVoice(v);
    const std::vector<int16_t> out = AXHostTakeCapture();
    return std::pair<int32_t, int32_t>(out[20], out[21]);
  };
  const auto unity = frame(0x8000, 0x8000, 0x8000);
  EXPECT_GT(unity.first, 11000);  // the front and half of it through aux A
  EXPECT_GT(unity.second, 7900);
  const auto noA = frame(0x8000, 0, 0x8000);
  EXPECT_NEAR(noA.first, unity.first * 2 / 3, 2);
  EXPECT_EQ(noA.second, unity.second);
  const auto noB = frame(0x8000, 0x8000, 0);
  EXPECT_EQ(noB.first, unity.first);
  EXPECT_EQ(noB.second, 0);
  const auto half = frame(0x4000, 0x8000, 0x8000);
  EXPECT_NEAR(half.first, unity.first / 2, 1);
  EXPECT_NEAR(half.second, unity.second / 2, 1);
  EXPECT_EQ(frame(0, 0x8000, 0x8000), std::make_pair(0, 0));
  // AXInit gives every volume back its unity.
  AXQuit();
  AXInit();
  EXPECT_EQ(AXGetMasterVolume(), 0x8000);
  EXPECT_EQ(AXGetAuxAReturnVolume(), 0x8000);
  EXPECT_EQ(AXGetAuxBReturnVolume(), 0x8000);
  EXPECT_EQ(AXGetAuxCReturnVolume(), 0x8000);
}

// Three voices of a loud tone together pass full scale: the output is limited, never clipped. The
// gain falls at once to just reach the ceiling on the loud peaks and comes back to unity once the voices
// stop, so a quiet tone after them is the plain sum again.
TEST_F(AxTest, TheMixdownLimitsALoudSumInsteadOfClippingIt) {
  constexpr uint32_t kLen = 3200;
  int16_t* tone = BankAlloc<int16_t>(kLen);
  for (uint32_t i = 0; i < kLen; ++i)
    tone[i] = static_cast<int16_t>(std::lround(20000.0 * std::sin(2.0 * M_PI * 500.0 * i / 32000.0)));
  AXVPB* voices[3] = {};
  for (AXVPB*& v : voices) {
    v = AXAcquireVoice(10, nullptr, 0);
    ASSERT_NE(v, nullptr);
    AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(tone) / 2, Word(tone) / 2 + kLen - 1, Word(tone) / 2};
    AXSetVoiceAddr(v, &a);
    AXPBMIX m = FullLeftRight();
    AXSetVoiceMix(v, &m);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
  }
  AXHostRunFrames(1000);  // three seconds
  std::vector<int16_t> out = AXHostTakeCapture();
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_LE(peak, 30000);
  EXPECT_GE(peak, 29000) << "the limited sum reaches the ceiling";
  // Once the tone's level is steady, each period peaks at the ceiling: the gain holds, it does not pump.
  const size_t lastPeriod = out.size() / 2 - 64;
  int lastPeak = 0;
  for (size_t i = lastPeriod; i < out.size() / 2; ++i)
    lastPeak = std::max(lastPeak, std::abs(static_cast<int>(out[2 * i])));
  EXPECT_GE(lastPeak, 29000);
  for (AXVPB* v : voices) AXFreeVoice(v);
  // Half a second of silence lets the gain come back; then one quiet voice passes unchanged.
  AXHostRunFrames(167);
  AXHostTakeCapture();
  AXVPB* quiet = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(tone) / 2, Word(tone) / 2 + kLen - 1, Word(tone) / 2};
  AXSetVoiceAddr(quiet, &a);
  AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(quiet, &m);
  AXSetVoiceState(quiet, AX_PB_STATE_RUN);
  AXHostRunFrames(100);
  out = AXHostTakeCapture();
  for (uint32_t i = 0; i < out.size() / 2; ++i) ASSERT_EQ(out[2 * i], tone[i % kLen]) << "sample " << i;
  AXFreeVoice(quiet);
}

TEST_F(AxTest, RemoteBusesRunAt6kHzPerRemote) {
  int16_t* data = BankAlloc<int16_t>(96);
  for (uint32_t i = 0; i < 96; ++i) data[i] = 1234;
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{1, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 95, Word(data) / 2};
  AXSetVoiceAddr(v, &a);
  AXPBRMTMIX r;
  std::memset(&r, 0, sizeof(r));
  r.vMain1 = 0x7FFF;
  AXSetVoiceRmtMix(v, &r);
  AXSetVoiceRmtOn(v, 1);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AXHostRunFrames(3);
  int16_t buf[80];
  EXPECT_EQ(AXRmtGetSamples(1, buf, 80), 54);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(buf[i], 1234) << i;
  EXPECT_EQ(AXRmtGetSamples(0, buf, 40), 40);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(AXRmtAdvancePtr(40), 40);
  EXPECT_EQ(AXRmtGetSamples(1, buf, 80), 14);
  EXPECT_EQ(AXRmtGetSamples(7, buf, 80), 0);
  // The TV mix of the voice is empty.
  const std::vector<int16_t> out = AXHostTakeCapture();
  EXPECT_EQ(out[0], 0);
}

uint32_t g_frameCallbacks = 0;
void CountFrame() { ++g_frameCallbacks; }

TEST_F(AxTest, FrameCallbackRunsOncePerFrame) {
  g_frameCallbacks = 0;
  EXPECT_EQ(AXRegisterCallback(CountFrame), nullptr);
  AXHostRunFrames(7);
  EXPECT_EQ(g_frameCallbacks, 7u);
  EXPECT_EQ(AXRegisterCallback(nullptr), CountFrame);
}

// While the DMA is stopped the output is silent and the voices stand still: a one-frame sound stopped
// before it played still plays once the DMA restarts.
TEST_F(AxTest, StoppedDmaMixesNothingUntilItRestarts) {
  int16_t* data = BankAlloc<int16_t>(96);
  for (uint32_t i = 0; i < 96; ++i) data[i] = 8000;
  g_frameCallbacks = 0;
  AXRegisterCallback(CountFrame);
  AXVPB* v = AXAcquireVoice(10, nullptr, 0);
  AXPBADDR a{0, AX_PB_FORMAT_PCM16, Word(data) / 2, Word(data) / 2 + 95, Word(data) / 2};
  AXSetVoiceAddr(v, &a);
  const AXPBMIX m = FullLeftRight();
  AXSetVoiceMix(v, &m);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  AIStopDMA();
  AXHostRunFrames(2);
  std::vector<int16_t> out = AXHostTakeCapture();
  EXPECT_EQ(g_frameCallbacks, 0u);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  AIStartDMA();
  AXHostRunFrames(1);
  out = AXHostTakeCapture();
  EXPECT_EQ(g_frameCallbacks, 1u);
  EXPECT_GT(out[20], 7900);
  AXRegisterCallback(nullptr);
}

TEST(AiWav, RecordingHasAValidHeader) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_ax_test.wav";
  std::string error;
  {
    auto w = aihost::WavWriter::Open(path, &error);
    ASSERT_TRUE(w) << error;
    std::vector<int16_t> frame(AX_IN_SAMPLES_PER_FRAME * 2, -2);
    for (int i = 0; i < 10; ++i) w->Write(frame.data(), AX_IN_SAMPLES_PER_FRAME);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t h[48];
  ASSERT_EQ(std::fread(h, 1, 48, f), 48u);
  std::fclose(f);
  auto u32 = [&h](int at) { return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8 | uint32_t{h[at + 2]} << 16 | uint32_t{h[at + 3]} << 24; };
  EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
  EXPECT_EQ(u32(24), 32000u);
  EXPECT_EQ(u32(40), 10u * 96 * 4);
  EXPECT_EQ(u32(4), 36u + 10 * 96 * 4);
  EXPECT_EQ(h[44], 0xFE);
  EXPECT_EQ(h[45], 0xFF);
  EXPECT_EQ(std::remove(path.c_str()), 0);
}

TEST(AiResampler, ConvertsToTheDeviceRateKeepingPhase) {
  aihost::Resampler r(48000);
  std::vector<int16_t> in(AX_IN_SAMPLES_PER_FRAME * 2);
  for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) in[i * 2] = in[i * 2 + 1] = static_cast<int16_t>(i * 100);
  int16_t out[AX_IN_SAMPLES_PER_FRAME * 4];
  uint32_t total = 0;
  for (int k = 0; k < 10; ++k) total += r.Convert(in.data(), AX_IN_SAMPLES_PER_FRAME, out, AX_IN_SAMPLES_PER_FRAME * 2);
  EXPECT_NEAR(total, 10u * 144, 1u);
}

uint32_t g_fxAllocs = 0;
void* CountingAlloc(uint32_t size) {
  ++g_fxAllocs;
  return std::malloc(size);
}
void CountingFree(void* p) {
  --g_fxAllocs;
  std::free(p);
}

TEST(AxfxReverb, ImpulseGivesAFiniteDecayingTail) {
  AXFXSetHooks(CountingAlloc, CountingFree);
  AXFX_REVERBHI bad{nullptr, 0.5f, 0.5f, 20.0f, 0.5f, 0.01f, 0.0f};
  EXPECT_FALSE(AXFXReverbHiInit(&bad));
  AXFX_REVERBHI r{nullptr, 0.5f, 1.0f, 1.0f, 0.3f, 0.02f, 0.2f};
  ASSERT_TRUE(AXFXReverbHiInit(&r));
  EXPECT_GT(g_fxAllocs, 0u);
  std::vector<int32_t> l(96), rr(96), s(96);
  double early = 0, late = 0;
  for (int frame = 0; frame < 700; ++frame) {
    std::fill(l.begin(), l.end(), 0);
    std::fill(rr.begin(), rr.end(), 0);
    std::fill(s.begin(), s.end(), 0);
    if (frame == 0) l[0] = 1 << 20;
    int32_t* bus[3] = {l.data(), rr.data(), s.data()};
    AXFXReverbHiCallback(bus, &r);
    for (int i = 0; i < 96; ++i) {
      ASSERT_LT(std::abs(l[i]), 1 << 23);
      if (frame >= 10 && frame < 110) early += std::abs(l[i]) + std::abs(rr[i]);
      if (frame >= 600) late += std::abs(l[i]) + std::abs(rr[i]);
    }
  }
  EXPECT_GT(early, 0.0);
  EXPECT_LT(late, early / 100.0);  // a 1 s tail has fallen well below its start 2 s later
  EXPECT_TRUE(AXFXReverbHiShutdown(&r));
  EXPECT_EQ(g_fxAllocs, 0u);
  AXFXSetHooks(nullptr, nullptr);
}

}  // namespace

namespace {

TEST(AxClock, WithoutADeviceFramesRunOnTheHostClockIntoTheRecording) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_ax_clock.wav";
  host::Settings s = host::GetSettings();
  const host::Settings saved = s;
  s.wav = path;
  host::OverrideSettingsForTesting(s);
  AXHostUseManualSink(false);
  AIInit(nullptr);
  AXInit();
  // The host clock's thread runs the frames whenever the host schedules it: wait for four of them (3 ms
  // each), however busy the host is; the bound only keeps a clock that never runs from hanging the test.
  uint64_t frames = 0;
  for (int waited = 0; (frames = AXHostGetFrameCount()) <= 3 && waited < 60000; ++waited)
    OSSleepMilliseconds(1);
  AXQuit();
  AIReset();
  AXHostUseManualSink(true);
  host::OverrideSettingsForTesting(saved);
  EXPECT_GT(frames, 3u);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_GE(std::ftell(f), 44 + 4 * 96);
  std::fclose(f);
  std::remove(path.c_str());
}

}  // namespace
