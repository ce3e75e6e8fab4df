// The mixer (see TAdder.h).
#include "sound/engine/graph/TAdder.h"

#include <algorithm>
#include <cstring>

namespace {
// Mixes the blocks of its children into one 16-bit block per pull. GetDataSample picks a path by
// the number of children; each path pulls through PullChild, which folds the child's result code
// into a merged code and says whether its frames count. The scratch buffers grow on demand and are
// kept between pulls; the destructor frees them and the child records, but not the child tools. In
// the mixing helpers, bytes is the size of the 16-bit data, so 8 bytes means 4 samples even where
// the other side is 32-bit.
int16_t Sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
}  // namespace

void MixBuffers_16_16(int16_t* dst, const int16_t* src, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes / 2; ++i) dst[i] = Sat16(int32_t{dst[i]} + src[i]);
}

void ConvertBuffer16to32(int32_t* dst, const int16_t* src, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes / 2; ++i) dst[i] = src[i];
}

void MixBuffers_32_16(int32_t* dst, const int16_t* src, uint32_t bytes) {
  const uint32_t n = bytes / 2;
  uint32_t i = 0;
  // Eight samples a round, with the loop below taking the rest: 20 samples make two rounds and
  // then four single adds.
  for (; i + 8 <= n; i += 8) {
    dst[i] += src[i];
    dst[i + 1] += src[i + 1];
    dst[i + 2] += src[i + 2];
    dst[i + 3] += src[i + 3];
    dst[i + 4] += src[i + 4];
    dst[i + 5] += src[i + 5];
    dst[i + 6] += src[i + 6];
    dst[i + 7] += src[i + 7];
  }
  for (; i < n; ++i) dst[i] += src[i];
}

void ConvertBuffer32to16(int16_t* dst, const int32_t* src, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes / 2; ++i) dst[i] = Sat16(src[i]);
}

// The callers start merged at PAUSED, meaning nothing heard yet, and pass in each child's code in
// list order. A child still playing outweighs ended ones: DONE then END gives END, and a following
// OK gives OK. A paused child counts as OK, so paused and ended children together do not end the
// mix. NOT_READY replaces only the starting PAUSED.
int32_t SND_fn_lMergeAdderCode(int32_t merged, int32_t child, bool* used) {
  *used = true;
  switch (child) {
    case SND_TOOL_FAILED: return SND_TOOL_FAILED;
    case SND_TOOL_OK:
    case SND_TOOL_PAUSED: return (merged == SND_TOOL_END_NEAR || merged == SND_TOOL_FAILED) ? merged : SND_TOOL_OK;
    case SND_TOOL_DONE: return merged == SND_TOOL_PAUSED ? SND_TOOL_DONE : merged;
    // Silence keeps the mix running like OK, but the child wrote no samples to add.
    case SND_TOOL_SILENCE: *used = false; return SND_TOOL_OK;
    case SND_TOOL_END: return (merged == SND_TOOL_PAUSED || merged == SND_TOOL_DONE) ? SND_TOOL_END : merged;
    case SND_TOOL_END_NEAR: return SND_TOOL_END_NEAR;
    case SND_TOOL_NOT_READY: return merged == SND_TOOL_PAUSED ? SND_TOOL_NOT_READY : merged;
    case SND_TOOL_END_NO_DATA:
      *used = false;
      return (merged == SND_TOOL_PAUSED || merged == SND_TOOL_DONE) ? SND_TOOL_END : merged;
    case SND_TOOL_END_NEAR_NO_DATA: *used = false; return SND_TOOL_END_NEAR;
    default: return merged;
  }
}

int32_t TAdder::Create_TAdder(TAdder** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TAdder*) { return true; });
}

void TAdder::Destroy_TAdder(TAdder** p) { SndTool::Destroy(p); }

TAdder::~TAdder() {
  for (CHILDADDER_* r = m_pHead; r != nullptr;) {
    CHILDADDER_* next = r->pNext;
    SndTool::Free(r);
    r = next;
  }
  if (m_stMixBuffer.pData != nullptr) SndTool::Free(m_stMixBuffer.pData);
  if (m_stAccumulator.pData != nullptr) SndTool::Free(m_stAccumulator.pData);
}

bool TAdder::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!CTool::SetOutputFormat(format)) return false;
  m_ulNbChannels = format.ulNbChannels;
  // Two bytes a channel, so 4 for a stereo frame: the mixing paths work on 16-bit samples only.
  m_ulFrameBytes = 2 * format.ulNbChannels;
  return true;
}

// The channel count is not compared here; the pull paths check it against the format stored in the
// child's record and fail the block when it differs.
bool TAdder::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

