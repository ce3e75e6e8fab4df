// The renderer: its input tool and formats, the Multiple loops, the pull's handling of tool results,
// the platform's answers, audio modes by console sound mode, and the conversion of sample resources.
#include "sound/engine/output/RWii.h"

#include <gtest/gtest.h>

#include <vector>

#include "output_fixture.h"
#include "sound/engine/output/NVoice.h"
#include "tests/sound/engine/source_tool.h"

namespace {

using output_test::SampleFile;
using output_test::StartedOutput;

// A tool that answers one pull with a scripted result after writing `frames` frames of 0x1234.
class ResultTool : public sound_test::SourceTool {
 public:
  // The channel count is the one part of the format a test can vary, so a one-channel tool differs
  // from the two-channel default in nothing else.
  ResultTool(int32_t result, uint32_t frames, uint32_t channels = 2) : result_(result), frames_(frames) {
    m_stOutputFormat = {1, 1, channels, 32000};
  }
  // The whole buffer is written, not just the part reported: words past frames_ get 0x0777, so a
  // renderer that plays beyond the reported count is caught by value. With 512 frames asked, two
  // channels and frames_ at 100, the first 200 words hold 0x1234 and the other 824 hold 0x0777.
  // The count is reported whatever the result code says.
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    int16_t* out = static_cast<int16_t*>(b->pData);
    const uint32_t ch = m_stOutputFormat.ulNbChannels;
    for (uint32_t i = 0; i < b->ulNbSamples * ch; ++i) out[i] = i < frames_ * ch ? 0x1234 : 0x0777;
    *produced = frames_;
    return result_;
  }
  int32_t result_;
  uint32_t frames_;
};

class Renderer : public StartedOutput {
 protected:
  // The base goes first because it starts the stage and sets renderer; once the mixer is gone,
  // slot 0 is free for a test's own tool.
  void SetUp() override {
    StartedOutput::SetUp();
    // The manager's master mixer is the renderer's child; these tests attach their own.
    renderer->RemoveChild(0);
  }
};

// The renderer holds a single child, at index 0. GetChild is read again after a refused add or
// change, because a refusal must leave the current tool in place.
TEST_F(Renderer, OneInputToolAndItsFormat) {
  ResultTool a(SND_TOOL_OK, 512);
  ResultTool b(SND_TOOL_OK, 512);
  ResultTool mono(SND_TOOL_OK, 512, 1);
  EXPECT_EQ(renderer->AddChild(&a), 0);
  EXPECT_EQ(renderer->AddChild(&b), -1);
  EXPECT_EQ(renderer->GetChild(), &a);
  // mono matches a and b in everything but its channel count, so the format is what gets it
  // refused; b, with the same format as a, is accepted in the same slot below.
  EXPECT_FALSE(renderer->ChangeChild(&mono, 0));
  EXPECT_EQ(renderer->GetChild(), &a);
  EXPECT_FALSE(renderer->RemoveChild(3));
  EXPECT_TRUE(renderer->ChangeChild(&b, 0));
  EXPECT_EQ(renderer->GetChild(), &b);
  EXPECT_TRUE(renderer->RemoveChild(0));
  EXPECT_FALSE(renderer->RemoveChild(0));
}

TEST_F(Renderer, OutputFormats) {
  // Three channels and sample type 2 are each refused with the other values valid. A refusal must
  // keep the format given to Init, so the frame size stays at two channels of 16 bits, 4 bytes.
  EXPECT_FALSE(renderer->SetOutputFormat({1, 1, 3, 32000}));
  EXPECT_FALSE(renderer->SetOutputFormat({2, 1, 2, 32000}));
  EXPECT_EQ(renderer->GetBytesPerFrame(), 4u);
  EXPECT_TRUE(renderer->SetOutputFormat({3, 1, 1, 32000}));
  EXPECT_EQ(renderer->GetBytesPerFrame(), 2u);
  // The check for a stream tool's input is separate from the output format: it takes 48,000 Hz,
  // and it refuses sample type 3, which SetOutputFormat has just accepted.
  EXPECT_TRUE(renderer->IsInputFormatValidHardwareStreamTool({1, 1, 2, 48000}));
  EXPECT_FALSE(renderer->IsInputFormatValidHardwareStreamTool({3, 1, 2, 32000}));
}

struct PullCase {
  int32_t result;
  uint32_t frames;
  uint32_t heard;  // frames of the tool's data in each half
};

class Pull : public Renderer, public ::testing::WithParamInterface<PullCase> {};

