// The play layer as the sound engine's interface and services see it: start and stop, voices (play,
// stop, pause, parameters, position), the listener, the global effect, real-time timers and random
// numbers. The voices go through a table of hooks whose built-in form is the play layer itself (the
// voice slots and their dispatch, sndslots.h), a voice number being the index of its slot; tests
// install fakes in its place. Timers read the OS time base, so a manual OS clock drives them.
#pragma once

#include <array>
#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndparam.h"

struct _SND_tdstInitStruct;

namespace Rulo {
namespace Private {

// What a play layer offers. A voice is a handle of 0 or more; -1 is a refused play.
struct SndPlayHooks {
  int32_t (*init)(const _SND_tdstInitStruct* init);
  void (*desInit)();
  // chain: the object type's effect chain and its change words (null: none).
  int32_t (*play)(uint32_t resourceId, int32_t channel, const _SoundParam& param, int32_t startPosition,
                  int32_t secondArgument, const RULOFXCHAININFO* chain);
  void (*stop)(int32_t voice);
  void (*pause)(int32_t voice);
  void (*resume)(int32_t voice);
  // 1 while the voice still sounds.
  int32_t (*isPlaying)(int32_t voice);
  void (*setParam)(int32_t voice, const _SoundParam& param, const RULOFXCHAININFO* chain);
  // Seconds from the voice's start; -1.0 for a voice that no longer plays.
  float (*getPos)(int32_t voice);
  // Seconds, -1.0 when unknown.
  float (*getLength)(int32_t voice);
  int32_t (*createMicro)(const _MicroParam& param);
  void (*destroyMicro)(int32_t micro);
  void (*setMicroParam)(int32_t micro, const _MicroParam& param);
  void (*setEffect)(uint32_t effectId);
  void (*synchro)();
  // 1 when the output can render the audio mode (0 mono, 1 stereo, 3 surround).
  int32_t (*isAudioModeSupported)(int32_t mode);
  // Client buffers by id: their parameters, their position (-1.0 for an id not held), their deletion.
  void (*setParamBuffer)(int32_t buffer, const _SoundParam& param, const RULOFXCHAININFO* chain);
  float (*getPosBuffer)(int32_t buffer);
  void (*deleteBuffer)(int32_t buffer);
  // Whether the voice uses the atomic object (its resources and their sound data) of that type; null:
  // it uses none.
  bool (*isAtomicObjectReferenced)(int32_t voice, uint32_t id, uint32_t type);
};

// Installs a play layer (null restores the built-in one, the real play layer); returns the old one.
SndPlayHooks SetSndPlayHooks(const SndPlayHooks* hooks);

// The players that start after the sound manager and stop before it, in their start order: the theme
// manager, the multitrack sound type, the sequences. Each fills its own entry; an empty one is skipped.
struct PlayModuleStart {
  void (*init)();
  void (*desInit)();
};
enum : uint32_t { kPlayModuleTheme = 0, kPlayModuleMultiTrack = 1, kPlayModuleSequence = 2, kNbPlayModules = 3 };
std::array<PlayModuleStart, kNbPlayModules>& GetPlayModuleStarts();

}  // namespace Private
}  // namespace Rulo

// ---- Start and stop ------------------------------------------------------------------------------

// 1 when the play layer started; any other value is a failure after which it has stopped itself.
int32_t SND_fn_eInitSnd(const _SND_tdstInitStruct* init);
void SND_fn_vDesInitSnd();
// The play layer's share of the per-frame pass.
void SND_fn_vSynchroSnd();

// ---- Voices --------------------------------------------------------------------------------------

// channel: the channel-voice number shared by sounds of one object (-1 none).
int32_t SND_fn_lPlaySnd(uint32_t resourceId, int32_t channel, const _SoundParam& param, int32_t startPosition,
                        int32_t secondArgument, const RULOFXCHAININFO* chain = nullptr);
void SND_fn_vStopSnd(int32_t voice);
void SND_fn_vPauseSnd(int32_t voice);
void SND_fn_vResumeSnd(int32_t voice);
int32_t SND_fn_bIsPlayingSnd(int32_t voice);
void SND_fn_vSetParamSnd(int32_t voice, const _SoundParam& param, const RULOFXCHAININFO* chain = nullptr);
float SND_fn_fGetPosSnd(int32_t voice);
float SND_fn_fGetLengthSnd(int32_t voice);
// Whether the voice plays the atomic object of that type (a resource, a resource inside a container it
// plays, their sound data).
bool SND_IsAtomicObjectReferencedByVoice(int32_t voice, uint32_t id, uint32_t type);

// ---- Listener and effect -------------------------------------------------------------------------

// The listener's handle, or -1 when the play layer could not make one.
int32_t SND_fn_hCreateMicroSnd(const _MicroParam& param);
void SND_fn_vDestroyMicroSnd(int32_t micro);
void SND_fn_vSetMicroParamSnd(int32_t micro, const _MicroParam& param);
// Stores the id in the engine's current-effect word and applies it.
void SND_fn_vSetEffectSnd(uint32_t effectId);
// Forgets the stored effect (the word reads -1 again); the output keeps the effect it has.
void SND_fn_vResetEffectSnd();
// The current-effect word, -1 until an effect is set.
uint32_t SND_fn_vGetEffectSnd();

// 1 when the output can render the audio mode.
int32_t SND_fn_bIsAudioModeSupportedSnd(int32_t mode);

// ---- Client buffers ------------------------------------------------------------------------------

void SND_fn_vSetParamBufferSnd(int32_t buffer, const _SoundParam& param, const RULOFXCHAININFO* chain = nullptr);

// ---- Multitrack channels -------------------------------------------------------------------------

// Sets track (0 to 15; others are ignored) of the multitrack channel's volume table in the project
// settings to volume (16.16 dB) and fades that track in every multitrack voice over duration (16.16 s).
void SND_fn_vChangeTrackVolumeSnd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                  uint32_t channel);
float SND_fn_fGetPosBufferSnd(int32_t buffer);
void SND_fn_vDeleteBufferSnd(int32_t buffer);

// ---- The play layer's listener entries (handles are the listener layer's records) -----------------

// The new listener, or -1 (SND_C_NO_HANDLE) with none left behind when the listener layer or the sound
// manager refused it.
void* SND_fn_hCreateMicroSnd(_MicroParam* param);
void SND_fn_vDestroyMicroSnd(void* micro);
void SND_fn_vSetMicroParamSnd(void* micro, _MicroParam* param);

// ---- Timers and fades ----------------------------------------------------------------------------

// Timers read the time when asked; this step of the per-frame pass has nothing to do.
void SND_fn_vSynchroTimer();
// A timer started now; its handle is 0 or more, -2 when none could be made.
int32_t SND_fn_hCreateTimer();
void SND_fn_vResetTimer(int32_t timer);
void SND_fn_vDestroyTimer(int32_t timer);
// A paused timer stands still until resumed.
void SND_fn_vPauseTimer(int32_t timer);
void SND_fn_vResumeTimer(int32_t timer);
// Time since the timer's start in 16.16 seconds; 0 for an unknown timer.
int32_t SND_fn_rGetCurrentTime(int32_t timer);
// A number drawn in [0, x] (16.16): the console library's 15-bit random number over 32767, times x.
int32_t SND_fn_rGetRandomSnd(int32_t x);
// Seconds since the timer's start; 0 for an unknown timer.
float SND_fn_fGetCurrentTime(int32_t timer);
