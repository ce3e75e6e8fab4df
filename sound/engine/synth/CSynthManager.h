// The synthesis manager: the entry point of procedural contact sounds. It keeps a record per started
// excitation (impact, rolling, scraping) and groups the records of one sound source into a channel, so
// that the excitations of a source share one synthesis voice and one path. The associations of the
// service layer drive it under the API lock; every voice operation goes through the sound manager or
// its synthesis service, inside the tool critical section.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"
#include "sound/engine/synth/ManagerSynthVoice.h"

class CSynthManager {
 public:
  class CSynthChannel;

  struct CSynthVoice {
    uint32_t bStopping;
    uint32_t bDead;
    _tdeSynthType eType;
    int32_t lChannelId;
    void* pManagerVoice;  // SND_C_NO_HANDLE when none
    CSynthChannel* pChannel;
    const _tdstBlockResourceMem* pResource;
  };

  class CSynthChannel {
   public:
    RuloVector<CSynthVoice*> m_voices;  // newest first
    int32_t m_lId = 0;
  };

  CSynthManager();
  ~CSynthManager();
  static CSynthManager* GetInstance();

  // The new voice handle as a long, or -1.
  intptr_t StartImpacting(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                          const SND_tdstSynthImpactParam& impact, int32_t a, int32_t b, const RULOFXCHAININFO& chain);
  intptr_t StartRolling(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                        const SND_tdstSynthRollingParam& rolling, int32_t a, int32_t b, const RULOFXCHAININFO& chain);
  intptr_t StartScraping(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                         const SND_tdstSynthScrapingParam& scraping, int32_t a, int32_t b, const RULOFXCHAININFO& chain);

  void PauseImpact(void* voice) { PauseVoice(voice); }
  void PauseRolling(void* voice) { PauseVoice(voice); }
  void PauseScraping(void* voice) { PauseVoice(voice); }
  void ResumeImpact(void* voice) { ResumeVoice(voice); }
  void ResumeRolling(void* voice) { ResumeVoice(voice); }
  void ResumeScraping(void* voice) { ResumeVoice(voice); }
  void Stop(void* voice);
  // 1 while the record stays, 0 once it is gone.
  int32_t StopRolling(void* voice) { return StopExcitation(voice); }
  int32_t StopScraping(void* voice) { return StopExcitation(voice); }
  float GetPosImpact(void* voice) const { return GetPosVoice(voice, SND_eSynthTypeImpact); }
  float GetPosRolling(void* voice) const { return GetPosVoice(voice, SND_eSynthTypeRolling); }
  float GetPosScraping(void* voice) const { return GetPosVoice(voice, SND_eSynthTypeScraping); }
  // A handle that is none counts as dead.
  uint32_t IsVoiceDead(void* voice) const { return V(voice) != nullptr ? V(voice)->bDead : 1; }
  int32_t IsImpactPlaying(void* voice);
  int32_t IsRollingPlaying(void* voice);
  int32_t IsScrapingPlaying(void* voice);
  int32_t SetSoundParam(void* voice, _SoundParam& param, const RULOFXCHAININFO& chain);
  int32_t SetRollingParam(void* voice, const SND_tdstSynthRollingParam& rolling);
  int32_t SetScrapingParam(void* voice, const SND_tdstSynthScrapingParam& scraping);
  bool IsVoiceVirtualisable(const CSynthChannel* channel) const;
  int32_t LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize, _tdstSynthResourceMem* mem);
  void Synchro() {}

  // For inspection.
  uint32_t VoiceCount() const { return m_voices.Size(); }
  uint32_t ChannelCount() const { return m_channels.Size(); }

  CSynthChannel* GetSynthChannel(int32_t id) const;

 private:
  static CSynthVoice* V(void* voice) {
    return voice != SND_C_NO_HANDLE ? static_cast<CSynthVoice*>(voice) : nullptr;
  }
  intptr_t StartExcitation(int32_t channel, const _tduRefRes& res, _SoundParam& param, const _tdstSynthParam& synth,
                           int32_t a, int32_t b, const RULOFXCHAININFO& chain);
  int32_t StopExcitation(void* voice);
  int32_t DeleteIfNotPlaying(CSynthVoice* voice);
  int32_t IsContactPlaying(void* voice, bool (SynthesisExt::*playing)(void*) const);
  void PauseVoice(void* voice);
  void ResumeVoice(void* voice);
  float GetPosVoice(void* voice, _tdeSynthType type) const;
  CSynthChannel* AddRefSynthChannel(CSynthVoice* voice);
  void RemRefSynthChannel(CSynthVoice* voice);
  CSynthVoice* CreateSynthVoice(void* managerVoice, int32_t channel, _tdeSynthType type,
                                const _tdstBlockResourceMem* res);
  void DeleteSynthVoice(CSynthVoice* voice);
  void InvalidateSynthVoice(int32_t channel);
  void InvalidateSynthVoice(int32_t channel, _tdeSynthType type);
  void* GetManagerVoiceId(int32_t channel) const;
  void* GetManagerVoiceId(int32_t channel, _tdeSynthType type) const;
  // The live records of the voice's channel, counted up to 2.
  uint32_t CountLive(const CSynthVoice* voice) const;
  bool RemoveChannel(CSynthChannel* channel);

  RuloVector<CSynthVoice*> m_voices;
  RuloVector<CSynthChannel*> m_channels;
};
