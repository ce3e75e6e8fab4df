// A theme channel: one line of interactive music. It plays one theme at a time part after part through
// a single transition voice, and when another theme is asked for on the same channel it moves to it at
// the next part boundary, through the old theme's outro or with a synchronised switch in which the new
// theme continues at the same position while chosen tracks fade out and in. The theme voice tells the
// channel when the next part must be chosen (imminent transition) and when it is heard (effective).
#pragma once

#include <cstdint>

#include "sound/engine/play/Theme.h"

class CThemeChannel {
 public:
  enum eThemeChannelState : int32_t {
    eCreated = 1,
    eNextPart = 2,
    eNextTheme = 3,
    eOutro = 4,
    eSynchronised = 5,
    eEnded = 6,
  };

  struct stPartInfo {
    CThemePart* part;
    CTheme* theme;
    bool operator==(const stPartInfo& other) const { return part == other.part && theme == other.theme; }
  };

  CThemeChannel(int32_t id, int32_t enabled);
  ~CThemeChannel();
  CThemeChannel(const CThemeChannel&) = delete;
  CThemeChannel& operator=(const CThemeChannel&) = delete;

  void SetNextTheme(CTheme* theme, _SoundParam* param);
  // The transition voice, or SND_C_NO_HANDLE.
  void* Play(_SoundParam* param, int32_t priority, int32_t dropWhenQuiet, const RULOFXCHAININFO& chain);
  CThemePart* GetNextPart(eThemeChannelState& kind);
  void TransitToNextPart();
  void EffectiveTransition();
  void StartFadeOut();
  void StartFadeIn();
  void SynchroTheme();
  void Stop(CTheme* theme);
  bool SetParam(CTheme* theme, _SoundParam* param, const RULOFXCHAININFO& chain);
  bool IsThemePlaying(CTheme* theme, const CWaveMarkerParams& params);
  float GetPosTheme(CTheme* theme);
  bool GetWaveMarkerOccurenceList(const CWaveMarkerParams& params);
  bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind);
  void Pause();
  void Resume();
  bool CanDelete() const;
  int32_t GetId() const { return m_lId; }
  bool IsThemeUsed(CTheme* theme) const;
  void PushResourceNotification(_tduRefRes theme, _tduRefRes part);
  void PushResourceNotification(_tduRefRes theme);

  eThemeChannelState GetState() const { return m_eState; }
  uint32_t IsEnabled() const { return m_ulEnabled; }
  uint32_t IsImminentReceived() const { return m_ulImminentReceived; }
  void SetImminentReceived() { m_ulImminentReceived = 1; }
  void* GetVoice() const { return m_pVoice; }
  CTheme* GetCurrentTheme() const { return m_pCurrentTheme; }
  CTheme* GetNextTheme() const { return m_pNextTheme; }
  CTheme* GetHeardTheme() const { return m_pHeardTheme; }
  CThemePart* GetHeardPart() const { return m_pHeardPart; }
  CThemePart* GetScheduledPart() const { return m_pScheduledPart; }
  float GetPendingPosition() const { return m_fPendingPos; }
  uint32_t GetRetiredCount() const { return m_lstRetired.GetCount(); }

 private:
  void Retire(CTheme* theme);
  // Removes the first part record of the theme.
  void RemovePartRecordOf(CTheme* theme);
  // A retired theme that no longer plays: its record and itself go. True when it was such a theme.
  bool CleanRetired(CTheme* theme);
  // Whether the theme is the one an ended channel played last and its voice still sounds the end of
  // that part (a hardware stream plays out its buffer after the part's data has all been pulled).
  bool IsTailPlaying(CTheme* theme);
  void DestroyTheme(CTheme* theme);
  void AddPending(float position);
  // The time left in the scheduled part, 16.16 s (0 when unknown).
  int32_t TimeLeft() const;
  void FadeMaskedTracks(int32_t volume, int32_t duration, bool others);
  bool IsLoadedPart(const CThemePart* part) const;

  eThemeChannelState m_eState = eCreated;
  void* m_pVoice;
  int32_t m_lId;
  float m_fPendingPos = 0.0f;
  CTheme* m_pCurrentTheme = nullptr;
  CTheme* m_pHeardTheme = nullptr;
  CTheme* m_pNextTheme = nullptr;
  sndCList<CTheme*> m_lstRetired;
  CThemePart* m_pHeardPart = nullptr;
  CThemePart* m_pScheduledPart = nullptr;
  sndCList<stPartInfo> m_lstPartInfos;  // newest at the head; the tail is heard
  uint32_t m_ulFadeOutPending = 0;
  uint32_t m_ulFadeInPending = 0;
  uint32_t m_ulFadeOutHeld = 0;
  uint32_t m_ulEnabled;
  uint32_t m_ulImminentReceived = 0;
  CWaveMarkerParams m_stWaveMarkerParams;
  _SoundParam m_stParam = {};
};

// Multitrack words the theme layer reads: track count, channel, notify flag and value, and whether a
// track is positioned in 3D (mode other than 3).
namespace SndMultitrackRes {
uint32_t TrackCount(const _tdstBlockResourceMem* res);
uint32_t Channel(const _tdstBlockResourceMem* res);
uint32_t Notify(const _tdstBlockResourceMem* res);
uint32_t NotifyValue(const _tdstBlockResourceMem* res);
uint32_t TrackMode(const _tdstBlockResourceMem* res, uint32_t track);
bool Is3D(const _tdstBlockResourceMem* res);
}  // namespace SndMultitrackRes
