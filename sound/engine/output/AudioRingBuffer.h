// The streaming of a hardware stream tool: a Voice joins one AudioProducer, which pulls byte blocks
// from a tool, with its AudioConsumers, each owning an AudioRingBuffer in which the produced blocks
// wait until the consumer's player has played them. The ring keeps account of the filler silence that
// completed short blocks, so that positions count only real data, and of where the data ends, so that
// the consumer stops once it has been played. Nothing here locks: the renderer drives every Voice on
// the tool thread, inside the tool critical section, with interrupts disabled.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/rulodefaultquorallocator.h"

class AudioConsumer;
class Voice;
class SilenceProvider;

// A growable array of plain values: one entry reserved at construction, 16 when a second is added,
// then half as many again (at least what is needed). A full array that cannot grow keeps its entries.
template <typename T>
class RingArray {
 public:
  RingArray() { Reserve(1); }
  ~RingArray() { RuloExt::Memory::Free(m_pData, 0); }
  RingArray(const RingArray&) = delete;
  RingArray& operator=(const RingArray&) = delete;
  bool Reserve(uint32_t capacity) {
    if (capacity <= m_ulCapacity) return true;
    T* data = static_cast<T*>(RuloExt::Memory::Alloc(capacity * sizeof(T), 4));
    if (data == nullptr) return false;
    for (uint32_t i = 0; i < m_ulSize; ++i) data[i] = m_pData[i];
    RuloExt::Memory::Free(m_pData, 0);
    m_pData = data;
    m_ulCapacity = capacity;
    return true;
  }
  bool PushBack(const T& value) {
    if (m_ulSize == m_ulCapacity) {
      uint32_t grown = m_ulSize == 1 ? 16 : m_ulCapacity + m_ulCapacity / 2;
      if (grown < m_ulSize + 1) grown = m_ulSize + 1;
      if (!Reserve(grown)) return false;
    }
    m_pData[m_ulSize++] = value;
    return true;
  }
  void Erase(uint32_t i) {
    for (uint32_t k = i + 1; k < m_ulSize; ++k) m_pData[k - 1] = m_pData[k];
    --m_ulSize;
  }
  void Clear() { m_ulSize = 0; }
  uint32_t Size() const { return m_ulSize; }
  uint32_t Capacity() const { return m_ulCapacity; }
  T& operator[](uint32_t i) { return m_pData[i]; }
  const T& operator[](uint32_t i) const { return m_pData[i]; }

 private:
  T* m_pData = nullptr;
  uint32_t m_ulSize = 0;
  uint32_t m_ulCapacity = 0;
};

// The memory behind a ring: its sizes, the block it lends to be filled, and the copy of a filled block
// into the ring at a write position.
class AudioBufferSpec {
 public:
  virtual ~AudioBufferSpec() = default;
  virtual bool GetBuffer(uint32_t filled, uint32_t writePosition, _SND_tdstToolBufferByte& out) = 0;
  virtual void ReleaseBuffer(uint32_t writePosition, const _SND_tdstToolBufferByte& block) = 0;
  // Silences the whole ring memory (after an underrun, so that the player plays no stale data).
  virtual void ClearRing() = 0;

  uint32_t m_ulRingSize = 0;
  uint32_t m_ulBlockSize = 0;
  uint32_t m_ulThreshold = 0;  // bytes written before an idle ring may start
};

class AudioRingBuffer {
 public:
  struct SilenceInfo {
    uint32_t ulStart;
    uint32_t ulEnd;  // modulo the ring size
  };

  explicit AudioRingBuffer(AudioConsumer* owner);
  void Reset();
  void Start();
  // Refused while the ring is started, for no layout, or one whose ring is smaller than its block.
  bool SetAudioBufferSpec(AudioBufferSpec* layout);
  void SetSilenceProvider(const SilenceProvider* provider) { m_pSilenceProvider = provider; }
  // Blocks to try per production: the whole ring once started, the pre-fill threshold while idle.
  uint32_t GetNbGetData() const;
  bool GetBuffer(_SND_tdstToolBufferByte& out) const;
  // A filled block with `dataBytes` of real data; `endMark` >= 0 marks where in it the data ends.
  void WriteData(const _SND_tdstToolBufferByte& block, uint32_t dataBytes, int32_t endMark);
  // The player moved on by `played` bytes; false once it has passed the end mark.
  bool ReadData(uint32_t played);
  bool HasEnoughData() const;
  // Real data bytes played so far, with the player at `position` in the ring.
  uint32_t GetConsumedData(uint32_t position) const;
  uint32_t UnplayedDataInBuffer(uint32_t position) const;
  uint32_t CountSilence(uint32_t position, uint32_t length) const;
  void AddSilence(const SilenceInfo& info) { m_Silences.PushBack(info); }
  void RemoveSilence(uint32_t played);
  AudioConsumer* GetOwner() const { return m_pOwner; }
  AudioBufferSpec* GetSpec() const { return m_pLayout; }

