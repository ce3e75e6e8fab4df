// Grass patterns: the level update's repairs, the populations of the levels, and what the seed fixes.
#include "graphics/effects/GrassPattern.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace {

// Turns short lists of distance and count pairs into pattern options and checks what the pattern
// object makes of them. Levels writes the pairs in order from entry 0 and leaves the other fields
// as the constructor set them, so a test changes just the fields it is about. UpdateLOD works out
// the levels alone, while Generate also fills the elements. Both take the options by pointer, and
// UpdateLOD may rewrite them.
GRA_PatternOptions Levels(std::initializer_list<GRA_PatternLevelOption> levels) {
  GRA_PatternOptions o;
  o.ul_LevelCount = 0;
  for (const GRA_PatternLevelOption& l : levels) o.ast_Levels[o.ul_LevelCount++] = l;
  return o;
}

TEST(GrassPattern, DefaultSevenLevelsGiveTheirPopulations) {
  GRA_PatternOptions o = Levels({{20, 120}, {40, 60}, {60, 30}, {80, 15}, {100, 7}, {120, 3}, {140, 1}});
  GRA_GrassPattern p;
  p.Generate(&o);
  ASSERT_EQ(p.elements.size(), 120u);
  std::map<int32_t, int> population;
  int32_t previous = 0;
  for (const GRA_PatternElement& e : p.elements) {
    ++population[e.l_Level];
    EXPECT_GE(e.l_Level, previous) << "elements are in increasing level";
    previous = e.l_Level;
  }
  // The counts are cumulative: a level's own population is its count less the next level's, and
  // the last keeps its whole count. Here 120 - 60 = 60, 60 - 30 = 30, 30 - 15 = 15, 15 - 7 = 8, 7
  // - 3 = 4, 3 - 1 = 2, then 1, which add up to the first count, 120.
  const std::map<int32_t, int> expected = {{0, 60}, {1, 30}, {2, 15}, {3, 8}, {4, 4}, {5, 2}, {6, 1}};
  EXPECT_EQ(population, expected);
  ASSERT_EQ(p.levels.size(), 7u);
  EXPECT_EQ(p.levels[6].ul_Count, 1u);
  EXPECT_FLOAT_EQ(p.levels[0].f_DistanceRatio, 20.0f / 140.0f);
  EXPECT_EQ(p.ul_Generation, 1u);
}

TEST(GrassPattern, LevelUpdateRepairsTheOptionsInPlace) {
  struct Case {
    GRA_PatternOptions options;
    GRA_PatternLevelOption second;
  };
  // A count may not exceed the one before it, so 80 after 50 becomes 50. A distance must be
  // greater than the one before it, so 30 or 10 after 30 becomes 31. The third case needs both
  // repairs.
  Case cases[] = {
      {Levels({{20, 50}, {40, 80}}), {40, 50}},
      {Levels({{30, 50}, {30, 10}}), {31, 10}},
      {Levels({{30, 50}, {10, 90}}), {31, 50}},
  };
  for (Case& c : cases) {
    GRA_GrassPattern p;
    p.UpdateLOD(&c.options);
    EXPECT_EQ(c.options.ast_Levels[1].f_Distance, c.second.f_Distance);
    EXPECT_EQ(c.options.ast_Levels[1].ul_Count, c.second.ul_Count);
    ASSERT_EQ(p.levels.size(), 2u);
    EXPECT_EQ(p.levels[1].ul_Count, c.second.ul_Count);
  }
}

// Field by field: the padding after the density byte holds whatever the copy left there.
bool SameElements(const std::vector<GRA_PatternElement>& a, const std::vector<GRA_PatternElement>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const GRA_PatternElement& x = a[i];
    const GRA_PatternElement& y = b[i];
    const auto fields = [](const GRA_PatternElement& e) {
      return std::make_tuple(e.uc_DensityThreshold, e.ul_Variant, e.l_Level, e.f_Sine, e.f_Angle, e.f_NegCosine,
                             e.f_HeightFactor, e.f_WidthFactor, e.f_X, e.f_Y, e.f_Variety);
    };
    if (fields(x) != fields(y)) return false;
  }
  return true;
}

TEST(GrassPattern, SameOptionsGiveTheSameElements) {
  GRA_PatternOptions a = Levels({{10, 40}, {20, 10}});
  a.ul_Seed = 77;
  GRA_PatternOptions b = a;
  GRA_GrassPattern pa, pb;
  pa.Generate(&a);
  pb.Generate(&b);
  ASSERT_EQ(pa.elements.size(), pb.elements.size());
  EXPECT_TRUE(SameElements(pa.elements, pb.elements));
  b.ul_Seed = 78;
  pb.Generate(&b);
  EXPECT_FALSE(SameElements(pa.elements, pb.elements));
}

TEST(GrassPattern, ElementsStayInsideTheirRanges) {
  GRA_PatternOptions o = Levels({{10, 300}});
  // A jitter this large would carry positions far out of the unit square if they were not held to
  // 0 to 1.
  o.f_PositionJitter = 5.0f;
  // A variation is the full width of a range centred on 1: 0.4 gives 0.8 to 1.2, and 1.0 gives 0.5
  // to 1.5.
  o.f_HeightVariation = 0.4f;
  o.f_WidthVariation = 1.0f;
  GRA_GrassPattern p;
  p.Generate(&o);
  for (const GRA_PatternElement& e : p.elements) {
    EXPECT_GE(e.f_X, 0.0f);
    EXPECT_LE(e.f_X, 1.0f);
    EXPECT_GE(e.f_Y, 0.0f);
    EXPECT_LE(e.f_Y, 1.0f);
    EXPECT_LT(e.ul_Variant, 9u);
    EXPECT_LT(e.uc_DensityThreshold, 255);
    EXPECT_GE(e.f_HeightFactor, 0.8f);
    EXPECT_LE(e.f_HeightFactor, 1.2f);
    EXPECT_GE(e.f_WidthFactor, 0.5f);
    EXPECT_LE(e.f_WidthFactor, 1.5f);
    EXPECT_GE(e.f_Angle, 0.0f);
    EXPECT_LE(e.f_Angle, 2.0f * 3.1415927f);
  }
}

TEST(GrassPattern, EmptyFirstLevelAndNoLevels) {
  GRA_PatternOptions empty = Levels({{10, 0}, {20, 0}});
  GRA_GrassPattern p;
  p.Generate(&empty);
  EXPECT_TRUE(p.elements.empty());
  // No level in use: as many elements as the first entry's count (the constructor's 200), none given a
  // level; kept elements keep theirs and new ones have level 0.
  GRA_PatternOptions none;
  GRA_GrassPattern q;
  GRA_PatternOptions two = Levels({{10, 4}, {20, 2}});
  // Leaves four elements with levels 0, 0, 1, 1 for the next call to keep.
  q.Generate(&two);
  q.Generate(&none);
  ASSERT_EQ(q.elements.size(), 200u);
  EXPECT_TRUE(q.levels.empty());
  int ones = 0;
  // Any level other than 0 or 1 adds 100, so a stray one cannot pass as the expected sum of 2.
  for (const GRA_PatternElement& e : q.elements) ones += e.l_Level == 1 ? 1 : (e.l_Level == 0 ? 0 : 100);
  EXPECT_EQ(ones, 2) << "the two level-1 elements of the first generation keep their level";
  EXPECT_EQ(q.ul_Generation, 2u);
}

}  // namespace
