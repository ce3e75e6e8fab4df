// The geometry draw's material entries, answered by the materials module, and the material draw's
// device operations and per-draw state, taken from the display device.
#include <cstddef>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "platform/gx/gx.h"

namespace {

// ---- The material draw's device operations: the display device's own ----------------------------------

// The draw's switches and constant colour, as the device reads them when it draws: the vertex-colour
// and constant-colour switches, the second coordinate set, and the compute area's constant colour
// (word 1) and colour XOR mask (word 2).
void ToDevice(GDInterface* d) {
  const MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  d->ul_UseVertexColors = s.b_VertexColors;
  d->ul_UseConstantColor = s.b_ConstantColor;
  d->ul_UVSet = s.b_SecondUVSet;
  if (d->pul_ComputeArea != nullptr) {
    d->pul_ComputeArea[1] = s.ul_ConstantColor;
    d->pul_ComputeArea[2] = s.ul_ColorXor;
  }
}

void OpSetTextureBlending(GDInterface* d, int32_t texture, uint32_t flags, uint32_t extended, uint32_t custom) {
  if (d == nullptr) return;
  d->uc_LocalAlpha = MAT_gst_DrawState.uc_LocalAlpha;
  d->SetTextureBlending(static_cast<uint32_t>(texture), flags, extended, custom != 0 ? 1 : 0);
}
void OpSetTexGen(GDInterface* d, uint32_t source, const MATH_tdst_Matrix_* matrix) {
  if (d == nullptr) return;
  MATH_tdst_Matrix_ copy;
  if (matrix != nullptr) copy = *matrix;
  d->SetTexGen(static_cast<GDI_TexGenSource>(source), matrix != nullptr ? &copy : nullptr);
}
void OpDrawTriangles(GDInterface* d) {
  if (d == nullptr) return;
  ToDevice(d);
  d->DrawTriangles();
  // The draw that takes the constant colour clears its switch.
  MAT_gst_DrawState.b_ConstantColor = static_cast<uint8_t>(d->ul_UseConstantColor != 0);
}
void OpDrawIndexedTriangles(GDInterface* d, const void* element, const void* points, const void* uv,
                            uint32_t count) {
  if (d == nullptr) return;
  ToDevice(d);
  d->DrawIndexedTriangles(static_cast<GEO_tdst_ElementIndexedTriangles_*>(const_cast<void*>(element)),
                          static_cast<MATH_tdst_Vector_*>(const_cast<void*>(points)),
                          static_cast<GEO_tdst_UV_*>(const_cast<void*>(uv)), count);
}
void OpModulate(GDInterface* d, uint32_t colour) {
  if (d != nullptr) d->ModulateLightsAndAmbientWithColor(colour);
}
void OpRestoreLightColor(GDInterface* d) {
  if (d != nullptr) d->RestoreLightColor();
}
void OpEnableLighting(GDInterface* d, int32_t on) {
  if (d != nullptr) d->EnableLighting(on);
}
int32_t OpIsLightingEnable(GDInterface* d) { return d != nullptr ? d->IsLightingEnable() : 0; }
void OpResetLights(GDInterface* d) {
  if (d != nullptr) d->ResetLights();
}
void OpSetAmbientColor(GDInterface* d, uint32_t colour) {
  if (d != nullptr) d->SetAmbientColor(colour);
}
// The visual's per-instance colours are a buffer of the display's bound-buffer stack while a level
// draws with them.
void OpPushVertexBuffer(GDInterface* d, void* buffer) {
  if (d == nullptr || buffer == nullptr || d->ul_BoundVertexBufferCount >= 8) return;
  d->apst_BoundVertexBuffers[d->ul_BoundVertexBufferCount++] = static_cast<GEO_VertexBuffer*>(buffer);
}
void OpPopVertexBuffer(GDInterface* d) {
  if (d != nullptr && d->ul_BoundVertexBufferCount > 1) --d->ul_BoundVertexBufferCount;
}
// The cartoon ramp shades with the first light of the display's list.
void OpChangeLightColorForCartoon(GDInterface* d) {
  if (d == nullptr || d->st_LightList.ul_Current == 0 || d->st_LightList.dpst_Light == nullptr) return;
  LIGHT_tdst_Light_* light = LIGHT_pst_GetLight(d->st_LightList.dpst_Light[0]);
  if (light == nullptr) return;
  if (d->pul_ComputeArea != nullptr) d->pul_ComputeArea[1] = MAT_gst_DrawState.ul_ConstantColor;
  d->ChangeLightColorForCartoon(light);
  if (d->pul_ComputeArea != nullptr) MAT_gst_DrawState.ul_ConstantColor = d->pul_ComputeArea[1];
  MAT_gst_DrawState.b_VertexColors = static_cast<uint8_t>(d->ul_UseVertexColors != 0);
  MAT_gst_DrawState.b_ConstantColor = static_cast<uint8_t>(d->ul_UseConstantColor != 0);
}

// A sprite-generator level: the element's surface as the draw holds it (the mesh's points and normals,
// the current vertex colours or the constant colour), with the coordinates the level chose, its
// triangles and the camera of the moment.
const GEO_tdst_Object_* s_pSpriteMesh = nullptr;

// A mesh loaded from its record keeps its points, normals and coordinates in its vertex buffer and its
// triangles in its elements' index buffers, with no point arrays beside them: the surface is read from
// there, one coordinate per point.
struct BufferSurface {
  std::vector<MATH_tdst_Vector_> points, normals;
  std::vector<float> uv;
  std::vector<uint16_t> triangles;
};

bool FillFromBuffers(const GEO_tdst_Object_* mesh, const GEO_tdst_ElementIndexedTriangles_* element,
                     bool second, BufferSurface* out) {
  const GEO_VertexBuffer& vb = mesh->st_VertexBuffer;
  const GEO_IndexBuffer& ib = element->st_IndexBuffer;
  const uint32_t n = vb.GetNumPosition();
  if (n == 0 || n > 0xFFFFu || vb.GetNumNormal() < n || ib.GetData() == nullptr) return false;
  const uint32_t uvCount = second ? vb.GetNumTexCoord1() : vb.GetNumTexCoord0();
  if (uvCount < n) return false;
  out->points.resize(n);
  out->normals.resize(n);
  out->uv.resize(2u * n);
  for (uint32_t i = 0; i < n; ++i) {
    vb.GetPositionCmpr(i, &out->points[i]);
    vb.GetNormalCmpr(i, &out->normals[i]);
    GEO_tdst_UV_ c{};
    if (second)
      vb.GetTexCoord1Cmpr(i, &c);
    else
      vb.GetTexCoord0Cmpr(i, &c);
    out->uv[2 * i] = c.fU, out->uv[2 * i + 1] = c.fV;
  }
  // A strip's odd triangles turn the other way; the count keeps every corner inside the buffer.
  const uint32_t count = ib.GetNumTriangles();
  out->triangles.reserve(3u * count);
  for (uint32_t t = 0; t < count; ++t) {
    const uint32_t first = ib.IsStrip() ? t : 3 * t;
    uint32_t corner[3] = {ib.GetPositionIndex(first), ib.GetPositionIndex(first + 1),
                          ib.GetPositionIndex(first + 2)};
    if (ib.IsStrip() && (t & 1) != 0) std::swap(corner[0], corner[1]);
    if (corner[0] >= n || corner[1] >= n || corner[2] >= n) continue;
    for (uint32_t k : corner) out->triangles.push_back(static_cast<uint16_t>(k));
  }
  return !out->triangles.empty();
}

void OpRasterizeUV(GDInterface* d, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MTLevel_* level) {
  const TEX_tdst_Data_* t = TEX_List_GetTexture(level->l_TextureId);
  const auto* element = static_cast<const GEO_tdst_ElementIndexedTriangles_*>(geo->p_Element);
  const GEO_tdst_Object_* mesh = s_pSpriteMesh;
  if (d == nullptr || t == nullptr || t->p_Data == nullptr || element == nullptr || mesh == nullptr) return;
  const MAT_tdst_DrawState_& ds = MAT_gst_DrawState;
  MAT_tdst_SpriteSurface_ s = {};
  std::vector<uint16_t> triangles;
  BufferSurface buffers;
  if (element->dst_Triangle != nullptr && mesh->dst_Point != nullptr) {
    // The display's point array is the mesh's once the object draw has set it; the mesh's own is taken
    // so that a direct element draw never pairs another mesh's points with this mesh's counts.
    s.dst_Point = mesh->dst_Point;
    s.dst_Normal = mesh->dst_PointNormal;
    s.ul_NbPoints = mesh->l_NbPoints > 0 ? static_cast<uint32_t>(mesh->l_NbPoints) : 0u;
    s.df_UV = static_cast<const float*>(ds.p_UVStream);
    const int32_t uvs = ds.p_UVStream == mesh->dst_UV1 ? mesh->l_NbUVs1 : mesh->l_NbUVs;
    s.ul_NbUV = uvs > 0 ? static_cast<uint32_t>(uvs) : 0u;
    s.b_UVIndicesArePoints = static_cast<uint8_t>((ds.ul_PerDrawFlags & 0x2u) != 0);
    const uint32_t stride = s.b_UVIndicesArePoints ? 3u : 6u;
    triangles.resize(static_cast<size_t>(element->l_NbTriangles) * stride);
    for (uint32_t i = 0; i < element->l_NbTriangles; ++i) {
      const GEO_tdst_IndexedTriangle_& tri = element->dst_Triangle[i];
      for (uint32_t k = 0; k < 3; ++k) {
        triangles[i * stride + k] = tri.auw_Index[k];
        if (stride == 6) triangles[i * stride + 3 + k] = tri.auw_UV[k];
      }
    }
    s.duw_Triangles = triangles.data();
    s.ul_NbTriangles = element->l_NbTriangles;
  } else {
    const bool second = ds.p_UVStream != nullptr && ds.p_UVStream == mesh->dst_UV1;
    if (!FillFromBuffers(mesh, element, second, &buffers)) return;
    s.dst_Point = buffers.points.data();
    s.dst_Normal = buffers.normals.data();
    s.ul_NbPoints = static_cast<uint32_t>(buffers.points.size());
    s.df_UV = buffers.uv.data();
    s.ul_NbUV = s.ul_NbPoints;
    s.b_UVIndicesArePoints = 1;
    s.duw_Triangles = buffers.triangles.data();
    s.ul_NbTriangles = static_cast<uint32_t>(buffers.triangles.size() / 3);
  }
  s.dul_Color = d->pul_CurrentVertexColors;
  s.ul_ConstantColor = ds.ul_ConstantColor;
  s.st_ObjectToCamera = ds.st_ObjectToCamera;
  s.f_FieldOfView = d->st_Camera.f_FieldOfVision;
  MAT_RasterizeUV(d, &s, level, static_cast<const MAT_tdst_SpriteGen_*>(t->p_Data));
}

const MAT_tdst_DeviceOps_ kDisplayOps = {OpSetTextureBlending, OpSetTexGen,
                                         OpDrawTriangles,      OpDrawIndexedTriangles,
                                         GXSetZScaleOffset,    OpModulate,
                                         OpRestoreLightColor,  OpEnableLighting,
                                         OpIsLightingEnable,   OpResetLights,
                                         OpSetAmbientColor,    OpPushVertexBuffer,
                                         OpPopVertexBuffer,    OpChangeLightColorForCartoon,
                                         OpRasterizeUV};

// ---- The per-draw state of an element, from the display -------------------------------------------------

constexpr uint32_t kKilled = 0x4000000;

void FillDrawState(GDInterface* d, GEO_tdst_Object_* mesh, GEO_VertexBuffer* instanceColours) {
  MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  OBJ_tdst_GameObject_* object = d->pst_CurrentObject;
  const GRO_tdst_Visu_* visual =
      object != nullptr && object->pst_Base != nullptr && (object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0
          ? static_cast<const GRO_tdst_Visu_*>(object->pst_Base->pst_Visu)
          : nullptr;
  s.ul_FrameCounter = d->ul_FrameCount;
  // Host: the draw runs only inside the frame loop's display, so the engine runs whenever it draws.
  s.b_ObjectMayAdvance =
      static_cast<uint8_t>(object != nullptr && (object->ul_StatusAndControlFlags & kKilled) == 0);
  s.ul_RenderFlags = d->ul_DrawMask;
  s.pst_OverrideMaterial = reinterpret_cast<MAT_tdst_Material_*>(d->pst_ProjectionMaterial);
  const DrawListManager* lists = DrawListManager::sm_pInstance;
  s.b_GlowPass = static_cast<uint8_t>(lists != nullptr && lists->m_bFlushingGlow != 0);
  s.b_ObjectHasBase = static_cast<uint8_t>(object != nullptr && object->pst_Base != nullptr);
  s.b_HasVisual = static_cast<uint8_t>(visual != nullptr);
  s.ul_VisualFlags = visual != nullptr ? visual->ul_DrawMask : 0;
  s.l_VisualTexture = visual != nullptr ? visual->w_TextureIndex : -1;
  // Host: the visual's per-instance colours are a plain array, which a vertex buffer of this draw carries.
  s.puc_VisualGlow = visual != nullptr ? &const_cast<GRO_tdst_Visu_*>(visual)->uc_Glow : nullptr;
  s.p_VisualVertexBuffer = nullptr;
  if (visual != nullptr && visual->st_VertexColors.ul_Count != 0 &&
      visual->st_VertexColors.dul_Colors != nullptr) {
    const uint32_t n = visual->st_VertexColors.ul_Count;
    instanceColours->CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 0, 0, n, 0, 0);
    if (instanceColours->GetData(GEO_VB_Color) != nullptr) {
      instanceColours->Lock();
      for (uint32_t i = 0; i < n; ++i) instanceColours->SetColor(i, visual->st_VertexColors.dul_Colors[i]);
      instanceColours->Unlock();
      s.p_VisualVertexBuffer = instanceColours;
    }
  }
  s.b_LightmapCoordinates = static_cast<uint8_t>(mesh->st_VertexBuffer.GetNumTexCoord1() != 0);
  s.ul_CurrentColor = 0xFFFFFFFFu;
  s.ul_AmbientColor = d->GetAmbientColor();
  // A mesh drawn with no material level shows its own vertex colours.
  s.b_VertexColors = 1;
  s.b_ConstantColor = 0;
  s.ul_ConstantColor = 0xFFFFFFFFu;
  s.b_SecondUVSet = 0;
  s.p_CurrentColorArray = d->pul_CurrentVertexColors;
  const SOFT_tdst_MatrixStack_& stack = d->st_MatrixStack;
  if (stack.pst_CurrentMatrix != nullptr)
    s.st_ObjectToCamera = *stack.pst_CurrentMatrix;
  else
    MATH_SetIdentityMatrix(&s.st_ObjectToCamera);
  if (object != nullptr && object->pst_GlobalMatrix != nullptr)
    s.st_ObjectGlobal = *object->pst_GlobalMatrix;
  else
    MATH_SetIdentityMatrix(&s.st_ObjectGlobal);
  s.st_BoundingFirst =
      object != nullptr && object->pst_BV != nullptr ? object->pst_BV->st_GMin : MATH_tdst_Vector_{0, 0, 0};
  s.st_TextureProjection = d->st_ProjectionTextureMatrix;
  s.b_HasLight = 0;
  if (d->st_LightList.ul_Current != 0 && d->st_LightList.dpst_Light != nullptr) {
    OBJ_tdst_GameObject_* lightObject = d->st_LightList.dpst_Light[0];
    if (const LIGHT_tdst_Light_* light = LIGHT_pst_GetLight(lightObject)) {
      s.b_HasLight = 1;
      s.ul_LightKind = LIGHT_ul_Kind(light);
      if (lightObject->pst_GlobalMatrix != nullptr) {
        s.st_LightPosition = lightObject->pst_GlobalMatrix->T;
        s.st_LightJ = lightObject->pst_GlobalMatrix->J;
      }
    }
  }
}

MAT_tdst_Material_* Mat(GRO_tdst_Struct_* material) {
  return reinterpret_cast<MAT_tdst_Material_*>(material);
}

uint32_t ValidityMask(GRO_tdst_Struct_* material, int32_t element, GEO_tdst_Object_* mesh) {
  const int32_t count = mesh != nullptr && mesh->dst_Element != nullptr ? mesh->l_NbElements : 0;
  std::vector<int32_t> indices(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t e = 0; e < count; ++e) indices[static_cast<size_t>(e)] = mesh->dst_Element[e].l_MaterialId;
  return MAT_GetValidityMASK(Mat(material), element, indices.data(), count);
}

int32_t Transparent(GRO_tdst_Struct_* material, int32_t element, uint32_t) {
  return MAT_IsMaterialTransparent(Mat(material), element, nullptr, 0);
}

void Draw(GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material, GEO_tdst_ElementIndexedTriangles_* element) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr) return;
  GEO_VertexBuffer instanceColours;
  FillDrawState(d, mesh, &instanceColours);
  const MAT_tdst_DrawGeometry_ geo = {static_cast<uint8_t>(mesh->st_VertexBuffer.GetNumPosition() != 0),
                                      mesh->dst_Point,
                                      mesh->dst_UV,
                                      mesh->dst_UV1,
                                      mesh->l_NbPoints > 0 ? static_cast<uint32_t>(mesh->l_NbPoints) : 0u,
                                      element,
                                      element->l_MaterialId,
                                      nullptr};  // sprite levels take the surface from the mesh
  s_pSpriteMesh = mesh;
  MAT_DrawIndexedTriangle(d, &geo, Mat(material));
  s_pSpriteMesh = nullptr;
}

