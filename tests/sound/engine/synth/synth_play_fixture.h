// Synthesis over the real sound manager: the play fixture, synthesis resources made by the test, and
// a project with sound textures.
#pragma once

#include <cstring>
#include <vector>

#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/synth/CSynthManager.h"
#include "tests/sound/engine/play/play_fixture.h"

namespace synth_test {

using soundtool::Bytes;

inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct SynthDesc {
  uint32_t impactNoise = 0;
  uint32_t rollingLowPass = 0;
  uint32_t userEffects = 0;
  float resonatorGain = 1.0f;
  float impactContactTime = 0.002f;
  float rollingVolume = 0.0f;
  float scrapingVolume = 0.0f;
  float noiseGain = 0.0f;
  float noiseDecay = -80.0f;
  float noiseVolume = 1.0f;
  uint32_t cutOff0 = 500, cutOff1 = 8000;
  uint32_t channels = 1, rate = 32000;
  std::vector<float> coefs = {1.0f, -0.5f};
  std::vector<_tdstSynthHarmonic> harmonics = {{440.0f, 1.0f, -20.0f}, {1210.0f, 0.5f, -40.0f}};
  uint32_t tablesOffset = 0;
};

// The 128-byte file head and the data part of a synthesis resource.
inline Bytes SynthHeadAndData(const SynthDesc& d) {
  Bytes b(128 + d.tablesOffset, 0);
  auto put = [&](uint32_t at, uint32_t v) { soundtool::PutBE32(b, at, v); };
  put(4, 9);
  put(12, d.tablesOffset);
  put(28, d.impactNoise);
  put(32, d.rollingLowPass);
  put(40, d.userEffects);
  put(44, Bits(d.resonatorGain));
  put(48, Bits(d.impactContactTime));
  put(52, Bits(d.rollingVolume));
  put(56, Bits(d.scrapingVolume));
  put(60, Bits(d.noiseGain));
  put(64, Bits(d.noiseDecay));
  put(68, Bits(d.noiseVolume));
  put(72, d.cutOff0);
  put(76, d.cutOff1);
  put(80, static_cast<uint32_t>(d.harmonics.size()));
  put(84, static_cast<uint32_t>(d.coefs.size()));
  put(88, d.channels);
  put(92, d.rate);
  for (float c : d.coefs) soundtool::AppendBE32(b, Bits(c));
  for (const auto& h : d.harmonics) {
    soundtool::AppendBE32(b, Bits(h.fFrequency));
    soundtool::AppendBE32(b, Bits(h.fAmplitude));
    soundtool::AppendBE32(b, Bits(h.fDecayRate));
  }
  return b;
}

// The same as an atomic object file.
inline Bytes SynthResource(const SynthDesc& d) { return soundtool::ObjectFile(soundtool::kTypeResource, SynthHeadAndData(d)); }

// The play fixture with the synthesis manager left empty after each test.
class SynthPlayTest : public play_test::PlayTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(CSynthManager::GetInstance()->VoiceCount(), 0u);
    EXPECT_EQ(CSynthManager::GetInstance()->ChannelCount(), 0u);
    Rulo::RuloProjectSettings::Destroy();
    PlayTest::TearDown();
  }

  // A project whose sound textures are {id, sample resource, read rate, contact duration}.
  struct Texture {
    uint32_t id, resource;
    float rate, duration;
  };
  void LoadProject(const std::vector<Texture>& textures) {
    soundtool::ProjectDesc desc;
    for (const Texture& t : textures)
      desc.tables[3].push_back(soundtool::TableRecord(t.id, 16, {t.resource, Bits(t.rate), Bits(t.duration)}));
    Load(soundtool::kProjectId, soundtool::ProjectObject(desc));
    ASSERT_EQ(Rulo::RuloProjectSettings::Instance()->Initialize(
                  SNDObjectHandlePriv(Rulo::ObjManager()->GetObjectHandle(soundtool::kProjectId))),
              Rulo::kResultOk);
  }

  static CSynthManager* M() { return CSynthManager::GetInstance(); }
  static void* H(intptr_t voice) { return reinterpret_cast<void*>(voice); }
  static CSynthManager::CSynthVoice* R(intptr_t voice) { return static_cast<CSynthManager::CSynthVoice*>(H(voice)); }
  static ManagerSynthVoice* MV(intptr_t voice) { return static_cast<ManagerSynthVoice*>(R(voice)->pManagerVoice); }

  // The peak of the master mixer's output over `frames`.
  int Peak(uint32_t frames) {
    int peak = 0;
    for (int16_t s : Pull(frames)) peak = std::max(peak, std::abs(int{s}));
    return peak;
  }

  RULOFXCHAININFO chain_;
};

}  // namespace synth_test
