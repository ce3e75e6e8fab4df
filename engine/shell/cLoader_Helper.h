// The background world loader's services to the rest of the engine: its yield point and its guard
// around changes of shared world data. Both do nothing on the main thread or without a loader.
#pragma once

class cLoader {
 public:
  // Hands control to the main thread when the loader's time slice is used up.
  void CheckUsedTime();
  // Brackets a change of shared world data made by the loader thread.
  void BeginCriticalSection();
  void EndCriticalSection();
};

// The universe's background loader; null outside speed mode or before the super world exists.
extern cLoader* gpLoader;
