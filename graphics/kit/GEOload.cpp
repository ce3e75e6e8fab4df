// The graphic-object record reader of type 1 and the loader callback of every graphic-object file.
#include "graphics/kit/GEOload.h"

#include <algorithm>
#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOread.h"
#include "platform/os/os_report.h"

namespace {

// Marks reads of fields that binary data leaves out; the size sums below count such fields as 0
// bytes there.
constexpr uint32_t kNotInBin = LOA_eBinFlags_NotInBin;

// The stream of each index buffer after the vertex buffer's.
bool LoadIndexBuffer(GEO_Reader& r, GEO_IndexBuffer& ib, const GEO_VertexBuffer& vb) {
  // After a failure the remaining reads are skipped. Callers ignore the result and test r.bad in
  // their loops.
  if (r.bad) return false;
  if (!ib.Load(&r.at, r.end)) {
    r.bad = true;
    return false;
  }
  // Has to follow Load, whose Create writes the command byte without format bits.
  ib.SyncVertexFormat(vb);
  return true;
}

// Reads versions 15 and up: vertex buffer, element count, optional skin, then a material and an
// index buffer per element, and from version 16 the skin's blends and stitch buckets. The vertex
// buffer comes first because each index buffer takes its format from it.
void CurrentForm(GEO_Reader& r, GEO_tdst_Object_* o, uint32_t version) {
  if (!o->st_VertexBuffer.Load(&r.at, r.end)) {
    r.bad = true;
    return;
  }
  // The 24 bytes are 4 for the material and 20 for the five words that every index buffer stream
  // starts with.
  const int32_t elements = r.S32();
  // Each element takes at least its material word and an index buffer header.
  if (elements < 0 || !r.Fits(static_cast<uint32_t>(elements), 24)) {
    r.bad = true;
    return;
  }
  o->l_NbElements = elements;
  if (elements != 0) {
    o->dst_Element = GEO_pst_NewElements(static_cast<uint32_t>(elements), true);
    if (o->dst_Element == nullptr) {
      // The count goes back to 0 so that it never promises elements in a null array.
      o->l_NbElements = 0;
      r.bad = true;
      return;
    }
  }
  // This word is consumed whether or not it is the marker; skin data follows only the marker. The
  // skin loader takes a 32-bit length, hence the cap, and returns the bytes it used, with 0
  // meaning failure.
  if (r.U32() == GEO_SKN_Cul_Marker) {
    const uint32_t used = GEO_SKN_Load(r.at, static_cast<uint32_t>(std::min<uint64_t>(r.Left(), UINT32_MAX)), o);
    if (used == 0) {
      r.bad = true;
      return;
    }
    r.at += used;
  }
  for (int32_t e = 0; e < elements && !r.bad; ++e) {
    // Only the low 16 bits are kept, with their sign: both 0000FFFF and FFFFFFFF become -1.
    o->dst_Element[e].l_MaterialId = static_cast<int16_t>(r.S32());
    LoadIndexBuffer(r, o->dst_Element[e].st_IndexBuffer, o->st_VertexBuffer);
  }
  GEO_tdst_ObjectPonderation_* skin = o->p_SKN_Objectponderation;
  if (r.bad || version < 16 || skin == nullptr) return;
  const uint16_t blends = r.U16();
  // A blend is three pairs of a list number and a weight, 8 bytes each, so 10 blends need 240
  // bytes.
  if (!r.Fits(blends, 24)) return;
  if (blends != 0) {
    skin->dst_Blends = static_cast<GEO_tdst_Blend_*>(_MEM_p_Alloc(blends * static_cast<uint32_t>(sizeof(GEO_tdst_Blend_)), "GEO_SKN_Blends"));
    if (skin->dst_Blends == nullptr) {
      r.bad = true;
      return;
    }
    // Set only once the array exists, because ObjectFits walks the blends by this count.
    skin->uw_NbBlends = blends;
  }
  for (uint32_t i = 0; i < blends; ++i) {
    GEO_tdst_Blend_& b = skin->dst_Blends[i];
    for (uint32_t j = 0; j < 3; ++j) {
      b.aul_List[j] = r.U32();
      b.af_Weight[j] = r.F32();
    }
  }
  for (int32_t e = 0; e < elements && !r.bad; ++e) {
    GEO_tdst_ElementIndexedTriangles_& el = o->dst_Element[e];
    const uint8_t buckets = r.U8();
    // The smallest bucket is its blend numbers followed by the five header words of an index
    // buffer.
    if (!r.Fits(buckets, 20 + 20) || !GEO_AllocStitchBuckets(&el, buckets)) {
      r.bad = true;
      return;
    }
    for (uint32_t k = 0; k < buckets && !r.bad; ++k) {
      for (uint16_t& n : el.dst_StitchBuckets[k].auw_Blends) n = r.U16();
      LoadIndexBuffer(r, el.dst_StitchBuckets[k], o->st_VertexBuffer);
    }
  }
}

// Reads versions below 15, whose streams are plain floats: all the counts, an optional skin, the
// vertex streams, a short header for each element, then the triangles of all elements. Headers and
// triangles are separate blocks, hence two passes over the elements.
void OlderForm(GEO_Reader& r, GEO_tdst_Object_* o, uint32_t version) {
  const int32_t positions = r.S32();
  const uint32_t colors = r.U32();
  const uint32_t colorFlag = version >= 3 ? r.U32() : 0;
  const int32_t uv0 = r.S32();
  const int32_t elements = r.S32();
  const int32_t fourFloats = version >= 14 ? r.S32() : 0;
  const int32_t uv1 = version >= 14 ? r.S32() : 0;
  r.S32(kNotInBin);
  if (r.bad || positions < 0 || uv0 < 0 || elements < 0 || fourFloats < 0 || uv1 < 0) {
    r.bad = true;
    return;
  }
  if (r.U32() == GEO_SKN_Cul_Marker) {
    const uint32_t used = GEO_SKN_Load(r.at, static_cast<uint32_t>(std::min<uint64_t>(r.Left(), UINT32_MAX)), o);
    if (used == 0) {
      r.bad = true;
      return;
    }
    r.at += used;
  }
  const uint32_t normalFlag = r.U32();
  const uint32_t p = static_cast<uint32_t>(positions);
  // The record holds no more colour words than positions. With 100 colours and 80 positions, 80
  // words are read and entries 80 to 99 stay 0.
  const uint32_t colorWords = std::min(colors, p);
  // Without the flag, non-binary data still carries the words: they must be stepped over, but 0 is
  // stored.
  const bool colorsPresent = colorFlag != 0 || !LOA_IsBinaryData();
  // Checked before anything is allocated. 100 positions with normals, colours and one texture set
  // need 1200 + 1200 + 400 + 800 = 3600 bytes.
  const uint64_t bytes = p * 12ull + (normalFlag ? p * 12ull : 0) + (colorsPresent ? colorWords * 4ull : 0) +
                         static_cast<uint64_t>(uv0) * 8 + static_cast<uint64_t>(fourFloats) * 16 +
                         static_cast<uint64_t>(uv1) * 8;
  if (r.bad || bytes > r.Left() || !r.Fits(static_cast<uint32_t>(elements), 8)) {
    r.bad = true;
    return;
  }
  GEO_VertexBuffer& vb = o->st_VertexBuffer;
  // The skin must be loaded by now, as it decides which usage the vertex buffer gets.
  vb.Create(GEO_SKN_IsSkinned(o) ? GEO_VertexBuffer::Usage_Default : GEO_VertexBuffer::Usage_Mem2, p,
            normalFlag ? p : 0, colors, static_cast<uint32_t>(uv0), static_cast<uint32_t>(uv1));
  // Comparing the sizes is how a failed Create is noticed here.
  if (vb.GetNumPosition() != p || vb.GetNumColor() != colors || vb.GetNumTexCoord0() != static_cast<uint32_t>(uv0) ||
      vb.GetNumTexCoord1() != static_cast<uint32_t>(uv1) || vb.GetNumNormal() != (normalFlag ? p : 0)) {
    r.bad = true;
    return;
  }
  vb.Lock();
  for (uint32_t i = 0; i < p; ++i) {
    const float x = r.F32(), y = r.F32(), z = r.F32();
    vb.SetPosition(i, {x, y, z});
  }
  if (normalFlag) {
    for (uint32_t i = 0; i < p; ++i) {
      const float x = r.F32(), y = r.F32(), z = r.F32();
      vb.SetNormal(i, {x, y, z});
    }
  }
  // Host: colours past the words the record gives are 0 rather than left as they were.
  for (uint32_t i = 0; i < colors; ++i) vb.SetColor(i, 0);
  for (uint32_t i = 0; i < colorWords; ++i) {
    const uint32_t c = r.U32(colorFlag != 0 ? LOA_eBinFlags_Normal : kNotInBin);
    vb.SetColor(i, colorFlag != 0 ? c : 0);
  }
  for (int32_t i = 0; i < uv0; ++i) {
    const float u = r.F32(), v = r.F32();
    vb.SetTexCoord0(static_cast<uint32_t>(i), {u, v});
  }
  // These four-float entries are not kept, but the second texture coordinates lie behind them.
  r.Skip(static_cast<uint64_t>(fourFloats) * 16);
  for (int32_t i = 0; i < uv1; ++i) {
    const float u = r.F32(), v = r.F32();
    vb.SetTexCoord1(static_cast<uint32_t>(i), {u, v});
  }
  vb.Unlock();

  o->l_NbElements = elements;
  if (elements != 0) {
    o->dst_Element = GEO_pst_NewElements(static_cast<uint32_t>(elements), true);
    if (o->dst_Element == nullptr) {
      o->l_NbElements = 0;
      r.bad = true;
      return;
    }
  }
  for (int32_t e = 0; e < elements && !r.bad; ++e) {
    GEO_tdst_ElementIndexedTriangles_& el = o->dst_Element[e];
    const int32_t triangles = r.S32();
    // At most 21845 triangles, whose 65535 vertices just fit the command's 16-bit count.
    if (triangles < 0 || triangles > 0xFFFF / 3 ||
        !el.st_IndexBuffer.Create(GEO_IndexBuffer::Usage_Mem2, 3u * static_cast<uint32_t>(triangles), vb, 0, 0)) {
      r.bad = true;
      return;
    }
    el.st_IndexBuffer.Lock();
    el.l_MaterialId = static_cast<int16_t>(r.S32());
    for (int k = 0; k < 6; ++k) r.S32(kNotInBin);
  }
  // Out-of-range indices are clamped to the last entry of their stream.
  const auto clamp = [](uint32_t index, uint32_t count) { return index >= count ? count - 1 : index; };
  // The index buffer has a colour slot even when the record has no colours; its indices are then
  // limited by the position count.
  const uint32_t colorLimit = colors != 0 ? colors : p;
  // Six 16-bit indices, one word, one more word outside binary data, and six further 16-bit values
  // from version 14. A version 14 triangle is therefore 28 bytes in binary data and 32 otherwise.
  const uint32_t perTriangle = 12 + 4 + (LOA_IsBinaryData() ? 0 : 4) + (version >= 14 ? 12 : 0);
  for (int32_t e = 0; e < elements && !r.bad; ++e) {
    GEO_IndexBuffer& ib = o->dst_Element[e].st_IndexBuffer;
    const uint32_t triangles = ib.GetVertexCount() / 3;
    if (!r.Fits(triangles, perTriangle) || (triangles != 0 && p == 0)) {
      r.bad = true;
      return;
    }
    for (uint32_t t = 0; t < triangles; ++t) {
      uint32_t v[3], t0[3], t1[3] = {0, 0, 0};
      for (uint32_t& x : v) x = r.U16();
      for (uint32_t& x : t0) x = r.U16();
      r.U32();
      r.U32(kNotInBin);
      if (version >= 14) {
        for (int k = 0; k < 3; ++k) r.U16();
        for (uint32_t& x : t1) x = r.U16();
      }
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t n = 3 * t + k;
        // With 10 positions, index 12 becomes 9. The clamp needs a count above 0, or count - 1
        // would wrap: triangles without positions were refused above, and a texture slot exists
        // only when its stream has entries.
        ib.SetPositionIndex(n, clamp(v[k], p));
        // Triangles carry no normal or colour indices of their own, so the position index serves
        // for both.
        if (ib.HasNormalIndices()) ib.SetNormalIndex(n, clamp(v[k], p));
        if (ib.HasColorIndices()) ib.SetColorIndex(n, clamp(v[k], colorLimit));
        if (ib.HasTexCoord0Indices()) ib.SetTexCoord0Index(n, clamp(t0[k], static_cast<uint32_t>(uv0)));
        if (ib.HasTexCoord1Indices()) ib.SetTexCoord1Index(n, clamp(t1[k], static_cast<uint32_t>(uv1)));
      }
    }
    ib.Unlock();
  }
}

