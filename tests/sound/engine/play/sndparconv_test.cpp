// Listener-relative conversion: pan, surround value, angle and Doppler around the first listener, the
// stereo pan law and surround steps, the no-position and no-listener forms, the format choice for wide
// samples, the speaker placement of hardware voices, and the listener list's guards.
#include "tests/sound/engine/play/play_fixture.h"

#include "sound/engine/play/ManagerHardwareVoice.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace play_test {
namespace {

// Facing +z, right is +x.
const _MicroParam kMicro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};

class Listener : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    _MicroParam m = kMicro;
    micro_ = SND_fn_hCreateMicroSxdMic(&m);
    ASSERT_NE(micro_, nullptr);
  }
  void TearDown() override {
    SND_fn_vDestroyMicroSxdMic(micro_);
    PlayTest::TearDown();
  }
  static _SoundParam At(SND_tdstVectorFloat pos) {
    _SoundParam p = Param();
    p.ulFlags = SND_C_PARAM_NO_DOPPLER;
    p.bLinkedToMicro = 1;
    p.stPos = pos;
    return p;
  }
  void* micro_ = nullptr;
};

TEST_F(Listener, PositionsGivePanSurroundAndAngle) {
  struct Case {
    const char* what;
    SND_tdstVectorFloat pos;
    uint8_t pan;
    uint8_t dolby;
    int32_t angle;
  } cases[] = {
      {"at the listener", {0, 0, 0}, 64, 64, 0},
      {"right", {5, 0, 0}, 128, 64, 90},
      {"left", {-5, 0, 0}, 0, 64, 270},
      {"in front", {0, 0, 5}, 64, 0, 0},
      {"behind", {0, 0, -5}, 64, 128, 180},
  };
  for (const Case& c : cases) {
    _SoundParam p = At(c.pos);
    _PrivateSoundParam stereo{}, surround{}, angle{};
    SND_fn_vSndParToPrivSndPar(&p, &stereo, SND_ePositionPan);
    SND_fn_vSndParToPrivSndPar(&p, &surround, SND_ePositionPanDolby);
    SND_fn_vSndParToPrivSndPar(&p, &angle, SND_ePositionAngle);
    EXPECT_EQ(stereo.uPosition.ucPan, c.pan) << c.what;
    EXPECT_EQ(surround.uPosition.ucPan, c.pan) << c.what;
    EXPECT_EQ(surround.uPosition.ucDolby, c.dolby) << c.what;
    EXPECT_EQ(angle.uPosition.lAngle, c.angle) << c.what;
    // Without a rolloff curve a positioned sound keeps its volume.
    EXPECT_EQ(stereo.rVol, 0) << c.what;
  }
}

TEST_F(Listener, DopplerRaisesAnApproachingSoundAndIsCappedAtTheSpeedOfSound) {
  _SoundParam p = At({0, 0, 34});
  p.ulFlags = 0;
  p.stSpeed = {0, 0, -34};  // a tenth of the speed of sound toward the listener
  _PrivateSoundParam out{};
  SND_fn_vSndParToPrivSndPar(&p, &out, SND_ePositionPan);
  // N = 34 * 340, k = 34 * 34: N / (N - k) = 1.111.
  EXPECT_NEAR(out.rPitch / 65536.0, 340.0 / 306.0, 0.0005);
  p.stSpeed = {0, 0, -400};
  SND_fn_vSndParToPrivSndPar(&p, &out, SND_ePositionPan);
  EXPECT_EQ(out.rPitch, 0x10000);
  EXPECT_EQ(SND_fn_fDopplerPitch({0, 0, 0}, {0, 0, 9}, {0, 0, 0}, {0, 0, 0}), 1.0f);
}

TEST_F(Listener, ASoundNotLinkedToTheListenerIsSilentAndOneWithoutPositionIsUntouched) {
  _SoundParam p = At({5, 0, 0});
  p.bLinkedToMicro = 0;
  _PrivateSoundParam out{};
  SND_fn_vSndParToPrivSndPar(&p, &out, SND_ePositionPan);
  EXPECT_EQ(out.rVol, static_cast<int32_t>(0xFFA00000u));
  EXPECT_EQ(out.uPosition.ucPan, 64);
  p = Param(0x18000, -0x30000);
  p.ucPan = 20;
  SND_fn_vSndParToPrivSndPar(&p, &out, SND_ePositionPanDolby);
  EXPECT_EQ(out.rPitch, 0x18000);
  EXPECT_EQ(out.rVol, -0x30000);
  EXPECT_EQ(out.uPosition.ucPan, 20);
  EXPECT_EQ(out.uPosition.ucDolby, 0);
}

