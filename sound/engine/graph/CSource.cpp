// Sources and the track buffer (see CSource.h).
#include "sound/engine/graph/CSource.h"

#include <cstring>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "sound/engine/data/sndCString.h"
#include "sound/engine/graph/sndmath.h"

namespace {

using SndDataRef = Rulo::UnionFriendlyObjectHandle<SndData>;

template <typename T>
int32_t CreateSourceOf(CSource** out, bool (*init)(T*, const _SND_tdstToolSourceFormat&, uint32_t),
                       const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  void* memory = SndTool::Alloc(sizeof(T));
  if (memory == nullptr) return -1;
  T* source = new (memory) T();
  const _SND_tdstToolFormat bytes = {2, 1, 1, 0};
  if (!source->SetOutputFormat(bytes) || !init(source, format, resource)) {
    source->~T();
    SndTool::Free(memory);
    return -1;
  }
  *out = source;
  return 0;
}

template <typename T>
void DestroySourceOf(CSource** p) {
  if (p == nullptr || *p == nullptr) return;
  T* source = static_cast<T*>(*p);
  source->~T();
  SndTool::Free(source);
  *p = nullptr;
}

bool IsStream(SndStreamHandle h) { return h != SndInvalidStream() && h != nullptr; }

}  // namespace

// ---- Source format ---------------------------------------------------------------------------------

bool _SND_tdstToolSourceFormat::GetStreamFileName(char* name, uint32_t size) const {
  if (size == 0) return false;
  name[0] = '\0';
  const uint32_t id = SndDataRef{hStreamData}.GetObjectId();
  if (Rulo::IsNullAtomicId(id)) return false;
  sndCString file;
  Rulo::Private::SND_GetAtomicObjectFileName(id, true, false, file);
  SND_fn_vStrncpy(name, file, size);
  return name[0] != '\0';
}

uint32_t _SND_tdstToolSourceFormat::GetStreamingOffset() const {
  uint32_t offset = ulStreamOffset;
  if (Rulo::Private::SND_GetProjectLoadingModeInternal() == 3 && !SND_IsAtomicLazy())
    offset += SND_GetStreamedPackageFileOffset(SndDataRef{hStreamData}.GetObjectId());
  return offset;
}

// ---- Creation --------------------------------------------------------------------------------------

int32_t CSource::Create_Source(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  if (format.bStreamed == 0) return SMemory::Create_SMemory(out, format, resource);
  if (format.hMemoryData == 0) return SStream::Create_SStream(out, format, resource);
  if (format.ulDataSize > format.ulPrefetchSize)
    return SZeroLatencyStream::Create_SZeroLatencyStream(out, format, resource);
  // The prefetched head holds everything: a memory source over it.
  const _SND_tdstToolSourceFormat head = {0,
                                          format.hPrefetchData,
                                          format.hPrefetchData,
                                          format.ulPrefetchSize,
                                          format.hStreamData,
                                          format.ulStreamOffset,
                                          format.ulByteRate,
                                          format.ulDataSize,
                                          format.ulNbSamples};
  return SMemory::Create_SMemory(out, head, resource);
}

void CSource::Destroy_Source(CSource** p) {
  if (p == nullptr || *p == nullptr) return;
  (*p)->m_fnDestroy(p);
}

// ---- Memory ------------------------------------------------------------------------------------------

int32_t SMemory::Create_SMemory(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  return CreateSourceOf<SMemory>(
      out,
      [](SMemory* s, const _SND_tdstToolSourceFormat& f, uint32_t r) {
        s->m_fnDestroy = Destroy_SMemory;
        s->SetResourceReference(r);
        return s->SetResource(f, r);
      },
      format, resource);
}

void SMemory::Destroy_SMemory(CSource** p) { DestroySourceOf<SMemory>(p); }

