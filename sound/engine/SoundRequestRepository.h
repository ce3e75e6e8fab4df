// The synchronized repositories: lock-guarded tables of per-handle state shared between the public
// functions (which read them directly) and the engine's private layer (which keeps them up to date),
// each with an atomic handle counter. They live side by side in the RuloRepository singleton.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/internalquor.h"


// The per-track volume record of a multitrack channel.
struct _tdstMTTrackVolume {
  uint32_t words[16];
};

namespace Rulo {

namespace Private {
template <typename Data, int Counted>
struct SynchronizedRepository_PrivateValueType;

template <typename Data>
struct SynchronizedRepository_PrivateValueType<Data, 1> {
  Data data;
  int32_t count;
};

template <typename Data>
struct SynchronizedRepository_PrivateValueType<Data, 0> {
  Data data;
};
}  // namespace Private

// Every operation holds the repository's lock from start to end, look-ups included (a look-up updates
// the map's cache). Setters and getters return 0, or 1 when the key has no entry.
template <typename Key, typename Data, int Counted, template <typename, typename> class Map = RuloFastMap>
class SynchronizedRepository {
  using Value = Private::SynchronizedRepository_PrivateValueType<Data, Counted>;
  using Guard = SndQuor::AutoLock<SndQuor::BlockingLock>;

 public:
  SynchronizedRepository(uint32_t capacity, int32_t firstHandle)
      : m_lLastHandle(firstHandle), m_Map(capacity) {}
  virtual ~SynchronizedRepository() { Cleanup(); }
  SynchronizedRepository(const SynchronizedRepository&) = delete;
  SynchronizedRepository& operator=(const SynchronizedRepository&) = delete;

  // Inserts the entry with the record's creation values when absent, then counts one reference.
  // 1 when the map could not grow.
  int32_t CreateEntry(const Key& key) { return CreateEntry(key, Data(), false); }
  // Inserts (key, value) when absent, else replaces the value; then counts one reference.
  int32_t CreateEntry(const Key& key, const Data& value) { return CreateEntry(key, value, true); }

  // Drops one reference; the entry goes when its count reaches 0 (a plain entry at once).
  void DeleteEntry(const Key& key) {
    Guard guard(m_Lock);
    Value* entry = m_Map.Find(key);
    if (entry == nullptr) return;
    if constexpr (Counted == 1) {
      if (--entry->count > 0) return;
    }
    m_Map.Erase(key);
  }

  // 1 for an absent key, which is left absent.
  int32_t AddRef(const Key& key) {
    Guard guard(m_Lock);
    Value* entry = m_Map.Find(key);
    if (entry == nullptr) return 1;
    if constexpr (Counted == 1) ++entry->count;
    return 0;
  }

  int32_t DoesEntryExist(const Key& key) const {
    Guard guard(m_Lock);
    return m_Map.Find(key) != nullptr ? 1 : 0;
  }

  template <typename Arg>
  int32_t InvokeSetter(int32_t (*setter)(Data&, Arg), const Key& key, Arg argument) {
    Guard guard(m_Lock);
    Value* entry = m_Map.Find(key);
    return entry != nullptr ? setter(entry->data, argument) : 1;
  }

  template <typename Arg>
  int32_t InvokeGetter(int32_t (*getter)(const Data&, Arg&), const Key& key, Arg& out) const {
    Guard guard(m_Lock);
    const Value* entry = m_Map.Find(key);
    return entry != nullptr ? getter(entry->data, out) : 1;
  }

  void Cleanup() {
    Guard guard(m_Lock);
    m_Map.Clear();
  }

  uint32_t GetEntryCount() const {
    Guard guard(m_Lock);
    return m_Map.Size();
  }
  uint32_t GetCapacity() const {
    Guard guard(m_Lock);
    return m_Map.Capacity();
  }
  // The reference count of an entry, 0 when absent.
  int32_t GetRefCount(const Key& key) const {
    Guard guard(m_Lock);
    const Value* entry = m_Map.Find(key);
    if (entry == nullptr) return 0;
    if constexpr (Counted == 1) {
      return entry->count;
    } else {
      return 1;
    }
  }

