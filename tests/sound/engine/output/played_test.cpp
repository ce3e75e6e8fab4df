// A sample started through the play layer is heard: the play dispatch, the sound manager's tool voice
// and the master mixer, pulled by the tool thread into the rings and played by AX.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "output_fixture.h"
#include "sound/engine/play/ThemeManager.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndslots.h"
#include "tests/sound/engine/play/play_fixture.h"

namespace {

_tduRefRes Res(uint32_t id);
_SoundParam Centre();

class Played : public output_test::StartedOutput {
 protected:
  void SetUp() override {
    SndQuor::StartEngine();
    pre_initSnd();
    SndManager::InstallHooks();
    StartedOutput::SetUp();
  }
  void TearDown() override {
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) SND_fn_vStopSnd(Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i)));
    StartedOutput::TearDown();
    Rulo::Private::SetSndManagerHooks(nullptr);
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
    SndQuor::ShutDownEngine();
  }

  // Plays `key` 5 units ahead of a listener at the origin, as one voice of the virtual player on one
  // hardware stream tool with `mixed` outputs left on the master mixer, and takes what is heard until it
  // ends (at most `retraces` frames), when the voice, its stream and its mixer outputs are gone.
  void PlayPositionedOnAStream(uint32_t key, int retraces, uint32_t mixed, std::vector<int16_t>* out) {
    _MicroParam micro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    void* listener = SND_fn_hCreateMicroSxdMic(&micro);
    _SoundParam p = Centre();
    p.ulFlags = SND_C_PARAM_NO_DOPPLER;
    p.bLinkedToMicro = 1;
    p.stPos = {0.0f, 0.0f, 5.0f};
    void* slot = SND_fn_lPlaySnd(Res(key), -1, &p, 0, 0, RULOFXCHAININFO());
    ASSERT_NE(slot, SND_C_NO_HANDLE);
    SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
    EXPECT_EQ(SndManager::Instance()->GetVirtualPlayer().GetNbVoices(), 1u);
    EXPECT_EQ(SndManager::Instance()->GetMasterMixer()->m_ulNbChildren, mixed);
    EXPECT_EQ(renderer->GetNbHardwareStreamVoices(), 1u);
    for (int r = 0; r < retraces && SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()); ++r) {
      ASSERT_TRUE(SND_fn_bSetParamSnd(slot, &p, RULOFXCHAININFO()));
      Retrace();
      const std::vector<int16_t> part = AXHostTakeCapture();
      out->insert(out->end(), part.begin(), part.end());
    }
    EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
    EXPECT_EQ(SndManager::Instance()->GetVirtualPlayer().GetNbVoices(), 0u);
    if (mixed != 0) {
      EXPECT_EQ(SndManager::Instance()->GetMasterMixer()->m_ulNbChildren, 0u);
    }
    EXPECT_EQ(renderer->GetNbHardwareStreamVoices(), 0u);
    SND_fn_vDestroyMicroSxdMic(listener);
  }

  // The first stereo frame of `out` that is heard.
  static size_t FirstHeard(const std::vector<int16_t>& out) {
    size_t first = 0;
    while (first < out.size() / 2 && out[first * 2] == 0) ++first;
    return first;
  }

  // From frame `first` on, the left channel is `expected` scaled by one gain.
  static void ExpectScaledCopy(const std::vector<int16_t>& out, size_t first, const std::vector<int16_t>& expected) {
    const double gain = static_cast<double>(out[first * 2 + 2 * 22]) / expected[22];
    ASSERT_GT(gain, 0.3);
    for (size_t n = 0; n < expected.size(); ++n)
      ASSERT_NEAR(out[(first + n) * 2], expected[n] * gain, 2.0 + std::fabs(expected[n]) * 0.002) << "sample " << n;
  }
};

