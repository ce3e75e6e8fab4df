// Interface elements, their playback, viewports and element lists.
#include "ui/Interface.h"

#include <cstring>

#include "engine/base/INO.h"
#include "framework/MEMdyn.h"
#include "ui/InterfaceManager.h"

namespace Interface {

// Implements the element base, the playback state each element carries, the rectangle arithmetic,
// and the lists that own elements. Control starts at a list: Tick updates the elements and then
// collects the expendable ones, while Render sorts them and hands each the list's rectangle placed
// inside its parent's. An element ticks and draws only while it is initialised, active and shown,
// and it has to be shut down before deletion, which the lists do in Destroy. The counter below
// numbers elements as they are constructed.
uint32_t g_ulUniqueIdentifier = 0;

// ---- Viewport -------------------------------------------------------------------------------------------

int32_t CViewport::Copy(const CViewport* other) {
  if (other == nullptr) {
    Reset();
    return 0;
  }
  x = other->x;
  y = other->y;
  w = other->w;
  h = other->h;
  return 1;
}

int32_t CViewport::SetPosition(float px, float py) {
  x = px;
  y = py;
  return Validate();
}

int32_t CViewport::SetSize(float pw, float ph) {
  w = pw;
  h = ph;
  return Validate();
}

int32_t CViewport::Scale(float sx, float sy) {
  w *= sx;
  h *= sy;
  return Validate();
}

int32_t CViewport::TransformByParent(const CViewport* parent) {
  if (parent == nullptr) return 0;
  // The parent's size scales this position before its origin is added: parent (0.5, 0, 0.5, 1) and
  // child (0.5, 0.2, 0.5, 0.5) give x = 0.5 * 0.5 + 0.5 = 0.75, y = 0.2, w = 0.25, h = 0.5.
  x = x * parent->w + parent->x;
  y = y * parent->h + parent->y;
  w *= parent->w;
  h *= parent->h;
  return Validate();
}

int32_t CViewport::Validate() {
  int32_t ok = 1;
  // The negated tests also catch NaN sizes. Position and size are checked apart, so x = 0.7 with w
  // = 0.6 passes although it reaches 1.3.
  if (!(w > 0.0f)) w = 0.01f, ok = 0;
  if (!(h > 0.0f)) h = 0.01f, ok = 0;
  if (x >= 1.0f) x = 0.99f, ok = 0;
  if (y >= 1.0f) y = 0.99f, ok = 0;
  if (x < 0.0f) x = 0.0f, ok = 0;
  if (y < 0.0f) y = 0.0f, ok = 0;
  return ok;
}

// ---- Playback -------------------------------------------------------------------------------------------

int32_t CPlayback::SetOwner(CListElement* owner) {
  if (owner == nullptr) return 0;
  m_pOwner = owner;
  return 1;
}

int32_t CPlayback::FrameInfo_SetFramesPerSecond(float fps) {
  if (!(fps > 0.0f)) return 0;
  m_fFramesPerSecond = fps;
  return 1;
}

int32_t CPlayback::FrameInfo_SetNumberOfFrames(int32_t count) {
  if (count <= 0) return 0;
  m_iNumberOfFrames = count;
  return 1;
}

int32_t CPlayback::FrameInfo_SetCurrentFrame(int32_t frame) {
  // The frame count must be set first: with 30 frames, 29 is accepted and 30 refused.
  if (frame < 0 || frame >= m_iNumberOfFrames) return 0;
  m_CurrentFrame.Set(frame, false);
  return 1;
}

int32_t CPlayback::SetTimeCursorByFrame(int32_t frame) {
  if (m_iNumberOfFrames <= 0) return 0;
  // Unlike FrameInfo_SetCurrentFrame this clamps and raises the changed flag: with 30 frames, 45
  // becomes 29 and -3 becomes 0.
  const int32_t last = GetLastFrame();
  if (frame < 0) frame = 0;
  if (frame > last) frame = last;
  m_CurrentFrame.Set(frame, true);
  return 1;
}

int32_t CPlayback::SetSpeedByRatio(float ratio) {
  if (!(ratio > 0.0f)) return 0;
  m_fSpeedRatio = ratio;
  return 1;
}

int32_t CPlayback::Advance(float seconds) {
  if (!(seconds > 0.0f)) return 0;
  m_fTimeCursor -= seconds;
  return 1;
}

int32_t CPlayback::DecrementLoopCount() {
  // An endless count must stay at -1; decremented to -2 it would look used up to CanLoop.
  if (m_iLoopCount == -1) return 1;
  if (m_iLoopCount <= 0) return 0;
  --m_iLoopCount;
  return 1;
}

int32_t CPlayback::Pause() {
  if ((m_ulFlags & kInputLock) != 0) INO_UnlockInput(kInputLockBit);
  if (!IsPlaying()) return 0;
  m_ulFlags &= ~kPlaying;
  return 1;
}

int32_t CPlayback::PauseByGame() {
  if ((m_ulFlags & kInputLock) != 0) INO_UnlockInput(kInputLockBit);
  if (!IsPlaying()) return 0;
  // kPlaying stays set until the Pause that SetEnginePause calls next. The mark lets ResumeByGame
  // leave alone an element that was paused for another reason.
  m_ulFlags |= kPausedByGame;
  return 1;
}

int32_t CPlayback::Resume() {
  // Playback starts only on an active owner, so Activate has to come first.
  if (IsPlaying() || m_pOwner == nullptr || !m_pOwner->IsActive()) return 0;
  m_ulFlags |= kPlaying;
  return 1;
}

int32_t CPlayback::ResumeByGame() {
  if (IsPlaying() || m_pOwner == nullptr || !m_pOwner->IsActive() || (m_ulFlags & kPausedByGame) == 0) return 0;
  m_ulFlags &= ~kPausedByGame;
  return 1;
}

int32_t CPlayback::Restart() {
  SetTimeCursorByFrame(0);
  return Resume();
}

int32_t CPlayback::CopyFrameInfoTo(CPlayback* other) const {
  if (other == nullptr) return 0;
  other->m_fFramesPerSecond = m_fFramesPerSecond;
  other->m_CurrentFrame = m_CurrentFrame;
  other->m_iNumberOfFrames = m_iNumberOfFrames;
  return 1;
}

int32_t CPlayback::CopyPlayInfoTo(CPlayback* other) const {
  if (other == nullptr) return 0;
  // The flags are replaced as a whole, so the playing, looping and game-pause marks all follow the
  // source. The speed ratio is not copied.
  other->m_ulFlags = m_ulFlags;
  other->m_fTimeCursor = m_fTimeCursor;
  other->m_ulPlayWord = m_ulPlayWord;
  other->m_iLoopCount = m_iLoopCount;
  return 1;
}

int32_t CPlayback::Tick(float, float) {
  // A loop count of 2 gives two rewinds: it drops to 1, then to 0, and CanLoop refuses the third.
  if (IsPlaying() && m_iNumberOfFrames > 1 && m_CurrentFrame.Get() >= GetLastFrame() && CanLoop()) {
    DecrementLoopCount();
    SetTimeCursorByFrame(0);
    Resume();
  }
  return 1;
}

// ---- Element --------------------------------------------------------------------------------------------

CListElement::CListElement() : m_ulFlags(kShown | kDisposable) {
  m_Text.NeverAnExternalReference();
  m_Playback.SetOwner(this);
  // After 4294967295 the counter wraps to 0, which Find takes for no identifier, so 0 is skipped.
  if (++g_ulUniqueIdentifier == 0) ++g_ulUniqueIdentifier;
  m_ulUniqueIdentifier = g_ulUniqueIdentifier;
}

CListElement::~CListElement() { m_Text.Clear(0); }

bool CListElement::CanGarbageCollect() {
  // An element never initialised, or already shut down, may go whatever its flags and references
  // say.
  if (!IsInitialized()) return true;
  return (m_ulFlags & kPersistent) == 0 && (m_ulFlags & kDisposable) != 0 && m_iReferenceCount <= 0;
}

int32_t CListElement::Initialize() {
  if (IsInitialized()) return 0;
  m_ulFlags |= kInitialised;
  return 1;
}

int32_t CListElement::Shutdown() {
  if (!IsInitialized()) return 0;
  Hide();
  Deactivate();
  m_ulFlags &= ~kInitialised;
  return 1;
}

int32_t CListElement::Tick(float fGameDT, float fRealDT) {
  if (!IsDrawable()) return 0;
  const CInterfaceManager* manager = CInterfaceManager::m_pInstance;
  // Only elements with kGlobalPause obey the manager's pause word; others tick on.
  if ((m_ulFlags & kGlobalPause) != 0 && manager != nullptr && manager->ul_Pause != 0) return 0;
  if (!(fRealDT > 0.0f)) return 0;
  return m_Playback.Tick(fGameDT, fRealDT);
}

int32_t CListElement::Render(CViewport*) { return IsDrawable() ? 1 : 0; }

int32_t CListElement::Render2Texture(CViewport*) { return IsDrawable() ? 1 : 0; }

int32_t CListElement::AddReference() {
  ++m_iReferenceCount;
  return 1;
}

int32_t CListElement::ReleaseReference() {
  if (m_iReferenceCount <= 0) return 0;
  --m_iReferenceCount;
  return 1;
}

int32_t CListElement::Activate() {
  if (IsActive()) return 0;
  m_ulFlags |= kActive;
  return 1;
}

int32_t CListElement::Deactivate() {
  if (!IsActive()) return 0;
  m_Playback.Pause();
  m_ulFlags &= ~kActive;
  return 1;
}

int32_t CListElement::Show() {
  if (IsShown()) return 0;
  m_ulFlags |= kShown;
  return 1;
}

int32_t CListElement::Hide() {
  if (!IsShown()) return 0;
  m_ulFlags &= ~kShown;
  return 1;
}

int32_t CListElement::SetEnginePause(int32_t bPause) {
  int32_t result;
  if (bPause == 1) {
    // PauseByGame must come first, because it refuses an element whose kPlaying is already clear.
    result = m_Playback.PauseByGame();
    if (result != 0) result = m_Playback.Pause();
  } else {
    // ResumeByGame refuses a playing element, so the mark has to go before Resume sets kPlaying.
    result = m_Playback.ResumeByGame();
    if (result != 0) result = m_Playback.Resume();
  }
  return result;
}

int32_t CListElement::SetElementType(uint32_t type) {
  if (type > eType_ClipLayer) return 0;
  m_ulElementType = type;
  return 1;
}

int32_t CListElement::SetListIndex(int32_t index) {
  if (index < 0) return 0;
  m_iListIndex = index;
  return 1;
}

// ---- Element list ---------------------------------------------------------------------------------------

void CElementList::Destroy(CListElement* element) {
  // Shutdown needs the complete object: its virtual calls reach the derived class here, but would
  // stop at the base inside the base destructor, leaving a layer's movie or view unreleased.
  element->Shutdown();
  delete element;
}

int32_t CElementList::Add(CListElement* element) {
  if (element == nullptr) return 0;
  // Adding an element again counts as done and keeps its slot. Once added, the list owns the
  // element; after a 0 the caller still does.
  if (Find(element) >= 0) return 1;
  if (m_ppItems == nullptr) {
    // Storage starts with 4 slots and doubles, so the fifth element grows it to 8 and the ninth to
    // 16.
    if (Resize(4) == 0) return 0;
  } else if (m_uiCount >= m_uiCapacity) {
    if (Resize(m_uiCapacity * 2) == 0) return 0;
  }
  const uint32_t slot = m_uiCount++;
  m_ppItems[slot] = element;
  element->SetListIndex(static_cast<int32_t>(slot));
  // The slot is the default order, so later elements draw over earlier ones. An order set before
  // Add is overwritten.
  element->SetRenderingSortOrder(static_cast<int32_t>(slot));
  return 1;
}

int32_t CElementList::Remove(CListElement* element) {
  if (element == nullptr) return 0;
  const int32_t slot = Find(element);
  if (slot < 0) return 0;
  Destroy(element);
  const uint32_t last = m_uiCount - 1;
  // With five elements, removing slot 1 moves slot 4 there, so a slot number held across a Remove
  // may name another element.
  m_ppItems[slot] = m_ppItems[last];
  m_ppItems[last] = nullptr;
  if (static_cast<uint32_t>(slot) != last && m_ppItems[slot] != nullptr) m_ppItems[slot]->SetListIndex(slot);
  --m_uiCount;
  return 1;
}

int32_t CElementList::Find(const CListElement* element) const {
  if (element == nullptr) return -1;
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppItems[i] == element) return static_cast<int32_t>(i);
  return -1;
}

