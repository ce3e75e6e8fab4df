// The signal graph's tools pulled offline: the pull protocol, PCM and IMA ADPCM decoding, the mixer's
// saturation and code merging, the pitch shifter's rate conversion, volume and pan, and the fader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/graph/TConverter.h"
#include "sound/engine/graph/TDecoder.h"
#include "sound/engine/graph/TFader.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/sound/engine/graph/graph_fixtures.h"
#include "tests/sound/engine/sound_os_environment.h"


namespace {

using graph_test::ByteSource;
using graph_test::SampleSource;

// The last two fields are the channel count and the sample rate.
constexpr _SND_tdstToolFormat kMono32{1, 1, 1, 32000};
constexpr _SND_tdstToolFormat kStereo32{1, 1, 2, 32000};

class Graph : public sound_test::StartedFramework {};

// The length is in samples, not frames. Used as stereo, one sine is dealt out in turn to left and
// right, so the two channels differ and a swap would show.
std::vector<int16_t> Tone(size_t samples, double amplitude, double period) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i) v[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * i / period)));
  return v;
}

// Each sample takes two bytes, so sample i starts at byte 2 * i; the checks on the source position
// rely on this.
std::vector<uint8_t> LeBytes(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) graph_test::PutLe16(b, i * 2, s[i]);
  return b;
}

// Pulls a tool in blocks until it ends, collecting the samples; the last code is kept.
std::vector<int16_t> PullAll(CTool* tool, uint32_t channels, uint32_t block, int32_t* lastCode, uint32_t maxPulls = 10000) {
  std::vector<int16_t> out;
  std::vector<int16_t> buf(block * channels);
  for (uint32_t p = 0; p < maxPulls; ++p) {
    // The request is built anew for each pull because a tool may change its fields. The samples
    // are collected from buf, so this helper suits tools that fill the caller's buffer, not a
    // converter that returns its own.
    _SND_tdstToolBufferSample b{block, buf.data()};
    uint32_t got = 0;
    *lastCode = tool->GetDataSample(&b, &got, nullptr);
    // A silent pull still counts as a full block of time. The tool may leave the buffer untouched,
    // so what is collected then can be old samples, not zeros.
    if (*lastCode == SND_TOOL_SILENCE) got = block;
    // Collected before the code is looked at, since the pull that ends the data can still carry
    // samples.
    out.insert(out.end(), buf.begin(), buf.begin() + got * channels);
    // SND_TOOL_END_NO_DATA does not stop the loop; maxPulls is the limit for a tool that stays
    // there.
    if (*lastCode == SND_TOOL_END || *lastCode == SND_TOOL_DONE || *lastCode == SND_TOOL_FAILED) break;
  }
  return out;
}

TEST_F(Graph, BaseRulesForFormatsStatesAndBytePulls) {
  // SampleSource overrides the sample pull alone, so the byte pull below runs inherited code.
  SampleSource src(kStereo32, 7, {{SND_TOOL_OK, 100}});
  EXPECT_FALSE(src.IsOutputFormatValid({0, 1, 2, 32000}));
  EXPECT_FALSE(src.IsOutputFormatValid({1, 1, 3, 32000}));
  EXPECT_TRUE(src.IsOutputFormatValid({2, 1, 1, 48000}));
  int16_t data[8];
  // A stereo frame of 16-bit samples takes 4 bytes, so a request for 7 bytes has room for one
  // frame and 3 bytes stay unused.
  _SND_tdstToolBufferByte b{7, data};
  uint32_t got = 0;
  EXPECT_EQ(src.GetDataByte(&b, &got, nullptr, 0), SND_TOOL_OK);
  EXPECT_EQ(got, 4u);  // one whole stereo frame
  // Pausing must not turn a finished tool into a paused one, or it could be resumed past its end.
  // Reset is what makes it run again.
  src.m_eState = CTool::eDone;
  src.Pause();
  EXPECT_TRUE(src.IsDone());
  src.Reset();
  EXPECT_EQ(src.m_eState, CTool::eRunning);
  src.Resume();
  EXPECT_EQ(src.m_eState, CTool::eRunning);
}

TEST_F(Graph, SingleChildRuleKeepsTheFirstChild) {
  TPCM* pcm = nullptr;
  ASSERT_EQ(TPCM::Create_TPCM(&pcm, kMono32), 0);
  ByteSource a({0, 0}), b({0, 0});
  SampleSource wrong(kMono32, 0, {{SND_TOOL_OK, 1}});
  EXPECT_EQ(pcm->AddChild(&a), 0);
  // A second child is refused with -1, while the first add answered 0; only the mixer numbers its
  // children.
  EXPECT_EQ(pcm->AddChild(&b), -1);
  EXPECT_FALSE(pcm->RemoveChild(1));
  EXPECT_FALSE(pcm->ChangeChild(&wrong, 0));  // samples, not bytes: refused, the old child stays
  EXPECT_EQ(pcm->Child(), &a);
  EXPECT_EQ(pcm->GetPos(), 0.0f);
  // The destroy function takes the address of a TDecoder pointer, because it also sets that
  // pointer to null.
  TDecoder* d = pcm;
  Destroy_TDecoder(&d);
  EXPECT_EQ(d, nullptr);
  TDecoder* none = nullptr;
  // Kind 10 is not a known decoder; the tests here use 1 for PCM and 3 for IMA ADPCM. A failed
  // create leaves the pointer null.
  EXPECT_EQ(Create_TDecoder(&none, kMono32, 10), -1);
  EXPECT_EQ(none, nullptr);
}

