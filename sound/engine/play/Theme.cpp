// Theme resources and theme instances (see Theme.h).
#include "sound/engine/play/Theme.h"

#include <cstring>
#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/sndresource.h"

namespace ThemeRes {

namespace {
// Record 3 starts 60 bytes into the table.
constexpr uint32_t kRecordSize = 20;
uint32_t TableAt(const _tdstBlockResourceMem* res) {
  return Rulo::kResourceMemHeadSize + SndRes::Word(res, Rulo::ResourceLayout::kContainerListOffset);
}
}  // namespace

// The readers from here on take single words of the theme's head. CTheme calls those it uses with
// the data lock held.
uint32_t LoopStart(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 28); }
uint32_t Passes(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 32); }
float Length(const _tdstBlockResourceMem* res) {
  // The word holds the bits of a float, so they are copied rather than converted: 0x3F800000 gives
  // 1.0.
  const uint32_t bits = SndRes::Word(res, 36);
  float length;
  std::memcpy(&length, &bits, 4);
  return length;
}
uint32_t PartCount(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 44); }

// The index isn't checked; it must be below PartCount. Four of a record's five words are read.
PartRecord Part(const _tdstBlockResourceMem* res, uint32_t index) {
  const uint32_t at = TableAt(res) + index * kRecordSize;
  return {_tduRefRes{Rulo::ReadRef(res, at)}, Rulo::ReadBE32(res, at + 4), Rulo::ReadBE32(res, at + 8),
          Rulo::ReadBE32(res, at + 12)};
}

_tduRefRes Outro(const _tdstBlockResourceMem* res) {
  // The outro's offset counts from the start of the part table, and 0xFFFFFFFF means there is no
  // outro.
  const uint32_t outro = SndRes::Word(res, Rulo::ResourceLayout::kThemeOutroOffset);
  if (res == nullptr || outro == 0xFFFFFFFFu) return _tduRefRes{0};
  return _tduRefRes{Rulo::ReadRef(res, TableAt(res) + outro)};
}

int32_t FadeInDuration(const _tdstBlockResourceMem* res) { return static_cast<int32_t>(SndRes::Word(res, 52)); }
int32_t FadeOutDuration(const _tdstBlockResourceMem* res) { return static_cast<int32_t>(SndRes::Word(res, 60)); }
_SND_tdeFadeType FadeType(const _tdstBlockResourceMem* res) {
  return static_cast<_SND_tdeFadeType>(SndRes::Word(res, 64));
}
uint32_t FadeOutAtOnce(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 68); }
uint32_t Notify(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 72); }
uint32_t NotifyValue(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 76); }
uint32_t TrackMask(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 80); }
uint32_t TransitionType(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 84); }

}  // namespace ThemeRes

// Unknown wins on either side: 12.5 plus an unknown length is -1.0, not 11.5.
float SND_AddThemeLength(float position, float length) {
  if (position == SND_C_THEME_POS_UNKNOWN || length == SND_C_THEME_POS_UNKNOWN) return SND_C_THEME_POS_UNKNOWN;
  return position + length;
}

namespace {

bool Exists(_tduRefRes ref) {
  // The CTheme constructor calls this with the data lock already held, so the lock has to allow
  // nesting in one thread.
  Rulo::DataLockGuard guard;
  return ref.GetNativePtr() != nullptr;
}

// Gives null when there is no memory. The part belongs to the caller, who must end it with
// DeletePart.
CThemePart* NewPart(_tduRefRes ref, int32_t number) {
  void* memory = SndTool::Alloc(sizeof(CThemePart));
  return memory == nullptr ? nullptr : new (memory) CThemePart(ref, number);
}

void DeletePart(CThemePart* part) {
  if (part == nullptr) return;
  part->~CThemePart();
  SndTool::Free(part);
}

}  // namespace

// ---- Expansion -----------------------------------------------------------------------------------

