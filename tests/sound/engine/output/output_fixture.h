// What the output stage's tests share: the OS and a sound memory service over a heap in the second
// bank (where AX voices read), a DSP-ADPCM test encoder, sample resources made from it, and a started
// output stage under the manual AX sink with the tool thread run by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_memory.h"
#include "platform/sc/sc_testing.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/output/RWii.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample.h"
#include "sound/engine/output/sndsample_testing.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/platform/ax/dsp_encoder.h"
#include "tests/sound/engine/sound_heap_environment.h"
#include "tests/sound/engine/source_tool.h"

namespace output_test {

// The DSP-ADPCM test encoder.
using dsp_test::DecodeNibble;
using dsp_test::DspEncoded;
using dsp_test::EncodeDsp;
using dsp_test::kCoefs;

inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// A sample resource's file head (128 bytes) and data part (the DSP channel headers at offset 0).
struct SampleFile {
  uint8_t head[128] = {};
  std::vector<uint8_t> data;
  void Set(uint32_t offset, uint32_t value) { PutBE32(head + offset, value); }
};

// A mono DSP-ADPCM sample of `samples` encoded samples at `rate` Hz, not looping.
inline SampleFile DspSampleFile(const DspEncoded& e, uint32_t samples, uint32_t rate, uint32_t remoteFlag = 0) {
  SampleFile f;
  f.Set(0, 0x20000001u);
  f.Set(4, 1);
  f.Set(28, 0x30000001u);
  f.Set(68, 1);
  f.Set(76, rate);
  f.Set(84, samples);
  f.Set(120, 0);
  f.Set(124, remoteFlag);
  f.data.assign(64, 0);
  uint8_t* h = f.data.data();
  const uint32_t frames = (samples + 13) / 14;
  PutBE32(h + 0, samples);
  PutBE32(h + 4, 2);                                        // loop start (unused)
  PutBE32(h + 8, (frames - 1) * 16 + 2 + (samples - (frames - 1) * 14) - 1);  // last nibble
  for (int i = 0; i < 8; ++i) {
    PutBE16(h + 16 + i * 4, static_cast<uint16_t>(kCoefs[i][0]));
    PutBE16(h + 18 + i * 4, static_cast<uint16_t>(kCoefs[i][1]));
  }
  PutBE16(h + 50, e.bytes[0]);
  return f;
}

// Bytes in the sound heap (inside the second bank, where AX reads).
inline uint8_t* BankCopy(const std::vector<uint8_t>& bytes) {
  uint8_t* p = static_cast<uint8_t*>(RuloExt::Memory::Alloc(static_cast<uint32_t>(bytes.size()) + 32, 32));
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// A stereo 16-bit tool: the left channel a 1 kHz tone, the right a frame counter from 1.
class ToneTool : public sound_test::SourceTool {
 public:
  ToneTool() { m_stOutputFormat = {1, 1, 2, 32000}; }
  static int16_t Tone(uint32_t n) {
    return static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 1000.0 * n / 32000.0)));
  }
  static int16_t Counter(uint32_t n) { return static_cast<int16_t>(static_cast<uint16_t>(n + 1)); }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    int16_t* out = static_cast<int16_t*>(b->pData);
    for (uint32_t i = 0; i < b->ulNbSamples; ++i, ++frame) {
      out[i * 2] = Tone(frame);
      out[i * 2 + 1] = Counter(frame);
    }
    *produced = b->ulNbSamples;
    return SND_TOOL_OK;
  }
  uint32_t frame = 0;
};

// A started output stage: the manager, the renderer and the sample layer, with AX under the manual
// sink and the tool thread's passes run by the test.
class StartedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    AXHostUseManualSink(true);
    AXHostSetVoiceCount(0);
    // The tests follow the samples through full scale: the host's limiter would lower them.
    AXHostSetLimiter(false);
    SND_HostUseManualToolThread(true);
    SCSetSoundModeForTesting(1);
    ASSERT_TRUE(SndManager::Instance()->Init({1, 1, 2, 32000}, nullptr));
    renderer = RWii::Instance();
    ASSERT_NE(renderer, nullptr);
  }
  void TearDown() override {
    SndManager::DestroyInstance();
    AXHostTakeCapture();
    AXHostSetLimiter(true);
    SCResetForTesting();
    Rulo::Private::SetWiimoteSpeakerLookup(nullptr);
  }
  // One video retrace's worth: a pass of the tool thread, then 5 or 6 AX frames (533 samples at 60 Hz).
  void Retrace() {
    SND_HostRunToolPass();
    AXHostRunFrames((retraces++ % 2) == 0 ? 5 : 6);
  }
  RWii* renderer = nullptr;
  uint32_t retraces = 0;
};

}  // namespace output_test
