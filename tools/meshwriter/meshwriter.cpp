/*
 * Turns mesh descriptions held in memory into byte strings, low byte first. Each record function
 * writes a type and version header and then the body; for geometry the version sends the body to
 * CurrentForm, which embeds the vertex, index and skin streams, or to OlderForm, which writes
 * plain arrays. The record's Out remembers the data form and drops fields marked as script from
 * binary data, while the embedded streams have no such fields and are the same in both. The order
 * of the writes is the file layout, so moving a line changes the format.
 */
#include "tools/meshwriter/meshwriter.h"

#include <algorithm>
#include <cstring>

namespace tools {
namespace {

class Out {
 public:
  explicit Out(DataForm form = DataForm::kScript) : bin_(form == DataForm::kBinary) {}
  // An editor-only field (script == true) is left out of binary data.
  void U32(uint32_t v, bool script = false) {
    if (script && bin_) return;
    for (int i = 0; i < 4; ++i) s_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void U16(uint16_t v, bool script = false) {
    if (script && bin_) return;
    s_.push_back(static_cast<char>(v));
    s_.push_back(static_cast<char>(v >> 8));
  }
  void U8(uint8_t v, bool script = false) {
    if (script && bin_) return;
    s_.push_back(static_cast<char>(v));
  }
  void F32(float f, bool script = false) {
    uint32_t bits;
    // Copies the bit pattern, so a NaN or negative zero reaches the file unchanged.
    std::memcpy(&bits, &f, 4);
    U32(bits, script);
  }
  void Bytes(const std::string& b) { s_ += b; }
  void Matrix(const Mat& m) {
    for (float f : m.m) F32(f);
    U32(m.type);
  }
  const std::string& str() const { return s_; }

 private:
  bool bin_;
  std::string s_;
};

// Scales, then rounds to the nearest integer with halves away from zero: the cast truncates, so
// 2.5 becomes 3.0 and gives 3, and -2.5 gives -3.
int32_t Fix(float value, float scale) {
  float s = value * scale;
  s = s > 0.0f ? s + 0.5f : s - 0.5f;
  // Written as a negated range test so that a NaN fails it too. Such values give 0, because
  // casting them to int32_t would be undefined.
  if (!(s > -2147483648.0f && s < 2147483648.0f)) return 0;
  return static_cast<int32_t>(s);
}

}  // namespace

IndexBufferDesc TriangleList(const std::vector<uint16_t>& vertices, uint32_t mask, uint32_t wide) {
  IndexBufferDesc d;
  d.mask = mask;
  d.wide = wide;
  // Vertex 2 becomes {2, 2, 2, 2, 2}, so the component arrays must run parallel to the positions.
  for (uint16_t v : vertices) d.vertices.push_back({v, v, v, v, v});
  return d;
}

std::string VertexBufferStream(const VertexBufferDesc& v) {
  Out o;
  o.U32(v.version);
  o.U32(v.usage);
  // Before version 2 the stream has no compression word, so the values must be floats even if a
  // mode is set.
  const uint32_t mode = v.version >= 2 ? v.compression : 0;
  if (v.version >= 2) o.U32(v.compression);
  // The override changes only the count; the positions given are still written in full.
  o.U32(v.positionCountOverride >= 0 ? static_cast<uint32_t>(v.positionCountOverride)
                                     : static_cast<uint32_t>(v.positions.size()));
  o.U32(static_cast<uint32_t>(v.normals.size()));
  o.U32(static_cast<uint32_t>(v.colours.size()));
  o.U32(static_cast<uint32_t>(v.uv0.size()));
  o.U32(static_cast<uint32_t>(v.uv1.size()));
  for (const Vec& p : v.positions) {
    // In mode 1 a coordinate of 0.5 is stored as 256 in 16 bits, in mode 2 as 64 in 8 bits. The
    // casts keep only the low bits, so larger values wrap: 2.0 in mode 2 is 256 and is stored as
    // 0.
    for (float f : {p.x, p.y, p.z}) {
      if (mode == 0)
        o.F32(f);
      else if (mode == 1)
        o.U16(static_cast<uint16_t>(Fix(f, 512.0f)));
      else
        o.U8(static_cast<uint8_t>(Fix(f, 128.0f)));
    }
  }
  for (const Vec& n : v.normals) {
    // Both compressed modes use a byte here, but at different scales: 0.5 is 32 in mode 1 and 64
    // in mode 2.
    for (float f : {n.x, n.y, n.z}) {
      if (mode == 0)
        o.F32(f);
      else
        o.U8(static_cast<uint8_t>(Fix(f, mode == 1 ? 64.0f : 128.0f)));
    }
  }
  for (uint32_t c : v.colours) o.U32(c);
  for (const UV& t : v.uv0) {
    for (float f : {t.u, t.v}) {
      if (mode == 0)
        o.F32(f);
      else
        o.U16(static_cast<uint16_t>(Fix(f, 512.0f)));
    }
  }
  for (const UV& t : v.uv1) {
    // At this scale 16 bits hold only the fraction: 1.25 gives 81920, which is stored as 16384,
    // the same as 0.25.
    for (float f : {t.u, t.v}) {
      if (mode == 0)
        o.F32(f);
      else
        o.U16(static_cast<uint16_t>(Fix(f, 65536.0f)));
    }
  }
  return o.str();
}

std::string IndexBufferStream(const IndexBufferDesc& i) {
  Out o;
  o.U32(i.version);
  o.U32(i.usage);
  o.U32(i.countOverride >= 0 ? static_cast<uint32_t>(i.countOverride)
                             : static_cast<uint32_t>(i.vertices.size()));
  o.U32(i.wide);
  o.U32(i.mask);
  if (i.version >= 2) o.U32(i.strip);
  // Indices are grouped by component, not by vertex: with mask 5 and three vertices, three
  // position indices come first and then three colour indices.
  for (uint32_t c = 0; c < 5; ++c) {
    if ((i.mask & (1u << c)) == 0) continue;
    for (const auto& v : i.vertices) o.U16(v[c]);
  }
  // Missing matrix numbers are written as 0 and surplus ones ignored, so there is one byte for
  // each vertex in the list.
  if (i.version >= 3 && (i.mask & 32) != 0)
    for (size_t k = 0; k < i.vertices.size(); ++k) o.U8(k < i.matrices.size() ? i.matrices[k] : 0);
  return o.str();
}

std::string SkinBlock(const SkinDesc& s) {
  Out o;
  o.U16(static_cast<uint16_t>(s.first));
  o.U16(static_cast<uint16_t>(s.lists.size()));
  for (const SkinList& l : s.lists) {
    o.U16(l.bone);
    o.U16(static_cast<uint16_t>(l.words.size()));
    o.Matrix(l.bind);
    for (uint32_t w : l.words) o.U32(w);
  }
  return o.str();
}

namespace {

// The marker word is written even for an unskinned mesh, as 0. A marker other than 0xC0DE2002 goes
// out alone, with no skin block after it.
void SkinPart(Out& o, const GeometryDesc& g) {
  o.U32(g.skinned ? g.skinMarker : 0);
  if (g.skinned && g.skinMarker == 0xC0DE2002) o.Bytes(SkinBlock(g.skin));
}

void CurrentForm(Out& o, const GeometryDesc& g) {
  o.Bytes(VertexBufferStream(g.vertices));
  o.U32(static_cast<uint32_t>(g.elements.size()));
  SkinPart(o, g);
  for (const ElementDesc& e : g.elements) {
    o.U32(static_cast<uint32_t>(e.material));
    o.Bytes(IndexBufferStream(e.indices));
  }
  // The marker test must stay in step with SkinPart: blends and buckets are written only where a
  // skin block was. A skinned version 15 mesh has the block but neither of these.
  if (g.version >= 16 && g.skinned && g.skinMarker == 0xC0DE2002) {
    o.U16(static_cast<uint16_t>(g.blends.size()));
    for (const BlendDesc& b : g.blends) {
      for (int j = 0; j < 3; ++j) {
        o.U32(b.lists[j]);
        o.F32(b.weights[j]);
      }
    }
    for (const ElementDesc& e : g.elements) {
      // An element without buckets still writes its zero count, which keeps the counts in step
      // with the elements. The count is one byte, so it holds at most 255.
      o.U8(static_cast<uint8_t>(e.buckets.size()));
      for (const BucketDesc& k : e.buckets) {
        for (uint16_t n : k.blends) o.U16(n);
        o.Bytes(IndexBufferStream(k.indices));
      }
    }
  }
}

void OlderForm(Out& o, const GeometryDesc& g) {
  const VertexBufferDesc& v = g.vertices;
  const uint32_t colours = g.oldColourCount >= 0 ? static_cast<uint32_t>(g.oldColourCount)
                                                 : static_cast<uint32_t>(v.colours.size());
  o.U32(static_cast<uint32_t>(v.positions.size()));
  o.U32(colours);
  if (g.version >= 3) o.U32(g.colourFlag);
  o.U32(static_cast<uint32_t>(v.uv0.size()));
  o.U32(static_cast<uint32_t>(g.elements.size()));
  if (g.version >= 14) {
    o.U32(g.fourFloatCount);
    o.U32(static_cast<uint32_t>(v.uv1.size()));
  }
  o.U32(0, true);
  SkinPart(o, g);
  o.U32(g.normalFlag);
  for (const Vec& p : v.positions) {
    o.F32(p.x);
    o.F32(p.y);
    o.F32(p.z);
  }
  // No normal count is written, so there must be one normal per position: missing ones become zero
  // and surplus ones are dropped.
  if (g.normalFlag != 0) {
    for (size_t k = 0; k < v.positions.size(); ++k) {
      const Vec n = k < v.normals.size() ? v.normals[k] : Vec{};
      o.F32(n.x);
      o.F32(n.y);
      o.F32(n.z);
    }
  }
  // The count written above may be larger, but the colour words stop at the number of positions: a
  // count of 10 with 4 positions gives 4 words.
  const size_t words = std::min<size_t>(colours, v.positions.size());
  const bool colourFlag = g.version >= 3 && g.colourFlag != 0;
  // With the colour flag clear, or before version 3, the words count as script fields and vanish
  // from binary data.
  for (size_t k = 0; k < words; ++k) o.U32(k < v.colours.size() ? v.colours[k] : 0, !colourFlag);
  for (const UV& t : v.uv0) {
    o.F32(t.u);
    o.F32(t.v);
  }
  for (uint32_t k = 0; k < g.fourFloatCount * 4; ++k) o.F32(0.0f);
  for (const UV& t : v.uv1) {
    o.F32(t.u);
    o.F32(t.v);
  }
  // All element headers come before the first triangle, hence two passes over the same elements.
  for (const ElementDesc& e : g.elements) {
    o.U32(static_cast<uint32_t>(e.triangles.size()));
    o.U32(static_cast<uint32_t>(e.material));
    for (int k = 0; k < 6; ++k) o.U32(0, true);
  }
  for (const ElementDesc& e : g.elements) {
    for (const OldTriangle& t : e.triangles) {
      for (uint16_t x : t.v) o.U16(x);
      for (uint16_t x : t.uv0) o.U16(x);
      o.U32(0);
      o.U32(0, true);
      if (g.version >= 14) {
        for (int k = 0; k < 3; ++k) o.U16(0);
        for (uint16_t x : t.uv1) o.U16(x);
      }
    }
  }
}

}  // namespace

std::string GeometryRecord(const GeometryDesc& g, DataForm form) {
  Out o(form);
  o.U32(1);
  o.U32(g.version);
  if (g.version >= 4) o.U32(g.flags);
  // Only version 6 has these words: 24 bytes in script form, 4 in binary.
  if (g.version == 6) {
    for (int k = 0; k < 5; ++k) o.U32(0, true);
    o.U32(0);
  }
  if (g.version >= 7) o.U32(g.loadFlags);
  if (g.version >= 15)
    CurrentForm(o, g);
  else
    OlderForm(o, g);
  o.U32(0);  // strip flags
  o.U32(0);  // no further entries
  if (g.version >= 7)
    for (int k = 0; k < 4; ++k) o.U32(0, true);
  if (g.version >= 13)
    for (int k = 0; k < 3; ++k) o.U32(0, true);
  // The flag is tested only from version 7, where the load flags themselves are in the record. A
  // count above the number of elements is padded with 0: a count of 3 with one element of material
  // 1 writes 3, 1, 0, 0.
  if (g.version >= 7 && (g.loadFlags & 0x40) != 0) {
    const uint32_t n = g.trailingCount >= 0 ? static_cast<uint32_t>(g.trailingCount)
                                            : static_cast<uint32_t>(g.elements.size());
    o.U32(n);
    for (uint32_t k = 0; k < n; ++k)
      o.U32(k < g.elements.size() ? static_cast<uint32_t>(g.elements[k].material) : 0);
  }
  return o.str();
}

std::string StaticLODRecord(const StaticLODDesc& l, DataForm form) {
  Out o(form);
  o.U32(8);
  o.U32(l.version);
  o.U8(l.levelCount);
  o.U8(0, true);
  for (uint8_t t : l.thresholds) o.U8(t);
  // The keys have no count of their own, so their number should match levelCount.
  for (uint32_t k : l.keys) o.U32(k);
  return o.str();
}

std::string SubGeometryRecord(const SubGeometryDesc& s, DataForm form) {
  Out o(form);
  o.U32(12);
  o.U32(s.version);
  o.U32(s.kept);
  o.U32(s.main);
  o.U32(static_cast<uint32_t>(s.elements.size()));
  for (const SubElementDesc& e : s.elements) {
    if (s.version >= 1) o.U32(e.material);
    o.U32(static_cast<uint32_t>(e.triangles.size()));
    for (const SubTriangle& t : e.triangles) {
      for (uint16_t x : t.points) o.U16(x);
      for (uint16_t x : t.uvs) o.U16(x);
      o.U32(0);
      o.U32(0, true);
    }
  }
  return o.str();
}

}  // namespace tools
