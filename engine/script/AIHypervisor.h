// The script hypervisor: the object through which the engine call advances each active world by one
// engine step and asks for the first-frame script callbacks. The interface is abstract so that another
// implementation could take its place; the plain "virtual" hypervisor forwards to the engine shell.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// What the hypervisor needs of the engine shell, which fills this table at its init. Until then, and for
// a null entry, the hypervisor's world step and first-frame callbacks do nothing.
struct AI_tdst_EngineHooks_ {
  // One world's engine step.
  void (*pfn_OneWorldEngineCall)(WOR_tdst_World_* world);
  // The first-frame script callbacks.
  void (*pfn_RunAICallback)();
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void AI_SetEngineHooks(const AI_tdst_EngineHooks_* hooks);
const AI_tdst_EngineHooks_* AI_pst_GetEngineHooks();

class AIHypervisor {
 public:
  class Interface {
   public:
    // A virtual destructor, so that the hypervisor can be destroyed through the interface (the console
    // freed it through the base without one).
    virtual ~Interface() = default;
    virtual void Tick(WOR_tdst_World_* world) = 0;
    virtual void Init() = 0;
    virtual void Break() = 0;
    virtual bool IsInBreak() = 0;
    virtual uintptr_t GetThreadId() = 0;
    virtual void StoreMessage(const char* message) = 0;
    virtual void ResetRequested() = 0;
    virtual void StopRequested() = 0;
  };

  class VirtualHypervisor : public Interface {
   public:
    void Tick(WOR_tdst_World_* world) override;
    void Init() override;
    void Break() override {}
    bool IsInBreak() override { return false; }
    uintptr_t GetThreadId() override;
    void StoreMessage(const char*) override {}
    void ResetRequested() override {}
    void StopRequested() override {}
  };

  static void Initialize();
  static Interface* Instance() { return s_hypervisor; }
  static void Shutdown();

 private:
  static Interface* s_hypervisor;
};
