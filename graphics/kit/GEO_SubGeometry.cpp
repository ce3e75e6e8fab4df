/*
 * Loads, draws and frees element lists that index another object's vertex streams. Loading parses
 * the elements and leaves the main geometry pointer to be filled through a file reference, so
 * drawing and the texture query test it for null. Both work by lending the element list to the
 * main object, calling the ordinary geometry code, and putting the main object's own list back.
 * During such a call the main object is altered in place, so its fields have to be saved first and
 * restored before anything else reads them. Index buffers are built from the triangle lists on the
 * way to a draw, once the main geometry is known.
 */
#include "graphics/kit/GEO_SubGeometry.h"

#include <algorithm>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEOdisplay.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOread.h"

namespace {
// A main key of this value or of 0 records no reference, and pst_MainGeo stays null.
constexpr uint32_t kNoKey = 0xFFFFFFFF;
}

// The cursor moves only on success; on failure the result is null and the caller's cursor is where
// it was.
void* GEO_p_SubGeometry_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                                         uint32_t version) {
  GEO_Reader r(*cursor, end);
  const uint32_t kept = r.U32();
  const uint32_t main = r.U32();
  const uint32_t count = r.U32();
  // Six 16-bit indices and one 32-bit word make 16 bytes, and a further word follows outside
  // binary data: 10 triangles take 160 bytes there, 200 otherwise.
  const uint32_t perTriangle = 16 + (LOA_IsBinaryData() ? 0 : 4);
  // An element takes at least 8 bytes from version 1 on (material and triangle count) and 4
  // before, so an impossible count is refused before it sizes an allocation.
  if (r.bad || !r.Fits(count, version >= 1 ? 8 : 4)) return nullptr;
  auto* sub =
      static_cast<GEO_tdst_SubGeometry_*>(_MEM_p_Alloc(sizeof(GEO_tdst_SubGeometry_), "GEO_SubGeometry"));
  if (sub == nullptr) return nullptr;
  // The zeroed fields let the failure path below hand a half-built record to GEO_SubGeometry_Free.
  std::memset(sub, 0, sizeof(*sub));
  sub->st_Id.i_Type = GEO_C_TypeSubGeometry;
  sub->ul_Kept = kept;
  if (count != 0) {
    sub->dst_Element = GEO_pst_NewElements(count, false);
    // The count is set only when the array exists, so neither the loop below nor the free walks a
    // null array; the missing array is caught after the loop.
    if (sub->dst_Element != nullptr) sub->ul_NbElements = count;
  }
  for (uint32_t e = 0; e < sub->ul_NbElements && !r.bad; ++e) {
    GEO_tdst_ElementIndexedTriangles_& el = sub->dst_Element[e];
    el.l_MaterialId = version >= 1 ? static_cast<int16_t>(r.U32()) : 0;
    const uint32_t triangles = r.U32();
    // The limit is 65535 / 3 = 21845 triangles, which keeps both the triangle count and three
    // indices per triangle (65535) within 16 bits.
    if (!r.Fits(triangles, perTriangle) || triangles > 0xFFFF / 3) {
      r.bad = true;
      break;
    }
    el.l_NbTriangles = static_cast<uint16_t>(triangles);
    if (triangles != 0) {
      el.dst_Triangle = static_cast<GEO_tdst_IndexedTriangle_*>(_MEM_p_AllocAlign(
          triangles * static_cast<uint32_t>(sizeof(GEO_tdst_IndexedTriangle_)), 16, "GEO_SubTriangles"));
      if (el.dst_Triangle == nullptr) {
        r.bad = true;
        break;
      }
      std::memset(el.dst_Triangle, 0, triangles * sizeof(GEO_tdst_IndexedTriangle_));
    }
    for (uint32_t t = 0; t < triangles; ++t) {
      GEO_tdst_IndexedTriangle_& tri = el.dst_Triangle[t];
      for (uint16_t& i : tri.auw_Index) i = r.U16();
      for (uint16_t& i : tri.auw_UV) i = r.U16();
      // This word and the next are read and dropped, to keep the reader in step with the record
      // size that perTriangle counts.
      r.U32();
      r.U32(LOA_eBinFlags_NotInBin);
    }
  }
  if (r.bad || (count != 0 && sub->dst_Element == nullptr)) {
    // With the count at 0, the decrement in GEO_SubGeometry_Free leaves no reference and the
    // partial record is released at once.
    sub->st_Id.l_NbRef = 0;
    GEO_SubGeometry_Free(sub);
    return nullptr;
  }
  // Recorded last, because the loader is given the address of pst_MainGeo inside the record; a
  // record freed above must not leave that address behind.
  if (main != 0 && main != kNoKey)
    _LOA_MakeFileRef(main, reinterpret_cast<uintptr_t*>(&sub->pst_MainGeo), GEO_ul_Load_ObjectCallback,
                     LOA_C_MustExist);
  *cursor = r.at;
  return sub;
}