TEST_F(Listener, WithoutAListenerAPositionedSoundPlaysCentredAtFullLevel) {
  SND_fn_vDestroyMicroSxdMic(micro_);
  micro_ = nullptr;
  EXPECT_EQ(SND_GetNbMicros(), 0);
  _SoundParam p = At({5, 0, 0});
  p.rVol = -0x100000;
  p.rPitch = 0x20000;
  _PrivateSoundParam out{};
  SND_fn_vSndParToPrivSndPar(&p, &out, SND_ePositionPan);
  EXPECT_EQ(out.rVol, 0);
  EXPECT_EQ(out.rPitch, 0x10000);
  EXPECT_EQ(out.uPosition.ucPan, 64);
}

TEST_F(Listener, AStereoSampleConvertsInStereoCentred) {
  constexpr uint32_t kData = 0x30000030, kStereo = 0x20000030;
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  Load(kStereo, SampleResource(kData, 2, 32000, 256));
  _SoundParam p = At({5, 0, 0});
  _PrivateSoundParam out{};
  Rulo::DataLockGuard guard;
  SND_fn_vBestConvertionForSndParToPrivSndPar(&p, &out, SND_ePositionAngle, Ref(kStereo).GetNativePtr(), -1);
  EXPECT_EQ(out.ePositionFormat, SND_ePositionPan);
  EXPECT_EQ(out.uPosition.ucPan, 64);
}

// A multitrack's stereo track converts in stereo, centred; its mono track keeps the position. The
// multitrack needs one hardware voice per software-decoded track.
TEST_F(Listener, AMultitrackConvertsPerTrackAndNeedsAVoicePerTrack) {
  constexpr uint32_t kMulti = 0x20000040;
  soundtool::MultitrackDesc desc;
  desc.elements = {{.channels = 1, .frames = 10}, {.channels = 2, .frames = 10}};
  desc.stream = soundtool::MultitrackStream({{{}, Bytes(20, 0)}, {{}, Bytes(40, 0)}}, 1);
  Load(kMulti, soundtool::MultitrackResource(desc));
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = Ref(kMulti).GetNativePtr();
  ASSERT_NE(res, nullptr);
  _SoundParam p = At({5, 0, 0});
  _PrivateSoundParam out{};
  SND_fn_vBestConvertionForSndParToPrivSndPar(&p, &out, SND_ePositionAngle, res, 1);
  EXPECT_EQ(out.ePositionFormat, SND_ePositionPan);
  EXPECT_EQ(out.uPosition.ucPan, 64);
  SND_fn_vBestConvertionForSndParToPrivSndPar(&p, &out, SND_ePositionAngle, res, 0);
  EXPECT_EQ(out.ePositionFormat, SND_ePositionAngle);
  EXPECT_EQ(out.uPosition.lAngle, 90);
  EXPECT_EQ(SndManager::InstanceIfCreated()->GetResourceNbHardwareVoice(res), 2u);
}

TEST(PanLaw, VolumesAndSurroundStepsFollowTheTables) {
  int32_t left = 0, right = 0;
  SND_fn_vVolPanToVolLR(0, 0, &left, &right);
  EXPECT_EQ(right, static_cast<int32_t>(0xFFA00000u));
  EXPECT_EQ(left, 0);
  SND_fn_vVolPanToVolLR(-0x10000, 64, &left, &right);
  EXPECT_EQ(left, -0x10000);
  EXPECT_EQ(right, -0x10000);
  SND_fn_vVolPanToVolLR(-0x10000, 200, &left, &right);
  EXPECT_EQ(left, -0x10000);
  EXPECT_EQ(right, -0x10000);
  SND_fn_vVolPanToVolLR(0, 32, &left, &right);
  EXPECT_EQ(right, static_cast<int32_t>(-6.02 * 65536));
  EXPECT_EQ(SND_fn_lSoundAngleToDolbyAngle(350, 10), 370);
  EXPECT_EQ(SND_fn_lSoundAngleToDolbyAngle(370, 350), 350);
  EXPECT_NEAR(SND_fn_fGetDolbyLtCoef(0), 0.7071f, 0.0001f);
  EXPECT_NEAR(SND_fn_fGetDolbyLtCoef(400), -SND_fn_fGetDolbyLtCoef(40), 0.0f);
  EXPECT_NEAR(SND_fn_fGetDolbyRtCoef(90), 1.0f, 0.0001f);
}

