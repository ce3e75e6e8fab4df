// Wave markers (see WaveMarkers.h).
#include "sound/engine/play/WaveMarkers.h"

#include <cstring>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/sndCString.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndparam.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Turns a voice's play position into marker occurrences. A query through RetrieveWaveMarkerList
// fetches the resource's table view, GetWaveMarkerOccurenceList compares the new position with the
// one remembered in the voice, and RetrieveWaveMarkersInsideTimeInterval hands the markers between
// the two to the installed sink. Positions are kept in 16.16 seconds, while marker times are
// floats read from the big-endian image.
SND_tdfnWaveMarkerSink g_pfnSink = nullptr;

constexpr int32_t kEndOfSound = 0x70000000;  // 28,672 s in 16.16
void* const kNoKey = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

float FloatAt(const uint8_t* data, uint32_t offset) {
  const uint32_t bits = Rulo::ReadBE32(data, offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

void SND_SetWaveMarkerSink(SND_tdfnWaveMarkerSink sink) { g_pfnSink = sink; }
SND_tdfnWaveMarkerSink SND_GetWaveMarkerSink() { return g_pfnSink; }

// No range check here: i must be below ulNbMarkers, whose entries SND_GetWaveMarkerList has
// checked against the data size.
float _tdstWaveMarkerList::Time(uint32_t i) const { return FloatAt(data, ulTableOffset + i * 8 + 4); }

const char* _tdstWaveMarkerList::Name(uint32_t i) const {
  const uint32_t offset = Rulo::ReadBE32(data, ulTableOffset + i * 8);
  if (offset >= ulDataSize) return nullptr;
  // The terminator must also lie inside the data, otherwise a reader of the name would run past
  // the image.
  const void* end = std::memchr(data + offset, 0, ulDataSize - offset);
  return end != nullptr ? reinterpret_cast<const char*>(data + offset) : nullptr;
}

_tdstWaveMarkerList SND_GetWaveMarkerList(const _tdstBlockResourceMem* res) {
  _tdstWaveMarkerList list{nullptr, 0, 0, 0};
  if (res == nullptr) return list;
  const uint32_t type = SndRes::Type(res);
  uint32_t countAt;
  if (type == SND_C_RES_SAMPLE) {
    countAt = 104;
  } else if (type == SND_C_RES_MULTITRACK) {
    countAt = 84;
  } else {
    return list;
  }
  // The sum below is taken in 64 bits because a count of 0x20000000 times 8 would wrap to 0 in 32
  // bits and pass. With a table at 200, 3 markers need at least 224 bytes of data.
  const uint32_t count = SndRes::Word(res, countAt);
  const uint32_t table = SndRes::Word(res, countAt + 4);
  const uint32_t size = SndRes::DataSize(res);
  // The console turned the offsets into pointers unchecked; a table outside the data holds no marker.
  if (count == 0 || uint64_t{table} + uint64_t{count} * 8 > size) return list;
  return {SndRes::Data(res), size, table, count};
}

WaveMarkerVoice::WaveMarkerVoice(const Rulo::ObjectHandle<_tdstBlockResourceMem>& res)
    : m_ulNbWaveMarkers(0), m_hMarkerResource(res) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* r = res.GetNativePtr();
  if (r == nullptr) return;
  const uint32_t type = SndRes::Type(r);
  if (type == SND_C_RES_THEME) {
    // Lets a theme's queries past the zero test in RetrieveWaveMarkerList, although
    // SND_GetWaveMarkerList gives an empty list for this type.
    m_ulNbWaveMarkers = 1;
  } else {
    m_ulNbWaveMarkers = SND_GetWaveMarkerList(r).ulNbMarkers;
  }
}

_tdstWaveMarkerList WaveMarkerVoice::RetrieveWaveMarkerListFromResource() const {
  Rulo::DataLockGuard guard;
  return SND_GetWaveMarkerList(m_hMarkerResource.GetNativePtr());
}

void WaveMarkerVoice::RetrieveWaveMarkerList(float time, void* objectType, const CWaveMarkerParams& params) {
  if (m_ulNbWaveMarkers == 0) return;
  if (objectType == kNoKey) {
    // The null list makes the call return at once, so the remembered position does not move.
    GetWaveMarkerOccurenceList(time, params, nullptr);
    return;
  }
  // The list views the resource's image, which the voice's handle keeps loaded.
  const _tdstWaveMarkerList list = RetrieveWaveMarkerListFromResource();
  GetWaveMarkerOccurenceList(time, params, &list);
}

int32_t WaveMarkerVoice::GetWaveMarkerOccurenceList(float time, const CWaveMarkerParams& params,
                                                    const _tdstWaveMarkerList* list) {
  if (m_ulNbWaveMarkers == 0 || list == nullptr || list->ulNbMarkers == 0 || list->data == nullptr) return 1;
  // A time of -1 rewinds the memory to the start without reporting; -2 means the sound ended and
  // reports everything left.
  if (time == -1.0f) {
    m_rLastPosition = 0;
    return 1;
  }
  const bool ended = time == -2.0f;
  const int32_t now = ended ? kEndOfSound : SND_fn_rConvertFloatTimeToRealTime(time);
  const int32_t last = m_rLastPosition;
  // Stored before any outcome is known, so a query that returns 0 still moves the position. After
  // an end it stays at kEndOfSound until a -1 query, so a normal time then counts as going back.
  m_rLastPosition = now;
  if (now >= last) return RetrieveWaveMarkersInsideTimeInterval(*list, last, now, ended ? 1 : 4, params) != 0 ? 1 : 0;
  bool loops;
  int32_t loopStart = 0;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = m_hMarkerResource.GetNativePtr();
    loops = SND_IsLoopingResource(res);
    if (loops && SndRes::Type(res) == SND_C_RES_SAMPLE) {
      const uint32_t rate = SndRes::Rate(res);
      const uint32_t attack = SndRes::Word(res, SndRes::Sample::kAttackLength);
      // Widened before the shift, since an attack above 65535 would overflow 32 bits. An attack of
      // 24000 at rate 48000 gives 32768, or 0.5 s.
      if (rate != 0) loopStart = static_cast<int32_t>((static_cast<uint64_t>(attack) << 16) / rate);
    }
  }
  if (!loops) return 0;
  // A wrap is reported in two parts: with last at 3.0 s, now at 0.7 s and the loop start at 0.5 s,
  // first 3.0 to the end, then 0.5 to 0.7.
  if (RetrieveWaveMarkersInsideTimeInterval(*list, last, kEndOfSound, 1, params) == 0) return 0;
  if (now > loopStart && RetrieveWaveMarkersInsideTimeInterval(*list, loopStart, now, 4, params) == 0) return 0;
  return 1;
}

