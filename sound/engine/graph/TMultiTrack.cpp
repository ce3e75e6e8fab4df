// The multitrack demultiplexer (see TMultiTrack.h).
#include "sound/engine/graph/TMultiTrack.h"

#include <cstring>
#include <new>

#include "platform/host/bytes.h"

namespace {

// Sizes a stream may ask the tool to hold at once; larger ones are a damaged header.
constexpr uint32_t kMaxChunkSize = 16u << 20;
constexpr uint32_t kMaxExtraHeaderAreaSize = 1u << 20;

// A chunk's header: its tag, the next chunk's size, then one data count per track.
struct ChunkHeader {
  uint32_t ulTag;  // SND_C_MTT_CHUNK_TAG
  uint32_t ulNextChunkSize;
  host::ByteReader counts;  // the per-track counts, track 0 first
};

// The chunk buffer must hold at least the tag and the next size.
ChunkHeader ReadChunkHeader(const uint8_t* chunk, uint32_t size) {
  host::ByteReader r(chunk, size, host::Endian::kBig);
  ChunkHeader h{};
  h.ulTag = r.U32();
  h.ulNextChunkSize = r.U32();
  h.counts = r;
  return h;
}

template <typename T>
T* AllocArray(uint32_t count) {
  T* array = static_cast<T*>(SndTool::Alloc(count * sizeof(T)));
  if (array != nullptr) std::memset(static_cast<void*>(array), 0, count * sizeof(T));
  return array;
}

}  // namespace

int32_t TMultiTrack::Create_TMultiTrack(TMultiTrack** out, uint32_t tracks) {
  if (tracks == 0) return -1;
  void* memory = SndTool::Alloc(sizeof(TMultiTrack));
  if (memory == nullptr) return -1;
  *out = new (memory) TMultiTrack(tracks);
  return 0;
}

void TMultiTrack::Destroy_TMultiTrack(TMultiTrack** p) { SndTool::Destroy(p); }

TMultiTrack::TMultiTrack(uint32_t tracks) {
  m_stOutputFormat.eSampleType = 2;
  UpdateParams(tracks);
}

TMultiTrack::~TMultiTrack() {
  FreeTrackInfo();
  FreeHeaderBuffers();
  SndTool::Free(m_pChunkBuffer);
  m_pChunkBuffer = nullptr;
  m_stReadRequest = {0, nullptr};
}

TMultiTrack::Header TMultiTrack::ReadHeader() const {
  host::ByteReader r(m_aucHeader, sizeof m_aucHeader, host::Endian::kBig);
  Header h{};
  h.ulTag = r.U32();
  h.ulUnused = r.U32();
  h.ulNbTracks = r.U32();
  h.ulNbChunks = r.U32();
  h.ulChunkHeaderSize = r.U32();
  h.ulExtraHeaderAreaSize = r.U32();
  h.ulFirstChunkSize = r.U32();
  for (uint32_t& size : h.aulTrackSize) size = r.U32();
  return h;
}

bool TMultiTrack::AllocTrackInfo(uint32_t tracks) {
  FreeTrackInfo();
  m_pbTrackEnded = AllocArray<uint32_t>(tracks);
  m_pbHeaderPending = AllocArray<uint32_t>(tracks);
  m_ppvKeys = AllocArray<void*>(tracks);
  void* buffers = SndTool::Alloc(tracks * sizeof(CTrackBuffer));
  if (m_pbTrackEnded == nullptr || m_pbHeaderPending == nullptr || m_ppvKeys == nullptr || buffers == nullptr) {
    SndTool::Free(buffers);
    FreeTrackInfo();
    return false;
  }
  m_pTrackBuffers = static_cast<CTrackBuffer*>(buffers);
  for (uint32_t i = 0; i < tracks; ++i) new (&m_pTrackBuffers[i]) CTrackBuffer();
  m_ulNbTracks = tracks;
  return true;
}

void TMultiTrack::FreeTrackInfo() {
  if (m_pTrackBuffers != nullptr) {
    for (uint32_t i = 0; i < m_ulNbTracks; ++i) m_pTrackBuffers[i].~CTrackBuffer();
    SndTool::Free(m_pTrackBuffers);
  }
  SndTool::Free(m_pbTrackEnded);
  SndTool::Free(m_pbHeaderPending);
  SndTool::Free(m_ppvKeys);
  m_pTrackBuffers = nullptr;
  m_pbTrackEnded = m_pbHeaderPending = nullptr;
  m_ppvKeys = nullptr;
  // Without per-track state the tool has no tracks: every pull fails.
  m_ulNbTracks = 0;
}