// source, decoder, pitch, volume and pan, fader, adder: every stage at unit settings passes PCM through
// bit for bit, in 512-frame blocks.
TEST_F(Graph, OfflinePcmChainIsBitExact) {
  // 10000 samples make 5000 stereo frames, which is 9 blocks of 512 and a short one of 392, so the
  // end falls inside a block.
  const std::vector<int16_t> tone = Tone(2 * 5000, 20000.0, 73.0);
  ByteSource src(LeBytes(tone));
  TDecoder* dec = nullptr;
  TPitchShifter* pitch = nullptr;
  TVolPan* vol = nullptr;
  TFader* fader = nullptr;
  TAdder* adder = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, kStereo32, 1), 0);
  ASSERT_EQ(TPitchShifter::Create_TPitchShifter(&pitch, kStereo32), 0);
  ASSERT_EQ(TVolPan::Create_TVolPan(&vol, kStereo32), 0);
  ASSERT_EQ(TFader::Create_TFader(&fader, kStereo32), 0);
  ASSERT_EQ(TAdder::Create_TAdder(&adder, kStereo32), 0);
  // The chain is built from the source up; a pull on the adder then travels down to the source and
  // the samples come back up.
  ASSERT_EQ(dec->AddChild(&src), 0);
  ASSERT_EQ(pitch->AddChild(dec), 0);
  ASSERT_EQ(vol->AddChild(pitch), 0);
  ASSERT_EQ(fader->AddChild(vol), 0);
  // The mixer answers the new child's id, here 1, where the single-child tools answer 0.
  ASSERT_EQ(adder->AddChild(fader), 1);
  int32_t code = 0;
  std::vector<int16_t> out = PullAll(adder, 2, 512, &code);
  EXPECT_EQ(code, SND_TOOL_END);
  // The mixer can pad the short last block up to the request, so what lies past the tone is cut
  // off before comparing.
  out.resize(tone.size());
  EXPECT_EQ(out, tone);
  // Once the data has ended, the position reads -2 instead of a time.
  EXPECT_EQ(dec->GetPos(), -2.0f);
  // Parents are destroyed before their children, so no remaining tool points at a destroyed child.
  TAdder::Destroy_TAdder(&adder);
  TFader::Destroy_TFader(&fader);
  TVolPan::Destroy_TVolPan(&vol);
  TPitchShifter::Destroy_TPitchShifter(&pitch);
  Destroy_TDecoder(&dec);
}

TEST_F(Graph, PcmPullStopsAtTheEndOfTheSource) {
  // 256 bytes are 64 stereo frames of 4 bytes, fewer than the 100 asked for. The short count
  // arrives together with the end code.
  ByteSource src(std::vector<uint8_t>(256, 1));
  TPCM* pcm = nullptr;
  ASSERT_EQ(TPCM::Create_TPCM(&pcm, kStereo32), 0);
  pcm->AddChild(&src);
  std::vector<int16_t> buf(200);
  _SND_tdstToolBufferSample b{100, buf.data()};
  uint32_t got = 0;
  EXPECT_EQ(pcm->GetDataSample(&b, &got, nullptr), SND_TOOL_END);
  EXPECT_EQ(got, 64u);
  EXPECT_TRUE(pcm->IsDone());
  EXPECT_EQ(pcm->GetDataSample(&b, &got, nullptr), SND_TOOL_DONE);
  TPCM::Destroy_TPCM(reinterpret_cast<TDecoder**>(&pcm));
}

// The frame count and the block are in frames for either channel count; the block is the size of
// each pull.
struct ImaCase {
  const char* name;
  uint32_t channels;
  uint32_t frames;
  bool finalSample;
  uint32_t block;
};

class ImaRoundTrip : public Graph, public ::testing::WithParamInterface<ImaCase> {};

TEST_P(ImaRoundTrip, DecodesWhatTheEncoderMade) {
  const ImaCase c = GetParam();
  const std::vector<int16_t> in = Tone(c.frames * c.channels, 12000.0, 37.0);
  // The final value is far from what the tone would give next, so a decoder that made up the last
  // sample would be caught.
  const graph_test::ImaStream s = graph_test::EncodeIma(in, c.channels, c.finalSample, -1234);
  ByteSource src(s.bytes);
  TDecoder* dec = nullptr;
  const _SND_tdstToolFormat f{1, 1, c.channels, 32000};
  ASSERT_EQ(Create_TDecoder(&dec, f, 3), 0);
  ASSERT_EQ(dec->AddChild(&src), 0);
  int32_t code = 0;
  const std::vector<int16_t> out = PullAll(dec, c.channels, c.block, &code);
  EXPECT_EQ(code, SND_TOOL_END);
  // Compared with what the encoder says a decoder must give, sample for sample, because the codec
  // is lossy and the input itself cannot match.
  EXPECT_EQ(out, s.decoded);
  double err = 0;
  // Runs over the input's length, as the output can be longer by the final sample.
  for (size_t i = 0; i < in.size(); ++i) err += std::abs(out[i] - in[i]);
  EXPECT_LT(err / in.size(), 800.0);  // the encoder is close to its input
  Destroy_TDecoder(&dec);
}

