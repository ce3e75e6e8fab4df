// The theme extension of the sound manager: the play layer's door to theme voices (a theme plays its
// parts one after the other through one voice whose path is a theme path), and the queue through which
// the theme paths' notifications reach the theme channels. The paths queue {function, user datum}
// records from inside the tool thread's pull; the renderer delivers them, in order, at the end of the
// pull (SendCallback), still on the tool thread and under the tool critical section.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndCList.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

struct stCallBackRequest_ {
  void (*fn)(void*);
  void* user;
  bool operator==(const stCallBackRequest_& other) const { return fn == other.fn && user == other.user; }
};

class ThemeExt {
 public:
  ThemeExt();
  virtual ~ThemeExt();

  // The sound manager's own voice operations.
  virtual void Stop(void* voice) = 0;
  virtual bool SetParam(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) = 0;
  virtual void Pause(void* voice) const = 0;
  virtual void Resume(void* voice) const = 0;
  virtual bool TestIsPlaying(void* voice, const CWaveMarkerParams& params) = 0;
  virtual float GetPos(void* voice) const = 0;

  // A theme voice playing `transition` (and `next` prepared after it), or SND_C_NO_HANDLE.
  virtual void* PlayTransition(const _tduRefRes& theme, const _tduRefRes& transition, const _tduRefRes& next,
                               _SoundParam* param, int32_t priority, int32_t dropWhenQuiet, void* user,
                               const RULOFXCHAININFO& chain);
  bool SetParamTransition(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
    return SetParam(voice, param, chain);
  }
  float GetPosTransition(void* voice) const { return GetPos(voice); }
  bool TestIsPlayingTransition(void* voice) { return TestIsPlaying(voice, CWaveMarkerParams()); }
  virtual bool SetNextTransition(void* voice, const _tduRefRes& next);
  virtual void EffectiveTransition(void* voice, const _tduRefRes& part);
  virtual bool GetWaveMarkerOccurenceListTransition(void* voice, const CWaveMarkerParams& params);
  void StopTransition(void* voice) { Stop(voice); }
  void PauseTransition(void* voice) const { Pause(voice); }
  void ResumeTransition(void* voice) const { Resume(voice); }

  // A request that cannot be queued (out of memory) is lost; the theme then stays on its part.
  void AddCallBack(void (*fn)(void*), void* user);
  void SendCallback();
  void RemoveCallbacks(void* user);
  static void SetImminentCallbackTransition(void (*fn)(void*));
  static void SetEffectiveCallbackTransition(void (*fn)(void*));

  sndCList<stCallBackRequest_> m_lstCallbacks;
};

// The notification functions the theme layer registered (the theme paths call them through the queue).
void (*SND_GetImminentTransitionCallback())(void*);
void (*SND_GetEffectiveTransitionCallback())(void*);

// The theme extension of the live sound manager (null without one); the sound manager registers it.
ThemeExt* SND_GetThemeExt();
void SND_SetThemeExt(ThemeExt* ext);