CListElement* CElementList::Find(uint32_t id) const {
  if (id == 0) return nullptr;
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppItems[i] != nullptr && m_ppItems[i]->GetUniqueIdentifier() == id) return m_ppItems[i];
  return nullptr;
}

int32_t CElementList::Clear(int32_t bAll) {
  uint32_t kept = 0;
  // Survivors keep their relative order. kept never passes i, so no unread slot is overwritten.
  // Reference counts and kPersistent are not consulted here, unlike in garbage collection.
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    CListElement* e = m_ppItems[i];
    m_ppItems[i] = nullptr;
    if (e == nullptr) continue;
    if (bAll != 0 || (e->GetFlags() & CListElement::kDisposable) != 0) {
      Destroy(e);
    } else {
      m_ppItems[kept] = e;
      e->SetListIndex(static_cast<int32_t>(kept));
      ++kept;
    }
  }
  m_uiCount = kept;
  return 1;
}

void CElementList::Flush() {
  // The elements go first, because Resize(0) frees only the pointer array.
  Clear(1);
  Resize(0);
}

int32_t CElementList::Resize(uint32_t slots) {
  if (slots == 0) {
    _MEM_Free(m_ppItems);
    m_ppItems = nullptr;
    m_uiCapacity = 0;
    m_uiCount = 0;
    return 1;
  }
  const uint32_t bytes = slots * static_cast<uint32_t>(sizeof(CListElement*));
  auto** items = static_cast<CListElement**>(m_ppItems == nullptr ? _MEM_p_Alloc(bytes, "Interface list")
                                                                  : _MEM_p_Realloc(m_ppItems, bytes));
  if (items == nullptr) return 0;
  for (uint32_t i = m_uiCapacity; i < slots; ++i) items[i] = nullptr;
  m_ppItems = items;
  m_uiCapacity = slots;
  // Shrinking below the count drops the surplus pointers without destroying their elements.
  if (m_uiCount > slots) m_uiCount = slots;
  return 1;
}

