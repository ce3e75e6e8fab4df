/*
 * Builds, releases and queries geometry objects and their element arrays. Memory comes raw from
 * the engine's allocator, so the buffers and stitch buckets inside a block are constructed in
 * place and destroyed by hand before the block is freed. Creation zeroes the object, stores its
 * counts and lets GEO_AllocContent size the arrays from them. Release runs from the reference
 * count in GEO_Free through GEO_FreeObject and GEO_FreeContent down to the elements, whose stored
 * count must match what was allocated.
 */
#include "graphics/kit/GEOobject.h"

#include <cstring>
#include <new>

#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOload.h"

GEO_tdst_StitchBucket_::GEO_tdst_StitchBucket_() {
  for (uint16_t& b : auw_Blends) b = GEO_C_NoBlend;
}

namespace {

// The block is cleared before the index buffers are constructed; the other order would wipe what
// their constructors set.
GEO_tdst_ElementIndexedTriangles_* NewElements(uint32_t count, bool secondBank) {
  const uint32_t bytes = count * static_cast<uint32_t>(sizeof(GEO_tdst_ElementIndexedTriangles_));
  void* block = secondBank ? _MEM_p_Alloc2(bytes, "GEO_Element") : _MEM_p_Alloc(bytes, "GEO_Element");
  if (block == nullptr) return nullptr;
  std::memset(block, 0, bytes);
  auto* elements = static_cast<GEO_tdst_ElementIndexedTriangles_*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&elements[i].st_IndexBuffer) GEO_IndexBuffer();
  return elements;
}

}  // namespace

GEO_tdst_ElementIndexedTriangles_* GEO_pst_NewElements(uint32_t count, bool secondBank) {
  return NewElements(count, secondBank);
}

// The block doesn't record its length, so count must be the one it was allocated with: it decides
// how many index buffers are destroyed.
void GEO_DeleteElements(GEO_tdst_ElementIndexedTriangles_* elements, uint32_t count) {
  if (elements == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    GEO_FreeElementContent(&elements[i]);
    elements[i].st_IndexBuffer.~GEO_IndexBuffer();
  }
  _MEM_Free(elements);
}

GEO_tdst_Object_* GEO_pst_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colors,
                                 int32_t sPoints, int32_t uvs1, int useVertexBuffer) {
  auto* o = static_cast<GEO_tdst_Object_*>(_MEM_p_Alloc(sizeof(GEO_tdst_Object_), "GEO_Object"));
  if (o == nullptr) return nullptr;
  std::memset(static_cast<void*>(o), 0, sizeof(*o));
  new (&o->st_VertexBuffer) GEO_VertexBuffer();
  o->st_Id.i_Type = GEO_C_TypeGeometric;
  o->st_Id.l_NbRef = 0;
  // With a vertex buffer the object's own point, UV and colour counts stay zero, so
  // GEO_AllocContent below allocates only the elements, and sPoints is not used.
  if (useVertexBuffer) {
    o->st_VertexBuffer.Create(GEO_VertexBuffer::Usage_Mem2, static_cast<uint32_t>(points),
                              static_cast<uint32_t>(points), static_cast<uint32_t>(colors),
                              static_cast<uint32_t>(uvs), static_cast<uint32_t>(uvs1));
  } else {
    o->l_NbPoints = points;
    o->l_NbUVs = uvs;
    o->ul_NbPointColors = static_cast<uint32_t>(colors);
    o->l_NbSPoints = sPoints;
    o->l_NbUVs1 = uvs1;
  }
  o->l_NbElements = elements;
  GEO_AllocContent(o, true);
  return o;
}

// Sizes each array from the counts and flags already in the object, so both must be set before the
// call. Compressed points take 6 bytes instead of 12 and UVs 4 instead of 8, while normals stay at
// 12: 100 compressed points need 600 bytes, their normals 1200.
void GEO_AllocContent(GEO_tdst_Object_* o, bool withNormals) {
  if (o->l_NbPoints > 0) {
    const uint32_t n = static_cast<uint32_t>(o->l_NbPoints);
    const uint32_t point = (o->ul_Flags & GEO_C_Flag_CompressedPoints) != 0 ? 6 : 12;
    o->dst_Point = static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc2(n * point, "GEO_Points"));
    if (withNormals)
      o->dst_PointNormal = static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc2(n * 12, "GEO_Normals"));
    // Word 0 holds the number of colours and the colours follow it, hence the extra word: 100
    // colours take 404 bytes.
    if (o->ul_NbPointColors != 0) {
      o->dul_PointColors =
          static_cast<uint32_t*>(_MEM_p_AllocAlign2((o->ul_NbPointColors + 1) * 4, 16, "GEO_PointColors"));
      if (o->dul_PointColors != nullptr) o->dul_PointColors[0] = o->ul_NbPointColors;
    }
    if (o->l_NbSPoints > 0)
      o->dst_SPoint = static_cast<uint32_t*>(
          _MEM_p_AllocAlign(static_cast<uint32_t>(o->l_NbSPoints) * 16, 16, "GEO_SPoints"));
  }
  const uint32_t uv = (o->ul_Flags & GEO_C_Flag_CompressedPoints) != 0 ? 4 : 8;
  if (o->l_NbUVs > 0)
    o->dst_UV =
        static_cast<GEO_tdst_UV_*>(_MEM_p_AllocAlign2(static_cast<uint32_t>(o->l_NbUVs) * uv, 32, "GEO_UV"));
  if (o->l_NbUVs1 > 0)
    o->dst_UV1 =
        static_cast<GEO_tdst_UV_*>(_MEM_p_AllocAlign(static_cast<uint32_t>(o->l_NbUVs1) * uv, 32, "GEO_UV1"));
  if (o->l_NbElements > 0) {
    o->dst_Element = NewElements(static_cast<uint32_t>(o->l_NbElements), true);
    // A failed allocation drops the count too, so no loop over the elements walks a null array.
    if (o->dst_Element == nullptr) o->l_NbElements = 0;
  }
}

