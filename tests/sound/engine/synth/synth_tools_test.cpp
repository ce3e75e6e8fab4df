// The synthesis tools pulled offline: the IIR and Butterworth filters, the modal resonators and their
// sharing, and the tic, noise and impact noise generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/engine/synth/SynthFilters.h"
#include "sound/engine/synth/SynthGenerators.h"
#include "sound/engine/synth/SynthResonators.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tests/sound/engine/synth/synth_fixtures.h"

namespace {

using synth_test::Impulse;
using synth_test::kMono;
using synth_test::Pull;
using synth_test::Script;

class SynthTools : public sound_test::StartedFramework {};

// ---- Filters ------------------------------------------------------------------------------------

TEST_F(SynthTools, IirImpulseHalvesAcrossPullsOfAnyLength) {
  // The second coefficient is the feedback, subtracted as in y[n] = x[n] + 0.5 * y[n-1], so an
  // impulse of 1000 gives 1000, 500, 250, 125, 62.5 and so on.
  const float coefs[] = {1.0f, -0.5f};
  const _tdstSynthFilterCoefList list{coefs, 2};
  // With 1 and 3 frames the ringing crosses pull boundaries, so the filter has to carry its last
  // output from one pull to the next. With 16 the whole response comes from one pull.
  for (uint32_t frames : {1u, 3u, 16u}) {
    // Each length gets its own source and filter, so no run inherits a spent impulse or leftover
    // history.
    Script source(Impulse(1000, 16));
    TIIRFilter* f = nullptr;
    ASSERT_EQ(TIIRFilter::Create_TIIRFilter(f, kMono), 0);
    ASSERT_EQ(f->AddChild(&source), 0);
    ASSERT_TRUE(f->SetParam(&list));
    // The division rounds down: 3 frames give 5 pulls and 15 samples, still more than the 8
    // compared below.
    const auto out = Pull(f, frames, 16 / frames);
    // The shift matches truncation toward zero for positive values: 62.5 is written as 62 and 7.8
    // as 7.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(out.samples[i], 1000 >> i) << "frames " << frames << " sample " << i;
    TIIRFilter::Destroy_TIIRFilter(f);
    // Destroy also clears the caller's pointer.
    EXPECT_EQ(f, nullptr);
  }
}

TEST_F(SynthTools, IirWithoutCoefficientsIsSilentAndClampsItsOutput) {
  // Three pulls of 2 frames follow, so the 8 samples last even if the silent pulls consume their
  // input.
  Script source(std::vector<int16_t>(8, 20000));
  TIIRFilter* f = nullptr;
  ASSERT_EQ(TIIRFilter::Create_TIIRFilter(f, kMono), 0);
  ASSERT_EQ(f->AddChild(&source), 0);
  // No coefficients yet: silence, and so with an empty list.
  EXPECT_EQ(Pull(f, 2, 1).samples, std::vector<int16_t>(2, 0));
  const _tdstSynthFilterCoefList empty{nullptr, 0};
  ASSERT_TRUE(f->SetParam(&empty));
  EXPECT_EQ(Pull(f, 2, 1).samples, std::vector<int16_t>(2, 0));
  // y[n] = x[n] + y[n-1]: 20000, then 40000 written as 32767.
  const float up[] = {1.0f, -1.0f};
  const _tdstSynthFilterCoefList integrate{up, 2};
  ASSERT_TRUE(f->SetParam(&integrate));
  // A first sample of exactly 20000 also shows that the silent pulls left no history in the
  // filter.
  EXPECT_EQ(Pull(f, 2, 1).samples, (std::vector<int16_t>{20000, 32767}));
  TIIRFilter::Destroy_TIIRFilter(f);

  // The conversion clamps to the 16-bit range and drops the fraction toward zero. Rounding would
  // turn 12.9 into 13, and rounding down would turn -12.9 into -13.
  for (const auto& [v, want] : std::vector<std::pair<float, int16_t>>{
           {40000.0f, 32767}, {32767.0f, 32767}, {-40000.0f, -32768}, {-32768.5f, -32768},
           {-32767.9f, -32767}, {12.9f, 12}, {-12.9f, -12}})
    EXPECT_EQ(SND_SynthFloatToShort(v), want) << v;
}

TEST_F(SynthTools, AFilterHoldsItsStateWhileTheChildIsSilent) {
  const float coefs[] = {1.0f, -0.5f};
  const _tdstSynthFilterCoefList list{coefs, 2};
  Script source(Impulse(1000, 4));
  TIIRFilter* f = nullptr;
  ASSERT_EQ(TIIRFilter::Create_TIIRFilter(f, kMono), 0);
  ASSERT_EQ(f->AddChild(&source), 0);
  f->SetParam(&list);
  EXPECT_EQ(Pull(f, 1, 1).samples[0], 1000);
  // From here the source reports silence whatever it holds, until the code is set back to
  // SND_TOOL_OK.
  source.forced = SND_TOOL_SILENCE;
  EXPECT_EQ(Pull(f, 1, 3).codes, (std::vector<int32_t>{3, 3, 3}));
  source.forced = SND_TOOL_OK;
  // The output resumes at half of 1000. Had the filter kept running on zeros through the three
  // silent pulls, its state would have dropped to 125 and this would start at 62.
  EXPECT_EQ(Pull(f, 1, 2).samples, (std::vector<int16_t>{500, 250}));
  TIIRFilter::Destroy_TIIRFilter(f);
}

TEST_F(SynthTools, ButterworthCoefficientsAtAQuarterOfTheRate) {
  TBW2LowPassFilter* f = nullptr;
  ASSERT_EQ(TBW2LowPassFilter::Create_TBW2LowPassFilter(f, kMono), 0);
  // The construction value changes nothing.
  f->SetParam(-1.0f);
  EXPECT_EQ(f->m_fB0, 0.0f);
  // At 8000 Hz of 32000 the bilinear term tan(pi * 8000 / 32000) is 1. That gives B0 = 1 / (2 +
  // sqrt 2) = 0.2929, B1 = 2 * B0, A1 = 0 and A2 = (2 - sqrt 2) * B0 = 0.1716.
  f->SetParam(8000.0f);
  EXPECT_NEAR(f->m_fB0, 0.2929f, 1e-4);
  EXPECT_NEAR(f->m_fB1, 0.5858f, 1e-4);
  EXPECT_NEAR(f->m_fB2, 0.2929f, 1e-4);
  EXPECT_NEAR(f->m_fA1, 0.0f, 1e-6);
  EXPECT_NEAR(f->m_fA2, 0.1716f, 1e-4);
  // A DC input settles at its own level (unity gain at 0 Hz).
  Script source(std::vector<int16_t>(400, 10000));
  ASSERT_EQ(f->AddChild(&source), 0);
  // The gain at 0 Hz is (B0 + B1 + B2) / (1 + A1 + A2) = 1.1716 / 1.1716 = 1. Only the last of the
  // 400 samples is checked, after the start-up transient has died away.
  EXPECT_NEAR(Pull(f, 400, 1).samples.back(), 10000, 2);
  TBW2LowPassFilter::Destroy_TBW2LowPassFilter(f);
}

TEST_F(SynthTools, FiltersRefuseAMismatchedOrSecondChild) {
  Script other({1}, {1, 1, 1, 22050});
  Script stereo({1}, {1, 1, 2, 32000});
  Script first({1});
  Script second({1});
  TIIRFilter* f = nullptr;
  ASSERT_EQ(TIIRFilter::Create_TIIRFilter(f, kMono), 0);
  // A child at another rate is refused and does not take the child slot, so the next call can
  // still add one.
  EXPECT_EQ(f->AddChild(&other), -1);
  EXPECT_EQ(f->AddChild(&first), 0);
  EXPECT_EQ(f->AddChild(&second), -1);
  // Replacing a child is allowed where adding a second is not, but the format must still match. A
  // refused change leaves the current child in place, as the Child() check shows.
  EXPECT_TRUE(f->ChangeChild(&second, 0));
  EXPECT_FALSE(f->ChangeChild(&other, 0));
  EXPECT_EQ(f->Child(), &second);
  TIIRFilter::Destroy_TIIRFilter(f);
  // A filter's output is mono.
  TBW2LowPassFilter* b = nullptr;
  EXPECT_EQ(TBW2LowPassFilter::Create_TBW2LowPassFilter(b, {1, 1, 2, 32000}), -1);
  EXPECT_EQ(b, nullptr);
}

TEST_F(SynthTools, FiltersFailAPullWhoseBuffersCannotGrow) {
  synth_test::ScopedFailingMemory memory;
  const float coefs[] = {1.0f, -0.5f};
  const _tdstSynthFilterCoefList list{coefs, 2};
  Script source(Impulse(1000, 64));
  TIIRFilter* f = nullptr;
  ASSERT_EQ(TIIRFilter::Create_TIIRFilter(f, kMono), 0);
  ASSERT_EQ(f->AddChild(&source), 0);
  // From here the next allocation fails; -1 lifts the limit again. The filter and its child are
  // set up before this, so only SetParam and the pull meet the failure.
  synth_test::FailingMemory::left = 0;
  EXPECT_FALSE(f->SetParam(&list));
  EXPECT_EQ(f->m_pInfo, nullptr);
  EXPECT_EQ(Pull(f, 32, 1).codes[0], SND_TOOL_FAILED);
  // The pull gives up before it asks the child for data, so no input is lost.
  EXPECT_EQ(source.pulls, 0);
  synth_test::FailingMemory::left = -1;
  ASSERT_TRUE(f->SetParam(&list));
  // The second sample is half of the impulse, so the impulse was still waiting in the source after
  // the failed pull.
  EXPECT_EQ(Pull(f, 32, 1).samples[1], 500);
  TIIRFilter::Destroy_TIIRFilter(f);
}

// ---- Resonators -----------------------------------------------------------------------------------

// Zero crossings per second and the envelope's decay over the response.
struct Response {
  // Counts full cycles, two sign changes each, so the value is a frequency in Hz: a 440 Hz tone
  // gives about 440.
  double crossingsPerSecond;
  // The exponent of the envelope per second, in natural logarithms: -30 means a fall by a factor
  // of e^30 each second.
  double decayPerSecond;
};

// The input needs at least two sign changes and sound in both peak windows, since the results
// divide by the span between crossings and by the first peak. At 32000 Hz the second window ends
// at sample 1728.
Response Analyse(const std::vector<int16_t>& s, uint32_t rate) {
  size_t crossings = 0, first = 0, last = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) {
      // Time is measured from the first crossing to the last, which spans crossings - 1 half
      // cycles, so the partial cycles at both ends do not bias the frequency.
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  // The largest magnitude in 64 samples. A half cycle of 440 Hz at 32000 Hz is about 36 samples,
  // so the window takes in a crest of one sign or the other.
  auto peak = [&](size_t from) {
    int m = 0;
    for (size_t i = from; i < from + 64 && i < s.size(); ++i) m = std::max(m, std::abs(int{s[i]}));
    return m;
  };
  const size_t a = 64, b = 64 + rate / 20;  // 50 ms apart
  // The factor 20 scales 50 ms to one second: at -30 the peaks differ by e^-1.5, or 0.223, and
  // ln(0.223) * 20 is -30 again.
  return {(crossings - 1) / 2.0 / ((last - first) / static_cast<double>(rate)),
          std::log(static_cast<double>(peak(b)) / peak(a)) * 20.0};
}

TEST_F(SynthTools, AModeRingsAtItsFrequencyAndDecaysAtItsRate) {
  const _tdstSynthHarmonic mode{440.0f, 1.0f, -30.0f};
  const _tdstSynthHarmonicList list{&mode, 1};
  Script source(Impulse(20000, 1));
  TModalResonator* r = nullptr;
  ASSERT_EQ(TModalResonator::Create_TModalResonator(r, kMono), 0);
  ASSERT_EQ(r->AddChild(&source), 0);
  ASSERT_TRUE(r->SetParam(1.0f, &list));
  // 8192 samples are 0.256 s. By the start of the last pull, at 0.24 s, the mode has fallen by
  // e^7.2, about 1300 times, so even a level of 20000 would be down to about 15.
  const auto out = Pull(r, 512, 16);
  std::vector<int16_t> head(out.samples.begin(), out.samples.begin() + 8000);
  const Response got = Analyse(head, 32000);
  EXPECT_NEAR(got.crossingsPerSecond, 440.0, 2.0);
  EXPECT_NEAR(got.decayPerSecond, -30.0, 1.5);
  // Once the mode is below 32 the bank stops: silence and done, until a new excitation.
  EXPECT_EQ(out.codes.back(), SND_TOOL_SILENCE);
  EXPECT_TRUE(r->IsDone());
  TModalResonator::Destroy_TModalResonator(r);
}

TEST_F(SynthTools, TheAudibleThresholdDecidesWhetherABankRuns) {
  // The blocks below use slices of this array: the first mode alone, which does not decay, or the
  // last two. 16000 Hz is exactly half the rate, the lowest frequency that is left out.
  const _tdstSynthHarmonic modes[] = {{1000.0f, 1.0f, 0.0f}, {16000.0f, 1.0f, -10.0f}, {20000.0f, 1.0f, -10.0f}};
  {
    // Input below 32 and quiet modes: nothing to do.
    Script quiet(std::vector<int16_t>(64, 31));
    // 31 is the loudest input that still counts as quiet.
    TModalResonator* r = nullptr;
    ASSERT_EQ(TModalResonator::Create_TModalResonator(r, kMono), 0);
    r->AddChild(&quiet);
    const _tdstSynthHarmonicList list{modes, 1};
    r->SetParam(1.0f, &list);
    EXPECT_EQ(Pull(r, 64, 1).codes[0], SND_TOOL_SILENCE);
    EXPECT_TRUE(r->IsDone());
    TModalResonator::Destroy_TModalResonator(r);
  }
  {
    // Modes at or above half the rate take no input.
    Script loud(Impulse(30000, 1));
    TModalResonator* r = nullptr;
    ASSERT_EQ(TModalResonator::Create_TModalResonator(r, kMono), 0);
    r->AddChild(&loud);
    const _tdstSynthHarmonicList list{modes + 1, 2};
    r->SetParam(1.0f, &list);
    const auto out = Pull(r, 64, 2);
    // The loud input makes the first pull count as processed although its samples are zero. With
    // nothing ringing and the impulse over, the second is silent.
    EXPECT_EQ(out.codes, (std::vector<int32_t>{SND_TOOL_OK, SND_TOOL_SILENCE}));
    EXPECT_EQ(out.samples, std::vector<int16_t>(128, 0));
    TModalResonator::Destroy_TModalResonator(r);
  }
  {
    // A mode that does not decay rings on through a silent input and never ends.
    Script once(Impulse(30000, 1));
    TModalResonator* r = nullptr;
    ASSERT_EQ(TModalResonator::Create_TModalResonator(r, kMono), 0);
    r->AddChild(&once);
    const _tdstSynthHarmonicList list{modes, 1};
    r->SetParam(1.0f, &list);
    // 40 pulls cover 20480 samples, 0.64 s, all driven by a single input sample.
    const auto out = Pull(r, 512, 40);
    EXPECT_TRUE(std::all_of(out.codes.begin(), out.codes.end(), [](int32_t c) { return c == SND_TOOL_OK; }));
    EXPECT_GT(*std::max_element(out.samples.end() - 512, out.samples.end()), 1000);
    EXPECT_FALSE(r->IsDone());
    TModalResonator::Destroy_TModalResonator(r);
  }
}

TEST_F(SynthTools, ExcitationsShareABankPerHarmonicList) {
  const _tdstSynthHarmonic a[] = {{500.0f, 1.0f, -5.0f}}, b[] = {{700.0f, 1.0f, -5.0f}}, c[] = {{900.0f, 1.0f, -5.0f}};
  const _tdstSynthHarmonicList la{a, 1}, lb{b, 1}, lc{c, 1};
  Script s1({}), s2({}), s3({}), s4({});
  TMultiModalResonator* m = nullptr;
  ASSERT_EQ(TMultiModalResonator::Create_TMultiModalResonator(m, kMono), 0);
  // An excitation without a harmonic list has no bank to go to. It is refused and uses up no
  // number, so the next one is still 1.
  EXPECT_EQ(m->AddChild(&s1), -1);
  // The returned number counts from 1 and is what SetParam later takes to name the excitation.
  EXPECT_EQ(m->AddChild(&s1, &la), 1);
  EXPECT_EQ(m->AddChild(&s2, &la), 2);
  EXPECT_EQ(m->m_shared.Size(), 1u);
  EXPECT_EQ(m->AddChild(&s3, &lb), 3);
  EXPECT_EQ(m->m_shared.Size(), 2u);
  // The third moves to the first list: its bank is free and the fourth list reuses it.
  EXPECT_TRUE(m->SetParam(3, 1.0f, &la));
  EXPECT_EQ(m->m_shared[0]->m_children.Size(), 3u);
  // An emptied bank keeps its place in m_shared with a null list, which marks it as free.
  EXPECT_EQ(m->m_shared[1]->m_pHarmonics, nullptr);
  EXPECT_EQ(m->AddChild(&s4, &lc), 4);
  EXPECT_EQ(m->m_shared.Size(), 2u);
  // The bank keeps the address of the caller's list, so the list must stay alive while the bank
  // uses it.
  EXPECT_EQ(m->m_shared[1]->m_pHarmonics, &lc);
  // Silent excitations: silence, and every bank done after the pull.
  EXPECT_EQ(Pull(m, 32, 1).codes[0], SND_TOOL_SILENCE);
  EXPECT_TRUE(m->IsDone());
  TMultiModalResonator::Destroy_TMultiModalResonator(m);
}

TEST_F(SynthTools, AResonatorWithoutMemoryForItsModesStaysSilent) {
  synth_test::ScopedFailingMemory memory;
  const _tdstSynthHarmonic modes[] = {{500.0f, 1.0f, -5.0f}, {700.0f, 1.0f, -5.0f}};
  const _tdstSynthHarmonicList list{modes, 2};
  Script source(Impulse(20000, 1));
  TModalResonator* r = nullptr;
  ASSERT_EQ(TModalResonator::Create_TModalResonator(r, kMono), 0);
  r->AddChild(&source);
  synth_test::FailingMemory::left = 0;
  EXPECT_FALSE(r->SetParam(1.0f, &list));
  // A failed SetParam leaves the mode count at zero, so later pulls have no half-built modes to
  // run.
  EXPECT_EQ(r->m_ulNbModes, 0u);
  EXPECT_EQ(Pull(r, 32, 1).codes[0], SND_TOOL_FAILED);
  synth_test::FailingMemory::left = -1;
  // The input is loud, the bank has no modes: processed, silent.
  EXPECT_EQ(Pull(r, 32, 1).samples, std::vector<int16_t>(32, 0));
  TModalResonator::Destroy_TModalResonator(r);

  // Neither a multimodal resonator nor a bank is made without memory.
  TMultiModalResonator* m = nullptr;
  // Each round lets one more allocation through, so the failure strikes at a later step of the
  // creation.
  for (int64_t n = 0; n < 2; ++n) {
    synth_test::FailingMemory::left = n;
    EXPECT_EQ(TMultiModalResonator::Create_TMultiModalResonator(m, kMono), -1) << n;
  }
  synth_test::FailingMemory::left = -1;
  ASSERT_EQ(TMultiModalResonator::Create_TMultiModalResonator(m, kMono), 0);
  for (int64_t n = 0; n < 4; ++n) {
    synth_test::FailingMemory::left = n;
    EXPECT_EQ(m->AddChild(&source, &list), -1) << n;
  }
  synth_test::FailingMemory::left = -1;
  // The number is 1 because the four failed attempts left no child behind.
  EXPECT_EQ(m->AddChild(&source, &list), 1);
  TMultiModalResonator::Destroy_TMultiModalResonator(m);
}

// ---- Generators -----------------------------------------------------------------------------------

TEST_F(SynthTools, ATicPeaksAtFullScaleAndEndsBelow32) {
  TTicGenerator* t = nullptr;
  ASSERT_EQ(TTicGenerator::Create_TTicGenerator(t, kMono), 0);
  EXPECT_EQ(Pull(t, 16, 1).codes[0], SND_TOOL_SILENCE);
  t->StartTic(1.0f, 100.0f);
  const auto out = Pull(t, 512, 8);
  const int16_t peak = *std::max_element(out.samples.begin(), out.samples.end());
  // Full scale is 32767; the tolerance covers a crest that falls between two samples.
  EXPECT_NEAR(peak, 32767, 40);
  // The last sound before the end is quiet, then zeros, and the generator is done.
  size_t end = out.samples.size();
  while (end > 0 && out.samples[end - 1] == 0) --end;
  // The pulse must have sounded and also ended within the 4096 samples. The first check also keeps
  // the index end - 1 below valid.
  ASSERT_GT(end, 0u);
  ASSERT_LT(end, out.samples.size());
  EXPECT_LT(std::abs(int{out.samples[end - 1]}), 32);
  EXPECT_TRUE(t->IsDone());
  // A position of -1 marks a generator with no pulse running.
  EXPECT_EQ(t->GetPos(), -1.0f);
  // A start of 0.001 stops a running pulse.
  t->StartTic(1.0f, 100.0f);
  Pull(t, 4, 1);
  EXPECT_FALSE(t->IsDone());
  t->StartTic(0.001f, 100.0f);
  // The stop takes effect in StartTic itself, without another pull.
  EXPECT_TRUE(t->IsDone());
  TTicGenerator::Destroy_TTicGenerator(t);
}

TEST_F(SynthTools, AClickIsFiveUpSevenDownAndSaturates) {
  struct Case {
    float amplitude;
    int16_t up, down;
  };
  // The levels follow amplitude * 5 * 32767 cut to 16 bits: 0.1 gives 16383.5, written as 16383,
  // and 0.2 just reaches 32767. At 1.0 both signs clamp, which is why only that case reaches
  // -32768.
  for (const Case& c : {Case{0.1f, 16383, -16383}, Case{0.2f, 32767, -32767}, Case{1.0f, 32767, -32768}}) {
    TTicGenerator* t = nullptr;
    ASSERT_EQ(TTicGenerator::Create_TTicGenerator(t, kMono), 0);
    // A second argument of zero selects this square click in place of the smooth pulse.
    t->StartTic(c.amplitude, 0.0f);
    const auto out = Pull(t, 16, 1);
    std::vector<int16_t> want(16, 0);
    // Samples 0 to 4 are up, 5 to 11 down, and the last four stay zero.
    for (int i = 0; i < 12; ++i) want[i] = i < 5 ? c.up : c.down;
    EXPECT_EQ(out.samples, want) << c.amplitude;
    EXPECT_TRUE(t->IsDone());
    TTicGenerator::Destroy_TTicGenerator(t);
  }
}

TEST_F(SynthTools, NoiseAddsUpToFullScaleAndEndsBelowOneStep) {
  TNoiseGenerator* n = nullptr;
  ASSERT_EQ(TNoiseGenerator::Create_TNoiseGenerator(n, kMono), 0);
  n->StartNoise(0.7f, -10.0f);
  n->StartNoise(0.7f, -10.0f);
  // Starts add to the running level, and 0.7 + 0.7 is capped at 1.
  EXPECT_FLOAT_EQ(n->m_fAmplitude, 1.0f);
  const auto out = Pull(n, 512, 4);
  int peak = 0;
  for (int16_t s : out.samples) peak = std::max(peak, std::abs(int{s}));
  EXPECT_GT(peak, 30000);
  EXPECT_LE(peak, 32767);
  // A constant level below one step ends at once.
  n->StopNoise();
  // 32767 / 40000 is about 0.82, less than one output step. The level does not decay, so only the
  // check against one step can end it.
  n->StartNoise(1.0f / 40000.0f, 0.0f);
  // The level is checked during a pull, so the noise still counts as running here.
  EXPECT_FALSE(n->IsDone());
  EXPECT_EQ(Pull(n, 8, 1).samples, std::vector<int16_t>(8, 0));
  EXPECT_TRUE(n->IsDone());
  TNoiseGenerator::Destroy_TNoiseGenerator(n);
}

TEST_F(SynthTools, ImpactNoiseMixesFilteredNoiseAndAPulse) {
  TImpactNoiseGenerator* g = nullptr;
  ASSERT_EQ(TImpactNoiseGenerator::Create_TImpactNoiseGenerator(g, kMono), 0);
  EXPECT_TRUE(g->IsDone());
  // Without coefficients nothing starts.
  g->StartImpact(0.5f, -50.0f, 200.0f, 1.0f, nullptr);
  EXPECT_TRUE(g->IsDone());
  // A single coefficient of 1 has no feedback, so the noise passes through the filter unchanged.
  const float coefs[] = {1.0f};
  const _tdstSynthFilterCoefList list{coefs, 1};
  g->StartImpact(0.5f, -50.0f, 200.0f, 1.0f, &list);
  EXPECT_FALSE(g->IsDone());
  // 64 pulls are 32768 samples, just over a second, long enough for both the noise and the pulse
  // to end.
  const auto out = Pull(g, 512, 64);
  EXPECT_EQ(out.codes[0], SND_TOOL_OK);
  EXPECT_TRUE(std::any_of(out.samples.begin(), out.samples.end(), [](int16_t s) { return std::abs(s) > 8000; }));
  EXPECT_TRUE(g->IsDone());
  EXPECT_EQ(out.codes.back(), SND_TOOL_SILENCE);
  // Paused, the generator holds.
  g->StartImpact(0.5f, -50.0f, 200.0f, 1.0f, &list);
  g->Pause();
  EXPECT_EQ(Pull(g, 16, 1).codes[0], SND_TOOL_PAUSED);
  g->Resume();
  // The impact goes on after the pause instead of having ended.
  EXPECT_EQ(Pull(g, 16, 1).codes[0], SND_TOOL_OK);
  TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(g);
}

}  // namespace
