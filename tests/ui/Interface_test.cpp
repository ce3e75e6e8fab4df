// Interface elements, playback, viewports and element lists.
#include "ui/Interface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Interface::CElementList;
using Interface::CListElement;
using Interface::CPlayback;
using Interface::CViewport;

// An element that records its destruction and its renders.
class Probe : public CListElement {
 public:
  explicit Probe(std::vector<uint32_t>* log = nullptr) : m_pLog(log) {}
  // The identifier is logged from the destructor, so a test can tell which elements went, and in
  // what order, after their pointers have become useless.
  ~Probe() override {
    if (m_pLog != nullptr) m_pLog->push_back(GetUniqueIdentifier());
  }
  // The viewport is copied only once the base class has accepted the render, so a refused call
  // changes neither last nor renders. What ends up in last is the viewport as the caller had
  // already transformed it.
  int32_t Render(CViewport* parent) override {
    if (CListElement::Render(parent) == 0) return 0;
    last = *parent;
    ++renders;
    return 1;
  }
  CViewport last;
  int renders = 0;

 private:
  std::vector<uint32_t>* m_pLog;
};

// Returns an element in the state that ticking needs, initialised first and then active. It is
// made with new because a list destroys an element when it removes it.
Probe* Live(std::vector<uint32_t>* log = nullptr) {
  auto* p = new Probe(log);
  p->Initialize();
  p->Activate();
  return p;
}

TEST(InterfaceViewport, ValidateClampsAndReports) {
  struct Case {
    CViewport in;
    float x, y, w, h;
    int32_t ok;
  };
  auto vp = [](float x, float y, float w, float h) {
    CViewport v;
    v.x = x, v.y = y, v.w = w, v.h = h;
    return v;
  };
  // The result is 0 as soon as one field had to be changed. A size has a lower bound of 0.01,
  // while 2.0 passes. An x of 1.0 becomes 0.99, yet a y of 0.999 is left as it is although it is
  // larger than that replacement value.
  const Case cases[] = {
      {vp(1.2f, -0.5f, 0.0f, -1.0f), 0.99f, 0.0f, 0.01f, 0.01f, 0},
      {vp(0.25f, 0.5f, 0.5f, 0.25f), 0.25f, 0.5f, 0.5f, 0.25f, 1},
      {vp(1.0f, 0.999f, 2.0f, 2.0f), 0.99f, 0.999f, 2.0f, 2.0f, 0},
  };
  for (const Case& c : cases) {
    CViewport v = c.in;
    EXPECT_EQ(v.Validate(), c.ok);
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, c.y);
    EXPECT_FLOAT_EQ(v.w, c.w);
    EXPECT_FLOAT_EQ(v.h, c.h);
  }
}

TEST(InterfaceViewport, TransformByParentPlacesInsideTheParent) {
  CViewport parent, child;
  parent.SetPosition(0.5f, 0.25f);
  parent.SetSize(0.5f, 0.5f);
  child.SetPosition(0.5f, 0.5f);
  child.SetSize(0.5f, 0.5f);
  // Without a parent the call is refused and the child keeps its numbers, so the transform below
  // still starts from 0.5.
  EXPECT_EQ(child.TransformByParent(nullptr), 0);
  EXPECT_FLOAT_EQ(child.x, 0.5f);
  // The child's position is scaled by the parent's size and then moved by the parent's position: x
  // = 0.5 + 0.5 * 0.5 = 0.75 and y = 0.25 + 0.5 * 0.5 = 0.5. Sizes are only multiplied: 0.5 * 0.5
  // = 0.25.
  EXPECT_EQ(child.TransformByParent(&parent), 1);
  EXPECT_FLOAT_EQ(child.x, 0.75f);
  EXPECT_FLOAT_EQ(child.y, 0.5f);
  EXPECT_FLOAT_EQ(child.w, 0.25f);
  EXPECT_FLOAT_EQ(child.h, 0.25f);
  CViewport copy;
  EXPECT_EQ(copy.Copy(nullptr), 0);
  EXPECT_FLOAT_EQ(copy.w, 1.0f);
}