TEST_F(Played, PcmSampleThroughThePlayLayerReachesTheOutputAndEnds) {
  constexpr uint32_t kSamples = 16000;
  std::vector<int16_t> pcm(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) pcm[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(i * 0.07)) + 10);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x30000005u, play_test::Pcm(pcm).data(),
                                             static_cast<uint32_t>(play_test::Pcm(pcm).size())));
  const soundtool::Bytes sample = play_test::SampleResource(0x30000005u, 1, 32000, kSamples * 2);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x20000005u, sample.data(), static_cast<uint32_t>(sample.size())));
  _SoundParam p{};
  p.rPitch = 0x10000;
  p.ucPan = 64;
  p.ulFlags = SND_C_PARAM_NO_POSITION;
  p.ulRolloffId = 0xFFFFFFFFu;
  void* slot = SND_fn_lPlaySnd(Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(0x20000005u, false), -1, &p, 0,
                               0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  std::vector<int16_t> out;
  for (int r = 0; r < 60 && SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()); ++r) {
    Retrace();
    const std::vector<int16_t> part = AXHostTakeCapture();
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  for (int r = 0; r < 12; ++r) Retrace();
  const std::vector<int16_t> tail = AXHostTakeCapture();
  out.insert(out.end(), tail.begin(), tail.end());
  size_t first = 0;
  while (first < out.size() / 2 && out[first * 2] == 0) ++first;
  ASSERT_LT(first + kSamples, out.size() / 2);
  // The voice's gain is the same for every sample: the output is the sample scaled, in order.
  const double gain = static_cast<double>(out[first * 2 + 2 * 22]) / pcm[22];
  ASSERT_GT(gain, 0.3);
  for (uint32_t n = 0; n < kSamples; ++n) {
    ASSERT_NEAR(out[(first + n) * 2], pcm[n] * gain, 2.0 + std::fabs(pcm[n]) * 0.002) << "sample " << n;
  }
  for (size_t k = first + kSamples; k < out.size() / 2; ++k) ASSERT_EQ(out[k * 2], 0) << "after the end, " << k;
}

}  // namespace

// ---- Hardware voices through the virtual player ----------------------------------------------------

namespace {

// A DSP-ADPCM sample resource as the data loader keeps it, its channel header in its data part and its
// frames in sound data `data`.
soundtool::Bytes DspSampleResource(const output_test::DspEncoded& e, uint32_t samples, uint32_t data, uint32_t loop,
                                   uint32_t speaker = 7) {
  const output_test::SampleFile f = output_test::DspSampleFile(e, samples, 32000);
  soundtool::Bytes object = soundtool::ResourceObject({.kind = 1, .soundData = data, .data = f.data});
  auto put = [&](uint32_t offset, uint32_t value) { soundtool::PutBE32(object, 40 + offset, value); };
  put(48, 0);
  put(52, loop);
  put(68, 1);
  put(76, 32000);
  put(84, samples);
  put(112, speaker);
  put(120, 0);
  return object;
}

_tduRefRes Res(uint32_t id) { return Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(id, false); }

_SoundParam Centre() {
  _SoundParam p{};
  p.rPitch = 0x10000;
  p.ucPan = 64;
  p.ulFlags = SND_C_PARAM_NO_POSITION;
  p.ulRolloffId = 0xFFFFFFFFu;
  return p;
}

}  // namespace

TEST_F(Played, ADspAdpcmSamplePlaysOnAHardwareVoiceAndEnds) {
  std::vector<int16_t> pcm(2800);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(i * 0.05)));
  const output_test::DspEncoded e = output_test::EncodeDsp(pcm);
  const soundtool::Bytes data = soundtool::SoundDataObject(e.bytes);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x30000007u, data.data(), static_cast<uint32_t>(data.size())));
  const soundtool::Bytes res = DspSampleResource(e, 2800, 0x30000007u, 0);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x20000007u, res.data(), static_cast<uint32_t>(res.size())));
  _SoundParam p = Centre();
  void* slot = SND_fn_lPlaySnd(Res(0x20000007u), -1, &p, 5, 0, RULOFXCHAININFO());
  ASSERT_NE(slot, SND_C_NO_HANDLE);
  SND_fn_vSynchroSnd();  // the update starts what the virtual player holds
  ASSERT_EQ(SndManager::Instance()->GetVirtualPlayer().GetNbVoices(), 1u);
  // 2,800 samples are 29 AX frames and a bit: the centred voice gives the decoded samples on both sides.
  AXHostRunFrames(40);
  const std::vector<int16_t> out = AXHostTakeCapture();
  for (uint32_t k = 0; k < 2700; ++k) {
    ASSERT_EQ(out[k * 2], e.decoded[k]) << k;
    ASSERT_EQ(out[k * 2 + 1], e.decoded[k]) << k;
  }
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(slot, CWaveMarkerParams()));
  EXPECT_EQ(SndManager::Instance()->GetVirtualPlayer().GetNbVoices(), 0u);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

