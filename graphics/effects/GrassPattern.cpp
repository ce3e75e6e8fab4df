// Grass fields: the pattern's levels of detail and its seeded generation.
#include "graphics/effects/GrassPattern.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/blockinglock.h"
#include "framework/random.h"

GRA_PatternOptions::GRA_PatternOptions()
    : ul_Seed(1), f_PositionJitter(0.8f), f_WidthVariation(0.5f), f_HeightVariation(0.5f), ul_LevelCount(0) {
  for (GRA_PatternLevelOption& l : ast_Levels) l = {100.0f, 200};
}

void GRA_GrassPattern::UpdateLOD(GRA_PatternOptions* o) {
  const uint32_t n = std::min(o->ul_LevelCount, GRA_Cul_MaxLevels);
  levels.resize(n, GRA_PatternLOD{0, 0.0f});
  for (uint32_t i = 0; i < n; ++i) {
    GRA_PatternLevelOption& l = o->ast_Levels[i];
    if (i > 0) {
      const GRA_PatternLevelOption& prev = o->ast_Levels[i - 1];
      if (l.ul_Count > prev.ul_Count) l.ul_Count = prev.ul_Count;
      if (l.f_Distance < prev.f_Distance + 1.0f) l.f_Distance = prev.f_Distance + 1.0f;
    }
    // The last level's distance as it stands at this step (it is made consistent last).
    levels[i].ul_Count = l.ul_Count;
    levels[i].f_DistanceRatio = l.f_Distance / o->ast_Levels[n - 1].f_Distance;
  }
}

int32_t CompareElementLOD(const GRA_PatternElement* a, const GRA_PatternElement* b) {
  return a->l_Level - b->l_Level;
}

void GRA_GrassPattern::Generate(GRA_PatternOptions* o) {
  const uint32_t n = o->ast_Levels[0].ul_Count;
  UpdateLOD(o);
  elements.resize(n, GRA_PatternElement{});
  // The framework's locked subtractive generator: it takes its own lock on every draw.
  Quor::RandomBase<Quor::BlockingLock> random(o->ul_Seed);
  std::vector<int32_t> index(n);
  if (n > 0) {
    const float step = std::sqrt(1.0f / static_cast<float>(n));
    float gx = step / 2.0f, gy = step / 2.0f;
    const float jitter = o->f_PositionJitter, h = o->f_HeightVariation, w = o->f_WidthVariation;
    // A NaN (from a damaged jitter) gives 0: every position stays on the patch.
    auto clamp01 = [](float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; };
    for (uint32_t i = 0; i < n; ++i) {
      index[i] = static_cast<int32_t>(i);
      GRA_PatternElement& e = elements[i];
      e.f_Variety = random.Rand();
      e.ul_Variant = static_cast<uint32_t>(random.RandS32()) % GRA_Cul_Variants;
      e.f_X = clamp01(gx + step * jitter * (2.0f * random.Rand() - 1.0f));
      e.f_Y = clamp01(gy + step * jitter * (2.0f * random.Rand() - 1.0f));
      e.f_HeightFactor = 1.0f - h / 2.0f + h * random.Rand();
      e.f_WidthFactor = 1.0f - w / 2.0f + w * random.Rand();
      e.f_Angle = (random.Rand() * 2.0f) * 3.1415927f;
      e.f_Sine = std::sin(e.f_Angle);
      e.f_NegCosine = -std::cos(e.f_Angle);
      e.uc_DensityThreshold = static_cast<uint8_t>(static_cast<uint32_t>(random.RandS32()) % 255u);
      gx += step;
      if (gx >= 1.0f) {
        gy += step;
        gx = step / 2.0f;
      }
    }
    for (size_t l = 0; l < levels.size(); ++l) {
      const uint32_t next = l + 1 < levels.size() ? levels[l + 1].ul_Count : 0;
      const uint32_t k = levels[l].ul_Count - next;
      for (uint32_t m = 0; m < k; ++m) {
        uint32_t j;
        do {
          j = static_cast<uint32_t>(random.RandS32()) % n;
        } while (index[j] < 0);
        index[j] = -1;
        elements[j].l_Level = static_cast<int32_t>(l);
      }
    }
    // Stable, so that elements of one level keep their generation order on every run.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GRA_PatternElement& a, const GRA_PatternElement& b) {
                       return CompareElementLOD(&a, &b) < 0;
                     });
  }
  ++ul_Generation;
}
