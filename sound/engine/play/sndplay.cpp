// The play layer's least form: voices through the installed hooks, timers over the OS time base.
#include "sound/engine/play/sndplay.h"

#include <array>
#include <atomic>

#include "platform/os/os_time.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/internalquor.h"
#include "platform/crt/crt.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndmultitrack.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/play/sndslots.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/ThemeManager.h"
#include "sound/engine/play/sndtransition.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/ThemeManager.h"

namespace Rulo {
namespace Private {
namespace {

// ---- The built-in hooks: the real play layer under the api's voice numbers ----------------------------

// Set once a start succeeded; never cleared.
int32_t g_bInitialised = 0;

// Declared ahead of its body because StartInit calls it to undo a start that failed.
void DesInit();

// Wraps the public entry so that the data layer can hold it as a plain callback, and so that
// DesInit can recognise its own pointer there.
void ResetEffect() { SND_fn_vResetEffectSnd(); }

// Starts the layers from the bottom up: the listener layer, the sound manager, then the play
// modules. A step that fails keeps the later ones from starting, and DesInit then takes down what
// is there.
int32_t StartInit(const _SND_tdstInitStruct* init) {
  pre_initSnd();
  // Data loading forgets the global effect when the project goes.
  GetDataLoadHooks().resetEffect = ResetEffect;
  const _SND_tdstToolFormat format = {1, 1, 2, 32000};
  if (SND_fn_eInitSxdMic(init) == 1) {
    const SndManagerHooks& manager = GetSndManagerHooks();
    // Without a sound manager the play layer runs with nothing to play on.
    const bool started =
        manager.init == nullptr || manager.init(format, const_cast<_SND_tdstInitStruct*>(init));
    if (started) {
      // Set before the modules run. Their init functions return nothing, so a module cannot turn
      // the start into a failure.
      g_bInitialised = 1;
      for (const PlayModuleStart& module : GetPlayModuleStarts())
        if (module.init != nullptr) module.init();
    }
  }
  if (g_bInitialised != 1) DesInit();
  return g_bInitialised;
}

// Serves both as the desInit hook and as the clean-up of a failed start, so it can run when
// neither the manager nor the modules have been started. The order is the reverse of StartInit's:
// voices, modules, manager.
void DesInit() {
  // Sounds still playing end with the play layer, so that no voice outlives the mixer it feeds.
  for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) SND_fn_vStopSnd(SND_GetVoiceSlot(static_cast<int32_t>(i)));
  // Cleared only when it is still this file's callback; one installed by somebody else since the
  // start stays in place.
  if (GetDataLoadHooks().resetEffect == ResetEffect) GetDataLoadHooks().resetEffect = nullptr;
  const auto& modules = GetPlayModuleStarts();
  // Counts down so that the last module started stops first. The test comes before the decrement
  // takes effect in the body, so the unsigned index runs 2, 1, 0 and ends without wrapping.
  for (uint32_t i = kNbPlayModules; i-- > 0;)
    if (modules[i].desInit != nullptr) modules[i].desInit();
  const SndManagerHooks& manager = GetSndManagerHooks();
  if (manager.desinit != nullptr) manager.desinit();
}

// The synthesis manager has nothing to do here; then the sound manager (virtual player, renderer), then
// the themes.
void Synchro() {
  const SndManagerHooks& manager = GetSndManagerHooks();
  if (manager.synchro != nullptr) manager.synchro();
  SND_fn_vSynchroTheme();
}

// The hooks speak in voice numbers, the play layer in slot pointers; the voice hooks below make
// that step here, and Play makes the reverse one with SND_GetVoiceSlotIndex.
void* SlotOf(int32_t voice) { return SND_GetVoiceSlot(voice); }

// The interface's two play words (its start position and the event's second play argument) are the
// play layer's priority and drop-when-quiet flag: they go unchanged to the type's player and end in the
// virtual player.
int32_t Play(uint32_t resourceId, int32_t channel, const _SoundParam& param, int32_t priority, int32_t dropWhenQuiet,
             const RULOFXCHAININFO* chain) {
  // The slot keeps an uncounted reference, as every holder of a resource reference inside the engine.
  const _tduRefRes res = SND_GetReference<_tdstBlockResourceMem>(resourceId, false);
  // The play layer takes the parameters through a non-const pointer, so it gets a copy and the
  // caller's block stays untouched. SetParam and the listener and client-buffer hooks do the same.
  _SoundParam copy = param;
  // The play layer takes the chain by reference and cannot be given null, so a default-built one
  // stands for no chain.
  const RULOFXCHAININFO none;
  void* slot = SND_fn_lPlaySnd(res, channel, &copy, priority, dropWhenQuiet, chain != nullptr ? *chain : none);
  return slot == SND_C_NO_HANDLE ? -1 : SND_GetVoiceSlotIndex(slot);
}

void Stop(int32_t voice) { SND_fn_vStopSnd(SlotOf(voice)); }
void Pause(int32_t voice) { SND_fn_vPauseSnd(SlotOf(voice)); }
void Resume(int32_t voice) { SND_fn_vResumeSnd(SlotOf(voice)); }
// Asks with default marker parameters, since the hook has no way to pass the caller any, and
// reduces the answer to 1 or 0.
int32_t IsPlaying(int32_t voice) { return SND_fn_bTestIsPlayingSnd(SlotOf(voice), CWaveMarkerParams()) ? 1 : 0; }

void SetParam(int32_t voice, const _SoundParam& param, const RULOFXCHAININFO* chain) {
  _SoundParam copy = param;
  const RULOFXCHAININFO none;
  SND_fn_bSetParamSnd(SlotOf(voice), &copy, chain != nullptr ? *chain : none);
}

float GetPos(int32_t voice) { return SND_fn_fGetPosSnd(SlotOf(voice)); }

// Goes from the number to the slot and back to an index, which filters out numbers that have no
// slot. A free slot also answers -1.0, because the resource it names need not be one that still
// plays. Otherwise the length is that of the slot's resource, not of what is left to play.
float GetLength(int32_t voice) {
  const int32_t index = SND_GetVoiceSlotIndex(SlotOf(voice));
  if (index < 0) return -1.0f;
  const SND_tdstVoiceSlot& slot = GetVoiceSlots()[index];
  return slot.bFree != 0 ? -1.0f : SND_fn_fGetLengthSnd(slot.hResource);
}

// The interface names a listener by a number. The console gave the record's address; the host's sound
// heap lies outside the low banks, so the number is an index into this table, plus one (0 and -1 are no
// listener).
constexpr int32_t kMicroCount = 64;
// A null entry is a free one. Entry n belongs to listener number n + 1.
void* g_micros[kMicroCount] = {};

// Looks for a free entry before making the record, so a full table leaves nothing to undo. With
// entry 0 taken, the new record goes to entry 1 and the caller gets 2, which MicroOf turns back
// into entry 1.
int32_t CreateMicro(const _MicroParam& param) {
  int32_t free = 0;
  while (free < kMicroCount && g_micros[free] != nullptr) ++free;
  if (free == kMicroCount) return -1;
  _MicroParam copy = param;
  void* micro = SND_fn_hCreateMicroSnd(&copy);
  if (micro == SND_C_NO_HANDLE) return -1;
  g_micros[free] = micro;
  return free + 1;
}
// Any number outside 1 to 64, so also 0 and -1, gives null, as does the number of an entry that is
// free.
void* MicroOf(int32_t micro) { return micro >= 1 && micro <= kMicroCount ? g_micros[micro - 1] : nullptr; }
void DestroyMicro(int32_t micro) {
  void* record = MicroOf(micro);
  if (record == nullptr) return;
  // The entry is emptied before the record goes, so the number no longer leads to it; destroying
  // the same number again finds null and does nothing.
  g_micros[micro - 1] = nullptr;
  SND_fn_vDestroyMicroSnd(record);
}
void SetMicroParam(int32_t micro, const _MicroParam& param) {
  _MicroParam copy = param;
  SND_fn_vSetMicroParamSnd(MicroOf(micro), &copy);
}

void SetEffect(uint32_t effect) {
  const SndManagerHooks& manager = GetSndManagerHooks();
  if (manager.setEffect != nullptr) manager.setEffect(effect);
}

// The sound manager's answer counts when it gives one. Without that hook, modes 1 and 3 are
// reported as supported and no others.
int32_t AudioMode(int32_t mode) {
  const SndManagerHooks& manager = GetSndManagerHooks();
  if (manager.isAudioModeSupported != nullptr) return manager.isAudioModeSupported(mode) ? 1 : 0;
  return mode == 1 || mode == 3 ? 1 : 0;
}

// Client buffers live in the sound manager's client-buffer extension.
void SetParamBuffer(int32_t buffer, const _SoundParam& param, const RULOFXCHAININFO* chain) {
  ClientBufferExt* ext = SND_GetClientBufferExt();
  if (ext == nullptr) return;
  _SoundParam copy = param;
  const RULOFXCHAININFO none;
  ext->SetParamBuffer(buffer, &copy, chain != nullptr ? *chain : none);
}
// Without the extension no client buffer can be held, so the answer is the same -1.0 as for an
// unknown id.
float GetPosBuffer(int32_t buffer) {
  ClientBufferExt* ext = SND_GetClientBufferExt();
  return ext != nullptr ? ext->GetPosBuffer(buffer) : -1.0f;
}
void DeleteBuffer(int32_t buffer) {
  if (ClientBufferExt* ext = SND_GetClientBufferExt()) ext->DeleteBuffer(buffer);
}

bool IsAtomicObjectReferenced(int32_t voice, uint32_t id, uint32_t type) {
  return SND_IsAtomicObjectReferencedByVoice(SlotOf(voice), id, static_cast<SND_AtomicRULOObjectType>(type));
}

// The entries are matched by position with the members of SndPlayHooks, so both must change
// together. Stop, Pause and Resume have the same signature, and swapping them would still compile.
const SndPlayHooks kBuiltIn = {StartInit, DesInit,      Play,          Stop,      Pause,          Resume,
                               IsPlaying, SetParam,     GetPos,        GetLength, CreateMicro,    DestroyMicro,
                               SetMicroParam, SetEffect, Synchro,      AudioMode, SetParamBuffer, GetPosBuffer,
                               DeleteBuffer, IsAtomicObjectReferenced};
// The table in force. The public entries below call through it without testing for null, except
// for isAtomicObjectReferenced, so an installed table needs the other members filled for whatever
// will be called.
SndPlayHooks g_hooks = kBuiltIn;

// Timers: the start of each live timer; a paused one keeps the time it had reached. The console
// handed out the address of an allocated record; a host address does not fit the 32-bit handle, so a
// timer is an index into this table (-2 when it is full).
constexpr int32_t kTimerCount = 1024;
OSTime g_timerStart[kTimerCount];
OSTime g_timerPausedAt[kTimerCount];
bool g_timerLive[kTimerCount];
bool g_timerPaused[kTimerCount];
// A local static is built on first use, so the lock exists even when a timer is made during static
// initialisation. It guards the four timer tables together.
SndQuor::BlockingLock& TimerLock() {
  static SndQuor::BlockingLock lock;
  return lock;
}

}  // namespace

// The order of the entries is the start order and must follow the kPlayModule indices. The
// reference is to the one shared table, so a change made through it is seen by the next start or
// stop.
std::array<PlayModuleStart, kNbPlayModules>& GetPlayModuleStarts() {
  static std::array<PlayModuleStart, kNbPlayModules> modules{
      {{SND_fn_vInitTheme, SND_fn_vDesInitTheme},
       {SND_fn_vInitMultiTrackSxd, SND_fn_vDesInitMultiTrackSxd},
       {SND_fn_vInitSeq, SND_fn_vDesInitSeq}}};
  return modules;
}

// The table is copied, so the caller's need not outlive the call. The old one comes back by value
// and can be passed in again to restore it.
SndPlayHooks SetSndPlayHooks(const SndPlayHooks* hooks) {
  const SndPlayHooks previous = g_hooks;
  g_hooks = hooks != nullptr ? *hooks : kBuiltIn;
  return previous;
}

}  // namespace Private
}  // namespace Rulo

