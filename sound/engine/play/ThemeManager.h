// The theme manager: the process-wide owner of the theme channels and the theme row of the play
// dispatch. A theme plays through SND_fn_lPlayTheme, whose handle is its CTheme instance; the other row
// functions find the channel that uses it. The manager also receives the theme voices' two transition
// notifications (the channel is their user datum) and runs the channels' per-update step. Every
// operation holds the tool critical section.
#pragma once

#include <cstdint>

#include "sound/engine/play/ThemeChannel.h"

class CThemeManager {
 public:
  CThemeManager() = default;
  // Destroys the channels still held (and with them their themes).
  ~CThemeManager();

  // The new theme's handle, or -1.
  void* PlayTheme(int32_t id, _tduRefRes theme, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                  const RULOFXCHAININFO& chain);
  void StopTheme(void* theme);
  void PauseTheme(void* theme);
  void ResumeTheme(void* theme);
  bool SetParam(void* theme, _SoundParam* param, const RULOFXCHAININFO& chain);
  bool IsThemePlaying(void* theme, const CWaveMarkerParams& params);
  float GetPosTheme(void* theme);
  bool GetWaveMarkerOccurenceList(void* theme, const CWaveMarkerParams& params);
  bool IsAtomicObjectReferencedByTheme(void* theme, uint32_t id, SND_AtomicRULOObjectType kind);
  void SynchroTheme();
  // Null for id -1 or no such channel; kRefused when the first channel of the id is disabled.
  CThemeChannel* FindThemeChannelById(int32_t id);
  CThemeChannel* FindThemeChannelByTheme(CTheme* theme);
  void CleanThemeChannelList();
  static void ImminentTransitionCallBack(void* channel);
  static void EffectiveTransitionCallBack(void* channel);

  static inline CThemeChannel* const kRefused = reinterpret_cast<CThemeChannel*>(~static_cast<uintptr_t>(0));

  sndCList<CThemeChannel*> m_lstChannels;  // newest at the head

 private:
  void RemoveChannel(CThemeChannel* channel);
};

extern CThemeManager* g_pThemeManager;

// The theme row of the play dispatch, then the theme layer's start, end and update.
void SND_fn_vPauseTheme(void* theme);
void SND_fn_vResumeTheme(void* theme);
bool SND_fn_bSetParamTheme(void* theme, _SoundParam* param, const RULOFXCHAININFO& chain);
void SND_fn_vStopTheme(void* theme);
float SND_fn_fGetPosTheme(void* theme);
bool SND_fn_bTestIsPlayingTheme(void* theme, const CWaveMarkerParams& params);
bool SND_fn_vGetWaveMarkerOccurenceListTheme(void* theme, const CWaveMarkerParams& params);
bool THM_SetDynamicVoice(void* theme, int32_t dynamic);
bool THM_IsAtomicObjectReferenced(void* theme, uint32_t id, SND_AtomicRULOObjectType kind);
// Every record of the theme's table must name a resource; the handle or SND_C_NO_HANDLE.
void* SND_fn_lPlayTheme(int32_t channel, _tduRefRes theme, _SoundParam* param, int32_t priority,
                        int32_t dropWhenQuiet, const RULOFXCHAININFO& chain);
void SND_fn_vInitTheme();
void SND_fn_vDesInitTheme();
void SND_fn_vSynchroTheme();
