// Fades, the volumes of object types and game objects, the object types themselves, the listener and
// the engine settings.
#include <cstring>
#include <new>

#include "platform/host/bytes.h"
#include "sound/engine/CPosSpeedCallbackObject.h"
#include "sound/engine/FlyweightManager.h"
#include "sound/engine/MTTPosCallbackObject.h"
#include "sound/engine/MicroManager.h"
#include "sound/engine/MultilayerCallbackObject.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/SwitchCallbackObject.h"
#include "sound/engine/api/sndmtt.h"
#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/output/SndOutputTypes.h"

namespace Rulo {
namespace Private {

int32_t ToFixed(float value) {
  const double scaled = static_cast<double>(value) * 65536.0;
  // Only NaN differs from itself; it becomes 0.
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483647.0) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0) return static_cast<int32_t>(0x80000000u);
  return static_cast<int32_t>(scaled);
}

// ---- FadeRecord ------------------------------------------------------------------------------------

void FadeRecord::End() {
  // Puts the record at rest on its target: no timer, no duration, linear type, no direction.
  // StartTo compares against these values, so a request for the resting target with no time and
  // the linear type is recognised as already met.
  if (timer != kNoTimer) SND_fn_vDestroyTimer(timer);
  timer = kNoTimer;
  duration = 0;
  type = SND_eFadeLinear;
  start = target;
  direction = 0;
}

// Reading the level also closes the fade: once the time is up, the timer is given back through
// End. Elapsed time and duration share the 16.16 seconds unit. Half a second into a two-second
// fade compares 32768 with 131072 and interpolates.
int32_t FadeRecord::Evaluate() {
  if (timer == kNoTimer) return target;
  const int32_t elapsed = SND_fn_rGetCurrentTime(timer);
  if (elapsed < duration)
    return fn_rGetVolFadeAttenuationFromTo(SND_fn_rDivRealRealSnd(elapsed, duration), type, start, target);
  End();
  return target;
}

void FadeRecord::StartTo(int32_t newTarget, float seconds, _SND_tdeFadeType newType, bool keepRemaining) {
  const int32_t d = ToFixed(seconds);
  // An identical request leaves a running fade alone instead of restarting it from the level
  // reached.
  if (target == newTarget && duration == d && type == newType) return;
  // Whatever truncates to no time is immediate: a timer-less fade would never reach its target.
  if (d <= 0) {
    target = newTarget;
    End();
    return;
  }
  const bool wasRunning = timer != kNoTimer;
  // Direction and elapsed time are saved first, because Evaluate may call End, which clears the
  // direction and destroys the timer.
  const int32_t previousDirection = direction;
  const int32_t elapsed = wasRunning ? SND_fn_rGetCurrentTime(timer) : 0;
  // The new fade begins at the level reached now, so there is no jump. This must run before
  // target, type and duration are overwritten, as Evaluate interpolates with the old ones.
  start = Evaluate();
  const bool stillRunning = timer != kNoTimer;
  target = newTarget;
  type = newType;
  // 1 stands for rising, 2 for falling, 0 for level.
  direction = start > newTarget ? 2 : (start < newTarget ? 1 : 0);
  duration = d;
  // A fade that goes on in the same direction may count the time already spent. With 1 s elapsed,
  // a new 3 s request gives 196608 - 65536 = 131072, so 2 s remain. If the old fade ran out during
  // Evaluate, or the direction turned, the full duration applies.
  if (keepRemaining && wasRunning && stillRunning && direction == previousDirection) {
    const int32_t remaining = d - elapsed;
    duration = remaining > 0 ? remaining : 0;
  }
  // A live timer is reused from zero; creating another would lose the old handle.
  if (timer != kNoTimer) {
    SND_fn_vResetTimer(timer);
  } else {
    timer = SND_fn_hCreateTimer();
  }
  // With no time left, or no timer to measure it, the record goes straight to its target.
  if (duration == 0 || timer == kNoTimer) End();
}

// ---- FadingVolume ----------------------------------------------------------------------------------

void FadingVolume::EndFade() {
  if (timer != kNoTimer) SND_fn_vDestroyTimer(timer);
  timer = kNoTimer;
  duration = 0;
  type = SND_eFadeLinear;
  start = target;
}

