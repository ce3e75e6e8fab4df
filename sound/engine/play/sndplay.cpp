// The play layer's least form: voices through the installed hooks, timers over the OS time base.
#include "sound/engine/play/sndplay.h"

#include <atomic>

#include "platform/os/os_time.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/internalquor.h"

namespace Rulo {
namespace Private {
namespace {

int32_t StartInit(const _SND_tdstInitStruct*) { return 1; }
void Nothing() {}
int32_t RefusePlay(uint32_t, int32_t, const _SoundParam&, int32_t, int32_t) { return -1; }
void NoVoice(int32_t) {}
int32_t NotPlaying(int32_t) { return 0; }
void NoParam(int32_t, const _SoundParam&) {}
float NoPos(int32_t) { return -1.0f; }
int32_t NoMicro(const _MicroParam&) { return -1; }
void NoMicroParam(int32_t, const _MicroParam&) {}
void NoEffect(uint32_t) {}
int32_t Stereo(int32_t mode) { return mode == 1 || mode == 3 ? 1 : 0; }
void NoBufferParam(int32_t, const _SoundParam&) {}

const SndPlayHooks kBuiltIn = {StartInit, Nothing,      RefusePlay, NoVoice, NoVoice,       NoVoice,
                               NotPlaying, NoParam,      NoPos,      NoPos,   NoMicro,       NoVoice,
                               NoMicroParam, NoEffect,   Nothing,    Stereo,  NoBufferParam, NoPos,
                               NoVoice};
SndPlayHooks g_hooks = kBuiltIn;

// Timers: the start of each live timer; a paused one keeps the time it had reached.
constexpr int32_t kTimerCount = 1024;
OSTime g_timerStart[kTimerCount];
OSTime g_timerPausedAt[kTimerCount];
bool g_timerLive[kTimerCount];
bool g_timerPaused[kTimerCount];
SndQuor::BlockingLock& TimerLock() {
  static SndQuor::BlockingLock lock;
  return lock;
}

}  // namespace

SndPlayHooks SetSndPlayHooks(const SndPlayHooks* hooks) {
  const SndPlayHooks previous = g_hooks;
  g_hooks = hooks != nullptr ? *hooks : kBuiltIn;
  return previous;
}

}  // namespace Private
}  // namespace Rulo

using Rulo::Private::g_hooks;

int32_t SND_fn_eInitSnd(const _SND_tdstInitStruct* init) { return g_hooks.init(init); }
void SND_fn_vDesInitSnd() { g_hooks.desInit(); }
void SND_fn_vSynchroSnd() { g_hooks.synchro(); }

int32_t SND_fn_lPlaySnd(uint32_t resourceId, int32_t channel, const _SoundParam& param, int32_t startPosition,
                        int32_t secondArgument) {
  return g_hooks.play(resourceId, channel, param, startPosition, secondArgument);
}
void SND_fn_vStopSnd(int32_t voice) { g_hooks.stop(voice); }
void SND_fn_vPauseSnd(int32_t voice) { g_hooks.pause(voice); }
void SND_fn_vResumeSnd(int32_t voice) { g_hooks.resume(voice); }
int32_t SND_fn_bIsPlayingSnd(int32_t voice) { return g_hooks.isPlaying(voice); }
void SND_fn_vSetParamSnd(int32_t voice, const _SoundParam& param) { g_hooks.setParam(voice, param); }
float SND_fn_fGetPosSnd(int32_t voice) { return g_hooks.getPos(voice); }
float SND_fn_fGetLengthSnd(int32_t voice) { return g_hooks.getLength(voice); }

int32_t SND_fn_hCreateMicroSnd(const _MicroParam& param) { return g_hooks.createMicro(param); }
void SND_fn_vDestroyMicroSnd(int32_t micro) { g_hooks.destroyMicro(micro); }
void SND_fn_vSetMicroParamSnd(int32_t micro, const _MicroParam& param) { g_hooks.setMicroParam(micro, param); }

