// The tool base and the single-child rule (see CTool.h).
#include "sound/engine/graph/CTool.h"

#include <cstring>

#include "sound/engine/data/RuloObjectManager.h"

// Gives every sound tool its default behaviour: run state, output format, a counted resource
// reference and pulls that fail until a subclass serves data. A byte pull is turned into a frame
// pull through the virtual GetDataSample, so a subclass that overrides only the frame pull serves
// both. CSingleChildTool attaches a child only after the child's output format passes
// IsInputFormatValid, and it keeps a plain pointer without owning the child. The SndTool helpers
// at the end give tools and their buffers one common allocator.
CTool::CTool() : m_eState(eRunning), m_ulNbChildren(0), m_stOutputFormat{0, 1, 0, 0}, m_ulResourceIndex(0) {}

CTool::CTool(const CTool& other)
    : m_eState(other.m_eState),
      m_ulNbChildren(other.m_ulNbChildren),
      m_stOutputFormat(other.m_stOutputFormat),
      m_ulResourceIndex(other.m_ulResourceIndex) {
  // The handle starts at 0 from its member initialiser, so the copy takes its own reference and
  // has no earlier one to give back.
  SetResourceReference(other.m_hResource);
}

CTool& CTool::operator=(const CTool& other) {
  m_eState = other.m_eState;
  m_ulNbChildren = other.m_ulNbChildren;
  m_stOutputFormat = other.m_stOutputFormat;
  m_ulResourceIndex = other.m_ulResourceIndex;
  SetResourceReference(other.m_hResource);
  return *this;
}

CTool::~CTool() { SetResourceReference(0); }

void CTool::SetResourceReference(uint32_t resource) {
  // Setting the handle already held must leave the count alone; this also covers assigning a tool
  // to itself.
  if (resource == m_hResource) return;
  Rulo::DataLockGuard guard;
  Rulo::Private::UFAddRef(resource);
  Rulo::Private::UFReleaseRef(m_hResource);
  m_hResource = resource;
}

bool CTool::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType != 0 && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool CTool::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!IsOutputFormatValid(format)) return false;
  m_stOutputFormat = format;
  return true;
}

void CTool::SetVolFade(int32_t) {}
void CTool::SetPosByte(uint32_t) {}
int32_t CTool::GetPosByte(void*) { return SND_TOOL_NO_POS_BYTE; }
void CTool::SetPos(int32_t) {}
float CTool::GetPos() const { return -1.0f; }
int32_t CTool::GetLatency() { return 0; }

void CTool::Pause() {
  if (m_eState == eRunning) m_eState = ePaused;
}

void CTool::Resume() {
  if (m_eState == ePaused) m_eState = eRunning;
}

bool CTool::IsDone() const { return m_eState == eDone; }

int32_t CTool::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void*, int32_t) {
  const uint32_t frameBytes = 2 * m_stOutputFormat.ulNbChannels;
  if (frameBytes == 0) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  // The division rounds down to whole frames: 1023 bytes of stereo ask for 1023 / 4 = 255 frames,
  // and at most 1020 bytes are reported.
  _SND_tdstToolBufferSample request{buffer->ulSize / frameBytes, buffer->pData};
  uint32_t frames = 0;
  const int32_t code = GetDataSample(&request, &frames, this);
  *produced = frames * frameBytes;
  return code;
}

int32_t CTool::GetDataSample(_SND_tdstToolBufferSample*, uint32_t* produced, void*) {
  *produced = 0;
  return SND_TOOL_FAILED;
}

void CTool::Reset() { m_eState = eRunning; }
bool CTool::Prepare() { return true; }

int32_t CSingleChildTool::AddChild(CTool* child) {
  if (child == nullptr || m_pChild != nullptr) return -1;
  _SND_tdstToolFormat format;
  child->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  m_pChild = child;
  ++m_ulNbChildren;
  // The hook runs with m_pChild already set, so a refusal has to undo both the pointer and the
  // count.
  if (!OnChildAttached(format)) {
    m_pChild = nullptr;
    --m_ulNbChildren;
    return -1;
  }
  return 0;
}

bool CSingleChildTool::RemoveChild(int32_t id) {
  if (m_pChild == nullptr || id != 0) return false;
  m_pChild = nullptr;
  --m_ulNbChildren;
  return true;
}

bool CSingleChildTool::ChangeChild(CTool* child, int32_t id) {
  CTool* old = m_pChild;
  if (!RemoveChild(id)) return false;
  if (AddChild(child) == 0) return true;
  // The slot had to be emptied first, because AddChild refuses a second child. If the new child is
  // refused, the old one goes back through the same checks and hook.
  AddChild(old);
  return false;
}

bool CSingleChildTool::Prepare() { return m_pChild != nullptr && m_pChild->Prepare(); }

namespace SndTool {

void* Alloc(uint32_t bytes, uint32_t alignment) {
  return RuloExt::Memory::Alloc(bytes == 0 ? 4 : bytes, alignment);
}

bool Grow(void** block, uint32_t* size, uint32_t bytes) {
  if (*size >= bytes && *block != nullptr) return true;
  void* grown = RuloExt::Memory::Realloc(*block, bytes, 4);
  // A null result with an old block leaves that block valid and still owned by the caller, so a
  // copy can be tried.
  if (grown == nullptr && *block != nullptr) {
    // Not every memory service resizes: a new block takes the old contents.
    grown = RuloExt::Memory::Alloc(bytes, 4);
    if (grown == nullptr) return false;
    std::memcpy(grown, *block, *size < bytes ? *size : bytes);
    RuloExt::Memory::Free(*block, 4);
  }
  if (grown == nullptr) return false;
  *block = grown;
  *size = bytes;
  return true;
}

void Free(void* block, uint32_t alignment) { RuloExt::Memory::Free(block, alignment); }

}  // namespace SndTool