using Rulo::Private::g_hooks;

// The entries from here on only forward to the installed table. Overloads taking void* or
// non-const pointers belong to the play layer underneath, so the argument type decides which level
// is called.
int32_t SND_fn_eInitSnd(const _SND_tdstInitStruct* init) { return g_hooks.init(init); }
void SND_fn_vDesInitSnd() { g_hooks.desInit(); }
void SND_fn_vSynchroSnd() { g_hooks.synchro(); }

int32_t SND_fn_lPlaySnd(uint32_t resourceId, int32_t channel, const _SoundParam& param, int32_t startPosition,
                        int32_t secondArgument, const RULOFXCHAININFO* chain) {
  return g_hooks.play(resourceId, channel, param, startPosition, secondArgument, chain);
}
void SND_fn_vStopSnd(int32_t voice) { g_hooks.stop(voice); }
void SND_fn_vPauseSnd(int32_t voice) { g_hooks.pause(voice); }
void SND_fn_vResumeSnd(int32_t voice) { g_hooks.resume(voice); }
int32_t SND_fn_bIsPlayingSnd(int32_t voice) { return g_hooks.isPlaying(voice); }
void SND_fn_vSetParamSnd(int32_t voice, const _SoundParam& param, const RULOFXCHAININFO* chain) {
  g_hooks.setParam(voice, param, chain);
}
float SND_fn_fGetPosSnd(int32_t voice) { return g_hooks.getPos(voice); }
bool SND_IsAtomicObjectReferencedByVoice(int32_t voice, uint32_t id, uint32_t type) {
  // A negative voice, such as the -1 of a refused play, is answered here and never reaches the
  // hook.
  return voice >= 0 && g_hooks.isAtomicObjectReferenced != nullptr && g_hooks.isAtomicObjectReferenced(voice, id, type);
}
float SND_fn_fGetLengthSnd(int32_t voice) { return g_hooks.getLength(voice); }

