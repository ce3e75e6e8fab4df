// The effect-chain tool over a 16-bit source: pass-through when every effect is off, filtering through
// the converters when one is on, a chain that cannot be built, and software occlusion and obstruction
// from the project's presets (band mixing, groups, the low-pass cut-off and the effects' states).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/os_testing.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/effects/TEffectChain.h"
#include "tests/sound/engine/data/data_fixture.h"
#include "tests/sound/engine/source_tool.h"

namespace {

// Drives the effect chain from both ends: tests pull 16-bit frames through it to compare samples,
// or hand it occlusion blocks and read the mixed state it keeps. The fixture first writes a
// project object holding four occlusion presets to the disc tree, loads it and creates the chain's
// shared state, because the blocks refer to presets by id. ToneSource acts as the chain's child
// and remembers its position, so a test can tell exactly how many frames the chain has consumed.
uint32_t Bits(float f) {
  uint32_t b;
  // Copying the bytes gives the float's bit pattern without breaking the aliasing rules; a cast
  // would convert the value instead.
  std::memcpy(&b, &f, 4);
  return b;
}

// A 16-bit interleaved tone, one period every `period` frames, in blocks of the request.
class ToneSource : public sound_test::SourceTool {
 public:
  // The source runs at 32 kHz, so the tone's frequency is 32000 / period: 6.4 gives 5 kHz and 64
  // gives 500 Hz.
  ToneSource(uint32_t channels, double period) : period_(period) { m_stOutputFormat = {1, 1, channels, 32000}; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    int16_t* out = static_cast<int16_t*>(b->pData);
    // The frame counter runs on across calls, so blocks join without a jump in phase and the
    // output does not depend on how the requests are split.
    for (uint32_t k = 0; k < b->ulNbSamples; ++k, ++frame_)
      for (uint32_t c = 0; c < m_stOutputFormat.ulNbChannels; ++c)
        out[k * m_stOutputFormat.ulNbChannels + c] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * frame_ / period_)));
    *produced = b->ulNbSamples;
    return SND_TOOL_OK;
  }

 private:
  double period_;
  uint64_t frame_ = 0;
};

class EffectChain : public sound_data_test::DataTest {
 protected:
  // The base class must come first, as it sets up the disc root and the engine that loading the
  // project relies on.
  void SetUp() override {
    DataTest::SetUp();
    soundtool::ProjectDesc desc;
    // Occlusion presets from word 1: software flag, word 2, volume, cut-off, centre, bandwidth, gain, flags.
    auto preset = [](float centre, float bandwidth, float gain, uint32_t flags, uint32_t software = 1) {
      // Together with the id in word 0 these eight words make nine, and 9 * 4 bytes is the record
      // size of 36 passed below.
      return std::vector<uint32_t>{software, 0, 0, 0, Bits(centre), Bits(bandwidth), Bits(gain), flags};
    };
    // Centre and bandwidth give these bands: preset 1 covers 300 to 700 Hz, preset 2 covers 4500
    // to 5500 Hz, and presets 3 and 4 cover 400 to 800 Hz. Preset 4 differs in having its software
    // flag at 0.
    desc.tables[1].push_back(soundtool::TableRecord(1, 36, preset(500.0f, 400.0f, -12.0f, 3)));
    desc.tables[1].push_back(soundtool::TableRecord(2, 36, preset(5000.0f, 1000.0f, -6.0f, 3)));
    desc.tables[1].push_back(soundtool::TableRecord(3, 36, preset(600.0f, 400.0f, -6.0f, 1)));
    desc.tables[1].push_back(soundtool::TableRecord(4, 36, preset(600.0f, 400.0f, -6.0f, 3, 0)));
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject(desc));
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project_));
    ASSERT_EQ(TEffectChain::CreateEffectChain(), 0);
  }
  void TearDown() override {
    TEffectChain::DestroyEffectChain();
    CRULOPrivateEffects::UnregisterEffects();
    CEffectManager::DestroyInstance();
    SND_fn_bDesInitDataLoadSnd();
    // As a member, the handle would otherwise live until the fixture is destroyed, after the base
    // class has released the object manager.
    project_ = SNDObjectHandle();
    DataTest::TearDown();
  }

  // Collects whole blocks of 512 frames, so the result is longer than asked unless frames is a
  // multiple of 512, as it is in the calls here. Samples are read through the pointer in the
  // request after the call, not from the local buffer, so a tool may hand back its own memory.
  static std::vector<int16_t> Pull(CTool* tool, uint32_t channels, uint32_t frames) {
    std::vector<int16_t> out;
    std::vector<int16_t> buf(512 * channels);
    while (out.size() < frames * channels) {
      _SND_tdstToolBufferSample b{512, buf.data()};
      uint32_t got = 0;
      EXPECT_EQ(tool->GetDataSample(&b, &got, nullptr), SND_TOOL_OK);
      EXPECT_EQ(got, 512u);
      const int16_t* data = static_cast<const int16_t*>(b.pData);
      out.insert(out.end(), data, data + got * channels);
    }
    return out;
  }
  static double Rms(const std::vector<int16_t>& v) {
    double s = 0;
    // Only the second half is measured, which leaves out the filter's settling at the start.
    for (size_t i = v.size() / 2; i < v.size(); ++i) s += static_cast<double>(v[i]) * v[i];
    return std::sqrt(s / static_cast<double>(v.size() - v.size() / 2));
  }

  // Keeps the project object held for the length of the test.
  SNDObjectHandle project_;
};