// Odd blocks split a mono code byte between two pulls, and blocks of one frame do so throughout
// the coded part. 3000 frames in blocks of 15 and 1001 in blocks of 77 fit exactly, so the data
// ends on a block's edge, once with a final sample still to come and once without.
INSTANTIATE_TEST_SUITE_P(Streams, ImaRoundTrip,
                         ::testing::Values(ImaCase{"mono512", 1, 4000, false, 512},
                                           ImaCase{"monoFinal", 1, 4000, true, 512},
                                           ImaCase{"monoOddBlocks", 1, 3000, true, 15},
                                           ImaCase{"monoOneFrame", 1, 300, true, 1},
                                           ImaCase{"stereo512", 2, 4000, true, 512},
                                           ImaCase{"stereoOdd", 2, 1001, false, 77}),
                         [](const ::testing::TestParamInfo<ImaCase>& i) { return i.param.name; });

// After the 10 raw frames a pull of 15 needs 5 codes, but 3 bytes hold 6. The sixth is kept for
// the next pull.
TEST_F(Graph, ImaFifteenFramesAtTheStartKeepOneSamplePending) {
  const std::vector<int16_t> in = Tone(400, 9000.0, 40.0);
  const graph_test::ImaStream s = graph_test::EncodeIma(in, 1, false);
  ByteSource src(s.bytes);
  TDecoder* dec = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, kMono32, 3), 0);
  dec->AddChild(&src);
  std::vector<int16_t> buf(15);
  _SND_tdstToolBufferSample b{15, buf.data()};
  uint32_t got = 0;
  EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(got, 15u);
  // The header takes 28 bytes, the raw frames 20 and the codes 3, so 51 bytes have been read.
  EXPECT_EQ(src.pos_, 28u + 20 + 3);
  EXPECT_EQ(std::vector<int16_t>(buf.begin(), buf.end()), std::vector<int16_t>(s.decoded.begin(), s.decoded.begin() + 15));
  _SND_tdstToolBufferSample one{1, buf.data()};
  EXPECT_EQ(dec->GetDataSample(&one, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buf[0], s.decoded[15]);
  EXPECT_EQ(src.pos_, 28u + 20 + 3);  // the pending sample came without a read
  Destroy_TDecoder(&dec);
}

TEST_F(Graph, ImaFinalSampleWaitsForRoom) {
  // 10 raw frames and 20 coded ones: a pull of exactly 30 frames ends the data with no room for the
  // final sample, which the next pull delivers with the end code.
  const std::vector<int16_t> in = Tone(30, 9000.0, 10.0);
  // 20 coded frames fill 10 bytes exactly, so no repeated sample blurs the count of 30.
  const graph_test::ImaStream s = graph_test::EncodeIma(in, 1, true, 4321);
  ByteSource src(s.bytes);
  TDecoder* dec = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, kMono32, 3), 0);
  dec->AddChild(&src);
  std::vector<int16_t> buf(30);
  _SND_tdstToolBufferSample b{30, buf.data()};
  uint32_t got = 0;
  // The decoder must not pass on the source's end here: a reader that stops at the end code would
  // lose the final sample.
  EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(got, 30u);
  EXPECT_FALSE(dec->IsDone());
  // The same 30-frame request now yields a single frame, and only with it does the decoder become
  // done.
  EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_END);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buf[0], 4321);
  EXPECT_TRUE(dec->IsDone());
  Destroy_TDecoder(&dec);
}

// Each case damages one thing in a good mono stream: one byte is overwritten, and a nonzero length
// also cuts the stream. The short case writes 5 over the 5 already there, so the length of 20,
// less than the 28-byte header, is what counts. Index 89 is one past the last step.
TEST_F(Graph, ImaRefusesBadHeaders) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    size_t length;
  } cases[] = {{"tag", 0, 4, 0}, {"stereo flag for mono", 12, 1, 0}, {"step index", 18, 89, 0}, {"short header", 0, 5, 20}};
  for (const Case& c : cases) {
    graph_test::ImaStream s = graph_test::EncodeIma(Tone(100, 1000.0, 9.0), 1, false);
    s.bytes[c.at] = c.value;
    if (c.length != 0) s.bytes.resize(c.length);
    ByteSource src(s.bytes);
    TDecoder* dec = nullptr;
    ASSERT_EQ(Create_TDecoder(&dec, kMono32, 3), 0);
    dec->AddChild(&src);
    std::vector<int16_t> buf(64);
    _SND_tdstToolBufferSample b{64, buf.data()};
    uint32_t got = 0;
    EXPECT_EQ(dec->GetDataSample(&b, &got, nullptr), SND_TOOL_FAILED) << c.what;
    // A refused header also finishes the decoder, so it is not asked to read on from the middle of
    // a bad stream.
    EXPECT_TRUE(dec->IsDone()) << c.what;
    Destroy_TDecoder(&dec);
  }
}

