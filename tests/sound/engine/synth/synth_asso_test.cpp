// The synthesis play association over the real synthesis manager: starts by excitation with the
// type's synthesis callbacks, shared channels, the stop requests, the per-frame update and the end.
#include <gtest/gtest.h>

#include "sound/engine/api/sound3dimpl.h"
#include "tests/sound/engine/synth/synth_fixtures.h"
#include "tests/sound/engine/synth/synth_play_fixture.h"

namespace synth_test {
namespace {

using namespace Rulo::Private;

constexpr uint32_t kSynth = 0x910;
void* const kType = reinterpret_cast<void*>(0x7100);
void* const kObject = reinterpret_cast<void*>(0x7200);

int g_impactCalls = 0;
float g_strength = 1.0f;

void ImpactParams(void* object, void*, SND_tdstSynthImpactParam& p, void* asso) {
  ++g_impactCalls;
  EXPECT_EQ(object, kObject);
  EXPECT_NE(asso, nullptr);
  p = {0, 0, g_strength};
}
void RollingParams(void*, void*, SND_tdstSynthRollingParam& p, void*) { p = {0.0f, {0, 0, 1.0f}}; }

class SynthAssoTest : public SynthPlayTest {
 protected:
  void SetUp() override {
    SynthPlayTest::SetUp();
    Load(kSynth, SynthResource({}));
    InitObjectType();
    ASSERT_EQ(SND_fn_hAddSoundObjectTypeImpl(kType, nullptr, nullptr), kType);
    infos_ = FindTypeObjectInfos(kType);
    ASSERT_NE(infos_, nullptr);
    infos_->m_pfnSynthImpact = ImpactParams;
    event_.id = 0x10;
    event_.kind = 1;
    event_.words[0] = kSynth;
    event_.valid = 1;
    event_.synthesis = 1;
    g_impactCalls = 0;
    g_strength = 1.0f;
  }
  void TearDown() override {
    while (Asso::GetFirst() != nullptr) {
      Asso* a = Asso::GetFirst();
      Asso::KillAndDestroyAsso(a);
    }
    DesInitSoundObjectTypes();
    SynthPlayTest::TearDown();
  }
  // A listed association for the excitation, or null with the answer in *result.
  Asso* Request(_SND_tdeSynthExcitationType excitation, int32_t* result = nullptr) {
    Asso* out = nullptr;
    const int32_t r = Asso::CreateAsso(kObject, kType, nullptr, 0, nullptr, &event_, 0.0f, SND_eFadeLinear, 4095,
                                       SND_C_EVENT_START_POSITION, ++request_, 0, 0, out, excitation);
    if (result != nullptr) *result = r;
    if (out != nullptr) out->AddAsso();
    return out;
  }
  static AssoPlaySynth* S(Asso* a) { return static_cast<AssoPlaySynth*>(a); }

  CTypeObjectInfos* infos_ = nullptr;
  SND_tdstBlockEvent event_{};
  int32_t request_ = 0;
};

TEST_F(SynthAssoTest, AnImpactRequestPlaysThroughTheSynthesisManager) {
  Asso* a = Request(SND_eSynthImpact);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_lKind, 5);
  EXPECT_EQ(g_impactCalls, 1);
  EXPECT_NE(S(a)->m_pSynthVoice, -1);
  EXPECT_EQ(M()->VoiceCount(), 1u);
  // The voice is the synthesis manager's, never the play layer's.
  EXPECT_EQ(S(a)->m_hVoice, -1);
  EXPECT_GT(Peak(1024), 1000);
  EXPECT_EQ(a->SetParamAsso(a->m_stSoundParam), 1);
  EXPECT_EQ(a->ComputePlaybackPosition(), -1.0f);
  // Destroying the association stops the excitation and its voice.
  Asso::KillAndDestroyAsso(a);
  EXPECT_EQ(M()->VoiceCount(), 0u);
  EXPECT_EQ(ManagerVoice::List().Size(), 0u);
}

TEST_F(SynthAssoTest, RequestsThatCannotStartLeaveNothing) {
  struct Case {
    const char* what;
    _SND_tdeSynthExcitationType excitation;
    bool registered;
  };
  const Case cases[] = {{"no excitation, as the public request gives", SND_eSynthNone, true},
                        {"an impact without the type's callback", SND_eSynthImpact, false},
                        {"a rolling without the type's callback", SND_eSynthRolling, true},
                        {"an excitation out of range", static_cast<_SND_tdeSynthExcitationType>(6), true}};
  for (const Case& c : cases) {
    infos_->m_pfnSynthImpact = c.registered ? ImpactParams : nullptr;
    int32_t result = -7;
    EXPECT_EQ(Request(c.excitation, &result), nullptr) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(Asso::GetCount(), 0u) << c.what;
    EXPECT_EQ(M()->VoiceCount(), 0u) << c.what;
  }
}

TEST_F(SynthAssoTest, ExcitationsOfOneObjectShareAChannelAndStopRequestsAct) {
  infos_->m_pfnSynthRolling = RollingParams;
  Asso* impact = Request(SND_eSynthImpact);
  Asso* rolling = Request(SND_eSynthRolling);
  ASSERT_NE(impact, nullptr);
  // Without a sound texture the rolling does not sound, but it keeps the impact's voice.
  ASSERT_NE(rolling, nullptr);
  EXPECT_EQ(S(rolling)->m_lSynthChannelId, S(impact)->m_lSynthChannelId);
  EXPECT_EQ(M()->VoiceCount(), 2u);
  // Another resource gets a new channel.
  event_.words[0] = kSynth + 1;
  Load(kSynth + 1, SynthResource({}));
  Asso* other = Request(SND_eSynthImpact);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(S(other)->m_lSynthChannelId, S(impact)->m_lSynthChannelId);
  Asso::KillAndDestroyAsso(other);
  // A stop of the rolling acts and leaves no association of its own; the voice still rings for the
  // impact, so the rolling stays.
  int32_t result = 0;
  EXPECT_EQ(Request(SND_eSynthStopRolling, &result), nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Asso::GetCount(), 2u);
  // Destroying the impact stops the shared voice: the rolling's record is dead from then on.
  Asso::KillAndDestroyAsso(impact);
  EXPECT_EQ(Asso::GetCount(), 1u);
  EXPECT_EQ(M()->IsVoiceDead(reinterpret_cast<void*>(S(rolling)->m_pSynthVoice)), 1u);
  // A stop with nothing to stop succeeds and leaves nothing.
  Asso::KillAndDestroyAsso(rolling);
  EXPECT_EQ(Request(SND_eSynthStopScraping, &result), nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Asso::GetCount(), 0u);
  EXPECT_EQ(M()->VoiceCount(), 0u);
}

TEST_F(SynthAssoTest, AStopEndsTheAssociationAtItsNextStep) {
  Asso* a = Request(SND_eSynthImpact);
  ASSERT_NE(a, nullptr);
  a->PauseAsso();
  EXPECT_EQ(synth_test::Pull(MV(S(a)->m_pSynthVoice)->Path()->GetLastTool(0), 64, 1).codes[0], SND_TOOL_PAUSED);
  a->ResumeAsso();
  a->StopWithFade(1.0f, SND_eFadeLinear);
  EXPECT_EQ(M()->VoiceCount(), 0u);
  EXPECT_EQ(a->SetParamAsso(a->m_stSoundParam), 0);
}

}  // namespace
}  // namespace synth_test
