// The synthesis manager (see CSynthManager.h).
#include "sound/engine/synth/CSynthManager.h"

#include <new>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Keeps a record for each impact, roll or scrape started on a channel, so that several excitations
// can share one voice of the sound manager. A start looks for the channel's live voice, hands it
// to the synthesis service, and returns the new record's address as the caller's handle. Later
// calls take that handle back, act on the shared voice and delete the record once it is finished.
// When a voice ends, its other records are only marked dead, because their callers still hold the
// addresses; each goes at a later call that finds it dead. A channel goes with its last record.
void* const kNone = SND_C_NO_HANDLE;

const Rulo::Private::SndManagerHooks& Manager() { return Rulo::Private::GetSndManagerHooks(); }

void ManagerStop(void* voice) {
  if (voice != kNone && Manager().stop != nullptr) Manager().stop(voice);
}

// With no hook installed a voice counts as not playing, so DeleteIfNotPlaying then drops its
// record without a stop.
bool ManagerTestIsPlaying(void* voice) {
  if (voice == kNone || Manager().testIsPlaying == nullptr) return false;
  const CWaveMarkerParams nothing;  // first word -1: no marker list
  return Manager().testIsPlaying(voice, nothing);
}

// The one instance, built during static initialisation: it also gives the play layer's voice factory
// its synthesis voices.
CSynthManager g_instance;

template <typename T>
bool Contains(RuloVector<T*>& v, const T* x) {
  for (uint32_t i = 0; i < v.Size(); ++i)
    if (v[i] == x) return true;
  return false;
}

// Removes the first match only, which is enough because a record or channel is listed once; a
// value that is not in the list changes nothing.
template <typename T>
void EraseValue(RuloVector<T*>& v, const T* x) {
  for (uint32_t i = 0; i < v.Size(); ++i)
    if (v[i] == x) {
      v.Erase(i);
      return;
    }
}

}  // namespace

// What the play layer asks of a synthesis resource: it never loops, it takes the request's effect
// chain when its user-effects word is set, and it has no speaker assignment.
namespace {
bool SynthIsUsingUserEffects(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 40) != 0; }
}  // namespace

CSynthManager::CSynthManager() {
  ManagerSynthVoice::Register();
  const SND_tdstResourceQueries queries{nullptr, SynthIsUsingUserEffects, nullptr};
  SND_SetResourceQueries(SND_C_RES_SYNTHESIS, &queries);
}

// Stop deletes its record on every path, so the first loop shrinks the list at each pass. Deleting
// records also removes their channels, which leaves the second loop just the channels without a
// record. The voice maker and the resource queries are withdrawn last.
CSynthManager::~CSynthManager() {
  // Each remaining record is stopped and deleted once, from the head of the list.
  while (m_voices.Size() > 0) Stop(m_voices[0]);
  while (m_channels.Size() > 0) RemoveChannel(m_channels[0]);
  ManagerVoice::SetSynthVoiceMaker(nullptr);
  SND_SetResourceQueries(SND_C_RES_SYNTHESIS, nullptr);
}

CSynthManager* CSynthManager::GetInstance() { return &g_instance; }

// ---- Channels and records -----------------------------------------------------------------------------

CSynthManager::CSynthChannel* CSynthManager::GetSynthChannel(int32_t id) const {
  for (uint32_t i = 0; i < m_channels.Size(); ++i)
    if (const_cast<RuloVector<CSynthChannel*>&>(m_channels)[i]->m_lId == id)
      return const_cast<RuloVector<CSynthChannel*>&>(m_channels)[i];
  return nullptr;
}

// The object was built by placement new in SndTool memory, so it is destroyed by hand and given
// back there; delete would not match. Records still listed in the channel would keep a stale
// pChannel, so its list should be empty by now.
bool CSynthManager::RemoveChannel(CSynthChannel* channel) {
  if (channel == nullptr) return false;
  EraseValue(m_channels, channel);
  channel->~CSynthChannel();
  SndTool::Free(channel);
  return true;
}

