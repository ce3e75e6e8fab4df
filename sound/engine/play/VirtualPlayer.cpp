// The virtual player and its extension (see VirtualPlayer.h).
#include "sound/engine/play/VirtualPlayer.h"

#include <new>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Shares a limited number of hardware voices among the registered sounds. Add queues a voice, and
// Synchro ranks the voices by priority, loudness and age, takes the hardware from those that do
// not fit and starts those that do. The player reaches the real voices through a table of
// functions, which VirtualPlayerExt fills with forwarders to VirtualVoiceExt. Voices that die
// during Synchro keep their record until SetParam, TestIsPlaying or Remove frees it. Loudness is
// in 1/65536 dB, so this floor is -96 * 65536 = -6291456.
constexpr int32_t kFloor96 = static_cast<int32_t>(0xFFA00000u);
constexpr int32_t kQuiet48 = static_cast<int32_t>(0xFFD00000u);
// Reaching this stamp makes Add lower the existing stamps by kStampRebase, which keeps the counter
// far from signed overflow.
constexpr int32_t kStampLimit = 0x10000000;
constexpr int32_t kStampRebase = 0x08000000;

CVirtualPlayer* g_pPlayer = nullptr;

// A handle is the record's own address and is not looked up in the list, so a caller must drop it
// once the record is freed.
CVirtualPlayerVoice* V(void* voice) { return static_cast<CVirtualPlayerVoice*>(voice); }
bool IsVoice(const void* voice) { return voice != nullptr && voice != SND_C_VIRTUAL_NONE; }

// Earlier minus later, each as signed 32-bit: positive when the earlier ranks higher.
bool Greater(const CVirtualPlayerVoice* a, const CVirtualPlayerVoice* b) {
  if (a->lPriority != b->lPriority) return a->lPriority > b->lPriority;
  if (a->rLoudness != b->rLoudness) return a->rLoudness > b->rLoudness;
  // At equal priority and loudness the voice added later ranks higher.
  return a->lOrderStamp > b->lOrderStamp;
}

}  // namespace

CVirtualPlayer* SND_GetVirtualPlayer() { return g_pPlayer; }
void SND_SetVirtualPlayer(CVirtualPlayer* player) { g_pPlayer = player; }

// ---- The player -----------------------------------------------------------------------------------

CVirtualPlayer::~CVirtualPlayer() {
  DesInit();
  // The console left the records of voices still registered; they are freed here.
  while (m_pHead != nullptr) DelVirtualVoice(m_pHead);
}

int32_t CVirtualPlayer::Init(_SND_tdstVirtFunc& table, uint32_t maxVoices) {
  // A single module gets the whole budget. The local is enough because SetHwModuleInfo copies what
  // it needs.
  const _tdstHwModuleInfo module{maxVoices};
  return Init(table, maxVoices, &module, 1);
}

int32_t CVirtualPlayer::Init(_SND_tdstVirtFunc& table, uint32_t maxVoices, const _tdstHwModuleInfo* modules,
                             uint32_t count) {
  // pfnGetHwModuleId is left out of this test because it is optional: without it Add puts the
  // voice in module 0.
  if (table.pfnSwitchToAudible == nullptr || table.pfnSwitchToVirtual == nullptr || table.pfnSetParam == nullptr ||
      table.pfnPause == nullptr || table.pfnResume == nullptr || table.pfnGetPos == nullptr ||
      table.pfnIsPlaying == nullptr || table.pfnIsVirtualisable == nullptr)
    return 0;
  // Only the address is kept, so the caller's table must live as long as the player uses it.
  m_pTable = &table;
  m_bInitialised = 1;
  if (SetHwModuleInfo(maxVoices, modules, count) == 0) return 0;
  SndTool::Free(m_ppSort);
  // Virtual voices are ranked too, so there may be more voices than the budget: 32 audible voices
  // give room for 64 entries. The extra entry in the allocation keeps its size above zero when
  // maxVoices is 0.
  m_ulSortCapacity = 2 * maxVoices;
  m_ppSort = static_cast<CVirtualPlayerVoice**>(SndTool::Alloc(sizeof(CVirtualPlayerVoice*) * (m_ulSortCapacity + 1)));
  if (m_ppSort == nullptr) {
    m_ulSortCapacity = 0;
    return 0;
  }
  return 1;
}

void CVirtualPlayer::DesInit() {
  if (m_bInitialised != 0) {
    SndTool::Free(m_pModules);
    m_pModules = nullptr;
    m_ulNbModules = 0;
    m_bInitialised = 0;
  }
  SndTool::Free(m_ppSort);
  m_ppSort = nullptr;
  m_ulSortCapacity = 0;
}

