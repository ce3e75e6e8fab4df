// The ring, its consumer and producer, and the Voice that joins them.
#include "sound/engine/output/AudioRingBuffer.h"

#include <cstring>

// ---- Silence ---------------------------------------------------------------------------------------

void SilenceProvider::GetDataByteSilence(_SND_tdstToolBufferByte& buffer) const {
  if (buffer.pData != nullptr) std::memset(buffer.pData, 0, buffer.ulSize);
}

// ---- Ring ------------------------------------------------------------------------------------------

AudioRingBuffer::AudioRingBuffer(AudioConsumer* owner) : m_pOwner(owner) {}

// Back to idle, the only state in which SetAudioBufferSpec takes a layout. The layout, the silence
// provider and the underrun count are kept.
void AudioRingBuffer::Reset() {
  m_ulWritePosition = 0;
  m_ulReadPosition = 0;
  m_lEndMark = -1;
  m_ulTotalData = 0;
  m_ulFilled = 0;
  m_ulState = 0;
  m_Silences.Clear();
}

void AudioRingBuffer::Start() {
  if (m_pLayout != nullptr) m_ulState = 1;
}

bool AudioRingBuffer::SetAudioBufferSpec(AudioBufferSpec* layout) {
  if (layout == nullptr || m_ulState != 0 || layout->m_ulRingSize < layout->m_ulBlockSize ||
      layout->m_ulBlockSize == 0) {
    return false;
  }
  m_pLayout = layout;
  m_Silences.Reserve(2);
  return true;
}

// The division drops any remainder: with blocks of 100 and a threshold of 250, an idle ring gets 2
// tries per pass, and a third block in the next pass takes it to 300.
uint32_t AudioRingBuffer::GetNbGetData() const {
  if (m_pLayout == nullptr) return 0;
  const uint32_t block = m_pLayout->m_ulBlockSize;
  if (m_ulState == 1) return m_pLayout->m_ulRingSize / block;
  if (m_pLayout->m_ulThreshold > block) return m_pLayout->m_ulThreshold / block;
  return 1;
}

bool AudioRingBuffer::HasEnoughData() const {
  return m_pLayout != nullptr && m_ulFilled >= m_pLayout->m_ulThreshold;
}

bool AudioRingBuffer::GetBuffer(_SND_tdstToolBufferByte& out) const {
  if (m_pLayout == nullptr) return false;
  // A block is lent only when a whole one is free, so unplayed bytes are not overwritten.
  // WriteData does not check the room again, so it must follow a successful call of this method.
  if (m_pLayout->m_ulRingSize - m_ulFilled < m_pLayout->m_ulBlockSize) return false;
  if (m_ulState == 0 && HasEnoughData()) return false;
  return m_pLayout->GetBuffer(m_ulFilled, m_ulWritePosition, out);
}

// True when x lies after a and up to a + n inclusive, going round the ring's end. With a size of
// 100, a = 90 and n = 20, both 95 and 5 are in range. The start itself is left out, so a mark at
// the read position does not count as just passed.
bool AudioRingBuffer::InRange(uint32_t x, uint32_t a, uint32_t n) const {
  const uint32_t size = m_pLayout->m_ulRingSize;
  if (a < x && x <= a + n) return true;
  return a + n >= size && x <= a + n - size;
}

