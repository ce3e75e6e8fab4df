/*
 * Passes the engine's world step and first-frame callbacks through one replaceable object to
 * functions the engine shell installs. The hook table and the hypervisor have separate lifetimes:
 * either may be absent while the other exists.
 */
#include "engine/script/AIHypervisor.h"

#include "platform/host/hook_table.h"
#include "platform/os/os_thread.h"

AIHypervisor::Interface* AIHypervisor::s_hypervisor = nullptr;

namespace {

host::HookTable<AI_tdst_EngineHooks_> s_EngineHooks("script engine");

}  // namespace

void AI_SetEngineHooks(const AI_tdst_EngineHooks_* hooks) { s_EngineHooks.Install(hooks); }
const AI_tdst_EngineHooks_* AI_pst_GetEngineHooks() { return s_EngineHooks.Get(); }

void AIHypervisor::VirtualHypervisor::Tick(WOR_tdst_World_* world) {
  // Fetched on each call, so a table installed or cleared between two ticks takes effect at the
  // next one.
  const AI_tdst_EngineHooks_* hooks = AI_pst_GetEngineHooks();
  if (hooks != nullptr && hooks->pfn_OneWorldEngineCall != nullptr) hooks->pfn_OneWorldEngineCall(world);
}

void AIHypervisor::VirtualHypervisor::Init() {
  const AI_tdst_EngineHooks_* hooks = AI_pst_GetEngineHooks();
  if (hooks != nullptr && hooks->pfn_RunAICallback != nullptr) hooks->pfn_RunAICallback();
}

// Host: the current console thread's record stands for its id.
uintptr_t AIHypervisor::VirtualHypervisor::GetThreadId() {
  return reinterpret_cast<uintptr_t>(OSGetCurrentThread());
}

void AIHypervisor::Initialize() {
  // A repeated call keeps the existing hypervisor.
  if (s_hypervisor == nullptr) s_hypervisor = new VirtualHypervisor;
}

void AIHypervisor::Shutdown() {
  // The hypervisor hears of the stop while it still exists; the pointer then goes null, so
  // Initialize can create a new one.
  if (s_hypervisor != nullptr) s_hypervisor->StopRequested();
  delete s_hypervisor;
  s_hypervisor = nullptr;
}