int32_t CVirtualPlayer::SetHwModuleInfo(uint32_t maxVoices, const _tdstHwModuleInfo* modules, uint32_t count) {
  // Each voice points into the module table, so the table is not replaced while a voice is
  // registered.
  if (m_ulNbVoices != 0) return 0;
  SndTool::Free(m_pModules);
  m_pModules = nullptr;
  m_ulNbModules = 0;
  if (modules == nullptr || count == 0) return 0;
  m_pModules = static_cast<_tdstHwModuleUsage*>(SndTool::Alloc(sizeof(_tdstHwModuleUsage) * count));
  if (m_pModules == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i) m_pModules[i] = {modules[i].ulNbVoices, 0, 0};
  m_ulNbModules = count;
  m_ulTotalBudget = maxVoices;
  return 1;
}

// Takes the loudest instance, and never less than the floor: -6 dB gives -393216, while -120 dB or
// no instance at all gives -6291456.
int32_t CVirtualPlayer::Loudness(const _SoundParam* params, uint32_t count) {
  int32_t loudest = kFloor96;
  for (uint32_t i = 0; i < count; ++i) {
    const double dB = static_cast<double>(SND_GetVolumeAttenuationFromRolloff(params[i])) * 65536.0;
    // Clamped before the cast, because converting a double outside the int32_t range is undefined.
    const int32_t v = dB >= 2147483647.0 ? 0x7FFFFFFF : dB <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(dB);
    if (v > loudest) loudest = v;
  }
  return loudest;
}

void* CVirtualPlayer::Add(uint32_t needed, void* handle, uint32_t instances, const _SoundParam* params,
                          int32_t priority, int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  if (m_pModules == nullptr) return SND_C_VIRTUAL_NONE;
  // Stamps drop by half the limit and stop at 0. The newest possible stamp, 0x0FFFFFFF, becomes
  // 0x07FFFFFF, still below the next one handed out, so new voices keep ranking as newer. Voices
  // older than the rebase value become equal in age.
  if (m_lNextStamp >= kStampLimit) {
    for (CVirtualPlayerVoice* v = m_pHead; v != nullptr; v = v->pNext) {
      v->lOrderStamp -= kStampRebase;
      if (v->lOrderStamp < 0) v->lOrderStamp = 0;
    }
    m_lNextStamp = kStampRebase;
  }
  void* memory = SndTool::Alloc(sizeof(CVirtualPlayerVoice));
  if (memory == nullptr) return SND_C_VIRTUAL_NONE;
  auto* voice = new (memory) CVirtualPlayerVoice{};
  voice->pPrevious = m_pTail;
  if (m_pTail != nullptr) {
    m_pTail->pNext = voice;
  } else {
    m_pHead = voice;
  }
  m_pTail = voice;
  ++m_ulNbVoices;
  voice->pHandle = handle;
  // A module id beyond the table (the console used it unchecked) counts as module 0.
  uint32_t module = m_pTable->pfnGetHwModuleId != nullptr ? m_pTable->pfnGetHwModuleId(handle) : 0;
  if (module >= m_ulNbModules) module = 0;
  voice->pModule = &m_pModules[module];
  voice->lPriority = priority;
  voice->bDropWhenQuiet = dropWhenQuiet;
  voice->ulNbHwVoices = needed;
  voice->ulNbInstances = instances;
  // Demand counts the voice from now until DelVirtualVoice, whether or not it is heard. It is
  // added before the parameters are allocated, so the failure path below subtracts exactly what
  // was added.
  voice->pModule->ulDemand += needed;
  voice->pParams = static_cast<_SoundParam*>(SndTool::Alloc(sizeof(_SoundParam) * (instances == 0 ? 1 : instances)));
  if (voice->pParams == nullptr) {
    voice->lState = SND_C_VIRTUAL_DEAD;
    DelVirtualVoice(voice);
    return SND_C_VIRTUAL_NONE;
  }
  for (uint32_t i = 0; i < instances; ++i) voice->pParams[i] = params[i];
  voice->rLoudness = Loudness(voice->pParams, instances);
  voice->stChain = chain;
  voice->lOrderStamp = m_lNextStamp++;
  // Nothing sounds yet: the voice waits for the next Synchro to start it or refuse it.
  voice->lState = SND_C_VIRTUAL_TO_START;
  return voice;
}