TEST_F(EffectChain, PassesThroughWhenOffAndFiltersWhenOn) {
  // Two sources with the same settings give the same samples, so the reference can be read without
  // moving the chain's own child.
  ToneSource reference(2, 6.4), source(2, 6.4);  // 5 kHz
  const std::vector<int16_t> want = Pull(&reference, 2, 4096);
  TEffectChain* chain = nullptr;
  ASSERT_EQ(TEffectChain::Create_TEffectChain(&chain, {1, 1, 2, 32000}), 0);
  EXPECT_FALSE(chain->RemoveChild(0));
  ASSERT_EQ(chain->AddChild(&source), 0);
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  RULOFXCHAININFO user;
  // The second argument is the effect's starting state, here off.
  ASSERT_TRUE(user.Append(&lowPass, 0));
  ASSERT_TRUE(user.Info(0).stParams.Set(0, {1, RULOFXPARAM::FromFloat(1000.0f)}));
  ASSERT_TRUE(chain->UpdateRuloFXChainInfos(user));
  ASSERT_EQ(chain->m_stPath.NbEffects(), 3u);  // the user's low-pass, then occlusion and obstruction
  ASSERT_TRUE(chain->m_stPath.IsDisabled() == false);  // the private effects start on
  chain->ApplyOccObstPropreties(1);                     // nothing occludes: both switch off
  EXPECT_TRUE(chain->m_stPath.IsDisabled());
  // The comparison is exact: with its effects off the chain must not send the samples through the
  // float converters' rounding.
  EXPECT_EQ(Pull(chain, 2, 4096), want);

  // The user's low-pass switched on: 5 kHz falls by about 28 dB through the converters and back.
  user.m_abUpdate[0] = 1;
  user.Info(0).ucState = 1;
  ASSERT_TRUE(chain->UpdateRuloFXChainInfos(user));
  EXPECT_FALSE(chain->m_stPath.IsDisabled());
  const std::vector<int16_t> filtered = Pull(chain, 2, 8192);
  // Both levels are averages, so 8192 filtered frames can be set against a reference of 4096.
  EXPECT_NEAR(20.0 * std::log10(Rms(filtered) / Rms(want)), -28.0, 1.5);

  // A chain naming an effect nobody registered cannot be built: the child passes untouched.
  RULOFXINIT unknown{12345, nullptr};
  RULOFXCHAININFO broken;
  ASSERT_TRUE(broken.Append(&unknown));
  EXPECT_FALSE(chain->SetRuloFXChainInfos(broken));
  EXPECT_TRUE(chain->m_stPath.IsDisabled());
  ToneSource again(2, 6.4);
  // The child has delivered 4096 + 8192 = 12288 frames by now. The next block must start exactly
  // there, which shows that neither the filtering nor the failed rebuild took or dropped frames.
  // The offset is doubled because the two channels are interleaved.
  const std::vector<int16_t> more = Pull(&again, 2, 12288 + 1024);
  EXPECT_EQ(Pull(chain, 2, 1024), std::vector<int16_t>(more.begin() + 12288 * 2, more.end()));
  TEffectChain::Destroy_TEffectChain(&chain);
}

