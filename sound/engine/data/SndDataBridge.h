// The data side's answers to what the interface layer asks of the sound data, one function per entry
// of its data-access table, so that the layer that sees both can fill the table with them.
#pragma once

#include <cstdint>

namespace Rulo {
namespace Private {

int32_t DataIsProjectInitialised();
// The 17 words of a loaded event's 68-byte head in native order, with the references it holds turned
// back into atomic ids (0xFFFFFFFF for none); false when the id names no event in memory.
bool DataGetEventWords(uint32_t id, uint32_t words[17]);
// 1 when the object and everything it depends on are loaded, streamed files included.
int32_t DataAreDependenciesLoaded(uint32_t id);
// Stops the package loading thread after the loads it has queued; call before the API lock is taken.
void DataStopLoadingThread();
void DataDesInitDataLoad();
void DataDestroyPackageManager();
void DataInitDirectories();
void DataDesInitDirectories();
void DataReleaseRegistry();

}  // namespace Private
}  // namespace Rulo
