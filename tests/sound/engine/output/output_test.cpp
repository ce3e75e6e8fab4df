// The output stage under the manual AX sink: the software mix through the tool thread and the output
// rings, DSP-ADPCM sample voices, a hardware stream tool that stops at its end mark, a sample routed to
// one remote's speaker, and the output stream voices rebuilt after the library took one away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "output_fixture.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"
#include "platform/os/os_thread.h"
#include "platform/vi/vi.h"
#include "sound/engine/output/NVoice.h"
#include "tests/sound/engine/source_tool.h"

namespace {

using output_test::StartedOutput;
using output_test::ToneTool;

class OutputStage : public StartedOutput {};

// The first frame of the capture that carries the tone tool's counter.
size_t FirstToneFrame(const std::vector<int16_t>& out) {
  // The counter on the right channel starts at 1, so zeros there are the silence before the tool's
  // first frame. With no tone at all the word count is returned, which is past the last frame and
  // fails the caller's limit.
  for (size_t i = 0; i < out.size() / 2; ++i)
    if (out[i * 2 + 1] != 0) return i;
  return out.size();
}

TEST_F(OutputStage, TenSecondsOfToneThroughTheToolThreadHaveNoGapOrRepeat) {
  ToneTool tone;
  ASSERT_NE(SndManager::Instance()->GetMasterMixer()->AddChild(&tone), -1);
  std::vector<int16_t> out;
  // The capture is interleaved stereo, so half its size is the frame count. The 8,192 extra frames
  // leave room for the silence at the start, so the comparison below stays inside the capture.
  while (out.size() / 2 < 10 * 32000 + 8192) {
    Retrace();
    const std::vector<int16_t> part = AXHostTakeCapture();
    out.insert(out.end(), part.begin(), part.end());
  }
  const size_t first = FirstToneFrame(out);
  // The writer starts a ring ahead of the player: the first block is heard after 96 ms at most.
  ASSERT_LE(first, 3072u);
  // A lost or repeated block would shift the counter from that frame on. The counter is 16 bits
  // and wraps about every two seconds, in the captured data and in the expected value alike.
  for (size_t n = 0; n < 10 * 32000; ++n) {
    const size_t i = first + n;
    ASSERT_EQ(out[i * 2 + 1], ToneTool::Counter(static_cast<uint32_t>(n))) << "frame " << n;
    ASSERT_EQ(out[i * 2], ToneTool::Tone(static_cast<uint32_t>(n))) << "frame " << n;
  }
  // After every pass the writer is 4,096 to 6,144 bytes ahead of the player, in whole blocks.
  for (int k = 0; k < 20; ++k) {
    // Retrace ends with AX frames that move the player on, so a further tool pass is run to
    // measure the lead just after writing.
    Retrace();
    SND_HostRunToolPass();
    // Adding the ring size keeps the unsigned difference from going below zero when the writer has
    // wrapped: with the writer at 1,024 and the player at 3,072, (1,024 + 6,144 - 3,072) % 6,144
    // is 4,096. Equal offsets give 0, which here means a full ring ahead and is counted as 6,144.
    const uint32_t ahead = (SND_HostGetWriteOffset() + 6144 - SND_HostGetPlayerOffset()) % 6144;
    EXPECT_GE(ahead == 0 ? 6144u : ahead, 4096u);
    EXPECT_EQ(SND_HostGetWriteOffset() % 1024u, 0u);
  }
  // The tone tool is local, so the mixer must let go of it before the test returns.
  SndManager::Instance()->GetMasterMixer()->RemoveChild(1);
}

// Everything is zero except a pitch of 1.0 in 16.16 fixed point and a centred pan. The tests that
// compare samples rely on this pan passing the decoded values to both sides unchanged.
SND_tdstHwVoiceParam CentreParam() {
  SND_tdstHwVoiceParam p;
  std::memset(&p, 0, sizeof(p));
  p.rPitch = 0x10000;
  p.ucPan = 64;
  return p;
}

std::vector<int16_t> Sine(uint32_t count, double hz, double rate, double amplitude) {
  std::vector<int16_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
  return v;
}

// Keeps the low 32 bits of a host address, the width in which AX voice addresses are held.
uint32_t Physical(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A DSP-ADPCM sample loaded through the renderer, its frames in the sound heap.
struct LoadedSample {
  output_test::DspEncoded encoded;
  _tdstSampleResourceMem mem;
  uint8_t* data = nullptr;
  // The headers and the encoded frames are two separate heap blocks. The load is given only the
  // headers; the frames are attached to mem afterwards, as a sound object loaded apart from its
  // resource would be.
  LoadedSample(RWii* renderer, const std::vector<int16_t>& pcm, uint32_t rate, uint32_t remoteFlag = 0) {
    encoded = output_test::EncodeDsp(pcm);
    output_test::SampleFile f =
        output_test::DspSampleFile(encoded, static_cast<uint32_t>(pcm.size()), rate, remoteFlag);
    data = output_test::BankCopy(f.data);
    EXPECT_TRUE(renderer->LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(f.head), &mem, nullptr,
                                             reinterpret_cast<char*>(data), static_cast<uint32_t>(f.data.size())));
    mem.pSoundData = output_test::BankCopy(encoded.bytes);
  }
  // Both blocks belong to this object, so copying it would free them twice. pSoundData must hold
  // the original pointer again by this point, and voices reading the frames must have finished.
  ~LoadedSample() {
    RuloExt::Memory::Free(data, 32);
    RuloExt::Memory::Free(const_cast<uint8_t*>(mem.pSoundData), 32);
  }
};

TEST_F(OutputStage, DspAdpcmSampleAt48kHzEndsOnTheZeroLoopBuffer) {
  const std::vector<int16_t> pcm = Sine(7000, 440.0, 48000.0, 8000.0);
  LoadedSample s(renderer, pcm, 48000);
  EXPECT_EQ(s.mem.rPitchRatio, 98304);
  const SND_tdstHwVoiceParam param = CentreParam();
  const int32_t i = SND_fn_lPlaySample(&s.mem, &param, SND_ePositionPan, 0);
  ASSERT_GE(i, 0);
  const AXVPB* ax = SND_GetSampleVoice(i)->GetAxVoice(0);
  // DSP-ADPCM addresses count nibbles, so the byte address is doubled; the 2 added skips the
  // header byte that opens a frame.
  EXPECT_EQ(ax->addr.loopAddress, Physical(SND_GetZeroMemoryLoopBuffer()) * 2 + 2);
  // 48,000 Hz on the 32,000 Hz output is a ratio of 1.5, held as 1 in the high word and 0x8000 as
  // the fraction.
  EXPECT_EQ(ax->src.ratioHi, 1);
  EXPECT_EQ(ax->src.ratioLo, 0x8000);
  // 7,000 samples at 1.5 input samples per output sample last 4,667 output samples, 49 frames.
  uint32_t lastPlayingFrame = 0;
  // AX runs one frame of 96 samples at a time, to find the frame in which the voice ends. 4,667
  // samples are 48.6 frames, so the last one playing is around index 48, and the limits allow one
  // either way.
  for (uint32_t f = 0; f < 60; ++f) {
    AXHostRunFrames(1);
    if (SND_fn_bTestIsPlayingSample(i)) lastPlayingFrame = f;
  }
  EXPECT_GE(lastPlayingFrame, 47u);
  EXPECT_LE(lastPlayingFrame, 49u);
  // A sample that runs out gives its voice back without a call to stop it.
  EXPECT_FALSE(SND_GetSampleVoice(i)->IsInUsedByManager());
  const std::vector<int16_t> out = AXHostTakeCapture();
  ASSERT_EQ(out.size(), 60u * 96 * 2);
  // Only even outputs are compared: at a ratio of 1.5 they land exactly on an input sample (output
  // 2 on input 3, output 4 on input 6), while odd ones fall between two inputs and are
  // interpolated. The bound keeps clear of the last samples, where the end is mixed in.
  for (uint32_t k = 0; k + 2 < 4666; k += 2) {
    ASSERT_EQ(out[k * 2], s.encoded.decoded[k * 3 / 2]) << "output " << k;
    ASSERT_EQ(out[k * 2 + 1], s.encoded.decoded[k * 3 / 2]) << "output " << k;
  }
  // Output 4,668 would need input 7,002, past the last of the 7,000 samples, so from here on only
  // the zero loop buffer is heard.
  for (uint32_t k = 4668; k < out.size() / 2; ++k) ASSERT_EQ(out[k * 2], 0) << "output " << k;
}

TEST_F(OutputStage, SampleWhoseSoundDataIsNotLoadedIsRefused) {
  LoadedSample s(renderer, Sine(1400, 440.0, 32000.0, 8000.0), 32000);
  // The pointer is kept aside because the destructor of s frees whatever pSoundData holds.
  const uint8_t* frames = s.mem.pSoundData;
  s.mem.pSoundData = nullptr;  // the registry has no such object loaded
  const SND_tdstHwVoiceParam param = CentreParam();
  EXPECT_EQ(SND_fn_lPlaySample(&s.mem, &param, SND_ePositionPan, 0), -1);
  // Voice 0 is still the next one free, so the refused play didn't hold on to a voice.
  EXPECT_EQ(lGetNextAvailableVoiceIndex(), 0);
  EXPECT_EQ(RWii::Instance()->Play(nullptr, &param, 0, 0), -1);
  s.mem.pSoundData = frames;
}

// A mono 16-bit tool that gives `samples` samples of a known sequence, then the end.
class CountedStream : public sound_test::SourceTool {
 public:
  // samples counts frames, and remaining_ is in bytes: 9,000 frames of two channels are 36,000
  // bytes.
  explicit CountedStream(uint32_t samples, uint32_t channels = 1) : remaining_(samples * 2 * channels) {
    m_stOutputFormat = {1, 1, channels, 32000};
  }
  // Sample n of the interleaved stream.
  static int16_t Sample(uint32_t n) { return static_cast<int16_t>((n % 1000) * 7 + 1); }
  // The last data comes together with SND_TOOL_END, and SND_TOOL_DONE with no bytes answers any
  // later call. A source of 10,150 mono samples holds 20,300 bytes; asked for 1,024 at a time, its
  // twentieth call gives the remaining 844 and the end.
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    if (remaining_ == 0) {
      *produced = 0;
      return SND_TOOL_DONE;
    }
    const uint32_t n = remaining_ < b->ulSize ? remaining_ : b->ulSize;
    int16_t* out = static_cast<int16_t*>(b->pData);
    // The sequence runs from 1 to 6,994 and contains no zero, so a zero in the capture can only be
    // silence. That is how the tests find where the stream begins and ends.
    for (uint32_t i = 0; i < n / 2; ++i) out[i] = Sample(next_++);
    remaining_ -= n;
    *produced = n;
    return remaining_ == 0 ? SND_TOOL_END : SND_TOOL_OK;
  }

