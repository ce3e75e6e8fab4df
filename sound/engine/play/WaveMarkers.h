// Wave markers: named points in time of a sample's or multitrack's data. While a sound plays the game
// asks which markers the play position has passed since it last asked; each passed marker becomes an
// occurrence queued to the subject registered under the sound's object type. WaveMarkerVoice is the
// marker part of every manager voice: it remembers the last position asked and finds the markers
// inside the interval passed, following a position that wrapped at a loop.
//
// The marker table stays in the resource's image as the file gives it (count and table offset in the
// head, 8-byte entries of name offset and time, big-endian): it is read through bounds-checked views,
// so a table or a name outside the data is never followed.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/play/sndfxchain.h"

// A resource's marker table as a view into its image: no marker when `data` is null.
struct _tdstWaveMarkerList {
  const uint8_t* data;  // the resource's data part
  uint32_t ulDataSize;
  uint32_t ulTableOffset;
  uint32_t ulNbMarkers;
  // Marker i's time in seconds, and its name (null when its offset leaves the data or has no end).
  float Time(uint32_t i) const;
  const char* Name(uint32_t i) const;
};

// The marker table of a sample (count at 104, table at 108) or a multitrack (84, 88); an empty list
// for any other type, or for a table that does not fit the data.
_tdstWaveMarkerList SND_GetWaveMarkerList(const _tdstBlockResourceMem* res);

// Where occurrences go: the interface layer installs the queue of its subjects (null drops them). The
// name is copied by the queue.
using SND_tdfnWaveMarkerSink = void (*)(void* subjectKey, const char* name, void* gameObject, void* userData,
                                        float time, float toIntervalEnd, float toNextMarker, uint32_t index);
void SND_SetWaveMarkerSink(SND_tdfnWaveMarkerSink sink);
SND_tdfnWaveMarkerSink SND_GetWaveMarkerSink();

class WaveMarkerVoice {
 public:
  explicit WaveMarkerVoice(const Rulo::ObjectHandle<_tdstBlockResourceMem>& res);
  virtual ~WaveMarkerVoice() = default;

  // The resource's marker list (an empty one for a type without markers). Under the data lock.
  virtual _tdstWaveMarkerList RetrieveWaveMarkerListFromResource() const;
  // With the voice's position (or -2 when it stopped): the markers passed since the last query go to
  // the subject of the query. Nothing when the voice has no markers; no list for an object type of -1.
  void RetrieveWaveMarkerList(float time, void* objectType, const CWaveMarkerParams& params);
  // 1 when the query was answered (also with nothing to report), 0 when the position went back on a
  // sound that does not loop, the interval was invalid or the key is -1.
  int32_t GetWaveMarkerOccurenceList(float time, const CWaveMarkerParams& params, const _tdstWaveMarkerList* list);
  // start and end in 16.16 seconds; the interval state as CInterval's.
  int32_t RetrieveWaveMarkersInsideTimeInterval(const _tdstWaveMarkerList& list, int32_t start, int32_t end,
                                                int32_t state, const CWaveMarkerParams& params) const;

  uint32_t m_ulNbWaveMarkers;  // the resource's marker count; 1 for a theme; 0 otherwise
  int32_t m_rLastPosition = 0;  // 16.16 seconds
  Rulo::ObjectHandle<_tdstBlockResourceMem> m_hMarkerResource;
};