// The target never needs the clock. Asking for the current value may end a finished fade, so this
// changes state although it looks like a read.
int32_t FadingVolume::Compute(_SND_tdeVolumeValueType which) {
  if (which == SND_eTargetVolume || timer == kNoTimer) return target;
  const int32_t elapsed = SND_fn_rGetCurrentTime(timer);
  if (elapsed < duration)
    return fn_rGetVolFadeAttenuationFromTo(SND_fn_rDivRealRealSnd(elapsed, duration), type, start, target);
  EndFade();
  return target;
}

// Slot 0 caches the current value, slot 1 the target. Until SetDirty is called the cached number
// is returned, so a running fade moves only when the caches are marked, as
// UdpateObjectAndTypeVolumes does for all records.
int32_t FadingVolume::Get(_SND_tdeVolumeValueType which) {
  const int32_t i = which == SND_eTargetVolume ? 1 : 0;
  if (dirty[i] != 0) {
    cached[i] = Compute(which);
    dirty[i] = 0;
  }
  return cached[i];
}

// Changes the fade state but not the cached values; callers must follow with SetDirty before they
// read the new volume through Get.
bool FadingVolume::Set(int32_t volume, float seconds, _SND_tdeFadeType newType) {
  const int32_t d = ToFixed(seconds);
  // Repeating the request of a running fade lets it continue. After the fade has ended, duration
  // is 0 again, so the same timed request no longer matches and goes through the full path.
  if (volume == target && d == duration && newType == type) return true;
  // Anything below 1/65536 s is immediate, negative durations included.
  if (d < 1) {
    target = volume;
    EndFade();
    return true;
  }
  // The starting level is the old target unless a fade is still under way; then it is the
  // interpolated level, computed here directly because Get might return a stale cache.
  int32_t from = target;
  if (timer != kNoTimer) {
    const int32_t elapsed = SND_fn_rGetCurrentTime(timer);
    if (elapsed < duration) {
      from = fn_rGetVolFadeAttenuationFromTo(SND_fn_rDivRealRealSnd(elapsed, duration), type, start, target);
    } else {
      EndFade();
    }
  }
  start = from;
  target = volume;
  type = newType;
  duration = d;
  if (timer != kNoTimer) {
    // The timer is kept and only restarted, so the new duration is measured from now.
    SND_fn_vResetTimer(timer);
    return true;
  }
  timer = SND_fn_hCreateTimer();
  if (timer != kNoTimer) return true;
  // No timer: at the target at once.
  duration = 0;
  start = target;
  return false;
}

// ---- ObjectVolume ----------------------------------------------------------------------------------

ObjectVolume::ObjectVolume(void* object, void* type) : m_pGameObject(object), m_pObjectType(type) {
  // Associations made before this record existed were not counted by
  // IncrementObjectVolumeContainerAssoRef, which skips objects without a record. The count is
  // therefore taken from the association list once, and kept up by increments and decrements
  // afterwards.
  m_lAssoCount = Asso::GetNbAssoObjectType(object, type);
  m_volume.dirty[0] = m_volume.dirty[1] = 0;
  if (RuloRepository* repository = Repository()) repository->m_GameObjects.RegisterGameObject(type, object, 0);
}

// Undoes the constructor's registration. It uses the record's own keys, so it also works after
// Unlink has cleared the owner.
ObjectVolume::~ObjectVolume() {
  if (RuloRepository* repository = Repository())
    repository->m_GameObjects.UnregisterGameObject(m_pObjectType, m_pGameObject, 0);
}

void ObjectVolume::SetVolume(int32_t volume, float duration, _SND_tdeFadeType type) {
  // A non-zero volume is worth keeping, so it withdraws an earlier permission to delete the
  // record.
  if (volume != 0) m_bDeletionEnabled = 0;
  m_volume.Set(volume, duration, type);
  // Must come before the two reads below, which would otherwise publish the cached values from
  // before the change.
  m_volume.SetDirty();
  const float current = static_cast<float>(m_volume.Get(SND_eCurrentVolume) / 65536.0);
  const float target = static_cast<float>(m_volume.Get(SND_eTargetVolume) / 65536.0);
  if (RuloRepository* repository = Repository())
    repository->m_GameObjects.SetVolumes(m_pObjectType, m_pGameObject, current, target);
}

// ---- CTypeObjectInfos ------------------------------------------------------------------------------

CTypeObjectInfos::CTypeObjectInfos(void* type) : m_pObjectType(type) {}