CTheme::CTheme(_tduRefRes theme) : m_hTheme(theme) {
  // The lock is held for the whole expansion, because `res` points into the loaded resource. If
  // the resource isn't there the sequence stays empty, yet the counted reference is held and given
  // back by the destructor.
  Rulo::DataLockGuard guard;
  m_hTheme.AddRef();
  const _tdstBlockResourceMem* res = m_hTheme.GetNativePtr();
  if (res == nullptr) return;
  const uint32_t nbParts = ThemeRes::PartCount(res);
  const uint32_t loopStart = ThemeRes::LoopStart(res);
  // 0 passes means endless: the table is laid out once and GetNextPart wraps to the loop start.
  // Counted passes are laid out in full, so the walk simply ends.
  const uint32_t passes = ThemeRes::Passes(res) != 0 ? ThemeRes::Passes(res) : 1;
  // The loop start is a record index throughout: the wrap goes to the list position of the first entry
  // laid out from that record on, whatever the records before it expanded to.
  bool loopStartPosKnown = false;
  m_ulLoopStartPos = 0;
  // Counts the records stepped over, including skipped ones, and runs on through the passes. With
  // 4 records, record 1 is number 1 in the first pass and 5 in the second.
  int32_t number = -1;
  bool loopStartReached = false;
  // The data's counts are bounded by what a sequence may hold: a table that expands past it is cut, and
  // once a pass after the first adds nothing the later ones (the same) are not walked.
  for (uint32_t pass = 0; pass < passes && GetNbPart() < kMaxThemeEntries; ++pass) {
    const uint32_t before = GetNbPart();
    for (uint32_t i = 0; i < nbParts && GetNbPart() < kMaxThemeEntries; ++i) {
      ++number;
      // Records before the loop start play in the first pass only. A, B, C with loop start 1 and 2
      // passes become A B C B C. A loop start beyond the table is never reached, so each pass lays
      // out everything.
      if (i == loopStart) loopStartReached = true;
      if (loopStartReached && i < loopStart) continue;
      const ThemeRes::PartRecord record = ThemeRes::Part(res, i);
      // Comes before the loop position is taken, so a missing loop-start record hands that role to
      // the next one found.
      if (!Exists(record.ref)) continue;
      if (loopStartReached && !loopStartPosKnown) {
        // List position and record index differ once something repeats: if record 1 is laid out
        // three times, record 2 starts at position 4.
        m_ulLoopStartPos = GetNbPart();
        loopStartPosKnown = true;
      }
      // Without the repeat word the record is laid out once and its count is ignored.
      if (record.repeat == 0) {
        Append(record.ref, number);
      } else if (record.endOfBlock != 0) {
        // Append does the work in the loop condition, so the repeats stop as soon as it refuses an
        // entry.
        for (uint32_t k = 0; k < record.count && Append(record.ref, number); ++k) {
        }
      } else {
        // A block: this record through the first that closes it (or the table's end), laid out
        // repeat-count times. A count of 0 lays out nothing and still steps over the block.
        uint32_t last = i + 1;
        while (last < nbParts && ThemeRes::Part(res, last).endOfBlock == 0) ++last;
        // No record closed the block, so it ends with the table.
        if (last >= nbParts) last = nbParts - 1;
        bool room = true;
        // The whole block is repeated as a unit: records 2 to 4 with a count of 2 give 2 3 4 2 3
        // 4, and each repeat carries the same part numbers.
        for (uint32_t k = 0; k < record.count && room; ++k)
          for (uint32_t j = i; j <= last && room; ++j)
            room = Append(ThemeRes::Part(res, j).ref, number + static_cast<int32_t>(j - i));
        // Steps the number and the index over the rest of the block together, so that later
        // records keep their numbers.
        number += static_cast<int32_t>(last - i);
        i = last;
      }
    }
    if (pass > 0 && GetNbPart() == before) break;
  }
  // A position equal to the count means there is no entry to wrap to.
  if (!loopStartPosKnown) m_ulLoopStartPos = GetNbPart();
  const _tduRefRes outro = ThemeRes::Outro(res);
  // The outro is kept outside the list, so it isn't counted by GetNbPart or met by GetNextPart.
  if (outro) m_pOutro = NewPart(outro, -1);
}

// The parts hold uncounted references, so they go before the theme's own counted one is released.
CTheme::~CTheme() {
  while (!m_lstParts.IsEmpty()) DeletePart(m_lstParts.RemoveHead());
  DeletePart(m_pOutro);
  m_pOutro = nullptr;
  Rulo::DataLockGuard guard;
  m_hTheme.ReleaseRef();
}

// False means that the sequence is full or memory ran out. A part the list didn't take is deleted
// here; one it took belongs to the theme.
bool CTheme::Append(_tduRefRes ref, int32_t number) {
  if (GetNbPart() >= kMaxThemeEntries) return false;
  CThemePart* part = NewPart(ref, number);
  if (part == nullptr) return false;
  if (m_lstParts.AddTail(part)) return true;
  DeletePart(part);
  return false;
}

uint32_t CTheme::Passes() const {
  Rulo::DataLockGuard guard;
  return ThemeRes::Passes(m_hTheme.GetNativePtr());
}

uint32_t CTheme::GetTransitionType() const {
  Rulo::DataLockGuard guard;
  return ThemeRes::TransitionType(m_hTheme.GetNativePtr());
}