// The tool hands over interleaved frames, while GetData leaves 512 left samples followed by 512
// right ones. For SND_TOOL_END with 100 frames, words 0 to 99 and 512 to 611 must be 0x1234 and
// the rest of each half 0, not the tool's 0x0777 filler. For SND_TOOL_DONE the result code
// outweighs the 512 frames reported, and both halves are silent.
TEST_P(Pull, ResultDecidesWhatIsHeard) {
  const PullCase c = GetParam();
  ResultTool tool(c.result, c.frames);
  ASSERT_EQ(renderer->AddChild(&tool), 0);
  // The 0x5555 fill makes a word that GetData leaves unwritten differ from both data and silence.
  std::vector<int16_t> out(1024, 0x5555);
  renderer->GetData(out.data(), 512);
  for (uint32_t i = 0; i < 512; ++i) {
    const int16_t want = i < c.heard ? 0x1234 : 0;
    ASSERT_EQ(out[i], want) << "left " << i;
    ASSERT_EQ(out[512 + i], want) << "right " << i;
  }
  // The tool is local to the test, so it must leave the renderer before it goes out of scope.
  renderer->RemoveChild(0);
}

// A failure (-1) or an unknown code is silence: the console left the last block in place and played it
// again.
INSTANTIATE_TEST_SUITE_P(Results, Pull,
                         ::testing::Values(PullCase{SND_TOOL_OK, 512, 512}, PullCase{SND_TOOL_END, 100, 100},
                                           PullCase{SND_TOOL_NOT_READY, 300, 300}, PullCase{SND_TOOL_DONE, 512, 0},
                                           PullCase{SND_TOOL_PAUSED, 512, 0}, PullCase{SND_TOOL_SILENCE, 512, 0},
                                           PullCase{SND_TOOL_FAILED, 512, 0}, PullCase{SND_TOOL_END_NO_DATA, 512, 0}));

TEST_F(Renderer, NoChildIsSilence) {
  std::vector<int16_t> out(1024, 0x5555);
  renderer->GetData(out.data(), 512);
  for (int16_t v : out) ASSERT_EQ(v, 0);
}

// Records the single-form calls of the Multiple loops.
class CountingRenderer : public RWii {
 public:
  // ulReserved serves as the voice's number and the handle is that number plus 100. Number 2 is
  // refused, yet its handle is written all the same, so a cleanup that wrongly included the failed
  // voice would show up as 102 in stops.
  bool CreateHardwareVoice(const _sHardwareVoiceParam* p, void** handle) override {
    calls.push_back(static_cast<int32_t>(p->ulReserved));
    *handle = reinterpret_cast<void*>(static_cast<intptr_t>(p->ulReserved + 100));
    return p->ulReserved != 2;
  }
  void Stop(void** handle) override { stops.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(*handle))); }
  // Calls are logged by handle before the answer is given, so a refused call is in the list too. A
  // parameter block with ulReserved at 0 is the one refused.
  bool SetParam(void** handle, const _sHardwareVoiceAudioParam* p) override {
    calls.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(*handle)));
    return p->ulReserved != 0;
  }
  std::vector<int32_t> calls;
  std::vector<int32_t> stops;
};

