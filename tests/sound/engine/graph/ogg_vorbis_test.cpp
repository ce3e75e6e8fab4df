// The Ogg Vorbis decoder against libvorbisfile on streams encoded in the test: whole streams in mono
// and stereo, starving sources (also within the headers), the end warning, damaged streams, the float
// conversion and the allocation hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/engine/graph/TOggVorbis.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/sound/engine/graph/graph_fixtures.h"
#include "tests/sound/engine/graph/ogg_fixtures.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tests/sound/engine/source_tool.h"

namespace {

class OggVorbis : public sound_test::StartedFramework {};

// Serves bytes in blocks of at most `chunk`; answers 6 (with nothing) on every `starveEvery`-th pull,
// 5 on the pull that crosses `nearEndAt`, and 4 on the pull that reaches the end.
class ScriptedSource : public sound_test::SourceTool {
 public:
  // A starveEvery of 0 never starves, and the default nearEndAt of SIZE_MAX is never crossed, so
  // such a source gives no warning before its end.
  ScriptedSource(std::vector<uint8_t> bytes, uint32_t chunk, uint32_t starveEvery, size_t nearEndAt = SIZE_MAX)
      : bytes_(std::move(bytes)), chunk_(chunk), starveEvery_(starveEvery), nearEndAt_(nearEndAt) {
    m_stOutputFormat = {2, 1, 1, 32000};
  }
  // Clamping keeps the unsigned bytes_.size() - pos_ in GetDataByte from wrapping. The pull count
  // is not rewound, so the starving pattern runs on across a seek.
  void SetPosByte(uint32_t position) override { pos_ = std::min<size_t>(position, bytes_.size()); }
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    *produced = 0;
    // Counted before the test below, so the first pull is number 1: with starveEvery 3, pulls 3, 6
    // and 9 starve.
    ++pulls_;
    // pos_ stays put, so a starved pull loses nothing and the next one serves the bytes that were
    // due.
    if (starveEvery_ != 0 && pulls_ % starveEvery_ == 0) return SND_TOOL_NOT_READY;
    const size_t n = std::min<size_t>({b->ulSize, chunk_, bytes_.size() - pos_});
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (n != 0) std::memcpy(b->pData, bytes_.data() + pos_, n);
    const size_t before = pos_;
    pos_ += n;
    *produced = static_cast<uint32_t>(n);
    // Tested before the warning, so a pull that crosses nearEndAt_ and also reaches the end
    // answers SND_TOOL_END. The last bytes arrive together with that code; an empty source answers
    // it at once with no bytes.
    if (pos_ == bytes_.size()) return SND_TOOL_END;
    // True for one pull per pass through the stream: with nearEndAt_ at 1000 and chunks of 512, it
    // is the pull that goes from 512 to 1024.
    if (before < nearEndAt_ && pos_ >= nearEndAt_) return SND_TOOL_END_NEAR;
    return SND_TOOL_OK;
  }
  // Public so that a test can preset it and choose which pull starves.
  uint32_t pulls_ = 0;

 private:
  std::vector<uint8_t> bytes_;
  uint32_t chunk_;
  uint32_t starveEvery_;
  size_t nearEndAt_;
  size_t pos_ = 0;
};

// Samples are interleaved by channel; codes holds one result for each GetDataSample call, starved
// calls included.
struct Decoded {
  std::vector<int16_t> samples;
  std::vector<int32_t> codes;
};

// Pulls a source through a new decoder until a final code. The block is counted per channel, so
// the buffer holds block * channels values.
Decoded Decode(CTool& source, uint32_t channels, uint32_t block) {
  Decoded d;
  TDecoder* dec = nullptr;
  EXPECT_EQ(Create_TDecoder(&dec, {1, 1, channels, 32000}, 4), 0);
  // EXPECT does not leave the function, so a failed creation has to be caught here before dec is
  // used.
  if (dec == nullptr) return d;
  EXPECT_EQ(dec->AddChild(&source), 0);
  std::vector<int16_t> buf(block * channels);
  // The bound keeps a decoder that never reaches a final code from hanging the test. Starved calls
  // use up passes too.
  for (int p = 0; p < 100000; ++p) {
    _SND_tdstToolBufferSample b{block, buf.data()};
    // Larger than any block used here, so a decoder that leaves the count unwritten fails the
    // check below.
    uint32_t got = 12345;
    const int32_t code = dec->GetDataSample(&b, &got, nullptr);
    EXPECT_LE(got, block);
    d.codes.push_back(code);
    // The clamp keeps a wrong count from reading past buf. A count of 256 in stereo appends 512
    // values.
    d.samples.insert(d.samples.end(), buf.begin(), buf.begin() + std::min(got, block) * channels);
    if (code == SND_TOOL_END || code == SND_TOOL_DONE || code == SND_TOOL_FAILED) break;
  }
  Destroy_TDecoder(&dec);
  EXPECT_EQ(dec, nullptr);
  return d;
}

