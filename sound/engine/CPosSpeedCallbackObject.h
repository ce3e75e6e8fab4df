// The position and speed of a sound object, asked of the game per (game object, second pointer).
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

// Caches a position and a speed behind one dirty bit each: the mask 3 gives bit 0 to the position
// and bit 1 to the speed. A getter asks the game just for its own stale value, while UpdateSelf
// asks for both.
class CPosSpeedCallbackObject : public CallbackObjectHelper<PosSpeedCallbackStruct, 3> {
 public:
  CPosSpeedCallbackObject(void* first, void* second) : CallbackObjectHelper(first, second) {}
  CPosSpeedCallbackObject(const CPosSpeedCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~CPosSpeedCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<CPosSpeedCallbackObject> New(const char*, int, void* first, void* second) {
    return NewCallbackObject<CPosSpeedCallbackObject>(first, second);
  }
  // The copy takes over the cached values, dirty bits and callback pointer, but no references or
  // managers, so it can live apart from the shared object.
  static SndQuor::RefCountedPtr<CPosSpeedCallbackObject> New(const char*, int,
                                                             const CPosSpeedCallbackObject& other) {
    return NewCallbackObject<CPosSpeedCallbackObject>(other);
  }
  Tuple<void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond); }

  const SND_tdstVectorFloat& GetPosition() {
    // The lambda must spell out its reference return type: without it, it would return a copy and
    // the caller would hold a reference to a dead temporary.
    return WithServerLock([this]() -> const SND_tdstVectorFloat& { return GetPositionUnsafe(); });
  }
  const SND_tdstVectorFloat& GetPositionUnsafe() {
    if (IsBitDirty(0) && CanInvoke(m_pSharedData != nullptr ? m_pSharedData->position : nullptr)) {
      InvokePos();
      // ClearBits takes a mask, not a bit number: from 3 this leaves 2, so the speed is still
      // stale. With no function set, the bit stays dirty and the cached value is returned.
      ClearBits(1);
    }
    return m_Position;
  }
  const SND_tdstVectorFloat& GetSpeed() {
    return WithServerLock([this]() -> const SND_tdstVectorFloat& { return GetSpeedUnsafe(); });
  }
  const SND_tdstVectorFloat& GetSpeedUnsafe() {
    if (IsBitDirty(1) && CanInvoke(m_pSharedData != nullptr ? m_pSharedData->speed : nullptr)) {
      InvokeSpeed();
      ClearBits(2);
    }
    return m_Speed;
  }

  // Leaves the dirty bits alone, since Update clears them afterwards.
  void UpdateSelf() override {
    if (m_pSharedData == nullptr) return;
    if (m_pSharedData->position != nullptr) InvokePos();
    if (m_pSharedData->speed != nullptr) InvokeSpeed();
  }

  // Callers check the structure and function pointers first.
  void InvokePos() {
    m_pSharedData->position(m_pFirst, m_pSecond, m_Position);
    m_PositionFetched = 1;
    PostInvokePos();
  }
  void InvokeSpeed() {
    m_pSharedData->speed(m_pFirst, m_pSecond, m_Speed);
    m_SpeedFetched = 1;
    PostInvokeSpeed();
  }
  virtual void PostInvokePos() {}
  virtual void PostInvokeSpeed() {}

 private:
  static bool CanInvoke(PositionFunction function) { return function != nullptr; }

  SND_tdstVectorFloat m_Position = {0.0f, 0.0f, 0.0f};
  uint32_t m_PositionFetched = 0;
  SND_tdstVectorFloat m_Speed = {0.0f, 0.0f, 0.0f};
  uint32_t m_SpeedFetched = 0;
};

}  // namespace Rulo
