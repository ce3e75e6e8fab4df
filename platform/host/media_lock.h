// The media library's subsystems (video, audio, controllers) are started and stopped from different host
// threads, and their start and stop are not safe to run at the same time: every backend that starts or
// stops one holds this lock while it does.
#pragma once

#include <mutex>

namespace host {

inline std::mutex& MediaLibraryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace host