void GEO_AllocElementContent(GEO_tdst_ElementIndexedTriangles_* e) {
  if (e->l_NbTriangles == 0) return;
  const uint32_t bytes = (e->l_NbTriangles + 1u) * static_cast<uint32_t>(sizeof(GEO_tdst_IndexedTriangle_));
  e->dst_Triangle = static_cast<GEO_tdst_IndexedTriangle_*>(_MEM_p_AllocAlign(bytes, 16, "GEO_Triangles"));
}

// Replaces the element's buckets: the old ones are destroyed first, so a count of 0 is the way to
// release them. When the allocation fails the element is left with no buckets and a count of 0.
bool GEO_AllocStitchBuckets(GEO_tdst_ElementIndexedTriangles_* e, uint32_t count) {
  if (e->dst_StitchBuckets != nullptr) {
    for (uint32_t i = 0; i < e->uc_NbStitchBuckets; ++i) e->dst_StitchBuckets[i].~GEO_tdst_StitchBucket_();
    _MEM_Free(e->dst_StitchBuckets);
  }
  e->dst_StitchBuckets = nullptr;
  e->uc_NbStitchBuckets = 0;
  if (count == 0) return true;
  void* block = _MEM_p_Alloc(count * static_cast<uint32_t>(sizeof(GEO_tdst_StitchBucket_)), "GEO_Buckets");
  if (block == nullptr) return false;
  e->dst_StitchBuckets = static_cast<GEO_tdst_StitchBucket_*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&e->dst_StitchBuckets[i]) GEO_tdst_StitchBucket_();
  e->uc_NbStitchBuckets = static_cast<uint8_t>(count);
  return true;
}

void GEO_FreeElementContent(GEO_tdst_ElementIndexedTriangles_* e) {
  e->st_IndexBuffer.Clear();
  GEO_AllocStitchBuckets(e, 0);
}

void GEO_FreeContent(GEO_tdst_Object_* o) {
  o->st_VertexBuffer.Clear();
  GEO_SKN_DestroyObjPonderation(o->p_SKN_Objectponderation);
  o->p_SKN_Objectponderation = nullptr;
  // The elements go before their count is zeroed, since the count tells how many to destroy.
  GEO_DeleteElements(o->dst_Element, o->l_NbElements > 0 ? static_cast<uint32_t>(o->l_NbElements) : 0);
  o->dst_Element = nullptr;
  o->l_NbElements = 0;
}

void GEO_FreeObject(GEO_tdst_Object_* o) {
  if (o == nullptr) return;
  // The per-point arrays belong to whoever filled them (the effects reallocate and share them).
  GEO_FreeContent(o);
  o->st_VertexBuffer.~GEO_VertexBuffer();
  // The address is withdrawn from the manager while the block is still held, before the allocator
  // can hand it out again.
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(o));
  _MEM_Free(o);
}

void GEO_Free(void* object) {
  auto* o = static_cast<GEO_tdst_Object_*>(object);
  if (o == nullptr || GEO_TypeOf(&o->st_Id) != GEO_C_TypeGeometric) return;
  // Only the last reference frees: from 2, the first call leaves 1 and returns, the second reaches
  // 0 and releases the object.
  if (--o->st_Id.l_NbRef > 0) return;
  GEO_FreeObject(o);
}

void* GEO_p_Duplicate(GRO_tdst_Struct_*, char*, uint32_t) { return nullptr; }

// Answers 1 even when the visual has no object, so the caller must test the geometry it receives.
int32_t GEO_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = reinterpret_cast<GEO_tdst_Object_*>(visual->pst_Object);
  return 1;
}

// Folds force-on and force-off bits into the flags they govern; force-off wins, and the override
// bits themselves stay set. 0x10 must be settled before 0x4, which it suppresses: 0x20 alone gives
// 0x24, but 0x60 first becomes 0x70 and then keeps 0x4 clear.
uint32_t GEO_ApplyOverrides(uint32_t f) {
  const auto set = [&](uint32_t bit, bool on) { f = on ? (f | bit) : (f & ~bit); };
  set(0x1000, (f & (0x1000 | 0x2000)) != 0 && (f & 0x4000) == 0);
  set(0x10, (f & (0x10 | 0x40)) != 0);
  set(0x4, (f & (0x4 | 0x20)) != 0 && (f & 0x10) == 0);
  set(0x80, (f & 0x80) != 0 && (f & 0x200) == 0);
  set(0x100, (f & 0x100) != 0 && (f & 0x400) == 0);
  return f;
}

// A static LOD is answered by its first level; types other than these three give null.
GEO_tdst_Object_* GRO_p_GetMainGeo(GRO_tdst_Struct_* object) {
  if (object == nullptr) return nullptr;
  switch (GEO_TypeOf(object)) {
    case GEO_C_TypeGeometric:
    case GEO_C_TypeSubGeometry:
      return reinterpret_cast<GEO_tdst_Object_*>(object);
    case GEO_C_TypeStaticLOD:
      return GEO_pst_StaticLOD_FirstLevel(object);
    default:
      return nullptr;
  }
}
