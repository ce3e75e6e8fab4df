// The tool critical section over one recursive OS mutex, made on first use.
#include "sound/engine/output/RuloToolLock.h"

#include <new>

#include "sound/engine/internalquor.h"

namespace {

SndQuor::BlockingLock& ToolLock() {
  // Never destroyed: the tool thread may still hold it while the process ends.
  alignas(SndQuor::BlockingLock) static unsigned char storage[sizeof(SndQuor::BlockingLock)];
  static SndQuor::BlockingLock* lock = new (storage) SndQuor::BlockingLock();
  return *lock;
}

}  // namespace

void EnterCriticalSectionTool_() { ToolLock().Lock(); }
void QuitCriticalSectionTool_() { ToolLock().Unlock(); }