void AudioRingBuffer::WriteData(const _SND_tdstToolBufferByte& block, uint32_t dataBytes, int32_t endMark) {
  if (m_pLayout == nullptr) return;
  const uint32_t size = m_pLayout->m_ulRingSize;
  const uint32_t d = dataBytes < block.ulSize ? dataBytes : block.ulSize;
  bool filler = false;
  uint32_t fillerStart = 0;
  uint32_t fillerLength = 0;
  if (m_pSilenceProvider != nullptr && d < block.ulSize) {
    _SND_tdstToolBufferByte tail{block.ulSize - d, static_cast<uint8_t*>(block.pData) + d};
    m_pSilenceProvider->GetDataByteSilence(tail);
    filler = true;
    fillerStart = (m_ulWritePosition + d) % size;
    fillerLength = block.ulSize - d;
  }
  // The mark is a ring position: with a ring of 400, a write position of 300 and an endMark of 40
  // it is 340; an endMark of 100 wraps to 0.
  if (endMark >= 0) m_lEndMark = static_cast<int32_t>((m_ulWritePosition + static_cast<uint32_t>(endMark)) % size);
  // An idle ring does not advance over a block without data, so the same place is offered again
  // and playback does not begin with filler.
  if (m_ulState == 0 && d == 0) {
    m_pLayout->ReleaseBuffer(m_ulWritePosition, block);
    return;
  }
  // The filled count grows by the whole block, filler included, because the player has to pass
  // over it; the data total takes only the real bytes.
  m_ulFilled += m_pLayout->m_ulBlockSize;
  m_ulTotalData += d;
  if (filler) AddSilence({fillerStart, (fillerStart + fillerLength) % size});
  m_pLayout->ReleaseBuffer(m_ulWritePosition, block);
  m_ulWritePosition = (m_ulWritePosition + m_pLayout->m_ulBlockSize) % size;
}

bool AudioRingBuffer::ReadData(uint32_t played) {
  if (m_pLayout == nullptr) return true;
  const uint32_t size = m_pLayout->m_ulRingSize;
  uint32_t n = played;
  const bool underrun = n > m_ulFilled;
  if (underrun) {
    n %= size;
  } else {
    m_ulFilled -= n;
  }
  bool result = true;
  // The end mark and the silences are both tested against the old read position, so they must be
  // handled before it moves. The mark is cleared once passed, so the end is reported a single
  // time.
  if (m_lEndMark >= 0 && InRange(static_cast<uint32_t>(m_lEndMark), m_ulReadPosition, n)) {
    m_lEndMark = -1;
    result = false;
  }
  RemoveSilence(n);
  m_ulReadPosition = (m_ulReadPosition + n) % size;
  if (underrun) {
    // The player overtook the writer: what lies ahead of it is stale. The console kept it as data and
    // played it again; here the ring is silenced and writing resumes at the first block boundary from
    // the player on, since the layout writes whole blocks that must not cross the ring's end.
    ++m_ulUnderruns;
    const uint32_t block = m_pLayout->m_ulBlockSize;
    // Rounds up to a block boundary: with blocks of 100 in a ring of 400, a player at 250 gives
    // 300, and one at 350 gives 400, which becomes 0 below.
    const uint32_t resume = (m_ulReadPosition + block - 1) / block * block;
    m_ulWritePosition = resume < size ? resume : 0;
    m_ulFilled = 0;
    m_Silences.Clear();
    m_pLayout->ClearRing();
  }
  return result;
}

void AudioRingBuffer::RemoveSilence(uint32_t played) {
  const uint32_t size = m_pLayout->m_ulRingSize;
  const uint32_t n = played < size ? played : size;
  for (uint32_t i = 0; i < m_Silences.Size();) {
    // A silence is dropped only when its end has been played; one the player is still inside stays
    // for CountSilence. After an erase the next entry slides into slot i, so i does not advance.
    if (InRange(m_Silences[i].ulEnd, m_ulReadPosition, n)) {
      m_Silences.Erase(i);
    } else {
      ++i;
    }
  }
}

uint32_t AudioRingBuffer::CountSilence(uint32_t p, uint32_t length) const {
  const uint32_t size = m_pLayout->m_ulRingSize;
  uint32_t total = 0;
  for (uint32_t i = 0; i < m_Silences.Size(); ++i) {
    const SilenceInfo& s = m_Silences[i];
    if (!InRange(s.ulEnd, p, length)) continue;
    const uint32_t span = s.ulEnd >= s.ulStart ? s.ulEnd - s.ulStart : size + s.ulEnd - s.ulStart;
    const uint32_t distance = s.ulEnd >= p ? s.ulEnd - p : s.ulEnd + size - p;
    // Counts only the part of a silence still ahead of p. In a ring of 400, a silence from 340 to
    // 0 spans 60; with p at 360 the distance to its end is 40, so 40 is added.
    total += span < distance ? span : distance;
  }
  return total;
}