// 40 looping voices on the renderer's 32: the 8 of lowest priority wait virtual and come back when
// places free up; a voice that does not loop and loses its place ends.
TEST_F(Played, LoopingVoicesBeyondTheBudgetWaitVirtualInPriorityOrder) {
  std::vector<int16_t> pcm(14000, 3000);
  const output_test::DspEncoded e = output_test::EncodeDsp(pcm);
  const soundtool::Bytes data = soundtool::SoundDataObject(e.bytes);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x30000008u, data.data(), static_cast<uint32_t>(data.size())));
  const soundtool::Bytes looping = DspSampleResource(e, 14000, 0x30000008u, 1);
  const soundtool::Bytes once = DspSampleResource(e, 14000, 0x30000008u, 0);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x20000008u, looping.data(), static_cast<uint32_t>(looping.size())));
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x20000009u, once.data(), static_cast<uint32_t>(once.size())));
  CVirtualPlayer& player = SndManager::Instance()->GetVirtualPlayer();
  // Priorities 100 + k, played in a shuffled order.
  std::vector<void*> slots(40);
  for (int32_t n = 0; n < 40; ++n) {
    const int32_t k = (n * 17) % 40;
    _SoundParam p = Centre();
    slots[k] = SND_fn_lPlaySnd(Res(0x20000008u), -1, &p, 100 + k, 0, RULOFXCHAININFO());
    ASSERT_NE(slots[k], SND_C_NO_HANDLE);
  }
  _SoundParam p = Centre();
  void* lowly = SND_fn_lPlaySnd(Res(0x20000009u), -1, &p, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(lowly, SND_C_NO_HANDLE);
  SND_fn_vSynchroSnd();
  auto state = [&](int32_t k) {
    auto* voice = static_cast<ManagerVoice*>(Rulo::Private::GetVoiceSlots()[Rulo::Private::SND_GetVoiceSlotIndex(slots[k])].hVoice);
    return CVirtualPlayer::StateOf(voice->m_pVirtualVoice);
  };
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(state(k), SND_C_VIRTUAL_VIRTUAL) << k;
  for (int32_t k = 8; k < 40; ++k) EXPECT_EQ(state(k), SND_C_VIRTUAL_AUDIBLE) << k;
  // Virtual voices still play for the game; the one that cannot wait has ended.
  for (int32_t k = 0; k < 40; ++k) EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(slots[k], CWaveMarkerParams())) << k;
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(lowly, CWaveMarkerParams()));
  EXPECT_EQ(SND_fn_fGetPosSnd(slots[0]), -1.0f);
  // Eight of the loudest stop: the waiting ones take their places at the next update.
  for (int32_t k = 32; k < 40; ++k) SND_fn_vStopSnd(slots[k]);
  SND_fn_vSynchroSnd();
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(state(k), SND_C_VIRTUAL_AUDIBLE) << k;
  EXPECT_EQ(player.GetNbVoices(), 32u);
  AXHostRunFrames(4);
  for (int32_t k = 0; k < 32; ++k) EXPECT_TRUE(SND_fn_bTestIsPlayingSnd(slots[k], CWaveMarkerParams())) << k;
}

