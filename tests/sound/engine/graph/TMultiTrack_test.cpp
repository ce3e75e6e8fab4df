// The multitrack demultiplexer: each consumer receives its track's extra header once and then its data,
// across chunks and a starving source; damaged headers and chunks are refused; restarts and new passes.
#include "sound/engine/graph/TMultiTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/engine/data/CMemoryManager.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tests/sound/engine/source_tool.h"
#include "tools/sound/soundwriter.h"

namespace {

using soundtool::Bytes;
using soundtool::MttTrack;

// Delivers whole requests (or up to its end, with code 4); with `starve`, every other pull is not ready.
class StreamSource : public sound_test::SourceTool {
 public:
  // Each request is served whole until the bytes run out. With `starve`, the count decides which
  // pulls wait, so the first pull is not ready, the second delivers, the third waits again.
  StreamSource(Bytes bytes, bool starve) : bytes_(std::move(bytes)), starve_(starve) { m_stOutputFormat = {2, 1, 1, 32000}; }
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void* key, int32_t) override {
    *produced = 0;
    // Recorded before the starving answer, so the pulls that are not ready have their key checked
    // too.
    keys.push_back(key);
    if (starve_ && (calls_++ % 2) == 0) return SND_TOOL_NOT_READY;
    const size_t n = std::min<size_t>(b->ulSize, bytes_.size() - pos_);
    std::memcpy(b->pData, bytes_.data() + pos_, n);
    pos_ += n;
    *produced = static_cast<uint32_t>(n);
    // The end comes together with the last bytes, not on a later empty pull. A pull past the end
    // copies nothing and answers the end again.
    return pos_ == bytes_.size() ? SND_TOOL_END : SND_TOOL_OK;
  }
  // Only the position goes back; the starving rhythm and the recorded keys carry on.
  void Rewind() { pos_ = 0; }
  std::vector<void*> keys;

 private:
  Bytes bytes_;
  bool starve_;
  size_t pos_ = 0;
  uint32_t calls_ = 0;
};

