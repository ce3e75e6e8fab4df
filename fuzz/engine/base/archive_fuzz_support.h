// What the targets that read their input through the archive set up for each input: the global read
// buffer, and one archive manager with its loader module for every input, whose key maps are made once
// and only emptied between inputs (making and zeroing them cost more than most inputs).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/BIGopen.h"

namespace fuzz_archive {

inline BFManager& StartInput() {
  static std::vector<char> global(1 << 20);
  BIG_gp_GlobalBuffer = global.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
  BIG_InitBuffers();
  static BFManager& manager = *new BFManager;
  BFManager::sm_pInstance = &manager;
  static const bool started = (BIG_InitModule(), true);
  (void)started;
  manager.BeforeLoading();
  return manager;
}

}  // namespace fuzz_archive