 private:
  uint32_t remaining_;
  uint32_t next_ = 0;
};

TEST_F(OutputStage, HardwareStreamToolStopsAtItsEndMark) {
  constexpr uint32_t kSamples = 10150;  // the last block is short
  CountedStream source(kSamples);
  const SND_tdstHwVoiceParam param = CentreParam();
  const int32_t handle = renderer->GetNewHardwareStreamTool(&source, nullptr, 0, 0, param);
  ASSERT_GE(handle, 0);
  void* h = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  EXPECT_EQ(renderer->GetNbHardwareStreamVoices(), 1u);
  ASSERT_TRUE(renderer->SetParamHardwareStreamTool(h, &param));
  std::vector<int16_t> out;
  uint32_t retracesPlaying = 0;
  // The limit turns a voice that doesn't end into a failed test instead of a hang. The stream
  // lasts about a third of a second, some 20 retraces, so 120 is ample.
  for (uint32_t r = 0; r < 120 && renderer->TestIsPlaying(&h); ++r) {
    Retrace();
    ++retracesPlaying;
    const std::vector<int16_t> part = AXHostTakeCapture();
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_FALSE(renderer->TestIsPlaying(&h));
  EXPECT_LT(retracesPlaying, 120u);
  size_t first = 0;
  while (first < out.size() / 2 && out[first * 2] == 0) ++first;
  ASSERT_LT(first + kSamples, out.size() / 2);
  for (uint32_t n = 0; n < kSamples; ++n) {
    ASSERT_EQ(out[(first + n) * 2], CountedStream::Sample(n)) << "sample " << n;
  }
  // The voice loops over its ring, so old blocks would be heard again if it ran past the end mark.
  // Silence after the last sample shows that it doesn't.
  for (size_t k = first + kSamples; k < out.size() / 2; ++k) ASSERT_EQ(out[k * 2], 0) << "after the end, " << k;
  // Stop is called on a voice that has already ended, and must still take it out of the stream
  // voice count and free it.
  renderer->Stop(&h);
  EXPECT_EQ(renderer->GetNbHardwareStreamVoices(), 0u);
  EXPECT_FALSE(SND_GetSampleVoice(handle)->IsInUsedByManager());
}

// The lookup ignores its argument, so any sample gets the same route. Bit 2 of the mask is channel
// 2, the third remote, since channels count from 0 and the speaker file names from 1.
SND_tdfnWiimoteSpeakerRouting RouteToRemote3(void*) {
  return [](void*, void*, int32_t, uint32_t& mask) { mask = 1u << 2; };
}

// Channels 0 and 2 are both connected with their speakers on, so silence on channel 0 is the work
// of the routing and not of a missing speaker.
TEST_F(OutputStage, RemoteFlaggedSampleIsHeardInOneRemotesSpeakerFile) {
  pad_testing::UseScriptedInput();
  KPADInit();
  padhost::RemoteState connected;
  connected.connected = true;
  pad_testing::SetRemote(0, connected);
  pad_testing::SetRemote(2, connected);
  ASSERT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_NONE);
  ASSERT_EQ(WPADControlSpeaker(2, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_NONE);
  // The process id keeps test runs that share the directory from writing to each other's files.
  const std::string base = "/tmp/tavelin_output_speaker_" + std::to_string(getpid()) + ".wav";
  pad_testing::SetSpeakerWavBase(base);
  Rulo::Private::SetWiimoteSpeakerLookup(RouteToRemote3);
  // The last argument sets the remote flag in the file head, which is what sends this sample to
  // the speaker route.
  LoadedSample s(renderer, Sine(6000, 500.0, 32000.0, 12000.0), 32000, 1);
  const SND_tdstHwVoiceParam param = CentreParam();
  const int32_t i = SND_fn_lPlaySample(&s.mem, &param, SND_ePositionPan, 0);
  ASSERT_GE(i, 0);
  EXPECT_TRUE(SND_GetSampleVoice(i)->IsWiimoteSpeakerOn());
  // Four rounds of 20 frames are 240 ms, enough for the whole sample: 6,000 samples at 32,000 Hz
  // last 187.5 ms, or 1,125 samples at the speaker's 6,000 Hz. Hence the lower limit of 1,000
  // below.
  for (int k = 0; k < 4; ++k) {
    AXHostRunFrames(20);  // 360 samples on each remote's bus
    for (int u = 0; u < 9; ++u) SND_HostRunSpeakerUpdate();
  }
  // The television hears nothing of it.
  for (int16_t v : AXHostTakeCapture()) ASSERT_EQ(v, 0);
  const std::vector<int16_t> heard = pad_testing::TakeSpeakerSamples(2);
  EXPECT_TRUE(pad_testing::TakeSpeakerSamples(0).empty());
  ASSERT_GE(heard.size(), 1000u);
  double energy = 0;
  for (int16_t v : heard) energy += double(v) * v;
  // A sine of amplitude 12,000 has a root mean square near 8,500. The limit of 3,000 leaves room
  // for resampling, encoding and the silent tail, but not for noise or near silence.
  EXPECT_GT(std::sqrt(energy / heard.size()), 3000.0);
  pad_testing::UseSettingsSpeakerWav();
  const std::string file = base.substr(0, base.size() - 4) + "-remote3.wav";
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  // A WAV header of 44 bytes, then two bytes for each sample heard.
  EXPECT_EQ(std::ftell(f), static_cast<long>(44 + heard.size() * 2));
  std::fclose(f);
  std::remove(file.c_str());
  // Remote 1 received no samples, so no file may have been made for it.
  std::FILE* other = std::fopen((base.substr(0, base.size() - 4) + "-remote1.wav").c_str(), "rb");
  EXPECT_EQ(other, nullptr);
  if (other != nullptr) std::fclose(other);
  pad_testing::UseScriptedInput();
}

// The format test leaves out DSP-ADPCM sample voices. In a test that plays only through the master
// mixer, the count is therefore that of the output stream's voices, one for each side.
uint32_t RunningPcmVoices() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
    const AXVPB* v = AXHostGetVoice(i);
    if (v->priority != AX_PRIORITY_FREE && v->state == AX_PB_STATE_RUN && v->addr.format == AX_PB_FORMAT_PCM16) ++n;
  }
  return n;
}

