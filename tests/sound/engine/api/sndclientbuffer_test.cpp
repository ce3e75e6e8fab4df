/*
 * Checks voices that play a client buffer: game units become fixed-point parameters, the type's
 * volume is added on each frame, and the buffer is deleted at shut-down. The tests read the last
 * parameters and the deleted handles that FakeSound records.
 */
#include "sound/engine/api/sndclientbuffer.h"

#include <gtest/gtest.h>

#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

class ClientBuffers : public StartedSound {};

TEST_F(ClientBuffers, GameParametersBecomeFixedPointPlayParameters) {
  struct Case {
    float pitch, volume;
    uint8_t pan;
    int32_t pitchWord, volumeWord;
  };
  // -6.0 * 65536 is -393216. -0.00001 comes to about -0.66 and must give 0, so the conversion cuts
  // toward zero and does not round.
  const Case cases[] = {{1.0f, -6.0f, 64, 65536, -393216}, {0.5f, 0.0f, 10, 32768, 0}, {1.0f, -0.00001f, 64, 65536, 0}};
  ClientBufferVoice* voice = ClientBufferVoices()->Create(3, nullptr, reinterpret_cast<void*>(0x55));
  ASSERT_NE(voice, nullptr);
  for (const Case& c : cases) {
    voice->SetParam({c.pitch, c.volume, c.pan});
    EXPECT_EQ(FakeSound::lastBufferParam.rPitch, c.pitchWord);
    EXPECT_EQ(FakeSound::lastBufferParam.rVol, c.volumeWord);
    EXPECT_EQ(FakeSound::lastBufferParam.ucPan, c.pan);
    EXPECT_EQ(FakeSound::lastBufferParam.ulFlags, 1u);
  }
}

TEST_F(ClientBuffers, EachFrameAppliesTheTypeVolumeAgain) {
  ClientBufferVoice* voice = ClientBufferVoices()->Create(3, nullptr, reinterpret_cast<void*>(0x55));
  voice->SetParam({1.0f, -6.0f, 64});
  FindTypeObjectInfos(nullptr)->SetTypeVolume(ToFixed(-10.0f), 0.0f, SND_eFadeLinear);
  // SetParam is not called again: the frame alone adds the new type volume to the voice's own
  // -6.0, giving -16.0.
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::lastBufferParam.rVol, ToFixed(-6.0f) + ToFixed(-10.0f));
  EXPECT_EQ(voice->GetPosition(), 1.5f);
}

TEST_F(ClientBuffers, AVoiceWithoutBufferHasNoPositionAndDeletesNothing) {
  ClientBufferVoiceList* list = ClientBufferVoices();
  ClientBufferVoice* none = list->Create(-1, nullptr, nullptr);
  EXPECT_EQ(none->GetPosition(), -1.0f);
  // Destroyed by hand and freed through Memory, not with delete. The destructor takes the voice
  // off the list.
  none->~ClientBufferVoice();
  RuloExt::Memory::Free(none, 4);
  EXPECT_TRUE(FakeSound::deletedBuffers.empty());
  EXPECT_EQ(list->GetCount(), 0u);
  // The shut-down deletes what is left.
  list->Create(4, nullptr, nullptr);
  SND_fn_vDesInitSound();
  // The test has shut the engine down itself, so the fixture's flag must say so.
  m_bStarted = false;
  EXPECT_EQ(FakeSound::deletedBuffers, std::vector<int32_t>{4});
}

TEST_F(ClientBuffers, EngineSettingsRecordEachAudioModeInItsOwnWord) {
  const Rulo::RuloRepository* repository = Repository();
  EXPECT_EQ(repository->m_lEngineSettings, 1);
  EXPECT_EQ(repository->m_lAudioModeMonoSupported, 1);
  EXPECT_EQ(repository->m_lAudioModeStereoSupported, 0);
  EXPECT_EQ(repository->m_lAudioModeSurroundSupported, 0);
}

}  // namespace
}  // namespace sound_test