TEST_F(Listener, TheListOnlyTakesItsOwnHandles) {
  int bogus = 0;
  SND_fn_vDestroyMicroSxdMic(&bogus);
  SND_fn_vDestroyMicroSxdMic(nullptr);
  EXPECT_EQ(SND_GetNbMicros(), 1);
  _MicroParam moved = kMicro;
  moved.position = {1, 2, 3};
  SND_fn_vSetMicroParamSxdMic(&bogus, &moved);
  EXPECT_EQ(SND_GetMicroPosition().x, 0.0f);
  SND_fn_vSetMicroParamSxdMic(micro_, &moved);
  EXPECT_EQ(SND_GetMicroPosition().z, 3.0f);
  // The play layer's entry gives the interface a number and takes it back.
  const int32_t second = SND_fn_hCreateMicroSnd(kMicro);
  ASSERT_NE(second, -1);
  EXPECT_EQ(SND_GetNbMicros(), 2);
  SND_fn_vDestroyMicroSnd(second);
  EXPECT_EQ(SND_GetNbMicros(), 1);
}

// A listener made through the play layer's numbered entry is one wherever the sound heap puts its
// record (the host's heap lies above the 32-bit range): it joins the list, moves and goes.
TEST_F(Listener, ANumberedListenerWorksWhereverItsRecordLies) {
  const RuloExt::Memory::Hooks banks = RuloExt::Memory::SetHooks(nullptr);
  const int32_t micro = SND_fn_hCreateMicroSnd(kMicro);
  RuloExt::Memory::SetHooks(&banks);
  ASSERT_GT(micro, 0);
  EXPECT_EQ(SND_GetNbMicros(), 2);
  // The first listener of the list positions sounds: the fixture's, until it goes.
  SND_fn_vDestroyMicroSxdMic(micro_);
  micro_ = nullptr;
  _MicroParam moved = kMicro;
  moved.position = {4, 5, 6};
  SND_fn_vSetMicroParamSnd(micro, moved);
  EXPECT_EQ(SND_GetMicroPosition().y, 5.0f);
  const RuloExt::Memory::Hooks again = RuloExt::Memory::SetHooks(nullptr);
  SND_fn_vDestroyMicroSnd(micro);
  RuloExt::Memory::SetHooks(&again);
  EXPECT_EQ(SND_GetNbMicros(), 0);
}

// Speaker placement of a hardware voice: 1 takes speaker 1's place and loses its rolloff, 5 keeps the
// sound's distance in the listener's direction, 7 changes nothing.
TEST_F(Listener, ASampleAssignedToASpeakerIsPlacedThere) {
  constexpr uint32_t kData = 0x30000031;
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  struct Case {
    uint32_t speaker;
    SND_tdstVectorFloat from;
    SND_tdstVectorFloat to;
    bool positioned;
  } cases[] = {
      {1, {3, 0, 4}, {-7.0710678f, 0, 7.0710678f}, true},
      {5, {6, 0, 0}, {0, 0, 6}, false},
      {5, {0, 0, 0}, {0, 0, 0.01f}, false},
      {7, {6, 1, 2}, {6, 1, 2}, false},
  };
  uint32_t id = 0x20000031;
  for (const Case& c : cases) {
    Bytes res = SampleResource(kData, 1, 32000, 128, 0, 0, 0, 9, 0);
    soundtool::PutBE32(res, 40 + 112, c.speaker);
    Load(++id, res);
    SndToolAutoLock lock;
    ManagerVoiceForVirtualPlayer<ManagerHardwareVoice> voice(SndResourceHandle(Ref(id).m_index), Param(), 0, 0);
    _SoundParam p = At(c.from);
    p.ulFlags = 0;
    p.ulRolloffId = 5;
    voice.UpdateSoundParam(p);
    EXPECT_NEAR(p.stPos.x, c.to.x, 0.001f) << c.speaker;
    EXPECT_NEAR(p.stPos.y, c.to.y, 0.001f) << c.speaker;
    EXPECT_NEAR(p.stPos.z, c.to.z, 0.001f) << c.speaker;
    EXPECT_EQ((p.ulFlags & SND_C_PARAM_NO_POSITION) == 0, true) << c.speaker;
    EXPECT_EQ(p.ulRolloffId, c.positioned ? 0xFFFFFFFFu : 5u) << c.speaker;
  }
}