// Finds or creates the channel of the voice's id and lists the voice there once. On failure null
// comes back and a channel created here is removed again, while one that already existed stays.
CSynthManager::CSynthChannel* CSynthManager::AddRefSynthChannel(CSynthVoice* voice) {
  CSynthChannel* channel = GetSynthChannel(voice->lChannelId);
  bool created = false;
  if (channel == nullptr) {
    void* memory = SndTool::Alloc(sizeof(CSynthChannel));
    if (memory == nullptr) return nullptr;
    channel = new (memory) CSynthChannel();
    channel->m_lId = voice->lChannelId;
    if (!m_channels.PushBack(channel)) {
      channel->~CSynthChannel();
      SndTool::Free(memory);
      return nullptr;
    }
    created = true;
  }
  if (!Contains(channel->m_voices, voice)) {
    // At the head of the channel's list.
    if (!channel->m_voices.PushBack(voice)) {
      if (created) RemoveChannel(channel);
      return nullptr;
    }
    // PushBack has made room at the end, so the others move up one place from the back: [a, b, c]
    // with c new becomes [a, b, b], then [a, a, b], and the next line makes it [c, a, b].
    for (uint32_t i = channel->m_voices.Size() - 1; i > 0; --i) channel->m_voices[i] = channel->m_voices[i - 1];
    channel->m_voices[0] = voice;
  }
  voice->pChannel = channel;
  return channel;
}

// The channel may be gone after this call, so a caller must not use a channel pointer it took
// earlier without knowing that other records remain.
void CSynthManager::RemRefSynthChannel(CSynthVoice* voice) {
  CSynthChannel* channel = voice->pChannel;
  if (channel == nullptr) return;
  EraseValue(channel->m_voices, voice);
  voice->pChannel = nullptr;
  if (channel->m_voices.Size() == 0) RemoveChannel(channel);
}

CSynthManager::CSynthVoice* CSynthManager::CreateSynthVoice(void* managerVoice, int32_t channel, _tdeSynthType type,
                                                            const _tdstBlockResourceMem* res) {
  void* memory = SndTool::Alloc(sizeof(CSynthVoice));
  if (memory == nullptr) return nullptr;
  // The record starts without a channel; AddRefSynthChannel fills in pChannel.
  CSynthVoice* voice = new (memory) CSynthVoice{0, 0, type, channel, managerVoice, nullptr, res};
  if (AddRefSynthChannel(voice) == nullptr) {
    SndTool::Free(memory);
    return nullptr;
  }
  if (!m_voices.PushBack(voice)) {
    // The channel already lists the record, so it must be taken out there before the memory is
    // freed.
    RemRefSynthChannel(voice);
    SndTool::Free(memory);
    return nullptr;
  }
  return voice;
}

// Deletes the record only; the manager voice is left as it is, so a caller that wants silence
// stops it first. The handle is invalid afterwards. The memory goes last because
// RemRefSynthChannel still reads and clears pChannel.
void CSynthManager::DeleteSynthVoice(CSynthVoice* voice) {
  if (voice == nullptr) return;
  EraseValue(m_voices, voice);
  RemRefSynthChannel(voice);
  SndTool::Free(voice);
}

// For when the whole manager voice has ended. The records are marked and cut off from the voice
// but not freed, since their callers still hold them as handles. They also stay in the channel's
// list, which keeps the channel alive until the last one is deleted.
void CSynthManager::InvalidateSynthVoice(int32_t channel) {
  for (uint32_t i = 0; i < m_voices.Size(); ++i) {
    CSynthVoice* v = m_voices[i];
    if (v->bDead == 0 && v->lChannelId == channel) {
      v->bDead = 1;
      v->pManagerVoice = kNone;
    }
  }
}

// Marks one excitation type only; records of other types on the channel stay live and keep the
// voice.
void CSynthManager::InvalidateSynthVoice(int32_t channel, _tdeSynthType type) {
  for (uint32_t i = 0; i < m_voices.Size(); ++i) {
    CSynthVoice* v = m_voices[i];
    if (v->bDead == 0 && v->lChannelId == channel && v->eType == type) {
      v->bDead = 1;
      v->pManagerVoice = kNone;
    }
  }
}

void* CSynthManager::GetManagerVoiceId(int32_t channel) const {
  for (uint32_t i = 0; i < m_voices.Size(); ++i) {
    const CSynthVoice* v = const_cast<RuloVector<CSynthVoice*>&>(m_voices)[i];
    if (v->bDead == 0 && v->lChannelId == channel) return v->pManagerVoice;
  }
  return kNone;
}

