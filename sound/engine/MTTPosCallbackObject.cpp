/*
 * Fetches and caches the per-track answers of three game functions, each stored by an Invoke
 * method and then corrected by its PostInvoke method. Five dirty bits track them: bit 0 for
 * positions, bits 1 and 2 for occlusion/obstruction, bits 3 and 4 for rolloff. The locked getters
 * wrap the Unsafe ones, which call the game only when their bit is set and the function exists.
 */
#include "sound/engine/MTTPosCallbackObject.h"

namespace Rulo {

// The rolloff table has no initialiser of its own, so it is filled here; readers get these 16
// entries until a rolloff function answers.
MTT3DCallbackObject::MTT3DCallbackObject(void* first, void* second) : CallbackObjectHelper(first, second) {
  m_RolloffParam.trackCount = 16;
  for (auto& entry : m_RolloffParam.entries) entry = {0xFFFFFFFFu, 0xFFFFFFFFu};
}

const SND_tdstMultitrack3DPosParam& MTT3DCallbackObject::GetMttPos() {
  return WithServerLock([this]() -> const SND_tdstMultitrack3DPosParam& { return GetMttPosUnsafe(); });
}
const SND_tdstMultitrack3DOccObstParam& MTT3DCallbackObject::GetOccObst() {
  return WithServerLock([this]() -> const SND_tdstMultitrack3DOccObstParam& { return GetOccObstUnsafe(); });
}
const int32_t& MTT3DCallbackObject::GetRolloffReturn() {
  return WithServerLock([this]() -> const int32_t& { return GetRolloffReturnUnsafe(); });
}
const SND_tdstMultitrack3DRolloffParam& MTT3DCallbackObject::GetRolloffParam() {
  return WithServerLock(
      [this]() -> const SND_tdstMultitrack3DRolloffParam& { return GetRolloffParamUnsafe(); });
}

// A missing function keeps the cached values.
const SND_tdstMultitrack3DPosParam& MTT3DCallbackObject::GetMttPosUnsafe() {
  if (IsBitDirty(0) && IsSetMttPos()) {
    InvokeMttPos();
    ClearBits(0x01);
  }
  return m_MttPos;
}

const SND_tdstMultitrack3DOccObstParam& MTT3DCallbackObject::GetOccObstUnsafe() {
  if (IsBitDirty(2) && m_pSharedData != nullptr && m_pSharedData->occObst != nullptr) {
    InvokeMttOccObst();
    // One call yields both the return value and the table, so bits 1 and 2 are cleared together.
    ClearBits(0x06);
  }
  return m_MttOccObst;
}

const int32_t& MTT3DCallbackObject::GetRolloffReturnUnsafe() {
  if (IsBitDirty(3) && IsSetMttRolloff()) {
    InvokeMttRolloff();
    // Clears bits 3 and 4: from 0x1F this leaves 0x07, so a following GetRolloffParamUnsafe does
    // not ask the game again.
    ClearBits(0x18);
  }
  return m_RolloffReturn;
}

const SND_tdstMultitrack3DRolloffParam& MTT3DCallbackObject::GetRolloffParamUnsafe() {
  if (IsBitDirty(4) && IsSetMttRolloff()) {
    InvokeMttRolloff();
    ClearBits(0x18);
  }
  return m_RolloffParam;
}

void MTT3DCallbackObject::UpdateSelf() {
  if (m_pSharedData == nullptr) return;
  if (m_pSharedData->position != nullptr) InvokeMttPos();
  if (m_pSharedData->occObst != nullptr) InvokeMttOccObst();
  if (m_pSharedData->rolloff != nullptr) InvokeMttRolloff();
}

void MTT3DCallbackObject::InvokeMttPos() {
  // The function's return value is dropped; only the table it fills is kept.
  m_pSharedData->position(m_pFirst, m_pSecond, m_MttPos);
  m_MttPosFetched = 1;
  PostInvokeMttPos();
}

void MTT3DCallbackObject::InvokeMttOccObst() {
  m_MttOccObstReturn = m_pSharedData->occObst(m_pFirst, m_pSecond, m_MttOccObst);
  m_MttOccObstFetched = 1;
  m_MttOccObstReturnFetched = 1;
  PostInvokeMttOccObst();
}

void MTT3DCallbackObject::InvokeMttRolloff() {
  m_RolloffReturn = m_pSharedData->rolloff(m_pFirst, m_pSecond, m_RolloffParam);
  m_RolloffParamFetched = 1;
  m_RolloffReturnFetched = 1;
  PostInvokeMttRolloff();
}

void MTT3DCallbackObject::PostInvokeMttPos() {
  if (m_MttPos.trackCount > 16) m_MttPos.trackCount = 16;
}

void MTT3DCallbackObject::PostInvokeMttOccObst() {
  // On 0, whatever the function wrote is discarded and the stored return becomes 1. The default
  // table already has 16 tracks, so only the other branch needs the limit.
  if (m_MttOccObstReturn == 0) {
    m_MttOccObst = SND_tdstMultitrack3DOccObstParam();
    m_MttOccObstReturn = 1;
  } else if (m_MttOccObst.trackCount > 16) {
    m_MttOccObst.trackCount = 16;
  }
}

void MTT3DCallbackObject::PostInvokeMttRolloff() {
  // A count of 20 becomes 16 and 5 stays 5, whatever the function returned.
  if (m_RolloffParam.trackCount > 16) m_RolloffParam.trackCount = 16;
}

}  // namespace Rulo