void TestUsed(GRO_tdst_Struct_* material, char* used) {
  MAT_TestUsedForMat(Mat(material), reinterpret_cast<uint8_t*>(used));
}

int32_t SubCount(GRO_tdst_Struct_* multi) {
  return reinterpret_cast<MAT_tdst_Multi_*>(multi)->l_NumberOfSubMaterials;
}

GRO_tdst_Struct_* Sub(GRO_tdst_Struct_* multi, int32_t index) {
  auto* m = reinterpret_cast<MAT_tdst_Multi_*>(multi);
  if (m->dpst_SubMaterial == nullptr || index < 0 || index >= m->l_NumberOfSubMaterials) return nullptr;
  MAT_tdst_Material_* sub = m->dpst_SubMaterial[index];
  return sub != nullptr ? &sub->st_Id : nullptr;
}

}  // namespace

void GEO_UseMaterialDraw() {
  GEO_tdst_DrawHooks_ hooks = {};
  hooks.pfnul_GetValidityMask = ValidityMask;
  hooks.pfnl_IsMaterialTransparent = Transparent;
  hooks.pfn_DrawIndexedTriangle = Draw;
  hooks.pfn_TestUsedForMat = TestUsed;
  hooks.pfnl_SubMaterialCount = SubCount;
  hooks.pfnp_SubMaterial = Sub;
  GEO_SetMaterialHooks(hooks);
  MAT_SetDeviceOps(&kDisplayOps);
}
