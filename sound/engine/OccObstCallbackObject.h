// The occlusion and obstruction of a sound object, asked of the game per (game object, second
// pointer). One call fills the return value and the parameters and clears both bits.
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

class OccObstCallbackObject : public CallbackObjectHelper<OccObstCallbackStruct, 3> {
 public:
  OccObstCallbackObject(void* first, void* second) : CallbackObjectHelper(first, second) {}
  OccObstCallbackObject(const OccObstCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~OccObstCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<OccObstCallbackObject> New(const char*, int, void* first, void* second) {
    return NewCallbackObject<OccObstCallbackObject>(first, second);
  }
  static SndQuor::RefCountedPtr<OccObstCallbackObject> New(const char*, int,
                                                           const OccObstCallbackObject& other) {
    return NewCallbackObject<OccObstCallbackObject>(other);
  }
  Tuple<void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond); }
  bool IsSetOccObst() const { return m_pSharedData != nullptr && m_pSharedData->occObst != nullptr; }

  const SND_tdstOccObstParam& GetOccObst() {
    return WithServerLock([this]() -> const SND_tdstOccObstParam& { return GetOccObstUnsafe(); });
  }
  // A missing function keeps the cached value.
  const SND_tdstOccObstParam& GetOccObstUnsafe() {
    if (IsBitDirty(1) && IsSetOccObst()) {
      InvokeOccObst();
      ClearBits(3);
    }
    return m_OccObst;
  }

  void UpdateSelf() override {
    if (IsSetOccObst()) InvokeOccObst();
  }

  void InvokeOccObst() {
    m_OccObstReturn = m_pSharedData->occObst(m_pFirst, m_pSecond, m_OccObst);
    m_OccObstFetched = 1;
    m_OccObstReturnFetched = 1;
    PostInvokeOccObst();
  }
  // No occlusion or obstruction: the entry count and the obstruction amount are cleared.
  virtual void PostInvokeOccObst() {
    if (m_OccObstReturn == 0) {
      m_OccObst.occlusionCount = 0;
      m_OccObst.obstruction = 0.0f;
    }
  }

 private:
  int32_t m_OccObstReturn = 0;
  uint32_t m_OccObstReturnFetched = 0;
  SND_tdstOccObstParam m_OccObst{};
  uint32_t m_OccObstFetched = 0;
};

}  // namespace Rulo