// Voices 0 and 1 are made, 2 is refused and 3 must not be tried. The two that exist are then
// stopped in reverse order, 101 before 100, so a failed call leaves no voice of the group behind.
TEST_F(Renderer, MultipleCreateStopsTheMadeVoicesNewestFirst) {
  CountingRenderer r;
  const _sHardwareVoiceParam params[4] = {{0}, {1}, {2}, {3}};
  void* handles[4] = {};
  EXPECT_FALSE(r.MultipleCreateHardwareVoice(4, params, handles));
  EXPECT_EQ(r.calls, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(r.stops, (std::vector<int32_t>{101, 100}));
}

// The loop runs from the last entry to the first: 13 and 12 accept, 11 meets the zero in params[1]
// and refuses, and 10 is not reached. Unlike creation there is no undo, so 13 and 12 keep their
// new parameters.
TEST_F(Renderer, MultipleSetParamWalksBackAndStopsAtTheFirstRefusal) {
  CountingRenderer r;
  const _sHardwareVoiceAudioParam params[4] = {{1}, {0}, {1}, {1}};
  void* handles[4] = {reinterpret_cast<void*>(10), reinterpret_cast<void*>(11), reinterpret_cast<void*>(12),
                      reinterpret_cast<void*>(13)};
  EXPECT_FALSE(r.MultipleSetParam(4, handles, params));
  EXPECT_EQ(r.calls, (std::vector<int32_t>{13, 12, 11}));
}

TEST_F(Renderer, PlatformAnswers) {
  EXPECT_FLOAT_EQ(renderer->GetLatency(), -0.024f);
  EXPECT_EQ(renderer->GetMaxAudibleVoices(), 32u);
  // DSP-ADPCM needs one hardware voice for each channel, while IMA takes one voice for both
  // channels. A type the renderer doesn't know needs 0.
  EXPECT_EQ(renderer->GetNbRequiredHardwareVoices(2, SND_eTypeZipDspAdpcm), 2u);
  EXPECT_EQ(renderer->GetNbRequiredHardwareVoices(2, SND_eTypeZipIma), 1u);
  EXPECT_EQ(renderer->GetNbRequiredHardwareVoices(1, static_cast<_SND_tdeTypeZip>(5)), 0u);
  EXPECT_EQ(renderer->GetSpeakerBusAngle(static_cast<_tdeSpeaker>(2)), SND_eAngle45);
  EXPECT_EQ(renderer->GetSpeakerBusAngle(static_cast<_tdeSpeaker>(4)), SND_eAngle135);
  EXPECT_EQ(renderer->GetSpeakerBusAngle(SND_eSpeakerNone), SND_eAngle0);
  EXPECT_TRUE(renderer->PostInitEngineConf());
  // No MIDI banks: the conversion is refused, the unload does nothing.
  EXPECT_FALSE(renderer->ConvertMidiBank(nullptr, nullptr, 0));
  renderer->UnLoadMidiBank(nullptr);
  const _tdstHwModuleInfo* info = nullptr;
  uint32_t count = 0;
  renderer->GetHardwareModuleInfo(&info, &count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(info->ulNbVoices, 32u);
}

// The voices are only flagged as used, with nothing playing on them, which is enough for the
// search to find none free and return -1.
TEST_F(Renderer, The33rdSampleVoiceIsRefused) {
  for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) SND_GetSampleVoice(static_cast<int32_t>(i))->SetUsedFlag(1);
  ResultTool tool(SND_TOOL_OK, 512, 1);
  EXPECT_EQ(renderer->GetNewHardwareStreamTool(&tool, nullptr, 0, 0, SND_tdstHwVoiceParam{}), -1);
  // The flags are cleared before the second request, so that its -2 comes from the sample type and
  // not from a lack of voices.
  for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) SND_GetSampleVoice(static_cast<int32_t>(i))->SetUsedFlag(0);
  ResultTool wrong(SND_TOOL_OK, 512, 2);
  wrong.m_stOutputFormat.eSampleType = 3;
  EXPECT_EQ(renderer->GetNewHardwareStreamTool(&wrong, nullptr, 0, 0, SND_tdstHwVoiceParam{}), -2);
}

// Each tool gets the lowest free voice number as its handle, so three requests on an idle stage
// give 0, 1 and 2. The one in the middle is stopped, to show that its neighbours on both sides
// keep their owners.
TEST_F(Renderer, StopOfAStreamToolRemovesOnlyItsVoice) {
  ResultTool a(SND_TOOL_OK, 512, 1), b(SND_TOOL_OK, 512, 1), c(SND_TOOL_OK, 512, 2);
  const int32_t ha = renderer->GetNewHardwareStreamTool(&a, nullptr, 0, 0, SND_tdstHwVoiceParam{});
  const int32_t hb = renderer->GetNewHardwareStreamTool(&b, nullptr, 0, 0, SND_tdstHwVoiceParam{});
  const int32_t hc = renderer->GetNewHardwareStreamTool(&c, nullptr, 0, 0, SND_tdstHwVoiceParam{});
  ASSERT_EQ(ha, 0);
  ASSERT_EQ(hb, 1);
  ASSERT_EQ(hc, 2);
  // A handle is the voice number itself carried in a pointer, and Stop takes the address of that
  // pointer. Handle 0 is therefore a null pointer value and still a valid voice.
  void* h = reinterpret_cast<void*>(static_cast<intptr_t>(hb));
  renderer->Stop(&h);
  EXPECT_EQ(renderer->GetNbHardwareStreamVoices(), 2u);
  EXPECT_NE(SND_GetSampleVoice(ha)->GetOwner(), nullptr);
  EXPECT_EQ(SND_GetSampleVoice(hb)->GetOwner(), nullptr);
  EXPECT_NE(SND_GetSampleVoice(hc)->GetOwner(), nullptr);
  // A two-channel ring plays its halves in step: each AX voice loops over its own 8 KB.
  const AXVPB* left = SND_GetSampleVoice(hc)->GetAxVoice(0);
  const AXVPB* right = SND_GetSampleVoice(hc)->GetAxVoice(1);
  ASSERT_NE(right, nullptr);
  // These addresses count 16-bit samples, so a distance of 4,096 is 8,192 bytes. The end address
  // names the last sample played, which makes the span from loop start to end 4,095.
  EXPECT_EQ(right->addr.loopAddress - left->addr.loopAddress, 4096u);
  EXPECT_EQ(left->addr.endAddress - left->addr.loopAddress, 4095u);
  EXPECT_EQ(right->addr.endAddress - right->addr.loopAddress, 4095u);
  // Handles of a now free voice number are not reused until asked again.
  EXPECT_EQ(lGetNextAvailableVoiceIndex(), hb);
}

