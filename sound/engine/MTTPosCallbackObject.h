// The per-track values of a 3D multitrack sound, asked of the game per (game object, second
// pointer): positions, occlusion/obstruction and rolloff ids of up to sixteen tracks.
#pragma once

#include "sound/engine/CallbackClasses.h"

struct SND_tdstMultitrack3DPosParam {
  struct Entry {
    SND_tdstVectorFloat position;
    uint32_t trackId;
  };
  uint32_t trackCount;
  Entry entries[16];
};

struct SND_tdstMultitrack3DOccObstParam {
  struct Entry {
    SND_tdstOccObstParam occObst;
    uint32_t trackId;
  };
  // Sixteen cleared entries with the track ids 0 to 15: the engine's default per-track parameters.
  SND_tdstMultitrack3DOccObstParam() : trackCount(16), entries() {
    for (uint32_t i = 0; i < 16; ++i) entries[i].trackId = i;
  }
  uint32_t trackCount;
  Entry entries[16];
};

struct SND_tdstMultitrack3DRolloffParam {
  struct Entry {
    uint32_t rolloffId;
    uint32_t trackId;
  };
  uint32_t trackCount;
  Entry entries[16];
};

namespace Rulo {

using MttPosFunction = int32_t (*)(void* first, void* second, SND_tdstMultitrack3DPosParam& out);
using MttOccObstFunction = int32_t (*)(void* first, void* second, SND_tdstMultitrack3DOccObstParam& out);
using MttRolloffFunction = int32_t (*)(void* first, void* second, SND_tdstMultitrack3DRolloffParam& out);

struct MTT_Callbacks {
  MttPosFunction position;
  MttOccObstFunction occObst;
  MttRolloffFunction rolloff;
};

class MTT3DCallbackObject : public CallbackObjectHelper<MTT_Callbacks, 0x1F> {
 public:
  MTT3DCallbackObject(void* first, void* second);
  MTT3DCallbackObject(const MTT3DCallbackObject&) = default;
  ~MTT3DCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<MTT3DCallbackObject> New(const char*, int, void* first, void* second) {
    return NewCallbackObject<MTT3DCallbackObject>(first, second);
  }
  static SndQuor::RefCountedPtr<MTT3DCallbackObject> New(const char*, int, const MTT3DCallbackObject& other) {
    return NewCallbackObject<MTT3DCallbackObject>(other);
  }
  Tuple<void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond); }
  bool IsSetMttPos() const { return m_pSharedData != nullptr && m_pSharedData->position != nullptr; }
  bool IsSetMttRolloff() const { return m_pSharedData != nullptr && m_pSharedData->rolloff != nullptr; }

  const SND_tdstMultitrack3DPosParam& GetMttPos();
  const SND_tdstMultitrack3DPosParam& GetMttPosUnsafe();
  const SND_tdstMultitrack3DOccObstParam& GetOccObst();
  const SND_tdstMultitrack3DOccObstParam& GetOccObstUnsafe();
  const int32_t& GetRolloffReturn();
  const int32_t& GetRolloffReturnUnsafe();
  const SND_tdstMultitrack3DRolloffParam& GetRolloffParam();
  const SND_tdstMultitrack3DRolloffParam& GetRolloffParamUnsafe();

  void UpdateSelf() override;
  void InvokeMttPos();
  void InvokeMttOccObst();
  void InvokeMttRolloff();
  // At most 16 tracks.
  virtual void PostInvokeMttPos();
  // An answer of 0 puts the default per-track parameters in place.
  virtual void PostInvokeMttOccObst();
  // The tables hold 16 entries: a larger count is cut to 16.
  virtual void PostInvokeMttRolloff();

 private:
  SND_tdstMultitrack3DPosParam m_MttPos{};
  uint32_t m_MttPosFetched = 0;
  int32_t m_MttOccObstReturn = 0;
  uint32_t m_MttOccObstReturnFetched = 0;
  SND_tdstMultitrack3DOccObstParam m_MttOccObst;
  uint32_t m_MttOccObstFetched = 0;
  int32_t m_RolloffReturn = 0;
  uint32_t m_RolloffReturnFetched = 0;
  SND_tdstMultitrack3DRolloffParam m_RolloffParam;
  uint32_t m_RolloffParamFetched = 0;
};

}  // namespace Rulo