CTypeObjectInfos::~CTypeObjectInfos() {
  // Unlink moves m_pFirst on, which is what ends this loop. Association counts are not consulted:
  // the records go with their type. They were built by placement new, hence the explicit
  // destructor call before the memory is freed.
  while (m_pFirst != nullptr) {
    ObjectVolume* record = m_pFirst;
    Unlink(record);
    record->~ObjectVolume();
    RuloExt::Memory::Free(record, 4);
  }
}

// Same order as for an object: change, mark dirty, read, publish. The repository receives floats,
// so 32768 is published as 0.5.
void CTypeObjectInfos::SetTypeVolume(int32_t volume, float duration, _SND_tdeFadeType type) {
  if (!m_volume.Set(volume, duration, type)) return;
  m_volume.SetDirty();
  const float current = static_cast<float>(m_volume.Get(SND_eCurrentVolume) / 65536.0);
  const float target = static_cast<float>(m_volume.Get(SND_eTargetVolume) / 65536.0);
  if (RuloRepository* repository = Repository())
    repository->m_ObjectTypes.SetVolumes(reinterpret_cast<uintptr_t>(m_pObjectType), current, target);
}

ObjectVolume* CTypeObjectInfos::GetObjectVolumeContainer(void* object) {
  for (ObjectVolume* record = m_pFirst; record != nullptr; record = record->m_pNext)
    if (record->m_pGameObject == object) return record;
  return nullptr;
}

int32_t CTypeObjectInfos::GetObjectVolume(void* object, _SND_tdeVolumeValueType which) {
  ObjectVolume* record = GetObjectVolumeContainer(object);
  // An object without a record reads as 0, which is why SetObjectVolume need not create one for a
  // volume of 0.
  return record != nullptr ? record->GetVolume(which) : 0;
}

void CTypeObjectInfos::SetObjectVolume(void* object, int32_t volume, float duration, _SND_tdeFadeType type) {
  ObjectVolume* record = GetObjectVolumeContainer(object);
  if (record == nullptr) {
    // Absence already means 0, so a record would add nothing. An existing record does take the 0
    // and fades to it.
    if (volume == 0) return;
    void* memory = RuloExt::Memory::Alloc(sizeof(ObjectVolume), 4);
    if (memory == nullptr) return;
    record = new (memory) ObjectVolume(object, m_pObjectType);
    // The owner is what lets DeleteVolumeStructure find the list to unlink from; the constructor
    // does not receive it.
    record->m_pOwner = this;
    // New records are appended at the tail, and the first one also becomes the head.
    record->m_pPrev = m_pLast;
    if (m_pLast != nullptr) {
      m_pLast->m_pNext = record;
    } else {
      m_pFirst = record;
    }
    m_pLast = record;
    ++m_ulCount;
  }
  record->SetVolume(volume, duration, type);
}

// Reaches existing records only; it does not create one for an object that has none.
void CTypeObjectInfos::SetAllObjectVolume(int32_t volume, float duration, _SND_tdeFadeType type) {
  for (ObjectVolume* record = m_pFirst; record != nullptr; record = record->m_pNext)
    record->SetVolume(volume, duration, type);
}

void CTypeObjectInfos::SetAllObjectVolumeButOne(void* object, int32_t volume, float duration,
                                                _SND_tdeFadeType type) {
  for (ObjectVolume* record = m_pFirst; record != nullptr; record = record->m_pNext)
    if (record->m_pGameObject != object) record->SetVolume(volume, duration, type);
}

// Doing nothing without a record is right, because a later record counts the associations itself
// when it is built.
void CTypeObjectInfos::IncrementObjectVolumeContainerAssoRef(void* object) {
  if (ObjectVolume* record = GetObjectVolumeContainer(object)) ++record->m_lAssoCount;
}

// Reaching zero frees nothing here; the record waits for DeleteObjectVolumeContainer or the next
// garbage collection.
void CTypeObjectInfos::DecrementObjectVolumeContainerAssoRef(void* object) {
  if (ObjectVolume* record = GetObjectVolumeContainer(object)) --record->m_lAssoCount;
}

// Grants permission only. DeleteVolumeStructure still requires that no association is left, and a
// later non-zero volume revokes the permission.
void CTypeObjectInfos::EnableObjectVolumeContainerDeletion(void* object) {
  if (ObjectVolume* record = GetObjectVolumeContainer(object)) record->m_bDeletionEnabled = 1;
}