// The array must hold as many instances as were given to Add. For a voice in the dead state, or
// one whose real voice refuses the parameters, the record is freed and 0 returned, so the handle
// must not be used again.
int32_t CVirtualPlayer::SetParam(void* handle, _SoundParam* params, const RULOFXCHAININFO& chain) {
  if (!IsVoice(handle)) return 0;
  CVirtualPlayerVoice* voice = V(handle);
  switch (voice->lState) {
    case SND_C_VIRTUAL_AUDIBLE:
      if (m_pTable->pfnSetParam(voice->pHandle, params, chain) == 0) {
        voice->lState = SND_C_VIRTUAL_DEAD;
        DelVirtualVoice(voice);
        return 0;
      }
      [[fallthrough]];
    case SND_C_VIRTUAL_VIRTUAL:
    case SND_C_VIRTUAL_TO_START:
      // The copy is also kept for a voice that is not heard, so it is ranked by its latest
      // parameters and starts with them.
      for (uint32_t i = 0; i < voice->ulNbInstances; ++i) voice->pParams[i] = params[i];
      voice->rLoudness = Loudness(voice->pParams, voice->ulNbInstances);
      voice->stChain = chain;
      return 1;
    case SND_C_VIRTUAL_DEAD: DelVirtualVoice(voice); return 0;
    default: return 0;
  }
}

// Virtual and waiting voices count as playing although they are silent. When an audible voice has
// ended, or a dead one is found, the record is freed, so 0 also means that the handle is gone.
int32_t CVirtualPlayer::TestIsPlaying(void* handle) {
  if (!IsVoice(handle)) return 0;
  CVirtualPlayerVoice* voice = V(handle);
  switch (voice->lState) {
    case SND_C_VIRTUAL_VIRTUAL:
    case SND_C_VIRTUAL_TO_START: return 1;
    case SND_C_VIRTUAL_AUDIBLE:
      if (m_pTable->pfnIsPlaying(voice->pHandle) != 0) return 1;
      voice->lState = SND_C_VIRTUAL_DEAD;
      DelVirtualVoice(voice);
      return 0;
    case SND_C_VIRTUAL_DEAD: DelVirtualVoice(voice); return 0;
    default: return 0;
  }
}

void CVirtualPlayer::Remove(void* handle) {
  if (!IsVoice(handle)) return;
  // The kill reaches the real voice only if it is audible or waiting to start. For a virtual one
  // just the state changes before the record is freed.
  SwitchToVirtual(V(handle), 1);
  DelVirtualVoice(V(handle));
}

void CVirtualPlayer::Pause(void* handle) {
  if (!IsVoice(handle)) return;
  // The flag is kept in every state, since Synchro does not start a paused voice. An audible voice
  // stays audible while paused and goes on using its share of the budget.
  V(handle)->bPaused = 1;
  if (V(handle)->lState == SND_C_VIRTUAL_AUDIBLE) m_pTable->pfnPause(V(handle)->pHandle);
}

void CVirtualPlayer::Resume(void* handle) {
  if (!IsVoice(handle)) return;
  // A voice that was not audible is not started here; the next Synchro does that if it fits.
  V(handle)->bPaused = 0;
  if (V(handle)->lState == SND_C_VIRTUAL_AUDIBLE) m_pTable->pfnResume(V(handle)->pHandle);
}

float CVirtualPlayer::GetPos(void* handle) {
  if (!IsVoice(handle)) return -1.0f;
  switch (V(handle)->lState) {
    case SND_C_VIRTUAL_AUDIBLE: return m_pTable->pfnGetPos(V(handle)->pHandle);
    case SND_C_VIRTUAL_TO_START: return 0.0f;
    default: return -1.0f;
  }
}

void CVirtualPlayer::Synchro() { SynchroVirtualVoices(); }

// Unlinks and frees the record without telling the real voice, so callers that need it stopped
// call SwitchToVirtual first.
void CVirtualPlayer::DelVirtualVoice(CVirtualPlayerVoice* voice) {
  voice->pModule->ulDemand -= voice->ulNbHwVoices;
  if (voice->pPrevious != nullptr) {
    voice->pPrevious->pNext = voice->pNext;
  } else {
    m_pHead = voice->pNext;
  }
  if (voice->pNext != nullptr) {
    voice->pNext->pPrevious = voice->pPrevious;
  } else {
    m_pTail = voice->pPrevious;
  }
  --m_ulNbVoices;
  SndTool::Free(voice->pParams);
  voice->~CVirtualPlayerVoice();
  SndTool::Free(voice);
}