TEST_F(Renderer, PausingARingVoicePausesItsTool) {
  ResultTool a(SND_TOOL_OK, 512, 1);
  const int32_t handle = renderer->GetNewHardwareStreamTool(&a, nullptr, 0, 0, SND_tdstHwVoiceParam{});
  ASSERT_GE(handle, 0);
  void* h = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  // The ring voice gets a few retraces of tool passes and AX frames first, so that the pause meets
  // a voice already in play.
  for (int r = 0; r < 4; ++r) Retrace();
  ASSERT_TRUE(renderer->TestIsPlaying(&h));
  renderer->Pause(h);
  EXPECT_EQ(a.m_eState, CTool::ePaused);
  // A paused voice must go on answering as playing while time passes, or it would be taken for one
  // that had ended. Resume then finds the same handle still good.
  for (int r = 0; r < 4; ++r) Retrace();
  EXPECT_TRUE(renderer->TestIsPlaying(&h));  // the console stopped it here
  renderer->Resume(h);
  EXPECT_EQ(a.m_eState, CTool::eRunning);
  renderer->Stop(&h);
}

// ---- Audio modes by the console's sound mode -------------------------------------------------------

struct ModeCase {
  // The raw console setting handed to SCSetSoundModeForTesting; the other fields are what the
  // renderer must answer for it.
  uint8_t console;
  _SND_tdeAudioMode hardware;
  _SND_tdeAudioMode software;
  uint32_t axMode;
  _tdePositionFormat format;
};

class Modes : public ::testing::TestWithParam<ModeCase> {
 protected:
  // The console setting outlives a test, so it is put back here for whatever runs next.
  void TearDown() override { SCResetForTesting(); }
};

TEST_P(Modes, ConsoleSoundModeChoosesTheModes) {
  const ModeCase c = GetParam();
  AXHostUseManualSink(true);
  SCSetSoundModeForTesting(c.console);
  // AX is put in stereo before the renderer exists, so the DPL2 mode expected for console setting
  // 2 has to come from the renderer and can't be left over from an earlier case.
  AXSetMode(AX_MODE_STEREO);
  RWii r;
  EXPECT_EQ(r.GetHardwareAudioMode(), c.hardware);
  EXPECT_EQ(r.GetSoftwareAudioMode(), c.software);
  EXPECT_EQ(AXGetMode(), c.axMode);
  EXPECT_EQ(r.GetPositionFormatForRenderer(), c.format);
  // Mono is supported only under console setting 0, even though the modes chosen there are stereo.
  // This query is what tells settings 0 and 1 apart, since their rows in the table are otherwise
  // equal.
  EXPECT_EQ(r.IsHardwareAudioModeSupported(SND_eAudioModeMono), c.console == 0);
  EXPECT_FALSE(r.IsHardwareAudioModeSupported(static_cast<_SND_tdeAudioMode>(2)));
}

INSTANTIATE_TEST_SUITE_P(
    Console, Modes,
    ::testing::Values(ModeCase{0, SND_eAudioModeStereo, SND_eAudioModeStereo, AX_MODE_STEREO, SND_ePositionPan},
                      ModeCase{1, SND_eAudioModeStereo, SND_eAudioModeStereo, AX_MODE_STEREO, SND_ePositionPan},
                      ModeCase{2, SND_eAudioModeSurround, SND_eAudioModeSurround, AX_MODE_DPL2,
                               SND_ePositionPanDolby}));

// ---- Sample resources ------------------------------------------------------------------------------