TEST(InterfacePlayback, FrameInfoRefusesOutOfRange) {
  CPlayback p;
  EXPECT_EQ(p.FrameInfo_SetFramesPerSecond(0.0f), 0);
  EXPECT_EQ(p.FrameInfo_SetNumberOfFrames(0), 0);
  EXPECT_EQ(p.GetLastFrame(), 0) << "a playback of one frame ends at frame 0";
  EXPECT_EQ(p.FrameInfo_SetCurrentFrame(1), 0);
  ASSERT_EQ(p.FrameInfo_SetNumberOfFrames(10), 1);
  // With ten frames, 9 is the last valid index. Setting the frame this way does not mark it as
  // changed, unlike the cursor move below, whose mark is cleared by the read that passes 1.
  EXPECT_EQ(p.FrameInfo_SetCurrentFrame(9), 1);
  EXPECT_FALSE(p.m_CurrentFrame.IsChanged());
  EXPECT_EQ(p.SetTimeCursorByFrame(42), 1);
  EXPECT_EQ(p.m_CurrentFrame(1), 9) << "clamped to the last frame";
  EXPECT_FALSE(p.m_CurrentFrame.IsChanged()) << "read with clearing";
  EXPECT_EQ(p.SetSpeedByRatio(-1.0f), 0);
  EXPECT_EQ(p.Advance(0.0f), 0);
  EXPECT_EQ(p.Advance(1.5f), 1);
  EXPECT_FLOAT_EQ(p.m_fTimeCursor, 3.5f);
}

TEST(InterfacePlayback, LoopCountsAndOneFrameNeverLoops) {
  Probe owner;
  owner.Activate();
  CPlayback& p = *owner.GetPlayback();
  p.m_ulFlags |= CPlayback::kLooping | CPlayback::kPlaying;
  p.FrameInfo_SetNumberOfFrames(4);
  p.m_iLoopCount = 1;
  // Frame 3 is the last of four, so the next tick has to choose between wrapping and stopping.
  // With a count of 1 it wraps to frame 0 and uses up the loop; the second round starts with a
  // count of 0 and stays.
  p.FrameInfo_SetCurrentFrame(3);
  p.Tick(0.1f, 0.1f);
  EXPECT_EQ(p.m_iLoopCount, 0);
  EXPECT_EQ(p.m_CurrentFrame.Get(), 0);
  p.FrameInfo_SetCurrentFrame(3);
  p.Tick(0.1f, 0.1f);
  EXPECT_EQ(p.m_CurrentFrame.Get(), 3) << "no loop left: it stays on its last frame";
  EXPECT_EQ(p.DecrementLoopCount(), 0) << "no loop left";
  // A count of -1 stands for endless looping: the decrement reports that a loop is available but
  // leaves the count alone.
  p.m_iLoopCount = -1;
  EXPECT_EQ(p.DecrementLoopCount(), 1);
  EXPECT_EQ(p.m_iLoopCount, -1);

  // With a single frame, frame 0 is also the last one, so without a special case each tick would
  // use up a loop. The count must still be 3 after the tick.
  CPlayback single;
  single.SetOwner(&owner);
  single.m_ulFlags |= CPlayback::kLooping | CPlayback::kPlaying;
  single.m_iLoopCount = 3;
  single.Tick(0.1f, 0.1f);
  EXPECT_EQ(single.m_iLoopCount, 3);
}

TEST(InterfacePlayback, GamePauseResumesOnlyWhatItPaused) {
  Probe owner;
  owner.Activate();
  CPlayback& p = *owner.GetPlayback();
  EXPECT_EQ(p.ResumeByGame(), 0) << "not paused by the game";
  p.m_ulFlags |= CPlayback::kPlaying;
  // The engine's pause clears the playing state and leaves kPausedByGame behind. That flag tells
  // this pause from one made through Pause(), and the later resume depends on it.
  EXPECT_EQ(owner.SetEnginePause(1), 1);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_NE(p.m_ulFlags & CPlayback::kPausedByGame, 0u);
  EXPECT_EQ(owner.SetEnginePause(0), 1);
  EXPECT_TRUE(p.IsPlaying());
  // A playback stopped by other means is not resumed by the game.
  p.Pause();
  EXPECT_EQ(owner.SetEnginePause(0), 0);
  EXPECT_FALSE(p.IsPlaying());
  // An inactive owner cannot resume.
  owner.Deactivate();
  EXPECT_EQ(p.Resume(), 0);
}

