// Interactive music themes: the theme resource's words, and one playing instance of a theme. A theme
// is an ordered table of parts (samples or multitracks) with repeat rules, a loop-back point, an
// optional outro and the fades of a theme change. CTheme expands the table into the concrete sequence
// of parts to play and keeps the theme's play position; the theme channels walk these sequences.
//
// The resource is the loader's image: the head words at their file offsets (28 loop start, 32 passes,
// 36 length, 44 part count, 48 outro offset, 52 fade-in, 60 fade-out, 64 fade type, 68 fade out at
// once, 72 notify, 76 notify value, 80 track mask, 84 transition type), the part table at the list
// offset, 20-byte records whose first word the loader replaced by the part's reference.
#pragma once

#include <cstdint>

#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndCList.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

namespace ThemeRes {

constexpr uint32_t kTransitionSynchronised = 3;

struct PartRecord {
  _tduRefRes ref;
  uint32_t repeat;
  uint32_t endOfBlock;
  uint32_t count;
};

uint32_t LoopStart(const _tdstBlockResourceMem* res);
uint32_t Passes(const _tdstBlockResourceMem* res);
float Length(const _tdstBlockResourceMem* res);
uint32_t PartCount(const _tdstBlockResourceMem* res);
PartRecord Part(const _tdstBlockResourceMem* res, uint32_t index);
// The outro's reference; the null reference when the theme has none.
_tduRefRes Outro(const _tdstBlockResourceMem* res);
int32_t FadeInDuration(const _tdstBlockResourceMem* res);
int32_t FadeOutDuration(const _tdstBlockResourceMem* res);
_SND_tdeFadeType FadeType(const _tdstBlockResourceMem* res);
uint32_t FadeOutAtOnce(const _tdstBlockResourceMem* res);
uint32_t Notify(const _tdstBlockResourceMem* res);
uint32_t NotifyValue(const _tdstBlockResourceMem* res);
uint32_t TrackMask(const _tdstBlockResourceMem* res);
uint32_t TransitionType(const _tdstBlockResourceMem* res);

}  // namespace ThemeRes

// One entry of a theme's expanded sequence: the part's resource (not counted) and its part number in
// the table (-1 for the outro).
class CThemePart {
 public:
  CThemePart(_tduRefRes ref, int32_t number) : m_hRef(ref), m_lPartNumber(number) {}
  _tduRefRes GetRefRes() const { return m_hRef; }
  int32_t GetPartNumber() const { return m_lPartNumber; }

 private:
  _tduRefRes m_hRef;
  int32_t m_lPartNumber;
};

// The most entries a theme's expanded sequence holds; a table that expands further is cut there.
constexpr uint32_t kMaxThemeEntries = 4096;
constexpr float SND_C_THEME_POS_UNKNOWN = -1.0f;
constexpr float SND_C_THEME_POS_STOPPED = -2.0f;

class CTheme {
 public:
  // Expands the theme's table; holds a counted reference on the theme while it lives. A part that
  // cannot be allocated is left out, as a missing one is.
  explicit CTheme(_tduRefRes theme);
  ~CTheme();
  CTheme(const CTheme&) = delete;
  CTheme& operator=(const CTheme&) = delete;

  CThemePart* GetFirstPart() const;
  // The entry after `part`; after the last, none for a theme of counted passes, else the loop start.
  CThemePart* GetNextPart(CThemePart* part) const;
  uint32_t GetNbPart() const { return m_lstParts.GetCount(); }
  // The entry `index` steps from the first (an index beyond the sequence counts from 0), and in
  // `position` the lengths of the entries before it (-1.0 once one is unknown).
  CThemePart* GetPartFromIdx(uint32_t index, float& position) const;
  CThemePart* GetOuttroPart() const { return m_pOutro; }
  uint32_t GetTransitionType() const;
  _tduRefRes GetThemeRefRes() const { return m_hTheme; }
  // The list position where an endless theme resumes after its last entry: that of the first entry
  // laid out from the loop-start record or after it (the part count when there is none).
  uint32_t GetLoopStartPosition() const { return m_ulLoopStartPos; }

  uint32_t GetStartingPartIdx() const { return m_ulStartingPartIdx; }
  void SetStartingPartIdx(uint32_t index) { m_ulStartingPartIdx = index; }
  uint32_t GetNbPlayedPart() const { return m_ulNbPlayedParts; }
  void SetNbPlayedPart(uint32_t n) { m_ulNbPlayedParts = n < GetNbPart() ? n : 0; }
  float GetPos() const { return m_fCumulPos; }
  void SetCumulPos(float position) { m_fCumulPos = position; }
  bool IsPlaying() const { return m_fCumulPos != SND_C_THEME_POS_STOPPED; }
  void SetPlaying(int32_t playing) { m_ulPlaying = static_cast<uint32_t>(playing); }
  uint32_t GetPlaying() const { return m_ulPlaying; }
  void Stop() {
    m_ulPlaying = 0;
    m_fCumulPos = SND_C_THEME_POS_STOPPED;
  }
  void SetPartOuttroToPlayed() { m_ulOutroPlayed = 1; }
  bool IsOuttroPlayed() const { return m_ulOutroPlayed != 0; }
  uint32_t GetWrapCount() const { return m_ulWrapCount; }

  // The bookkeeping when `ended` has given way to the next entry (the channel that plays the theme
  // reports the transition's wave markers first).
  void EffectiveTransition(CThemePart* ended);
  bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) const;
  // Whether the sequence holds the part (the outro included).
  bool HoldsPart(const CThemePart* part) const;

 private:
  bool Append(_tduRefRes ref, int32_t number);
  uint32_t Passes() const;
  // The sum of the lengths of the first `count` entries, -1.0 when one is unknown.
  float LengthBefore(uint32_t count) const;

  _tduRefRes m_hTheme;
  CThemePart* m_pOutro = nullptr;
  sndCList<CThemePart*> m_lstParts;
  float m_fCumulPos = 0.0f;
  uint32_t m_ulOutroPlayed = 0;
  uint32_t m_ulPlaying = 0;
  uint32_t m_ulNbPlayedParts = 0;
  uint32_t m_ulWrapCount = 0;
  uint32_t m_ulStartingPartIdx = SND_C_THEME_NO_STARTING_PART;
  uint32_t m_ulLoopStartPos = 0;
};

// Adds a length to a theme position: an unknown length (-1.0) makes the position unknown.
float SND_AddThemeLength(float position, float length);