void SND_fn_vSetEffectSnd(uint32_t effectId) {
  Rulo::RuloRepository* repository = ::CDynamicSingleton<Rulo::RuloRepository>::Instance();
  if (repository != nullptr)
    std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).exchange(static_cast<int32_t>(effectId));
  g_hooks.setEffect(effectId);
}

uint32_t SND_fn_vGetEffectSnd() {
  Rulo::RuloRepository* repository = ::CDynamicSingleton<Rulo::RuloRepository>::Instance();
  if (repository == nullptr) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).load());
}

int32_t SND_fn_bIsAudioModeSupportedSnd(int32_t mode) { return g_hooks.isAudioModeSupported(mode); }

void SND_fn_vSetParamBufferSnd(int32_t buffer, const _SoundParam& param) { g_hooks.setParamBuffer(buffer, param); }
float SND_fn_fGetPosBufferSnd(int32_t buffer) { return g_hooks.getPosBuffer(buffer); }
void SND_fn_vDeleteBufferSnd(int32_t buffer) { g_hooks.deleteBuffer(buffer); }

void SND_fn_vSynchroTimer() {}

int32_t SND_fn_hCreateTimer() {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  for (int32_t i = 0; i < kTimerCount; ++i) {
    if (!g_timerLive[i]) {
      g_timerLive[i] = true;
      g_timerPaused[i] = false;
      g_timerStart[i] = OSGetTime();
      return i;
    }
  }
  return -2;
}

void SND_fn_vResetTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer]) return;
  g_timerStart[timer] = OSGetTime();
  g_timerPausedAt[timer] = g_timerStart[timer];
}

void SND_fn_vPauseTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer] || g_timerPaused[timer]) return;
  g_timerPaused[timer] = true;
  g_timerPausedAt[timer] = OSGetTime();
}

void SND_fn_vResumeTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer] || !g_timerPaused[timer]) return;
  g_timerPaused[timer] = false;
  g_timerStart[timer] += OSGetTime() - g_timerPausedAt[timer];
}

void SND_fn_vDestroyTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer >= 0 && timer < kTimerCount) g_timerLive[timer] = false;
}

int32_t SND_fn_rGetCurrentTime(int32_t timer) {
  using namespace Rulo::Private;
  OSTime start;
  OSTime now;
  {
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
    if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer]) return 0;
    start = g_timerStart[timer];
    now = g_timerPaused[timer] ? g_timerPausedAt[timer] : OSGetTime();
  }
  const OSTime elapsed = now - start;
  if (elapsed <= 0) return 0;
  // Ticks to 16.16 seconds, held below the largest 16.16 value (past 0x7FFF s the product would not fit).
  if (elapsed >= static_cast<OSTime>(OS_TIMER_CLOCK) * 0x7FFF) return 0x7FFFFFFF;
  const int64_t fixed = (elapsed << 16) / OS_TIMER_CLOCK;
  return fixed > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(fixed);
}

int32_t SND_fn_rGetRandomSnd(int32_t x) {
  // The console library's generator (RAND_MAX 32767), kept by the play layer for its own draws.
  static std::atomic<uint32_t> seed{1};
  uint32_t next = seed.load();
  while (!seed.compare_exchange_weak(next, next * 1103515245u + 12345u)) {
  }
  const int64_t draw = ((next * 1103515245u + 12345u) >> 16) & 0x7FFF;
  return static_cast<int32_t>(draw * x / 0x7FFF);
}

int32_t SND_fn_rMulRealRealSnd(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) / 65536);
}

int32_t SND_fn_rDivRealRealSnd(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(a) * 65536) / b);
}

int32_t fn_rGetVolFadeAttenuationFromTo(int32_t progress, _SND_tdeFadeType, int32_t from, int32_t to) {
  if (progress <= 0) return from;
  if (progress >= 0x10000) return to;
  return from + static_cast<int32_t>((static_cast<int64_t>(to) - from) * progress / 65536);
}
