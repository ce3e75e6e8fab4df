// Audio objects: one record of a fixed pool of 256 for every sound event the manager plays or holds
// back, tying the event id, its game object, its audio type and the sound engine's request id to the
// global id callers name it by. Global ids run 1, 2, 3 ... for the whole run and never repeat.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
class CStream;

enum eAudioObject_Status : int32_t {
  eAudioObject_Free = 0,
  eAudioObject_Playing = 1,
  eAudioObject_Paused = 2,
  eAudioObject_Stopped = 4,
  eAudioObject_Pending = 5,
  eAudioObject_Dropped = 6,
};

constexpr uint32_t K_SoundEventId_None = 0xFFFFFFFFu;
constexpr int32_t K_SoundRequestId_None = -1;

class CAudioObject {
 public:
  CAudioObject() { Reset(); }
  void Reset();
  void SimpleFill(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object, int32_t requestId,
                  int32_t source, int32_t streamIndex, int32_t poolIndex, int32_t globalId,
                  eAudioObject_Status status);

  eAudioObject_Status GetStatus() const { return m_eStatus; }
  void SetStatus(eAudioObject_Status status) { m_eStatus = status; }
  uint32_t GetSoundEditorId() const { return m_uiSoundEditorId; }
  const OBJ_tdst_GameObject_* GetGameObject() const { return m_pGameObject; }
  int32_t GetAudioType() const { return m_eAudioType; }
  int32_t GetSoundRequestId() const { return m_iSoundRequestId; }
  void SetSoundRequestId(int32_t id) { m_iSoundRequestId = id; }
  int32_t GetSource() const { return m_eSource; }
  void SetSource(int32_t source) { m_eSource = source; }
  int32_t GetStreamIndex() const { return m_iStreamIndex; }
  int32_t GetPoolIndex() const { return m_iPoolIndex; }
  int32_t GetGlobalId() const { return m_iGlobalId; }
  void ForceGlobalId(int32_t id) { m_iGlobalId = id; }
  int32_t IsSharingStream() const { return m_iSharingStream; }
  void SetSharingStreamStatus(int32_t sharing) { m_iSharingStream = sharing; }

 private:
  eAudioObject_Status m_eStatus;
  uint32_t m_uiSoundEditorId;
  const OBJ_tdst_GameObject_* m_pGameObject;
  int32_t m_eAudioType;
  int32_t m_iSoundRequestId;
  int32_t m_eSource;
  int32_t m_iStreamIndex;
  int32_t m_iPoolIndex;
  int32_t m_iGlobalId;
  int32_t m_iSharingStream;
};

class CAudioObjectManager {
 public:
  static constexpr int32_t kPoolSize = 256;

  static void CreateInstance();
  static void DeleteInstance();
  static bool IsCreated() { return ms_bCreated; }
  static void ResetPool();
  static int32_t FindFreeObjectIndex();
  // Null when the pool is full. A non-null game object is marked as having sounds (engine hook).
  // A stream slot given is linked to the new object.
  static CAudioObject* AddActiveObject(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                       int32_t requestId, int32_t source, CStream* stream = nullptr);
  static CAudioObject* AddPendingObject(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                        int32_t source, int32_t streamIndex);
  static void ActivatePendingObject(CAudioObject* object, CStream* stream, int32_t requestId);
  static void RemoveSimpleObject(CAudioObject* object);
  // Frees every record whose request no longer plays, except pending and paused ones.
  static void Update();
  static CAudioObject* FindObjectWithGlobalId(int32_t globalId);
  static CAudioObject* FindObjectOfMasterType(int32_t masterType, eAudioObject_Status status, int32_t after);
  static void SetStatusAll(eAudioObject_Status status);
  static void SetStatusOfAllInGameObject(const OBJ_tdst_GameObject_* object, eAudioObject_Status status);
  static void SetStatusOfAllInType(int32_t masterType, eAudioObject_Status status);

  static CAudioObject* GetObject(int32_t index) {
    return index >= 0 && index < kPoolSize ? &ms_AudioObjectPool[index] : nullptr;
  }
  static int32_t GetObjectCount() { return ms_iObjectCount; }
  static int32_t GetObjectCountByType(int32_t type) {
    return type >= 0 && type < 32 ? ms_iObjectCountByType[type] : 0;
  }
  static int32_t GetLastGlobalId() { return ms_iNewObjectId; }

 private:
  static CAudioObject* Take(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                            int32_t requestId, int32_t source, int32_t streamIndex,
                            eAudioObject_Status status);

  static bool ms_bCreated;
  static CAudioObject ms_AudioObjectPool[kPoolSize];
  static int32_t ms_iObjectCount;
  static int32_t ms_iObjectCountByType[32];
  static int32_t ms_iNewObjectId;
};