TEST_F(OutputStage, StolenStreamVoiceIsRebuiltOnTheNextPass) {
  ToneTool tone;
  ASSERT_NE(SndManager::Instance()->GetMasterMixer()->AddChild(&tone), -1);
  for (int r = 0; r < 30; ++r) Retrace();
  // The sound so far is thrown away, so the capture taken later holds only what was played after
  // the loss.
  AXHostTakeCapture();
  ASSERT_EQ(RunningPcmVoices(), 2u);
  AXHostTakeVoiceAway(SND_HostGetStreamAxVoice(0));
  EXPECT_EQ(SND_HostGetStreamAxVoice(0), nullptr);
  // A single pass has to notice the missing voice and make both anew. Keeping the survivor beside
  // a new partner would leave the two sides at different places in their rings.
  SND_HostRunToolPass();
  ASSERT_NE(SND_HostGetStreamAxVoice(0), nullptr);
  ASSERT_NE(SND_HostGetStreamAxVoice(1), nullptr);
  // The survivor was released: only the rebuilt pair plays the rings.
  EXPECT_EQ(RunningPcmVoices(), 2u);
  for (int r = 0; r < 30; ++r) Retrace();
  const std::vector<int16_t> out = AXHostTakeCapture();
  // The tone goes on: the counter keeps rising block after block.
  uint32_t steps = 0;
  for (size_t k = 1; k < out.size() / 2; ++k) {
    // The cast brings the sum back to 16 bits, so the step from 65,535 to 0 counts as a rise like
    // any other.
    if (static_cast<uint16_t>(out[k * 2 + 1]) == static_cast<uint16_t>(out[(k - 1) * 2 + 1] + 1)) ++steps;
  }
  // Of the pairs of neighbouring frames, at most 62 may fail to rise by one. That allows about 2
  // ms of disturbance at the change of voices, much less than one lost block of 512 frames.
  EXPECT_GT(steps, out.size() / 2 - 64);
  SndManager::Instance()->GetMasterMixer()->RemoveChild(1);
}