uint32_t TMultiTrack::UpdateParams(uint32_t tracks) {
  if (tracks < SND_C_MTT_MIN_TRACKS || tracks > SND_C_MTT_MAX_TRACKS) return 0;
  if (tracks != m_ulNbTracks || m_pTrackBuffers == nullptr) {
    if (!AllocTrackInfo(tracks)) return 0;
    // Descriptors are per track: a new count builds them again from the area.
    FreeHeaderBuffers();
  }
  ResetToInitState();
  return 1;
}

void TMultiTrack::ResetToInitState() {
  std::memset(m_aucHeader, 0, sizeof m_aucHeader);
  m_stReadRequest = {0, nullptr};
  m_bHeaderDone = 0;
  m_bEndOfStream = 0;
  m_bEndNear = 0;
  m_ulChunksRead = 0;
  m_bStreamHeaderPending = 1;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    m_pbTrackEnded[i] = 0;
    m_pbHeaderPending[i] = 1;
    m_ppvKeys[i] = nullptr;
    // A new stream starts every track afresh: nothing of an earlier one is left queued.
    CTrackBuffer& tb = m_pTrackBuffers[i];
    for (uint32_t b = 0; b < tb.m_ulNbBlocks; ++b) tb.SetMemoryBlockFree(tb.m_apBlocks[b]);
    tb.m_ulNbBlocks = 0;
    tb.m_ulAvailable = 0;
    tb.m_ulRemaining = 0;
  }
}

uint32_t TMultiTrack::Associate(void* key, uint32_t track) {
  if (key == nullptr || track >= m_ulNbTracks) return 0;
  m_ppvKeys[track] = key;
  return 1;
}

int32_t TMultiTrack::GetAssociatedTrack(void* key) const {
  for (uint32_t i = 0; i < m_ulNbTracks; ++i)
    if (m_ppvKeys[i] == key) return static_cast<int32_t>(i);
  return -1;
}

void TMultiTrack::ResetFileInfo() {
  if (m_bEndOfStream == 0) {
    m_bRestartRequested = 1;
    return;
  }
  m_bHeaderDone = 0;
  m_ulChunksRead = 0;
  m_eState = eRunning;
  m_bStreamHeaderPending = 1;
  m_bRestarted = 1;
}

void TMultiTrack::ResetForLooping() {
  m_bHeaderDone = 0;
  m_bEndOfStream = 0;
  m_bEndNear = 0;
  m_ulChunksRead = 0;
  m_bStreamHeaderPending = 1;
  m_stReadRequest = {0, nullptr};
  std::memset(m_aucHeader, 0, sizeof m_aucHeader);
  // A track that has not reached its end yet gets its extra header when it does (TrackEnded), not in
  // the middle of its remaining data, where the console put it.
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) m_pbTrackEnded[i] = 0;
  m_eState = eRunning;
}

int32_t TMultiTrack::AddChild(CTool* source) {
  if (source == nullptr || m_pSource != nullptr) return -1;
  _SND_tdstToolFormat format;
  source->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  m_pSource = source;
  m_ulNbChildren = 1;
  return 0;
}

bool TMultiTrack::RemoveChild(int32_t id) {
  if (m_pSource == nullptr || id != 0) return false;
  m_pSource = nullptr;
  m_ulNbChildren = 0;
  return true;
}

bool TMultiTrack::ChangeChild(CTool* source, int32_t id) {
  CTool* old = m_pSource;
  if (!RemoveChild(id)) return false;
  if (AddChild(source) == 0) return true;
  AddChild(old);
  return false;
}

// ---- Header ------------------------------------------------------------------------------------------

bool TMultiTrack::FileIsValid() const {
  const Header h = ReadHeader();
  return h.ulTag == SND_C_MTT_TAG && h.ulNbTracks == m_ulNbTracks && h.ulNbChunks != 0 &&
         h.ulChunkHeaderSize == 8 + 4 * h.ulNbTracks && h.ulExtraHeaderAreaSize != 0 &&
         h.ulFirstChunkSize != 0 &&
         // Bounds the console did not check: an area or chunk this large is a damaged header.
         h.ulExtraHeaderAreaSize <= kMaxExtraHeaderAreaSize && h.ulFirstChunkSize <= kMaxChunkSize;
}