int Count(const std::vector<int32_t>& codes, int32_t code) { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

TEST_F(OggVorbis, DecodesLikeVorbisfileInMonoAndStereoWhateverTheDelivery) {
  // Odd chunks and blocks, such as 37 bytes against 77 samples, put the borders of pulls, Ogg
  // pages and output out of step; the samples must not depend on that.
  struct Case {
    uint32_t channels, chunk, starveEvery, block;
  } cases[] = {{1, 512, 0, 512}, {2, 512, 0, 300}, {2, 100, 2, 512}, {1, 37, 3, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, chunk " << c.chunk << ", starve " << c.starveEvery);
    const std::vector<uint8_t> ogg = ogg_test::EncodeTone(c.channels, 32000, 20000);
    // The reference goes through the decoder's own float conversion, so the comparison can be
    // exact and tests decoding and delivery only.
    const std::vector<int16_t> want = ogg_test::ReferenceDecode(ogg, OggFloatToS16);
    // Keeps two empty or badly shortened results from passing as equal.
    ASSERT_GT(want.size(), 19000u * c.channels);
    ScriptedSource src(ogg, c.chunk, c.starveEvery);
    const Decoded got = Decode(src, c.channels, c.block);
    EXPECT_EQ(got.samples, want);
    EXPECT_EQ(got.codes.back(), SND_TOOL_END);
    if (c.starveEvery != 0) {
      EXPECT_GT(Count(got.codes, SND_TOOL_NOT_READY), 0);
    }
    // The rounding of libvorbisfile's own 16-bit output is within one step of ours.
    const std::vector<int16_t> rounded = ogg_test::ReferenceDecode(ogg, [](float f) {
      return static_cast<int16_t>(std::clamp(std::lround(f * 32767.0f), -32768l, 32767l));
    });
    ASSERT_EQ(rounded.size(), got.samples.size());
    // Truncating and rounding differ by at most one: 0.5 scales to 16383.5, which becomes 16383
    // here and 16384 there.
    for (size_t i = 0; i < rounded.size(); ++i) ASSERT_LE(std::abs(rounded[i] - got.samples[i]), 1) << i;
  }
}

TEST_F(OggVorbis, StarvationOnTheFirstPullAndTheEndWarning) {
  const std::vector<uint8_t> ogg = ogg_test::EncodeTone(1, 32000, 8000);
  {
    ScriptedSource src(ogg, 512, 1000);
    TDecoder* dec = nullptr;
    ASSERT_EQ(Create_TDecoder(&dec, {1, 1, 1, 32000}, 4), 0);
    dec->AddChild(&src);
    // The next pull is number 1000, a multiple of starveEvery; the one after it would be number
    // 2000, so only the first read starves.
    src.pulls_ = 999;  // the very first read starves
    int16_t buf[256];
    _SND_tdstToolBufferSample b{256, buf};
    uint32_t got = 1;
    EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_NOT_READY);
    EXPECT_EQ(got, 0u);
    // The cast is unchecked and holds only while Create_TDecoder makes a TOggVorbis for these
    // arguments.
    EXPECT_FALSE(static_cast<TOggVorbis*>(dec)->IsDecoderReady());
    EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
    EXPECT_EQ(got, 256u);
    // The position is in seconds and the starved call adds nothing to it: 256 / 32000 = 0.008.
    EXPECT_FLOAT_EQ(dec->GetPos(), 256.0f / 32000.0f);
    Destroy_TDecoder(&dec);
  }
  // The source warns of its end half way: one pull answers 5, those after it 0, the last 4.
  ScriptedSource src(ogg, 512, 0, ogg.size() / 2);
  const Decoded d = Decode(src, 1, 256);
  ASSERT_GE(d.codes.size(), 4u);
  EXPECT_EQ(Count(d.codes, SND_TOOL_END_NEAR), 1);
  const auto near = std::find(d.codes.begin(), d.codes.end(), SND_TOOL_END_NEAR);
  // At least one code must lie between the warning and the last one, or the next check would be
  // looking at the end code.
  EXPECT_NE(near + 1, d.codes.end() - 1);
  EXPECT_EQ(*(near + 1), SND_TOOL_OK);
  EXPECT_EQ(d.codes.back(), SND_TOOL_END);
  EXPECT_EQ(d.samples, ogg_test::ReferenceDecode(ogg, OggFloatToS16));
}

TEST_F(OggVorbis, DamagedStreamsFailOrSkipCleanly) {
  const std::vector<uint8_t> ogg = ogg_test::EncodeTone(1, 32000, 400000);
  const std::vector<uint8_t> stereo = ogg_test::EncodeTone(2, 32000, 4000);
  std::vector<uint8_t> notOgg(4000);
  // Neighbouring bytes differ by 7 modulo 256, so the two equal letters in the Ogg page mark
  // "OggS" can never appear.
  for (size_t i = 0; i < notOgg.size(); ++i) notOgg[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> corrupt = ogg;
  // XOR with a non-zero value changes each of the 400 bytes, which breaks the page checksum.
  // Starting at three quarters leaves the headers whole.
  for (size_t i = ogg.size() * 3 / 4; i < ogg.size() * 3 / 4 + 400; ++i) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t channels;
    bool fails;
  } cases[] = {
      {"empty", {}, 1, true},
      {"not ogg", notOgg, 1, true},
      {"cut in the headers", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 200), 1, true},
      {"stereo stream into a mono tool", stereo, 1, true},
      {"mono stream into a stereo tool", ogg, 2, true},
      {"corrupt audio pages", corrupt, 1, false},
      {"cut in the audio", std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() * 3 / 4), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource src(c.bytes, 512, 0);
    const Decoded d = Decode(src, c.channels, 512);
    if (c.fails) {
      EXPECT_EQ(d.codes.back(), SND_TOOL_FAILED);
      EXPECT_TRUE(d.samples.empty());
    } else {
      EXPECT_EQ(d.codes.back(), SND_TOOL_END);
      // The lower bound shows that audio before the damage came out, the upper one, 397952, that
      // some of the stream was lost.
      EXPECT_GT(d.samples.size(), 1000u);
      EXPECT_LT(d.samples.size(), 400000u - 2048u);
    }
  }
}