uint32_t AudioRingBuffer::UnplayedDataInBuffer(uint32_t p) const {
  if (m_pLayout == nullptr) return 0;
  const uint32_t size = m_pLayout->m_ulRingSize;
  // A player at the write position has either played everything or not yet started a full ring; the
  // filled count tells which (the plain distance read it as a full ring of unplayed data).
  uint32_t distance = p < m_ulWritePosition ? m_ulWritePosition - p : m_ulWritePosition + size - p;
  if (p == m_ulWritePosition && m_ulFilled < size) distance = 0;
  const uint32_t silence = CountSilence(p, distance);
  return distance > silence ? distance - silence : 0;
}

// Works from the position passed in, not from the last ReadData, so it can be asked between two
// calls of Consume.
uint32_t AudioRingBuffer::GetConsumedData(uint32_t p) const {
  const uint32_t unplayed = UnplayedDataInBuffer(p);
  return m_ulTotalData > unplayed ? m_ulTotalData - unplayed : 0;
}

// ---- Consumer --------------------------------------------------------------------------------------

AudioConsumer::AudioConsumer() : m_Ring(this) {}
AudioConsumer::~AudioConsumer() = default;

bool AudioConsumer::Consume() {
  if (m_ulConsumerState == eNotStarted) Start();
  const uint64_t consumed = GetConsumedSize();
  // The subtraction is done modulo 2^32, so the step stays right when the low half of the counter
  // wraps: from 0xFFFFFFF0 to 0x100000010 it gives 0x20.
  const bool result = m_Ring.ReadData(static_cast<uint32_t>(consumed) - static_cast<uint32_t>(m_ullLastConsumed));
  if (!result && m_ulConsumerState != eStopped) m_ulConsumerState = eStopped;
  m_ullLastConsumed = consumed;
  return result;
}

void AudioConsumer::Start() {
  m_Ring.Start();
  StartUnderlying();
  m_ulConsumerState = ePlaying;
}

void AudioConsumer::Stop() {
  StopUnderlying();
  m_ulConsumerState = eStopped;
}

// A consumer that has not started yet counts as playing, so a voice that is still pre-filling does
// not look finished.
bool AudioConsumer::IsPlaying() {
  if (m_ulConsumerState == ePlaying) return IsPlayingUnderlying();
  return m_ulConsumerState != eStopped;
}

// The next Consume measures its step from zero, so GetConsumedSize must begin again from zero as
// well. The player itself is not stopped here.
void AudioConsumer::Reset() {
  m_ulConsumerState = eNotStarted;
  m_pOwnerVoice = nullptr;
  m_ullLastConsumed = 0;
  m_Ring.Reset();
}

float AudioConsumer::GetPos() {
  if (m_ulConsumerState == ePlaying) {
    uint32_t c = m_Ring.GetConsumedData(GetCurrentPosInBuffer());
    int32_t looping = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    GetLoopInfo(looping, loopStart, loopLength);
    // Folds the running count back into the loop: with a start of 100 and a length of 300, a count
    // of 850 becomes 100 + 750 % 300 = 250.
    if (looping != 0 && c > loopStart && loopLength != 0) c = loopStart + (c - loopStart) % loopLength;
    return ConvertPosToTime(c);
  }
  // -2 tells a stopped consumer from one that has not started, which is at 0.
  return m_ulConsumerState == eStopped ? -2.0f : 0.0f;
}

// ---- Producer --------------------------------------------------------------------------------------

void AudioProducer::Produce() {
  if (m_ulState == eIdle) m_ulState = eProducing;
  for (uint32_t i = 0; i < m_Rings.Size(); ++i) FillBuffer(m_Rings[i]);
}

