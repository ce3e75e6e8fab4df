// Wave markers: the markers a voice's position passed between two queries, closed at the start and
// open at the end, the wrap at a loop, the end of the sound, the key that asks for nothing, and a
// marker table that does not fit its data.
#include "tests/sound/engine/play/play_fixture.h"

#include <string>

#include "sound/engine/play/WaveMarkers.h"

namespace play_test {
namespace {

struct Seen {
  std::string name;
  float time, toEnd, toNext;
  uint32_t index;
};
std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}
void Sink(void*, const char* name, void*, void*, float time, float toEnd, float toNext, uint32_t index) {
  Log().push_back({name != nullptr ? name : "", time, toEnd, toNext, index});
}

void* const kType = reinterpret_cast<void*>(0x1234);

// A sample with markers at the given times, named "m0", "m1", ...; `attack` samples before its loop.
Bytes MarkedSample(const std::vector<float>& times, uint32_t loop, uint32_t attack, uint32_t tableOffset = 0,
                   uint32_t soundData = 0, uint32_t rate = 1000, uint32_t bytes = 0) {
  Bytes data(times.size() * 8, 0);
  for (size_t i = 0; i < times.size(); ++i) {
    std::string name = "m";
    name += std::to_string(i);
    soundtool::PutBE32(data, static_cast<uint32_t>(i * 8), static_cast<uint32_t>(data.size()));
    uint32_t bits;
    std::memcpy(&bits, &times[i], 4);
    soundtool::PutBE32(data, static_cast<uint32_t>(i * 8 + 4), bits);
    data.insert(data.end(), name.begin(), name.end());
    data.push_back(0);
  }
  Bytes object = soundtool::ResourceObject({.kind = 1, .soundData = soundData, .data = data});
  auto put = [&](uint32_t offset, uint32_t value) { soundtool::PutBE32(object, 40 + offset, value); };
  put(48, 1);
  put(52, loop);
  put(68, 1);
  put(76, rate);
  put(80, rate * 2);
  put(88, bytes);
  put(112, 7);
  put(84, attack);
  put(100, 1);
  put(104, static_cast<uint32_t>(times.size()));
  put(108, tableOffset);
  return object;
}

class Markers : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    Log().clear();
    SND_SetWaveMarkerSink(Sink);
    query_.pvSubjectKey = kType;
  }
  void TearDown() override {
    SND_SetWaveMarkerSink(nullptr);
    PlayTest::TearDown();
  }
  WaveMarkerVoice Voice(uint32_t id, const Bytes& resource) {
    Load(id, resource);
    return WaveMarkerVoice(SndResourceHandle(Ref(id).m_index));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Seen& s : Log()) names.push_back(s.name);
    return names;
  }
  CWaveMarkerParams query_;
};

TEST_F(Markers, AQueryReportsTheMarkersPassedSinceTheLastOne) {
  WaveMarkerVoice voice = Voice(0x20000300, MarkedSample({1.0f, 2.0f}, 0, 0));
  ASSERT_EQ(voice.m_ulNbWaveMarkers, 2u);
  voice.RetrieveWaveMarkerList(0.5f, kType, query_);
  EXPECT_TRUE(Log().empty());
  voice.RetrieveWaveMarkerList(1.5f, kType, query_);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].name, "m0");
  EXPECT_FLOAT_EQ(Log()[0].toEnd, 0.5f);
  EXPECT_FLOAT_EQ(Log()[0].toNext, 0.5f);
  // A marker exactly at the new position waits for the next query, which includes its start.
  voice.RetrieveWaveMarkerList(2.0f, kType, query_);
  EXPECT_EQ(Log().size(), 1u);
  voice.RetrieveWaveMarkerList(2.5f, kType, query_);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1].name, "m1");
  EXPECT_EQ(Log()[1].toNext, -1.0f);
  EXPECT_EQ(Log()[1].index, 1u);
}

TEST_F(Markers, APositionThatWrappedAtTheLoopReportsBothSides) {
  // Loop from 1.0 s (1,000 samples at 1 kHz).
  WaveMarkerVoice voice = Voice(0x20000301, MarkedSample({0.5f, 1.1f, 2.9f, 3.0f}, 1, 1000));
  voice.RetrieveWaveMarkerList(2.8f, kType, query_);
  Log().clear();
  voice.RetrieveWaveMarkerList(1.2f, kType, query_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"m2", "m3", "m1"}));
}