TEST(InterfaceElement, StartsShownDisposableWithAFreshIdentifier) {
  Probe a, b;
  EXPECT_EQ(a.GetFlags(), CListElement::kShown | CListElement::kDisposable);
  EXPECT_NE(a.GetUniqueIdentifier(), 0u);
  // Identifiers come from a running counter, so this holds only while no other element is
  // constructed between a and b.
  EXPECT_EQ(b.GetUniqueIdentifier(), a.GetUniqueIdentifier() + 1);
  EXPECT_EQ(a.GetListIndex(), -1);
  EXPECT_EQ(a.SetElementType(4), 0);
  EXPECT_EQ(a.SetListIndex(-1), 0);
  // A release without a reference must not take the count below zero. At -1, the AddReference
  // further down would only bring it back to 0 and the element would still count as collectable.
  EXPECT_EQ(a.ReleaseReference(), 0);
  EXPECT_TRUE(a.CanGarbageCollect()) << "not initialised";
  a.Initialize();
  EXPECT_EQ(a.Initialize(), 0);
  EXPECT_TRUE(a.CanGarbageCollect());
  a.AddReference();
  EXPECT_FALSE(a.CanGarbageCollect());
  a.ReleaseReference();
  // The reference has been given back here, so persistence alone is what keeps the element from
  // being collected.
  a.MakePersistent();
  EXPECT_FALSE(a.CanGarbageCollect());
}

TEST(InterfaceElement, TicksOnlyWhenLiveWithRealTime) {
  Probe e;
  e.Initialize();
  EXPECT_EQ(e.Tick(0.1f, 0.1f), 0) << "inactive";
  e.Activate();
  // The first time step is still 0.1 here; a zero in the second one is enough to refuse the tick.
  EXPECT_EQ(e.Tick(0.1f, 0.0f), 0);
  EXPECT_EQ(e.Tick(0.1f, 0.1f), 1);
  e.Hide();
  EXPECT_EQ(e.Tick(0.1f, 0.1f), 0);
  EXPECT_EQ(e.Shutdown(), 1);
  EXPECT_FALSE(e.IsActive());
  EXPECT_EQ(e.Shutdown(), 0);
}

TEST(InterfaceList, AddRemoveKeepSlotsAndOrders) {
  std::vector<uint32_t> destroyed;
  CElementList list;
  Probe* a = Live(&destroyed);
  Probe* b = Live(&destroyed);
  Probe* c = Live(&destroyed);
  EXPECT_EQ(list.Add(nullptr), 0);
  for (Probe* p : {a, b, c}) ASSERT_EQ(list.Add(p), 1);
  // Adding an element that is already in the list succeeds without giving it a second slot, so the
  // count stays at 3.
  EXPECT_EQ(list.Add(a), 1);
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(c->GetRenderingSortOrder(), 2);
  EXPECT_EQ(list.Find(b->GetUniqueIdentifier()), b);
  EXPECT_EQ(list.Find(0u), nullptr);
  EXPECT_EQ(list.GetElement(3), nullptr);
  // The identifier is copied first because Remove destroys the element.
  const uint32_t bId = b->GetUniqueIdentifier();
  EXPECT_EQ(list.Remove(b), 1);
  EXPECT_EQ(destroyed, std::vector<uint32_t>{bId});
  EXPECT_EQ(list.GetElement(1), c) << "the last element fills the gap";
  EXPECT_EQ(c->GetListIndex(), 1);
  EXPECT_EQ(list.Find(static_cast<const CListElement*>(b)), -1);
}

