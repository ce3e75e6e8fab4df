// Test controls of the audio manager: an observer of the messages it is sent. Engine code never
// includes this.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

namespace audio_testing {

using MessageObserver = void (*)(uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object);

// Called with every message the manager is sent, started or not; null stops observing.
void SetMessageObserver(MessageObserver observer);

}  // namespace audio_testing