int32_t CElementList::Tick(float fGameDT, float fRealDT) {
  if (m_uiCount == 0) return 0;
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppItems[i] != nullptr) m_ppItems[i]->Tick(fGameDT, fRealDT);
  // Collection waits until the loop is over, because it moves elements between slots.
  GarbageCollect();
  return 1;
}

int32_t CElementList::GarbageCollect() {
  if (m_uiCount == 0) return 0;
  uint32_t i = 0;
  while (i < m_uiCount) {
    CListElement* e = m_ppItems[i];
    // An element equal to its left neighbour loses this slot without a second Destroy. Null slots
    // are closed up the same way.
    const bool duplicate = i > 0 && e != nullptr && m_ppItems[i - 1] == e;
    if (e != nullptr && !duplicate && !e->CanGarbageCollect()) {
      ++i;
      continue;
    }
    if (e != nullptr && !duplicate) Destroy(e);
    const uint32_t last = m_uiCount - 1;
    m_ppItems[i] = i != last ? m_ppItems[last] : nullptr;
    m_ppItems[last] = nullptr;
    if (i != last && m_ppItems[i] != nullptr) m_ppItems[i]->SetListIndex(static_cast<int32_t>(i));
    --m_uiCount;
    // The walk goes on with the next slot: the element moved here is examined by the next collection.
    ++i;
  }
  return 1;
}

