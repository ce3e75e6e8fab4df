// The script runtime as the engine shell drives it: module start and stop, the per-frame runs of the
// universe's instance and of each world's scripts, the numbered callbacks, the object messages and the
// hypervisor that steps the worlds. Least form: no script runs yet, so every run and callback reports
// that nothing ran.
#pragma once

#include <cstdint>
#include <vector>

struct AI_tdst_Instance_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

void AI_InitModule();
void AI_CloseModule();
// Runs one script instance for the current frame.
void AI_RunInstance(AI_tdst_Instance_* instance);
// Runs the scripts of the world's script table in table order.
void AI_MainCall(WOR_tdst_World_* world);
// Runs callback n on the objects of the world's table for n; non-zero when their summed results are.
int32_t AI_ExecCallbackAll(WOR_tdst_World_* world, int32_t n);
// Runs callback n of the object's script instance and returns its result.
int32_t AI_ExecCallback(OBJ_tdst_GameObject_* object, int32_t n, int32_t argument);
// Frees the Flash strings the scripts allocated during the previous frame.
void AI_FreeGPPFlashStrings();
void AI_Reset();
void AI_ReinitUniverse();
void AI_UpdateDynAIStackAfterword();
// Removes the script timers that have run out.
void GarbageCollectAITimers(float dt);

// Set by a script exception; cleared by the first-frame callbacks before they start.
extern int32_t g_bCaughtExceptionInAI;

// The library's registries of strings allocated for the scripts; each owns its strings.
extern std::vector<char*>* g_WatchStrings;
extern std::vector<char*>* g_AllStrings;
extern int32_t g_bWatchStrings;

// Delivers the object messages queued during the previous frame.
class AIObjectManager {
 public:
  static void Initialize();
  static void Tick();
  static void Reset();
  static void Shutdown();
};

// The callback table of a script model: callback n exists when n < ul_Nb and its entry is not null.
struct AI_tdst_ModelCallbacks_ {
  uint32_t ul_Nb;
  void* const* dpfn_Callbacks;
};

// The callback table of an instance's model, or null. The script system sets the query; without one no
// model has callbacks.
using AI_tdpfn_GetModelCallbacks = const AI_tdst_ModelCallbacks_* (*)(const AI_tdst_Instance_* instance);
extern AI_tdpfn_GetModelCallbacks AI_gpfn_GetModelCallbacks;

inline bool AI_b_ModelHasCallback(const AI_tdst_ModelCallbacks_* table, uint32_t n) {
  return table != nullptr && table->dpfn_Callbacks != nullptr && n < table->ul_Nb &&
         table->dpfn_Callbacks[n] != nullptr;
}

// ---- What the runtime needs of the engine shell -----------------------------------------------------
// The shell drives the runtime and fills this table at its init. Until then, and for a null entry, the
// hypervisor's world step and first-frame callbacks do nothing.
struct AI_tdst_EngineHooks_ {
  // One world's engine step.
  void (*pfn_OneWorldEngineCall)(WOR_tdst_World_* world);
  // The first-frame script callbacks.
  void (*pfn_RunAICallback)();
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void AI_SetEngineHooks(const AI_tdst_EngineHooks_* hooks);

// Steps the worlds on behalf of the engine call.
class AIHypervisor {
 public:
  class VirtualHypervisor {
   public:
    virtual ~VirtualHypervisor() = default;
    // One world's engine step (the shell's, through the hook table).
    virtual void Tick(WOR_tdst_World_* world);
    // The first-frame script callbacks (the shell's, through the hook table).
    virtual void Init();
  };
  static void Initialize();
  static VirtualHypervisor* Instance();
  static void Shutdown();

 private:
  static VirtualHypervisor* sm_pInstance;
};

// The script model manager singleton: created by application init when absent.
class CAIModelManager {
 public:
  static CAIModelManager* m_pInstance;
  void Load();
  void Shutdown();

 private:
  std::vector<void*> m_Models;
  std::vector<void*> m_Keys;
};