void CTypeObjectInfos::EnableAllObjectVolumesDeletion() {
  for (ObjectVolume* record = m_pFirst; record != nullptr; record = record->m_pNext) record->m_bDeletionEnabled = 1;
}

void CTypeObjectInfos::DeleteObjectVolumeContainer(void* object) {
  // A request, not a guarantee: the record stays if DeleteVolumeStructure finds it still needed.
  if (ObjectVolume* record = GetObjectVolumeContainer(object)) DeleteVolumeStructure(*record);
}

// Marks the type's volume and those of all its objects, so that the next reads are computed from
// the fade timers.
void CTypeObjectInfos::SetDirty() {
  m_volume.SetDirty();
  for (ObjectVolume* record = m_pFirst; record != nullptr; record = record->m_pNext) record->m_volume.SetDirty();
}

// Takes the record out of the list but does not free it; that stays with the caller. A missing
// neighbour means the record was head or tail, so the list's own pointer is moved instead. The
// record must belong to this list, or the count goes wrong.
void CTypeObjectInfos::Unlink(ObjectVolume* record) {
  if (record->m_pPrev != nullptr) {
    record->m_pPrev->m_pNext = record->m_pNext;
  } else {
    m_pFirst = record->m_pNext;
  }
  if (record->m_pNext != nullptr) {
    record->m_pNext->m_pPrev = record->m_pPrev;
  } else {
    m_pLast = record->m_pPrev;
  }
  record->m_pNext = record->m_pPrev = nullptr;
  record->m_pOwner = nullptr;
  --m_ulCount;
}

// Frees the record only when no association is left and its volume is either bound for 0 or
// released for deletion. With no associations, a target of 0 is freed, while 32768 stays until
// deletion is enabled. The reference may be dead after the call, so callers must not use the
// record again.
void DeleteVolumeStructure(ObjectVolume& record) {
  if (record.m_lAssoCount != 0) return;
  // The target decides, not the current value, so a record still fading toward 0 already
  // qualifies.
  if (record.m_volume.target != 0 && record.m_bDeletionEnabled == 0) return;
  // Unlinking comes first, while the neighbours' pointers are still readable from the record.
  if (record.m_pOwner != nullptr) record.m_pOwner->Unlink(&record);
  record.~ObjectVolume();
  RuloExt::Memory::Free(&record, 4);
}

// ---- The type-information list ---------------------------------------------------------------------

namespace {
// The key is stored beside the pointer, so a search compares handles without touching the infos.
struct TypeEntry {
  void* type;
  CTypeObjectInfos* infos;
};
// Entries below g_ulTypeCount are in use; the rest of the capacity is uninitialised memory. The
// array owns the infos, which DesInitSoundObjectTypes destroys.
TypeEntry* g_pTypes = nullptr;
uint32_t g_ulTypeCount = 0;
uint32_t g_ulTypeCapacity = 0;

bool GrowTypes() {
  // Capacities run 0, 65, 106, 172: 65 times 1.618 is 105.17, cut to 105, plus 1. The added 1
  // guarantees growth even where the cut would swallow it.
  const uint32_t capacity = g_ulTypeCapacity == 0 ? 65 : static_cast<uint32_t>(g_ulTypeCapacity * 1.618) + 1;
  auto* grown = static_cast<TypeEntry*>(RuloExt::Memory::Alloc(capacity * sizeof(TypeEntry), 4));
  // On failure the old array and its capacity stay as they were, so existing types keep working.
  if (grown == nullptr) return false;
  // On the first growth there is no old array, and memcpy must not be given a null source even for
  // zero bytes. Only the entries move; pointers to the infos themselves stay valid.
  if (g_ulTypeCount != 0) std::memcpy(grown, g_pTypes, g_ulTypeCount * sizeof(TypeEntry));
  RuloExt::Memory::Free(g_pTypes, 4);
  g_pTypes = grown;
  g_ulTypeCapacity = capacity;
  return true;
}
}  // namespace

CTypeObjectInfos* FindTypeObjectInfos(void* type) {
  for (uint32_t i = 0; i < g_ulTypeCount; ++i)
    if (g_pTypes[i].type == type) return g_pTypes[i].infos;
  return nullptr;
}

RULOFXCHAININFO* GetRuloFXChainInfo(void* type) {
  // The pointer returned points into the infos and lasts only as long as they do.
  CTypeObjectInfos* infos = FindTypeObjectInfos(type);
  return infos != nullptr ? &infos->m_stFXChain : nullptr;
}
uint32_t GetTypeObjectInfosCount() { return g_ulTypeCount; }
// An index past the end gives null rather than a read beyond the used entries.
CTypeObjectInfos* GetTypeObjectInfosAt(uint32_t index) {
  return index < g_ulTypeCount ? g_pTypes[index].infos : nullptr;
}