// The count of starts is compared with its value before the suspend, because starting the stage
// may already have added to it. Only one of the two resume calls may start the alarm again.
TEST_F(OutputStage, HomeMenuSuspendTwiceAndResumeOnceStartsTheSpeakerOnce) {
  const uint32_t before = SND_HostGetSpeakerAlarmStarts();
  SND_fn_vSuspendSample();
  SND_fn_vSuspendSample();
  SND_fn_vResumeSample();
  SND_fn_vResumeSample();
  EXPECT_EQ(SND_HostGetSpeakerAlarmStarts(), before + 1);
}

class MonoOutput : public StartedOutput {
 protected:
  // This replaces the base's SetUp instead of extending it, since the console setting must be mono
  // before Init builds the renderer and the base would set it to 1. The base's TearDown still
  // applies and undoes the settings.
  void SetUp() override {
    SCSetSoundModeForTesting(0);
    AXHostUseManualSink(true);
    SND_HostUseManualToolThread(true);
    ASSERT_TRUE(SndManager::Instance()->Init({1, 1, 2, 32000}, nullptr));
    renderer = RWii::Instance();
  }
};

TEST_F(MonoOutput, StreamVoicesAndPannedSamplesPlayBothSidesEqually) {
  for (uint32_t side = 0; side < 2; ++side) {
    const AXVPB* v = SND_HostGetStreamAxVoice(side);
    ASSERT_NE(v, nullptr);
    // Each stream voice carries one side of the mix and feeds both speakers at half of 0x7FFF, so
    // the two sides add up to the same mono signal on left and right.
    EXPECT_EQ(v->mix.vL, 0x3FFF);
    EXPECT_EQ(v->mix.vR, 0x3FFF);
  }
  LoadedSample s(renderer, Sine(2800, 440.0, 32000.0, 8000.0), 32000);
  SND_tdstHwVoiceParam param = CentreParam();
  param.ucPan = 0;  // hard left
  const int32_t i = SND_fn_lPlaySample(&s.mem, &param, SND_ePositionPan, 0);
  ASSERT_GE(i, 0);
  const AXVPB* v = SND_GetSampleVoice(i)->GetAxVoice(0);
  // Even a sample panned hard left comes out at 16,383 on both sides, because in mono the pan must
  // not make anything inaudible.
  EXPECT_EQ(v->mix.vL, 0x7FFF / 2);
  EXPECT_EQ(v->mix.vR, 0x7FFF / 2);
}

