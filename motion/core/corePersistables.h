// Registration of the core's persistable types with the runtime's type registry, so that buffers naming
// them can be read. The runtime's open call runs it; tests and tools that read buffers run it too.
#pragma once

namespace lm {

// The motion data model and the readable header.
void useMotionPersistables();
// Segmenters, the stop predictor and every feature kind.
void useSegmenterPersistables();

}  // namespace lm