// Gives up one reference and releases the memory when none is left; null and objects of another
// type are ignored. The main geometry is borrowed and is not touched.
void GEO_SubGeometry_Free(void* object) {
  auto* sub = static_cast<GEO_tdst_SubGeometry_*>(object);
  if (sub == nullptr || GEO_TypeOf(&sub->st_Id) != GEO_C_TypeSubGeometry) return;
  if (--sub->st_Id.l_NbRef > 0) return;
  for (uint32_t e = 0; e < sub->ul_NbElements; ++e) {
    _MEM_Free(sub->dst_Element[e].dst_Triangle);
    sub->dst_Element[e].dst_Triangle = nullptr;
  }
  GEO_DeleteElements(sub->dst_Element, sub->ul_NbElements);
  sub->dst_Element = nullptr;
  sub->ul_NbElements = 0;
  // The address leaves the file manager before the memory is freed, so no key still leads to it.
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(sub));
  _MEM_Free(sub);
}

// No geometry is handed out; the answer is nonzero exactly when bit 0x8 of the display's render
// flags is set.
int32_t GEO_l_SubGeometry_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  return static_cast<int32_t>(GEO_ul_DisplayRenderFlags() & 0x8);
}

void GEO_SubGeometry_BuildIndexBuffers(GEO_tdst_SubGeometry_* sub) {
  GEO_tdst_Object_* main = sub->pst_MainGeo;
  if (main == nullptr) return;
  const GEO_VertexBuffer& vb = main->st_VertexBuffer;
  for (uint32_t e = 0; e < sub->ul_NbElements; ++e) {
    GEO_tdst_ElementIndexedTriangles_& el = sub->dst_Element[e];
    // Elements already built are skipped, so calling this at every draw is cheap.
    if (el.st_IndexBuffer.GetData() != nullptr || el.l_NbTriangles == 0) continue;
    // Host: the triangles reach the processor as an index buffer over the main geometry's streams.
    const uint32_t colors = vb.GetNumColor() != 0 ? vb.GetNumColor() : vb.GetNumColorConst();
    bool fits = true;
    for (uint32_t t = 0; t < el.l_NbTriangles && fits; ++t) {
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t p = el.dst_Triangle[t].auw_Index[k], uv = el.dst_Triangle[t].auw_UV[k];
        // Positions, colours and normals share one index, and both texture coordinate sets share
        // the other. Absent normals or coordinates pass, but with no colours of either kind
        // nothing fits. One bad index drops the whole element: with 100 positions, index 100 is
        // already outside.
        fits = fits && p < vb.GetNumPosition() && p < colors &&
               (vb.GetNumNormal() == 0 || p < vb.GetNumNormal()) &&
               (vb.GetNumTexCoord0() == 0 || uv < vb.GetNumTexCoord0()) &&
               (vb.GetNumTexCoord1() == 0 || uv < vb.GetNumTexCoord1());
      }
    }
    GEO_IndexBuffer& ib = el.st_IndexBuffer;
    if (!fits || !ib.Create(GEO_IndexBuffer::Usage_Mem2, 3u * el.l_NbTriangles, vb, 0, 0)) continue;
    ib.Lock();
    for (uint32_t t = 0; t < el.l_NbTriangles; ++t) {
      for (uint32_t k = 0; k < 3; ++k) {
        // Entry n is corner k of triangle t: corner 1 of triangle 2 is entry 7.
        const uint32_t n = 3 * t + k, p = el.dst_Triangle[t].auw_Index[k], uv = el.dst_Triangle[t].auw_UV[k];
        ib.SetPositionIndex(n, p);
        if (ib.HasNormalIndices()) ib.SetNormalIndex(n, p);
        if (ib.HasColorIndices()) ib.SetColorIndex(n, p);
        if (ib.HasTexCoord0Indices()) ib.SetTexCoord0Index(n, uv);
        if (ib.HasTexCoord1Indices()) ib.SetTexCoord1Index(n, uv);
      }
    }
    ib.SyncVertexFormat(vb);
  }
}

