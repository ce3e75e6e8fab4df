// The effect manager's registry and chains, the effect descriptions' copies, and the built-in filters:
// pass-through cases that must be bit-identical, the low-pass's -3 dB cut-off, clamping, states, modes
// and parameter ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/engine/effects/RuloFx.h"
#include "tests/sound/engine/sound_os_environment.h"

namespace {

// Tests the effects directly on float buffers, without a chain tool or project data. The fixture
// starts the framework before it asks for the effect manager and destroys the manager before the
// framework goes down. Most tests create an effect through its class's Create, set parameters by
// index with Set, run a buffer through Feed and compare it with a copy taken beforehand, since
// processing overwrites its input. The registry test goes through the manager instead, where
// effects are known by number.
class Effects : public sound_test::StartedFramework {
 protected:
  void SetUp() override {
    sound_test::StartedFramework::SetUp();
    ASSERT_NE(CEffectManager::GetInstance(), nullptr);
  }
  void TearDown() override {
    CEffectManager::DestroyInstance();
    sound_test::StartedFramework::TearDown();
  }
};

// The default amplitude of 0.5 leaves headroom, so filters with no gain stay clear of the clamp at
// 1.0.
std::vector<float> Sine(uint32_t frames, double freq, double fs, double amplitude = 0.5) {
  std::vector<float> v(frames);
  for (uint32_t i = 0; i < frames; ++i) v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * i / fs));
  return v;
}

// Measures from the given index so that a filter's settling can be left out; the index must lie
// below the size, or the division is by zero.
double Rms(const std::vector<float>& v, size_t from) {
  double s = 0;
  for (size_t i = from; i < v.size(); ++i) s += double{v[i]} * v[i];
  return std::sqrt(s / static_cast<double>(v.size() - from));
}

// The buffer descriptor points into the vector, so the effect's output replaces the samples. The
// frame count is the sample count divided by the channels, so the vector should hold whole frames.
int32_t Feed(IRuloEffect* e, std::vector<float>& samples, uint8_t channels = 1, uint32_t fs = 32000) {
  RULOFRAMEBUFDATA b{0, channels, fs, static_cast<uint32_t>(samples.size() / channels), samples.data()};
  return e->Process(b);
}

// Type 1 marks a float value; integer parameters such as the occlusion mode go through SetParam
// with type 2.
int32_t Set(IRuloEffect* e, uint8_t index, float v) { return e->SetParam(index, 1, RULOFXPARAM::FromFloat(v)); }

TEST_F(Effects, RegistryIdsRefusalsAndChains) {
  CEffectManager& m = *CEffectManager::GetInstance();
  ASSERT_EQ(CRULOPrivateEffects::RegisterEffects(), 0);
  // Ids are given out from 0 in the order of registration, so 0 is a valid id.
  EXPECT_EQ(CRULOPrivateEffects::m_ulLowPassId, 0u);
  EXPECT_EQ(CRULOPrivateEffects::m_ulBandPassId, 1u);
  EXPECT_EQ(CRULOPrivateEffects::m_ulOcclusionId, 2u);
  EXPECT_EQ(CRULOPrivateEffects::m_ulSnifferId, 3u);
  uint32_t id = 99;
  // A create and destroy pair already in the registry is refused, and so is a missing function.
  // The same create function with another destroy function counts as a new pair and gets the next
  // id, 4.
  EXPECT_EQ(m.RegisterEffect({&CRULOLowPassEffect::Create, &CRULOLowPassEffect::Destroy}, id), RULOFX_E_FAIL);
  EXPECT_EQ(m.RegisterEffect({nullptr, &CRULOLowPassEffect::Destroy}, id), RULOFX_E_FAIL);
  EXPECT_EQ(m.RegisterEffect({&CRULOLowPassEffect::Create, &CRULOSnifferEffect::Destroy}, id), 0);
  EXPECT_EQ(id, 4u);
  EXPECT_EQ(m.IsEffectRegistered(4), 1);
  EXPECT_EQ(m.UnregisterEffect(4), 0);
  EXPECT_EQ(m.UnregisterEffect(4), RULOFX_E_FAIL);
  EXPECT_EQ(m.IsEffectRegistered(4), 0);

  IRuloEffect* e = nullptr;
  EXPECT_EQ(m.CreateRegisteredEffect({4, nullptr}, e), RULOFX_E_FAIL);
  ASSERT_EQ(m.CreateRegisteredEffect({CRULOPrivateEffects::m_ulBandPassId, nullptr}, e), 0);
  ASSERT_NE(e, nullptr);
  // Destruction goes by the id, so an unknown one is refused and leaves the effect alive for the
  // next call to destroy.
  EXPECT_EQ(m.DestroyRegisteredEffect({4, nullptr}, e), RULOFX_E_FAIL);
  EXPECT_EQ(m.DestroyRegisteredEffect({CRULOPrivateEffects::m_ulBandPassId, nullptr}, e), 0);
  IRuloEffect* none = nullptr;
  EXPECT_EQ(m.DestroyRegisteredEffect({CRULOPrivateEffects::m_ulBandPassId, nullptr}, none), RULOFX_E_FAIL);

  RULOFXINIT a{2, nullptr}, b{0, &a};
  RULOFXINIT* records[] = {&a, &b};
  // A non-null start value shows that the failed call clears the pointer itself.
  void* chain = reinterpret_cast<void*>(1);
  EXPECT_EQ(m.CreateEffectChain(0, records, chain), RULOFX_E_FAIL);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(m.DestroyEffectChain(chain), RULOFX_E_FAIL);
  ASSERT_EQ(m.CreateEffectChain(2, records, chain), 0);
  auto* v = static_cast<RuloVector<RULOFXINIT*>*>(chain);
  ASSERT_EQ(v->Size(), 2u);
  EXPECT_NE((*v)[0], &a);  // owned copies
  // Changing the original must not reach the chain, whose copy keeps id 2. The copy is one level
  // deep: the second record's init data pointer still leads to the original.
  a.ulEffectId = 7;
  EXPECT_EQ((*v)[0]->ulEffectId, 2u);
  EXPECT_EQ((*v)[1]->pInitData, &a);
  EXPECT_EQ(m.DestroyEffectChain(chain), 0);
  EXPECT_EQ(chain, nullptr);

  EXPECT_EQ(CRULOPrivateEffects::UnregisterEffects(), 0);
  EXPECT_EQ(m.IsEffectRegistered(0), 0);
  // Unregistering also resets the stored ids. Since 0 is a valid id as well, a stored 0 does not
  // tell whether the effect is registered.
  EXPECT_EQ(CRULOPrivateEffects::m_ulSnifferId, 0u);
}

