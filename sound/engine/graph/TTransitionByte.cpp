// The byte-stream transition (see TTransitionByte.h).
#include "sound/engine/graph/TTransitionByte.h"

#include <cstring>
#include <new>

// Forwards byte pulls from several parents, each to the child registered for it, through a table
// of rows sized once at creation. AssociateChildToParent must fill a row before its parent can get
// data; GetDataByte then finds the row by the parent's key and pulls that child. The end flags in
// the rows are shared state: the first track to end in a pass triggers the owner's callbacks,
// later ones only set their flag, and the last clears them all. The separately attached child
// takes part in Prepare, not in GetDataByte.
int32_t TTransitionByte::Create_TTransitionByte(TTransitionByte** out, const _SND_tdstToolFormat& format,
                                                uint32_t channels) {
  return SndTool::Create(out, format, [channels](TTransitionByte* t) {
    t->m_pChannels = static_cast<Channel*>(SndTool::Alloc(channels * sizeof(Channel)));
    if (t->m_pChannels == nullptr) return false;
    for (uint32_t i = 0; i < channels; ++i) t->m_pChannels[i] = {nullptr, nullptr, 0};
    // The counts are set only once the table exists, so loops bounded by m_ulNbChannels never walk
    // a null table.
    t->m_ulCapacity = t->m_ulNbChannels = channels;
    return true;
  });
}

void TTransitionByte::Destroy_TTransitionByte(TTransitionByte** p) { SndTool::Destroy(p); }

TTransitionByte::~TTransitionByte() { SndTool::Free(m_pChannels); }

bool TTransitionByte::AssociateChildToParent(uint32_t channel, CTool* child, void* parent) {
  if (channel >= m_ulNbChannels) return false;
  m_pChannels[channel].pChild = child;
  m_pChannels[channel].pvParent = parent;
  return true;
}

int32_t TTransitionByte::AddChild(CTool* child) {
  if (child == nullptr || m_pChild != nullptr) return -1;
  _SND_tdstToolFormat format;
  child->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  m_pChild = child;
  m_ulNbChildren = 1;
  return 0;
}

bool TTransitionByte::RemoveChild(int32_t) {
  if (m_pChild == nullptr) return false;
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  return true;
}

bool TTransitionByte::ChangeChild(CTool* child, int32_t id) {
  CTool* old = m_pChild;
  // AddChild refuses while a child is attached, so the old one must go first; it is put back if
  // the new one is refused.
  if (!RemoveChild(id)) return false;
  if (AddChild(child) == 0) return true;
  AddChild(old);
  return false;
}

bool TTransitionByte::Prepare() {
  if (m_pChild != nullptr) return m_pChild->Prepare();
  bool all = true;
  // Prepare() stands left of &&, so every associated child is prepared even after an earlier one
  // returned false.
  for (uint32_t i = 0; i < m_ulNbChannels; ++i)
    if (m_pChannels[i].pChild != nullptr) all = m_pChannels[i].pChild->Prepare() && all;
  return all;
}

bool TTransitionByte::IsFirstEndOfStreamNotificationReceived() const {
  uint32_t set = 0;
  for (uint32_t i = 0; i < m_ulNbChannels; ++i) set += m_pChannels[i].bEndOfStream != 0 ? 1 : 0;
  // The caller has already set its own flag, so a count of 1 means its track is the first to end;
  // the second track makes it 2.
  return set <= 1;
}

bool TTransitionByte::IsAllEndOfStreamNotificationReceived() const {
  for (uint32_t i = 0; i < m_ulNbChannels; ++i)
    if (m_pChannels[i].bEndOfStream == 0) return false;
  return true;
}

void TTransitionByte::ClearAllEndOfStreamNotifications() {
  for (uint32_t i = 0; i < m_ulNbChannels; ++i) m_pChannels[i].bEndOfStream = 0;
}

void TTransitionByte::CallImminentEndOfStreamCallback() {
  if (m_pfnImminent != nullptr) m_pfnImminent(m_pvImminentUser);
  m_bImminentAnnounced = 1;
}

void TTransitionByte::CallEndOfStreamCallback() {
  if (m_pfnEndOfStream != nullptr) m_pfnEndOfStream(m_pvEndOfStreamUser);
  m_bImminentAnnounced = 0;
}

int32_t TTransitionByte::GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* key, int32_t flag) {
  *produced = 0;
  Channel* channel = nullptr;
  // Unassociated rows hold a null parent, so a null key must not match. If two rows share a key,
  // the lower channel wins.
  for (uint32_t i = 0; i < m_ulNbChannels && channel == nullptr; ++i)
    if (m_pChannels[i].pvParent == key && key != nullptr) channel = &m_pChannels[i];
  if (channel == nullptr || channel->pChild == nullptr) return SND_TOOL_FAILED;
  const int32_t result = channel->pChild->GetDataByte(buffer, produced, key, flag);
  // Keeps the subtraction of *produced from ulSize below from wrapping.
  if (*produced > buffer->ulSize) *produced = buffer->ulSize;
  if (result == SND_TOOL_END_NEAR) {
    CallImminentEndOfStreamCallback();
    return SND_TOOL_END_NEAR;
  }
  if (result != SND_TOOL_END) return result;
  // Must precede the test, which counts this flag. With two tracks, A's end gives 1 and notifies;
  // B's end gives 2, notifies nobody and completes the set, which is then cleared for the next
  // pass.
  channel->bEndOfStream = 1;
  if (IsFirstEndOfStreamNotificationReceived()) {
    // The owner restarts the stream inside this call.
    if (m_bImminentAnnounced == 0) CallImminentEndOfStreamCallback();
    CallEndOfStreamCallback();
  }
  if (IsAllEndOfStreamNotificationReceived()) ClearAllEndOfStreamNotifications();
  // With 4096 bytes asked and 1000 produced, the second pull gets 3096 bytes starting at offset
  // 1000.
  if (*produced < buffer->ulSize) {
    // The next pass continues in the same buffer.
    _SND_tdstToolBufferByte rest = {buffer->ulSize - *produced, static_cast<uint8_t*>(buffer->pData) + *produced};
    uint32_t more = 0;
    const int32_t again = channel->pChild->GetDataByte(&rest, &more, key, flag);
    if (more > rest.ulSize) more = rest.ulSize;
    if (again == SND_TOOL_END_NEAR) CallImminentEndOfStreamCallback();
    // Bytes that come with any other code are not counted.
    if (again == SND_TOOL_OK || again == SND_TOOL_END || again == SND_TOOL_END_NEAR) *produced += more;
  }
  // SND_TOOL_END never reaches the parent: a full buffer reads as OK, a short one as NOT_READY
  // with its partial count.
  return *produced < buffer->ulSize ? SND_TOOL_NOT_READY : SND_TOOL_OK;
}