TEST_F(Graph, PitchFrom16To32kHzGivesMidpoints) {
  std::vector<int16_t> in(2000);
  // Steps of 37 that wrap at 2000 give mostly small rises and now and then a large fall, so
  // interpolation is tested with both signs.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
  ByteSource src(LeBytes(in));
  TDecoder* dec = nullptr;
  TPitchShifter* pitch = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, {1, 1, 1, 16000}, 1), 0);
  ASSERT_EQ(TPitchShifter::Create_TPitchShifter(&pitch, kMono32), 0);
  dec->AddChild(&src);
  ASSERT_EQ(pitch->AddChild(dec), 0);
  // The ratio is 16000 / 32000 with 65536 standing for one, and the step is the same half with
  // 4096 standing for one source frame.
  EXPECT_EQ(pitch->m_rRateRatio, 32768);
  EXPECT_EQ(pitch->m_ulStep, 2048u);
  int32_t code = 0;
  const std::vector<int16_t> out = PullAll(pitch, 1, 512, &code);
  // The last source frame has no right neighbour to interpolate towards, so a few output frames
  // may be missing at the end.
  ASSERT_GE(out.size(), 2 * in.size() - 4);
  for (size_t k = 0; k + 2 < 2 * in.size(); ++k) {
    const int32_t a = in[k / 2], b = in[k / 2 + 1];
    // Even outputs fall on source frames, odd ones halfway between two. From -1000 to -963 the
    // halfway value is -1000 + (37 * 2048 >> 12) = -982; the shift rounds down.
    ASSERT_EQ(out[k], k % 2 == 0 ? a : a + ((b - a) * 2048 >> 12)) << k;
  }
  TPitchShifter::Destroy_TPitchShifter(&pitch);
  Destroy_TDecoder(&dec);
}

// The shifter passes its child's end on and stays running: only its child decides that the data ended, so a
// child that plays on (set back to an earlier position) is read again at the next pull.
TEST_F(Graph, PitchPassesAShortEndOnAndStaysRunning) {
  // The child gives 10 frames with its end code and then plays on. At half speed 10 frames make
  // about 20, well short of the 64 requested.
  SampleSource src({1, 1, 1, 16000}, 1000, {{SND_TOOL_END, 10}, {SND_TOOL_OK, 1000}});
  TPitchShifter* pitch = nullptr;
  ASSERT_EQ(TPitchShifter::Create_TPitchShifter(&pitch, kMono32), 0);
  ASSERT_EQ(pitch->AddChild(&src), 0);
  std::vector<int16_t> buf(64);
  _SND_tdstToolBufferSample b{64, buf.data()};
  uint32_t got = 0;
  EXPECT_EQ(pitch->GetDataSample(&b, &got, nullptr), SND_TOOL_END);
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, 64u);
  EXPECT_FALSE(pitch->IsDone());
  // Had the shifter marked itself done at the first end, this pull would give nothing.
  EXPECT_EQ(pitch->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(got, 64u);
  EXPECT_EQ(buf[63], 1000);
  TPitchShifter::Destroy_TPitchShifter(&pitch);
}