TEST_F(OggVorbis, ResetDecodesAgainFromTheStart) {
  const std::vector<uint8_t> ogg = ogg_test::EncodeTone(2, 32000, 6000);
  ScriptedSource src(ogg, 512, 0);
  TDecoder* dec = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, {1, 1, 2, 32000}, 4), 0);
  dec->AddChild(&src);
  std::vector<int16_t> buf(1024 * 2);
  _SND_tdstToolBufferSample b{1024, buf.data()};
  uint32_t got = 0;
  ASSERT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  // A copy, since buf is overwritten by the later reads.
  const std::vector<int16_t> first(buf);
  dec->Reset();
  EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_FAILED);  // no source attached
  dec->Reset();
  // The Vorbis headers are at the start of the stream, so the source has to stand at byte 0 before
  // the decoder begins again.
  src.SetPosByte(0);
  ASSERT_EQ(dec->AddChild(&src), 0);
  ASSERT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(buf, first);
  Destroy_TDecoder(&dec);
}

// The decoder object is allocated with 8-byte alignment, the other tools with 4.
std::vector<uint32_t> g_alignments;
TEST_F(OggVorbis, TheDecoderIsAllocatedOnEightBytes) {
  const RuloExt::Memory::Hooks recording = {[](size_t size, uint32_t alignment) -> void* {
                                              g_alignments.push_back(alignment);
                                              // aligned_alloc wants a size that is a multiple of
                                              // the alignment: 13 becomes 16.
                                              return std::aligned_alloc(8, (size + 7) & ~size_t{7});
                                            },
                                            [](void* block, uint32_t) { std::free(block); }};
  const RuloExt::Memory::Hooks previous = RuloExt::Memory::SetHooks(&recording);
  g_alignments.clear();
  TDecoder* dec = nullptr;
  const int32_t created = Create_TDecoder(&dec, {1, 1, 1, 32000}, 4);
  const std::vector<uint32_t> seen = g_alignments;
  // Destroyed while the recording hooks are still in place, so the block goes back through the
  // free that matches its aligned_alloc.
  Destroy_TDecoder(&dec);
  // Restored before the assertions, because a failing ASSERT returns and would leave hooks
  // pointing into this test.
  RuloExt::Memory::SetHooks(&previous);
  ASSERT_EQ(created, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], 8u);
}

// The scale is 32767 on both sides, so -1.0 gives -32767 and only values beyond it reach -32768.
// Truncation is towards zero: -16383.5 gives -16383. NaN gives 0.
TEST(OggVorbisConversion, ScalesTruncatesAndClamps) {
  struct Case {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32767},   {-1.0f, -32767}, {1.5f, 32767},   {-1.5f, -32768},  {0.5f, 16383},
               {-0.5f, -16383}, {0.0f, 0},       {1e30f, 32767}, {-1e30f, -32768}, {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(OggFloatToS16(c.in), c.out) << c.in;
}

}  // namespace