bool SMemory::SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  Reset();
  const SndDataRef data{format.hMemoryData};
  if (data.GetNativePtr() == nullptr) return false;
  SetResourceReference(resource);
  m_stSourceFormat = format;
  // The format's size comes from the resource; the object holds what was really loaded.
  const uint32_t loaded = data.GetSize();
  if (m_stSourceFormat.ulDataSize > loaded) m_stSourceFormat.ulDataSize = loaded;
  m_stOutputFormat.eSampleType = 2;
  m_ulPosition = 0;
  m_bEndWarned = 0;
  m_ulEndWarningSize = static_cast<uint32_t>(SND_fn_rMulRealRealSnd(0x8000, static_cast<int32_t>(format.ulByteRate)));
  return true;
}

void SMemory::SetPosByte(uint32_t position) {
  if (position <= m_stSourceFormat.ulDataSize) {
    m_ulPosition = position;
    m_eState = eRunning;
  } else if (position - m_stSourceFormat.ulDataSize <= 500) {
    m_ulPosition = m_stSourceFormat.ulDataSize;
  }
}

int32_t SMemory::GetPosByte(void*) {
  return m_eState == eDone ? SND_TOOL_DONE_POS_BYTE : static_cast<int32_t>(m_ulPosition);
}

int32_t SMemory::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void*, int32_t) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_eState != eRunning) return SND_TOOL_FAILED;
  const uint32_t size = m_stSourceFormat.ulDataSize;
  const uint32_t left = m_ulPosition < size ? size - m_ulPosition : 0;
  const uint32_t n = buffer->ulSize < left ? buffer->ulSize : left;
  if (n != 0) {
    Rulo::DataLockGuard guard;
    const SndDataRef data{m_stSourceFormat.hMemoryData};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.GetNativePtr());
    // The data went away under the source (unloaded): nothing more to read.
    if (bytes == nullptr || data.GetSize() < size) {
      m_eState = eDone;
      return SND_TOOL_END_NO_DATA;
    }
    std::memcpy(buffer->pData, bytes + m_ulPosition, n);
  }
  m_ulPosition += n;
  *produced = n;
  if (n < buffer->ulSize || m_ulPosition >= size) {
    m_eState = eDone;
    return SND_TOOL_END;
  }
  if (m_bEndWarned == 0 && size - m_ulPosition <= m_ulEndWarningSize) {
    m_bEndWarned = 1;
    return SND_TOOL_END_NEAR;
  }
  return SND_TOOL_OK;
}

// ---- Stream ------------------------------------------------------------------------------------------

uint32_t SStream::gs_ulNbActiveSStreams = 0;

int32_t SStream::Create_SStream(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  return CreateSourceOf<SStream>(
      out,
      [](SStream* s, const _SND_tdstToolSourceFormat& f, uint32_t r) {
        s->m_fnDestroy = Destroy_SStream;
        s->SetResourceReference(r);
        return s->PreSetResource(f);
      },
      format, resource);
}

void SStream::Destroy_SStream(CSource** p) { DestroySourceOf<SStream>(p); }

SStream::~SStream() {
  if (IsStream(m_hStream)) SND_fn_vDestroyStreamAsyncSnd(m_hStream);
  if (IsStream(m_hDrainingStream)) SND_fn_vDestroyStreamAsyncSnd(m_hDrainingStream);
  LeaveCount();
}

void SStream::LeaveCount() {
  if (m_bCounted == 0) return;
  m_bCounted = 0;
  if (gs_ulNbActiveSStreams != 0) --gs_ulNbActiveSStreams;
}

bool SStream::PreSetResource(const _SND_tdstToolSourceFormat& format) {
  const Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::InstanceIfCreated();
  const uint32_t most = settings != nullptr ? settings->GetMaxStreamCount() : 0;
  if (gs_ulNbActiveSStreams >= most) return false;
  char name[256];
  if (!format.GetStreamFileName(name, sizeof name)) return false;
  char path[256];
  SND_fn_vResolveFileName(name, path, 255);
  const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd(path, static_cast<int32_t>(format.ulByteRate));
  if (!IsStream(stream)) return false;
  SND_fn_vStartStreamAsyncSnd(stream, format.GetStreamingOffset(), format.ulDataSize);
  // A stream still open here has finished reading (callers wait for draining); it is replaced.
  if (IsStream(m_hStream)) SND_fn_vDestroyStreamAsyncSnd(m_hStream);
  m_hStream = stream;
  m_ulStreamSize = format.ulDataSize;
  m_ulStreamLeft = format.ulDataSize;
  if (m_bCounted == 0) {
    m_bCounted = 1;
    ++gs_ulNbActiveSStreams;
  }
  return true;
}

