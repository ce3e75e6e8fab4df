// A started framework copy with a registry of test resources, a sound manager that plays samples and
// silences on tool voices connected to a master mixer, and the master mixer pulled offline in blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndslots.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tools/sound/soundwriter.h"

namespace play_test {

using soundtool::Bytes;

// The sound manager's play and voice operations as the play layer reaches them.
struct TestManager {
  static void* Play(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t drop,
                    const RULOFXCHAININFO& chain) {
    SndToolAutoLock lock;
    ManagerVoice* voice =
        ManagerVoice::CreateManagerVoice(SndResourceHandle(res.m_index), *param, chain, priority, drop);
    if (voice == nullptr) return SND_C_NO_HANDLE;
    if (voice->Play(param, chain)) return voice;
    ManagerVoice::DeleteManagerVoice(voice);
    return SND_C_NO_HANDLE;
  }
  static ManagerVoice* V(void* voice) { return static_cast<ManagerVoice*>(voice); }
  static void Stop(void* voice) {
    SndToolAutoLock lock;
    V(voice)->Stop();
    ManagerVoice::DeleteManagerVoice(V(voice));
  }
  static void Pause(void* voice) { V(voice)->Pause(); }
  static void Resume(void* voice) { V(voice)->Resume(); }
  static bool TestIsPlaying(void* voice, const CWaveMarkerParams&) {
    SndToolAutoLock lock;
    if (V(voice)->TestIsPlaying()) return true;
    ManagerVoice::DeleteManagerVoice(V(voice));
    return false;
  }
  static bool SetParam(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
    SndToolAutoLock lock;
    if (V(voice)->SetParam(param, chain)) return true;
    ManagerVoice::DeleteManagerVoice(V(voice));
    return false;
  }
  static float GetPos(void* voice) { return V(voice)->GetPos(); }
};

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SndQuor::StartEngine();
    pre_initSnd();
    Rulo::Private::SndManagerHooks hooks;
    hooks.play = TestManager::Play;
    hooks.stop = TestManager::Stop;
    hooks.pause = TestManager::Pause;
    hooks.resume = TestManager::Resume;
    hooks.testIsPlaying = TestManager::TestIsPlaying;
    hooks.setParam = TestManager::SetParam;
    hooks.getPos = TestManager::GetPos;
    Rulo::Private::SetSndManagerHooks(&hooks);
    ext_ = new ToolExt();
    ASSERT_EQ(ext_->InitMixer({1, 1, 2, 32000}), 1);
    SND_SetToolExt(ext_);
  }

  void TearDown() override {
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) SND_fn_vStopSnd(Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i)));
    SND_SetToolExt(nullptr);
    delete ext_;
    Rulo::Private::SetSndManagerHooks(nullptr);
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
    SndQuor::ShutDownEngine();
  }

  static void Load(uint32_t id, const Bytes& bytes) {
    ASSERT_TRUE(Rulo::ObjManager()->LoadObject(id, bytes.data(), static_cast<uint32_t>(bytes.size()))) << id;
  }
  static _tduRefRes Ref(uint32_t id) { return Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(id, false); }

  // Pulls the master mixer for `frames` stereo frames in blocks of 512; the samples in order.
  std::vector<int16_t> Pull(uint32_t frames) {
    std::vector<int16_t> out;
    out.reserve(frames * 2);
    int16_t block[1024];
    while (frames > 0) {
      const uint32_t n = frames < 512 ? frames : 512;
      std::memset(block, 0, sizeof block);
      _SND_tdstToolBufferSample request = {n, block};
      uint32_t produced = 0;
      int32_t code;
      {
        SndToolAutoLock lock;
        code = ext_->GetMasterMixer()->GetDataSample(&request, &produced, nullptr);
      }
      // A silent pull (code 3) or one with no voice leaves the block at zero.
      if (code == SND_TOOL_SILENCE || code == SND_TOOL_DONE || code == SND_TOOL_FAILED) std::memset(block, 0, sizeof block);
      out.insert(out.end(), block, block + 2 * n);
      frames -= n;
    }
    return out;
  }

  static _SoundParam Param(int32_t pitch = 0x10000, int32_t volume = 0) {
    _SoundParam p{};
    p.rPitch = pitch;
    p.rVol = volume;
    p.ucPan = 64;
    p.ulFlags = SND_C_PARAM_NO_POSITION;
    p.ulRolloffId = 0xFFFFFFFFu;
    return p;
  }

  ToolExt* ext_ = nullptr;
};

// A sample resource: PCM (codec 1) decoded in software, its bytes in sound data `data`.
inline Bytes SampleResource(uint32_t data, uint32_t channels, uint32_t rate, uint32_t bytes, uint32_t flags = 0,
                            uint32_t prefetch = 0, int32_t volumeOffset = 0, uint32_t codec = 1,
                            uint32_t softwareCodec = 1) {
  Bytes object = soundtool::ResourceObject({.kind = 1, .flags = flags, .soundData = data, .prefetchLength = prefetch});
  auto put = [&](uint32_t offset, uint32_t value) { soundtool::PutBE32(object, 40 + offset, value); };
  put(20, static_cast<uint32_t>(volumeOffset));
  put(48, softwareCodec);
  put(68, channels);
  put(76, rate);
  put(80, rate * 2 * channels);
  put(88, bytes);
  put(100, codec);
  put(112, 7);
  return object;
}

inline Bytes SilenceResource(float seconds) {
  Bytes object = soundtool::ResourceObject({.kind = 8});
  uint32_t bits;
  std::memcpy(&bits, &seconds, 4);
  soundtool::PutBE32(object, 40 + 28, bits);
  return object;
}

inline Bytes Pcm(const std::vector<int16_t>& samples) {
  Bytes bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return soundtool::SoundDataObject(bytes);
}

}  // namespace play_test