// A positioned mono sample decoded in software plays on a hardware stream tool: registered with the
// virtual player, not on the master mixer, heard through its ring voice, and gone when it ends.
TEST_F(Played, APositionedMonoSamplePlaysOnAHardwareStreamTool) {
  constexpr uint32_t kSamples = 8000;
  std::vector<int16_t> pcm(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) pcm[i] = static_cast<int16_t>(std::lround(7000.0 * std::sin(i * 0.09)) + 20);
  const soundtool::Bytes data = play_test::Pcm(pcm);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x3000000Au, data.data(), static_cast<uint32_t>(data.size())));
  const soundtool::Bytes sample = play_test::SampleResource(0x3000000Au, 1, 32000, kSamples * 2);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x2000000Au, sample.data(), static_cast<uint32_t>(sample.size())));
  std::vector<int16_t> out;
  PlayPositionedOnAStream(0x2000000Au, 60, 0, &out);
  if (HasFatalFailure()) return;
  const size_t first = FirstHeard(out);
  ASSERT_LT(first + kSamples, out.size() / 2);
  ExpectScaledCopy(out, first, pcm);
}

// A positioned theme of two mono parts decoded in software plays on one hardware stream tool of the
// console's renderer: the stream describes itself with the part being played (the theme is no sound
// it could read its voice words from), and the parts are heard one after the other, scaled alike.
TEST_F(Played, APositionedThemePlaysItsPartsOnAHardwareStreamTool) {
  SND_fn_vInitTheme();
  constexpr uint32_t kFrames[2] = {6000, 4500};
  std::vector<int16_t> expected;
  for (uint32_t k = 0; k < 2; ++k) {
    std::vector<int16_t> pcm(kFrames[k]);
    for (uint32_t i = 0; i < kFrames[k]; ++i)
      pcm[i] = static_cast<int16_t>(std::lround(6000.0 * std::sin(i * (0.05 + 0.04 * k))) + 30);
    expected.insert(expected.end(), pcm.begin(), pcm.end());
    const soundtool::Bytes data = play_test::Pcm(pcm);
    ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x3000000Cu + k, data.data(), static_cast<uint32_t>(data.size())));
    const soundtool::Bytes sample = play_test::SampleResource(0x3000000Cu + k, 1, 32000, kFrames[k] * 2);
    ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x2000000Cu + k, sample.data(), static_cast<uint32_t>(sample.size())));
  }
  const soundtool::Bytes theme = soundtool::ThemeResource({.parts = {{0x2000000Cu}, {0x2000000Du}}, .passes = 1});
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(0x2000000Eu, theme.data(), static_cast<uint32_t>(theme.size())));
  std::vector<int16_t> out;
  PlayPositionedOnAStream(0x2000000Eu, 80, 0, &out);
  if (HasFatalFailure()) return;
  // The theme plays on until the stream has played out what its buffer held: both parts are heard in
  // order, to the last sample.
  const size_t first = FirstHeard(out);
  ASSERT_GE(out.size() / 2 - first, expected.size());
  ExpectScaledCopy(out, first, expected);
  SND_fn_vDesInitTheme();
}

// A positioned 3D multitrack on the console's renderer: its positioned mono track streams to a hardware
// voice of its own, its unpositioned track mixes in software, and the positioned track is heard whole,
// to its last sample, before the voice ends.
TEST_F(Played, APositioned3DMultitrackStreamsItsMonoTrackToAHardwareVoice) {
  constexpr uint32_t kFrames = 9000;
  std::vector<int16_t> pcm(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) pcm[i] = static_cast<int16_t>(std::lround(6000.0 * std::sin(i * 0.06)) + 25);
  soundtool::MultitrackDesc desc;
  desc.id = 0x20000010u;
  desc.elements = {{.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = 2},
                   {.rate = 32000, .channels = 1, .frames = kFrames, .spatialMode = 3}};
  soundtool::Bytes bytes;
  for (int16_t v : pcm) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  desc.stream = soundtool::MultitrackStream({{{}, bytes}, {{}, soundtool::Bytes(bytes.size(), 0)}}, 6);
  const soundtool::Bytes multitrack = soundtool::MultitrackResource(desc);
  ASSERT_TRUE(Rulo::ObjManager()->LoadObject(desc.id, multitrack.data(), static_cast<uint32_t>(multitrack.size())));
  std::vector<int16_t> out;
  PlayPositionedOnAStream(desc.id, 80, 1, &out);
  if (HasFatalFailure()) return;
  const size_t first = FirstHeard(out);
  ASSERT_GE(out.size() / 2 - first, kFrames);
  ExpectScaledCopy(out, first, pcm);
}
