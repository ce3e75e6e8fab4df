// The hardware multitrack path: the byte side it builds, the looping of the stream through the
// byte-stream transition with the next pass in the same buffer, the track descriptions, and the track
// volumes added to a voice's parameters.
#include "sound/engine/play/MultitrackHardwarePath.h"

#include "platform/os/os_testing.h"
#include "tests/sound/engine/play/play_fixture.h"

namespace play_test {
namespace {

constexpr uint32_t kResource = 0x20000400;
// Has to equal the channel stored in the resource, since SetTrackVolume ignores calls for another
// channel.
constexpr uint32_t kChannel = 3;

// Bytes count up from `first` and wrap at 256. The ranges used here do not overlap (200 to 203, 0
// to 29, 100 to 123), so a wrong byte shows which header or track it came from.
Bytes Ramp(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

class HardwarePathTest : public PlayTest {
 protected:
  // The path goes first, while the base fixture still stands. The real clock is restored after
  // every test, so one that stops early at an ASSERT cannot leave a manual clock to the next.
  void TearDown() override {
    Destroy_Path(&path_);
    OSHostUseRealClock();
    PlayTest::TearDown();
  }
  // `looping` decides the last tool: with 1 the path builds a transition, with 0 the voices read
  // from the demultiplexer. The fixture keeps ownership through path_; callers only borrow the
  // result.
  MultitrackHardwarePath* Make(uint32_t looping) {
    soundtool::MultitrackDesc desc;
    desc.channel = kChannel;
    desc.looping = looping;
    desc.hwStream = 1;
    desc.elements = {{.rate = 32000, .channels = 1, .codec = 9, .staticVolume = -12 * 65536, .frames = 30,
                      .hwWord20 = 20, .hwWord24 = 24, .speaker = 32},
                     {.rate = 48000, .channels = 2, .codec = 9, .frames = 12}};
    desc.stream = soundtool::MultitrackStream(tracks_, 3);
    Load(kResource, soundtool::MultitrackResource(desc));
    EXPECT_EQ(Create_HardwareMultitrackPath(&path_, SndResourceHandle(Ref(kResource).m_index)), 1);
    MultitrackHardwarePath* path = static_cast<MultitrackHardwarePath*>(path_);
    // A failed creation returns null to the caller's ASSERT instead of crashing here.
    if (path != nullptr)
      for (uint32_t t = 0; t < 2; ++t) path->AssociateTracksToHardwareVoices(&voices_[t], t);
    return path;
  }
  // Asks the track's last tool as its associated voice would. Only the `got` bytes are appended,
  // so a short read adds no padding to `out`.
  int32_t Pull(uint32_t track, uint32_t size, Bytes& out) {
    Bytes block(size, 0);
    _SND_tdstToolBufferByte request = {size, block.data()};
    uint32_t got = 0;
    const int32_t code = path_->GetLastTool(track)->GetDataByte(&request, &got, &voices_[track], 0);
    out.insert(out.end(), block.begin(), block.begin() + got);
    return code;
  }
  const std::vector<soundtool::MttTrack> tracks_ = {{Ramp(4, 200), Ramp(30, 0)}, {{}, Ramp(24, 100)}};
  CPath* path_ = nullptr;
  // Only the addresses matter: they are the handles by which the tools recognise a voice.
  int voices_[2] = {};
};

TEST_F(HardwarePathTest, ALoopingStreamContinuesIntoItsNextPassInTheSameBuffer) {
  MultitrackHardwarePath* path = Make(1);
  ASSERT_NE(path, nullptr);
  ASSERT_NE(path->m_pTransition, nullptr);
  EXPECT_EQ(path->GetLastTool(0), path->m_pTransition);
  // A voice that no channel of the transition is associated with is refused.
  int stranger = 0;
  Bytes block(4);
  _SND_tdstToolBufferByte request = {4, block.data()};
  uint32_t got = 0;
  EXPECT_EQ(path->m_pTransition->GetDataByte(&request, &got, &stranger, 0), SND_TOOL_FAILED);
  EXPECT_FALSE(path->m_pTransition->AssociateChildToParent(2, path->m_pDemux, &stranger));
  std::vector<Bytes> out(2);
  // Twelve pulls of 10 ask for 120 bytes per track, against passes of 34 and 24 bytes. As 10
  // divides neither, some requests straddle the seam: if all are filled, track 0's fourth covers
  // bytes 30 to 39, four from one pass and six from the next.
  for (int round = 0; round < 12; ++round)
    for (uint32_t t = 0; t < 2; ++t) Pull(t, 10, out[t]);
  for (uint32_t t = 0; t < 2; ++t) {
    // A pass is the extra header followed by the data, and the header comes round again: byte 34
    // of track 0 must be 200, not 0.
    Bytes pass = tracks_[t].extraHeader;
    pass.insert(pass.end(), tracks_[t].data.begin(), tracks_[t].data.end());
    // Without this, a stream that stopped after one pass would satisfy the byte comparison.
    ASSERT_GE(out[t].size(), 2 * pass.size()) << t;
    for (size_t i = 0; i < out[t].size(); ++i) ASSERT_EQ(out[t][i], pass[i % pass.size()]) << "track " << t << " byte " << i;
  }
}

TEST_F(HardwarePathTest, AOneShotStreamHandsTheDemultiplexerToTheVoicesAndDescribesEachTrack) {
  MultitrackHardwarePath* path = Make(0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->m_pTransition, nullptr);
  EXPECT_EQ(path->GetLastTool(1), path->m_pDemux);
  _sHardwareVoiceInitParam d = {};
  path->GetTrackHardwareVoiceInitParam(d, 0);
  EXPECT_EQ(d.ulCodec, 9u);
  EXPECT_EQ(d.bHwStream, 1u);
  EXPECT_EQ(d.bLooping, 0u);
  EXPECT_EQ(d.ulNbSamples, 30u);
  EXPECT_EQ(d.ulElementWord20, 20u);
  EXPECT_EQ(d.ulElementWord24, 24u);
  EXPECT_EQ(d.ulElementWord32, 32u);
  EXPECT_EQ(d.pLastTool, path->m_pDemux);
  // The same structure is filled again, so the values of track 0 must be overwritten.
  path->GetTrackHardwareVoiceInitParam(d, 1);
  EXPECT_EQ(d.ulNbChannels, 2u);
  EXPECT_EQ(d.ulFrequency, 48000u);
  // A voice that no track is associated with gets nothing.
  int stranger = 0;
  Bytes block(4);
  _SND_tdstToolBufferByte request = {4, block.data()};
  uint32_t got = 0;
  EXPECT_EQ(path->GetLastTool(0)->GetDataByte(&request, &got, &stranger, 0), SND_TOOL_FAILED);
}

TEST_F(HardwarePathTest, TrackVolumesAddToTheVoiceParametersDownToMinus96) {
  // Set before the path exists, so that fades advance only when the test moves the clock.
  OSHostUseManualClock(OSSecondsToTicks(10));
  MultitrackHardwarePath* path = Make(0);
  ASSERT_NE(path, nullptr);
  // Volumes are in 1/65536 steps. Track 0 has a static volume of -12, so -90 would become -102 and
  // is held at the floor; track 1 has none and leaves -6 as it is.
  _SoundParam p = Param(0x10000, -90 * 65536);
  path->SetPublicSndParam(&p, 0);
  EXPECT_EQ(p.rVol, SND_C_PARAM_VOLUME_FLOOR);  // -90 - 12
  p = Param(0x10000, -6 * 65536);
  path->SetPublicSndParam(&p, 1);
  EXPECT_EQ(p.rVol, -6 * 65536);
  // Another channel or a track out of range changes nothing; a fade moves over its duration.
  path->SetTrackVolume(-20 * 65536, 0, SND_eFadeLinear, 1, kChannel + 1);
  path->SetTrackVolume(-20 * 65536, 0, SND_eFadeLinear, 2, kChannel);
  // The track volume is added to what `p` already holds, so each check starts from fresh
  // parameters.
  p = Param();
  path->SetPublicSndParam(&p, 1);
  EXPECT_EQ(p.rVol, 0);
  // With a duration of 0 the new volume applies at once, without the clock moving.
  path->SetTrackVolume(-20 * 65536, 0, SND_eFadeLinear, 1, kChannel);
  p = Param();
  path->SetPublicSndParam(&p, 1);
  EXPECT_EQ(p.rVol, -20 * 65536);
  // Fades from -20 to 0 over 2 seconds. After one second only the bounds are checked, as the value
  // depends on the curve; after three the fade is over and the volume rests at its target.
  path->SetTrackVolume(0, 2 * 65536, SND_eFadeLog, 1, kChannel);
  OSHostAdvanceClock(OSSecondsToTicks(1));
  p = Param();
  path->SetPublicSndParam(&p, 1);
  EXPECT_GT(p.rVol, -20 * 65536);
  EXPECT_LT(p.rVol, 0);
  OSHostAdvanceClock(OSSecondsToTicks(2));
  p = Param();
  path->SetPublicSndParam(&p, 1);
  EXPECT_EQ(p.rVol, 0);
}

}  // namespace
}  // namespace play_test
