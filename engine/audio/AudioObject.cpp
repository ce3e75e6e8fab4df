/*
 * Hands out records for sounds from a fixed static pool and takes them back when the sounds end.
 * Take fills a free slot for both kinds of record: an active one already has its sound request,
 * while a pending one waits without it until ActivatePendingObject supplies it. Update polls the
 * sound engine and returns finished records through RemoveSimpleObject, which also unlinks the
 * stream and keeps the counts right. A record pointer stays valid memory after removal but may
 * then describe another sound, so the global id is the way to refer to one sound over time.
 */
#include "engine/audio/AudioObject.h"

#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/RuloInterface.h"
#include "engine/audio/StreamServer.h"

void CAudioObject::Reset() {
  SimpleFill(K_SoundEventId_None, 0, nullptr, K_SoundRequestId_None, 2, -1, -1, -1, eAudioObject_Free);
  // SimpleFill leaves the sharing flag alone, so it is cleared separately.
  m_iSharingStream = 0;
}

void CAudioObject::SimpleFill(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                              int32_t requestId, int32_t source, int32_t streamIndex, int32_t poolIndex,
                              int32_t globalId, eAudioObject_Status status) {
  m_eStatus = status;
  m_uiSoundEditorId = eventId;
  m_pGameObject = object;
  m_eAudioType = type;
  m_iSoundRequestId = requestId;
  m_eSource = source;
  m_iStreamIndex = streamIndex;
  m_iPoolIndex = poolIndex;
  m_iGlobalId = globalId;
}

bool CAudioObjectManager::ms_bCreated = false;
CAudioObject CAudioObjectManager::ms_AudioObjectPool[kPoolSize];
int32_t CAudioObjectManager::ms_iObjectCount = 0;
int32_t CAudioObjectManager::ms_iObjectCountByType[32] = {};
int32_t CAudioObjectManager::ms_iNewObjectId = 0;

void CAudioObjectManager::CreateInstance() {
  ms_bCreated = true;
  ResetPool();
}

void CAudioObjectManager::DeleteInstance() {
  ResetPool();
  ms_bCreated = false;
}

// Clears the records and counts without unlinking streams or stopping requests. The id counter is
// left running, so ids given out before a reset are not handed out again right after it.
void CAudioObjectManager::ResetPool() {
  for (CAudioObject& object : ms_AudioObjectPool) object.Reset();
  ms_iObjectCount = 0;
  for (int32_t& count : ms_iObjectCountByType) count = 0;
}

int32_t CAudioObjectManager::FindFreeObjectIndex() {
  for (int32_t i = 0; i < kPoolSize; ++i)
    if (ms_AudioObjectPool[i].GetStatus() == eAudioObject_Free) return i;
  return -1;
}

CAudioObject* CAudioObjectManager::Take(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                        int32_t requestId, int32_t source, int32_t streamIndex,
                                        eAudioObject_Status status) {
  const int32_t index = FindFreeObjectIndex();
  if (index < 0) return nullptr;
  CAudioObject& record = ms_AudioObjectPool[index];
  // The id is incremented before use, so the first record gets 1, clear of the -1 that marks a
  // free record.
  record.SimpleFill(eventId, type, object, requestId, source, streamIndex, index, ++ms_iNewObjectId, status);
  record.SetSharingStreamStatus(0);
  ++ms_iObjectCount;
  // A type outside 0..31 is counted in the total only; RemoveSimpleObject applies the same test,
  // which keeps both counts in step.
  if (type >= 0 && type < 32) ++ms_iObjectCountByType[type];
  if (object != nullptr && AudioHooks().pfn_MarkObjectHasSounds != nullptr)
    AudioHooks().pfn_MarkObjectHasSounds(object);
  return &record;
}

CAudioObject* CAudioObjectManager::AddActiveObject(uint32_t eventId, int32_t type,
                                                   const OBJ_tdst_GameObject_* object, int32_t requestId,
                                                   int32_t source, CStream* stream) {
  CAudioObject* record = Take(eventId, type, object, requestId, source,
                              stream != nullptr ? stream->GetPoolIndex() : -1, eAudioObject_Playing);
  // With the pool full there is no record to link, so the stream stays unlinked and the caller
  // gets null.
  if (record != nullptr && stream != nullptr)
    CStreamServer::LinkStreamToAudioObject(stream->GetPoolIndex(), record, source);
  return record;
}

// The stream index is only noted in the record; the stream itself is not linked until activation.
CAudioObject* CAudioObjectManager::AddPendingObject(uint32_t eventId, int32_t type,
                                                    const OBJ_tdst_GameObject_* object, int32_t source,
                                                    int32_t streamIndex) {
  return Take(eventId, type, object, K_SoundRequestId_None, source, streamIndex, eAudioObject_Pending);
}

