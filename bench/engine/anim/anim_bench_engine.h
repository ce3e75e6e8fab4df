// The engine's memory for the animation benchmarks, started as the program starts it: the memory hook,
// the second bank's allocator (the event tracks' and actions' records live there), then the framework;
// and the track lists the benchmarks play.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/anim/EVEload.h"
#include "engine/anim/EVEstruct.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "tools/eventtrackwriter.h"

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

// The list of the tracks described, loaded from its file, with one instance; it and its file stay for
// the process.
inline EVE_tdst_ListTracks_* LoadList(const tools::ListDesc& desc) {
  static std::deque<std::string> files;
  files.push_back(tools::EncodeListFile(desc));
  std::string& f = files.back();
  auto* list = static_cast<EVE_tdst_ListTracks_*>(_MEM_p_Alloc(sizeof(EVE_tdst_ListTracks_), nullptr));
  *list = {};
  uint32_t used = 0;
  EVE_LoadListTracks(list, f.data(), f.data() + f.size(), &used);
  list->ul_NbOfInstances = 1;
  return list;
}

}  // namespace anim_bench