int32_t SND_fn_hCreateMicroSnd(const _MicroParam& param) { return g_hooks.createMicro(param); }
void SND_fn_vDestroyMicroSnd(int32_t micro) { g_hooks.destroyMicro(micro); }
void SND_fn_vSetMicroParamSnd(int32_t micro, const _MicroParam& param) { g_hooks.setMicroParam(micro, param); }

// Records the id first, then applies it. Without a repository nothing is recorded, but the output
// still gets the effect.
void SND_fn_vSetEffectSnd(uint32_t effectId) {
  Rulo::RuloRepository* repository = ::CDynamicSingleton<Rulo::RuloRepository>::Instance();
  if (repository != nullptr)
    std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).exchange(static_cast<int32_t>(effectId));
  g_hooks.setEffect(effectId);
}

void SND_fn_vResetEffectSnd() {
  Rulo::RuloRepository* repository = ::CDynamicSingleton<Rulo::RuloRepository>::Instance();
  // The word is a plain integer in the repository, so the set, reset and get functions here all
  // reach it through atomic_ref; a plain access beside them would be a data race.
  if (repository != nullptr) std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).store(-1);
}

uint32_t SND_fn_vGetEffectSnd() {
  Rulo::RuloRepository* repository = ::CDynamicSingleton<Rulo::RuloRepository>::Instance();
  // The same value a stored -1 becomes when cast to unsigned, so no repository and no effect look
  // alike to the caller.
  if (repository == nullptr) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).load());
}

