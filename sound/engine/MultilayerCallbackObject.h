// The multilayer parameter and activation flag of a sound object, asked of the game per (game object,
// second pointer, parameter or flag id).
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

class MultiLayerParameterCallbackObject : public CallbackObjectHelper<ML_ParameterCallback, 1> {
 public:
  MultiLayerParameterCallbackObject(void* first, void* second, uint32_t parameterId)
      : CallbackObjectHelper(first, second), m_ParameterId(parameterId) {}
  MultiLayerParameterCallbackObject(const MultiLayerParameterCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~MultiLayerParameterCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<MultiLayerParameterCallbackObject> New(const char*, int, void* first,
                                                                       void* second, uint32_t parameterId) {
    return NewCallbackObject<MultiLayerParameterCallbackObject>(first, second, parameterId);
  }
  static SndQuor::RefCountedPtr<MultiLayerParameterCallbackObject> New(
      const char*, int, const MultiLayerParameterCallbackObject& other) {
    return NewCallbackObject<MultiLayerParameterCallbackObject>(other);
  }
  Tuple<void*, void*, uint32_t> GetKey() const { return MakeTuple(m_pFirst, m_pSecond, m_ParameterId); }
  bool IsSetMultiLayerParameter() const {
    return m_pSharedData != nullptr && m_pSharedData->parameter != nullptr;
  }

  const float& GetParameterValue() {
    return WithServerLock([this]() -> const float& { return GetParameterValueUnsafe(); });
  }
  // A missing function keeps the cached value.
  const float& GetParameterValueUnsafe() {
    if (IsBitDirty(0) && m_pSharedData != nullptr && m_pSharedData->parameter != nullptr) {
      InvokeMultiLayerParameter();
      ClearBits(1);
    }
    return m_ParameterValue;
  }

  void UpdateSelf() override {
    if (m_pSharedData != nullptr && m_pSharedData->parameter != nullptr) InvokeMultiLayerParameter();
  }

  void InvokeMultiLayerParameter() {
    m_ParameterValue = m_pSharedData->parameter(m_pFirst, m_pSecond, m_ParameterId);
    m_ParameterValueFetched = 1;
    PostInvokeMultiLayerParameter();
  }
  virtual void PostInvokeMultiLayerParameter() {}

 private:
  uint32_t m_ParameterId;
  float m_ParameterValue = 0;
  uint32_t m_ParameterValueFetched = 0;
};

class MultiLayerActivationFlagCallbackObject : public CallbackObjectHelper<ML_ActivationFlagCallback, 1> {
 public:
  MultiLayerActivationFlagCallbackObject(void* first, void* second, uint32_t flagId)
      : CallbackObjectHelper(first, second), m_FlagId(flagId) {}
  MultiLayerActivationFlagCallbackObject(const MultiLayerActivationFlagCallbackObject&) = default;
  // Detached while whole: its managers read its key.
  ~MultiLayerActivationFlagCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<MultiLayerActivationFlagCallbackObject> New(const char*, int, void* first,
                                                                            void* second, uint32_t flagId) {
    return NewCallbackObject<MultiLayerActivationFlagCallbackObject>(first, second, flagId);
  }
  static SndQuor::RefCountedPtr<MultiLayerActivationFlagCallbackObject> New(
      const char*, int, const MultiLayerActivationFlagCallbackObject& other) {
    return NewCallbackObject<MultiLayerActivationFlagCallbackObject>(other);
  }
  Tuple<void*, void*, uint32_t> GetKey() const { return MakeTuple(m_pFirst, m_pSecond, m_FlagId); }
  bool IsSetMultiLayerActivationFlag() const {
    return m_pSharedData != nullptr && m_pSharedData->activationFlag != nullptr;
  }

  const int32_t& GetActivationFlag() {
    return WithServerLock([this]() -> const int32_t& { return GetActivationFlagUnsafe(); });
  }
  // A missing function keeps the cached value.
  const int32_t& GetActivationFlagUnsafe() {
    if (IsBitDirty(0) && m_pSharedData != nullptr && m_pSharedData->activationFlag != nullptr) {
      InvokeMultiLayerActivationFlag();
      ClearBits(1);
    }
    return m_ActivationFlag;
  }

  void UpdateSelf() override {
    if (m_pSharedData != nullptr && m_pSharedData->activationFlag != nullptr)
      InvokeMultiLayerActivationFlag();
  }

  void InvokeMultiLayerActivationFlag() {
    m_ActivationFlag = m_pSharedData->activationFlag(m_pFirst, m_pSecond, m_FlagId);
    m_ActivationFlagFetched = 1;
    PostInvokeMultiLayerActivationFlag();
  }
  virtual void PostInvokeMultiLayerActivationFlag() {}

 private:
  uint32_t m_FlagId;
  int32_t m_ActivationFlag = 0;
  uint32_t m_ActivationFlagFetched = 0;
};

}  // namespace Rulo