bool SStream::SetResource(const _SND_tdstToolSourceFormat&, uint32_t resource) {
  SetResourceReference(resource);
  return IsStream(m_hStream);
}

int32_t SStream::GetPosByte(void*) {
  return m_eState == eDone ? SND_TOOL_DONE_POS_BYTE : static_cast<int32_t>(m_ulPosition);
}

int32_t SStream::StreamRead(_SND_tdstToolBufferByte* buffer, uint32_t* produced, int32_t finalOnOverflow) {
  *produced = 0;
  if (IsStream(m_hDrainingStream)) {
    const uint32_t want = buffer->ulSize < m_ulDrainingLeft ? buffer->ulSize : m_ulDrainingLeft;
    uint32_t got = 0;
    const int32_t answer = SND_fn_eSynchStreamAsyncSnd(m_hDrainingStream, want, buffer->pData, &got);
    if (got > want) got = want;
    m_ulDrainingLeft -= got;
    *produced = got;
    if (answer == SND_StreamMoreData) return SND_TOOL_OK;
    if (answer == SND_StreamNotReady || (answer == SND_StreamTooLarge && finalOnOverflow == 0)) return SND_TOOL_NOT_READY;
    SND_fn_vDestroyStreamAsyncSnd(m_hDrainingStream);
    m_hDrainingStream = SndInvalidStream();
    m_ulDrainingSize = 0;
    m_ulDrainingLeft = 0;
    m_bRestartPosition = 1;
    return SND_TOOL_END;
  }
  if (IsStream(m_hStream)) {
    const uint32_t want = buffer->ulSize < m_ulStreamLeft ? buffer->ulSize : m_ulStreamLeft;
    uint32_t got = 0;
    const int32_t answer = SND_fn_eSynchStreamAsyncSnd(m_hStream, want, buffer->pData, &got);
    if (got > want) got = want;
    m_ulStreamLeft -= got;
    *produced = got;
    if (answer == SND_StreamMoreData) {
      if (SND_fn_bIsLastStreamAsyncDoneSnd(m_hStream) == 0) return SND_TOOL_OK;
      m_hDrainingStream = m_hStream;
      m_ulDrainingSize = m_ulStreamSize;
      m_ulDrainingLeft = m_ulStreamLeft;
      m_hStream = SndInvalidStream();
      m_ulStreamSize = 0;
      m_ulStreamLeft = 0;
      LeaveCount();
      return SND_TOOL_END_NEAR;
    }
    if (answer == SND_StreamNotReady || (answer == SND_StreamTooLarge && finalOnOverflow == 0)) return SND_TOOL_NOT_READY;
    SND_fn_vDestroyStreamAsyncSnd(m_hStream);
    m_hStream = SndInvalidStream();
    m_ulStreamSize = 0;
    m_ulStreamLeft = 0;
    m_bRestartPosition = 1;
    LeaveCount();
    return SND_TOOL_END;
  }
  return SND_TOOL_END;
}

int32_t SStream::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void*, int32_t finalOnOverflow) {
  if (m_bRestartPosition != 0) {
    m_bRestartPosition = 0;
    m_ulPosition = 0;
  }
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_eState != eRunning) return SND_TOOL_FAILED;
  const int32_t code = StreamRead(buffer, produced, finalOnOverflow);
  m_ulPosition += *produced;
  return code;
}

// ---- Zero-latency stream -----------------------------------------------------------------------------

int32_t SZeroLatencyStream::Create_SZeroLatencyStream(CSource** out, const _SND_tdstToolSourceFormat& format,
                                                      uint32_t resource) {
  return CreateSourceOf<SZeroLatencyStream>(
      out,
      [](SZeroLatencyStream* s, const _SND_tdstToolSourceFormat& f, uint32_t r) {
        s->m_fnDestroy = Destroy_SZeroLatencyStream;
        return s->Init(f, r);
      },
      format, resource);
}

