// The tool critical section (see sndtoollock.h): a recursive lock built on first use.
#include "sound/engine/graph/sndtoollock.h"

#include <new>

#include "sound/engine/internalquor.h"

namespace {

SndQuor::BlockingLock& ToolLock() {
  // Never destroyed: the tool thread may still take it while the process ends.
  alignas(SndQuor::BlockingLock) static unsigned char storage[sizeof(SndQuor::BlockingLock)];
  static SndQuor::BlockingLock* lock = new (storage) SndQuor::BlockingLock();
  return *lock;
}

}  // namespace

void EnterCriticalSectionTool_() { ToolLock().Lock(); }
void QuitCriticalSectionTool_() { ToolLock().Unlock(); }