void GarbageCollectVolumeChangedObject() {
  for (uint32_t i = 0; i < g_ulTypeCount; ++i) {
    CTypeObjectInfos* infos = g_pTypes[i].infos;
    if (infos == nullptr) continue;
    for (ObjectVolume* record = infos->m_pFirst; record != nullptr;) {
      // DeleteVolumeStructure may free the record, so its successor is fetched beforehand.
      ObjectVolume* next = record->m_pNext;
      DeleteVolumeStructure(*record);
      record = next;
    }
  }
}

void UdpateObjectAndTypeVolumes() {
  RuloRepository* repository = Repository();
  for (uint32_t i = 0; i < g_ulTypeCount; ++i) {
    CTypeObjectInfos* infos = g_pTypes[i].infos;
    if (infos == nullptr) continue;
    // Marking comes first so that the reads below recompute from the timers. They run even without
    // a repository, which refreshes the caches and closes fades whose time is up.
    infos->SetDirty();
    const float current = static_cast<float>(infos->GetTypeVolume(SND_eCurrentVolume) / 65536.0);
    const float target = static_cast<float>(infos->GetTypeVolume(SND_eTargetVolume) / 65536.0);
    if (repository != nullptr)
      repository->m_ObjectTypes.SetVolumes(reinterpret_cast<uintptr_t>(infos->m_pObjectType), current, target);
    for (ObjectVolume* record = infos->m_pFirst; record != nullptr; record = record->m_pNext) {
      const float c = static_cast<float>(record->GetVolume(SND_eCurrentVolume) / 65536.0);
      const float t = static_cast<float>(record->GetVolume(SND_eTargetVolume) / 65536.0);
      if (repository != nullptr)
        repository->m_GameObjects.SetVolumes(infos->m_pObjectType, record->m_pGameObject, c, t);
    }
  }
}

// ---- Object types ----------------------------------------------------------------------------------

// The defaults that stand for a game's null entries.
void RetObjectSoundSndVectorFloatDefault(void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 0.0f}; }
void RetObjectSoundExtraCoefDefault(void*, void*, uint32_t, float& pitch, float& pan, float& volume) {
  pitch = 1.0f;
  pan = 64.0f;
  volume = 1.0f;
}
int32_t RetObjectSoundSwitchDefault(void*, void*, uint32_t) { return -1; }
// The value the project keeps for the parameter (the float after the record's id), 0 without one.
float RetObjectSoundMultiLayerParameterDefault(void*, void*, uint32_t id) {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  const uint8_t* record = settings != nullptr ? settings->GetMultilayerParameter(id) : nullptr;
  if (record == nullptr) return 0.0f;
  // The record is stored big-endian; the reader converts, so the result does not depend on the
  // host's byte order, and it is bounded to the size of one record.
  host::ByteReader r(record, Rulo::kMultilayerParameterSize, host::Endian::kBig);
  r.Skip(4);
  return r.F32();
}
int32_t RetObjectSoundMultiLayerActivationFlagDefault(void*, void*, uint32_t) { return 1; }
int32_t RetObjectSoundOccObstDefault(void*, void*, SND_tdstOccObstParam&) { return 0; }
// Sixteen tracks, 0 to 15, without occlusion or obstruction.
int32_t RetSoundMultitrack3DOccObstDefault(void*, void*, void* param) {
  // The caller must pass an SND_tdstMultitrack3DOccObstParam with room for 16 entries, since the
  // void pointer hides the type. Unlike the plain occlusion default, which leaves its output alone
  // and returns 0, this one fills it and returns 1.
  auto* p = static_cast<SND_tdstMultitrack3DOccObstParam*>(param);
  p->trackCount = 16;
  for (uint32_t i = 0; i < 16; ++i) {
    p->entries[i].occObst.occlusionCount = 0;
    p->entries[i].occObst.obstruction = 0.0f;
    p->entries[i].trackId = i;
  }
  return 1;
}
int32_t RetObjectSoundMicroLinkDefault(void*, void*, void*) { return 1; }