TEST_F(OutputStage, SurroundShareGoesToTheRearAndPitchIsClamped) {
  LoadedSample s(renderer, Sine(2800, 440.0, 32000.0, 8000.0), 32000);
  SND_tdstHwVoiceParam param = CentreParam();
  // A value of 128 moves the whole signal to the rear: the front volumes drop to 0 and the rear
  // ones reach full scale.
  param.ucDolby = 128;
  param.rPitch = 8 << 16;
  const int32_t i = SND_fn_lPlaySample(&s.mem, &param, SND_ePositionPanDolby, 0);
  ASSERT_GE(i, 0);
  const AXVPB* v = SND_GetSampleVoice(i)->GetAxVoice(0);
  EXPECT_EQ(v->mix.vL, 0);
  EXPECT_EQ(v->mix.vR, 0);
  EXPECT_EQ(v->mix.vRearL, 0x7FFF);
  EXPECT_EQ(v->mix.vRearR, 0x7FFF);
  // The sample's own rate adds no factor at 32,000 Hz, so the ratio asked for is 8.0; it is held
  // at 4.0, which is 0x40000 in 16.16.
  EXPECT_EQ((uint32_t{v->src.ratioHi} << 16) | v->src.ratioLo, 0x40000u);
  // Obstruction closes the low-pass filter down to 3 Hz.
  param.stOccObst.obstruction = 1.0f;
  AXHostRunFrames(3);
  ASSERT_TRUE(SND_fn_bSetParamSample(i, &param, SND_ePositionPanDolby));
  uint16_t a0 = 0, b0 = 0;
  // The expected coefficients are asked from AX for 3 Hz, so the test depends on the cutoff chosen
  // and not on the filter's formula.
  AXGetLpfCoefs(3, &a0, &b0);
  EXPECT_EQ(v->lpf.on, 1);
  EXPECT_EQ(v->lpf.a0, a0);
  EXPECT_EQ(v->lpf.b0, b0);
}