// The parameters and flags are copied, but the effect records are kept by pointer, so a and b must
// outlive both descriptions.
TEST_F(Effects, ChainDescriptionCopiesAreDeep) {
  RULOFXINIT a{0, nullptr}, b{1, nullptr};
  RULOFXCHAININFO src;
  ASSERT_TRUE(src.Append(&a));
  ASSERT_TRUE(src.Append(&b, 0));
  ASSERT_TRUE(src.Info(0).stParams.Set(3, {2, RULOFXPARAM::FromInt(1)}));
  ASSERT_TRUE(src.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(500.0f)}));
  ASSERT_TRUE(src.Info(0).stParams.Set(3, {2, RULOFXPARAM::FromInt(3)}));  // replaced, not added
  src.m_bChainChanged = 1;
  src.m_abUpdate[1] = 1;
  RULOFXCHAININFO copy;
  copy = src;
  // Adding a parameter to the source and then clearing it would show up in the copy if the two
  // shared storage.
  src.Info(0).stParams.Set(1, {1, RULOFXPARAM::FromFloat(1.0f)});
  src.Clear();
  ASSERT_EQ(copy.NbEffects(), 2u);
  EXPECT_EQ(copy.Effect(1), &b);
  EXPECT_EQ(copy.Info(1).ucState, 0);
  ASSERT_EQ(copy.Info(0).stParams.Size(), 2u);
  // Parameter 3 was set before parameter 0, yet they are kept sorted by index.
  EXPECT_EQ(copy.Info(0).stParams.At(0).ucIndex, 0);  // ascending order
  EXPECT_EQ(copy.Info(0).stParams.At(1).stInfo.stValue.AsInt(), 3u);
  EXPECT_EQ(copy.m_bChainChanged, 1u);
  EXPECT_EQ(copy.m_abUpdate[1], 1u);
  RULOFXCHAININFO again(copy);
  EXPECT_FLOAT_EQ(again.Info(0).stParams.Find(0)->stValue.AsFloat(), 500.0f);
  EXPECT_EQ(again.Info(0).stParams.Find(1), nullptr);
}

