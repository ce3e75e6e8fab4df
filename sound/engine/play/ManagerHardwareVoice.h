// The hardware voice: the manager voice of a resource that needs no tool graph (a sample whose data is
// DSP-ADPCM, and every type the factory hands to no other kind). It plays the resource straight on a
// renderer sample voice and forwards pause, resume, stop, position, playing test and parameter changes
// to it. Before each play and parameter change it places a sample assigned to a speaker at that
// speaker's position around the listener. It is driven through the virtual player
// (ManagerVoiceForVirtualPlayer<ManagerHardwareVoice>), which calls the Internal operations when the
// voice becomes audible, is made virtual, or changes while audible.
#pragma once

#include <cstdint>

#include "sound/engine/play/ManagerVoice.h"

class ManagerHardwareVoice : public ManagerVoice {
 public:
  ManagerHardwareVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority, int32_t dropWhenQuiet);

  bool Play(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void Stop() override;
  bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void Pause() const override;
  void Resume() const override;
  bool TestIsPlaying() override;
  float GetPos() const override;
  void SetPos(int32_t) const override {}
  void SetDynamic(int32_t) override {}

  bool InternalPlay(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void InternalStop(int32_t kill) override;
  bool InternalSetParam(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void InternalPause() const override;
  void InternalResume() const override;
  bool InternalTestIsPlaying() override;
  float InternalGetPos() const override;

  // The speaker placement of a sample assigned to a speaker.
  void UpdateSoundParam(_SoundParam& param) const;

  // The renderer's voice: -1 before a successful play, -2 once given back.
  int32_t m_lRendererHandle = -1;
};
