// What the interface and services need of the sound data: the project state, loaded events and their
// dependencies, and the shut-down of the data side. The data loading fills this table at its start;
// until then the project reads as not initialised and no event is loaded.
#pragma once

#include <cstdint>

// The kinds of a sound event.
enum SND_tdeEventKind : uint32_t {
  SND_eEventNone = 0,
  SND_eEventPlay = 1,
  SND_eEventStop = 2,
  SND_eEventStopAll = 3,
  SND_eEventStopAndGo = 4,
  SND_eEventPlayGamePitch = 5,
  SND_eEventPlayGameVolume = 6,
  SND_eEventPlayGamePan = 7,
  SND_eEventEffect = 8,
  SND_eEventPlayGameControls = 9,
  SND_eEventChangeVolume = 10,
  SND_eEventSwitch = 11,
  SND_eEventMultiEvent = 12,
};

// The kind's eight words of an event (SND_tdstBlockEvent::words), by kind.
enum SND_tdeEventWord : uint32_t {
  // Play (kind 1).
  SND_ePlayWord_Resource = 0,
  SND_ePlayWord_DetuneRange = 1,  // 16.16, 0 none
  SND_ePlayWord_Pitch = 2,        // 16.16, 0x10000 unchanged
  SND_ePlayWord_FadeIn = 3,       // 16.16 s, the fade type follows
  SND_ePlayWord_Rolloff = 5,
  SND_eEventWord_StartPosition = 7,  // every play kind
  // Play with one game coefficient (kinds 5, 6, 7): the three coefficient words start with the scale.
  SND_eCoefWord_First = 1,
  SND_eCoefWord_Scale = 1,   // 16.16
  SND_eCoefWord_Offset = 2,  // 16.16
  SND_eCoefWord_DetuneRange = 3,
  // Play with the game's coefficients (kind 9): pairs of an 8.8 scale and offset, 0 when not driven.
  SND_eControlsWord_Pitch = 1,
  SND_eControlsWord_Volume = 2,
  SND_eControlsWord_Pan = 3,
  // Both.
  SND_eCoefWord_Rolloff = 4,
  SND_eCoefWord_FadeIn = 5,
  // Stop (kind 2) and stop all (kind 3).
  SND_eStopWord_Event = 0,
  SND_eStopWord_FadeOut = 1,
  SND_eStopWord_FadeType = 2,
  SND_eStopAllWord_FadeOut = 0,
  SND_eStopAllWord_FadeType = 1,
  // Stop and go (kind 4).
  SND_eStopAndGoWord_StopEvent = 0,
  SND_eStopAndGoWord_NextEvent = 1,
  SND_eStopAndGoWord_FadeOut = 2,
  SND_eStopAndGoWord_NoWait = 4,
  SND_eStopAndGoWord_StopAll = 5,
  // Effect (kind 8).
  SND_eEffectWord_Id = 0,
  // Change volume (kind 10).
  SND_eVolumeWord_WholeType = 0,
  SND_eVolumeWord_Volume = 1,  // 16.16 dB
  SND_eVolumeWord_Duration = 2,
  SND_eVolumeWord_FadeType = 3,
  SND_eVolumeWord_Track = 4,  // -1: not a track volume
  SND_eVolumeWord_Channel = 5,
  // Switch (kind 11).
  SND_eSwitchWord_Dynamic = 0,
  SND_eSwitchWord_SwitchId = 1,
  SND_eSwitchWord_DefaultEvent = 2,
  SND_eSwitchWord_Count = 4,
  // Multi-event (kind 12).
  SND_eMultiWord_Count = 1,
};

// A loaded sound event: the 68-byte head as words, the references already resolved to atomic ids
// (0xFFFFFFFF none).
struct SND_tdstBlockEvent {
  uint32_t id;    // the event's own atomic id
  uint32_t kind;  // SND_tdeEventKind
  uint32_t words[8];
  uint32_t dynamic;
  uint32_t canalVoice;
  uint32_t doppler;
  uint32_t valid;
  uint32_t positioned;
  uint32_t synthesis;
  int32_t secondPlayArgument;
  // The tail of a switch (entries of {event id, unused, value}) or a multi-event (event ids); the
  // entry count is the kind's count word.
  const uint32_t* tail;
};

namespace Rulo {
namespace Private {

struct SndDataAccess {
  int32_t (*isProjectInitialised)();
  // The event when it is in memory, else null.
  const SND_tdstBlockEvent* (*getEvent)(uint32_t atomicId);
  // 1 when the event and every object it depends on are loaded.
  int32_t (*areDependenciesLoaded)(uint32_t atomicId);
  // Stops the package loading thread and lets every load it has begun finish. Called before the
  // shut-down takes the API lock: that thread takes the lock for each object it loads.
  void (*stopLoadingThread)();
  // The project and the loaded data.
  void (*desInitDataLoad)();
  void (*destroyPackageManager)();
  void (*initDataDirectories)();
  void (*desInitDataDirectories)();
  void (*releaseRegistry)();
  // Builds the atomic object registry and the data lock.
  void (*initRegistry)();
  // The registry entry of an atomic id, found or made, held with one reference until releaseEntry; 0
  // when the registry gives none.
  uint32_t (*takeEntry)(uint32_t atomicId);
  void (*releaseEntry)(uint32_t entry);
};

// The sound engine's own data loading as a table (start-up installs it while no other table is set).
const SndDataAccess& DataLoadingAccess();

// Installs the data side (null restores the empty one); returns the previous table.
SndDataAccess SetSndDataAccess(const SndDataAccess* access);
const SndDataAccess& DataAccess();

}  // namespace Private
}  // namespace Rulo