// Fields not assigned here stay null through the value initialisation. The same nine functions are
// filled in by UpdateTypeObjectSoundInfos, so a new default has to be added in both places.
const SND_tdstAllRetSoundObject g_astTypeObjectSoundInfosDefault = [] {
  SND_tdstAllRetSoundObject t{};
  t.position = RetObjectSoundSndVectorFloatDefault;
  t.speed = RetObjectSoundSndVectorFloatDefault;
  t.extraCoefficients = RetObjectSoundExtraCoefDefault;
  t.switchValue = RetObjectSoundSwitchDefault;
  t.multiLayerParameter = RetObjectSoundMultiLayerParameterDefault;
  t.multiLayerActivation = RetObjectSoundMultiLayerActivationFlagDefault;
  t.occObst = RetObjectSoundOccObstDefault;
  t.multitrackOccObst = RetSoundMultitrack3DOccObstDefault;
  t.microLink = RetObjectSoundMicroLinkDefault;
  return t;
}();

// Copies the whole table first, then replaces null entries, so later code can call these nine
// functions without testing them. The input must not be null; the caller substitutes an empty
// table for that.
SND_tdstAllRetSoundObject* UpdateTypeObjectSoundInfos(SND_tdstAllRetSoundObject* out,
                                                      const SND_tdstAllRetSoundObject* in) {
  *out = *in;
  if (out->position == nullptr) out->position = RetObjectSoundSndVectorFloatDefault;
  if (out->speed == nullptr) out->speed = RetObjectSoundSndVectorFloatDefault;
  if (out->extraCoefficients == nullptr) out->extraCoefficients = RetObjectSoundExtraCoefDefault;
  if (out->switchValue == nullptr) out->switchValue = RetObjectSoundSwitchDefault;
  if (out->multiLayerParameter == nullptr) out->multiLayerParameter = RetObjectSoundMultiLayerParameterDefault;
  if (out->multiLayerActivation == nullptr) out->multiLayerActivation = RetObjectSoundMultiLayerActivationFlagDefault;
  if (out->occObst == nullptr) out->occObst = RetObjectSoundOccObstDefault;
  if (out->microLink == nullptr) out->microLink = RetObjectSoundMicroLinkDefault;
  if (out->multitrackOccObst == nullptr) out->multitrackOccObst = RetSoundMultitrack3DOccObstDefault;
  return out;
}

void* SND_fn_hAddSoundObjectTypeImpl(void* type, const SND_tdstAllRetSoundObject* callbacks, void* volumeLine) {
  // Adding a known type again returns its handle and ignores the new callbacks and volume line.
  if (FindTypeObjectInfos(type) != nullptr) return type;
  // Room is secured before the infos are built, so the append below cannot fail and leave them
  // without an owner. The 66th type, for example, triggers the growth from 65 to 106. Failure is
  // reported as the handle -1, not null.
  if (g_ulTypeCount == g_ulTypeCapacity && !GrowTypes()) return reinterpret_cast<void*>(-1);
  void* memory = RuloExt::Memory::Alloc(sizeof(CTypeObjectInfos), 4);
  if (memory == nullptr) return reinterpret_cast<void*>(-1);
  auto* infos = new (memory) CTypeObjectInfos(type);
  // An all-null table makes UpdateTypeObjectSoundInfos supply every default.
  const SND_tdstAllRetSoundObject none{};
  UpdateTypeObjectSoundInfos(&infos->m_stCallbacks, callbacks != nullptr ? callbacks : &none);
  infos->m_hVolumeLine = reinterpret_cast<uintptr_t>(volumeLine);
  g_pTypes[g_ulTypeCount++] = {type, infos};
  // The type's game functions behind its callback objects.
  if (CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance()) {
    // The server gets the functions from the completed copy, not from the caller's table, so a
    // null entry arrives as its default.
    server->SetCallbacks<CPosSpeedCallbackObject>(type, {infos->m_stCallbacks.position, infos->m_stCallbacks.speed});
    server->SetCallbacks<SwitchCallbackObject>(type, {infos->m_stCallbacks.switchValue});
    server->SetCallbacks<MultiLayerActivationFlagCallbackObject>(type, {infos->m_stCallbacks.multiLayerActivation});
    server->SetCallbacks<MultiLayerParameterCallbackObject>(type, {infos->m_stCallbacks.multiLayerParameter});
    server->SetCallbacks<PitchPanVolCallbackObject>(type, {infos->m_stCallbacks.extraCoefficients});
    server->SetCallbacks<OccObstCallbackObject>(type, {infos->m_stCallbacks.occObst});
    server->SetCallbacks<MicroLinkCallbackObject>(type, {infos->m_stCallbacks.microLink});
  }
  // The multitrack group: positions and rolloff as the game gave them, occlusion with its default.
  MTT_SetCallbacks(type, infos->m_stCallbacks);
  return type;
}