// Builds a block with one occlusion group for each inner list, where a pair is a preset id and its
// amount. The gain goes to every group, the first included. Nothing here checks the counts, so the
// lists must fit the block's arrays; the largest use is two groups of five pairs.
SND_tdstOccObstParam Block(std::initializer_list<std::initializer_list<SND_tdstOccObstParam::Pair>> groups, float gain2 = 0.0f) {
  SND_tdstOccObstParam p;
  std::memset(&p, 0, sizeof p);
  for (const auto& g : groups) {
    SND_tdstOccObstParam::Occlusion& o = p.occlusions[p.occlusionCount++];
    o.gain = gain2;
    for (const auto& item : g) o.pairs[o.pairCount++] = item;
  }
  return p;
}

TEST_F(EffectChain, OcclusionMixingAndObstruction) {
  // Expected values follow from the bands. Presets 1 and 3 share 400 to 700 Hz, which is centre
  // 550 and bandwidth 300, with the lower gain of -12 dB. Presets 1 and 2 share nothing, so the
  // band shrinks to centre 20 and bandwidth 40 at -96 dB. With a second group at 0.25 the gain
  // moves a quarter of the way from -12 to -6 dB, to -10.5, and the band stays that of the first
  // group.
  struct Case {
    const char* name;
    SND_tdstOccObstParam block;
    float centre, bandwidth, gain;
    uint32_t flags;
  } cases[] = {
      {"nothing", Block({}), 20000.0f, 20000.0f, 0.0f, 0},
      {"one full item", Block({{{1, 1.0f}}}), 500.0f, 400.0f, -12.0f, 3},
      {"bands that do not overlap", Block({{{1, 1.0f}, {2, 1.0f}}}), 20.0f, 40.0f, -96.0f, 3},
      {"overlapping bands intersect", Block({{{1, 1.0f}, {3, 1.0f}}}), 550.0f, 300.0f, -12.0f, 3},
      {"a preset without the software flag is passed over", Block({{{1, 1.0f}, {4, 1.0f}}}), 500.0f, 400.0f, -12.0f, 3},
      {"a higher second group leaves the first band", Block({{{1, 1.0f}}, {{2, 1.0f}}}, 0.25f), 500.0f, 400.0f, -10.5f, 3},
      {"an unknown preset changes nothing", Block({{{99, 1.0f}}}), 20000.0f, 20000.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEffectChain* chain = nullptr;
    ASSERT_EQ(TEffectChain::Create_TEffectChain(&chain, {1, 1, 1, 32000}), 0);
    ToneSource source(1, 64.0);
    ASSERT_EQ(chain->AddChild(&source), 0);
    // An empty user description leaves just the chain's own occlusion and low-pass effects.
    ASSERT_TRUE(chain->UpdateRuloFXChainInfos(RULOFXCHAININFO()));
    chain->SaveOccObstPropreties(&c.block);
    EXPECT_EQ(chain->ApplyOccObstPropreties(1), 1);
    EXPECT_FLOAT_EQ(chain->m_stCurrent.fCentre, c.centre);
    EXPECT_FLOAT_EQ(chain->m_stCurrent.fBandwidth, c.bandwidth);
    EXPECT_FLOAT_EQ(chain->m_stCurrent.fGain, c.gain);
    EXPECT_EQ(chain->m_stCurrent.ulFlags, c.flags);
    const RULOFXINFO& occ = chain->m_stChain.Info(TEffectChain::eOcclusion);
    const RULOFXINFO& lp = chain->m_stChain.Info(TEffectChain::eLowPass);
    // The occlusion effect is on exactly when the mix left some flags, while the low-pass stays
    // off and fully open because nothing obstructs.
    EXPECT_EQ(occ.ucState, c.flags != 0 ? 1 : 0);
    EXPECT_EQ(lp.ucState, 0);
    EXPECT_FLOAT_EQ(lp.stParams.Find(0)->stValue.AsFloat(), 20000.0f);
    EXPECT_EQ(occ.stParams.Find(3)->stValue.AsInt(), c.flags);
    TEffectChain::Destroy_TEffectChain(&chain);
  }

  // Full obstruction puts the low-pass at the preset's full cut-off and switches it on; counts beyond
  // the block's room are held to it.
  TEffectChain* chain = nullptr;
  ASSERT_EQ(TEffectChain::Create_TEffectChain(&chain, {1, 1, 1, 32000}), 0);
  ToneSource source(1, 64.0);
  ASSERT_EQ(chain->AddChild(&source), 0);
  ASSERT_TRUE(chain->UpdateRuloFXChainInfos(RULOFXCHAININFO()));
  // Both groups are filled to their five pairs before the counts are overwritten, so the pairs
  // read after clamping hold valid ids. One count has its top bit set, which a signed comparison
  // would take for negative and let through. Two groups of five make the ten items expected.
  SND_tdstOccObstParam wild = Block({{{1, 1.0f}, {1, 1.0f}, {1, 1.0f}, {1, 1.0f}, {1, 1.0f}},
                                     {{1, 1.0f}, {1, 1.0f}, {1, 1.0f}, {1, 1.0f}, {1, 1.0f}}});
  wild.occlusionCount = 0xFFFFFFFFu;
  wild.occlusions[0].pairCount = 1000;
  wild.occlusions[1].pairCount = 0x80000000u;
  chain->SaveOccObstPropreties(&wild);
  EXPECT_EQ(chain->m_ulLastItems, 10u);
  chain->m_fObstruction = 1.0f;
  chain->ApplyOccObstPropreties(1);
  const RULOFXINFO& lp = chain->m_stChain.Info(TEffectChain::eLowPass);
  EXPECT_EQ(lp.ucState, 1);
  EXPECT_FLOAT_EQ(lp.stParams.Find(0)->stValue.AsFloat(), 120.0f);
  EXPECT_FALSE(chain->m_stPath.IsDisabled());
  TEffectChain::Destroy_TEffectChain(&chain);
}

TEST_F(EffectChain, OcclusionChangesGlideOverAQuarterSecond) {
  // With the manual clock time moves only when the test advances it, so the points along the
  // transition are exact.
  OSHostUseManualClock(OSSecondsToTicks(100));
  TEffectChain* chain = nullptr;
  ASSERT_EQ(TEffectChain::Create_TEffectChain(&chain, {1, 1, 1, 32000}), 0);
  const SND_tdstOccObstParam one = Block({{{1, 1.0f}}});
  const SND_tdstOccObstParam two = Block({{{1, 1.0f}, {3, 1.0f}}});
  chain->SaveOccObstPropreties(&one);  // the first setting applies at once
  EXPECT_FLOAT_EQ(chain->m_stCurrent.fCentre, 500.0f);
  chain->SaveOccObstPropreties(&two);  // one more item: a transition from where it stands
  EXPECT_FLOAT_EQ(chain->m_stCurrent.fCentre, 500.0f);
  OSHostAdvanceClock(OSMillisecondsToTicks(125));
  // Saving the same block again carries the transition on and does not restart it. At 125 of 250
  // ms it is halfway: the centre is 500 + 0.5 * 50 = 525 and the bandwidth 400 - 0.5 * 100 = 350.
  chain->SaveOccObstPropreties(&two);
  EXPECT_NEAR(chain->m_stCurrent.fCentre, 525.0f, 0.01f);
  EXPECT_NEAR(chain->m_stCurrent.fBandwidth, 350.0f, 0.01f);
  OSHostAdvanceClock(OSMillisecondsToTicks(125));
  chain->SaveOccObstPropreties(&two);
  EXPECT_FLOAT_EQ(chain->m_stCurrent.fCentre, 550.0f);
  EXPECT_EQ(chain->m_bTransition, 0u);
  TEffectChain::Destroy_TEffectChain(&chain);
  // The clock is shared by the whole process, so later tests need the real one back.
  OSHostUseRealClock();
}

}  // namespace
