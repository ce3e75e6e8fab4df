// Graphic-object records of the geometry types (meshes, levels of detail, sub-geometries), read as the
// loader callback reads a file, in script form and, when the first byte is odd, as binary data. A loaded
// mesh is then walked as the draw walks it: every index of every element must name an entry of its
// stream, and every blend of its buckets an entry of the skin.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEO_SubGeometry.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOstaticLOD.h"

namespace {

volatile uint32_t g_sink;

void Walk(const GEO_IndexBuffer& ib, const GEO_VertexBuffer& vb) {
  if (!ib.HasSlot(GEO_IB_Position)) return;
  for (uint32_t v = 0; v < ib.GetVertexCount(); ++v) {
    MATH_tdst_Vector_ p{};
    vb.GetPositionCmpr(ib.GetPositionIndex(v), &p);
    // The coordinate's bits, not its value: a loaded float may be NaN or out of an integer's range.
    uint32_t bits;
    std::memcpy(&bits, &p.x, sizeof bits);
    g_sink = g_sink + bits;
    if (ib.HasTexCoord0Indices()) {
      GEO_tdst_UV_ uv{};
      vb.GetTexCoord0Cmpr(ib.GetTexCoord0Index(v), &uv);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    GEO_Init();
    GEO_StaticLOD_Init();
    GEO_SubGeometryInit();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const bool binary = (data[0] & 1) != 0;
  std::vector<char> record(data + 1, data + size);
  LOA_gb_SpeedMode = binary ? 1 : 0;
  BIG_gi_ReadMode = binary ? 2 : 0;
  void* object = GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 0, nullptr);
  LOA_gb_SpeedMode = 0;
  BIG_gi_ReadMode = 0;
  if (object == nullptr) return 0;
  auto* header = static_cast<GRO_tdst_Struct_*>(object);
  if (GEO_TypeOf(header) == GEO_C_TypeGeometric) {
    auto* mesh = static_cast<GEO_tdst_Object_*>(object);
    for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
      const GEO_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
      Walk(el.st_IndexBuffer, mesh->st_VertexBuffer);
      for (uint32_t k = 0; k < el.uc_NbStitchBuckets; ++k)
        Walk(el.dst_StitchBuckets[k], mesh->st_VertexBuffer);
    }
    GEO_SKN_ComputeNormals(mesh);
  }
  GRO_Release(header);
  return 0;
}
