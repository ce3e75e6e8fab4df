// What the play layer needs of the sound manager and its renderer, which sit above it: a table of hooks
// the sound manager fills when it is built. Until then there is no manager: plays of samples and
// silences are refused, the voice operations do nothing, and the renderer answers as one without
// hardware stream tools and without latency.
#pragma once

#include <cstdint>

#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

struct _SND_tdstInitStruct;
struct _SND_tdstToolFormat;
struct _MicroParam;
class CTool;

namespace Rulo {
namespace Private {

struct SndManagerHooks {
  // The manager's play of a sample, silence or multitrack: its voice, or -1 cast to a pointer.
  void* (*play)(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                const RULOFXCHAININFO& chain) = nullptr;
  void (*stop)(void* voice) = nullptr;
  void (*pause)(void* voice) = nullptr;
  void (*resume)(void* voice) = nullptr;
  bool (*setParam)(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) = nullptr;
  float (*getPos)(void* voice) = nullptr;
  bool (*testIsPlaying)(void* voice, const CWaveMarkerParams& params) = nullptr;
  bool (*setDynamicVoice)(void* voice, int32_t dynamic) = nullptr;
  bool (*isAtomicObjectReferencedByVoice)(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) = nullptr;
  // Start and end of the manager with the play layer's output format; true when it started.
  bool (*init)(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init) = nullptr;
  void (*desinit)() = nullptr;
  void (*synchro)() = nullptr;
  void* (*createMicro)(_MicroParam* param, void* micro) = nullptr;
  void (*setMicroParam)(void* micro, _MicroParam* param) = nullptr;
  void (*destroyMicro)(void* micro) = nullptr;
  void (*setEffect)(uint32_t effect) = nullptr;
  bool (*isAudioModeSupported)(int32_t mode) = nullptr;
  // The renderer's answers the voices and paths ask for.
  float (*getRendererLatency)() = nullptr;
  bool (*isHardwareStreamToolSupported)() = nullptr;
  // What the virtual player asks of a resource: the hardware voices it needs and its module.
  uint32_t (*getResourceNbHardwareVoice)(const _tdstBlockResourceMem* res) = nullptr;
  uint32_t (*getHardwareModuleId)(const _tdstBlockResourceMem* res) = nullptr;
  // The renderer's sample voices, on which a hardware voice plays its sample: a handle of 0 or more,
  // -1 when the renderer refused.
  int32_t (*hwPlay)(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                    const RULOFXCHAININFO& chain) = nullptr;
  void (*hwStop)(int32_t* handle) = nullptr;
  bool (*hwSetParam)(int32_t handle, _SoundParam* param, const RULOFXCHAININFO& chain) = nullptr;
  void (*hwPause)(int32_t handle) = nullptr;
  void (*hwResume)(int32_t handle) = nullptr;
  bool (*hwTestIsPlaying)(int32_t* handle) = nullptr;
  float (*hwGetPos)(int32_t handle) = nullptr;
  // A hardware stream tool: a sample voice that plays `tool`'s output from a ring, with the output's
  // parameters; its handle, or a negative value when none could be made.
  int32_t (*hwStreamNew)(CTool* tool, const _tduRefRes& res, int32_t priority, uint32_t output, _SoundParam* param,
                         const RULOFXCHAININFO& chain) = nullptr;
  bool (*hwStreamSetParam)(int32_t handle, _SoundParam* param, const RULOFXCHAININFO& chain) = nullptr;
  // A hardware stream tool whose output now comes from another resource (a theme's next part).
  bool (*hwStreamSetResource)(int32_t handle, const _tduRefRes& res) = nullptr;
  // Whether the renderer places speakers itself, and the angle of a speaker's bus.
  bool (*isSpeakerBusSupported)() = nullptr;
  int32_t (*getSpeakerBusAngle)(int32_t speaker) = nullptr;
};

// Installs the table (null restores the empty one); returns the old one.
SndManagerHooks SetSndManagerHooks(const SndManagerHooks* hooks);
const SndManagerHooks& GetSndManagerHooks();

}  // namespace Private
}  // namespace Rulo

// A voice handle that is none.
inline void* const SND_C_NO_HANDLE = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));