TEST_F(Graph, PitchStepsAndClamps) {
  TPitchShifter* p = nullptr;
  ASSERT_EQ(TPitchShifter::Create_TPitchShifter(&p, kMono32), 0);
  // A pitch of 200 would be a step of 819200; the step is capped at 524288, which is 128 source
  // frames per output frame.
  p->SetPitch(200 * 65536);
  EXPECT_EQ(p->m_ulStep, 524288u);
  p->SetPitch(65);  // 0.001
  EXPECT_EQ(p->m_ulPitch, 33u);
  // At 1.5 a fresh pull of 100 frames reads 151.
  std::vector<int16_t> ramp(400);
  // The ramp rises by 10 a frame, so at pitch 1.5 output i must be 15 * i, with no rounding to
  // allow for.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 10);
  ByteSource src(LeBytes(ramp));
  TDecoder* dec = nullptr;
  ASSERT_EQ(Create_TDecoder(&dec, kMono32, 1), 0);
  dec->AddChild(&src);
  p->AddChild(dec);
  p->SetPitch(98304);
  EXPECT_EQ(p->m_ulStep, 6144u);
  std::vector<int16_t> buf(100);
  _SND_tdstToolBufferSample b{101, buf.data()};
  buf.resize(101);
  // The resize can move the vector's storage, so the request has to be given the new address.
  b.pData = buf.data();
  uint32_t got = 0;
  EXPECT_EQ(p->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  // After 101 outputs the position is 151.5. Interpolating there needs frames 151 and 152, so
  // frames 0 to 152 have been read, 153 in all at 2 bytes each.
  EXPECT_EQ(src.pos_, 153u * 2);
  // The half frame left over is 2048 of 4096; the next pull starts from it.
  EXPECT_EQ(p->m_ulFraction, 2048u);
  for (uint32_t i = 0; i < 101; ++i) EXPECT_EQ(buf[i], static_cast<int16_t>(i * 15)) << i;
  EXPECT_EQ(p->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(buf[0], static_cast<int16_t>(101 * 15));  // continuous across pulls
  TPitchShifter::Destroy_TPitchShifter(&p);
  Destroy_TDecoder(&dec);
}

TEST_F(Graph, MixerSumsAndSaturates) {
  struct Case {
    const char* what;
    std::vector<int16_t> values;
    int16_t expected;
  } cases[] = {{"two saturate", {30000, 30000}, 32767},
               {"two saturate low", {-30000, -30000}, -32768},
               {"three keep the middle", {30000, 30000, -30000}, 30000},
               {"four", {1000, 2000, 3000, -500}, 5500}};
  // The third case shows that the sum is clamped once, at the end: clamping after each child would
  // give 32767 - 30000 = 2767 instead of 30000.
  for (const Case& c : cases) {
    TAdder* adder = nullptr;
    ASSERT_EQ(TAdder::Create_TAdder(&adder, kStereo32), 0);
    std::vector<SampleSource> children;
    children.reserve(c.values.size());
    for (int16_t v : c.values) children.emplace_back(kStereo32, v, std::vector<SampleSource::Answer>{{SND_TOOL_OK, 64}});
    // The children are added once the vector is complete, because growing it could move them away
    // from the addresses handed to the mixer.
    for (SampleSource& s : children) adder->AddChild(&s);
    std::vector<int16_t> buf(128);
    _SND_tdstToolBufferSample b{64, buf.data()};
    uint32_t got = 0;
    EXPECT_EQ(adder->GetDataSample(&b, &got, nullptr), SND_TOOL_OK) << c.what;
    EXPECT_EQ(got, 64u);
    // The first and the last sample are checked, so the mix must cover all 64 stereo frames.
    EXPECT_EQ(buf[0], c.expected) << c.what;
    EXPECT_EQ(buf[127], c.expected) << c.what;
    TAdder::Destroy_TAdder(&adder);
  }
}

// Over a memory service that cannot resize, the mixer's scratch buffer still grows when the pulls do,
// and a grown block keeps what it held.
TEST_F(Graph, ToolMemoryGrowsWithoutAResizingService) {
  struct Plain {
    static void* Alloc(size_t size, uint32_t) { return std::malloc(size); }
    static void Free(void* block, uint32_t) { std::free(block); }
  };
  // The null third hook is the missing resize, so growing has to allocate, copy and free.
  static const RuloExt::Memory::Hooks plain{Plain::Alloc, Plain::Free, nullptr};
  const RuloExt::Memory::Hooks previous = RuloExt::Memory::SetHooks(&plain);

  void* block = SndTool::Alloc(8);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcdefgh", 8);
  uint32_t size = 8;
  // Both the pointer and the size are updated through their addresses; the old pointer must not be
  // used afterwards.
  ASSERT_TRUE(SndTool::Grow(&block, &size, 4096));
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
  SndTool::Free(block);

  TAdder* adder = nullptr;
  ASSERT_EQ(TAdder::Create_TAdder(&adder, kStereo32), 0);
  // The second pull is twice as long as the first, so a scratch buffer sized for 256 frames is too
  // small for it.
  SampleSource a(kStereo32, 1000, {{SND_TOOL_OK, 256}, {SND_TOOL_OK, 512}});
  SampleSource b(kStereo32, 2000, {{SND_TOOL_OK, 256}, {SND_TOOL_OK, 512}});
  adder->AddChild(&a);
  adder->AddChild(&b);
  std::vector<int16_t> buf(1024);
  for (uint32_t frames : {256u, 512u}) {
    _SND_tdstToolBufferSample request{frames, buf.data()};
    uint32_t got = 0;
    EXPECT_EQ(adder->GetDataSample(&request, &got, nullptr), SND_TOOL_OK) << frames;
    EXPECT_EQ(got, frames);
    // The last sample of the request is 1000 + 2000 only if both children were mixed right up to
    // the end of the larger block.
    EXPECT_EQ(buf[2 * frames - 1], 3000) << frames;
  }
  TAdder::Destroy_TAdder(&adder);
  // The earlier hooks return after the adder is gone, so its memory is freed by the same hooks
  // that allocated it.
  RuloExt::Memory::SetHooks(&previous);
}

TEST_F(Graph, MixerPadsShortChildrenAndCountsIds) {
  TAdder* adder = nullptr;
  ASSERT_EQ(TAdder::Create_TAdder(&adder, kMono32), 0);
  std::vector<int16_t> buf(128, 99);
  _SND_tdstToolBufferSample b{128, buf.data()};
  uint32_t got = 0;
  // A mixer without children answers silence for the whole request instead of an end, so it can
  // stay in a running chain.
  EXPECT_EQ(adder->GetDataSample(&b, &got, nullptr), SND_TOOL_SILENCE);
  EXPECT_EQ(got, 128u);
  SampleSource a(kMono32, 100, {{SND_TOOL_OK, 100}}), c(kMono32, 10, {{SND_TOOL_OK, 60}}), d(kMono32, 1, {{SND_TOOL_OK, 1}});
  EXPECT_EQ(adder->AddChild(&a), 1);
  EXPECT_EQ(adder->AddChild(&c), 2);
  EXPECT_EQ(adder->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(got, 128u);
  // Up to frame 59 both children play, 100 + 10; from 60 to 99 the longer one is alone, and past
  // it the block is zero.
  EXPECT_EQ(buf[59], 110);
  EXPECT_EQ(buf[60], 100);
  EXPECT_EQ(buf[99], 100);
  EXPECT_EQ(buf[100], 0);
  EXPECT_EQ(adder->AddChild(&d), 3);
  EXPECT_TRUE(adder->RemoveChild(2));
  EXPECT_FALSE(adder->RemoveChild(2));
  // The child removed as 2 comes back as 4: ids are not handed out again, so an old id cannot
  // reach a newer child.
  EXPECT_EQ(adder->AddChild(&c), 4);
  SampleSource other(kStereo32, 0, {{SND_TOOL_OK, 1}});
  SampleSource otherRate({1, 1, 1, 48000}, 0, {{SND_TOOL_OK, 1}});
  // The mixer does not convert rates, so a child at 48000 is refused by one at 32000.
  EXPECT_EQ(adder->AddChild(&otherRate), -1);
  TAdder::Destroy_TAdder(&adder);
}

// Needs no fixture, as the merge works on plain codes. The order matters: child code 4 replaces a
// merged 1 or 2, but not a merged 0, so one child that still plays keeps the mix from ending. An
// unknown code such as 42 leaves the merged one as it was.
TEST(MixerCodes, MergeTable) {
  struct Case {
    int32_t merged;
    int32_t child;
    int32_t expected;
    bool used;
  } cases[] = {{1, -1, -1, true}, {1, 0, 0, true},  {5, 0, 5, true},  {-1, 1, -1, true}, {1, 2, 2, true},
               {0, 2, 0, true},   {0, 3, 0, false}, {1, 4, 4, true},  {2, 4, 4, true},   {0, 4, 0, true},
               {0, 5, 5, true},   {1, 6, 6, true},  {0, 6, 0, true},  {2, 7, 4, false},  {0, 7, 0, false},
               {0, 8, 5, false},  {0, 42, 0, true}};
  for (const Case& c : cases) {
    // Set to false for each row, so a true in the table must come from the function.
    bool used = false;
    EXPECT_EQ(SND_fn_lMergeAdderCode(c.merged, c.child, &used), c.expected) << c.merged << " " << c.child;
    EXPECT_EQ(used, c.used) << c.merged << " " << c.child;
  }
}

TEST_F(Graph, MixerEndsAndOneFailingChildKeepsTheOthers) {
  TAdder* one = nullptr;
  ASSERT_EQ(TAdder::Create_TAdder(&one, kMono32), 0);
  SampleSource ended(kMono32, 5, {{SND_TOOL_END_NO_DATA, 0}});
  one->AddChild(&ended);
  std::vector<int16_t> buf(32);
  _SND_tdstToolBufferSample b{32, buf.data()};
  uint32_t got = 0;
  // A lone child that ended without data gives a full block of silence, not the end.
  EXPECT_EQ(one->GetDataSample(&b, &got, nullptr), SND_TOOL_SILENCE);
  EXPECT_EQ(got, 32u);
  SampleSource ended2(kMono32, 5, {{SND_TOOL_END_NO_DATA, 0}});
  one->AddChild(&ended2);
  // With two children, both without data, the mixer does answer the end; the first child still
  // repeats its only scripted code.
  EXPECT_EQ(one->GetDataSample(&b, &got, nullptr), SND_TOOL_END);
  TAdder::Destroy_TAdder(&one);

  TAdder* adder = nullptr;
  ASSERT_EQ(TAdder::Create_TAdder(&adder, kMono32), 0);
  // The failing child still writes 32 frames of 9999. They must stay out of the mix, which would
  // otherwise read 10699 instead of 700.
  SampleSource good(kMono32, 700, {{SND_TOOL_OK, 32}}), bad(kMono32, 9999, {{SND_TOOL_FAILED, 32}});
  adder->AddChild(&bad);
  adder->AddChild(&good);
  EXPECT_EQ(adder->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_EQ(buf[0], 700);
  TAdder::Destroy_TAdder(&adder);
}

// Gains use 65536 for one, so 32768 turns 10000 into 5000. The mono child feeds both outputs, and
// each side is scaled and clamped by itself: at -30000 a left gain of two gives -32768 while the
// right stays at -30000.
TEST_F(Graph, VolPanGainsPanAndSaturate) {
  struct Case {
    const char* what;
    int16_t in;
    int32_t left, right, fadeDb;
    int16_t outL, outR;
  } cases[] = {{"pan", 10000, 32768, 65536, 0, 5000, 10000},
               {"gain above one saturates", 30000, 131072, 65536 * 3, 0, 32767, 32767},
               {"negative saturates", -30000, 131072, 65536, 0, -32768, -30000},
               {"positive fade offset saturates", 30000, 65536, 65536, 6 * 65536, 32767, 32767}};
  for (const Case& c : cases) {
    SampleSource src(kMono32, c.in, {{SND_TOOL_OK, 16}});
    TVolPan* vp = nullptr;
    ASSERT_EQ(TVolPan::Create_TVolPan(&vp, kStereo32), 0);
    ASSERT_EQ(vp->AddChild(&src), 0);
    vp->SetVolPan(c.left, c.right);
    // 6 * 65536 is a boost of 6 dB, nearly a factor of two, which takes 30000 past the 16-bit
    // range.
    vp->SetVolFade(c.fadeDb);
    std::vector<int16_t> buf(32);
    _SND_tdstToolBufferSample b{16, buf.data()};
    uint32_t got = 0;
    EXPECT_EQ(vp->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
    EXPECT_EQ(got, 16u);
    // Samples 30 and 31 are the left and right of the last of the 16 frames.
    EXPECT_EQ(buf[30], c.outL) << c.what;
    EXPECT_EQ(buf[31], c.outR) << c.what;
    TVolPan::Destroy_TVolPan(&vp);
  }
}

TEST_F(Graph, VolPanFadeAndSilence) {
  SampleSource src(kMono32, 10000, {{SND_TOOL_OK, 8}, {SND_TOOL_SILENCE, 0}});
  TVolPan* vp = nullptr;
  ASSERT_EQ(TVolPan::Create_TVolPan(&vp, kMono32), 0);
  vp->AddChild(&src);
  // -393216 is -6 * 65536, a fade of -6 dB.
  vp->SetVolFade(-393216);
  std::vector<int16_t> buf(8, 77);
  _SND_tdstToolBufferSample b{8, buf.data()};
  uint32_t got = 0;
  vp->GetDataSample(&b, &got, nullptr);
  int32_t l = 0, r = 0;
  vp->GetEffectiveVolPan(l, r);
  // -6 dB is a factor of about 0.501, so the effective gain is near 32846; the tolerance leaves
  // room for the conversion from decibels.
  EXPECT_NEAR(l, 33000, 300);
  vp->GetVolPan(l, r);
  // The volume as set does not include the fade, so it still reads one.
  EXPECT_EQ(l, 65536);
  // Filled again so that the check on buf[0] shows that a silent pull leaves the buffer alone. A
  // reader must go by the code, not by the samples.
  std::fill(buf.begin(), buf.end(), 77);
  EXPECT_EQ(vp->GetDataSample(&b, &got, nullptr), SND_TOOL_SILENCE);
  // The child reported 0 frames with its silence, yet the tool answers for all 8 requested.
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(buf[0], 77);
  TVolPan::Destroy_TVolPan(&vp);
}

// A fader that hands its volume down: it records each SetVolFade.
class VolumeProbe : public SampleSource {
 public:
  // The scripted count is larger than any request in the test, so each pull is filled completely.
  VolumeProbe() : SampleSource(kMono32, 1, {{SND_TOOL_OK, 1 << 20}}) {}
  // The value is noted and not applied to the samples; the test looks at the volumes alone.
  void SetVolFade(int32_t dB) override { volumes.push_back(dB); }
  std::vector<int32_t> volumes;
};

TEST_F(Graph, FaderRunsSixteenThousandFrames) {
  TFader* f = nullptr;
  ASSERT_EQ(TFader::Create_TFader(&f, kMono32), 0);
  VolumeProbe probe;
  f->AddChild(&probe);
  f->InitFadeVolume(SND_C_VOLUME_SILENCE);
  // A length of 32768 is half a second, with 65536 for one, which makes 16000 frames at 32000 Hz.
  f->StartFade(32768, SND_eFadeLog, 0);
  EXPECT_EQ(f->m_lFramesLeft, 16000);
  std::vector<int16_t> buf(8000);
  _SND_tdstToolBufferSample b{8000, buf.data()};
  uint32_t got = 0;
  f->GetDataSample(&b, &got, nullptr);
  SND_tdstFadeInfo_ info;
  f->GetFadeInfos(&info);
  // One pull of 8000 frames is half of the 16000, and progress also counts 65536 as the whole.
  EXPECT_EQ(info.rProgress, 32768);
  f->GetDataSample(&b, &got, nullptr);
  // The second pull starts halfway, so the volume it hands down is the fade curve's value at
  // 32768.
  EXPECT_EQ(probe.volumes[1], fn_rGetVolFadeAttenuationFromTo(32768, SND_eFadeLog, SND_C_VOLUME_SILENCE, 0));
  // The 16000 frames are used up by the first two pulls; this one finds the fade over.
  f->GetDataSample(&b, &got, nullptr);
  EXPECT_FALSE(f->m_bFading);
  f->GetDataSample(&b, &got, nullptr);
  // After the fade the target volume, 0 dB, goes on being handed down.
  EXPECT_EQ(probe.volumes.back(), 0);
  f->SetVolFade(-65536);
  f->StartFade(0, SND_eFadeLog, -10 * 65536);
  // A fade of length 0 takes its target at once. The fader's own -10 dB and the -1 dB set from
  // above add up to the -11 dB that the child gets.
  f->GetDataSample(&b, &got, nullptr);
  EXPECT_EQ(probe.volumes.back(), -11 * 65536);
  SND_tdstFadeInfo_ saved{32768, SND_eFadeLog, 65536, 0, -65536, 1, 0};
  f->SetFadeInfos(&saved);
  // The restored fade has 16000 frames left again, half a second at this tool's rate.
  EXPECT_EQ(f->m_lFramesLeft, 16000);
  TFader::Destroy_TFader(&f);
}

TEST_F(Graph, VirtualSampleKeepsTimeAndWarnsOnce) {
  TVirtualSample* v = nullptr;
  const _SND_tdstToolFormat f48{1, 1, 2, 48000};
  // A description that is zero throughout is refused; the next line differs only in its third
  // field.
  EXPECT_EQ(TVirtualSample::Create_TVirtualSample(&v, f48, {0, 0, 0}, 48000), -1);
  ASSERT_EQ(TVirtualSample::Create_TVirtualSample(&v, f48, {0, 0, 48000}, 48000), 0);
  std::vector<int32_t> codes;
  uint32_t got = 0;
  for (int i = 0; i < 11; ++i) {
    // No buffer is needed, because this tool keeps time without writing samples.
    _SND_tdstToolBufferSample b{4800, nullptr};
    codes.push_back(v->GetDataSample(&b, &got, nullptr));
  }
  // Ten pulls of 4800 frames cover 48000, and the eleventh finds the end and answers 7. Code 8
  // appears once, at the sixth pull, after 24000 frames.
  EXPECT_EQ(codes, (std::vector<int32_t>{3, 3, 3, 3, 3, 8, 3, 3, 3, 3, 7}));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(v->GetPos(), -2.0f);
  TVirtualSample::Destroy_TVirtualSample(&v);
}

TEST_F(Graph, ConverterChangesTypeAndLayout) {
  SampleSource hi(kStereo32, 32767, {{SND_TOOL_OK, 4}}), lo(kStereo32, -32768, {{SND_TOOL_OK, 4}});
  TConverter* c = nullptr;
  ASSERT_EQ(TConverter::Create_TConverter(&c, {3, 0, 2, 32000}), 0);
  ASSERT_EQ(c->AddChild(&hi), 0);
  EXPECT_EQ(c->m_eMode, TConverter::eToFloatPlanar);
  // Eight 16-bit values hold the child's 4 stereo frames, but not the same frames as floats, so
  // the result needs a buffer of its own.
  std::vector<int16_t> in(8);
  _SND_tdstToolBufferSample b{4, in.data()};
  uint32_t got = 0;
  EXPECT_EQ(c->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
  EXPECT_NE(b.pData, in.data());  // the result is the converter's own
  // The result is planar, so index 7 is the last frame of the second channel. The scale is 1 /
  // 32767, which makes 32767 exactly 1.
  EXPECT_FLOAT_EQ(static_cast<float*>(b.pData)[7], 1.0f);
  ASSERT_TRUE(c->ChangeChild(&lo, 0));
  // The last pull replaced pData with the converter's buffer, so the request must point at the
  // caller's memory again.
  b = {4, in.data()};
  c->GetDataSample(&b, &got, nullptr);
  // -32768 / 32767 lies just below -1; the conversion to float does not clamp it.
  EXPECT_NEAR(static_cast<float*>(b.pData)[0], -1.00003f, 1e-5);
  TConverter::Destroy_TConverter(&c);

  // 1.5 in float saturates to 32767 in place of wrapping to the low 16 bits of 49150.
  class FloatSource : public SampleSource {
   public:
    FloatSource() : SampleSource({3, 0, 1, 32000}, 0, {{SND_TOOL_OK, 2}}) {}
    // Writes floats, where the base class would write 16-bit values. It gives 2 frames without
    // looking at the request, so the request must have room for 2.
    int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
      static_cast<float*>(b->pData)[0] = 1.5f;
      static_cast<float*>(b->pData)[1] = -0.5f;
      *produced = 2;
      return SND_TOOL_OK;
    }
  } floats;
  ASSERT_EQ(TConverter::Create_TConverter(&c, kMono32), 0);
  ASSERT_EQ(c->AddChild(&floats), 0);
  // The request buffer is sized in floats, the wider of the two sample types.
  std::vector<float> fin(2);
  b = {2, fin.data()};
  c->GetDataSample(&b, &got, nullptr);
  EXPECT_EQ(static_cast<int16_t*>(b.pData)[0], 32767);
  // -0.5 * 32767 is -16383.5, and the fraction is cut off towards zero.
  EXPECT_EQ(static_cast<int16_t*>(b.pData)[1], -16383);
  TConverter::Destroy_TConverter(&c);

  // Same formats: the data stays where the requester put it.
  SampleSource same(kMono32, 5, {{SND_TOOL_OK, 3}});
  ASSERT_EQ(TConverter::Create_TConverter(&c, kMono32), 0);
  c->AddChild(&same);
  EXPECT_EQ(c->m_eMode, TConverter::eCopy);
  std::vector<int16_t> m(3);
  b = {3, m.data()};
  c->GetDataSample(&b, &got, nullptr);
  EXPECT_EQ(static_cast<int16_t*>(b.pData)[2], 5);
  SampleSource otherRate({1, 1, 1, 22050}, 0, {{SND_TOOL_OK, 1}});
  // Type and layout can be converted but the rate cannot; that is the pitch shifter's work.
  EXPECT_FALSE(c->ChangeChild(&otherRate, 0));
  TConverter::Destroy_TConverter(&c);
}

}  // namespace
