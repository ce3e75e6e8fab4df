// The rolloff of a sound object, asked of the game per (game object, second pointer). One call fills
// the return value and the rolloff id and clears both bits; the id replaces the event's own rolloff
// only when the return value is non-zero.
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

class RolloffCallbackObject : public CallbackObjectHelper<RolloffCallbackStruct, 3> {
 public:
  RolloffCallbackObject(void* first, void* second) : CallbackObjectHelper(first, second) {}
  RolloffCallbackObject(const RolloffCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~RolloffCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<RolloffCallbackObject> New(const char*, int, void* first, void* second) {
    return NewCallbackObject<RolloffCallbackObject>(first, second);
  }
  static SndQuor::RefCountedPtr<RolloffCallbackObject> New(const char*, int,
                                                           const RolloffCallbackObject& other) {
    return NewCallbackObject<RolloffCallbackObject>(other);
  }
  Tuple<void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond); }
  bool IsSetRolloff() const { return m_pSharedData != nullptr && m_pSharedData->rolloff != nullptr; }

  const int32_t& GetReturnValue() {
    return WithServerLock([this]() -> const int32_t& { return GetReturnValueUnsafe(); });
  }
  const int32_t& GetReturnValueUnsafe() {
    Refresh(0);
    return m_ReturnValue;
  }
  const uint32_t& GetRolloff() {
    return WithServerLock([this]() -> const uint32_t& { return GetRolloffUnsafe(); });
  }
  const uint32_t& GetRolloffUnsafe() {
    Refresh(1);
    return m_Rolloff;
  }

  void UpdateSelf() override {
    if (IsSetRolloff()) InvokeRolloff();
  }

  void InvokeRolloff() {
    m_ReturnValue = m_pSharedData->rolloff(m_pFirst, m_pSecond, m_Rolloff);
    m_RolloffFetched = 1;
    m_ReturnValueFetched = 1;
    PostInvokeRolloff();
  }
  virtual void PostInvokeRolloff() {}

 private:
  // A missing function keeps the cached values.
  void Refresh(int bit) {
    if (IsBitDirty(bit) && IsSetRolloff()) {
      InvokeRolloff();
      ClearBits(3);
    }
  }

  int32_t m_ReturnValue = 0;
  uint32_t m_Rolloff = 0;
  uint32_t m_ReturnValueFetched = 0;
  uint32_t m_RolloffFetched = 0;
};

}  // namespace Rulo