TEST_F(Markers, TheEndReportsEveryRemainingMarkerAndABackwardStepOfAOneShotReportsNothing) {
  WaveMarkerVoice voice = Voice(0x20000302, MarkedSample({1.0f, 2.0f, 3.0f}, 0, 0));
  voice.RetrieveWaveMarkerList(1.5f, kType, query_);
  Log().clear();
  voice.RetrieveWaveMarkerList(-2.0f, kType, query_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"m1", "m2"}));
  // Reset, then a step back on a sound that does not loop: refused.
  voice.RetrieveWaveMarkerList(-1.0f, kType, query_);
  voice.RetrieveWaveMarkerList(2.5f, kType, query_);
  Log().clear();
  const _tdstWaveMarkerList list = voice.RetrieveWaveMarkerListFromResource();
  EXPECT_EQ(voice.GetWaveMarkerOccurenceList(0.2f, query_, &list), 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(Markers, NoKeyOrABadTableReportsNothing) {
  WaveMarkerVoice voice = Voice(0x20000303, MarkedSample({1.0f}, 0, 0));
  CWaveMarkerParams none;
  const _tdstWaveMarkerList list = voice.RetrieveWaveMarkerListFromResource();
  EXPECT_EQ(voice.GetWaveMarkerOccurenceList(2.0f, none, &list), 0);
  EXPECT_TRUE(Log().empty());
  // A table offset past the data holds no marker.
  WaveMarkerVoice bad = Voice(0x20000304, MarkedSample({1.0f}, 0, 0, 0x7FFFFFF0u));
  EXPECT_EQ(bad.m_ulNbWaveMarkers, 0u);
  EXPECT_EQ(bad.RetrieveWaveMarkerListFromResource().ulNbMarkers, 0u);
  SND_tdstMultitrack3DOccObstParam occ;
  EXPECT_EQ(occ.trackCount, 16u);
  EXPECT_EQ(occ.entries[15].trackId, 15u);
}

// Through the play layer: each parameter update of a playing sample reports the markers its position
// passed, to the subject of the sound's object type.
TEST_F(Markers, AParameterUpdateOfAPlayingSampleReportsThePassedMarkers) {
  constexpr uint32_t kData = 0x30000305, kSample = 0x20000305;
  Load(kData, Pcm(std::vector<int16_t>(3200, 100)));
  Load(kSample, MarkedSample({0.01f, 0.05f}, 0, 0, 0, kData, 32000, 6400));
  _SoundParam param = Param();
  param.pvObjectType = kType;
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  // 256 frames are 0.008 s; the renderer reports 0.024 s ahead: past 0.01 s, short of 0.05 s.
  Pull(256);
  ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, RULOFXCHAININFO()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"m0"}));
  Pull(2048);
  ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, RULOFXCHAININFO()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"m0", "m1"}));
}

// The dispatch's marker query: one without a subject key uses no list, answers true and leaves the
// markers passed for the next query that has a key.
TEST_F(Markers, ADispatchQueryWithoutAKeyLeavesThePassedMarkersForTheNext) {
  constexpr uint32_t kData = 0x30000307, kSample = 0x20000307;
  Load(kData, Pcm(std::vector<int16_t>(3200, 100)));
  Load(kSample, MarkedSample({0.01f, 0.05f}, 0, 0, 0, kData, 32000, 6400));
  _SoundParam param = Param();
  void* voice = SND_fn_lPlaySnd(Ref(kSample), -1, &param, 0, 0, RULOFXCHAININFO());
  ASSERT_NE(voice, SND_C_NO_HANDLE);
  Pull(256);
  EXPECT_TRUE(SND_fn_vGetWaveMarkerOccurenceListSnd(voice, CWaveMarkerParams()));
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(SND_fn_vGetWaveMarkerOccurenceListSnd(voice, query_));
  EXPECT_EQ(Names(), (std::vector<std::string>{"m0"}));
  SND_fn_vStopSnd(voice);
}

// A multitrack reports the markers of its own table as its position passes them, with its tracks
// unpositioned or one of them in 3D; a looping one starts its wrap at 0.
TEST_F(Markers, AMultitrackReportsItsMarkersAsItPlays) {
  constexpr uint32_t kMulti = 0x20000306;
  MixInSoftwareOnly();
  for (uint32_t mode : {3u, 2u}) {
    SCOPED_TRACE(mode);
    Log().clear();
    soundtool::MultitrackDesc desc;
    desc.id = kMulti + mode;
    desc.elements = {{.frames = 3200}, {.frames = 3200, .spatialMode = mode}};
    const Bytes pcm(6400, 0x10);
    desc.stream = soundtool::MultitrackStream({{{}, pcm}, {{}, pcm}}, 4);
    desc.markers = {{"m0", 0.01f}, {"m1", 0.05f}};
    Load(kMulti + mode, soundtool::MultitrackResource(desc));
    _SoundParam param = Param();
    param.pvObjectType = kType;
    void* voice = SND_fn_lPlaySnd(Ref(kMulti + mode), -1, &param, 0, 0, RULOFXCHAININFO());
    ASSERT_NE(voice, SND_C_NO_HANDLE);
    Pull(256);
    ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, RULOFXCHAININFO()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"m0"}));
    // Pulls larger than the first grow the mix buffers of the path.
    Pull(2048);
    ASSERT_TRUE(SND_fn_bSetParamSnd(voice, &param, RULOFXCHAININFO()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"m0", "m1"}));
    SND_fn_vStopSnd(voice);
  }
  soundtool::MultitrackDesc looping;
  looping.id = kMulti;
  looping.looping = 1;
  looping.elements = {{.frames = 100}, {.frames = 100}};
  looping.stream = soundtool::MultitrackStream({{{}, Bytes(200, 0)}, {{}, Bytes(200, 0)}}, 1);
  looping.markers = {{"a", 0.5f}, {"b", 2.0f}, {"c", 2.9f}};
  WaveMarkerVoice v = Voice(kMulti, soundtool::MultitrackResource(looping));
  EXPECT_EQ(v.m_ulNbWaveMarkers, 3u);
  const _tdstWaveMarkerList list = v.RetrieveWaveMarkerListFromResource();
  Log().clear();
  EXPECT_EQ(v.GetWaveMarkerOccurenceList(2.8f, query_, &list), 1);
  EXPECT_EQ(v.GetWaveMarkerOccurenceList(1.0f, query_, &list), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "a"}));
}

}  // namespace
}  // namespace play_test