  uint32_t m_ulWritePosition = 0;
  uint32_t m_ulReadPosition = 0;
  int32_t m_lEndMark = -1;
  uint32_t m_ulTotalData = 0;
  uint32_t m_ulFilled = 0;
  uint32_t m_ulState = 0;  // 0 idle, 1 started
  uint32_t m_ulUnderruns = 0;

 private:
  bool InRange(uint32_t x, uint32_t a, uint32_t n) const;

  AudioConsumer* m_pOwner;
  RingArray<SilenceInfo> m_Silences;
  AudioBufferSpec* m_pLayout = nullptr;
  const SilenceProvider* m_pSilenceProvider = nullptr;
};

// Fills the unfilled end of a block with silence.
class SilenceProvider {
 public:
  virtual ~SilenceProvider() = default;
  virtual void GetDataByteSilence(_SND_tdstToolBufferByte& buffer) const;
};

class AudioConsumer {
 public:
  enum : uint32_t { eNotStarted = 0, ePlaying = 1, eStopped = 3 };

  AudioConsumer();
  virtual ~AudioConsumer();
  virtual float GetPos();
  virtual uint64_t GetConsumedSize() = 0;
  virtual uint32_t GetCurrentPosInBuffer() const = 0;
  virtual float ConvertPosToTime(uint32_t bytes) const = 0;
  virtual void GetLoopInfo(int32_t& looping, uint32_t& loopStart, uint32_t& loopLength) const = 0;
  virtual void StartUnderlying() = 0;
  virtual void StopUnderlying() = 0;
  virtual void PauseUnderlying() = 0;
  virtual void ResumeUnderlying() = 0;
  virtual bool IsPlayingUnderlying() = 0;
  virtual bool CanPauseRingBuffer() const { return true; }

  bool Consume();
  bool ReadyToConsume() const { return m_Ring.HasEnoughData(); }
  void Start();
  void Stop();
  bool IsPlaying();
  void Reset();
  void SetOwner(Voice* owner) { m_pOwnerVoice = owner; }
  Voice* GetOwner() const { return m_pOwnerVoice; }
  AudioRingBuffer& GetRingBuffer() { return m_Ring; }
  bool SetAudioBufferSpec(AudioBufferSpec* layout) { return m_Ring.SetAudioBufferSpec(layout); }
  void SetSilenceProvider(const SilenceProvider* provider) { m_Ring.SetSilenceProvider(provider); }
  uint32_t GetConsumerState() const { return m_ulConsumerState; }

 protected:
  AudioRingBuffer m_Ring;
  Voice* m_pOwnerVoice = nullptr;
  uint32_t m_ulConsumerState = eNotStarted;
  uint64_t m_ullLastConsumed = 0;
};

class AudioProducer {
 public:
  enum : uint32_t { eIdle = 0, eProducing = 1, eStopped = 3 };

  explicit AudioProducer(CTool* source) : m_pSource(source) {}
  void Produce();
  void Stop() { m_ulState = eStopped; }
  bool AddRingBuffer(AudioRingBuffer* ring) { return m_Rings.PushBack(ring); }
  void FillBuffer(AudioRingBuffer* ring);
  CTool* GetSource() const { return m_pSource; }

 private:
  CTool* m_pSource;
  RingArray<AudioRingBuffer*> m_Rings;
  uint32_t m_ulState = eIdle;
};

class Voice {
 public:
  enum : uint32_t { eNotStarted = 0, ePlaying = 1, eStopped = 3 };

  explicit Voice(CTool* source) : m_Producer(source) {}
  virtual RingArray<AudioConsumer*>& GetContainedVoices() { return m_Consumers; }
  virtual ~Voice();
  bool AddConsumer(AudioConsumer* consumer);
  void Update();
  void Stop();
  bool IsPlaying();
  AudioProducer& GetProducer() { return m_Producer; }

 private:
  AudioProducer m_Producer;
  RingArray<AudioConsumer*> m_Consumers;
  uint32_t m_ulState = eNotStarted;
};
