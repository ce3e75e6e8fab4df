// The segmenter factory's tidying of recorded moves: trimming quiet ends, shifting starts, and taking out
// moves in which no start is found.
#include <gtest/gtest.h>

#include "motion/classify/segmenterFactoryOps.h"
#include "tests/motion/classify/classifyTestSupport.h"

namespace {

class SegmenterFactoryTest : public classifytest::RuntimeTest {};

// Quiet samples at 1 g, then a move of the given length from moveAt, then quiet again.
lm::embeddedMotion* recorded(const char* name, uint32_t moveAt, uint32_t moveLength, uint32_t total) {
  auto* m = VeVeza::heapNew<lm::embeddedMotion>(name, 0);
  for (uint32_t i = 0; i < total; ++i) {
    const bool moving = i >= moveAt && i < moveAt + moveLength;
    m->graw.push_back(lm::motionElement(lmAccState{moving ? 2.5f : 0.0f, 0.0f, 1.0f}));
  }
  m->setRawMotionStart(0);
  m->setRawMotionEnd(total - 1);
  return m;
}

TEST_F(SegmenterFactoryTest, MeasureTrimsQuietEndsAndKeepsAStartThatAlreadyMoves) {
  const struct {
    uint32_t rawStart;
    uint32_t rawEnd;
    uint32_t start;
    uint32_t end;
    bool moved;
  } cases[] = {
      {2, 27, 10, 19, true},    // both quiet ends trimmed
      {10, 27, 10, 19, true},   // the first sample after the start already differs: the start stays
      {0, 29, 10, 19, true},    // fewer than six samples before the start: the scan starts at 0
      {10, 19, 10, 19, false},  // already tight
  };
  for (const auto& tc : cases) {
    lm::embeddedMotion* m = recorded("m", 10, 10, 30);
    m->setRawMotionStart(tc.rawStart);
    m->setRawMotionEnd(tc.rawEnd);
    uint32_t s = 0;
    uint32_t e = 0;
    EXPECT_EQ(lm::measureEmbeddedMotion(m, 0.3f, s, e, 0, 0), tc.moved) << tc.rawStart;
    EXPECT_EQ(s, tc.start) << tc.rawStart;
    EXPECT_EQ(e, tc.end) << tc.rawStart;
    VeVeza::heapDelete(m);
  }
}

TEST_F(SegmenterFactoryTest, MovesWithoutAStartAreTakenOutOfTheirSet) {
  lm::motionSet set(VeVeza::string("training"));
  lm::embeddedMotion* still1 = recorded("still1", 0, 0, 40);
  lm::embeddedMotion* move = recorded("move", 15, 12, 40);
  lm::embeddedMotion* still2 = recorded("still2", 0, 0, 40);
  set.push_back(still1);
  set.push_back(move);
  set.push_back(still2);
  VeVeza::consoleList<lm::motionSet*> sets{&set};
  VeVeza::consoleList<lm::motion*> removed;
  lm::segmenterFactory factory(0.4f);
  lm::alphaBetaSegmenter* seg = lm::newSegmenter(factory, sets, removed);
  ASSERT_NE(seg, nullptr);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0], still1);
  EXPECT_EQ(removed[1], still2);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], move);
  EXPECT_LE(move->getRawMotionStart(), 15u);
  EXPECT_EQ(still1->getRawMotionStart(), still1->getRawMotionEnd() - 1);
  VeVeza::heapDelete(seg);
  VeVeza::heapDelete(still1);
  VeVeza::heapDelete(move);
  VeVeza::heapDelete(still2);
}

}  // namespace
