// The transition tool: stitching children in one buffer, the order of its callbacks, the heard position
// and the fade timer.
#include "sound/engine/play/TTransition.h"

#include <string>

#include "tests/sound/engine/play/play_fixture.h"
#include "tests/sound/engine/source_tool.h"

namespace play_test {
namespace {

const _SND_tdstToolFormat kMono = {1, 1, 1, 32000};

// A child that answers scripted (code, frames) pairs and fills its frames with a running count, so that a
// stitch shows as a continuing ramp.
class Script : public sound_test::SourceTool {
 public:
  struct Answer {
    int32_t code;
    uint32_t frames;
  };
  Script(int16_t first, std::vector<Answer> answers) : next_(first), answers_(std::move(answers)) {
    m_stOutputFormat = kMono;
  }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    const Answer a = at_ < answers_.size() ? answers_[at_++] : answers_.back();
    const uint32_t n = std::min(a.frames, b->ulNbSamples);
    int16_t* out = static_cast<int16_t*>(b->pData);
    for (uint32_t i = 0; i < n; ++i) out[i] = next_++;
    *produced = n;
    return a.code;
  }

 private:
  int16_t next_;
  std::vector<Answer> answers_;
  size_t at_ = 0;
};

float g_latency = 0.0f;
float Latency() { return g_latency; }

// The owner: records the callbacks as letters and, at the effective transition, moves to the next child.
struct Owner {
  TTransition* tool = nullptr;
  std::vector<CTool*> next;
  std::string log;
  static void Effective(void* u) {
    Owner* o = static_cast<Owner*>(u);
    o->log += 'E';
    o->tool->RemoveChild(0);
    o->tool->Reset();
    if (!o->next.empty()) {
      o->tool->AddChild(o->next.front());
      o->next.erase(o->next.begin());
    }
  }
  static void Imminent(void* u) { static_cast<Owner*>(u)->log += 'I'; }
  static void Prepare(void* u) { static_cast<Owner*>(u)->log += 'P'; }
  static void Audible(void* u) { static_cast<Owner*>(u)->log += 'A'; }
  static void EndOfFade(void* u) { static_cast<Owner*>(u)->log += 'F'; }
};

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rulo::Private::SndManagerHooks hooks;
    hooks.getRendererLatency = Latency;
    Rulo::Private::SetSndManagerHooks(&hooks);
  }
  void TearDown() override {
    TTransition::Destroy_TTransition(&owner_.tool);
    Rulo::Private::SetSndManagerHooks(nullptr);
    g_latency = 0.0f;
  }
  void Make(float latency, bool latencyFree) {
    g_latency = latency;
    ASSERT_EQ(TTransition::Create_TTransition(&owner_.tool, kMono), 0);
    TTransition* t = owner_.tool;
    t->SetEffectiveTransitionCallback(Owner::Effective, &owner_);
    t->SetImminentEndOfStreamingCallback(Owner::Imminent, &owner_);
    t->SetPrepareNextPathCallback(Owner::Prepare, &owner_);
    t->SetAudibleTransitionCallback(Owner::Audible, &owner_);
    t->SetEndOfFadeCallback(Owner::EndOfFade, &owner_);
    t->m_bLatencyFree = latencyFree ? 1 : 0;
  }
  int32_t Pull(uint32_t frames, std::vector<int16_t>* out = nullptr, uint32_t* got = nullptr) {
    std::vector<int16_t> buffer(frames, -1);
    _SND_tdstToolBufferSample request = {frames, buffer.data()};
    uint32_t produced = 0;
    const int32_t code = owner_.tool->GetDataSample(&request, &produced, nullptr);
    if (out != nullptr) out->insert(out->end(), buffer.begin(), buffer.begin() + produced);
    if (got != nullptr) *got = produced;
    return code;
  }
  Owner owner_;
};

TEST_F(TransitionTest, TheNextChildContinuesInTheSameBuffer) {
  Make(0.0f, true);
  Script first(0, {{SND_TOOL_OK, 40}, {SND_TOOL_END, 24}});
  Script second(64, {{SND_TOOL_OK, 1000}});
  ASSERT_EQ(owner_.tool->AddChild(&first), 0);
  owner_.next = {&second};
  std::vector<int16_t> out;
  EXPECT_EQ(Pull(40, &out), SND_TOOL_OK);
  uint32_t got = 0;
  EXPECT_EQ(Pull(100, &out, &got), SND_TOOL_OK);
  EXPECT_EQ(got, 100u);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<int16_t>(i)) << i;
  // The end came without warning: imminent first, then the swap; latency-free hears it in that pull.
  EXPECT_EQ(owner_.log, "IEA");
  EXPECT_EQ(owner_.tool->GetPos(), -1.0f);
}