void AudioProducer::FillBuffer(AudioRingBuffer* ring) {
  const uint32_t tries = ring->GetNbGetData();
  for (uint32_t t = 0; t < tries; ++t) {
    _SND_tdstToolBufferByte block{0, nullptr};
    if (!ring->GetBuffer(block)) return;
    // A stopped producer or one without a source still hands over blocks, with no data in them, so
    // a started ring keeps advancing.
    if (m_ulState != eProducing || m_pSource == nullptr) {
      ring->WriteData(block, 0, -1);
      continue;
    }
    uint32_t count = 0;
    const int32_t result = m_pSource->GetDataByte(&block, &count, ring->GetOwner(), 1);
    // WriteData limits the data size itself but not the end mark, so this also keeps the mark of
    // SND_TOOL_END inside the block.
    if (count > block.ulSize) count = block.ulSize;
    switch (result) {
      case SND_TOOL_OK:
      case SND_TOOL_END_NEAR:
      case SND_TOOL_NOT_READY:
        ring->WriteData(block, count, -1);
        break;
      case SND_TOOL_PAUSED:
      case SND_TOOL_DONE:
        ring->WriteData(block, 0, -1);
        break;
      case SND_TOOL_SILENCE:
      case SND_TOOL_END_NEAR_NO_DATA:
        // The block is zeroed, yet count is passed as real data, so these silent bytes move the
        // reported position on.
        std::memset(block.pData, 0, block.ulSize);
        ring->WriteData(block, count, -1);
        break;
      case SND_TOOL_END:
        ring->WriteData(block, count, static_cast<int32_t>(count));
        break;
      case SND_TOOL_END_NO_DATA:
        std::memset(block.pData, 0, block.ulSize);
        // The mark goes at the end of the block, not after count, so the whole silent block plays
        // before the consumer stops.
        ring->WriteData(block, count, static_cast<int32_t>(block.ulSize));
        break;
      default:
        // A failure (-1) or an unknown code: the console wrote nothing, so the player went round to
        // stale data; here the block is silence.
        std::memset(block.pData, 0, block.ulSize);
        ring->WriteData(block, 0, -1);
        break;
    }
  }
}

// ---- Voice -----------------------------------------------------------------------------------------

Voice::~Voice() { Stop(); }

// The consumer is stored by pointer and its ring is handed to the producer. If the second step
// fails the first is undone, so both lists stay in step.
bool Voice::AddConsumer(AudioConsumer* consumer) {
  if (!m_Consumers.PushBack(consumer)) return false;
  if (!m_Producer.AddRingBuffer(&consumer->GetRingBuffer())) {
    m_Consumers.Erase(m_Consumers.Size() - 1);
    return false;
  }
  consumer->SetOwner(this);
  return true;
}

void Voice::Update() {
  bool ready = m_ulState == ePlaying;
  if (!ready) {
    m_Producer.Produce();
    ready = true;
    // No consumer starts until every ring has reached its threshold, so they all start in the same
    // Update.
    for (uint32_t i = 0; i < m_Consumers.Size(); ++i) ready = ready && m_Consumers[i]->GetRingBuffer().HasEnoughData();
  }
  if (ready) {
    for (uint32_t i = 0; i < m_Consumers.Size(); ++i) m_Consumers[i]->Consume();
    if (m_ulState != ePlaying) m_ulState = ePlaying;
  }
  // Comes after Consume, which has just freed the room that is filled here. During pre-filling it
  // is a second pass over the idle rings.
  m_Producer.Produce();
}

void Voice::Stop() {
  // Makes a repeated Stop harmless, as when the destructor follows an explicit call.
  if (m_ulState == eStopped) return;
  for (uint32_t i = 0; i < m_Consumers.Size(); ++i) m_Consumers[i]->Stop();
  m_Producer.Stop();
  m_ulState = eStopped;
}

bool Voice::IsPlaying() {
  for (uint32_t i = 0; i < m_Consumers.Size(); ++i) {
    if (m_Consumers[i]->IsPlaying()) return true;
  }
  return false;
}
