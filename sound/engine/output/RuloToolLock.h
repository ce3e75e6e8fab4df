// The tool critical section: the recursive lock over the tool graph, the sound manager, the voices and
// the renderer. The tool thread holds it while it pulls the graph; every change made from the play
// layer takes it around the change. Lock order: the API lock, then this one, then interrupts.
#pragma once

void EnterCriticalSectionTool_();
void QuitCriticalSectionTool_();

// Scope guard over the tool critical section.
class ToolLockGuard {
 public:
  ToolLockGuard() { EnterCriticalSectionTool_(); }
  ~ToolLockGuard() { QuitCriticalSectionTool_(); }
  ToolLockGuard(const ToolLockGuard&) = delete;
  ToolLockGuard& operator=(const ToolLockGuard&) = delete;
};
