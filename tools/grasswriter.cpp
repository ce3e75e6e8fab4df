// Writer of grass field records.
#include "tools/grasswriter.h"

#include <algorithm>
#include <cstring>

#include "tools/littleout.h"

namespace tools {
namespace {

struct Out : LittleOut {
  void F(float f) { F32(f); }
};

// One signed byte per component, x lowest, the top byte zero; the fraction is cut off. (0, 0, 1)
// gives 0x007F0000 and a component of -1 gives 0x81. Components must lie within -1 to 1, or the
// byte wraps.
uint32_t PackNormal(const float n[3]) {
  uint32_t w = 0;
  for (int k = 0; k < 3; ++k)
    w |= uint32_t{static_cast<uint8_t>(static_cast<int8_t>(static_cast<int32_t>(n[k] * 127.0f)))} << (8 * k);
  return w;
}

// Appends the tree over `count` patches from `first`, each node before its children, so the root
// is node 0. `count` must be at least 1, as the box starts from the first patch.
void Nodes(const std::vector<GrassPatchDesc>& patches, uint32_t first, uint32_t count,
           std::vector<GrassNodeDesc>* out) {
  const size_t at = out->size();
  out->emplace_back();
  // Built in a local and stored by index at the end: the recursion grows the vector, which can
  // move its elements and leave a reference dangling.
  GrassNodeDesc n;
  for (int k = 0; k < 3; ++k) {
    n.min[k] = patches[first].min[k];
    n.max[k] = patches[first].max[k];
  }
  for (uint32_t i = first; i < first + count; ++i)
    for (int k = 0; k < 3; ++k) {
      n.min[k] = std::min(n.min[k], patches[i].min[k]);
      n.max[k] = std::max(n.max[k], patches[i].max[k]);
    }
  // A leaf: `second` is 0xFFFF and `first` is a patch index. In an inner node both are node
  // indices.
  if (count == 1) {
    n.first = static_cast<uint16_t>(first);
    n.second = 0xFFFF;
  } else {
    const uint32_t half = count / 2;
    // A child appends itself first, so the size before the call is its index. Three patches give
    // root 0 with children 1 and 2, and node 2 has leaves 3 and 4. In general n patches make 2n -
    // 1 nodes, which 16-bit indices below the leaf mark can number up to 32,768 patches.
    n.first = static_cast<uint16_t>(out->size());
    Nodes(patches, first, half, out);
    n.second = static_cast<uint16_t>(out->size());
    Nodes(patches, first + half, count - half, out);
  }
  (*out)[at] = n;
}

}  // namespace

GrassPatchDesc UniformGrassPatch(const float min[3], const float max[3], uint32_t sample, uint8_t flat,
                                 uint8_t densityAndSlots) {
  GrassPatchDesc p;
  for (int k = 0; k < 3; ++k) {
    p.min[k] = min[k];
    p.max[k] = max[k];
  }
  for (auto& row : p.samples)
    for (uint32_t& s : row) s = sample;
  for (auto& row : p.normals)
    for (auto& n : row) {
      n[0] = 0.0f;
      n[1] = 0.0f;
      n[2] = 1.0f;
    }
  for (auto& row : p.cells)
    for (auto& c : row) {
      c[0] = flat;
      c[1] = densityAndSlots;
    }
  return p;
}

// The list is halved by position, not by place, so boxes are tight only when neighbouring patches
// are listed together. No patches give no nodes.
std::vector<GrassNodeDesc> GrassNodesOver(const std::vector<GrassPatchDesc>& patches) {
  std::vector<GrassNodeDesc> out;
  if (!patches.empty()) Nodes(patches, 0, static_cast<uint32_t>(patches.size()), &out);
  return out;
}

std::string WriteGrassRecord(const GrassFieldDesc& d) {
  Out o;
  const uint32_t v = d.version;
  o.U32(d.flags);
  for (uint32_t s : d.treeSize) o.U32(s);
  o.F(d.reservedA);
  if (v >= 4) {
    o.F(d.swaySpeed);
    o.F(d.reservedB);
    o.F(d.windRate);
    for (float f : d.reservedCtoG) o.F(f);
    o.U32(d.reservedColor);
    for (float f : d.reservedHtoJ) o.F(f);
  }
  for (const GrassSlotDesc& s : d.slots) {
    o.U32(s.key);
    o.U32(s.flags);
    o.F(s.width);
    // The gates make a slot 16 bytes in version 1, 20 in version 2, 24 in version 3 and 28 from
    // version 4 on.
    if (v >= 2) o.F(s.height);
    if (v >= 3) o.F(s.variation);
    o.F(s.probability);
    if (v >= 4) o.F(s.reserved);
  }
  o.U32(d.seed);
  // The override replaces only the written number; the loop below still writes the levels that
  // exist. The node and patch counts work alike.
  o.U32(d.levelCountOverride >= 0 ? static_cast<uint32_t>(d.levelCountOverride)
                                  : static_cast<uint32_t>(d.levels.size()));
  if (v >= 3) {
    o.F(d.jitter);
    o.F(d.widthVariation);
    o.F(d.heightVariation);
  }
  for (const auto& l : d.levels) {
    o.F(l.first);
    o.U32(l.second);
  }
  for (float f : d.anchor) o.F(f);
  o.U32(d.nodeCountOverride >= 0 ? static_cast<uint32_t>(d.nodeCountOverride)
                                 : static_cast<uint32_t>(d.nodes.size()));
  for (const GrassNodeDesc& n : d.nodes) {
    o.U16(n.first);
    o.U16(n.second);
    for (float f : n.min) o.F(f);
    for (float f : n.max) o.F(f);
  }
  o.U32(d.patchCountOverride >= 0 ? static_cast<uint32_t>(d.patchCountOverride)
                                  : static_cast<uint32_t>(d.patches.size()));
  for (const GrassPatchDesc& p : d.patches) {
    for (float f : p.min) o.F(f);
    for (float f : p.max) o.F(f);
    // 289 points, the first index outermost. A point takes 8 bytes from version 5 on, with its
    // normal packed, and 16 before.
    for (int x = 0; x < 17; ++x)
      for (int y = 0; y < 17; ++y) {
        o.U32(p.samples[x][y]);
        if (v >= 5) {
          o.U32(PackNormal(p.normals[x][y]));
        } else {
          for (float f : p.normals[x][y]) o.F(f);
        }
      }
    for (const auto& row : p.cells)
      for (const auto& c : row) {
        o.U8(c[0]);
        o.U8(c[1]);
      }
    if (!d.prebuilt)
      for (int i = 0; i < 289; ++i) {
        // The editor's sample: u32, float, u32, u32, u32, three floats.
        o.U32(p.samples[i / 17][i % 17]);
        o.F(1.0f);
        o.U32(0);
        o.U32(0);
        o.U32(0);
        for (float f : p.normals[i / 17][i % 17]) o.F(f);
      }
  }
  return o.s;
}

std::string WriteGrassGraphicObject(const GrassFieldDesc& d) {
  Out o;
  o.U32(14);
  // The record does not hold its own version, yet its layout depends on it, so the version has to
  // come first.
  o.U32(d.version);
  o.s += WriteGrassRecord(d);
  return o.s;
}

}  // namespace tools