// Host: every index of every element names an entry of its stream, and every blend of the skin names
// lists of the skin, so drawing never reads outside an array; a record that breaks this is refused.
bool IndicesFit(const GEO_IndexBuffer& ib, const GEO_VertexBuffer& vb) {
  // An empty buffer names no entries, so there is nothing to check.
  if (ib.GetData() == nullptr || ib.GetVertexCount() == 0) return true;
  // Every vertex has a position.
  if (!ib.HasSlot(GEO_IB_Position)) return false;
  // A stream with no entries has limit 0, so a slot that names it fails even at index 0. For
  // colours the constant colours count when there are no others.
  const uint32_t limit[GEO_IB_MatrixIndex] = {
      vb.GetNumPosition(), vb.GetNumNormal(), vb.GetNumColor() != 0 ? vb.GetNumColor() : vb.GetNumColorConst(),
      vb.GetNumTexCoord0(), vb.GetNumTexCoord1()};
  for (uint32_t s = 0; s < GEO_IB_MatrixIndex; ++s)
    if (ib.HasSlot(s) && ib.MaxIndex(s) >= limit[s]) return false;
  // Matrix indices are stored as 3k, so the limit is scaled by three as well.
  if (ib.HasMatrixIndices() && ib.MaxIndex(GEO_IB_MatrixIndex) >= 3 * GEO_C_NbBucketMatrices) return false;
  return true;
}