// Consecutive values make a lost, repeated or swapped byte show in a comparison.
Bytes Ramp(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Each entry is a track's extra header and its data. The data lengths match the columns of
// kChunks: 16 + 14 + 10 = 40, 10 + 0 + 15 = 25 and 0 + 9 + 0 = 9. Change both tables together, and
// the header offsets used in the tests below as well.
const std::vector<MttTrack> kTracks = {{Ramp(5, 200), Ramp(40, 0)}, {{}, Ramp(25, 100)}, {Ramp(3, 250), Ramp(9, 50)}};
// Track 1 has nothing in the second chunk; track 2 nothing in the first.
const std::vector<std::vector<uint32_t>> kChunks = {{16, 10, 0}, {14, 0, 9}, {10, 15, 0}};

class MultiTrackTest : public sound_test::StartedFramework {
 protected:
  void SetUp() override {
    StartedFramework::SetUp();
    ASSERT_TRUE(CDataMemoryManager::InitializeDataBlockMemoryPool());
  }
  void TearDown() override {
    // Tests that leave without destroying their tool rely on this; it goes before the block pool
    // is terminated.
    TMultiTrack::Destroy_TMultiTrack(&tool_);
    CDataMemoryManager::TerminateDataBlockMemoryPool();
    StartedFramework::TearDown();
  }
  void Make(uint32_t tracks, StreamSource& source) {
    ASSERT_EQ(TMultiTrack::Create_TMultiTrack(&tool_, tracks), 0);
    ASSERT_EQ(tool_->AddChild(&source), 0);
    // A consumer is known by the address of its key; the values in keys_ are not used. The array
    // has room for 16 tracks.
    for (uint32_t i = 0; i < tracks; ++i) ASSERT_EQ(tool_->Associate(&keys_[i], i), 1u);
  }
  int32_t Pull(uint32_t track, uint32_t size, Bytes& out) {
    // The filler makes bytes that are counted in `got` but were not written stand out in the
    // comparisons.
    Bytes block(size, 0xEE);
    _SND_tdstToolBufferByte request = {size, block.data()};
    uint32_t got = 0;
    const int32_t code = tool_->GetDataByte(&request, &got, &keys_[track], 0);
    EXPECT_LE(got, size);
    // A caller repeats a pull that was not ready, so bytes handed over with that answer would
    // arrive twice.
    if (code == SND_TOOL_NOT_READY) {
      EXPECT_EQ(got, 0u);
    }
    out.insert(out.end(), block.begin(), block.begin() + got);
    return code;
  }
  // Pulls every track in turn in blocks of `size` until each reports its end; each track's bytes.
  std::vector<Bytes> Drain(uint32_t tracks, uint32_t size) {
    std::vector<Bytes> out(tracks);
    std::vector<bool> ended(tracks, false);
    // The bound turns a tool whose tracks do not end into a failed comparison instead of a hang.
    for (int round = 0; round < 1000 && std::count(ended.begin(), ended.end(), false) > 0; ++round) {
      for (uint32_t t = 0; t < tracks; ++t) {
        if (ended[t]) continue;
        const int32_t code = Pull(t, size, out[t]);
        // A failed or done code is reported here but does not stop the loop.
        EXPECT_TRUE(code == SND_TOOL_OK || code == SND_TOOL_NOT_READY || code == SND_TOOL_END) << code;
        if (code == SND_TOOL_END) ended[t] = true;
      }
    }
    return out;
  }
  TMultiTrack* tool_ = nullptr;
  int keys_[16] = {};
};

TEST_F(MultiTrackTest, EachTrackGetsItsExtraHeaderOnceThenItsData) {
  for (bool starve : {false, true}) {
    // A block of 2 splits track 0's 5 header bytes over several pulls, 7 spans those 5 and the
    // first 2 data bytes, and 64 is more than the longest track, 45 bytes with its header.
    for (uint32_t size : {2u, 7u, 64u}) {
      StreamSource source(soundtool::MultitrackStream(kTracks, kChunks), starve);
      Make(3, source);
      const std::vector<Bytes> out = Drain(3, size);
      for (uint32_t t = 0; t < 3; ++t) {
        Bytes expected = kTracks[t].extraHeader;
        expected.insert(expected.end(), kTracks[t].data.begin(), kTracks[t].data.end());
        EXPECT_EQ(out[t], expected) << "track " << t << " starve " << starve << " size " << size;
      }
      // Every track ended on a stream never restarted: the tool is done.
      EXPECT_TRUE(tool_->IsDone());
      Bytes more;
      EXPECT_EQ(Pull(0, 4, more), SND_TOOL_DONE);
      // The source was always asked with the tool as key.
      for (void* key : source.keys) EXPECT_EQ(key, tool_);
      // The tool goes before the source it reads, which leaves scope with this pass, and Make
      // fills tool_ anew in the next.
      TMultiTrack::Destroy_TMultiTrack(&tool_);
    }
  }
}

TEST_F(MultiTrackTest, APullThatStarvesAfterHeaderBytesHandsThemOverAgain) {
  const std::vector<MttTrack> tracks = {{Ramp(4, 200), Ramp(8, 0)}, {{}, Ramp(8, 100)}};
  StreamSource source(soundtool::MultitrackStream(tracks, 1), false);
  Make(2, source);
  // Header and area come; the chunk does not.
  struct Starving : public sound_test::SourceTool {
    StreamSource* inner;
    int calls = 0;
    explicit Starving(StreamSource* s) : inner(s) { m_stOutputFormat = {2, 1, 1, 32000}; }
    int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void* key, int32_t f) override {
      // The third request is the first for a chunk, after the header and the extra header area. It
      // is turned away without asking `inner`, so no stream bytes are lost.
      if (++calls == 3) {
        *produced = 0;
        return SND_TOOL_NOT_READY;
      }
      return inner->GetDataByte(b, produced, key, f);
    }
  } starving(&source);
  // The wrapper takes the place of the source that Make attached; the keys stay associated with
  // their tracks.
  tool_->RemoveChild(0);
  ASSERT_EQ(tool_->AddChild(&starving), 0);
  Bytes out;
  // Track 0's 4 header bytes are already known here, but 6 were asked for and no data has come, so
  // the pull gives nothing and the next one starts at 200 again.
  EXPECT_EQ(Pull(0, 6, out), SND_TOOL_NOT_READY);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Pull(0, 6, out), SND_TOOL_OK);
  EXPECT_EQ(out, (Bytes{200, 201, 202, 203, 0, 1}));
  EXPECT_EQ(Pull(1, 8, out), SND_TOOL_END);
  // Track 0 has 4 + 8 = 12 bytes, so this second pull of 6 takes exactly the rest and reports the
  // end with it.
  EXPECT_EQ(Pull(0, 6, out), SND_TOOL_END);
  EXPECT_EQ(out, (Bytes{200, 201, 202, 203, 0, 1, 100, 101, 102, 103, 104, 105, 106, 107, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MultiTrackTest, ADamagedHeaderEndsTheTool) {
  const Bytes good = soundtool::MultitrackStream(kTracks, kChunks);
  // Each case overwrites one big-endian word of a good stream; a length other than 0 also cuts the
  // stream, here to one byte less than the 92-byte header. Three tracks need a chunk header of 8 +
  // 4 * 3 = 20 bytes, and the extra header area is 12 bytes of lengths plus 8 of headers.
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    size_t length;
  } cases[] = {
      {"tag", 0, 0x00100008u, 0},          {"track count", 8, 2, 0},
      {"no chunk", 12, 0, 0},              {"chunk header size", 16, 8 + 4 * 2, 0},
      {"no extra header area", 20, 0, 0},  {"first chunk size 0", 24, 0, 0},
      {"short header", 0, 0x00100009u, 91}, {"extra header lengths past the area", 92, 1000, 0},
      {"area larger than the stream", 20, 100000, 0},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    soundtool::PutBE32(bytes, c.offset, c.value);
    if (c.length != 0) bytes.resize(c.length);
    StreamSource source(bytes, false);
    Make(3, source);
    Bytes out;
    // The failure is told once; after it the tool counts as done, and neither pull yields bytes.
    EXPECT_EQ(Pull(0, 16, out), SND_TOOL_FAILED) << c.what;
    EXPECT_EQ(Pull(0, 16, out), SND_TOOL_DONE) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    TMultiTrack::Destroy_TMultiTrack(&tool_);
  }
}

TEST_F(MultiTrackTest, ADamagedChunkOrAWrongChunkCountFailsThePull) {
  const Bytes good = soundtool::MultitrackStream(kTracks, kChunks);
  // The first chunk follows the header, three 4-byte lengths and the 5 + 0 + 3 extra header bytes,
  // at 112. Its track byte counts start 8 bytes in.
  const uint32_t firstChunk = 92 + 4 * 3 + 8;
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
  } cases[] = {
      {"chunk tag", firstChunk, 4},
      {"counts past the chunk", firstChunk + 8, 1000},
      {"one chunk more in the header", 12, 4},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    soundtool::PutBE32(bytes, c.offset, c.value);
    StreamSource source(bytes, false);
    Make(3, source);
    Bytes out;
    int32_t code = SND_TOOL_OK;
    // The damage may be met only after good bytes were delivered, so the tracks are pulled in turn
    // until one pull fails.
    for (int i = 0; i < 100 && code != SND_TOOL_FAILED; ++i) code = Pull(i % 3, 8, out);
    EXPECT_EQ(code, SND_TOOL_FAILED) << c.what;
    TMultiTrack::Destroy_TMultiTrack(&tool_);
  }
}

