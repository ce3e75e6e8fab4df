// Whether a sound object is linked to a listener, asked of the game per (game object, second pointer,
// listener).
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

class MicroLinkCallbackObject : public CallbackObjectHelper<MicroLinkCallbackStruct, 1> {
 public:
  MicroLinkCallbackObject(void* first, void* second, void* micro)
      : CallbackObjectHelper(first, second), m_Micro(micro) {}
  MicroLinkCallbackObject(const MicroLinkCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~MicroLinkCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<MicroLinkCallbackObject> New(const char*, int, void* first, void* second,
                                                             void* micro) {
    return NewCallbackObject<MicroLinkCallbackObject>(first, second, micro);
  }
  static SndQuor::RefCountedPtr<MicroLinkCallbackObject> New(const char*, int,
                                                             const MicroLinkCallbackObject& other) {
    return NewCallbackObject<MicroLinkCallbackObject>(other);
  }
  Tuple<void*, void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond, m_Micro); }

  const int32_t& GetIsLinked() {
    return WithServerLock([this]() -> const int32_t& { return GetIsLinkedUnsafe(); });
  }
  // A missing function keeps the cached value.
  const int32_t& GetIsLinkedUnsafe() {
    if (IsBitDirty(0) && m_pSharedData != nullptr && m_pSharedData->link != nullptr) {
      InvokeMicroLink();
      ClearBits(1);
    }
    return m_IsLinked;
  }

  void UpdateSelf() override {
    if (m_pSharedData != nullptr && m_pSharedData->link != nullptr) InvokeMicroLink();
  }

  void InvokeMicroLink() {
    m_IsLinked = m_pSharedData->link(m_pFirst, m_pSecond, m_Micro);
    m_IsLinkedFetched = 1;
    PostInvokeMicroLink();
  }
  virtual void PostInvokeMicroLink() {}

 private:
  void* m_Micro;
  int32_t m_IsLinked = 0;
  uint32_t m_IsLinkedFetched = 0;
};

}  // namespace Rulo