bool ObjectFits(const GEO_tdst_Object_* o) {
  const GEO_tdst_ObjectPonderation_* skin = o->p_SKN_Objectponderation;
  if (skin != nullptr) {
    // A blend's lists end at the first weight that is not above 0: with weights 0.7, 0.3 and 0
    // only the first two list numbers are checked.
    for (uint32_t i = 0; i < skin->uw_NbBlends; ++i)
      for (uint32_t j = 0; j < 3 && skin->dst_Blends[i].af_Weight[j] > 0.0f; ++j)
        if (skin->dst_Blends[i].aul_List[j] >= skin->NumberPdrtLists) return false;
  }
  // Without a skin this is 0, so any bucket entry other than GEO_C_NoBlend is refused.
  const uint32_t blends = skin != nullptr ? skin->uw_NbBlends : 0;
  for (int32_t e = 0; e < o->l_NbElements; ++e) {
    const GEO_tdst_ElementIndexedTriangles_& el = o->dst_Element[e];
    if (!IndicesFit(el.st_IndexBuffer, o->st_VertexBuffer)) return false;
    for (uint32_t k = 0; k < el.uc_NbStitchBuckets; ++k) {
      if (!IndicesFit(el.dst_StitchBuckets[k], o->st_VertexBuffer)) return false;
      for (uint16_t n : el.dst_StitchBuckets[k].auw_Blends)
        if (n != GEO_C_NoBlend && n >= blends) return false;
    }
  }
  return true;
}

}  // namespace

