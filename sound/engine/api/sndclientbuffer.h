// Client buffer voices: buffers whose samples the game feeds itself, played with an object type's
// volumes. The voice keeps the game's last parameters so that each frame can apply them again with the
// type volume and volume line of that frame.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndplay.h"

struct SND_tdstClientBufferParam {
  float pitch;   // ratio, 1.0 = the buffer's own
  float volume;  // dB
  uint8_t pan;   // 64 = centre
};

namespace Rulo {
namespace Private {

class ClientBufferVoice {
 public:
  ClientBufferVoice(int32_t bufferId, void* objectType, void* clientBuffer);
  // Deletes the buffer it holds and leaves the voice list.
  ~ClientBufferVoice();
  ClientBufferVoice(const ClientBufferVoice&) = delete;
  ClientBufferVoice& operator=(const ClientBufferVoice&) = delete;

  void SetParam(const SND_tdstClientBufferParam& param);
  void ComputeSoundParam(_SoundParam& out, const SND_tdstClientBufferParam& param);
  // -1.0 for a voice without a buffer.
  float GetPosition() const;
  void UpdateVolume() { SetParam(m_stParam); }

  int32_t m_lBufferId;
  void* m_pObjectType;
  void* m_pClientBuffer;
  SND_tdstClientBufferParam m_stParam{1.0f, 0.0f, 64};
};

// The voices in creation order; the list owns them.
class ClientBufferVoiceList {
 public:
  static constexpr uint32_t kCapacity = 64;
  ~ClientBufferVoiceList();
  // A voice from the memory service, listed; null when there is no room.
  ClientBufferVoice* Create(int32_t bufferId, void* objectType, void* clientBuffer);
  void Remove(ClientBufferVoice* voice);
  uint32_t GetCount() const { return m_ulCount; }
  ClientBufferVoice* Get(uint32_t i) const { return i < m_ulCount ? m_apVoices[i] : nullptr; }

 private:
  ClientBufferVoice* m_apVoices[kCapacity] = {};
  uint32_t m_ulCount = 0;
};

ClientBufferVoiceList* ClientBufferVoices();
void DestroyClientBufferVoices();
float SND_GetPosClientBufferImpl(ClientBufferVoice* voice);
// The per-frame step: each voice's position to the repository, then its volumes again.
void UpdateClientBuffersInfo();

}  // namespace Private
}  // namespace Rulo
