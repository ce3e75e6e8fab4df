#include "sound/engine/api/sndcallbackclient.h"

#include <gtest/gtest.h>

#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

void* const kObject = reinterpret_cast<void*>(0x100);
float g_x = 1.0f;
int g_asked = 0;
void Position(void*, void*, SND_tdstVectorFloat& out) {
  ++g_asked;
  out = {g_x, 0.0f, 0.0f};
}

class CallbackObjects : public StartedSound {
 protected:
  void SetUp() override {
    StartedSound::SetUp();
    SND_tdstAllRetSoundObject callbacks{};
    callbacks.position = Position;
    m_pType = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
    SND_tdstBlockEvent moving = FakeData::Play(0x10, 0x20);
    moving.dynamic = 1;
    FakeData::events.push_back(moving);
    FakeData::events.push_back(FakeData::Play(0x11, 0x21));
    g_x = 1.0f;
    g_asked = 0;
  }
  Rulo::FlyweightManager<Rulo::CPosSpeedCallbackObject>* Manager() const {
    return CDynamicSingleton<Rulo::CallbackServer>::Instance()->GetFlyweightManager<Rulo::CPosSpeedCallbackObject>(
        m_pType);
  }
  void* m_pType = nullptr;
};

TEST_F(CallbackObjects, DynamicSoundsOfOneObjectShareOneObjectThatFollowsTheGame) {
  const int32_t a = Send(0x10, kObject, m_pType);
  const int32_t b = Send(0x10, kObject, m_pType);
  Rulo::CPosSpeedCallbackObject* first = Asso::GetAssoFromSoundRequest(a)->m_stPosSpeed.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, Asso::GetAssoFromSoundRequest(b)->m_stPosSpeed.Get());
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(Manager()->GetObjectCount(), 1u);
  g_x = 5.0f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 5.0f);
  EXPECT_EQ(FakeSound::voices[1].last.stPos.x, 5.0f);
  // The last holder gone, the object leaves the manager; the next one is made and asked anew.
  SND_fn_vStopSoundRequestWithFade(a, 0.0f, SND_eFadeLinear);
  SND_fn_vStopSoundRequestWithFade(b, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  g_x = 7.0f;
  Send(0x10, kObject, m_pType);
  EXPECT_EQ(FakeSound::voices[2].last.stPos.x, 7.0f);
}

TEST_F(CallbackObjects, StillSoundsKeepTheirFirstPositionAndSwapWhenMadeDynamic) {
  const int32_t id = Send(0x11, kObject, m_pType);
  Asso* asso = Asso::GetAssoFromSoundRequest(id);
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 1.0f);
  g_x = 3.0f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 1.0f);
  // Made dynamic: the shared object, made for the key and followed.
  asso->SetDynamic(1);
  EXPECT_EQ(Manager()->GetObjectCount(), 1u);
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 3.0f);
  // Still again: a private copy frozen at the values reached.
  asso->SetDynamic(0);
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  g_x = 9.0f;
  const int asked = g_asked;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 3.0f);
  EXPECT_EQ(g_asked, asked);
}

TEST_F(CallbackObjects, UnlocalisedSoundsHaveNoPositionObject) {
  const int32_t id = Send(0x10, SND_C_UNLOCALISED_OBJECT, m_pType);
  EXPECT_EQ(Asso::GetAssoFromSoundRequest(id)->m_stPosSpeed.Get(), nullptr);
}

}  // namespace
}  // namespace sound_test
