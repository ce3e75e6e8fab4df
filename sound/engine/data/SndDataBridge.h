// The data side's answers to what the interface layer asks of the sound data, one function per entry
// of its data-access table, so that the layer that sees both can fill the table with them.
#pragma once

#include <cstdint>

namespace Rulo {
namespace Private {

int32_t DataIsProjectInitialised();
// A loaded event's 68-byte head, its fields in their order: the id word (the event's own atomic id here),
// the kind, the kind's eight words, then the flags and the second play argument.
struct SND_tdstEventHead {
  uint32_t ulId;
  uint32_t ulKind;
  uint32_t aulWords[8];
  uint32_t bDynamic;
  uint32_t bCanalVoice;
  uint32_t bDoppler;
  uint32_t bValid;
  uint32_t bPositioned;
  uint32_t bSynthesis;
  int32_t lSecondPlayArgument;
};
// The head of a loaded event, with the references it holds turned back into atomic ids (0xFFFFFFFF for
// none); false when the id names no event in memory.
bool DataGetEventHead(uint32_t id, SND_tdstEventHead* head);
// The tail of a loaded switch or multi-event as words: a switch's table entries {event id, unused word,
// switch value}, a multi-event's event ids. Writes at most capacity words to out and returns the number
// the whole tail has (0 for other kinds, an empty table, or an event not in memory).
uint32_t DataGetEventTail(uint32_t id, uint32_t* out, uint32_t capacity);
// The registry entry of an atomic id, found or made as the registry's handle lookup does, with one
// reference held for the caller until DataReleaseEntry; 0 when there is none (no registry, the null id,
// no room for it). An entry made for an id that is not loaded goes again with its last reference.
uint32_t DataTakeEntry(uint32_t id);
void DataReleaseEntry(uint32_t entry);
// 1 when the object and everything it depends on are loaded, streamed files included.
int32_t DataAreDependenciesLoaded(uint32_t id);
// Stops the package loading thread after the loads it has queued; call before the API lock is taken.
void DataStopLoadingThread();
void DataDesInitDataLoad();
void DataDestroyPackageManager();
void DataInitDirectories();
void DataDesInitDirectories();
void DataReleaseRegistry();
void DataInitRegistry();

}  // namespace Private
}  // namespace Rulo