void CVirtualPlayer::SwitchToAudible(CVirtualPlayerVoice* voice) {
  // A failed start only marks the voice dead. Freeing it here would leave its pointer in the sort
  // array that Synchro is walking.
  voice->lState = m_pTable->pfnSwitchToAudible(voice->pHandle, voice->pParams, voice->stChain) != 0
                      ? SND_C_VIRTUAL_AUDIBLE
                      : SND_C_VIRTUAL_DEAD;
}

void CVirtualPlayer::SwitchToVirtual(CVirtualPlayerVoice* voice, int32_t kill) {
  if (voice->lState == SND_C_VIRTUAL_DEAD) return;
  // A voice still waiting to start is told as well, so its owner learns that it was refused or
  // killed.
  if (voice->lState == SND_C_VIRTUAL_AUDIBLE || voice->lState == SND_C_VIRTUAL_TO_START)
    m_pTable->pfnSwitchToVirtual(voice->pHandle, kill);
  voice->lState = kill != 0 ? SND_C_VIRTUAL_DEAD : SND_C_VIRTUAL_VIRTUAL;
}

// Both limits count. With two modules of 20 and a total of 32, demands of 18 and 16 fit their
// modules, but their sum of 34 is over budget.
bool CVirtualPlayer::IsOverBudget() const {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < m_ulNbModules; ++i) {
    if (m_pModules[i].ulDemand > m_pModules[i].ulBudget) return true;
    sum += m_pModules[i].ulDemand;
  }
  return sum > m_ulTotalBudget;
}

void CVirtualPlayer::SortList() {
  if (m_ulSortCapacity < m_ulNbVoices) {
    const uint32_t capacity = 2 * m_ulNbVoices;
    auto** grown = static_cast<CVirtualPlayerVoice**>(SndTool::Alloc(sizeof(CVirtualPlayerVoice*) * capacity));
    // Without a larger array the update waits for memory: nothing is ranked this time.
    if (grown == nullptr) return;
    SndTool::Free(m_ppSort);
    m_ppSort = grown;
    m_ulSortCapacity = capacity;
  }
  uint32_t n = 0;
  for (CVirtualPlayerVoice* v = m_pHead; v != nullptr; v = v->pNext) m_ppSort[n++] = v;
  // When the whole demand fits, rank cannot change who gets a voice, so list order is good enough
  // and the sort is skipped.
  if (!IsOverBudget()) return;
  // Shell's sort, ascending: the last entry is the most important voice.
  for (uint32_t gap = n / 2; gap > 0; gap /= 2) {
    for (uint32_t i = gap; i < n; ++i) {
      CVirtualPlayerVoice* moving = m_ppSort[i];
      uint32_t j = i;
      while (j >= gap && Greater(m_ppSort[j - gap], moving)) {
        m_ppSort[j] = m_ppSort[j - gap];
        j -= gap;
      }
      m_ppSort[j] = moving;
    }
  }
}

bool CVirtualPlayer::Fits(const CVirtualPlayerVoice* voice, uint32_t granted) const {
  const uint32_t n = voice->ulNbHwVoices;
  if (granted + n > m_ulTotalBudget) return false;
  if (voice->pModule->ulUsed + n > voice->pModule->ulBudget) return false;
  // A voice marked to drop when quiet is refused at -48 dB or below, even when there is room for
  // it.
  return !(voice->bDropWhenQuiet != 0 && voice->rLoudness <= kQuiet48);
}