TEST_F(OutputStage, StereoStreamToolPlaysBothHalvesInStepAndStopsAtItsEnd) {
  constexpr uint32_t kFrames = 9000;
  CountedStream source(kFrames, 2);
  SND_tdstHwVoiceParam param = CentreParam();
  const int32_t handle = renderer->GetNewHardwareStreamTool(&source, nullptr, 0, 0, param);
  ASSERT_GE(handle, 0);
  void* h = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  ASSERT_TRUE(renderer->SetParamHardwareStreamTool(h, &param));
  std::vector<int16_t> out;
  uint32_t r = 0;
  for (; r < 120 && renderer->TestIsPlaying(&h); ++r) {
    // A retrace adds 480 or 576 frames to the capture, so two in a row are 1,056. The limit of
    // 1,100 frames after the stream's end therefore has no room for a third.
    Retrace();
    const std::vector<int16_t> part = AXHostTakeCapture();
    out.insert(out.end(), part.begin(), part.end());
  }
  size_t first = 0;
  while (first < out.size() / 2 && out[first * 2] == 0) ++first;
  // Checked before the loop, which reads kFrames frames from first without testing the size again.
  ASSERT_LT(first + kFrames, out.size() / 2);
  // The end is seen within a retrace or two of being played: positions count the ring's interleaved
  // bytes (measured in one channel's bytes, the end was seen up to half a ring late).
  EXPECT_LT(out.size() / 2 - (first + kFrames), 1100u);
  // The source counts interleaved samples, so frame n holds sample 2n on the left and 2n + 1 on
  // the right. Halves that ran out of step would break the pairing.
  for (uint32_t n = 0; n < kFrames; ++n) {
    ASSERT_EQ(out[(first + n) * 2], CountedStream::Sample(n * 2)) << "frame " << n;
    ASSERT_EQ(out[(first + n) * 2 + 1], CountedStream::Sample(n * 2 + 1)) << "frame " << n;
  }
  renderer->Stop(&h);
}

