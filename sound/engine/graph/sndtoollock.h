// The tool critical section: one recursive lock around the tool graph, the sound manager, the voices
// and the virtual player. The tool thread holds it while it pulls the graph; every change made from the
// play layer takes it, and the owner may take it again.
#pragma once

void EnterCriticalSectionTool_();
void QuitCriticalSectionTool_();

// Scope guard of the tool critical section.
struct SndToolAutoLock {
  SndToolAutoLock() { EnterCriticalSectionTool_(); }
  ~SndToolAutoLock() { QuitCriticalSectionTool_(); }
  SndToolAutoLock(const SndToolAutoLock&) = delete;
  SndToolAutoLock& operator=(const SndToolAutoLock&) = delete;
};