void* CSynthManager::GetManagerVoiceId(int32_t channel, _tdeSynthType type) const {
  for (uint32_t i = 0; i < m_voices.Size(); ++i) {
    const CSynthVoice* v = const_cast<RuloVector<CSynthVoice*>&>(m_voices)[i];
    if (v->bDead == 0 && v->lChannelId == channel && v->eType == type) return v->pManagerVoice;
  }
  return kNone;
}

// Counts the live records on the voice's channel, itself included, and stops at 2, because callers
// only need to tell a lone record from a shared voice. A result of 2 therefore means two or more.
uint32_t CSynthManager::CountLive(const CSynthVoice* voice) const {
  uint32_t live = 0;
  const CSynthChannel* channel = voice->pChannel;
  if (channel == nullptr) return 0;
  auto& list = const_cast<RuloVector<CSynthVoice*>&>(channel->m_voices);
  for (uint32_t i = 0; i < list.Size() && live < 2; ++i)
    if (list[i]->bDead == 0) ++live;
  return live;
}

// ---- Starting -----------------------------------------------------------------------------------------

intptr_t CSynthManager::StartImpacting(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                                       const SND_tdstSynthImpactParam& impact, int32_t a, int32_t b,
                                       const RULOFXCHAININFO& chain) {
  _tdstSynthParam synth{};
  synth.eType = SND_eSynthTypeImpact;
  synth.u.stImpact = impact;
  return StartExcitation(channel, res, param, synth, a, b, chain);
}

intptr_t CSynthManager::StartRolling(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                                     const SND_tdstSynthRollingParam& rolling, int32_t a, int32_t b,
                                     const RULOFXCHAININFO& chain) {
  _tdstSynthParam synth{};
  synth.eType = SND_eSynthTypeRolling;
  synth.u.stRolling = rolling;
  return StartExcitation(channel, res, param, synth, a, b, chain);
}

intptr_t CSynthManager::StartScraping(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                                      const SND_tdstSynthScrapingParam& scraping, int32_t a, int32_t b,
                                      const RULOFXCHAININFO& chain) {
  _tdstSynthParam synth{};
  synth.eType = SND_eSynthTypeScraping;
  synth.u.stScraping = scraping;
  return StartExcitation(channel, res, param, synth, a, b, chain);
}

// Example: channel 7 has a live roll and a live impact. A new impact marks the old impact record
// dead and passes their voice to the service, and the roll's record stays live. If only the roll
// were live, the new impact would be offered the roll's voice.
intptr_t CSynthManager::StartExcitation(int32_t channel, const _tduRefRes& res, _SoundParam& param,
                                        const _tdstSynthParam& synth, int32_t a, int32_t b,
                                        const RULOFXCHAININFO& chain) {
  // A newer excitation of the same type replaces the old one on its voice.
  void* managerVoice = GetManagerVoiceId(channel, synth.eType);
  if (managerVoice != kNone) {
    InvalidateSynthVoice(channel, synth.eType);
  } else {
    // No excitation of this type is live, so the new one may join the voice of another type; kNone
    // is passed when the channel has no live record.
    managerVoice = GetManagerVoiceId(channel);
  }
  // The channel must exist before the start, because StartSynth takes it as an argument.
  CSynthChannel* ch = GetSynthChannel(channel);
  bool created = false;
  if (ch == nullptr) {
    void* memory = SndTool::Alloc(sizeof(CSynthChannel));
    if (memory == nullptr) return -1;
    ch = new (memory) CSynthChannel();
    ch->m_lId = channel;
    if (!m_channels.PushBack(ch)) {
      ch->~CSynthChannel();
      SndTool::Free(memory);
      return -1;
    }
    created = true;
  }
  void* started = SND_GetSynthesisExt()->StartSynth(managerVoice, res, a, param, synth, ch, b, chain);
  if (started == kNone) {
    // Only a channel made by this call is undone; an older one may still hold records.
    if (created) RemoveChannel(ch);
    return -1;
  }
  const _tdstBlockResourceMem* resource;
  {
    // The block limits the data lock to reading the native pointer, so it is released before the
    // record is created.
    Rulo::DataLockGuard guard;
    resource = res.GetNativePtr();
  }
  CSynthVoice* voice = CreateSynthVoice(started, channel, synth.eType, resource);
  if (voice == nullptr) {
    // Without a record nothing could stop the voice: unless another live record plays on it, it stops.
    if (GetManagerVoiceId(channel) != started) ManagerStop(started);
    if (created && ch->m_voices.Size() == 0) RemoveChannel(ch);
    return -1;
  }
  // The record's address is the handle that later calls take; -1 stands for a failed start.
  return reinterpret_cast<intptr_t>(voice);
}

