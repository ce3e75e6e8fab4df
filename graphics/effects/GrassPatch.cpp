// Grass fields: boxes, the patch tree and its builder, patches and their samples, and the sprite queries.
#include "graphics/effects/GrassPatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/os/os.h"

// Builds a binary box tree over a field's square patches and answers point queries on a patch's
// painted cells and sample grid. Build drops invalid patches, then splits the rest recursively; it
// passes the tree and sort axis to the comparison through two globals, so only one build can run
// at a time. Nodes refer to patches and to each other by 16-bit index, which limits the tree's
// size. A sprite turns a (u, v) point into a cell and a fraction once, and its queries then read
// the patch through a pointer, so the patch must outlive it.
GRA_GrassTree* g_GRA_CurrentTree = nullptr;
int32_t sg_GRASort_SortAxis = 0;

namespace {

float Axis(const MATH_tdst_Vector_& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
// NaN gives 0, as a cell does for a NaN position.
float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

}  // namespace

// ---- Boxes ---------------------------------------------------------------------------------------

void GRA_Box::Reset() {
  // The zero corners are placeholders, not an extent, so code that grows a box has to test l_Valid
  // first.
  st_Min = {0.0f, 0.0f, 0.0f};
  st_Max = {0.0f, 0.0f, 0.0f};
  l_Valid = 0;
}

MATH_tdst_Vector_ GRA_Box::GetExtent() const {
  return {st_Max.x - st_Min.x, st_Max.y - st_Min.y, st_Max.z - st_Min.z};
}

void GRA_Box::Add(const GRA_Box& other) {
  if (other.l_Valid == 0) return;
  // Without this copy the placeholder origin would enter the union: adding a box spanning 5 to 8
  // to a reset one must give 5 to 8, not 0 to 8.
  if (l_Valid == 0) {
    st_Min = other.st_Min;
    st_Max = other.st_Max;
    l_Valid = 1;
    return;
  }
  st_Min = {std::min(st_Min.x, other.st_Min.x), std::min(st_Min.y, other.st_Min.y),
            std::min(st_Min.z, other.st_Min.z)};
  st_Max = {std::max(st_Max.x, other.st_Max.x), std::max(st_Max.y, other.st_Max.y),
            std::max(st_Max.z, other.st_Max.z)};
}

// Compares centre distances against the sphere around the whole box, so a hit does not prove
// contact with the box itself. The comparison is strict, so spheres that just touch give 0, and
// l_Valid is not consulted.
int32_t GRA_Box::IntersectsBoxSphereWithSphere(const MATH_tdst_Vector_& centre, float radius) const {
  const float cx = (st_Min.x + st_Max.x) * 0.5f - centre.x;
  const float cy = (st_Min.y + st_Max.y) * 0.5f - centre.y;
  const float cz = (st_Min.z + st_Max.z) * 0.5f - centre.z;
  const MATH_tdst_Vector_ e = GetExtent();
  const float half = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) * 0.5f;
  return std::sqrt(cx * cx + cy * cy + cz * cz) < half + radius ? 1 : 0;
}

GRA_GrassNode::GRA_GrassNode() : uw_First(0), uw_Second(0) { st_Box.Reset(); }

// ---- Patches -------------------------------------------------------------------------------------

void GRA_GrassSample::SetNormal(const MATH_tdst_Vector_& n) {
  // Host: a component outside [-1, 1] (a damaged record) saturates instead of overflowing the conversion.
  auto pack = [](float c) {
    float v = c * 127.0f;
    // The negated test also catches NaN, which becomes 0; other values at or below the limit
    // become -128.
    if (!(v > -128.0f)) v = v != v ? 0.0f : -128.0f;
    if (v > 127.0f) v = 127.0f;
    // Going through a signed and then an unsigned byte keeps a negative value's sign bits out of
    // the neighbouring components: -0.5 gives -63, stored as 0xC1.
    return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int8_t>(static_cast<int32_t>(v))));
  };
  ul_Normal = (ul_Normal & 0xFF000000u) | pack(n.x) | (pack(n.y) << 8) | (pack(n.z) << 16);
}