void GEO_SubGeometry_Render(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return;
  auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  auto* sub = reinterpret_cast<GEO_tdst_SubGeometry_*>(visual->pst_Object);
  // Host: a sub-geometry whose main geometry is missing draws nothing.
  if (sub->ul_NbElements == 0 || sub->pst_MainGeo == nullptr) return;
  GEO_SubGeometry_BuildIndexBuffers(sub);
  GEO_tdst_Object_* main = sub->pst_MainGeo;
  GEO_tdst_ElementIndexedTriangles_* elements = main->dst_Element;
  const int32_t count = main->l_NbElements;
  // From here until the fields are put back, the main object stands in for the sub-geometry.
  main->dst_Element = sub->dst_Element;
  // Host: no more elements than the sub-geometry has.
  main->l_NbElements = std::min<int32_t>(count, static_cast<int32_t>(sub->ul_NbElements));
  // GEO_Render takes its mesh from the visual, so the visual has to point at the main object
  // during the call.
  visual->pst_Object = &main->st_Id;
  main->st_Id.i_Type = GEO_C_TypeSubGeometry;
  GEO_Render(object);
  // The type goes back to this fixed value, not to a saved one, so the main object has to be a
  // plain geometric object.
  main->st_Id.i_Type = GEO_C_TypeGeometric;
  main->dst_Element = elements;
  main->l_NbElements = count;
  visual->pst_Object = &sub->st_Id;
}

void GEO_SubGeometry_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material) {
  auto* sub = reinterpret_cast<GEO_tdst_SubGeometry_*>(object);
  if (sub == nullptr || GEO_TypeOf(&sub->st_Id) != GEO_C_TypeSubGeometry || sub->pst_MainGeo == nullptr)
    return;
  // The main geometry answers for the sub-geometry's elements, as it draws them.
  GEO_tdst_Object_* main = sub->pst_MainGeo;
  GEO_tdst_ElementIndexedTriangles_* elements = main->dst_Element;
  const int32_t count = main->l_NbElements;
  main->dst_Element = sub->dst_Element;
  // The full count is within bounds here, since the list being walked is the sub-geometry's own.
  main->l_NbElements = static_cast<int32_t>(sub->ul_NbElements);
  GEO_GetTexturesUsed(&main->st_Id, used, material);
  main->dst_Element = elements;
  main->l_NbElements = count;
}

// Fills five entries of the type's interface row and leaves its other entries as they are.
void GEO_SubGeometryInit() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_GeoSubGeometry];
  row.pfn_GetTexturesUsed = GEO_SubGeometry_GetTexturesUsed;
  row.pfnp_CreateFromBuffer = GEO_p_SubGeometry_CreateFromBuffer;
  row.pfn_Destroy = GEO_SubGeometry_Free;
  row.pfnl_HasSomethingToRender = GEO_l_SubGeometry_HasSomethingToRender;
  row.pfn_Render = GEO_SubGeometry_Render;
}