void SZeroLatencyStream::Destroy_SZeroLatencyStream(CSource** p) { DestroySourceOf<SZeroLatencyStream>(p); }

SZeroLatencyStream::~SZeroLatencyStream() { CSource::Destroy_Source(&m_pHead); }

void SZeroLatencyStream::PreSetSourcesFormat(const _SND_tdstToolSourceFormat& format) {
  m_stHeadFormat = format;
  m_stHeadFormat.bStreamed = 0;
  m_stHeadFormat.hMemoryData = format.hPrefetchData;
  m_stHeadFormat.ulDataSize = format.ulPrefetchSize;
  m_ulHeadSize = format.ulPrefetchSize;
  m_ulStart = format.ulStreamOffset - m_ulBaseOffset;
  m_stStreamFormat = format;
  if (m_ulStart < m_ulHeadSize) {
    m_stStreamFormat.ulStreamOffset -= m_ulStart;
    m_stStreamFormat.ulDataSize -= m_ulHeadSize - m_ulStart;
  } else {
    m_stStreamFormat.ulStreamOffset -= m_ulHeadSize;
  }
}

bool SZeroLatencyStream::Init(const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  SetResourceReference(resource);
  m_ulBaseOffset = format.ulStreamOffset;
  m_ulBaseDataSize = format.ulDataSize;
  PreSetSourcesFormat(format);
  if (SMemory::Create_SMemory(&m_pHead, m_stHeadFormat, resource) != 0) return false;
  if (!PreSetResource(format) || !SetResource(format, resource)) {
    CSource::Destroy_Source(&m_pHead);
    return false;
  }
  return true;
}

bool SZeroLatencyStream::PreSetResource(const _SND_tdstToolSourceFormat& format) {
  PreSetSourcesFormat(format);
  if (!SStream::PreSetResource(m_stStreamFormat)) return false;
  if (m_ulStart < m_ulHeadSize && m_pHead != nullptr) return m_pHead->PreSetResource(m_stHeadFormat);
  return true;
}

bool SZeroLatencyStream::SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) {
  if (!SStream::SetResource(m_stStreamFormat, resource)) return false;
  if (m_ulStart < m_ulHeadSize && m_pHead != nullptr) {
    if (!m_pHead->SetResource(m_stHeadFormat, resource)) return false;
    m_pHead->SetPosByte(m_ulStart);
  }
  (void)format;
  m_ulPosition = m_ulStart;
  m_ulHeadInUse = m_ulHeadSize;
  return true;
}

void SZeroLatencyStream::SetPosByte(uint32_t position) {
  if (position < m_ulHeadInUse && m_pHead != nullptr) m_pHead->SetPosByte(position);
  m_ulPosition = position;
}

int32_t SZeroLatencyStream::GetPosByte(void*) {
  return m_eState == eDone ? SND_TOOL_DONE_POS_BYTE : static_cast<int32_t>(m_ulPosition);
}

int32_t SZeroLatencyStream::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* requester,
                                        int32_t finalOnOverflow) {
  *produced = 0;
  uint32_t h = 0;
  if (m_ulPosition < m_ulHeadInUse) {
    h = m_ulHeadInUse - m_ulPosition;
    if (h > buffer->ulSize) h = buffer->ulSize;
  }
  uint32_t fromStream = 0;
  int32_t streamCode = SND_TOOL_OK;
  if (buffer->ulSize > h) {
    _SND_tdstToolBufferByte rest = {buffer->ulSize - h, static_cast<uint8_t*>(buffer->pData) + h};
    streamCode = SStream::GetDataByte(&rest, &fromStream, requester, finalOnOverflow);
    if (fromStream == 0) return streamCode;
  }
  int32_t headCode = SND_TOOL_OK;
  uint32_t fromHead = 0;
  if (h != 0 && m_pHead != nullptr) {
    _SND_tdstToolBufferByte head = {h, buffer->pData};
    headCode = m_pHead->GetDataByte(&head, &fromHead, requester, finalOnOverflow);
    if (headCode == SND_TOOL_END || headCode == SND_TOOL_END_NEAR) headCode = SND_TOOL_OK;
  }
  *produced = fromHead + fromStream;
  m_ulPosition += *produced;
  return buffer->ulSize <= h ? headCode : streamCode;
}

