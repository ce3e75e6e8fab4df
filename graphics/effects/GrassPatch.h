// Grass fields: the boxes, the binary box tree whose leaves are the field's square patches, the patch with
// its 17 x 17 samples (height, colour, size, normal) and 16 x 16 painted cells (flat height, density,
// allowed mesh slots), the tree builder, and the sprite: one point of a patch through which the blade
// builder reads ground height, density, colour, normal and mesh slot.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"

struct GRA_Box {
  MATH_tdst_Vector_ st_Min;
  MATH_tdst_Vector_ st_Max;
  int32_t l_Valid;  // 0: empty

  // Both corners at the origin, not valid.
  void Reset();
  void SetValid(int32_t valid) { l_Valid = valid; }
  MATH_tdst_Vector_ GetExtent() const;
  // Grows to contain the other box; an invalid other box changes nothing, a valid one is copied into an
  // invalid box.
  void Add(const GRA_Box& other);
  // Coarse: 1 when the centres are closer than half the diagonal plus the radius.
  int32_t IntersectsBoxSphereWithSphere(const MATH_tdst_Vector_& centre, float radius) const;
};

// A leaf has second = GRA_Cuw_Leaf and first = its patch; an inner node names its two children.
constexpr uint16_t GRA_Cuw_Leaf = 0xFFFF;
struct GRA_GrassNode {
  GRA_Box st_Box;
  uint16_t uw_First;
  uint16_t uw_Second;
  // An empty, invalid box; the links are left to be set.
  GRA_GrassNode();
};

constexpr int32_t GRA_Cl_SampleSide = 17;
constexpr int32_t GRA_Cl_CellSide = 16;
constexpr uint32_t GRA_Cul_NoCacheEntry = 0xFFFFFFFFu;
constexpr uint32_t GRA_Cul_NoStamp = 0xFFFFFFFFu;
// A tree's links are 16-bit with 0xFFFF for leaves: at most 65,535 nodes over 32,768 patches.
constexpr uint32_t GRA_Cul_MaxPatches = 32768;
constexpr uint32_t GRA_Cul_MaxNodes = 65535;

// Sample word: red bits 0-5, green 6-11, blue 12-17, size 18-23, ground height 24-31 (1/255 of the patch
// box's height). Normal word: x, y, z as signed bytes (component x 127) in bits 0-7, 8-15, 16-23.
struct GRA_GrassSample {
  uint32_t ul_Sample;
  uint32_t ul_Normal;

  // Each component times 127 truncated toward zero; bits 24-31 are kept.
  void SetNormal(const MATH_tdst_Vector_& normal);
  uint32_t Height() const { return ul_Sample >> 24; }
};

struct GRA_GrassPatch {
  GRA_Box st_Box;  // in the field's space
  uint32_t ul_Version;
  uint32_t ul_CacheIndex;        // entry in the field's patch cache, GRA_Cul_NoCacheEntry when none
  uint32_t ul_CountsStamp;       // patch version of the cached counts
  uint32_t ul_CountsGeneration;  // pattern generation of the cached counts
  uint32_t aul_Counts[4];        // blades per mesh slot at the first level
  // Byte 0 the flat ground height (0: the samples decide); byte 1 the density in its high nibble and the
  // allowed mesh slots in its low nibble. First index along x.
  uint8_t auc_Cells[GRA_Cl_CellSide][GRA_Cl_CellSide][2];
  GRA_GrassSample ast_Samples[GRA_Cl_SampleSide][GRA_Cl_SampleSide];  // first index along x

  // Invalid box, version 0, no cache entry, no stamps, zero cells, every sample at channels 32, height 0,
  // normal (0, 0, 127).
  GRA_GrassPatch();
};

struct GRA_GrassTree {
  float f_SizeX, f_SizeY, f_SizeZ;  // copied from the field; nothing reads them
  std::vector<GRA_GrassPatch> patches;
  MATH_tdst_Vector_ st_Anchor;       // from the record; nothing reads it
  std::vector<GRA_GrassNode> nodes;  // node 0 the root, in pre-order

  GRA_GrassTree();
  // With a source, its patches and nodes are copied (the sizes are the caller's).
  explicit GRA_GrassTree(const GRA_GrassTree* source);
  GRA_GrassTree& operator=(const GRA_GrassTree& other) = default;
  GRA_GrassTree(const GRA_GrassTree&) = delete;

  // Drops the patches whose box is not valid and rebuilds the nodes over the others: split on the axis
  // of greatest extent at the median of the box centres. Host: more than 32,768 valid patches cannot be
  // linked; such a tree is left without nodes (it draws nothing) and the fault is reported.
  void Build();
};

// The builder's state: the tree being built and the axis being sorted on. Not reentrant.
extern GRA_GrassTree* g_GRA_CurrentTree;
extern int32_t sg_GRASort_SortAxis;
void BuildNodeRecursively(GRA_GrassNode* node, uint32_t count, uint32_t* indices);
// 1 when a's box centre on the sort axis is greater than b's, -1 when smaller, 0 when equal.
int32_t SortLeaves(const uint32_t* a, const uint32_t* b);

// One point (u, v) in [0, 1] of a patch and its cell.
struct GRA_GrassSprite {
  int32_t l_CellX;
  int32_t l_CellY;
  const GRA_GrassPatch* pst_Patch;
  float f_U, f_V;
  float f_FracU, f_FracV;

  GRA_GrassSprite(const GRA_GrassPatch* patch, float u, float v);
  // 0..255: the cell's flat height, else the samples over the cell's two triangles.
  uint32_t GetHeight() const;
  // The density nibble times 17.
  uint32_t GetDensity() const;
  // The four 6-bit channels interpolated bilinearly (along v, then u), as bytes.
  void GetColors(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* size) const;
  // The corner normals interpolated bilinearly and normalised.
  void GetNormal(float* x, float* y, float* z) const;
  // The mesh slot that grows at r in [0, 1) among the cell's allowed slots weighted by p; 255 for none.
  uint32_t GetVariety(float r, const float* p) const;
};
