// Interface elements: every clip, clip layer and Flash movie is a reference-counted, activatable,
// showable element with a normalised rectangle, a playback state, a rendering sort order and a unique
// identifier by which the scripts name it. Element lists tick, pause, render and garbage-collect them.
// Every operation answers 1 when done and 0 (null, -1) when refused, changing nothing then.
#pragma once

#include <cstdint>

#include "ui/IString.h"

namespace Interface {

class CListElement;

// A rectangle in normalised screen units: the whole screen is (0, 0, 1, 1).
class CViewport {
 public:
  CViewport() { Reset(); }
  void Reset() {
    x = 0.0f;
    y = 0.0f;
    w = 1.0f;
    h = 1.0f;
  }
  // With null the viewport is reset and 0 returned.
  int32_t Copy(const CViewport* other);
  int32_t SetPosition(float px, float py);
  int32_t SetSize(float pw, float ph);
  // Multiplies width and height.
  int32_t Scale(float sx, float sy);
  // Places this rectangle inside the parent's; a null parent changes nothing and returns 0.
  int32_t TransformByParent(const CViewport* parent);
  // Sizes of 0 or less become 0.01, positions of 1 or more 0.99, negative positions 0; 1 when nothing
  // had to change.
  int32_t Validate();

  float x, y, w, h;
};

// A value with a changed flag.
template <class T>
class CDirty {
 public:
  T operator()(int32_t bClear) {
    if (bClear != 0) ul_Changed = 0;
    return m_Value;
  }
  void Set(T value, bool changed) {
    m_Value = value;
    ul_Changed = changed ? 1u : 0u;
  }
  bool IsChanged() const { return ul_Changed != 0; }
  void ClearChanged() { ul_Changed = 0; }
  T Get() const { return m_Value; }
  uint32_t ul_Changed = 0;
  T m_Value{};
};

// The playback state of an element: its frame information and how it plays.
class CPlayback {
 public:
  static constexpr uint32_t kPlaying = 1u << 31;
  static constexpr uint32_t kLooping = 1u << 30;
  static constexpr uint32_t kGameTime = 1u << 29;        // advances with game time (clear: real time)
  static constexpr uint32_t kFollowObject = 1u << 28;    // speed follows the attached game object
  static constexpr uint32_t kInputLock = 1u << 27;       // pausing releases the engine's input lock bit
  static constexpr uint32_t kPausedByGame = 1u << 26;
  // The input lock bit that a pause with kInputLock releases.
  static constexpr uint32_t kInputLockBit = 0x4;

  int32_t SetOwner(CListElement* owner);
  CListElement* GetOwner() const { return m_pOwner; }
  int32_t FrameInfo_SetFramesPerSecond(float fps);
  int32_t FrameInfo_SetNumberOfFrames(int32_t count);
  int32_t FrameInfo_SetCurrentFrame(int32_t frame);
  int32_t GetLastFrame() const { return m_iNumberOfFrames >= 2 ? m_iNumberOfFrames - 1 : 0; }
  float GetSingleFrameTimeInSeconds() const { return m_fFramesPerSecond > 0.0f ? 1.0f / m_fFramesPerSecond : 0.0f; }
  int32_t SetTimeCursorByFrame(int32_t frame);
  int32_t SetSpeedByRatio(float ratio);
  int32_t Advance(float seconds);
  bool CanLoop() const { return (m_ulFlags & kLooping) != 0 && (m_iLoopCount == -1 || m_iLoopCount > 0); }
  int32_t DecrementLoopCount();
  int32_t Pause();
  int32_t PauseByGame();
  int32_t Resume();
  int32_t ResumeByGame();
  int32_t Restart();
  int32_t CopyFrameInfoTo(CPlayback* other) const;
  int32_t CopyPlayInfoTo(CPlayback* other) const;
  int32_t Tick(float fGameDT, float fRealDT);
  bool HasReachedEnd() const { return m_CurrentFrame.Get() >= GetLastFrame(); }
  bool IsPlaying() const { return (m_ulFlags & kPlaying) != 0; }

  float m_fSpeedRatio = 1.0f;
  float m_fFramesPerSecond = 60.0f;
  CDirty<int32_t> m_CurrentFrame;
  int32_t m_iNumberOfFrames = 1;
  uint32_t m_ulFlags = kGameTime | kFollowObject;
  float m_fTimeCursor = 5.0f;
  uint32_t m_ulPlayWord = 0x201;  // copied with the play information, not interpreted here
  int32_t m_iLoopCount = -1;      // -1 endless