// ---- Finishing ------------------------------------------------------------------------------------

int32_t CSynthManager::DeleteIfNotPlaying(CSynthVoice* voice) {
  // Returns 1 when the record is gone, or was null, and must not be touched again; 0 means it is
  // live and its voice plays.
  if (voice == nullptr) return 1;
  if (voice->bDead != 0) {
    DeleteSynthVoice(voice);
    return 1;
  }
  // The sound manager deletes a voice that no longer plays.
  if (ManagerTestIsPlaying(voice->pManagerVoice)) return 0;
  // The voice is gone for every excitation on the channel, so the other records are marked dead
  // before this one is deleted.
  InvalidateSynthVoice(voice->lChannelId);
  DeleteSynthVoice(voice);
  return 1;
}

// Stops the whole manager voice, so the other excitations on the channel end with it.
// StopExcitation is the call that ends a single type.
void CSynthManager::Stop(void* voice) {
  CSynthVoice* v = V(voice);
  if (DeleteIfNotPlaying(v) != 0) return;
  ManagerStop(v->pManagerVoice);
  InvalidateSynthVoice(v->lChannelId);
  DeleteSynthVoice(v);
}

// A result of 0 means the record has been deleted and the handle is used up; any other value
// leaves the record in place with bStopping set.
int32_t CSynthManager::StopExcitation(void* voice) {
  CSynthVoice* v = V(voice);
  if (DeleteIfNotPlaying(v) != 0) return 0;
  v->bStopping = 1;
  SynthesisExt* ext = SND_GetSynthesisExt();
  int32_t result = ext->StopSynth(v->pManagerVoice, v->eType);
  // The record counts itself, so less than 2 means that no other live excitation shares the voice.
  if (result != 0 && ext->IsVoiceVirtual(v->pManagerVoice) && CountLive(v) < 2) {
    // Nothing else uses the inaudible voice.
    ManagerStop(v->pManagerVoice);
    v->pManagerVoice = kNone;
    result = 0;
  }
  if (result == 0) {
    // The service or the stop above deleted the manager voice.
    v->pManagerVoice = kNone;
    InvalidateSynthVoice(v->lChannelId);
    DeleteSynthVoice(v);
  }
  return result;
}

// ---- Queries ------------------------------------------------------------------------------------------

int32_t CSynthManager::IsImpactPlaying(void* voice) {
  CSynthVoice* v = V(voice);
  if (v == nullptr) return 0;
  if (v->bDead != 0) {
    DeleteSynthVoice(v);
    return 0;
  }
  SynthesisExt* ext = SND_GetSynthesisExt();
  if (ext->IsVoiceVirtual(v->pManagerVoice)) {
    // A virtual impact is never kept.
    if (CountLive(v) <= 1) {
      ManagerStop(v->pManagerVoice);
      v->pManagerVoice = kNone;
    }
    // Only impact records are marked, so a roll or scrape sharing the voice carries on.
    InvalidateSynthVoice(v->lChannelId, SND_eSynthTypeImpact);
    DeleteSynthVoice(v);
    return 0;
  }
  if (ext->IsSynthImpacting(v->pManagerVoice)) return 1;
  // A lone record is kept and reported as playing even when its impact has ended, since deleting
  // it would leave the voice with no record to stop it by. With a live roll beside it the count is
  // 2, so the impact record is deleted and 0 returned.
  if (CountLive(v) <= 1) return 1;
  DeleteSynthVoice(v);
  return 0;
}