// The stamps start different from version 0, so the zeroed counts do not pass for counts of the
// new patch.
GRA_GrassPatch::GRA_GrassPatch()
    : ul_Version(0),
      ul_CacheIndex(GRA_Cul_NoCacheEntry),
      ul_CountsStamp(GRA_Cul_NoStamp),
      ul_CountsGeneration(GRA_Cul_NoStamp),
      aul_Counts{} {
  st_Box.Reset();
  std::memset(auc_Cells, 0, sizeof auc_Cells);
  constexpr uint32_t kDefaultSample = 32u | (32u << 6) | (32u << 12) | (32u << 18);
  for (auto& row : ast_Samples)
    for (GRA_GrassSample& s : row) {
      s.ul_Sample = kDefaultSample;
      // Decodes to a z of exactly 1, a normal straight up the z axis.
      s.ul_Normal = 127u << 16;
    }
}

// ---- The tree ------------------------------------------------------------------------------------

GRA_GrassTree::GRA_GrassTree() : f_SizeX(0), f_SizeY(0), f_SizeZ(0), st_Anchor{0, 0, 0} {}

// Sizes and anchor stay zero here. The copied patches keep the source's cache index and count
// stamps.
GRA_GrassTree::GRA_GrassTree(const GRA_GrassTree* source) : GRA_GrassTree() {
  if (source == nullptr) return;
  patches = source->patches;
  nodes = source->nodes;
}

// Needs both globals set beforehand; the arguments point to patch indices, not to patches.
int32_t SortLeaves(const uint32_t* a, const uint32_t* b) {
  const GRA_GrassTree* t = g_GRA_CurrentTree;
  const GRA_Box& ba = t->patches[*a].st_Box;
  const GRA_Box& bb = t->patches[*b].st_Box;
  const float ca = (Axis(ba.st_Min, sg_GRASort_SortAxis) + Axis(ba.st_Max, sg_GRASort_SortAxis)) * 0.5f;
  const float cb = (Axis(bb.st_Min, sg_GRASort_SortAxis) + Axis(bb.st_Max, sg_GRASort_SortAxis)) * 0.5f;
  return ca > cb ? 1 : (ca < cb ? -1 : 0);
}

// Reorders its slice of the index array in place and appends descendants to the current tree. The
// caller must have set g_GRA_CurrentTree and reserved the nodes, because `node` is still written
// after children are appended.
void BuildNodeRecursively(GRA_GrassNode* node, uint32_t count, uint32_t* indices) {
  if (count == 0) return;
  GRA_GrassTree* t = g_GRA_CurrentTree;
  node->st_Box.Reset();
  for (uint32_t i = 0; i < count; ++i) node->st_Box.Add(t->patches[indices[i]].st_Box);
  if (count == 1) {
    node->uw_First = static_cast<uint16_t>(indices[0]);
    node->uw_Second = GRA_Cuw_Leaf;
    return;
  }
  const MATH_tdst_Vector_ e = node->st_Box.GetExtent();
  int32_t axis = 0;
  // Strict comparisons settle ties in favour of x, then y: extents (10, 10, 2) split on x.
  if (e.y > e.x) axis = 1;
  if (e.z > Axis(e, axis)) axis = 2;
  sg_GRASort_SortAxis = axis;
  // Stable, so that equal centres keep their order and a build is the same on every run.
  std::stable_sort(indices, indices + count, [](uint32_t a, uint32_t b) { return SortLeaves(&a, &b) < 0; });
  // With at least two patches here, neither half is empty; an odd one goes to the second half, so
  // 5 splits into 2 and 3.
  const uint32_t half = count / 2;
  // The node array was reserved for every node of the tree, so node pointers stay put.
  node->uw_First = static_cast<uint16_t>(t->nodes.size());
  t->nodes.emplace_back();
  BuildNodeRecursively(&t->nodes.back(), half, indices);
  // Known only now, since the whole first subtree lies between the two children. With 5 patches
  // the root's children are nodes 1 and 4.
  node->uw_Second = static_cast<uint16_t>(t->nodes.size());
  t->nodes.emplace_back();
  BuildNodeRecursively(&t->nodes.back(), count - half, indices + half);
}