TEST(InterfaceList, GrowsByDoubling) {
  CElementList list;
  for (int i = 0; i < 5; ++i) list.Add(Live());
  // Five elements do not fit into 4 slots, and doubling those gives 8.
  EXPECT_EQ(list.GetCapacity(), 8u);
  list.Flush();
  EXPECT_FALSE(list.HasStorage());
}

TEST(InterfaceList, TickCollectsUnreferencedDisposables) {
  std::vector<uint32_t> destroyed;
  CElementList list;
  Probe* gone = Live(&destroyed);
  Probe* kept = Live(&destroyed);
  Probe* held = Live(&destroyed);
  Probe* gone2 = Live(&destroyed);
  kept->MakePersistent();
  held->AddReference();
  // The order matters: gone2 goes in last so that it is the element moved into slot 0 when gone is
  // collected. The two in between survive for different reasons, one by persistence and one by its
  // reference.
  for (Probe* p : {gone, kept, held, gone2}) list.Add(p);
  const uint32_t ids[] = {gone->GetUniqueIdentifier(), gone2->GetUniqueIdentifier()};
  // The last element fills the freed first slot and the walk goes on past it: it goes on the next tick.
  EXPECT_EQ(list.Tick(0.1f, 0.1f), 1);
  EXPECT_EQ(destroyed, std::vector<uint32_t>{ids[0]});
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.GetElement(0), gone2);
  EXPECT_EQ(gone2->GetListIndex(), 0);
  EXPECT_EQ(list.Tick(0.1f, 0.1f), 1);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{ids[0], ids[1]}));
  ASSERT_EQ(list.GetCount(), 2u);
  // The cast picks the overload that takes an element and returns its slot, with -1 for an element
  // that is not in the list.
  EXPECT_NE(list.Find(static_cast<const CListElement*>(kept)), -1);
  EXPECT_NE(list.Find(static_cast<const CListElement*>(held)), -1);
  CElementList empty;
  EXPECT_EQ(empty.Tick(0.1f, 0.1f), 0);
}

TEST(InterfaceList, ClearKeepsOnlyWhatIsNotDisposable) {
  CElementList list;
  Probe* a = Live();
  Probe* b = Live();
  // Only the disposable bit is cleared; the element stays shown, initialised and active.
  b->SetFlags(b->GetFlags() & ~CListElement::kDisposable);
  list.Add(a);
  list.Add(b);
  list.Clear(0);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetElement(0), b);
  EXPECT_EQ(b->GetListIndex(), 0);
  // A nonzero argument also removes the elements that are not disposable.
  list.Clear(1);
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(InterfaceList, RenderSortsStablyAndTransformsTheViewport) {
  CElementList list;
  Probe* a = Live();
  Probe* b = Live();
  Probe* c = Live();
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // Adding an element gives it an order from its position, so the orders under test are set
  // afterwards.
  a->SetRenderingSortOrder(5);
  b->SetRenderingSortOrder(1);
  c->SetRenderingSortOrder(1);
  list.GetViewport()->SetSize(0.5f, 0.5f);
  CViewport parent;
  parent.SetPosition(0.5f, 0.0f);
  EXPECT_EQ(list.Render(&parent), 1);
  EXPECT_EQ(list.GetElement(0), b) << "equal orders keep their slots";
  EXPECT_EQ(list.GetElement(1), c);
  EXPECT_EQ(list.GetElement(2), a);
  EXPECT_EQ(a->GetListIndex(), 2);
  EXPECT_EQ(a->renders, 1);
  // The list's half-size viewport is placed inside the parent at x 0.5: the position becomes 0.5 +
  // 0 * 1 = 0.5 and the width 0.5 * 1 = 0.5. The elements receive this result, not the parent's
  // own viewport.
  EXPECT_FLOAT_EQ(a->last.x, 0.5f);
  EXPECT_FLOAT_EQ(a->last.w, 0.5f);
  EXPECT_EQ(list.Render2Texture(&parent), 1);
}

}  // namespace
