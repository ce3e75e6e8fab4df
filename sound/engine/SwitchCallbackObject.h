// The value of a switch, asked of the game per (game object, second pointer, switch id).
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

class SwitchCallbackObject : public CallbackObjectHelper<SwitchCallbackStruct, 1> {
 public:
  SwitchCallbackObject(void* first, void* second, uint32_t switchId)
      : CallbackObjectHelper(first, second), m_SwitchId(switchId) {}
  SwitchCallbackObject(const SwitchCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~SwitchCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<SwitchCallbackObject> New(const char*, int, void* first, void* second,
                                                          uint32_t switchId) {
    return NewCallbackObject<SwitchCallbackObject>(first, second, switchId);
  }
  static SndQuor::RefCountedPtr<SwitchCallbackObject> New(const char*, int,
                                                          const SwitchCallbackObject& other) {
    return NewCallbackObject<SwitchCallbackObject>(other);
  }
  Tuple<void*, void*, uint32_t> GetKey() const { return MakeTuple(m_pFirst, m_pSecond, m_SwitchId); }
  bool IsSetSwitch() const { return m_pSharedData != nullptr && m_pSharedData->switchValue != nullptr; }

  // Read without the callback server's lock.
  const int32_t& GetSwitchValue() { return GetSwitchValueUnsafe(); }
  // A missing function keeps the cached value.
  const int32_t& GetSwitchValueUnsafe() {
    if (IsBitDirty(0) && m_pSharedData != nullptr && m_pSharedData->switchValue != nullptr) {
      InvokeSwitch();
      ClearBits(1);
    }
    return m_SwitchValue;
  }

  void UpdateSelf() override {
    if (m_pSharedData != nullptr && m_pSharedData->switchValue != nullptr) InvokeSwitch();
  }

  void InvokeSwitch() {
    m_SwitchValue = m_pSharedData->switchValue(m_pFirst, m_pSecond, m_SwitchId);
    m_SwitchValueFetched = 1;
    PostInvokeSwitch();
  }
  virtual void PostInvokeSwitch() {}

 private:
  uint32_t m_SwitchId;
  int32_t m_SwitchValue = 0;
  uint32_t m_SwitchValueFetched = 0;
};

}  // namespace Rulo