TEST_F(MultiTrackTest, TrackCountsOutside2To16AreRefusedAndUnknownKeysFail) {
  StreamSource source(soundtool::MultitrackStream(kTracks, kChunks), false);
  Make(3, source);
  EXPECT_EQ(tool_->UpdateParams(1), 0u);
  EXPECT_EQ(tool_->UpdateParams(17), 0u);
  // A refused count leaves the old one in force.
  EXPECT_EQ(tool_->NbTracks(), 3u);
  EXPECT_EQ(tool_->UpdateParams(16), 1u);
  EXPECT_EQ(tool_->UpdateParams(2), 1u);
  EXPECT_EQ(tool_->NbTracks(), 2u);
  EXPECT_EQ(tool_->Associate(nullptr, 0), 0u);
  // With two tracks, only indexes 0 and 1 exist.
  EXPECT_EQ(tool_->Associate(&keys_[0], 2), 0u);
  int stranger = 0;
  Bytes block(4);
  _SND_tdstToolBufferByte request = {4, block.data()};
  uint32_t got = 0;
  // The address of `stranger` was not associated with a track.
  EXPECT_EQ(tool_->GetDataByte(&request, &got, &stranger, 0), SND_TOOL_FAILED);
  TMultiTrack* none = nullptr;
  EXPECT_EQ(TMultiTrack::Create_TMultiTrack(&none, 0), -1);
}

