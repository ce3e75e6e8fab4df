// Client buffer voices and their list.
#include "sound/engine/api/sndclientbuffer.h"

#include <new>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/api/sound3dimpl.h"

namespace Rulo {
namespace Private {

// Plays buffers the game fills itself, through voices that a fixed-size list creates and owns. A
// voice turns the game's pitch, volume and pan into engine parameters, adds the object type's
// volumes, and remembers the input so that the per-frame walk can apply it again. A voice's
// destructor deletes its buffer and then takes the voice off the list, so tearing the list down
// depends on that list still being reachable.
ClientBufferVoice::ClientBufferVoice(int32_t bufferId, void* objectType, void* clientBuffer)
    : m_lBufferId(bufferId), m_pObjectType(objectType), m_pClientBuffer(clientBuffer) {}

ClientBufferVoice::~ClientBufferVoice() {
  if (m_lBufferId != -1) SND_fn_vDeleteBufferSnd(m_lBufferId);
  m_lBufferId = -1;
  if (ClientBufferVoiceList* list = ClientBufferVoices()) list->Remove(this);
}

// Volumes add up as fixed-point dB: the game's value, the type's current volume and the volume
// line. A missing type contributes neither of the last two.
void ClientBufferVoice::ComputeSoundParam(_SoundParam& out, const SND_tdstClientBufferParam& param) {
  float line = 0.0f;
  CTypeObjectInfos* infos = FindTypeObjectInfos(m_pObjectType);
  // A line handle of -2 means the type has no volume line, so line stays at 0 dB and changes
  // nothing.
  if (infos != nullptr && infos->m_hVolumeLine != static_cast<uintptr_t>(-2)) {
    if (RuloRepository* repository = Repository()) repository->m_VolumeLines.GetVolume(infos->m_hVolumeLine, line);
  }
  out = _SoundParam{};
  out.ulFlags = SND_C_PARAM_NO_POSITION;
  out.pvObjectType = m_pObjectType;
  out.rPitch = ToFixed(param.pitch);
  out.ucPan = param.pan;
  // Summed in 64 bits, so adding the three parts cannot overflow before the narrowing to 32.
  int64_t volume = ToFixed(param.volume);
  if (infos != nullptr) volume += infos->GetTypeVolume(SND_eCurrentVolume);
  volume += ToFixed(line);
  out.rVol = static_cast<int32_t>(volume);
  // On the per-frame path param is m_stParam itself, which makes this a harmless self-assignment.
  m_stParam = param;
}

void ClientBufferVoice::SetParam(const SND_tdstClientBufferParam& param) {
  _SoundParam out{};
  ComputeSoundParam(out, param);
  SND_fn_vSetParamBufferSnd(m_lBufferId, out, GetRuloFXChainInfo(m_pObjectType));
}

float ClientBufferVoice::GetPosition() const {
  return m_lBufferId == -1 ? -1.0f : SND_fn_fGetPosBufferSnd(m_lBufferId);
}

ClientBufferVoiceList::~ClientBufferVoiceList() {
  // Each voice leaves the list itself; the walk takes them from the end.
  while (m_ulCount != 0) {
    // Taking the last voice leaves Remove nothing to shift. The count falls only through the
    // voice's destructor, and that is what ends the loop.
    ClientBufferVoice* voice = m_apVoices[m_ulCount - 1];
    voice->~ClientBufferVoice();
    RuloExt::Memory::Free(voice, 4);
  }
}

// Null means that no voice took the buffer id, so the buffer is still the caller's to delete.
ClientBufferVoice* ClientBufferVoiceList::Create(int32_t bufferId, void* objectType, void* clientBuffer) {
  if (m_ulCount == kCapacity) return nullptr;
  void* memory = RuloExt::Memory::Alloc(sizeof(ClientBufferVoice), 4);
  if (memory == nullptr) return nullptr;
  auto* voice = new (memory) ClientBufferVoice(bufferId, objectType, clientBuffer);
  m_apVoices[m_ulCount++] = voice;
  return voice;
}

void ClientBufferVoiceList::Remove(ClientBufferVoice* voice) {
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_apVoices[i] != voice) continue;
    // Closing the gap keeps creation order: removing B from A, B, C, D leaves A, C, D and a null
    // slot.
    for (uint32_t j = i; j + 1 < m_ulCount; ++j) m_apVoices[j] = m_apVoices[j + 1];
    m_apVoices[--m_ulCount] = nullptr;
    return;
  }
}

ClientBufferVoiceList* ClientBufferVoices() { return CDynamicSingleton<ClientBufferVoiceList>::Instance(); }

void DestroyClientBufferVoices() {
  // The voices reach the list while it is destroyed: it stays the instance until they are gone.
  ClientBufferVoiceList* list = CDynamicSingleton<ClientBufferVoiceList>::instance;
  if (list == nullptr) return;
  list->~ClientBufferVoiceList();
  RuloExt::Memory::Free(list, alignof(ClientBufferVoiceList));
  CDynamicSingleton<ClientBufferVoiceList>::instance = nullptr;
}

float SND_GetPosClientBufferImpl(ClientBufferVoice* voice) { return voice->GetPosition(); }

void UpdateClientBuffersInfo() {
  ClientBufferVoiceList* list = ClientBufferVoices();
  if (list == nullptr) return;
  RuloRepository* repository = Repository();
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    ClientBufferVoice* voice = list->Get(i);
    if (voice == nullptr) continue;
    // Without a repository only the position report is skipped; the volumes are still applied.
    if (repository != nullptr)
      repository->m_ClientBuffers.SetPos(voice->m_pClientBuffer, SND_GetPosClientBufferImpl(voice));
    voice->UpdateVolume();
  }
}

}  // namespace Private
}  // namespace Rulo
