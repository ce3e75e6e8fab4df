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
};

// The sound engine's own data loading as a table (start-up installs it while no other table is set).
const SndDataAccess& DataLoadingAccess();

// Installs the data side (null restores the empty one); returns the previous table.
SndDataAccess SetSndDataAccess(const SndDataAccess* access);
const SndDataAccess& DataAccess();

}  // namespace Private
}  // namespace Rulo
