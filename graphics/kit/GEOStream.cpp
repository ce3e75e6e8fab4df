/*
 * Keeps one block of instance records that is replaced whole at each update, so old contents do
 * not carry over. BeginFastUpdate drops the block, sets the sizes and the pending write and counts
 * the update; the caller then fills the block and EndUpdate clears the pending mark. Owns()
 * decides whether the stream allocates and frees memory or leaves that alone.
 */
#include "graphics/kit/GEOStream.h"

#include "framework/MEMdyn.h"

namespace {
// The process-wide identity counter of owned streams; main thread only, as the streams are.
uint64_t g_ullNextIdentity = 0;
constexpr uint32_t kNoPendingWrite = 0xFFFFFFFF;
}  // namespace

GEO_cl_Stream::GEO_cl_Stream(GEO_StreamUsageType usage)
    : m_uwVersion(2),
      m_eUsage(usage),
      m_ullIdentity(0),
      m_ulUpdateCount(0),
      m_pData(nullptr),
      m_ulDataSize(0),
      m_ulPendingWriteSize(kNoPendingWrite),
      m_ulReserved(0) {
  switch (usage) {
    case GEO_StreamUsage_Owned:
      m_ullIdentity = ++g_ullNextIdentity;
      break;
    case GEO_StreamUsage_External:
      m_ullIdentity = ~0ull;
      break;
    default:
      m_ullIdentity = 0;
      break;
  }
}

GEO_cl_Stream::~GEO_cl_Stream() { GEO_cl_Stream::Reset(); }

int32_t GEO_cl_Stream::Reset() {
  if (Owns()) _MEM_Free(m_pData);
  m_pData = nullptr;
  m_ulDataSize = 0;
  m_ulPendingWriteSize = kNoPendingWrite;
  return 0;
}

GEO_cl_InstanceStream::GEO_cl_InstanceStream(GEO_StreamUsageType usage, GEO_InstanceType type)
    : GEO_cl_Stream(usage), m_eInstanceType(type), m_ulInstanceCount(0), m_ulInstanceSize(0) {}

GEO_cl_InstanceStream::~GEO_cl_InstanceStream() = default;

void* GEO_cl_InstanceStream::BeginFastUpdate(uint32_t count, uint32_t size) {
  m_ulInstanceCount = count;
  m_ulInstanceSize = size;
  if (Owns()) _MEM_Free(m_pData);
  m_pData = nullptr;
  const uint64_t bytes = static_cast<uint64_t>(count) * size;
  // The 64-bit product exposes an overflow: 65537 records of 65537 bytes would wrap to 131073 in
  // 32 bits, a block far too small. Such a product is handled as an empty update.
  const uint32_t total = bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
  m_ulDataSize = 0;
  if (total != 0) {
    m_ulDataSize = total;
    if (Owns()) m_pData = _MEM_p_Alloc(total, "GEO_InstanceStream");
  }
  m_ulPendingWriteSize = total;
  ++m_ulUpdateCount;
  return m_pData;
}

void GEO_cl_InstanceStream::EndUpdate() {
  m_ulPendingWriteSize = kNoPendingWrite;
  if (!Owns()) m_pData = nullptr;
}

void GEO_cl_InstanceStream::Load(char**) {}