// ---- Walking ---------------------------------------------------------------------------------------

CThemePart* CTheme::GetFirstPart() const { return m_lstParts.IsEmpty() ? nullptr : m_lstParts.GetHead(); }

// Null for a part that isn't in the list, the outro included. In an endless A B C with loop
// position 1, C is followed by B.
CThemePart* CTheme::GetNextPart(CThemePart* part) const {
  SND_POSITION pos = m_lstParts.Find(part);
  if (pos == nullptr) return nullptr;
  pos = sndCList<CThemePart*>::Next(pos);
  if (pos != nullptr) return m_lstParts.GetAt(pos);
  if (Passes() != 0) return nullptr;
  pos = m_lstParts.FindIndex(m_ulLoopStartPos);
  return pos != nullptr ? m_lstParts.GetAt(pos) : nullptr;
}

CThemePart* CTheme::GetPartFromIdx(uint32_t index, float& position) const {
  position = 0.0f;
  // With the index below the count, the walk below can't wrap round. An empty theme gives null and
  // position 0.
  if (index >= GetNbPart()) index = 0;
  CThemePart* part = GetFirstPart();
  for (uint32_t k = 0; k < index && part != nullptr; ++k) {
    const float length = SND_fn_fGetLengthSnd(part->GetRefRes());
    if (length == SND_C_THEME_POS_UNKNOWN) {
      position = SND_C_THEME_POS_UNKNOWN;
      return part;
    }
    // With lengths 4.0 and 6.0, index 2 gives the third entry at position 10.0.
    position += length;
    part = GetNextPart(part);
  }
  if (part == nullptr) {
    position = 0.0f;
    return GetFirstPart();
  }
  return part;
}

float CTheme::LengthBefore(uint32_t count) const {
  float position = 0.0f;
  SND_POSITION pos = m_lstParts.GetHeadPosition();
  // Goes through the list itself rather than through GetNextPart, so it can't wrap; a count beyond
  // the list adds up all of it.
  for (uint32_t k = 0; k < count && pos != nullptr; ++k)
    position = SND_AddThemeLength(position, SND_fn_fGetLengthSnd(m_lstParts.GetNext(pos)->GetRefRes()));
  return position;
}

// Compares entries by pointer, not by resource: two entries of the same sample are different
// parts.
bool CTheme::HoldsPart(const CThemePart* part) const {
  return part != nullptr && (part == m_pOutro || m_lstParts.Find(const_cast<CThemePart*>(part)) != nullptr);
}

// ---- Transitions -------------------------------------------------------------------------------------

void CTheme::EffectiveTransition(CThemePart* ended) {
  // Counts round the sequence: with 3 entries it goes 1, 2, 0. The wrap of an endless theme
  // overrides this below.
  if (++m_ulNbPlayedParts >= GetNbPart()) m_ulNbPlayedParts = 0;
  // The end is recognised by the entry itself, not by the played count, which SetNbPlayedPart can
  // change.
  const bool last = !m_lstParts.IsEmpty() && ended == m_lstParts.GetTail();
  const float length = ended != nullptr ? SND_fn_fGetLengthSnd(ended->GetRefRes()) : SND_C_THEME_POS_UNKNOWN;
  if (last) {
    if (Passes() == 0) {
      ++m_ulWrapCount;
      if (m_ulLoopStartPos != 0) {
        m_ulNbPlayedParts = m_ulLoopStartPos < GetNbPart() ? m_ulLoopStartPos : 0;
        // The position jumps back to where the loop start lies. With lengths 5, 10 and 10 and loop
        // position 1, it becomes 5.0 after the last entry, not 25.0.
        m_fCumulPos = LengthBefore(m_ulLoopStartPos);
      } else {
        m_fCumulPos = 0.0f;
      }
    } else if (m_pOutro != nullptr) {
      // The outro is still to come, so the position runs on into it.
      m_fCumulPos = SND_AddThemeLength(m_fCumulPos, length);
    } else {
      // Nothing follows the last entry, and this value makes IsPlaying answer false.
      m_fCumulPos = SND_C_THEME_POS_STOPPED;
    }
  } else if (ended != nullptr && ended == m_pOutro) {
    m_fCumulPos = SND_C_THEME_POS_STOPPED;
  } else {
    m_fCumulPos = SND_AddThemeLength(m_fCumulPos, length);
  }
}

bool CTheme::IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) const {
  // Answers for the theme's own resource only, not for those of its parts.
  return kind == SND_AtomicType_Resource && m_hTheme.GetObjectId() == id;
}
