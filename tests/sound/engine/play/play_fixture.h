// The play layer started over the sound manager with a registry of test resources, and the master
// mixer the voices feed pulled offline in blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/ax/ax_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_memory.h"
#include "platform/sc/sc_testing.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample_testing.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/sndplay.h"
#include "sound/engine/play/sndslots.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/sound/engine/sound_heap_environment.h"
#include "tools/sound/soundwriter.h"

namespace play_test {

using soundtool::Bytes;

// The play layer started over the real sound manager, with AX under the manual sink and the tool thread
// run by hand; the master mixer is pulled by the test.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AXHostUseManualSink(true);
    SND_HostUseManualToolThread(true);
    SCSetSoundModeForTesting(1);
    // The play layer plays on the sound manager and the console's output stage.
    SndManager::InstallHooks();
    _SND_tdstInitStruct init = {0, 0, 1};
    ASSERT_EQ(SND_fn_eInitSnd(&init), 1);
    ASSERT_NE(SndManager::InstanceIfCreated(), nullptr);
    mixer_ = SndManager::InstanceIfCreated()->GetMasterMixer();
    ASSERT_NE(mixer_, nullptr);
  }

  void TearDown() override {
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i)
      SND_fn_vStopSnd(Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i)));
    SND_fn_vDesInitSnd();
    SndManager::DestroyInstance();
    Rulo::Private::SetSndManagerHooks(nullptr);
    AXHostTakeCapture();
    SCResetForTesting();
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
  }

  // The renderer as one without hardware stream tools: every output mixes in software, where the
  // test pulls it. The tear-down takes the hooks away.
  static void MixInSoftwareOnly() {
    Rulo::Private::SndManagerHooks h = Rulo::Private::GetSndManagerHooks();
    h.isHardwareStreamToolSupported = [] { return false; };
    Rulo::Private::SetSndManagerHooks(&h);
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
        code = mixer_->GetDataSample(&request, &produced, nullptr);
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

  TAdder* mixer_ = nullptr;
};

// A renderer that offers hardware stream tools in place of the console's: each stream tool a voice
// asks for is recorded with the tool it plays and the parameters it is given, and the test pulls that
// tool itself. The other hooks stay those of the sound manager. Installed over the play fixture's
// hooks; the fixture's tear-down takes them away.
class StreamRenderer {
 public:
  struct Stream {
    CTool* tool;
    uint32_t resource;  // the id the stream describes itself with
    uint32_t output;
    _SoundParam param;  // the last parameters given
    bool stopped = false;
    std::vector<uint32_t> resources;  // ids given later, in order
  };

  // `need`: the hardware voices every resource needs.
  void Install(uint32_t need = 1) {
    current_ = this;
    need_ = need;
    Rulo::Private::SndManagerHooks h = Rulo::Private::GetSndManagerHooks();
    h.isHardwareStreamToolSupported = [] { return true; };
    h.getResourceNbHardwareVoice = [](const _tdstBlockResourceMem*) { return current_->need_; };
    h.hwStreamNew = [](CTool* tool, const _tduRefRes& res, int32_t, uint32_t output, _SoundParam* param,
                       const RULOFXCHAININFO&) {
      current_->streams.push_back({tool, Id(res), output, *param, false, {}});
      return static_cast<int32_t>(current_->streams.size() - 1);
    };
    h.hwStreamSetParam = [](int32_t handle, _SoundParam* param, const RULOFXCHAININFO&) {
      if (!Valid(handle)) return false;
      current_->streams[handle].param = *param;
      return true;
    };
    h.hwStreamSetResource = [](int32_t handle, const _tduRefRes& res) {
      if (!Valid(handle)) return false;
      current_->streams[handle].resources.push_back(Id(res));
      return true;
    };
    h.hwStop = [](int32_t* handle) {
      if (Valid(*handle)) current_->streams[*handle].stopped = true;
    };
    // A stream tool has nothing left to play once its source is done.
    h.hwTestIsPlaying = [](int32_t*) { return false; };
    Rulo::Private::SetSndManagerHooks(&h);
  }

  // The streams not stopped.
  uint32_t Live() const {
    uint32_t n = 0;
    for (const Stream& s : streams) n += s.stopped ? 0 : 1;
    return n;
  }

  // Pulls stream `handle`'s tool for `frames` frames of `channels` channels in blocks of 512 under the
  // tool lock, running `afterBlock` after each; the samples in order (a block that gives nothing, zero).
  template <typename F>
  std::vector<int16_t> Pull(uint32_t handle, uint32_t frames, uint32_t channels, F afterBlock) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(512 * channels);
    while (frames > 0) {
      const uint32_t n = frames < 512 ? frames : 512;
      std::fill(block.begin(), block.end(), 0);
      {
        SndToolAutoLock lock;
        _SND_tdstToolBufferSample request = {n, block.data()};
        uint32_t produced = 0;
        const int32_t code = streams[handle].tool->GetDataSample(&request, &produced, nullptr);
        if (code == SND_TOOL_SILENCE || code == SND_TOOL_DONE || code == SND_TOOL_FAILED)
          std::fill(block.begin(), block.end(), 0);
      }
      out.insert(out.end(), block.begin(), block.begin() + n * channels);
      afterBlock();
      frames -= n;
    }
    return out;
  }

  std::vector<Stream> streams;

 private:
  static uint32_t Id(const _tduRefRes& res) {
    Rulo::DataLockGuard guard;
    return SndResourceHandle(res.m_index).GetObjectId();
  }
  static bool Valid(int32_t handle) { return handle >= 0 && static_cast<size_t>(handle) < current_->streams.size(); }
  static inline StreamRenderer* current_ = nullptr;
  uint32_t need_ = 1;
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