int32_t TMultiTrack::GetMTTHeader() {
  if (m_bStreamHeaderPending != 0) {
    m_stReadRequest = {SND_C_MTT_HEADER_SIZE, m_aucHeader};
    uint32_t got = 0;
    const int32_t result = m_pSource->GetDataByte(&m_stReadRequest, &got, this, 1);
    if (result == SND_TOOL_NOT_READY) return SND_TOOL_NOT_READY;
    m_bStreamHeaderPending = 0;
    if (result == SND_TOOL_END_NEAR) m_bEndNear = 1;
    if (got < SND_C_MTT_HEADER_SIZE || result == SND_TOOL_FAILED || !FileIsValid()) {
      m_eState = eDone;
      return SND_TOOL_FAILED;
    }
    // A track still inside its previous pass keeps what it has left of it.
    const Header h = ReadHeader();
    for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
      CTrackBuffer& tb = m_pTrackBuffers[i];
      tb.m_ulTrackSize = h.aulTrackSize[i];
      if (tb.m_ulRemaining == 0) tb.m_ulRemaining = tb.m_ulTrackSize;
    }
  }
  const uint32_t areaSize = ReadHeader().ulExtraHeaderAreaSize;
  if (m_pExtraHeaderArea == nullptr || m_ulExtraHeaderAreaSize != areaSize) {
    // A restart may find the area still held; a new size makes a new one.
    FreeHeaderBuffers();
    m_pExtraHeaderArea = static_cast<uint8_t*>(SndTool::Alloc(areaSize));
    if (m_pExtraHeaderArea == nullptr) return SND_TOOL_FAILED;
    m_ulExtraHeaderAreaSize = areaSize;
  }
  m_stReadRequest = {areaSize, m_pExtraHeaderArea};
  uint32_t got = 0;
  const int32_t result = m_pSource->GetDataByte(&m_stReadRequest, &got, this, 1);
  if (result == SND_TOOL_NOT_READY) return SND_TOOL_NOT_READY;
  if (result == SND_TOOL_END_NEAR) m_bEndNear = 1;
  if (result == SND_TOOL_FAILED) return SND_TOOL_FAILED;
  // A short area would leave its lengths unread: the stream is damaged.
  if (got < areaSize) {
    m_eState = eDone;
    return SND_TOOL_FAILED;
  }
  return m_bEndNear != 0 ? SND_TOOL_END_NEAR : result;
}

bool TMultiTrack::InitExtraHeaderBuffers() {
  const uint32_t tracks = m_ulNbTracks;
  if (m_ulExtraHeaderAreaSize < 4 * tracks) return false;
  if (m_pExtraHeaders == nullptr) m_pExtraHeaders = AllocArray<SND_tdstMttExtraHeader>(tracks);
  if (m_pExtraHeaders == nullptr) return false;
  host::ByteReader lengths(m_pExtraHeaderArea, 4 * tracks, host::Endian::kBig);
  uint64_t at = 4 * tracks;
  for (uint32_t i = 0; i < tracks; ++i) {
    const uint32_t length = lengths.U32();
    // Lengths that run past the area are refused rather than read beyond it.
    if (at + length > m_ulExtraHeaderAreaSize) return false;
    m_pExtraHeaders[i] = {length, length != 0 ? m_pExtraHeaderArea + at : nullptr, 0, 0};
    at += length;
  }
  return true;
}

uint32_t TMultiTrack::CopyExtraHeaderBytesToParent(uint32_t track, uint8_t* dst, uint32_t size) {
  if (m_pExtraHeaders == nullptr) return 0;
  SND_tdstMttExtraHeader& h = m_pExtraHeaders[track];
  uint32_t copied = 0;
  if (h.ulHandedOver >= h.ulLength) {
    h.bComplete = 1;
  } else if (h.bComplete == 0) {
    const uint32_t left = h.ulLength - h.ulHandedOver;
    copied = size < left ? size : left;
    std::memcpy(dst, h.pData + h.ulHandedOver, copied);
    h.ulHandedOver += copied;
    if (h.ulHandedOver >= h.ulLength) h.bComplete = 1;
  }
  if (h.bComplete != 0) m_pbHeaderPending[track] = 0;
  return copied;
}