TEST_F(OutputStage, StereoDspSamplePlaysEachChannelOnItsOwnVoice) {
  constexpr uint32_t kSamples = 1400;
  const output_test::DspEncoded left = output_test::EncodeDsp(Sine(kSamples, 500.0, 32000.0, 9000.0));
  const output_test::DspEncoded right = output_test::EncodeDsp(Sine(kSamples, 1300.0, 32000.0, 6000.0));
  output_test::SampleFile f = output_test::DspSampleFile(left, kSamples, 32000);
  // The helper builds a mono file, so the channel count is raised and a second 64-byte header is
  // added. It can be a copy because both channels have the same length and coefficients; only the
  // word at offset 50, the first byte of the channel's own frames, differs.
  f.Set(68, 2);
  f.data.resize(128);
  std::memcpy(f.data.data() + 64, f.data.data(), 64);
  output_test::PutBE16(f.data.data() + 64 + 50, right.bytes[0]);
  uint8_t* data = output_test::BankCopy(f.data);
  _tdstSampleResourceMem mem;
  ASSERT_TRUE(renderer->LoadSampleResource(reinterpret_cast<const _tdstBlockResourceDisk*>(f.head), &mem, nullptr,
                                           reinterpret_cast<char*>(data), 128));
  // The channels' frames follow one another whole, left and then right, and are not interleaved.
  // The right one therefore starts left.bytes.size() bytes later, which is twice that in nibbles,
  // as checked below.
  std::vector<uint8_t> frames = left.bytes;
  frames.insert(frames.end(), right.bytes.begin(), right.bytes.end());
  mem.pSoundData = output_test::BankCopy(frames);
  const SND_tdstHwVoiceParam param = CentreParam();
  const int32_t i = SND_fn_lPlaySample(&mem, &param, SND_ePositionPan, 0);
  ASSERT_GE(i, 0);
  EXPECT_EQ(mem.ulDspDataStart[1] - mem.ulDspDataStart[0], left.bytes.size() * 2);
  // 16 frames are 1,536 output samples, enough for the 1,400 of the sample at a ratio of 1.0, so
  // it has also ended by the time it is asked.
  AXHostRunFrames(16);
  const std::vector<int16_t> out = AXHostTakeCapture();
  for (uint32_t k = 0; k < kSamples; ++k) {
    ASSERT_EQ(out[k * 2], left.decoded[k]) << "left " << k;
    ASSERT_EQ(out[k * 2 + 1], right.decoded[k]) << "right " << k;
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSample(i));

  // With the reverb send and a rear share, each voice keeps its main side and both reverb sides; neither
  // feeds aux B or the rear, and only the reverb's rear-left word stays.
  mem.bEffectSend = 1;
  SND_tdstHwVoiceParam surround = CentreParam();
  surround.ucDolby = 64;
  const int32_t j = SND_fn_lPlaySample(&mem, &surround, SND_ePositionPanDolby, 0);
  ASSERT_GE(j, 0);
  const AXPBMIX& l = SND_GetSampleVoice(j)->GetAxVoice(0)->mix;
  const AXPBMIX& r = SND_GetSampleVoice(j)->GetAxVoice(1)->mix;
  EXPECT_NE(l.vL, 0);
  EXPECT_NE(r.vR, 0);
  EXPECT_EQ(l.vR, 0);
  EXPECT_EQ(r.vL, 0);
  for (const AXPBMIX* m : {&l, &r}) {
    EXPECT_NE(m->vAuxAL, 0);
    EXPECT_NE(m->vAuxAR, 0);
    EXPECT_NE(m->vAuxARearL, 0);
    EXPECT_EQ(m->vAuxBL, 0);
    EXPECT_EQ(m->vAuxBR, 0);
    EXPECT_EQ(m->vRearL, 0);
    EXPECT_EQ(m->vRearR, 0);
    EXPECT_EQ(m->vAuxARearR, 0);
  }
  // The second play hasn't run out, so it is stopped before the memory its voices read is freed.
  SND_fn_vStopSample(j);
  RuloExt::Memory::Free(data, 32);
  RuloExt::Memory::Free(const_cast<uint8_t*>(mem.pSoundData), 32);
}