int32_t SND_fn_bIsAudioModeSupportedSnd(int32_t mode) { return g_hooks.isAudioModeSupported(mode); }

void SND_fn_vSetParamBufferSnd(int32_t buffer, const _SoundParam& param, const RULOFXCHAININFO* chain) {
  g_hooks.setParamBuffer(buffer, param, chain);
}
float SND_fn_fGetPosBufferSnd(int32_t buffer) { return g_hooks.getPosBuffer(buffer); }
void SND_fn_vDeleteBufferSnd(int32_t buffer) { g_hooks.deleteBuffer(buffer); }

void SND_fn_vChangeTrackVolumeSnd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                  uint32_t channel) {
  if (track < 0 || track >= 16) return;
  if (Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance()) {
    // A channel without a volume table, or no settings at all, skips only the stored value; the
    // fade still runs. The table is unsigned, so a negative volume keeps its bit pattern: -6 dB is
    // -393216 and is stored as 0xFFFA0000.
    if (uint32_t* volumes = settings->GetMultitrackChannelVolume(channel))
      volumes[track] = static_cast<uint32_t>(volume);
  }
  // Held until the function returns, so the fade is handed to the voices under the tool lock. The
  // settings above are written before it is taken.
  SndToolAutoLock lock;
  ManagerToolVoice::ChangeTrackVolume(volume, duration, fade, track, channel);
}

// ---- The play layer's own listener and track-fade entries ----------------------------------------------

void* SND_fn_hCreateMicroSnd(_MicroParam* param) {
  void* micro = SND_fn_hCreateMicroSxdMic(param);
  if (micro == nullptr) return SND_C_NO_HANDLE;
  const Rulo::Private::SndManagerHooks& manager = Rulo::Private::GetSndManagerHooks();
  if (manager.createMicro != nullptr && manager.createMicro(param, micro) == SND_C_NO_HANDLE) {
    // The manager refused, so the record made above is taken back and no half-made listener
    // remains.
    SND_fn_vDestroyMicroSxdMic(micro);
    return SND_C_NO_HANDLE;
  }
  return micro;
}