void TMultiTrack::TakeBackExtraHeaderBytes(uint32_t track, uint32_t count) {
  if (count == 0 || m_pExtraHeaders == nullptr) return;
  SND_tdstMttExtraHeader& h = m_pExtraHeaders[track];
  h.ulHandedOver -= count;
  h.bComplete = 0;
  m_pbHeaderPending[track] = 1;
}

void TMultiTrack::TryFreeHeaderBuffers() {
  if (m_pExtraHeaders == nullptr) return;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i)
    if (m_pExtraHeaders[i].bComplete == 0) return;
  FreeHeaderBuffers();
}

void TMultiTrack::FreeHeaderBuffers() {
  SndTool::Free(m_pExtraHeaders);
  SndTool::Free(m_pExtraHeaderArea);
  m_pExtraHeaders = nullptr;
  m_pExtraHeaderArea = nullptr;
  m_ulExtraHeaderAreaSize = 0;
}

// ---- Chunks ------------------------------------------------------------------------------------------

bool TMultiTrack::DispatchChunkDataToTrackBuffers(uint32_t size) {
  const uint32_t headerSize = 8 + 4 * m_ulNbTracks;
  if (size < headerSize) return false;
  const ChunkHeader chunk = ReadChunkHeader(m_pChunkBuffer, headerSize);
  if (chunk.ulTag != SND_C_MTT_CHUNK_TAG) return false;
  uint64_t at = headerSize;
  host::ByteReader counts = chunk.counts;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) at += counts.U32();
  // Counts that run past the chunk are refused before anything is stored.
  if (at > size) return false;
  at = headerSize;
  counts = chunk.counts;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    const uint32_t count = counts.U32();
    if (count == 0) continue;
    CDataBlockMemory* block = static_cast<CDataBlockMemory*>(m_pTrackBuffers[i].GetBlockMemory(count, -1));
    if (block == nullptr) return false;
    std::memcpy(block->GetData(), m_pChunkBuffer + at, count);
    block->m_ulFilled += count;
    m_pTrackBuffers[i].SetData(block);
    at += count;
  }
  return true;
}

int32_t TMultiTrack::FeedTrackBuffer(uint32_t track, uint32_t needed) {
  const uint32_t headerSize = 8 + 4 * m_ulNbTracks;
  int32_t result = SND_TOOL_FAILED;
  bool endNear = false;
  while (needed != 0 && m_bEndOfStream == 0) {
    // Every chunk the header counts has come: a stream source that tells its end only at the read after
    // its last bytes would otherwise be asked for a chunk of the size the last one leaves (nothing).
    if (m_ulChunksRead >= ReadHeader().ulNbChunks) {
      m_bEndOfStream = 1;
      m_ulNextChunkSize = 0;
      result = SND_TOOL_OK;
      break;
    }
    const uint32_t size = m_ulChunksRead == 0 ? ReadHeader().ulFirstChunkSize : m_ulNextChunkSize;
    if (size < headerSize || size > kMaxChunkSize) return SND_TOOL_FAILED;
    if (m_ulChunkCapacity < size) {
      // The old chunk is spent: a new buffer needs none of it (and not every memory service reallocates).
      SndTool::Free(m_pChunkBuffer);
      m_pChunkBuffer = static_cast<uint8_t*>(SndTool::Alloc(size));
      m_ulChunkCapacity = m_pChunkBuffer != nullptr ? size : 0;
      if (m_pChunkBuffer == nullptr) return SND_TOOL_FAILED;
    }
    _SND_tdstToolBufferByte request = {size, m_pChunkBuffer};
    uint32_t got = 0;
    int32_t r = m_pSource->GetDataByte(&request, &got, this, 1);
    if (r == SND_TOOL_OK || r == SND_TOOL_END_NEAR) {
      // A chunk is read whole.
      if (got != size) return SND_TOOL_FAILED;
      ChunkHeader chunk = ReadChunkHeader(m_pChunkBuffer, headerSize);
      if (chunk.ulTag != SND_C_MTT_CHUNK_TAG) return SND_TOOL_FAILED;
      m_ulNextChunkSize = chunk.ulNextChunkSize;
      chunk.counts.Skip(4 * size_t{track});
      const uint32_t count = chunk.counts.U32();
      needed -= count < needed ? count : needed;
      if (r == SND_TOOL_END_NEAR) endNear = true;
    } else if (r == SND_TOOL_END) {
      m_bEndOfStream = 1;
      m_ulNextChunkSize = 0;
      if (got == 0 || m_ulChunksRead + 1 != ReadHeader().ulNbChunks) return SND_TOOL_FAILED;
      r = SND_TOOL_OK;
    } else {
      return r;
    }
    if (got != 0) {
      ++m_ulChunksRead;
      if (!DispatchChunkDataToTrackBuffers(got)) return SND_TOOL_FAILED;
    }
    result = r;
  }
  if (m_bEndOfStream != 0 && m_bRestartRequested != 0) {
    m_bRestartRequested = 0;
    ResetFileInfo();
  }
  return endNear ? SND_TOOL_END_NEAR : result;
}