// The tool thread and AX on their own clocks (the video retrace and the host clock): the tool's output
// is pulled, written ahead of the player and played, and everything stops cleanly.
TEST(RealClocks, ToolThreadFeedsTheRingsEveryRetrace) {
  VIInit();
  // Both manual modes go off before Init, so the tool thread and AX run by themselves from the
  // start and the test only waits and looks.
  AXHostUseManualSink(false);
  SND_HostUseManualToolThread(false);
  SCSetSoundModeForTesting(1);
  ASSERT_TRUE(SndManager::Instance()->Init({1, 1, 2, 32000}, nullptr));
  ToneTool tone;
  {
    // The tool thread is already pulling from the mixer, so children may only change under the
    // tool lock. The block ends the lock at once; held any longer, it would keep the thread from
    // its passes.
    SndToolAutoLock guard;
    ASSERT_NE(SndManager::Instance()->GetMasterMixer()->AddChild(&tone), -1);
  }
  // Bounded waits for what must happen, not for how fast it happens.
  for (int i = 0; i < 1000 && tone.frame < 4 * 512; ++i) OSSleepMilliseconds(5);
  // Each wait gives up after 1,000 sleeps of 5 ms, about five seconds, and the checks below then
  // report the failure. 40 audio frames are 120 ms of sound.
  for (int i = 0; i < 1000 && SND_GetAudioFrameCount() < 40; ++i) OSSleepMilliseconds(5);
  EXPECT_GE(tone.frame, 4u * 512u);
  EXPECT_GE(SND_GetAudioFrameCount(), 40u);
  {
    // Once the removal is done under the lock, the thread can't be in the middle of a pull from
    // the tone tool, which is destroyed when the test returns.
    SndToolAutoLock guard;
    SndManager::Instance()->GetMasterMixer()->RemoveChild(1);
  }
  SndManager::DestroyInstance();
  EXPECT_FALSE(AXIsInit());
  // The manual modes come back for the tests that run the clocks by hand.
  AXHostUseManualSink(true);
  SND_HostUseManualToolThread(true);
  SCResetForTesting();
}

}  // namespace