// Reads a count and one material number per element. An object without elements gets a new array
// of that size; one that has them only gets new material numbers. The cursor moves only on
// success.
bool GEO_LoadGCGeoObject(GEO_tdst_Object_* o, char** cursor, const char* end) {
  GEO_Reader r(*cursor, end);
  const uint32_t count = r.U32();
  // The upper bound is there because l_NbElements is signed.
  if (r.bad || !r.Fits(count, 4) || count > 0x7FFFFFFF) return false;
  if (o->dst_Element == nullptr) {
    if (count != 0) {
      o->dst_Element = GEO_pst_NewElements(count, false);
      if (o->dst_Element == nullptr) return false;
    }
    o->l_NbElements = static_cast<int32_t>(count);
  } else if (count != static_cast<uint32_t>(o->l_NbElements)) {
    // Host: the existing array keeps its size; a count that differs would reach past it.
    return false;
  }
  for (uint32_t e = 0; e < count; ++e) o->dst_Element[e].l_MaterialId = static_cast<int16_t>(r.U32());
  if (r.bad) return false;
  if (GEO_SKN_IsSkinned(o) && o->dst_PointNormal != nullptr) GEO_SKN_ComputeNormals(o);
  *cursor = r.at;
  return true;
}

bool GEO_LoadWiiGeoObject(GEO_tdst_Object_* object, char** cursor, const char* end, uint32_t, int) {
  return GEO_LoadGCGeoObject(object, cursor, end);
}