void TMultiTrack::TrackEnded(uint32_t track) {
  m_pbTrackEnded[track] = 1;
  // A restarted stream hands the track's extra header over again.
  m_pbHeaderPending[track] = 1;
  if (m_bRestarted != 0) return;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i)
    if (m_pbTrackEnded[i] == 0) return;
  m_eState = eDone;
}

// ---- Pull --------------------------------------------------------------------------------------------

int32_t TMultiTrack::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* key, int32_t) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_eState != eRunning) return SND_TOOL_FAILED;
  const int32_t found = GetAssociatedTrack(key);
  if (found < 0 || key == nullptr || m_pSource == nullptr) return SND_TOOL_FAILED;
  const uint32_t track = static_cast<uint32_t>(found);
  bool endNear = false;

  if (m_bHeaderDone == 0) {
    m_bEndOfStream = 0;
    const int32_t r = GetMTTHeader();
    if (r == SND_TOOL_NOT_READY) return SND_TOOL_NOT_READY;
    if (r == SND_TOOL_END_NEAR) endNear = true;
    if (r != SND_TOOL_OK && r != SND_TOOL_END_NEAR) return SND_TOOL_FAILED;
    if (!InitExtraHeaderBuffers()) {
      m_eState = eDone;
      return SND_TOOL_FAILED;
    }
    m_bHeaderDone = 1;
  }

  uint8_t* dst = static_cast<uint8_t*>(buffer->pData);
  uint32_t copied = 0;
  if (m_pbHeaderPending[track] != 0) copied = CopyExtraHeaderBytesToParent(track, dst, buffer->ulSize);
  *produced = copied;
  if (copied == buffer->ulSize) return endNear ? SND_TOOL_END_NEAR : SND_TOOL_OK;

  const uint32_t wanted = buffer->ulSize - copied;
  CTrackBuffer& tb = m_pTrackBuffers[track];
  if (m_bEndOfStream == 0 && tb.m_ulAvailable < wanted) {
    const int32_t r = FeedTrackBuffer(track, wanted - tb.m_ulAvailable);
    if (r == SND_TOOL_END_NEAR) {
      endNear = true;
    } else if (r == SND_TOOL_NOT_READY) {
      // Nothing of this pull counts: the header bytes are handed over again at the next one.
      *produced = 0;
      TakeBackExtraHeaderBytes(track, copied);
      return SND_TOOL_NOT_READY;
    } else if (r != SND_TOOL_OK && r != SND_TOOL_END) {
      *produced = 0;
      TakeBackExtraHeaderBytes(track, copied);
      return r;
    }
  }

  uint32_t take = wanted;
  // A track whose data stops short of its size at the end of the stream ends with what it has, where the
  // console waited for bytes that could never come.
  const uint32_t due = wanted < tb.m_ulRemaining ? wanted : tb.m_ulRemaining;
  const bool shortEnd = m_bEndOfStream != 0 && m_pbTrackEnded[track] == 0 && tb.m_ulAvailable < due;
  if (shortEnd) take = tb.m_ulAvailable;
  uint32_t got = 0;
  int32_t r = tb.GetData(reinterpret_cast<char*>(dst + copied), take, got);
  if (shortEnd) {
    tb.m_ulRemaining = tb.m_ulTrackSize;
    r = SND_TOOL_END;
  }
  if (r == SND_TOOL_END) {
    TrackEnded(track);
  } else if (r != SND_TOOL_OK && r != SND_TOOL_NOT_READY) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  *produced = copied + got;
  // The descriptors go once every track has its header and no take-back can follow.
  TryFreeHeaderBuffers();
  return endNear ? SND_TOOL_END_NEAR : r;
}