namespace {
// The output stage's look-up of a type's remote-speaker routing.
SND_tdfnWiimoteSpeakerRouting WiimoteSpeakerOf(void* type) {
  CTypeObjectInfos* infos = FindTypeObjectInfos(type);
  return infos != nullptr ? infos->m_pfnWiimoteSpeaker : nullptr;
}
}  // namespace

void InitObjectType() {
  // Installed before the early returns, so the output stage has its look-up even when the default
  // type cannot be made.
  SetWiimoteSpeakerLookup(WiimoteSpeakerOf);
  if (g_pTypes == nullptr && !GrowTypes()) return;
  RuloRepository* repository = Repository();
  if (repository == nullptr) return;
  // The repository issues the handle, and the same value then serves as the key in the type list.
  const uintptr_t handle = repository->m_ObjectTypes.CreateObjectType();
  SND_fn_hAddSoundObjectTypeImpl(reinterpret_cast<void*>(handle), &g_astTypeObjectSoundInfosDefault, nullptr);
}

bool ValidateObjectType(void* type) {
  RuloRepository* repository = Repository();
  // Asks the repository, not the list here, so a handle can be valid without having infos.
  return repository != nullptr && repository->m_ObjectTypes.DoesEntryExist(reinterpret_cast<uintptr_t>(type)) != 0;
}

void DesInitSoundObjectTypes() {
  // Sounds are stopped first, with no fade and nothing spared, before the volume records and infos
  // are destroyed.
  KillAllSoundObjectTypesWithFade(0.0f, SND_eFadeLinear, nullptr, 0);
  GarbageCollectVolumeChangedObject();
  for (uint32_t i = 0; i < g_ulTypeCount; ++i) {
    if (g_pTypes[i].infos == nullptr) continue;
    g_pTypes[i].infos->~CTypeObjectInfos();
    RuloExt::Memory::Free(g_pTypes[i].infos, 4);
  }
  RuloExt::Memory::Free(g_pTypes, 4);
  g_pTypes = nullptr;
  // Zero capacity with a null array is the starting state, so InitObjectType can build the list
  // again.
  g_ulTypeCount = g_ulTypeCapacity = 0;
}

void DesInitVolumeLines() {}

// ---- Version ---------------------------------------------------------------------------------------

namespace {
// Reads an optional minus and the digits up to the first other character: "12a" gives 12, and text
// without digits gives 0.
int32_t StringToLong(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + (*text - '0');
    // Clamping after each digit keeps the next step small: 2147483647 * 10 + 9 fits easily in 64
    // bits, however long the text. The negative limit is therefore -2147483647.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    ++text;
  }
  return static_cast<int32_t>(negative ? -value : value);
}
}  // namespace

void GetSoundEngineVersionFromString(int32_t* major, int32_t* minor, int32_t* patch, const char* text) {
  *major = *minor = *patch = 0;
  char buffer[16] = {};
  std::strncpy(buffer, text, 15);
  buffer[15] = '\0';
  char* dot = std::strchr(buffer, '.');
  if (dot == nullptr) return;
  *dot = '\0';
  *major = StringToLong(buffer);
  char* second = std::strchr(dot + 1, '.');
  // The minor number is read only when a second dot closes it; until then minor and patch stay 0.
  if (second == nullptr) return;
  *second = '\0';
  *minor = StringToLong(dot + 1);
  *patch = StringToLong(second + 1);
}

// ---- Listener --------------------------------------------------------------------------------------

void RetMicroSoundSndVectorFloatDefault(void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 0.0f}; }
// Normal and tangent defaults are unit vectors at right angles, so the listener has a usable
// orientation before the game supplies one.
void RetMicroSoundNormalDefault(void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 1.0f}; }
void RetMicroSoundTangeantDefault(void*, void*, SND_tdstVectorFloat& out) { out = {1.0f, 0.0f, 0.0f}; }

namespace {
MICRO_DESCRIPTION_* g_pFirstMicro = nullptr;
MICRO_DESCRIPTION_* g_pLastMicro = nullptr;
uint32_t g_ulNbActiveMicros = 0;
}  // namespace