// Shared by rolls and scrapes, with the member pointer choosing which question the service is
// asked. Unlike the impact query it does not treat a virtual voice specially.
int32_t CSynthManager::IsContactPlaying(void* voice, bool (SynthesisExt::*playing)(void*) const) {
  CSynthVoice* v = V(voice);
  if (v == nullptr) return 0;
  if (v->bDead != 0) {
    DeleteSynthVoice(v);
    return 0;
  }
  if ((SND_GetSynthesisExt()->*playing)(v->pManagerVoice)) return 1;
  if (CountLive(v) <= 1) return 1;
  DeleteSynthVoice(v);
  return 0;
}

int32_t CSynthManager::IsRollingPlaying(void* voice) { return IsContactPlaying(voice, &SynthesisExt::IsSynthRolling); }
int32_t CSynthManager::IsScrapingPlaying(void* voice) { return IsContactPlaying(voice, &SynthesisExt::IsSynthScraping); }

int32_t CSynthManager::SetSoundParam(void* voice, _SoundParam& param, const RULOFXCHAININFO& chain) {
  CSynthVoice* v = V(voice);
  if (v == nullptr) return 0;
  if (v->bDead != 0) {
    DeleteSynthVoice(v);
    return 0;
  }
  // A missing hook counts as a refusal too and ends the record.
  if (Manager().setParam != nullptr && Manager().setParam(v->pManagerVoice, &param, chain)) return 1;
  // The sound manager deleted the voice that refused.
  InvalidateSynthVoice(v->lChannelId);
  DeleteSynthVoice(v);
  return 0;
}

int32_t CSynthManager::SetRollingParam(void* voice, const SND_tdstSynthRollingParam& rolling) {
  // This query may delete the record, so the handle is used again only after a nonzero answer,
  // which also guarantees a live record.
  if (IsRollingPlaying(voice) == 0) return 0;
  CSynthVoice* v = V(voice);
  if (SND_GetSynthesisExt()->SetParamSynthRolling(v->pManagerVoice, rolling)) return 1;
  InvalidateSynthVoice(v->lChannelId);
  DeleteSynthVoice(v);
  return 0;
}

int32_t CSynthManager::SetScrapingParam(void* voice, const SND_tdstSynthScrapingParam& scraping) {
  if (IsScrapingPlaying(voice) == 0) return 0;
  CSynthVoice* v = V(voice);
  if (SND_GetSynthesisExt()->SetParamSynthScraping(v->pManagerVoice, scraping)) return 1;
  InvalidateSynthVoice(v->lChannelId);
  DeleteSynthVoice(v);
  return 0;
}

// Pauses the shared voice, and so every excitation on it. A dead record is ignored here, not
// deleted.
void CSynthManager::PauseVoice(void* voice) {
  CSynthVoice* v = V(voice);
  if (v != nullptr && v->bDead == 0 && v->pManagerVoice != kNone && Manager().pause != nullptr)
    Manager().pause(v->pManagerVoice);
}

void CSynthManager::ResumeVoice(void* voice) {
  CSynthVoice* v = V(voice);
  if (v != nullptr && v->bDead == 0 && v->pManagerVoice != kNone && Manager().resume != nullptr)
    Manager().resume(v->pManagerVoice);
}

float CSynthManager::GetPosVoice(void* voice, _tdeSynthType type) const {
  const CSynthVoice* v = V(voice);
  // -1 answers for a null or dead record; being const, this query leaves a dead one for a later
  // call to delete.
  if (v == nullptr || v->bDead != 0) return -1.0f;
  return SND_GetSynthesisExt()->GetPosSynth(v->pManagerVoice, type);
}

bool CSynthManager::IsVoiceVirtualisable(const CSynthChannel* channel) const {
  // The value -2 is a marker and not an address, so it must be turned away before the list is
  // read.
  if (channel == nullptr || channel == reinterpret_cast<const CSynthChannel*>(static_cast<intptr_t>(-2))) return false;
  auto& list = const_cast<RuloVector<CSynthVoice*>&>(channel->m_voices);
  for (uint32_t i = 0; i < list.Size(); ++i)
    if (list[i]->eType != SND_eSynthTypeImpact) return true;
  // Reached when the list is empty or holds impacts only; one roll or scrape among them is enough
  // for true.
  return false;
}

int32_t CSynthManager::LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize,
                                         _tdstSynthResourceMem* mem) {
  return SND_GetSynthesisExt()->LoadSynthResource(head, data, dataSize, mem);
}