CHILDADDER_* TAdder::Find(int32_t id) const {
  for (CHILDADDER_* r = m_pHead; r != nullptr; r = r->pNext)
    if (r->lId == id) return r;
  return nullptr;
}

int32_t TAdder::AddChild(CTool* child) {
  if (child == nullptr) return -1;
  _SND_tdstToolFormat format;
  child->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  CHILDADDER_* r = static_cast<CHILDADDER_*>(SndTool::Alloc(sizeof(CHILDADDER_)));
  if (r == nullptr) return -1;
  *r = {child, m_lNextChildId++, format, nullptr, m_pTail};
  if (m_pTail != nullptr) m_pTail->pNext = r; else m_pHead = r;
  m_pTail = r;
  ++m_ulNbChildren;
  return r->lId;
}

bool TAdder::ChangeChild(CTool* child, int32_t id) {
  if (child == nullptr) return false;
  _SND_tdstToolFormat format;
  child->GetOutputFormat(format);
  CHILDADDER_* r = Find(id);
  // Both checks come before the first write, so a refused change leaves the old child playing. An
  // accepted one keeps its id and its place in the list.
  if (!IsInputFormatValid(format) || r == nullptr) return false;
  r->pTool = child;
  r->stFormat = format;
  return true;
}

bool TAdder::RemoveChild(int32_t id) {
  CHILDADDER_* r = Find(id);
  if (r == nullptr) return false;
  if (r->pPrev != nullptr) r->pPrev->pNext = r->pNext; else m_pHead = r->pNext;
  if (r->pNext != nullptr) r->pNext->pPrev = r->pPrev; else m_pTail = r->pPrev;
  SndTool::Free(r);
  --m_ulNbChildren;
  return true;
}

bool TAdder::Prepare() {
  bool ready = true;
  // The loop goes on after a child that is not ready, so each child gets its Prepare call in the
  // same round.
  for (CHILDADDER_* r = m_pHead; r != nullptr; r = r->pNext)
    if (r->pTool != nullptr && !r->pTool->Prepare()) ready = false;
  return ready;
}

int32_t TAdder::PullChild(CHILDADDER_* r, _SND_tdstToolBufferSample* b, uint32_t* got, int32_t* merged, bool* used) {
  *got = 0;
  const int32_t code = r->pTool->GetDataSample(b, got, this);
  if (code == SND_TOOL_FAILED && m_ulNbChildren > 1) {
    // One failing child among several is left out of this block; it does not silence the others.
    *used = false;
    *got = 0;
    return code;
  }
  *merged = SND_fn_lMergeAdderCode(*merged, code, used);
  // A child never produces more than asked; a broken one is held to the request.
  *got = std::min(*got, b->ulNbSamples);
  // A paused or finished child can come back marked as used with no frames. Clearing the mark
  // keeps the callers from taking it for the first child with data.
  if (*got == 0) *used = false;
  return code;
}

int32_t TAdder::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  // With no children the answer is silence even while paused, and the caller's buffer is left
  // unwritten.
  if (m_ulNbChildren == 0) {
    *produced = buffer->ulNbSamples;
    return SND_TOOL_SILENCE;
  }
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  const int32_t code = m_ulNbChildren == 1 ? OneChild(buffer, produced)
                       : m_ulNbChildren == 2 ? TwoChildren(buffer, produced)
                                             : ThreeAndMore(buffer, produced);
  // The paths fill the frames a child did not deliver with zeros, so an OK block counts as
  // complete: 300 of 512 frames are reported as 512. Other codes keep the count the path set.
  if (code == SND_TOOL_OK) *produced = buffer->ulNbSamples;
  return code;
}

int32_t TAdder::OneChild(_SND_tdstToolBufferSample* buffer, uint32_t* produced) {
  CHILDADDER_* r = m_pHead;
  if (r->stFormat.ulNbChannels != m_ulNbChannels) return SND_TOOL_FAILED;
  int32_t merged = SND_TOOL_PAUSED;
  bool used = false;
  uint32_t got = 0;
  const int32_t code = PullChild(r, buffer, &got, &merged, &used);
  // Silence is passed up as a code alone, without clearing the buffer. An end without data gets
  // the same answer here.
  if (!used && (code == SND_TOOL_SILENCE || code == SND_TOOL_END_NO_DATA || code == SND_TOOL_END_NEAR_NO_DATA)) {
    *produced = buffer->ulNbSamples;
    return SND_TOOL_SILENCE;
  }
  // A child that failed, paused or ended writes nothing; the rest of the block is silence.
  if (!used) got = 0;
  std::memset(static_cast<uint8_t*>(buffer->pData) + got * m_ulFrameBytes, 0,
              (buffer->ulNbSamples - got) * m_ulFrameBytes);
  *produced = got;
  return merged;
}