 protected:
  // The next handle, outside the lock: the first value -1 issues 0, then each call adds 1.
  int32_t NextHandle() {
    int32_t expected = -1;
    if (m_lLastHandle.compare_exchange_strong(expected, 0)) return 0;
    return m_lLastHandle.fetch_add(1) + 1;
  }
  int32_t LastHandle() const { return m_lLastHandle.load(); }

 private:
  int32_t CreateEntry(const Key& key, const Data& value, bool replace) {
    Guard guard(m_Lock);
    Value* entry = m_Map.Find(key);
    if (entry == nullptr) {
      Value created{};
      created.data = value;
      entry = m_Map.InternalInsert(key, created);
      if (entry == nullptr) return 1;
    } else if (replace) {
      entry->data = value;
    }
    if constexpr (Counted == 1) ++entry->count;
    return 0;
  }

  mutable SndQuor::BlockingLock m_Lock;
  std::atomic<int32_t> m_lLastHandle;
  mutable Map<Key, Value> m_Map;
};

// ---- Entry records ----------------------------------------------------------------------------------

struct SoundRequest {
  float position = 0.0f;  // seconds
  float length = -1.0f;   // seconds
  static int32_t SetPos(SoundRequest& request, float seconds);
  static int32_t SetLength(SoundRequest& request, float seconds);
  // The position, but -1.0 while it is still the send-request path's -3.0.
  static int32_t GetPos(const SoundRequest& request, float& seconds);
};

struct ObjectTypeData {
  float firstVolume = 0.0f;  // decibels
  float secondVolume = 0.0f;
  int32_t requestCount = 0;
  uint32_t lastEventId = 0xFFFFFFFFu;
  static int32_t IncOrDecRequestCount(ObjectTypeData& data, int32_t increment);
  static int32_t SetVolumes(ObjectTypeData& data, const Tuple<float, float>& volumes);
  static int32_t SetLastEventId(ObjectTypeData& data, uint32_t eventId);
};

struct GameObjectData {
  int32_t requestCount = 0;
  float firstVolume = 0.0f;
  float secondVolume = 0.0f;
  static int32_t IncOrDecRequestCount(GameObjectData& data, int32_t increment);
  static int32_t SetVolumes(GameObjectData& data, const Tuple<float, float>& volumes);
};

struct VolumeLineData {
  float volume = 0.0f;
  static int32_t SetVolume(VolumeLineData& data, float volume);
  static int32_t GetVolume(const VolumeLineData& data, float& volume);
};

struct MTTChannelData {
  _tdstMTTrackVolume volumes{};
  static int32_t SetMTTChannelVolumeArray(MTTChannelData& data, const _tdstMTTrackVolume& volumes);
};

struct ClientBuffer {
  float position = 0.0f;
  uint32_t word = 0;
  static int32_t SetPos(ClientBuffer& buffer, float seconds);
};

struct QueuedBuffer {
  uint32_t word = 0;
};

// ---- Repositories ----------------------------------------------------------------------------------

class SoundRequestRepository : public SynchronizedRepository<int32_t, SoundRequest, 1> {
 public:
  SoundRequestRepository() : SynchronizedRepository(512, -1) {}
  // Issues 0, 1, 2, ... with an entry of one reference each.
  int32_t CreateRequestHandle();
  void DecRefCount(int32_t id) { DeleteEntry(id); }
  int32_t SetPos(int32_t id, float seconds) { return InvokeSetter(SoundRequest::SetPos, id, seconds); }
  int32_t SetLength(int32_t id, float seconds) { return InvokeSetter(SoundRequest::SetLength, id, seconds); }
  // Without an entry: -1.0 for an id never issued, -2.0 for one whose request is gone; returns 1.
  int32_t GetPos(int32_t id, float& seconds) const;
  int32_t GetIsPlaying(int32_t id, int32_t& playing) const {
    playing = DoesEntryExist(id);
    return 0;
  }
};

class ObjectTypeRepository : public SynchronizedRepository<uintptr_t, ObjectTypeData, 1> {
 public:
  ObjectTypeRepository() : SynchronizedRepository(65, -1) {}
  uintptr_t CreateObjectType();
  int32_t IncSoundRequestCount(uintptr_t type) {
    return InvokeSetter(ObjectTypeData::IncOrDecRequestCount, type, 1);
  }
  int32_t DecSoundRequestCount(uintptr_t type) {
    return InvokeSetter(ObjectTypeData::IncOrDecRequestCount, type, 0);
  }
  int32_t SetVolumes(uintptr_t type, float first, float second) {
    return InvokeSetter<const Tuple<float, float>&>(ObjectTypeData::SetVolumes, type,
                                                    MakeTuple(first, second));
  }
  int32_t SetLastEventId(uintptr_t type, uint32_t eventId) {
    return InvokeSetter(ObjectTypeData::SetLastEventId, type, eventId);
  }
};

class GameObjectRepository : public SynchronizedRepository<Tuple<void*, void*>, GameObjectData, 1> {
 public:
  GameObjectRepository() : SynchronizedRepository(256, -1) {}
  int32_t RegisterGameObject(void* objectType, void* gameObject, int32_t countRequest);
  int32_t UnregisterGameObject(void* objectType, void* gameObject, int32_t countRequest);
  int32_t SetVolumes(void* objectType, void* gameObject, float first, float second) {
    return InvokeSetter<const Tuple<float, float>&>(
        GameObjectData::SetVolumes, MakeTuple(objectType, gameObject), MakeTuple(first, second));
  }
};

class VolumeLineRepository : public SynchronizedRepository<uintptr_t, VolumeLineData, 1> {
 public:
  VolumeLineRepository() : SynchronizedRepository(12, 0) {}
  // Issues 1, 2, 3, ...: the null handle never names a line.
  uintptr_t CreateVolumeLine();
  int32_t SetVolume(uintptr_t line, float volume);
  int32_t GetVolume(uintptr_t line, float& volume) const;
};

// The private handles behind the public atomic-object handles, in a hash map of 1031 buckets.
class AsyncObjectHandleRepository
    : public SynchronizedRepository<uint32_t, SNDObjectHandlePriv, 1, RuloHashMap> {
 public:
  AsyncObjectHandleRepository() : SynchronizedRepository(1031, -1) {}
};

class MTTChannelRepository : public SynchronizedRepository<uint32_t, MTTChannelData, 1> {
 public:
  MTTChannelRepository() : SynchronizedRepository(8, -1) {}
  int32_t SetMTTChannelVolumeArray(uint32_t channel, const _tdstMTTrackVolume& volumes) {
    return InvokeSetter<const _tdstMTTrackVolume&>(MTTChannelData::SetMTTChannelVolumeArray, channel,
                                                   volumes);
  }
};

class ClientBufferRepository : public SynchronizedRepository<void*, ClientBuffer, 0> {
 public:
  ClientBufferRepository() : SynchronizedRepository(6, 0) {}
  int32_t SetPos(void* buffer, float seconds) { return InvokeSetter(ClientBuffer::SetPos, buffer, seconds); }
};

class QueuedBufferRepository : public SynchronizedRepository<void*, QueuedBuffer, 0> {
 public:
  QueuedBufferRepository() : SynchronizedRepository(2, 0) {}
};

// The engine-wide repositories and words, created on first use (CDynamicSingleton) and destroyed by
// the sound engine's shutdown, the repositories in reverse order.
class RuloRepository {
 public:
  SoundRequestRepository m_SoundRequests;
  ObjectTypeRepository m_ObjectTypes;
  GameObjectRepository m_GameObjects;
  VolumeLineRepository m_VolumeLines;
  AsyncObjectHandleRepository m_AsyncObjectHandles;
  MTTChannelRepository m_MTTChannels;
  ClientBufferRepository m_ClientBuffers;
  QueuedBufferRepository m_QueuedBuffers;
  int32_t m_lEngineSettings = 1;
  // Whether the output renders mono, stereo and surround.
  int32_t m_lAudioModeMonoSupported = 0;
  int32_t m_lAudioModeStereoSupported = 0;
  int32_t m_lAudioModeSurroundSupported = 0;
  int32_t m_lCurrentGlobalEffectId = -1;
  std::atomic<int32_t> m_lPendingSoundRequests{0};
  int32_t m_lProjectLocalised = 0;
  int32_t m_lProjectInitialised = 0;
  int32_t m_lProjectLoadingMode = -1;
  int32_t m_lAtomicLoadingPolicy = 1;
  int32_t m_lStackingViolationWarned = 0;
};

}  // namespace Rulo