int32_t CElementList::SetEnginePause(int32_t bPause) {
  if (m_uiCount == 0) return 0;
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppItems[i] != nullptr) m_ppItems[i]->SetEnginePause(bPause);
  return 1;
}

int32_t CElementList::SortByRenderingOrder() {
  if (m_ppItems == nullptr || m_uiCount < 2) return 0;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    // Neighbours are swapped until a pass changes nothing. The strict comparison keeps equal
    // orders in place, which also lets the loop end, and nulls sink to the back.
    for (uint32_t i = 0; i + 1 < m_uiCount; ++i) {
      CListElement* a = m_ppItems[i];
      CListElement* b = m_ppItems[i + 1];
      const bool move = (a == nullptr && b != nullptr) ||
                        (a != nullptr && b != nullptr && b->GetRenderingSortOrder() < a->GetRenderingSortOrder());
      if (!move) continue;
      m_ppItems[i] = b;
      m_ppItems[i + 1] = a;
      if (b != nullptr) b->SetListIndex(static_cast<int32_t>(i));
      if (a != nullptr) a->SetListIndex(static_cast<int32_t>(i + 1));
      swapped = true;
    }
  }
  return 1;
}

int32_t CElementList::Render(CViewport* pParent) {
  if (m_uiCount == 0) return 0;
  SortByRenderingOrder();
  // The copy keeps m_Viewport relative to its parent. At the root pParent is null, the transform
  // is refused and the list's own rectangle applies.
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  for (uint32_t i = 0; i < m_uiCount; ++i)
    if (m_ppItems[i] != nullptr) m_ppItems[i]->Render(&viewport);
  return 1;
}

int32_t CElementList::Render2Texture(CViewport* pParent) {
  if (m_uiCount == 0) return 0;
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  // The last nonzero answer wins, so one element that drew is enough. The list is not sorted here;
  // elements come in their present slot order.
  int32_t result = 0;
  for (uint32_t i = 0; i < m_uiCount; ++i) {
    if (m_ppItems[i] == nullptr) continue;
    const int32_t r = m_ppItems[i]->Render2Texture(&viewport);
    if (r != 0) result = r;
  }
  return result;
}

}  // namespace Interface
