// What the targets whose loaders allocate with the global new share: the framework started once, and the
// host's allocator serving the global new outside the inputs, so that the banks serve only the engine.
#pragma once

#include "framework/MEMdyn_testing.h"
#include "framework/initializer.h"

namespace banked_fuzz {

inline void StartOnce() {
  static const bool started = (Quor::StartEngine(), MEM_HostServesGlobalNewForTesting(true), true);
  (void)started;
}

}  // namespace banked_fuzz