TEST_F(MultiTrackTest, ChunksPastTheHeadersCountAreNotReadAndTheTracksEndWithWhatCame) {
  Bytes bytes = soundtool::MultitrackStream(kTracks, kChunks);
  // The word at 12 is the chunk count: the header now says 2 while the stream holds 3.
  soundtool::PutBE32(bytes, 12, 2);
  StreamSource source(bytes, false);
  Make(3, source);
  const std::vector<Bytes> out = Drain(3, 64);
  EXPECT_EQ(out[1].size(), 10u);  // track 1 has nothing in chunk 2, its 15 bytes of chunk 3 never come
  EXPECT_TRUE(tool_->IsDone());
}

// The last chunk ends the track, not the stated size: the 11 bytes that do not come are no error.
TEST_F(MultiTrackTest, ATrackShorterThanItsSizeEndsWithWhatItHas) {
  Bytes bytes = soundtool::MultitrackStream(kTracks, kChunks);
  soundtool::PutBE32(bytes, 28 + 4 * 2, 20);  // track 2 says 20 bytes, the chunks hold 9
  StreamSource source(bytes, false);
  Make(3, source);
  const std::vector<Bytes> out = Drain(3, 64);
  Bytes expected = kTracks[2].extraHeader;
  expected.insert(expected.end(), kTracks[2].data.begin(), kTracks[2].data.end());
  EXPECT_EQ(out[2], expected);
  EXPECT_TRUE(tool_->IsDone());
}

TEST_F(MultiTrackTest, ARestartedStreamHandsEveryTrackItsHeaderAgainAndNeverEnds) {
  for (bool looping : {false, true}) {
    StreamSource source(soundtool::MultitrackStream(kTracks, kChunks), false);
    Make(3, source);
    Drain(3, 64);
    // The tool reads the stream from its header again, so the source must be back at its start
    // before the next pull.
    source.Rewind();
    if (looping) {
      tool_->ResetForLooping();
    } else {
      tool_->ResetFileInfo();
    }
    EXPECT_FALSE(tool_->IsDone());
    // Each track still reports its own end after either restart; only the tool's done state
    // differs.
    const std::vector<Bytes> again = Drain(3, 64);
    for (uint32_t t = 0; t < 3; ++t) {
      Bytes expected = kTracks[t].extraHeader;
      expected.insert(expected.end(), kTracks[t].data.begin(), kTracks[t].data.end());
      EXPECT_EQ(again[t], expected) << t << " looping " << looping;
    }
    // After a restart the tracks' ends no longer make the tool done; a new pass does not restart it.
    EXPECT_EQ(tool_->IsDone(), looping);
    TMultiTrack::Destroy_TMultiTrack(&tool_);
  }
}

}  // namespace