int32_t TAdder::TwoChildren(_SND_tdstToolBufferSample* buffer, uint32_t* produced) {
  *produced = 0;
  const uint32_t req = buffer->ulNbSamples;
  if (!SndTool::Grow(&m_stMixBuffer.pData, &m_ulMixBufferSize, req * m_ulFrameBytes)) return SND_TOOL_FAILED;
  m_stMixBuffer.ulNbSamples = req;
  int32_t merged = SND_TOOL_PAUSED;
  bool first = true;
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  for (CHILDADDER_* r = m_pHead; r != nullptr; r = r->pNext) {
    if (r->pTool == nullptr) continue;
    if (r->stFormat.ulNbChannels != m_ulNbChannels) return SND_TOOL_FAILED;
    bool used = false;
    uint32_t got = 0;
    if (first) {
      PullChild(r, buffer, &got, &merged, &used);
      // The first child with data writes straight into the caller's buffer. While none has, the
      // next child is pulled into that buffer too.
      if (!used) continue;
      // The tail must be zero before the second child is added, since that child may deliver more
      // frames than the first.
      std::memset(reinterpret_cast<uint8_t*>(out) + got * m_ulFrameBytes, 0, (req - got) * m_ulFrameBytes);
      *produced = got;
      first = false;
    } else {
      PullChild(r, &m_stMixBuffer, &got, &merged, &used);
      if (!used) continue;
      MixBuffers_16_16(out, static_cast<const int16_t*>(m_stMixBuffer.pData), got * m_ulFrameBytes);
      *produced = std::max(*produced, got);
    }
  }
  // No child gave data. END is kept out of this branch so that the parent sees the end instead of
  // plain silence.
  if (first && merged != SND_TOOL_END) {
    *produced = req;
    return merged == SND_TOOL_FAILED ? SND_TOOL_FAILED : SND_TOOL_SILENCE;
  }
  if (first) std::memset(out, 0, req * m_ulFrameBytes);
  return merged;
}

int32_t TAdder::ThreeAndMore(_SND_tdstToolBufferSample* buffer, uint32_t* produced) {
  *produced = 0;
  const uint32_t req = buffer->ulNbSamples;
  if (!SndTool::Grow(&m_stMixBuffer.pData, &m_ulMixBufferSize, req * m_ulFrameBytes)) return SND_TOOL_FAILED;
  // The sums take 4 bytes for each 2-byte sample: 512 stereo frames need 2048 bytes of mix buffer
  // and 4096 here.
  if (!SndTool::Grow(&m_stAccumulator.pData, &m_ulAccumulatorSize, m_ulMixBufferSize * 2)) return SND_TOOL_FAILED;
  m_stMixBuffer.ulNbSamples = req;
  m_stAccumulator.ulNbSamples = req;
  int32_t* acc = static_cast<int32_t*>(m_stAccumulator.pData);
  const int16_t* mix = static_cast<const int16_t*>(m_stMixBuffer.pData);
  int32_t merged = SND_TOOL_PAUSED;
  bool first = true;
  for (CHILDADDER_* r = m_pHead; r != nullptr; r = r->pNext) {
    if (r->pTool == nullptr) continue;
    if (r->stFormat.ulNbChannels != m_ulNbChannels) return SND_TOOL_FAILED;
    bool used = false;
    uint32_t got = 0;
    PullChild(r, &m_stMixBuffer, &got, &merged, &used);
    if (!used) continue;
    if (first) {
      ConvertBuffer16to32(acc, mix, got * m_ulFrameBytes);
      // Later children add onto these sums, so what the first child left unfilled must not hold
      // values from an earlier block.
      std::memset(acc + got * m_ulNbChannels, 0, (req - got) * m_ulNbChannels * 4);
      *produced = got;
      first = false;
    } else {
      MixBuffers_32_16(acc, mix, got * m_ulFrameBytes);
      *produced = std::max(*produced, got);
    }
  }
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  if (first && merged != SND_TOOL_END) {
    *produced = req;
    return merged == SND_TOOL_FAILED ? SND_TOOL_FAILED : SND_TOOL_SILENCE;
  }
  // Saturating only once keeps the children's order from mattering: 30000 + 30000 - 30000 gives
  // 30000, where clamping after each add would give 2767.
  if (!first) ConvertBuffer32to16(out, acc, *produced * m_ulFrameBytes);
  // With END and no data, produced is still 0, so this clears the whole block.
  std::memset(reinterpret_cast<uint8_t*>(out) + *produced * m_ulFrameBytes, 0, (req - *produced) * m_ulFrameBytes);
  return merged;
}
