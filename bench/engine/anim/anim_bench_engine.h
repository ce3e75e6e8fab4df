// The engine's memory for the animation benchmarks, started as the program starts it: the memory hook,
// the second bank's allocator (the event tracks' and actions' records live there), then the framework.
#pragma once

#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"

namespace anim_bench {

inline void StartEngine() {
  static const bool started = [] {
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
    Quor::StartEngine();
    return true;
  }();
  (void)started;
}

}  // namespace anim_bench