// Settings that cannot change the signal must skip the filter, because even a flat one would
// round. The second row sets -6 dB with the cut-off at half of 32 kHz, so the skip leaves out the
// gain too. A zero rate is no error: the call succeeds and leaves the buffer alone.
TEST_F(Effects, PassThroughCasesAreBitIdentical) {
  struct Case {
    const char* name;
    bool bandPass;
    float p0, p1;
    uint32_t fs;
  } cases[] = {
      {"low-pass at its defaults", false, 20000.0f, 0.0f, 32000},
      {"low-pass cut-off at the half rate", false, 16000.0f, -6.0f, 32000},
      {"band-pass at 0 dB and full width", true, 1000.0f, 20000.0f, 32000},
      {"band-pass on a zero rate", true, 1000.0f, 100.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IRuloEffect* e = nullptr;
    if (c.bandPass) {
      ASSERT_EQ(CRULOBandPassEffect::Create(nullptr, e), 0);
      EXPECT_EQ(Set(e, 0, c.p0), 0);
      EXPECT_EQ(Set(e, 1, c.p1), 0);
    } else {
      ASSERT_EQ(CRULOLowPassEffect::Create(nullptr, e), 0);
      EXPECT_EQ(Set(e, 0, c.p0), 0);
      EXPECT_EQ(Set(e, 1, c.p1), 0);
    }
    const std::vector<float> in = Sine(4096, 3000.0, 32000.0, 0.9);
    std::vector<float> out = in;
    EXPECT_EQ(Feed(e, out, 1, c.fs), 0);
    EXPECT_EQ(out, in);
    CRULOLowPassEffect::Destroy(nullptr, e);
  }
  // One hertz below the limit filters.
  IRuloEffect* e = nullptr;
  ASSERT_EQ(CRULOLowPassEffect::Create(nullptr, e), 0);
  Set(e, 0, 19999.0f);
  std::vector<float> out = Sine(1024, 3000.0, 32000.0);
  const std::vector<float> in = out;
  // At 44.1 kHz half the rate is 22050 Hz, above the cut-off, so only the 20000 Hz limit could
  // cause a pass-through here.
  Feed(e, out, 1, 44100);
  EXPECT_NE(out, in);
  EXPECT_TRUE(e->GetProcessParams(44100)->ulFlags & RuloEffectParams::kActive);
  CRULOLowPassEffect::Destroy(nullptr, e);
}

TEST_F(Effects, LowPassIsThreeDecibelsDownAtItsCutoffAndClamps) {
  IRuloEffect* e = nullptr;
  ASSERT_EQ(CRULOLowPassEffect::Create(nullptr, e), 0);
  ASSERT_EQ(Set(e, 0, 2000.0f), 0);
  // The formula gives power, so the level is 10 * log10 of it. At the cut-off the ratio of
  // tangents is 1 and the result 1/2, or -3.01 dB. At 8000 Hz the tangents are 1 and about 0.199,
  // the fourth power of their ratio is about 639, and the level is -28.06 dB.
  struct Case {
    double freq, gainDb, tolerance;  // the bilinear design: 1 / (1 + (tan(pi f/fs) / tan(pi fc/fs))^4)
  } cases[] = {{200.0, 0.0, 0.1}, {2000.0, -3.01, 0.15}, {8000.0, -28.06, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    std::vector<float> s = Sine(32000, c.freq, 32000.0);
    // The first 8000 samples, a quarter of a second, are left out. One effect serves all the
    // frequencies, so this also hides what the previous tone left in the filter's history.
    const double in = Rms(s, 8000);
    Feed(e, s);
    EXPECT_NEAR(20.0 * std::log10(Rms(s, 8000) / in), c.gainDb, c.tolerance);
  }
  // +6 dB on a full-scale input: the output is clamped, the history keeps the unclamped value.
  ASSERT_EQ(Set(e, 1, 6.0f), 0);
  std::vector<float> loud(2000, 1.0f);
  Feed(e, loud);
  for (float x : loud) ASSERT_LE(std::fabs(x), 1.0f);
  // A constant input passes the low-pass at full level, so the settled output is the gain alone:
  // 10^(6/20) = 1.995, clamped to 1.0 in the buffer.
  EXPECT_EQ(loud.back(), 1.0f);
  auto* p = static_cast<CButterworthParams*>(e->GetProcessParams(32000));
  EXPECT_NEAR(p->afOutput[0][0], 1.995f, 0.01f);
  // Disabled: the buffer is untouched; enabled again: it filters.
  e->SetState(0);
  std::vector<float> s = Sine(512, 5000.0, 32000.0);
  const std::vector<float> in = s;
  Feed(e, s);
  EXPECT_EQ(s, in);
  e->SetState(1);
  Feed(e, s);
  EXPECT_NE(s, in);
  CRULOLowPassEffect::Destroy(nullptr, e);
}

TEST_F(Effects, ParameterRangesAndOcclusionModes) {
  IRuloEffect* lp = nullptr;
  IRuloEffect* bp = nullptr;
  IRuloEffect* occ = nullptr;
  IRuloEffect* sniff = nullptr;
  ASSERT_EQ(CRULOLowPassEffect::Create(nullptr, lp), 0);
  ASSERT_EQ(CRULOBandPassEffect::Create(nullptr, bp), 0);
  ASSERT_EQ(CRULOOcclusionEffect::Create(nullptr, occ), 0);
  ASSERT_EQ(CRULOSnifferEffect::Create(nullptr, sniff), 0);
  // Each limit is tried on or just beyond its edge, and indices past an effect's last parameter
  // are refused. NaN must be refused too, which needs a check that accepts values in range, as one
  // that rejects values outside it would let NaN through. The sniffer takes whatever it is given.
  struct Case {
    IRuloEffect* e;
    uint8_t index;
    float value;
    int32_t result;
  } cases[] = {
      {lp, 0, 20.0f, 0},       {lp, 0, 19.9f, RULOFX_E_FAIL},  {lp, 0, 20001.0f, RULOFX_E_FAIL},
      {lp, 1, -96.0f, 0},      {lp, 1, 6.1f, RULOFX_E_FAIL},   {lp, 2, 0.0f, RULOFX_E_FAIL},
      {bp, 1, 40.0f, 0},       {bp, 1, 39.0f, RULOFX_E_FAIL},  {bp, 2, -97.0f, RULOFX_E_FAIL},
      {bp, 3, 1.0f, RULOFX_E_FAIL}, {occ, 0, 500.0f, 0},      {occ, 4, 0.0f, RULOFX_E_FAIL},
      {sniff, 9, 1e9f, 0},     {lp, 0, std::nanf(""), RULOFX_E_FAIL},
  };
  for (const Case& c : cases) EXPECT_EQ(Set(c.e, c.index, c.value), c.result) << int{c.index} << " " << c.value;
  EXPECT_EQ(occ->SetParam(3, 2, RULOFXPARAM::FromInt(4)), RULOFX_E_FAIL);

  // Occlusion: mode 0 leaves the buffer, mode 1 filters at 0 dB, mode 3 keeps the stored gain.
  auto* occlusion = static_cast<CRULOOcclusionEffect*>(occ);
  // Mode 0 overwrites the stored gain and bandwidth with 0 dB and 20000, so both have to be set
  // again before mode 1 is tried.
  ASSERT_EQ(Set(occ, 1, 400.0f), 0);
  ASSERT_EQ(Set(occ, 2, -12.0f), 0);
  ASSERT_EQ(occ->SetParam(3, 2, RULOFXPARAM::FromInt(0)), 0);
  EXPECT_EQ(occlusion->m_stEffect.fGainDb, 0.0f);
  EXPECT_EQ(occlusion->m_stEffect.fBandwidth, 20000.0f);
  std::vector<float> s = Sine(2048, 3000.0, 32000.0);
  const std::vector<float> in = s;
  Feed(occ, s);
  EXPECT_EQ(s, in);
  Set(occ, 1, 400.0f);
  Set(occ, 2, -12.0f);
  ASSERT_EQ(occ->SetParam(3, 2, RULOFXPARAM::FromInt(1)), 0);
  EXPECT_EQ(occlusion->m_stEffect.fGainDb, 0.0f);
  EXPECT_EQ(occlusion->m_stEffect.fBandwidth, 400.0f);
  Feed(occ, s);
  EXPECT_NE(s, in);
  // Mode 1 kept the bandwidth but reset the gain to 0 dB, so the gain is set once more before mode
  // 3 can show that it keeps it.
  Set(occ, 2, -12.0f);
  ASSERT_EQ(occ->SetParam(3, 2, RULOFXPARAM::FromInt(3)), 0);
  EXPECT_EQ(occlusion->m_stEffect.fGainDb, -12.0f);

  // The sniffer leaves everything; nine channels overrun the filter history and are refused.
  std::vector<float> wide(9 * 64, 0.25f);
  const std::vector<float> wideIn = wide;
  EXPECT_EQ(Feed(sniff, wide, 9), 0);
  // The low cut-off makes sure the filter really runs; at its default the low-pass would pass the
  // buffer through.
  Set(lp, 0, 1000.0f);
  EXPECT_EQ(Feed(lp, wide, 9), RULOFX_E_FAIL);
  // The refusal comes before any sample is written. Eight channels, the most the history holds,
  // are accepted below.
  EXPECT_EQ(wide, wideIn);
  std::vector<float> eight(8 * 64, 0.25f);
  EXPECT_EQ(Feed(lp, eight, 8), 0);
  EXPECT_EQ(sniff->GetProcessParams(0)->ulTag, 0x00010002u);
  EXPECT_EQ(lp->GetProcessParams(0)->ulTag, 0x00010001u);

  for (IRuloEffect* e : {lp, bp, occ, sniff}) CRULOSnifferEffect::Destroy(nullptr, e);
}

}  // namespace