// The listener group lives under the null type key of the callback server; the listener's callback
// object asks the game through it.
void SetRetSoundMicros(const SND_tdstAllRetSoundMicro* callbacks) {
  // Null keeps the functions already set; it does not bring back the defaults.
  if (callbacks == nullptr) return;
  if (CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance())
    server->SetCallbacks<MicroCallbackObject>(nullptr, *callbacks);
}

void GetMicroParam(MICRO_DESCRIPTION_* listener, _MicroParam* out) {
  MicroManager* manager = CDynamicSingleton<MicroManager>::Instance();
  // Without a manager or callback object, out is left untouched, so callers clear it beforehand
  // and then pass on zeros.
  if (manager == nullptr) return;
  SndQuor::RefCountedPtr<MicroCallbackObject> object = manager->GetMicroCallbackObject(listener);
  if (!object) return;
  out->position = object->GetPosition();
  out->speed = object->GetSpeed();
  out->normal = object->GetNormal();
  out->tangent = object->GetTangeant();
}

void InitMicro() {
  const SND_tdstAllRetSoundMicro defaults = {RetMicroSoundSndVectorFloatDefault, RetMicroSoundSndVectorFloatDefault,
                                              RetMicroSoundNormalDefault, RetMicroSoundTangeantDefault};
  // The defaults must be in place before GetMicroParam asks for the first position further down.
  SetRetSoundMicros(&defaults);
  g_pFirstMicro = g_pLastMicro = nullptr;
  void* memory = RuloExt::Memory::Alloc(sizeof(MICRO_DESCRIPTION_), 4);
  if (memory == nullptr) return;
  auto* record = new (memory) MICRO_DESCRIPTION_();
  g_pFirstMicro = g_pLastMicro = record;
  // GetMicroParam finds the callback object through the manager, so the record has to be
  // registered before its parameters are fetched.
  if (MicroManager* manager = CDynamicSingleton<MicroManager>::Instance()) manager->RegisterMicroHandle(record);
  _MicroParam param{};
  GetMicroParam(record, &param);
  record->handle = SND_fn_hCreateMicroSnd(param);
  ++g_ulNbActiveMicros;
}

void DesInitMicro() {
  for (MICRO_DESCRIPTION_* record = g_pFirstMicro; record != nullptr;) {
    // The link is read before the record is freed. The sound handle is destroyed and the record
    // unregistered while the record is still valid.
    MICRO_DESCRIPTION_* next = record->next;
    SND_fn_vDestroyMicroSnd(record->handle);
    if (MicroManager* manager = CDynamicSingleton<MicroManager>::Instance()) manager->UnregisterMicroHandle(record);
    RuloExt::Memory::Free(record, 4);
    --g_ulNbActiveMicros;
    record = next;
  }
  g_pFirstMicro = g_pLastMicro = nullptr;
}

// Asks the game's functions again for each listener and hands the result to the sound layer; a
// listener's movement is heard only after this has run.
void UpdateSoundMicrosInfo() {
  for (MICRO_DESCRIPTION_* record = g_pFirstMicro; record != nullptr; record = record->next) {
    _MicroParam param{};
    GetMicroParam(record, &param);
    SND_fn_vSetMicroParamSnd(record->handle, param);
  }
}

MICRO_DESCRIPTION_* FirstMicro() { return g_pFirstMicro; }
uint32_t GetNbActiveMicros() { return g_ulNbActiveMicros; }

void InitEngineSettings() {
  RuloRepository* repository = Repository();
  if (repository == nullptr) return;
  // The fields are plain integers reached through atomic_ref; while such references exist, other
  // threads' accesses must go through atomic_ref too.
  std::atomic_ref<int32_t>(repository->m_lEngineSettings).exchange(1);
  // Each mode's answer goes into that mode's own word (surround is asked first, as the console did).
  std::atomic_ref<int32_t>(repository->m_lAudioModeSurroundSupported).exchange(SND_fn_bIsAudioModeSupportedSnd(3));
  std::atomic_ref<int32_t>(repository->m_lAudioModeStereoSupported).exchange(SND_fn_bIsAudioModeSupportedSnd(1));
  std::atomic_ref<int32_t>(repository->m_lAudioModeMonoSupported).exchange(SND_fn_bIsAudioModeSupportedSnd(0));
}

}  // namespace Private
}  // namespace Rulo