// Erasing shifts the later patches down, so patch indices taken before a build may no longer
// match.
void GRA_GrassTree::Build() {
  g_GRA_CurrentTree = this;
  patches.erase(std::remove_if(patches.begin(), patches.end(),
                               [](const GRA_GrassPatch& p) { return p.st_Box.l_Valid == 0; }),
                patches.end());
  // Cleared ahead of both early returns, so links from a previous build never survive over a
  // changed patch list.
  nodes.clear();
  const size_t n = patches.size();
  if (n == 0) return;
  // At the limit of 32,768 patches the tree has 65,535 nodes, the last at index 65,534, just below
  // the leaf mark 0xFFFF.
  if (n > GRA_Cul_MaxPatches) {
    OSReport("GRA: a grass tree of %u patches cannot be linked; it is drawn empty\n",
             static_cast<unsigned>(n));
    return;
  }
  // A tree over n leaves has 2n - 1 nodes, so this capacity is never exceeded and no reallocation
  // invalidates the node pointers held by the recursion.
  nodes.reserve(2 * n);
  std::vector<uint32_t> indices(n);
  for (uint32_t i = 0; i < n; ++i) indices[i] = i;
  nodes.emplace_back();
  BuildNodeRecursively(&nodes[0], static_cast<uint32_t>(n), indices.data());
}

// ---- Sprites -------------------------------------------------------------------------------------

GRA_GrassSprite::GRA_GrassSprite(const GRA_GrassPatch* patch, float u, float v)
    : pst_Patch(patch), f_U(u), f_V(v) {
  auto cell = [](float f) {
    const float s = f * 16.0f;
    // Truncated toward zero and clamped; NaN takes cell 0.
    if (!(s >= 0.0f)) return 0;
    return s >= 15.0f ? 15 : static_cast<int32_t>(s);
  };
  l_CellX = cell(u);
  l_CellY = cell(v);
  // u = 0.3 gives cell 4 and a fraction near 0.8. u = 1 stays in cell 15 with fraction 1, which
  // reaches the last sample row, 16, without leaving the grid.
  f_FracU = Clamp01(16.0f * u - static_cast<float>(l_CellX));
  f_FracV = Clamp01(16.0f * v - static_cast<float>(l_CellY));
}

uint32_t GRA_GrassSprite::GetHeight() const {
  const uint8_t flat = pst_Patch->auc_Cells[l_CellX][l_CellY][0];
  if (flat != 0) return flat;
  const int32_t x = l_CellX, y = l_CellY;
  auto h = [this](int32_t i, int32_t j) {
    return static_cast<float>(pst_Patch->ast_Samples[i][j].Height()) / 255.0f;
  };
  const float fu = f_FracU, fv = f_FracV;
  const float a = h(x + 1, y), b = h(x, y + 1);
  float c, d;
  // The cell is cut along the diagonal between corners a and b. The corner outside the chosen
  // triangle is replaced by the value that makes the four coplanar, so the bilinear formula below
  // yields a flat triangle. With c = 0, a = 100, b = 40 (in 1/255 steps), fu = 0.25 and fv = 0.5,
  // the result is about 25 + 20 = 45.
  if (fu < 1.0f - fv) {
    c = h(x, y);
    d = a + b - c;
  } else {
    d = h(x + 1, y + 1);
    c = a + b - d;
  }
  const float low = c + fu * (a - c);
  const float high = b + fu * (d - b);
  const float r = 255.0f * (low + fv * (high - low));
  return r <= 0.0f ? 0u : (r >= 255.0f ? 255u : static_cast<uint32_t>(r));
}

