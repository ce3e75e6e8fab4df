// The listeners ("micros") and their callback objects. The micro manager maps a listener handle (the
// address of the engine's description record of that listener) to the listener's callback object,
// taken from the listener kind's flyweight manager and registered with the callback server so that it
// follows the game at every synchronisation.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/FlyweightManager.h"

// The game's four listener callbacks: position, speed, normal, tangent; each is called with the
// listener record and null.
struct SND_tdstAllRetSoundMicro {
  Rulo::PositionFunction position;
  Rulo::PositionFunction speed;
  Rulo::PositionFunction normal;
  Rulo::PositionFunction tangent;
};

namespace Rulo {

// The listener's callback object, keyed by (listener handle, null); one dirty bit per vector.
class MicroCallbackObject : public CallbackObjectHelper<SND_tdstAllRetSoundMicro, 15> {
 public:
  MicroCallbackObject(void* first, void* second) : CallbackObjectHelper(first, second) {}
  MicroCallbackObject(const MicroCallbackObject&) = default;
  ~MicroCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<MicroCallbackObject> New(const char*, int, void* first, void* second) {
    return NewCallbackObject<MicroCallbackObject>(first, second);
  }
  static SndQuor::RefCountedPtr<MicroCallbackObject> New(const char*, int, const MicroCallbackObject& other) {
    return NewCallbackObject<MicroCallbackObject>(other);
  }
  Tuple<void*, void*> GetKey() const { return MakeTuple(m_pFirst, m_pSecond); }

  const SND_tdstVectorFloat& GetPosition() { return Locked(0); }
  const SND_tdstVectorFloat& GetSpeed() { return Locked(1); }
  const SND_tdstVectorFloat& GetNormal() { return Locked(2); }
  const SND_tdstVectorFloat& GetTangent() { return Locked(3); }
  const SND_tdstVectorFloat& GetTangeant() { return Locked(3); }
  // Whether the game has filled the vector (0 position, 1 speed, 2 normal, 3 tangent).
  bool IsReceived(int which) const { return m_Fetched[which] != 0; }
  // Keeps a direction usable: a zero vector becomes (1, 0, 0); one whose pseudo-norm is outside
  // [0.55, 1.45] is divided by it. Returns the pseudo-norm before the division.
  static float NormalizeVector(SND_tdstVectorFloat& v);
  // Reads one vector (0 position, 1 speed, 2 normal, 3 tangent) with the server lock held.
  const SND_tdstVectorFloat& GetVectorUnsafe(int which);

  void UpdateSelf() override;

 private:
  const SND_tdstVectorFloat& Locked(int which) {
    return WithServerLock([this, which]() -> const SND_tdstVectorFloat& { return GetVectorUnsafe(which); });
  }
  void Invoke(int which);

  SND_tdstVectorFloat m_Vectors[4] = {};
  uint32_t m_Fetched[4] = {};
};

class MicroManager {
 public:
  MicroManager() : m_Objects(1) {}
  // Releases every listener object under the callback server's lock.
  virtual ~MicroManager();
  MicroManager(const MicroManager&) = delete;
  MicroManager& operator=(const MicroManager&) = delete;

  // Takes the shared listener object of the handle (none for a pair marked non-dynamic), registers it
  // with the callback server and keeps it for the handle.
  void RegisterMicroHandle(void* handle);
  // Releases the handle's object; the entry stays with a null value.
  void UnregisterMicroHandle(void* handle);
  // The handle's object, or null (an unknown handle gets an entry with a null value). Takes no lock:
  // listeners change only at the engine's initialisation and shutdown.
  SndQuor::RefCountedPtr<MicroCallbackObject> GetMicroCallbackObject(void* handle);
  FlyweightManager<MicroCallbackObject>* GetFlyweightManager() const;

 private:
  MetamorphicAssociativeContainer<void*, SndQuor::RefCountedPtr<MicroCallbackObject>, McMapTag, 0> m_Objects;
  void* m_TypeId = nullptr;
};

}  // namespace Rulo