// A multitrack's speaker tracks take the same places: speaker 1 its own without rolloff, speaker 5 of a
// positioned sound the listener's direction at the sound's distance with the track's rolloff, speaker 5
// of an unpositioned sound speaker 5's place; the 2D track stays unpositioned.
TEST_F(Listener, AMultitracksSpeakerTracksArePlacedAtTheirSpeakers) {
  constexpr uint32_t kMulti = 0x20000041;
  soundtool::MultitrackDesc desc;
  desc.elements = {{.frames = 10, .spatialMode = 0, .speaker = 1, .rolloff = 0x70000001u},
                   {.frames = 10, .spatialMode = 0, .speaker = 5, .rolloff = 0x70000002u},
                   {.frames = 10, .spatialMode = 3}};
  const Bytes pcm(20, 0);
  desc.stream = soundtool::MultitrackStream({{{}, pcm}, {{}, pcm}, {{}, pcm}}, 1);
  Load(kMulti, soundtool::MultitrackResource(desc));
  SndToolAutoLock lock;
  ManagerVoice* voice = ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(kMulti).m_index), Param(), RULOFXCHAININFO(), 3, 1);
  ASSERT_NE(voice, nullptr);
  auto* tool = static_cast<ManagerToolVoice*>(voice);
  ASSERT_EQ(tool->m_ulNbOutputs, 3u);
  _SoundParam positioned = At({6, 0, 0});
  positioned.ulFlags = 0;
  _SoundParam out[3];
  for (uint32_t t = 0; t < 3; ++t) tool->ConvertPublicToPrivateSoundParam(positioned, t, out[t]);
  EXPECT_NEAR(out[0].stPos.x, -7.0710678f, 0.001f);
  EXPECT_NEAR(out[0].stPos.z, 7.0710678f, 0.001f);
  EXPECT_EQ(out[0].ulRolloffId, 0xFFFFFFFFu);
  EXPECT_NEAR(out[1].stPos.x, 0.0f, 0.001f);
  EXPECT_NEAR(out[1].stPos.z, 6.0f, 0.001f);
  EXPECT_EQ(out[1].ulRolloffId, 0x70000002u);
  for (uint32_t t = 0; t < 2; ++t) EXPECT_EQ(out[t].ulFlags & SND_C_PARAM_NO_POSITION, 0u) << t;
  EXPECT_NE(out[2].ulFlags & SND_C_PARAM_NO_POSITION, 0u);

  _SoundParam flat = At({6, 0, 0});
  flat.ulFlags = SND_C_PARAM_NO_POSITION;
  _SoundParam speaker5;
  tool->ConvertPublicToPrivateSoundParam(flat, 1, speaker5);
  const SND_tdstVectorFloat place = SND_GetSpeakerPositionFromAngle(
      static_cast<_SND_tdeAngle>(Rulo::Private::GetSndManagerHooks().getSpeakerBusAngle(5)), static_cast<_tdeSpeaker>(5));
  EXPECT_NEAR(speaker5.stPos.x, place.x, 0.001f);
  EXPECT_NEAR(speaker5.stPos.z, place.z, 0.001f);
  EXPECT_EQ(speaker5.ulFlags & SND_C_PARAM_NO_POSITION, 0u);
  EXPECT_EQ(speaker5.ulRolloffId, 0xFFFFFFFFu);
  ManagerVoice::DeleteManagerVoice(voice);
}

}  // namespace
}  // namespace play_test
