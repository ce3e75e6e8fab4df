// Object references: two bound objects are each told, through callback 12, when the other is deleted or
// reinitialised, and the binding goes on both sides.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct OBJ_tdst_GameObject_;

template <typename T>
class CAI_ReferenceManager {
 public:
  using Callback = int32_t (*)(T* bound, T* departing);

  void fn_SetCallBack(int32_t kind, Callback function);
  void fn_Bind(T* a, T* b);
  void fn_UnbindAll(T* x);
  // The objects bound to x (empty when none).
  const std::vector<T*>* Bindings(const T* x) const;

 private:
  std::map<const T*, std::vector<T*>*> m_Map;
  Callback pfn_OnDestroy = nullptr;
  Callback pfn_Callback1 = nullptr;
  Callback pfn_Callback2 = nullptr;
  uint32_t b_Busy = 0;

 public:
  ~CAI_ReferenceManager();
};

extern CAI_ReferenceManager<OBJ_tdst_GameObject_>* AI_gpo_ReferenceManager;
extern OBJ_tdst_GameObject_* AI_gpst_UnbindGameObject;
extern uint8_t AI_gb_IsUnbinding;

void AI_ReferenceManager_Init();
void AI_ReferenceManager_Shutdown();
int32_t AI_cb_OnDestroy(OBJ_tdst_GameObject_* bound, OBJ_tdst_GameObject_* departing);