// ---- Track buffer --------------------------------------------------------------------------------------

CTrackBuffer::CTrackBuffer() {
  m_apBlocks = static_cast<CDataBlockMemory**>(SndTool::Alloc(64 * sizeof(CDataBlockMemory*)));
  if (m_apBlocks != nullptr) {
    m_ulCapacity = 64;
    std::memset(m_apBlocks, 0, 64 * sizeof(CDataBlockMemory*));
  }
}

CTrackBuffer::~CTrackBuffer() { SndTool::Free(m_apBlocks); }

void CTrackBuffer::SetData(CDataBlockMemory* block) {
  if (block == nullptr) return;
  if (m_ulNbBlocks == m_ulCapacity) {
    void* grown = m_apBlocks;
    uint32_t size = m_ulCapacity * sizeof(CDataBlockMemory*);
    // A block that finds no room stays out of the queue: its bytes are not counted.
    if (!SndTool::Grow(&grown, &size, (m_ulCapacity + 16) * sizeof(CDataBlockMemory*))) return;
    m_apBlocks = static_cast<CDataBlockMemory**>(grown);
    std::memset(m_apBlocks + m_ulCapacity, 0, 16 * sizeof(CDataBlockMemory*));
    m_ulCapacity += 16;
  }
  m_ulAvailable += block->m_ulFilled - block->m_ulRead;
  m_apBlocks[m_ulNbBlocks++] = block;
}

int32_t CTrackBuffer::GetData(char* dst, uint32_t len, uint32_t& got) {
  const uint32_t n = len < m_ulRemaining ? len : m_ulRemaining;
  got = n;
  if (m_ulAvailable < n) {
    got = 0;
    return SND_TOOL_NOT_READY;
  }
  uint32_t copied = 0;
  uint32_t freed = 0;
  for (uint32_t i = 0; i < m_ulNbBlocks && copied < n; ++i) {
    CDataBlockMemory* block = m_apBlocks[i];
    if (block->m_ulRead >= block->m_ulFilled) {
      SetMemoryBlockFree(block);
      ++freed;
      continue;
    }
    uint32_t take = block->m_ulFilled - block->m_ulRead;
    if (take > n - copied) take = n - copied;
    std::memcpy(dst + copied, block->GetData() + block->m_ulRead, take);
    block->m_ulRead += take;
    copied += take;
  }
  if (freed != 0) {
    std::memmove(m_apBlocks, m_apBlocks + freed, (m_ulNbBlocks - freed) * sizeof(CDataBlockMemory*));
    std::memset(m_apBlocks + (m_ulNbBlocks - freed), 0, freed * sizeof(CDataBlockMemory*));
    m_ulNbBlocks -= freed;
  }
  m_ulAvailable -= got;
  const uint32_t before = m_ulRemaining;
  m_ulRemaining -= got;
  if (got == before) {
    m_ulRemaining = m_ulTrackSize;
    return SND_TOOL_END;
  }
  return SND_TOOL_OK;
}

// ---- Modules -------------------------------------------------------------------------------------------

bool SND_fn_bInitSourceStreamingModule() {
  const Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  if (settings == nullptr) return false;
  const float prefetch = static_cast<float>(2 + settings->GetStreamingPrefetchBufferLength()) / 65536.0f;
  return SND_fn_bInitStreamAsyncSnd(settings->GetMaxStreamCount(), prefetch) != 0;
}

bool SND_fn_bInitSourceModule() { return SND_fn_bInitSourceStreamingModule(); }

void SND_fn_vDesInitSourceModule() { SND_fn_vDesInitStreamAsyncSnd(); }
