// Grass fields: the options of a field's blade pattern and the pattern itself, a list of elements over
// the unit square generated from a seed (the same on every patch and every run, unless the seed is 0),
// each with a rotation, size factors, a variant, a density threshold and a level of detail. An element is
// drawn at every level up to its own, so level i draws exactly the count the options give it.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t GRA_Cul_MaxLevels = 8;
constexpr uint32_t GRA_Cul_Variants = 9;

struct GRA_PatternLevelOption {
  float f_Distance;   // used up to this camera distance
  uint32_t ul_Count;  // elements drawn at this level
};

struct GRA_PatternOptions {
  uint32_t ul_Seed;
  float f_PositionJitter;  // fraction of the grid step an element may move off its grid point
  float f_WidthVariation;
  float f_HeightVariation;
  uint32_t ul_LevelCount;  // at most GRA_Cul_MaxLevels
  GRA_PatternLevelOption ast_Levels[GRA_Cul_MaxLevels];

  // Seed 1, jitter 0.8, variations 0.5, no level in use, every level (100, 200).
  GRA_PatternOptions();
};

struct GRA_PatternElement {
  uint8_t uc_DensityThreshold;  // drawn where the cell density is not 0 and at least this
  uint32_t ul_Variant;          // 0 to 8
  int32_t l_Level;              // drawn at levels 0 to this
  float f_Sine;                 // nothing reads it
  float f_Angle;                // about the vertical axis, 0 to 2 pi
  float f_NegCosine;            // nothing reads it
  float f_HeightFactor;
  float f_WidthFactor;
  float f_X, f_Y;   // across the patch, 0 to 1
  float f_Variety;  // picks the mesh slot
};

struct GRA_PatternLOD {
  uint32_t ul_Count;
  float f_DistanceRatio;  // the level's distance over the last level's
};

struct GRA_GrassPattern {
  std::vector<GRA_PatternElement> elements;  // in increasing level
  std::vector<GRA_PatternLOD> levels;
  uint32_t ul_Generation;  // incremented by every generation; cached counts compare it

  GRA_GrassPattern() : ul_Generation(0) {}
  GRA_GrassPattern& operator=(const GRA_GrassPattern&) = default;

  // Makes the options' levels non-increasing in count and increasing in distance (in place) and copies
  // them into the pattern's levels.
  void UpdateLOD(GRA_PatternOptions* options);
  // Rebuilds the elements from the options' seed and levels; increments the generation.
  void Generate(GRA_PatternOptions* options);
};

// a's level minus b's.
int32_t CompareElementLOD(const GRA_PatternElement* a, const GRA_PatternElement* b);
