/*
 * Hands out a fixed pool of stream slots to sounds and takes them back in two steps. RequestStream
 * returns a free slot, or tries to start the release of an occupied one and returns null. A slot
 * being released goes to state 2 and its sound is told to stop, but it stays occupied until
 * UnlinkStreamFromAudioObject clears it. Linking and unlinking also keep the counts per source,
 * which FindFreeStream reads to hold source 1 to its limit. Pool and counts are static and need no
 * instance.
 */
#include "engine/audio/StreamServer.h"

#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioObject.h"

CStreamServer* CStreamServer::ms_pInstance = nullptr;
CStream CStreamServer::ms_StreamPool[kStreamCount];
int32_t CStreamServer::ms_iStreamCountByType[2] = {};

bool CStream::LinkAudioObject(CAudioObject* object, int32_t source) {
  if (object == nullptr) return false;
  m_pAudioObject = object;
  m_eSource = source;
  m_iState = 1;
  return true;
}

// The pool index is kept, since ForceReleaseOfStream finds the slot by it.
void CStream::Clear() {
  m_pAudioObject = nullptr;
  m_eSource = eSource_Unknown;
  m_iState = 0;
}

// Resets the pool even when the instance already exists, so a repeated call drops the links.
void CStreamServer::CreateInstance() {
  if (ms_pInstance == nullptr) ms_pInstance = new CStreamServer;
  ResetPool();
}

void CStreamServer::DeleteInstance() {
  delete ms_pInstance;
  ms_pInstance = nullptr;
  ResetPool();
}

void CStreamServer::ResetPool() {
  for (int32_t i = 0; i < kStreamCount; ++i) {
    ms_StreamPool[i].Clear();
    ms_StreamPool[i].SetPoolIndex(i);
  }
  ms_iStreamCountByType[0] = ms_iStreamCountByType[1] = 0;
}

CStream* CStreamServer::GetStream(int32_t index) {
  return index >= 0 && index < kStreamCount ? &ms_StreamPool[index] : nullptr;
}

CStream* CStreamServer::GetPausedStream(int32_t masterType) {
  for (CStream& stream : ms_StreamPool) {
    CAudioObject* object = stream.GetAudioObject();
    if (object != nullptr && object->GetStatus() == eAudioObject_Paused &&
        CAudioInfo::GetAudioType_MasterType(object->GetAudioType()) == masterType) {
      object->SetSharingStreamStatus(1);
      return &stream;
    }
  }
  return nullptr;
}

void CStreamServer::LinkStreamToAudioObject(int32_t index, CAudioObject* object, int32_t source) {
  CStream* stream = GetStream(index);
  if (stream == nullptr) return;
  // Has to come before the link sets the object: a slot already occupied is not counted again.
  if (stream->GetAudioObject() == nullptr && (source == 0 || source == 1)) ++ms_iStreamCountByType[source];
  stream->LinkAudioObject(object, source);
}

void CStreamServer::UnlinkStreamFromAudioObject(int32_t index) {
  CStream* stream = GetStream(index);
  if (stream == nullptr || stream->GetAudioObject() == nullptr) return;
  // Read before Clear, which sets the source to unknown.
  const int32_t source = stream->GetSource();
  if ((source == 0 || source == 1) && ms_iStreamCountByType[source] > 0) --ms_iStreamCountByType[source];
  stream->Clear();
}

CStream* CStreamServer::FindFreeStream(int32_t source) {
  // With 4 slots on source 1 the answer is null even if the other 12 are free.
  if (source == eSource_Stream && ms_iStreamCountByType[1] >= kMaxStreamedSlots) return nullptr;
  for (CStream& stream : ms_StreamPool)
    if (stream.GetAudioObject() == nullptr) return &stream;
  return nullptr;
}

bool CStreamServer::FindAndReleaseFadingOutStream(int32_t source) {
  for (CStream& stream : ms_StreamPool) {
    CAudioObject* object = stream.GetAudioObject();
    // State 2 is passed over, so a request repeated during a release does not stop the same sound
    // again.
    if (object != nullptr && stream.GetSource() == source && object->GetStatus() == eAudioObject_Stopped &&
        stream.GetState() != 2) {
      ForceReleaseOfStream(stream.GetPoolIndex());
      return true;
    }
  }
  return false;
}

bool CStreamServer::FindAndReleaseLowerPriorityStream(int32_t type, int32_t source) {
  const int32_t priority = CAudioInfo::GetAudioType_Priority(type);
  for (CStream& stream : ms_StreamPool) {
    CAudioObject* object = stream.GetAudioObject();
    if (object == nullptr || stream.GetSource() != source || stream.GetState() == 2) continue;
    // Takes the first match in pool order, not the lowest priority. Priority 2 displaces 1 but not
    // another 2; priority 3 displaces any, another 3 included.
    if (priority == 3 || CAudioInfo::GetAudioType_Priority(object->GetAudioType()) < priority) {
      ForceReleaseOfStream(stream.GetPoolIndex());
      return true;
    }
  }
  return false;
}

CStream* CStreamServer::RequestStream(int32_t type, int32_t source) {
  if (CStream* stream = FindFreeStream(source)) return stream;
  // The result is null even when a release has begun: the caller has to ask again once the slot is
  // unlinked.
  if (!FindAndReleaseFadingOutStream(source)) FindAndReleaseLowerPriorityStream(type, source);
  return nullptr;
}

void CStreamServer::ForceReleaseOfStream(int32_t index) {
  CStream* stream = GetStream(index);
  if (stream == nullptr) return;
  stream->SetState(2);
  CAudioManager::StopEvent(stream->GetAudioObject(), 0.5f);
}

void CStreamServer::Update(float dt) {
  m_fTimer += dt;
  if (m_fTimer > 1.0f) m_fTimer = 0.0f;
}