// Builds the whole object from one record. Failures inside the steps only set r.bad, so the object
// is freed in one place at the end and the caller's cursor moves only on success.
void* GEO_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*, uint32_t version) {
  GEO_tdst_Object_* o = GEO_pst_Create(0, 0, 0, 0, 0, 0, 0);
  if (o == nullptr) return nullptr;
  GEO_Reader r(*cursor, end);
  if (version >= 4) o->ul_Flags = GEO_ApplyOverrides(r.U32());
  if (version == 6) {
    for (int k = 0; k < 5; ++k) r.U32(kNotInBin);
    r.U32();
  }
  const uint32_t loadFlags = version >= 7 ? r.U32() : 0;
  if (version >= 15)
    CurrentForm(r, o, version);
  else
    OlderForm(r, o, version);
  // Bit 0 announces a strip section, which is stepped over without being stored.
  if (!r.bad && (r.U32() & 1) != 0) {
    for (int32_t e = 0; e < o->l_NbElements && !r.bad; ++e) {
      r.U32();
      const uint32_t strips = r.U32();
      if (!r.Fits(strips, 4)) break;
      // The top bit is not part of the length: 80000005 skips 5 words, 20 bytes.
      for (uint32_t s = 0; s < strips && !r.bad; ++s) r.Skip((r.U32() & 0x7FFFFFFFull) * 4);
    }
  }
  if (!r.bad) {
    // Another section that is only stepped over. Its entries are three words, a length and that
    // many words, so each takes at least 16 bytes.
    const uint32_t count = r.U32();
    if (count != 0) {
      r.U32();
      if (r.Fits(count, 16))
        for (uint32_t k = 0; k < count && !r.bad; ++k) {
          r.U32();
          r.U32();
          r.U32();
          r.Skip(r.U32() * 4ull);
        }
    }
  }
  if (version >= 7)
    for (int k = 0; k < 4; ++k) r.U32(kNotInBin);
  if (version >= 13)
    for (int k = 0; k < 3; ++k) r.U32(kNotInBin);
  // With this bit set, a material list closes the record and replaces the material numbers read
  // earlier.
  if (!r.bad && (loadFlags & 0x40) != 0 && !GEO_LoadGCGeoObject(o, &r.at, r.end)) r.bad = true;
  // r.bad is tested first so that ObjectFits does not walk a half-read object.
  if (r.bad || !ObjectFits(o)) {
    GEO_FreeObject(o);
    return nullptr;
  }
  *cursor = r.at;
  return o;
}

bool GEO_b_ReadHeader(char** cursor, const char* end, uint32_t* type, uint32_t* version) {
  GEO_Reader r(*cursor, end);
  uint32_t t = r.U32();
  const uint32_t v = r.U32();
  if (r.bad) return false;
  // An unknown type becomes 0, which keeps the caller's index into GRO_gast_Interface in range.
  if (t >= GRO_Cul_NbTypes) t = 0;
  *type = t;
  *version = v;
  *cursor = r.at;
  return true;
}

void* GEO_p_CreateFromRecord(char* data, uint32_t length, uint32_t key, WOR_tdst_World_* world) {
  if (data == nullptr) return nullptr;
  char* at = data;
  const char* end = data + length;
  uint32_t type = 0, version = 0;
  if (!GEO_b_ReadHeader(&at, end, &type, &version)) {
    OSReport("GEO: graphic object %08X is damaged\n", key);
    return nullptr;
  }
  // Types whose module has not filled its row yet give nothing rather than a bare header.
  if (GRO_gast_Interface[type].pfnp_CreateFromBuffer == GRO_p_UnknowCreateFromBuffer) return nullptr;
  // The header was only peeked at; the reader is given the record from its start.
  at = data;
  void* object = GRO_p_CreateFromBuffer(&at, end, world);
  if (object == nullptr) OSReport("GEO: graphic object %08X (type %u, version %u) is damaged\n", key, type, version);
  return object;
}

// Returns the object's address as an integer, or 0 on failure. A file that gives no data yields 0
// without a report.
uintptr_t GEO_ul_Load_ObjectCallback(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m != nullptr ? m->GetDefaultBF() : nullptr;
  if (a == nullptr) return 0;
  uint32_t length = 0;
  char* data = a->ReadFileTmp(key, &length, true, false);
  return reinterpret_cast<uintptr_t>(GEO_p_CreateFromRecord(data, length, key, nullptr));
}

void GEO_LoadGCGaoVisu(GRO_tdst_Visu_*, char**, const char*, uint32_t) {}

// Must run before type 1 records are loaded: until its row is filled, GEO_p_CreateFromRecord
// returns null for them.
void GEO_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_Geometric];
  row.pfnp_CreateFromBuffer = GEO_p_CreateFromBuffer;
  row.pfnp_Duplicate = GEO_p_Duplicate;
  row.pfn_Destroy = GEO_Free;
  row.pfn_GetTexturesUsed = GEO_GetTexturesUsed;
  row.pfnl_HasSomethingToRender = GEO_l_HasSomethingToRender;
  row.pfn_Render = GEO_Render;
}
