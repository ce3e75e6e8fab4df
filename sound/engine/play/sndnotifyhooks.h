// What the play layer hands the service layer above it: resource-play notifications (the samples and
// multitracks it starts, the parts a theme plays), queued under the play parameters' object type, and
// whether the game asked to hear of every sample resource. The service layer installs the hooks when it
// starts; without them nothing is queued and only resources that ask to be reported are.
#pragma once

#include <cstdint>

namespace Rulo {
namespace Private {

struct SndPlayNotifyHooks {
  void (*pushResourcePlay)(void* objectType, uint32_t resourceId, uint32_t themeResourceId, void* event,
                           void* gameObject, void* userData, int32_t requestId, uint32_t notifyValue) = nullptr;
  bool (*allSampleResourceCallbacks)() = nullptr;
};

// Installs the table (null: none); returns the old one.
SndPlayNotifyHooks SetSndPlayNotifyHooks(const SndPlayNotifyHooks* hooks);
const SndPlayNotifyHooks& GetSndPlayNotifyHooks();

}  // namespace Private
}  // namespace Rulo