 private:
  CListElement* m_pOwner = nullptr;
};

// The base of every element of the interface.
class CListElement {
 public:
  static constexpr uint32_t kInitialised = 1u << 31;
  static constexpr uint32_t kActive = 1u << 30;
  static constexpr uint32_t kShown = 1u << 29;
  static constexpr uint32_t kPersistent = 1u << 28;
  static constexpr uint32_t kDisposable = 1u << 27;
  static constexpr uint32_t kGlobalPause = 1u << 26;  // stopped while the manager's pause word is set

  enum eElementType : uint32_t { eType_None = 0, eType_FlashMovie = 1, eType_Clip = 2, eType_ClipLayer = 3 };

  CListElement();
  CListElement(const CListElement&) = delete;
  CListElement& operator=(const CListElement&) = delete;

  virtual bool CanGarbageCollect();
  virtual int32_t Initialize();
  virtual int32_t Shutdown();
  virtual int32_t Tick(float fGameDT, float fRealDT);
  virtual int32_t Render(CViewport* pParent);
  virtual int32_t Render2Texture(CViewport* pParent);
  virtual ~CListElement();
  virtual int32_t AddReference();
  virtual int32_t ReleaseReference();
  virtual int32_t Activate();
  virtual int32_t Deactivate();
  virtual int32_t Show();
  virtual int32_t Hide();
  virtual int32_t SetEnginePause(int32_t bPause);

  void MakePersistent() { m_ulFlags |= kPersistent; }
  int32_t SetElementType(uint32_t type);
  int32_t SetListIndex(int32_t index);
  void SetRenderingSortOrder(int32_t order) { m_iRenderingSortOrder = order; }

  uint32_t GetUniqueIdentifier() const { return m_ulUniqueIdentifier; }
  CViewport* GetViewport() { return &m_Viewport; }
  CPlayback* GetPlayback() { return &m_Playback; }
  CIString& GetText() { return m_Text; }
  uint32_t GetFlags() const { return m_ulFlags; }
  void SetFlags(uint32_t flags) { m_ulFlags = flags; }
  uint32_t GetElementType() const { return m_ulElementType; }
  int32_t GetListIndex() const { return m_iListIndex; }
  int32_t GetReferenceCount() const { return m_iReferenceCount; }
  int32_t GetRenderingSortOrder() const { return m_iRenderingSortOrder; }
  bool IsInitialized() const { return (m_ulFlags & kInitialised) != 0; }
  bool IsActive() const { return (m_ulFlags & kActive) != 0; }
  bool IsShown() const { return (m_ulFlags & kShown) != 0; }
  // Initialised, active and shown: the test of Render.
  bool IsDrawable() const { return IsInitialized() && IsActive() && IsShown(); }

  // The element a list removes: -1 in no list.
  void ForgetListIndex() { m_iListIndex = -1; }

 protected:
  uint32_t m_ulFlags;
  uint32_t m_ulElementType = eType_None;
  int32_t m_iListIndex = -1;
  int32_t m_iReferenceCount = 0;
  int32_t m_iRenderingSortOrder = 0;
  CIString m_Text;
  CViewport m_Viewport;
  CPlayback m_Playback;
  uint32_t m_ulUniqueIdentifier;
};

// Identifiers are counted for the whole run and never 0.
extern uint32_t g_ulUniqueIdentifier;

// A growable array of elements; a slot may hold null.
class CElementList {
 public:
  CElementList() = default;
  CElementList(const CElementList&) = delete;
  CElementList& operator=(const CElementList&) = delete;
  ~CElementList() { Flush(); }

  int32_t Add(CListElement* element);
  // Shuts the element down, destroys it and moves the last element into its slot.
  int32_t Remove(CListElement* element);
  int32_t Find(const CListElement* element) const;
  CListElement* Find(uint32_t uniqueIdentifier) const;
  CListElement* GetElement(uint32_t slot) const { return slot < m_uiCount ? m_ppItems[slot] : nullptr; }
  // Destroys every element (bAll) or only the disposable ones; the others are packed at the front.
  int32_t Clear(int32_t bAll);
  void Flush();
  int32_t Resize(uint32_t slots);
  int32_t Tick(float fGameDT, float fRealDT);
  int32_t GarbageCollect();
  int32_t SetEnginePause(int32_t bPause);
  int32_t SortByRenderingOrder();
  int32_t Render(CViewport* pParent);
  int32_t Render2Texture(CViewport* pParent);

  uint32_t GetCount() const { return m_uiCount; }
  uint32_t GetCapacity() const { return m_uiCapacity; }
  bool HasStorage() const { return m_ppItems != nullptr; }
  CViewport* GetViewport() { return &m_Viewport; }

 private:
  static void Destroy(CListElement* element);
  CListElement** m_ppItems = nullptr;
  uint32_t m_uiCount = 0;
  uint32_t m_uiCapacity = 0;
  CViewport m_Viewport;
};

}  // namespace Interface