int32_t WaveMarkerVoice::RetrieveWaveMarkersInsideTimeInterval(const _tdstWaveMarkerList& list, int32_t start,
                                                               int32_t end, int32_t state,
                                                               const CWaveMarkerParams& params) const {
  if (params.pvSubjectKey == kNoKey) return 0;
  const float low = static_cast<float>(start) / 65536.0f;
  const float high = static_cast<float>(end) / 65536.0f;
  int32_t valid = 0;
  const CInterval interval(low, high, static_cast<tdeIntervalState>(state), valid);
  if (valid == 0) return 0;
  bool inside = false;
  for (uint32_t i = 0; i < list.ulNbMarkers; ++i) {
    const float t = list.Time(i);
    if (!interval.IsInside(t)) {
      // Relies on the table being in ascending time order: the first marker outside after one
      // inside ends the search.
      if (inside) break;
      continue;
    }
    inside = true;
    // Measured from the interval's end, not from this marker: for an interval ending at 2.0 s, a
    // next marker at 2.25 s gives 0.25. It is negative when the next marker lies before that end,
    // and -1 for the last marker.
    const float next = i + 1 < list.ulNbMarkers ? list.Time(i + 1) - high : -1.0f;
    if (g_pfnSink != nullptr)
      g_pfnSink(params.pvSubjectKey, list.Name(i), params.pvGameObject, params.pvUserData, t, high - t, next, i);
  }
  return 1;
}