// Turns a waiting record into a playing one in place. Its pool index and global id are kept, so an
// id handed out while it was pending still finds it, and the counts stay as they are because Take
// has already counted it. Without a stream, the stream index noted earlier remains.
void CAudioObjectManager::ActivatePendingObject(CAudioObject* object, CStream* stream, int32_t requestId) {
  if (object == nullptr) return;
  object->SetStatus(eAudioObject_Playing);
  object->SetSoundRequestId(requestId);
  object->SetSharingStreamStatus(0);
  if (stream != nullptr) {
    object->SimpleFill(object->GetSoundEditorId(), object->GetAudioType(), object->GetGameObject(), requestId,
                       object->GetSource(), stream->GetPoolIndex(), object->GetPoolIndex(),
                       object->GetGlobalId(), eAudioObject_Playing);
    CStreamServer::LinkStreamToAudioObject(stream->GetPoolIndex(), object, object->GetSource());
  }
}

void CAudioObjectManager::RemoveSimpleObject(CAudioObject* object) {
  // Removing a free record again would lower the counts twice.
  if (object == nullptr || object->GetStatus() == eAudioObject_Free) return;
  if (object->GetStreamIndex() != -1) {
    CStream* stream = CStreamServer::GetStream(object->GetStreamIndex());
    // A record can carry the index of a stream that is linked to another record, as a pending one
    // may; unlinking is done only when the stream points back to this one.
    if (stream != nullptr && stream->GetAudioObject() == object)
      CStreamServer::UnlinkStreamFromAudioObject(object->GetStreamIndex());
  }
  --ms_iObjectCount;
  // The type has to be read before Reset, which sets it to 0.
  const int32_t type = object->GetAudioType();
  if (type >= 0 && type < 32) --ms_iObjectCountByType[type];
  object->Reset();
}

void CAudioObjectManager::Update() {
  for (CAudioObject& object : ms_AudioObjectPool) {
    const eAudioObject_Status status = object.GetStatus();
    // Pending records have no request to ask about, and paused ones must keep their record until
    // they are resumed or removed, whatever the engine reports.
    if (status == eAudioObject_Free || status == eAudioObject_Pending || status == eAudioObject_Paused)
      continue;
    if (!CRuloInterface::IsSoundRequestPlaying(object.GetSoundRequestId())) RemoveSimpleObject(&object);
  }
}

CAudioObject* CAudioObjectManager::FindObjectWithGlobalId(int32_t globalId) {
  // Free records hold -1 as their global id, so without this test a search for -1 would return an
  // unused slot.
  if (globalId == -1) return nullptr;
  for (CAudioObject& object : ms_AudioObjectPool)
    if (object.GetGlobalId() == globalId) return &object;
  return nullptr;
}

// Searches from the slot following the given index, so a caller can walk through the matches: -1
// starts at slot 0, and passing the pool index of a match at slot 4 goes on from 5. A caller that
// removes the match must read its index first, as Reset sets that to -1.
CAudioObject* CAudioObjectManager::FindObjectOfMasterType(int32_t masterType, eAudioObject_Status status,
                                                          int32_t after) {
  for (int32_t i = after + 1 < 0 ? 0 : after + 1; i < kPoolSize; ++i) {
    CAudioObject& object = ms_AudioObjectPool[i];
    if (object.GetStatus() == status &&
        CAudioInfo::GetAudioType_MasterType(object.GetAudioType()) == masterType)
      return &object;
  }
  return nullptr;
}

namespace {
// Keeps the group changes below off free records, which would otherwise leave the pool uncounted,
// and off pending ones, which would look started without having a request.
bool Live(const CAudioObject& object) {
  return object.GetStatus() != eAudioObject_Free && object.GetStatus() != eAudioObject_Pending;
}
}  // namespace

// Changes only the records and sends nothing to the sound engine. Setting the free status this way
// would bypass the counts and the stream unlinking in RemoveSimpleObject.
void CAudioObjectManager::SetStatusAll(eAudioObject_Status status) {
  for (CAudioObject& object : ms_AudioObjectPool)
    if (Live(object)) object.SetStatus(status);
}

void CAudioObjectManager::SetStatusOfAllInGameObject(const OBJ_tdst_GameObject_* object,
                                                     eAudioObject_Status status) {
  // A null object matches the records that were started without a game object.
  for (CAudioObject& record : ms_AudioObjectPool)
    if (Live(record) && record.GetGameObject() == object) record.SetStatus(status);
}

// Takes a master type, while records store the finer audio type, so each one is mapped before
// comparing.
void CAudioObjectManager::SetStatusOfAllInType(int32_t masterType, eAudioObject_Status status) {
  for (CAudioObject& record : ms_AudioObjectPool)
    if (Live(record) && CAudioInfo::GetAudioType_MasterType(record.GetAudioType()) == masterType)
      record.SetStatus(status);
}