TEST_F(TransitionTest, WithLatencyTheTransitionIsHeardAfterTheLatencyInRequestedFrames) {
  // 1/64 s at 32 kHz: 500 frames.
  Make(0.015625f, false);
  Script first(0, {{SND_TOOL_OK, 500}, {SND_TOOL_END_NEAR, 10}, {SND_TOOL_END, 10}});
  // The new child delivers less than asked and announces its own end during the pending transition.
  Script second(0, {{SND_TOOL_OK, 50}, {SND_TOOL_END_NEAR, 50}, {SND_TOOL_OK, 50}});
  ASSERT_EQ(owner_.tool->AddChild(&first), 0);
  owner_.next = {&second};
  EXPECT_EQ(Pull(500), SND_TOOL_OK);  // the start latency passes: the position starts at 0
  EXPECT_FLOAT_EQ(owner_.tool->GetPos(), 0.0f);
  EXPECT_EQ(Pull(10), SND_TOOL_END_NEAR);
  EXPECT_EQ(owner_.log, "IP");  // announced; asked to prepare at the end of the pull
  EXPECT_EQ(Pull(60), SND_TOOL_OK);  // end and swap: 10 + 50 frames
  EXPECT_EQ(owner_.log, "IPE");
  // The new child's end-near is held back while the transition is pending.
  EXPECT_EQ(Pull(200), SND_TOOL_OK);
  EXPECT_EQ(owner_.log, "IPE");
  EXPECT_EQ(Pull(300), SND_TOOL_OK);
  EXPECT_EQ(owner_.log, "IPEAIP");
  // The position restarts from the overshoot: 60 + 200 + 300 - 500 frames into the new part.
  EXPECT_FLOAT_EQ(owner_.tool->GetPos(), 60.0f / 32000.0f);
}

TEST_F(TransitionTest, AChildThatFinishesDuringAPendingTransitionEndsTheToolWhenHeard) {
  Make(0.015625f, false);
  Script first(0, {{SND_TOOL_OK, 500}, {SND_TOOL_END, 10}});
  Script last(0, {{SND_TOOL_DONE, 0}});
  ASSERT_EQ(owner_.tool->AddChild(&first), 0);
  owner_.next = {&last};
  EXPECT_EQ(Pull(500), SND_TOOL_OK);
  uint32_t got = 99;
  EXPECT_EQ(Pull(100, nullptr, &got), SND_TOOL_NOT_READY);
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(owner_.tool->IsDone());
  EXPECT_EQ(Pull(100), SND_TOOL_NOT_READY);
  EXPECT_EQ(Pull(300), SND_TOOL_DONE);  // 500 requested frames: heard, and nothing follows
  EXPECT_TRUE(owner_.tool->IsDone());
  EXPECT_EQ(owner_.tool->GetPos(), -2.0f);
  EXPECT_EQ(owner_.log, "IEA");
}

TEST_F(TransitionTest, WithoutChildAPullDeliversNothingAndEndsARunningFade) {
  Make(0.0f, true);
  owner_.tool->StartFade(0x10000, SND_eFadeLinear, 0);
  uint32_t got = 1;
  EXPECT_EQ(Pull(64, nullptr, &got), SND_TOOL_DONE);
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(owner_.tool->IsDone());
  EXPECT_EQ(owner_.log, "F");
}

TEST_F(TransitionTest, TheFadeTimerEndsAfterItsDurationAndAZeroFadeInTheNextPull) {
  Make(0.0f, true);
  Script child(0, {{SND_TOOL_OK, 1000}});
  ASSERT_EQ(owner_.tool->AddChild(&child), 0);
  owner_.tool->StartFade(0x10000 / 64, SND_eFadeLinear, 0);  // 500 frames
  EXPECT_EQ(Pull(480), SND_TOOL_OK);
  EXPECT_EQ(owner_.log, "");
  EXPECT_EQ(Pull(20), SND_TOOL_OK);
  EXPECT_EQ(owner_.log, "F");
  owner_.tool->StartFade(0, SND_eFadeLinear, 0);
  EXPECT_EQ(Pull(1), SND_TOOL_OK);
  EXPECT_EQ(owner_.log, "FF");
}

TEST_F(TransitionTest, RefusesAChildOfAnotherFormatAndAnOwnerThatSwapsNothingDoesNotHangThePull) {
  Make(0.0f, true);
  Script stereo(0, {{SND_TOOL_OK, 10}});
  stereo.m_stOutputFormat = {1, 1, 2, 32000};
  EXPECT_EQ(owner_.tool->AddChild(&stereo), -1);
  Script exhausted(0, {{SND_TOOL_END, 0}});
  ASSERT_EQ(owner_.tool->AddChild(&exhausted), 0);
  // The owner puts the same exhausted child back at every transition.
  owner_.next.assign(64, &exhausted);
  uint32_t got = 1;
  Pull(64, nullptr, &got);
  EXPECT_EQ(got, 0u);
}

}  // namespace
}  // namespace play_test