SampleFile SoftwareSample(uint32_t codec, uint32_t channels, uint32_t attackBytes, uint32_t rate) {
  SampleFile f;
  // Offsets are byte positions in the 128-byte head, and Set stores each value as a big-endian
  // 32-bit word.
  f.Set(4, 1);
  f.Set(28, 0x30000002u);
  f.Set(48, 1);
  f.Set(68, channels);
  f.Set(76, rate);
  // 777 is a marker: it matches no length that could be worked out from attackBytes, so a test can
  // see which of the two words the attack length was taken from.
  f.Set(84, 777);
  f.Set(88, attackBytes);
  f.Set(100, codec);
  return f;
}

TEST(SampleResource, ConversionOfTheFileHead) {
  RWii r;
  struct Case {
    SampleFile file;
    uint32_t attackLength;
    int32_t pitch;
  };
  // For codec 1 the attack length is bytes over frame size: 2,000 bytes are 1,000 mono or 500
  // stereo frames of 16 bits. For codec 3 it is read from the word at offset 84, hence 777. The
  // pitch is the rate over 32,000 Hz in 16.16 fixed point: 48,000 gives 1.5, or 98,304, and 16,000
  // gives 0.5, or 32,768.
  const Case cases[] = {
      {SoftwareSample(1, 1, 2000, 32000), 1000, 65536},
      {SoftwareSample(1, 2, 2000, 48000), 500, 98304},
      {SoftwareSample(3, 1, 2000, 16000), 777, 32768},
  };
  for (const Case& c : cases) {
    _tdstSampleResourceMem m;
    // These codecs have no channel headers to read, so the load must succeed from the head alone,
    // with a null data part of size 0.
    ASSERT_TRUE(r.LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(c.file.head), &m, nullptr,
                                     nullptr, 0));
    EXPECT_EQ(m.ulAttackLength, c.attackLength);
    EXPECT_EQ(m.rPitchRatio, c.pitch);
    EXPECT_EQ(m.aulSourceFormat[7], 2000u);
  }
}

TEST(SampleResource, DspAdpcmTotalSizeCountsEveryChannel) {
  RWii r;
  SampleFile f;
  f.Set(4, 1);
  f.Set(68, 2);
  f.Set(76, 32000);
  f.Set(84, 28000);
  std::vector<uint8_t> data(128, 0);
  // Each channel's header gives its end in nibbles. 2,000 frames of 16 nibbles are 16,000 bytes,
  // so the two channels together make the 32,000 expected below; 28,000 samples are the same 2,000
  // frames at 14 samples each.
  output_test::PutBE32(data.data() + 8, 2000 * 16);
  output_test::PutBE32(data.data() + 64 + 8, 2000 * 16);
  _tdstSampleResourceMem m;
  ASSERT_TRUE(r.LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(f.head), &m, nullptr,
                                   reinterpret_cast<char*>(data.data()), 128));
  // The codec word at offset 100 was left at 0, which the conversion reads as DSP-ADPCM.
  EXPECT_EQ(m.eCodec, SND_eTypeZipDspAdpcm);
  EXPECT_EQ(m.aulSourceFormat[7], 32000u);
  EXPECT_EQ(m.pDspHeader[1], m.pDspHeader[0] + 64);
  r.UnLoadSampleResource(&m);
  EXPECT_EQ(m.pDspHeader[0], nullptr);
}

TEST(SampleResource, CountsThatDoNotFitAreRefused) {
  RWii r;
  std::vector<uint8_t> data(64, 0);
  struct Case {
    uint32_t offset;
    uint32_t value;
  };
  // Three channels, no rate, headers past the data, an end past the frames.
  const Case cases[] = {{68, 3}, {76, 0}, {120, 40}, {84, 1}};
  for (const Case& c : cases) {
    SampleFile f;
    f.Set(4, 1);
    f.Set(68, 1);
    f.Set(76, 32000);
    f.Set(84, 14000);
    output_test::PutBE32(data.data() + 8, 1000 * 16);
    // One word is spoiled last, over values that agree with each other: 14,000 samples are 1,000
    // frames of 14, and the header ends at 1,000 times 16 nibbles. With 40 at offset 120 the
    // 64-byte header would run to byte 104 of 64. With one sample at offset 84 there is a single
    // frame, far short of the header's 16,000 nibbles.
    f.Set(c.offset, c.value);
    _tdstSampleResourceMem m;
    EXPECT_FALSE(r.LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(f.head), &m, nullptr,
                                      reinterpret_cast<char*>(data.data()), 64))
        << "word " << c.offset;
  }
}

}  // namespace