uint32_t GRA_GrassSprite::GetDensity() const {
  // A cell byte of 0xA3 has density 10, giving 170; its low nibble, 3, allows slots 0 and 1.
  return (pst_Patch->auc_Cells[l_CellX][l_CellY][1] >> 4) * 17u;
}

void GRA_GrassSprite::GetColors(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* size) const {
  const int32_t x = l_CellX, y = l_CellY;
  const uint32_t s00 = pst_Patch->ast_Samples[x][y].ul_Sample,
                 s01 = pst_Patch->ast_Samples[x][y + 1].ul_Sample;
  const uint32_t s10 = pst_Patch->ast_Samples[x + 1][y].ul_Sample;
  const uint32_t s11 = pst_Patch->ast_Samples[x + 1][y + 1].ul_Sample;
  uint8_t* out[4] = {red, green, blue, size};
  for (int32_t k = 0; k < 4; ++k) {
    // k stops at 3, so the ground height in the top byte is never read as a channel. The default
    // channel value 32 comes out as 129.
    auto ch = [k](uint32_t w) { return static_cast<float>((w >> (6 * k)) & 63u) / 63.0f; };
    const float c0 = ch(s00) + f_FracV * (ch(s01) - ch(s00));
    const float c1 = ch(s10) + f_FracV * (ch(s11) - ch(s10));
    const float c = Clamp01(c0 + f_FracU * (c1 - c0));
    *out[k] = static_cast<uint8_t>(c * 255.0f);
  }
}

void GRA_GrassSprite::GetNormal(float* nx, float* ny, float* nz) const {
  const int32_t x = l_CellX, y = l_CellY;
  const uint32_t w[4] = {pst_Patch->ast_Samples[x][y].ul_Normal, pst_Patch->ast_Samples[x][y + 1].ul_Normal,
                         pst_Patch->ast_Samples[x + 1][y].ul_Normal,
                         pst_Patch->ast_Samples[x + 1][y + 1].ul_Normal};
  float r[3];
  for (int32_t k = 0; k < 3; ++k) {
    auto c = [k](uint32_t word) {
      // The signed cast restores negative components; without it -63 would read as 193.
      return static_cast<float>(static_cast<int8_t>(static_cast<uint8_t>(word >> (8 * k)))) / 127.0f;
    };
    const float c0 = c(w[0]) + f_FracV * (c(w[1]) - c(w[0]));
    const float c1 = c(w[2]) + f_FracV * (c(w[3]) - c(w[2]));
    r[k] = c0 + f_FracU * (c1 - c0);
  }
  // Blending shortens normals: halfway between x and z the length is about 0.707, so the result is
  // rescaled to unit length.
  const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // Host: a zero normal (damaged samples) is left as it is instead of dividing by zero.
  const float inv = len > 0.0f ? 1.0f / len : 0.0f;
  *nx = r[0] * inv;
  *ny = r[1] * inv;
  *nz = r[2] * inv;
}

uint32_t GRA_GrassSprite::GetVariety(float r, const float* p) const {
  const uint32_t allowed = pst_Patch->auc_Cells[l_CellX][l_CellY][1] & 0x0Fu;
  float total = 0.0f;
  for (uint32_t i = 0; i < 4; ++i)
    if ((allowed & (1u << i)) != 0) total += p[i];
  // Covers a cell with no allowed slot as well as weights whose sum is zero, negative or NaN.
  if (!(total > 0.0f)) return 255;
  // Walks the allowed slots, subtracting each one's share until x reaches zero. With slots 0 and 2
  // allowed at weights 1 and 3, r = 0.2 falls in slot 0 (share 0.25) and r = 0.6 in slot 2.
  // Rounding can leave a little of x after a full pass, hence the outer loop.
  float x = r;
  for (;;) {
    const float before = x;
    for (uint32_t i = 0; i < 4; ++i) {
      if ((allowed & (1u << i)) == 0) continue;
      x -= p[i] / total;
      if (x <= 0.0f) return i;
    }
    // A walk that did not bring x down (unchanged, or not a number) would never end.
    if (!(x < before)) return 255;
  }
}
