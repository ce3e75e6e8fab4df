// The bases shared by every callback object kind, the shared callback structures that the flyweight
// managers own, and the values the game's sound callbacks write. A callback object calls the game's
// function with its key, caches the answer, and keeps one dirty bit per cached value.
#pragma once

#include <cstdint>
#include <new>

#include "sound/engine/CDataSource.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/rulodefaultquorallocator.h"

struct SND_tdstVectorFloat {
  float x;
  float y;
  float z;
};

struct SND_tdstOccObstParam {
  struct Pair {
    uint32_t presetId;
    float amount;
  };
  struct Occlusion {
    float gain;
    uint32_t pairCount;
    Pair pairs[5];
  };
  uint32_t occlusionCount;
  Occlusion occlusions[2];
  float obstruction;
};

namespace Rulo {

// The game's functions; the first two arguments are the key's first and second game pointers.
using PositionFunction = void (*)(void* first, void* second, SND_tdstVectorFloat& out);
using MicroLinkFunction = int32_t (*)(void* first, void* second, void* micro);
using ParameterFunction = float (*)(void* first, void* second, uint32_t parameterId);
using ActivationFlagFunction = int32_t (*)(void* first, void* second, uint32_t flagId);
using SwitchFunction = int32_t (*)(void* first, void* second, uint32_t switchId);
using OccObstFunction = int32_t (*)(void* first, void* second, SND_tdstOccObstParam& out);
using RolloffFunction = int32_t (*)(void* first, void* second, uint32_t& rolloffId);

struct PosSpeedCallbackStruct {
  PositionFunction position;
  PositionFunction speed;
};
struct MicroLinkCallbackStruct {
  MicroLinkFunction link;
};
struct ML_ParameterCallback {
  ParameterFunction parameter;
};
struct ML_ActivationFlagCallback {
  ActivationFlagFunction activationFlag;
};
struct SwitchCallbackStruct {
  SwitchFunction switchValue;
};
struct OccObstCallbackStruct {
  OccObstFunction occObst;
};
struct RolloffCallbackStruct {
  RolloffFunction rolloff;
};

}  // namespace Rulo

// The game's callbacks of an object type, eleven words (null entries take the engine's defaults).
struct SND_tdstAllRetSoundObject {
  Rulo::PositionFunction position;
  Rulo::PositionFunction speed;
  void (*extraCoefficients)(void* object, void* user, uint32_t eventId, float& pitch, float& pan,
                            float& volume);
  Rulo::SwitchFunction switchValue;
  Rulo::ParameterFunction multiLayerParameter;
  Rulo::ActivationFlagFunction multiLayerActivation;
  Rulo::OccObstFunction occObst;
  void* multitrackPositions;
  int32_t (*multitrackOccObst)(void* object, void* user, void* param);
  void* multitrackRolloff;
  Rulo::MicroLinkFunction microLink;
};

namespace Rulo {

// The pointer to the flyweight manager's shared structure, set before the object is handed out.
template <typename S>
class FlyweightObjectHelper {
 public:
  virtual ~FlyweightObjectHelper() = default;
  void SetSharedData(const S* shared) { m_pSharedData = shared; }
  const S* GetSharedData() const { return m_pSharedData; }

 protected:
  const S* m_pSharedData = nullptr;
};

// The dirty bits of a kind with FullMask values; the object starts dirty.
template <typename S, uint8_t FullMask>
class CallbackObjectHelper : public CallbackObjectBase, public FlyweightObjectHelper<S> {
 public:
  using SharedStruct = S;
  static constexpr uint8_t kFullMask = FullMask;

  CallbackObjectHelper(void* first, void* second) : CallbackObjectBase(first, second) {}
  CallbackObjectHelper(const CallbackObjectHelper&) = default;
  void SetDirty() override { m_DirtyFlags |= FullMask; }
  void UnsetDirty() override { m_DirtyFlags = 0; }
  bool IsDirty() const override { return m_DirtyFlags != 0; }
  uint8_t GetDirtyFlags() const { return m_DirtyFlags; }

 protected:
  bool IsBitDirty(int bit) const { return (m_DirtyFlags & (1u << bit)) != 0; }
  void ClearBits(uint8_t bits) { m_DirtyFlags = static_cast<uint8_t>(m_DirtyFlags & ~bits); }
  uint8_t m_DirtyFlags = FullMask;
};

// Allocation of the kinds from the sound memory service, owned by the returned counted pointer.
template <typename T, typename... Args>
SndQuor::RefCountedPtr<T> NewCallbackObject(Args&&... args) {
  void* memory = RuloExt::Memory::Alloc(sizeof(T), 4 < alignof(T) ? alignof(T) : 4);
  if (memory == nullptr) return SndQuor::RefCountedPtr<T>();
  return SndQuor::RefCountedPtr<T>(new (memory) T(static_cast<Args&&>(args)...));
}

// Runs a getter under the callback server's lock (without it when the server cannot be had).
template <typename F>
decltype(auto) WithServerLock(F&& getter) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return getter();
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
  return getter();
}

}  // namespace Rulo
