// A multitrack stream read from the disc through a stream source: the demultiplexer waits through the
// source's not-ready answers and ends the tracks although the source tells its end only after its
// last bytes; with its head held in memory it goes on from the stream after the head.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/os.h"
#include "sound/engine/data/CMemoryManager.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/CSource.h"
#include "sound/engine/graph/TMultiTrack.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace {

using soundtool::Bytes;

class MultiTrackStreamTest : public sound_data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject({}));
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project_));
    ASSERT_TRUE(SND_fn_bInitSourceModule());
    ASSERT_TRUE(CDataMemoryManager::InitializeDataBlockMemoryPool());
  }
  void TearDown() override {
    TMultiTrack::Destroy_TMultiTrack(&demux_);
    CSource::Destroy_Source(&source_);
    CDataMemoryManager::TerminateDataBlockMemoryPool();
    SND_fn_vDesInitSourceModule();
    SND_fn_bDesInitDataLoadSnd();
    project_ = SNDObjectHandle();
    Rulo::Private::SetDataLoadHooks(Rulo::Private::DataLoadHooks());
    DataTest::TearDown();
  }
  // Reads both tracks through the demultiplexer over `source_` until they end; each track's bytes, its
  // extra header first.
  std::vector<Bytes> ReadTracks() {
    EXPECT_EQ(TMultiTrack::Create_TMultiTrack(&demux_, 2), 0);
    EXPECT_EQ(demux_->AddChild(source_), 0);
    int keys[2];
    for (uint32_t t = 0; t < 2; ++t) EXPECT_EQ(demux_->Associate(&keys[t], t), 1u);
    std::vector<Bytes> out(2);
    bool ended[2] = {false, false};
    for (int tries = 0; tries < 20000 && !(ended[0] && ended[1]); ++tries) {
      for (uint32_t t = 0; t < 2; ++t) {
        if (ended[t]) continue;
        Bytes block(700);
        _SND_tdstToolBufferByte request = {700, block.data()};
        uint32_t got = 0;
        const int32_t code = demux_->GetDataByte(&request, &got, &keys[t], 0);
        EXPECT_NE(code, SND_TOOL_FAILED) << t;
        if (code == SND_TOOL_FAILED) return out;
        out[t].insert(out[t].end(), block.begin(), block.begin() + got);
        if (code == SND_TOOL_END) ended[t] = true;
        if (code == SND_TOOL_NOT_READY) OSSleepMilliseconds(1);
      }
    }
    return out;
  }
  static std::vector<soundtool::MttTrack> Tracks() {
    std::vector<soundtool::MttTrack> tracks(2);
    for (uint32_t t = 0; t < 2; ++t) {
      tracks[t].extraHeader = Bytes(t == 0 ? 12 : 0, static_cast<uint8_t>(0xA0 + t));
      for (uint32_t i = 0; i < 6000; ++i) tracks[t].data.push_back(static_cast<uint8_t>(i * (3 + t)));
    }
    return tracks;
  }
  static void ExpectWhole(const std::vector<Bytes>& out, const std::vector<soundtool::MttTrack>& tracks) {
    for (uint32_t t = 0; t < 2; ++t) {
      Bytes expected = tracks[t].extraHeader;
      expected.insert(expected.end(), tracks[t].data.begin(), tracks[t].data.end());
      EXPECT_EQ(out[t], expected) << t;
    }
  }
  SNDObjectHandle project_;
  CSource* source_ = nullptr;
  TMultiTrack* demux_ = nullptr;
};

TEST_F(MultiTrackStreamTest, TracksOfAStreamedMultitrackArriveWholeThroughTheStreamsWaits) {
  const std::vector<soundtool::MttTrack> tracks = Tracks();
  const Bytes stream = soundtool::MultitrackStream(tracks, 5);
  constexpr uint32_t kId = 0x50000071;
  Put(soundtool::AtomicFileName(kId, true), soundtool::StreamedSoundFile(stream));
  const _SND_tdstToolSourceFormat format = {1,
                                            0,
                                            0,
                                            0,
                                            Rulo::Private::SND_GetReferenceIndex(kId, true),
                                            40,
                                            0,
                                            static_cast<uint32_t>(stream.size()),
                                            0};
  ASSERT_EQ(CSource::Create_Source(&source_, format, 0), 0);
  ExpectWhole(ReadTracks(), tracks);
  EXPECT_TRUE(demux_->IsDone());
}

// A streamed multitrack whose head is held in memory: the head's bytes come first and the stream's file,
// which holds only the bytes after the head, the rest, wherever the head ends (in the stream's header, in
// a chunk, or at a chunk's end).
TEST_F(MultiTrackStreamTest, AMultitrackWithAHeadInMemoryPlaysOnFromTheStreamAfterIt) {
  const std::vector<soundtool::MttTrack> tracks = Tracks();
  const Bytes stream = soundtool::MultitrackStream(tracks, 5);
  // The stream's header and its extra header area (8 bytes of lengths and 12 of track 0's header), then
  // the chunks, each with its 16-byte head and 1200 bytes of each track.
  const uint32_t chunksStart = 92 + 20, chunk = 16 + 2400;
  for (const uint32_t head : {40u, chunksStart + 1000, chunksStart + 2 * chunk}) {
    SCOPED_TRACE(head);
    const uint32_t headId = 0x30000072 + head, streamId = 0x50000072 + head;
    PutObject(headId, soundtool::SoundDataObject(Bytes(stream.begin(), stream.begin() + head)));
    SNDObjectHandle held = SND_LoadAtomicObject(headId, nullptr, 0, 0);
    Put(soundtool::AtomicFileName(streamId, true),
        soundtool::StreamedSoundFile(Bytes(stream.begin() + head, stream.end())));
    const _SND_tdstToolSourceFormat format = {1,
                                              1,
                                              Rulo::Private::SND_GetReferenceIndex(headId, false),
                                              head,
                                              Rulo::Private::SND_GetReferenceIndex(streamId, true),
                                              40,
                                              0,
                                              static_cast<uint32_t>(stream.size()),
                                              0};
    ASSERT_EQ(CSource::Create_Source(&source_, format, 0), 0);
    ASSERT_NE(dynamic_cast<SZeroLatencyStream*>(source_), nullptr);
    ExpectWhole(ReadTracks(), tracks);
    EXPECT_TRUE(demux_->IsDone());
    TMultiTrack::Destroy_TMultiTrack(&demux_);
    CSource::Destroy_Source(&source_);
  }
}

}  // namespace
