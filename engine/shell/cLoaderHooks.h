// What the loader part of the shell (the background loader, the world and world-list loads) needs of
// start-up, the frame loop and the dynamic loading above it: one table of hooks that the shell fills at
// start-up (ENG_InitHooks). Until then, and for a null entry, each service does nothing: a loaded world
// gets no engine init, generated objects stay, the frame loop and the dynamic loading hear of no switch
// and a disc error holds nothing.
#pragma once

#include <cstdint>

class GDInterface;
struct WOR_tdst_World_;

struct cLoaderEngineHooks {
  // The engine's init of a freshly loaded world (its engine tables, scripts and reinit).
  void (*pfn_InitOneWorld)(WOR_tdst_World_* world);
  // Destroys the objects that the game generated in the world.
  void (*pfn_DestroyAllGeneratedGAOs)(WOR_tdst_World_* world, int32_t reinitOthers, int32_t mode);
  // The worlds changed: the next frame runs as a first frame.
  void (*pfn_RestartFrames)();
  // The display attaches the main world again at its next attach, whether or not it changed.
  void (*pfn_ForceDisplayAttach)();
  // Attaches the main world to the display now.
  void (*pfn_DisplayAttach)(GDInterface* display);
  // The engine's temporary load buffer starts over.
  void (*pfn_ResetTmpBuffer)();
  // Holds the caller while a disc error is shown, wherever it runs.
  void (*pfn_MediaErrorBlock)();
  // The dynamic loading forgets its current portal: the world list is switched.
  void (*pfn_ResetCurrentPortal)();
};

void cLoader_SetEngineHooks(const cLoaderEngineHooks* hooks);
// The table in force, or one whose slots are all empty.
const cLoaderEngineHooks& cLoader_EngineHooks();

// The calls through the table, each doing nothing for an empty entry.
inline void cLoader_InitOneWorld(WOR_tdst_World_* world) {
  if (cLoader_EngineHooks().pfn_InitOneWorld != nullptr) cLoader_EngineHooks().pfn_InitOneWorld(world);
}
inline void cLoader_DestroyAllGeneratedGAOs(WOR_tdst_World_* world, int32_t reinitOthers, int32_t mode) {
  if (cLoader_EngineHooks().pfn_DestroyAllGeneratedGAOs != nullptr)
    cLoader_EngineHooks().pfn_DestroyAllGeneratedGAOs(world, reinitOthers, mode);
}
inline void cLoader_RestartFrames() {
  if (cLoader_EngineHooks().pfn_RestartFrames != nullptr) cLoader_EngineHooks().pfn_RestartFrames();
}
inline void cLoader_ForceDisplayAttach() {
  if (cLoader_EngineHooks().pfn_ForceDisplayAttach != nullptr) cLoader_EngineHooks().pfn_ForceDisplayAttach();
}
inline void cLoader_DisplayAttach(GDInterface* display) {
  if (cLoader_EngineHooks().pfn_DisplayAttach != nullptr) cLoader_EngineHooks().pfn_DisplayAttach(display);
}
inline void cLoader_ResetTmpBuffer() {
  if (cLoader_EngineHooks().pfn_ResetTmpBuffer != nullptr) cLoader_EngineHooks().pfn_ResetTmpBuffer();
}
inline void cLoader_MediaErrorBlock() {
  if (cLoader_EngineHooks().pfn_MediaErrorBlock != nullptr) cLoader_EngineHooks().pfn_MediaErrorBlock();
}
inline void cLoader_ResetCurrentPortal() {
  if (cLoader_EngineHooks().pfn_ResetCurrentPortal != nullptr) cLoader_EngineHooks().pfn_ResetCurrentPortal();
}
