/*
 * Holds the field-level accessors of the sound engine's records and the repository calls built on
 * them. A repository creates an entry under a fresh handle or a pointer pair, then reaches its
 * data by passing one of the static accessors to InvokeSetter or InvokeGetter with that key. The
 * accessors themselves always return 0, so a nonzero result comes from the lookup layer.
 */
#include "sound/engine/SoundRequestRepository.h"

namespace Rulo {

int32_t SoundRequest::SetPos(SoundRequest& request, float seconds) {
  request.position = seconds;
  return 0;
}

int32_t SoundRequest::SetLength(SoundRequest& request, float seconds) {
  request.length = seconds;
  return 0;
}

int32_t SoundRequest::GetPos(const SoundRequest& request, float& seconds) {
  // A stored -3 is reported as -1; other values pass through unchanged.
  seconds = request.position == -3.0f ? -1.0f : request.position;
  return 0;
}

int32_t ObjectTypeData::IncOrDecRequestCount(ObjectTypeData& data, int32_t increment) {
  // Only zero or nonzero matters: 5 and -1 both add one, 0 takes one away.
  data.requestCount += increment != 0 ? 1 : -1;
  return 0;
}

int32_t ObjectTypeData::SetVolumes(ObjectTypeData& data, const Tuple<float, float>& volumes) {
  data.firstVolume = volumes.first;
  data.secondVolume = volumes.second;
  return 0;
}

int32_t ObjectTypeData::SetLastEventId(ObjectTypeData& data, uint32_t eventId) {
  data.lastEventId = eventId;
  return 0;
}

int32_t GameObjectData::IncOrDecRequestCount(GameObjectData& data, int32_t increment) {
  data.requestCount += increment != 0 ? 1 : -1;
  return 0;
}

int32_t GameObjectData::SetVolumes(GameObjectData& data, const Tuple<float, float>& volumes) {
  data.firstVolume = volumes.first;
  data.secondVolume = volumes.second;
  return 0;
}

int32_t VolumeLineData::SetVolume(VolumeLineData& data, float volume) {
  data.volume = volume;
  return 0;
}

int32_t VolumeLineData::GetVolume(const VolumeLineData& data, float& volume) {
  volume = data.volume;
  return 0;
}

int32_t MTTChannelData::SetMTTChannelVolumeArray(MTTChannelData& data, const _tdstMTTrackVolume& volumes) {
  data.volumes = volumes;
  return 0;
}

int32_t ClientBuffer::SetPos(ClientBuffer& buffer, float seconds) {
  buffer.position = seconds;
  return 0;
}

int32_t SoundRequestRepository::CreateRequestHandle() {
  const int32_t handle = NextHandle();
  CreateEntry(handle);
  return handle;
}

int32_t SoundRequestRepository::GetPos(int32_t id, float& seconds) const {
  const int32_t result = InvokeGetter(SoundRequest::GetPos, id, seconds);
  if (result != 0) {
    const int32_t last = LastHandle();
    // Tested apart because -1 as unsigned is the largest value, and every id would then compare as
    // issued.
    if (last == -1) {
      seconds = -1.0f;
    } else {
      // Tells an id within the issued range from one beyond it: with last = 7, id 5 gives -2 and
      // id 9 gives -1. The failing result is still returned.
      seconds = static_cast<uint32_t>(id) <= static_cast<uint32_t>(last) ? -2.0f : -1.0f;
    }
  }
  return result;
}

uintptr_t ObjectTypeRepository::CreateObjectType() {
  // Going through uint32_t keeps a negative handle from sign-extending when uintptr_t is wider.
  const uintptr_t handle = static_cast<uint32_t>(NextHandle());
  CreateEntry(handle);
  return handle;
}

int32_t GameObjectRepository::RegisterGameObject(void* objectType, void* gameObject, int32_t countRequest) {
  const Tuple<void*, void*> key = MakeTuple(objectType, gameObject);
  CreateEntry(key);
  return countRequest != 0 ? InvokeSetter(GameObjectData::IncOrDecRequestCount, key, 1) : 0;
}

int32_t GameObjectRepository::UnregisterGameObject(void* objectType, void* gameObject, int32_t countRequest) {
  const Tuple<void*, void*> key = MakeTuple(objectType, gameObject);
  // The count drops before the entry is deleted, while the key can still be found; the delete's
  // outcome is not reported.
  const int32_t result = countRequest != 0 ? InvokeSetter(GameObjectData::IncOrDecRequestCount, key, 0) : 0;
  DeleteEntry(key);
  return result;
}

uintptr_t VolumeLineRepository::CreateVolumeLine() {
  const uintptr_t handle = static_cast<uint32_t>(NextHandle());
  CreateEntry(handle);
  return handle;
}

int32_t VolumeLineRepository::SetVolume(uintptr_t line, float volume) {
  if (line == 0) return 0;
  return InvokeSetter(VolumeLineData::SetVolume, line, volume);
}

int32_t VolumeLineRepository::GetVolume(uintptr_t line, float& volume) const {
  if (line == 0) {
    volume = 0.0f;
    return 0;
  }
  return InvokeGetter(VolumeLineData::GetVolume, line, volume);
}

}  // namespace Rulo