void CVirtualPlayer::SynchroVirtualVoices() {
  if (m_pTable == nullptr || m_ppSort == nullptr) return;
  SortList();
  const uint32_t n = m_ulNbVoices;
  // Reached with too small an array when SortList could not grow it. The array then lacks some
  // voices, so nothing is switched.
  if (n > m_ulSortCapacity) return;
  for (uint32_t i = 0; i < m_ulNbModules; ++i) m_pModules[i].ulUsed = 0;
  uint32_t granted = 0;
  // The first pass goes from the most important voice down and only takes voices away, so hardware
  // is released before anything new starts. A refusal does not end the pass: with a budget of 4
  // and needs of 3, 2 and 1, the first and last are granted.
  for (uint32_t k = n; k-- > 0;) {
    CVirtualPlayerVoice* voice = m_ppSort[k];
    if (voice->lState == SND_C_VIRTUAL_DEAD) continue;
    if (!Fits(voice, granted)) {
      // A voice that cannot be virtual is killed when refused, and so does not come back when room
      // appears.
      SwitchToVirtual(voice, m_pTable->pfnIsVirtualisable(voice->pHandle) == 0 ? 1 : 0);
      continue;
    }
    granted += voice->ulNbHwVoices;
    voice->pModule->ulUsed += voice->ulNbHwVoices;
  }
  // The second pass counts again from zero, because only voices that are really audible use budget
  // here. Room set aside in the first pass for a paused voice not yet started, or for one that
  // fails to start, passes to voices further down.
  for (uint32_t i = 0; i < m_ulNbModules; ++i) m_pModules[i].ulUsed = 0;
  granted = 0;
  for (uint32_t k = n; k-- > 0;) {
    CVirtualPlayerVoice* voice = m_ppSort[k];
    if (voice->lState == SND_C_VIRTUAL_DEAD || !Fits(voice, granted)) continue;
    if (voice->lState != SND_C_VIRTUAL_AUDIBLE && voice->bPaused == 0) SwitchToAudible(voice);
    if (voice->lState == SND_C_VIRTUAL_AUDIBLE) {
      granted += voice->ulNbHwVoices;
      voice->pModule->ulUsed += voice->ulNbHwVoices;
    }
  }
}

// ---- The voice's defaults ---------------------------------------------------------------------------

int32_t VirtualVoiceExt::InternalIsVirtualisable() const {
  Rulo::DataLockGuard guard;
  return SND_IsLoopingResource(VirtualResource()) ? 1 : 0;
}

uint32_t VirtualVoiceExt::InternalGetHwModuleId() const {
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  Rulo::DataLockGuard guard;
  // Without a hook the voice belongs to module 0.
  return hooks.getHardwareModuleId != nullptr ? hooks.getHardwareModuleId(VirtualResource()) : 0;
}

// ---- The extension ----------------------------------------------------------------------------------

VirtualPlayerExt::VirtualPlayerExt()
    : m_stTable{VirtSwitchToAudible, VirtSwitchToVirtual, VirtSetParam,      VirtPause,        VirtResume,
                VirtGetPos,          VirtTestIsPlaying,   VirtIsVirtualisable, VirtGetHwModuleId} {}

VirtualPlayerExt::~VirtualPlayerExt() {
  // The pointer is cleared only if it is this extension's player, so another registered player is
  // left in place.
  if (g_pPlayer == &m_stPlayer) g_pPlayer = nullptr;
  m_stPlayer.DesInit();
}

int32_t VirtualPlayerExt::InitVirtualPlayer(uint32_t maxAudibleVoices) {
  // The table is a member beside the player, so the address that Init keeps stays valid while both
  // exist.
  return m_stPlayer.Init(m_stTable, maxAudibleVoices);
}

namespace {
// The handle must have been stored as a VirtualVoiceExt pointer: a cast from void* does not adjust
// the address, so a pointer to a derived class with several bases must be converted before it is
// passed to Add.
VirtualVoiceExt* E(void* handle) { return static_cast<VirtualVoiceExt*>(handle); }
}  // namespace

// Like the forwarders below, this holds the tool lock for the whole call into the voice, as the
// player takes no lock itself.
int32_t VirtualPlayerExt::VirtSwitchToAudible(void* h, _SoundParam* params, const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  return E(h)->VirtSwitchToAudible(params, chain);
}
void VirtualPlayerExt::VirtSwitchToVirtual(void* h, int32_t kill) {
  SndToolAutoLock lock;
  E(h)->VirtSwitchToVirtual(kill);
}
int32_t VirtualPlayerExt::VirtSetParam(void* h, _SoundParam* params, const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  return E(h)->VirtSetParam(params, chain);
}
void VirtualPlayerExt::VirtPause(void* h) {
  SndToolAutoLock lock;
  E(h)->VirtPause();
}
void VirtualPlayerExt::VirtResume(void* h) {
  SndToolAutoLock lock;
  E(h)->VirtResume();
}
float VirtualPlayerExt::VirtGetPos(void* h) {
  SndToolAutoLock lock;
  return E(h)->VirtGetPos();
}
int32_t VirtualPlayerExt::VirtTestIsPlaying(void* h) {
  SndToolAutoLock lock;
  return E(h)->VirtTestIsPlaying();
}
int32_t VirtualPlayerExt::VirtIsVirtualisable(void* h) {
  SndToolAutoLock lock;
  return E(h)->VirtIsVirtualisable();
}
uint32_t VirtualPlayerExt::VirtGetHwModuleId(void* h) {
  SndToolAutoLock lock;
  return E(h)->VirtGetHwModuleId();
}