void SND_fn_vDestroyMicroSnd(void* micro) {
  SND_fn_vDestroyMicroSxdMic(micro);
  const Rulo::Private::SndManagerHooks& manager = Rulo::Private::GetSndManagerHooks();
  if (manager.destroyMicro != nullptr) manager.destroyMicro(micro);
}

void SND_fn_vSetMicroParamSnd(void* micro, _MicroParam* param) {
  SND_fn_vSetMicroParamSxdMic(micro, param);
  const Rulo::Private::SndManagerHooks& manager = Rulo::Private::GetSndManagerHooks();
  if (manager.setMicroParam != nullptr) manager.setMicroParam(micro, param);
}

// Unlike SND_fn_vChangeTrackVolumeSnd, this leaves the project settings alone and does not check
// the track's range.
void SND_fn_vStartIndexFadeSnd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                               uint32_t channel) {
  SndToolAutoLock lock;
  ManagerToolVoice::ChangeTrackIndexedFade(volume, duration, fade, track, channel);
}

void SND_fn_vSynchroTimer() {}

// Takes the lowest free index, so the number of a destroyed timer is soon given out again; a
// handle kept after the destroy may then name somebody else's timer.
int32_t SND_fn_hCreateTimer() {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  for (int32_t i = 0; i < kTimerCount; ++i) {
    if (!g_timerLive[i]) {
      g_timerLive[i] = true;
      // Needed because destroying a paused timer leaves this flag set, and the new timer would
      // otherwise stand still from the start.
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
  // A reset also ends a pause: the timer runs again from zero.
  g_timerPaused[timer] = false;
}

void SND_fn_vPauseTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  // A second pause is ignored, since it would move the moment of the first one and count the time
  // between them.
  if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer] || g_timerPaused[timer]) return;
  g_timerPaused[timer] = true;
  g_timerPausedAt[timer] = OSGetTime();
}

void SND_fn_vResumeTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer] || !g_timerPaused[timer]) return;
  g_timerPaused[timer] = false;
  // Moves the start forward by the length of the pause. Started at 100, paused at 150 and resumed
  // at 400, the start becomes 350, so the timer goes on from the 50 ticks it had reached. A
  // running timer is turned away above, because its pause time would be stale.
  g_timerStart[timer] += OSGetTime() - g_timerPausedAt[timer];
}

void SND_fn_vDestroyTimer(int32_t timer) {
  using namespace Rulo::Private;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
  if (timer >= 0 && timer < kTimerCount) g_timerLive[timer] = false;
}

float SND_fn_fGetCurrentTime(int32_t timer) {
  using namespace Rulo::Private;
  OSTime start;
  OSTime now;
  {
    // Start and end are read under one lock, so a pause or resume on another thread cannot fall
    // between them. The conversion needs only the two copies and runs after the lock is released.
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(TimerLock());
    if (timer < 0 || timer >= kTimerCount || !g_timerLive[timer]) return 0.0f;
    start = g_timerStart[timer];
    now = g_timerPaused[timer] ? g_timerPausedAt[timer] : OSGetTime();
  }
  // Microseconds from the time base, as the console converts them, then seconds.
  const int64_t micro = OSTicksToMicroseconds(now - start);
  return static_cast<float>(static_cast<double>(micro) * 0.000001);
}

// Scales seconds to 16.16, so 1.5 s gives 98304. The format ends just below 32768 s, and
// converting a double beyond the integer range is undefined, so longer times are held at the
// limit.
int32_t SND_fn_rGetCurrentTime(int32_t timer) {
  const double fixed = 65536.0 * static_cast<double>(SND_fn_fGetCurrentTime(timer));
  if (fixed >= 2147483647.0) return 0x7FFFFFFF;
  if (fixed <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(fixed);
}

// Dividing two plain integers as 16.16 numbers gives their ratio in 16.16. The largest random
// number gives 65536, which is 1.0, so x itself can be drawn.
int32_t SND_fn_rGetRandomSnd(int32_t x) {
  return SND_fn_rMulRealRealQuickSnd(SND_fn_rDivRealRealSnd(crt::rand(), crt::kRandMax), x);
}
