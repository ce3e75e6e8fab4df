/*
 * Loads texture projectors and draws their material over the objects they reach. Visible
 * projectors and dynamic receivers are first collected in global lists; the projection pass then
 * builds a world-to-texture matrix for each usable projector and redraws static receivers, then
 * dynamic ones, with it. Static receivers come either from the list stored in the projector or
 * from the visibility sector that holds it. The draws take their settings from the shared
 * GDInterface instance, so the order in which its fields are set and put back matters. The lists
 * keep raw pointers until they are cleared, so what they point to must live that long.
 */
#include "graphics/visibility/PROtextureProjector.h"

#include <cmath>
#include <new>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilitySector.h"

std::vector<OBJ_tdst_GameObject_*> g_VisibleTextureProjectorList;
// This list and the matrix list below run in parallel: entry i of one belongs to entry i of the
// other. A null matrix means the object is drawn with its own global matrix.
std::vector<OBJ_tdst_GameObject_*> g_DynamicObjectList;
std::vector<MATH_tdst_Matrix_*> g_DynamicObjectMatrixList;

namespace {

constexpr float kDegreesToHalfRadians = 0.008726646f;
// Object-draw flags the projection pass clears, and the one it sets.
constexpr uint32_t kProjectionClears = 0x00150E04u;
constexpr uint32_t kProjectionSets = 0x8u;

void SetDefaults(PRO_tdst_TextureProjector_* p) {
  p->ul_SpareMark = 0;
  p->ul_PrecomputedReceivers = 1;
  p->ul_SecondFlag = 1;
  p->f_Far = 10.0f;
  p->f_Near = 0.01f;
  p->f_HorizontalAngle = 40.0f;
  p->f_VerticalAngle = 40.0f;
  p->f_HorizontalTangent = p->f_VerticalTangent = 0.0f;
  p->af_Params[0] = 0.01f;
  p->af_Params[1] = 0.0f;
  p->af_Params[2] = 10.0f;
  p->af_Params[3] = 0.0f;
}

void FreeReceivers(PRO_tdst_TextureProjector_* p) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // The projector owns the index buffers of its receivers, but not the receiver objects, which are
  // left alone here.
  for (PRO_ReceiverInfo& r : p->st_Receivers)
    if (r.p_IndexBuffer != nullptr && h.pfn_FreeIndexBuffer != nullptr)
      h.pfn_FreeIndexBuffer(r.p_IndexBuffer);
  p->st_Receivers.clear();
}

// The engine matrix as a plain 4 x 4 row-vector matrix.
PRO_tdst_Matrix44_ ToMatrix44(const MATH_tdst_Matrix_* in) {
  MATH_tdst_Matrix_ m;
  MATH_MakeOGLMatrix(&m, in);
  // Each axis is a row and the translation is the last row, so a vertex multiplies from the left.
  // The scale fields supply the fourth column.
  return {{{m.I.x, m.I.y, m.I.z, m.Sx},
           {m.J.x, m.J.y, m.J.z, m.Sy},
           {m.K.x, m.K.y, m.K.z, m.Sz},
           {m.T.x, m.T.y, m.T.z, m.w}}};
}

MATH_tdst_Matrix_ ToEngine(const PRO_tdst_Matrix44_& a) {
  MATH_tdst_Matrix_ m;
  m.I = {a.m[0][0], a.m[0][1], a.m[0][2]};
  // The fourth column goes into the scale fields and w, mirroring ToMatrix44. After a projection
  // these hold plain matrix elements, not scales.
  m.Sx = a.m[0][3];
  m.J = {a.m[1][0], a.m[1][1], a.m[1][2]};
  m.Sy = a.m[1][3];
  m.K = {a.m[2][0], a.m[2][1], a.m[2][2]};
  m.Sz = a.m[2][3];
  m.T = {a.m[3][0], a.m[3][1], a.m[3][2]};
  m.w = a.m[3][3];
  m.lType = MATH_Ci_TypeMask;
  return m;
}

PRO_tdst_TextureProjector_* ProjectorOf(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr || object->pst_Base->pst_Visu == nullptr)
    return nullptr;
  GRO_tdst_Struct_* g = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu)->pst_Object;
  // The type test is what makes the cast below valid. It also relies on the graphic-object header
  // being the first thing in the projector.
  if (g == nullptr || g->i_Type != GRO_TextureProjector) return nullptr;
  return reinterpret_cast<PRO_tdst_TextureProjector_*>(g);
}

GRO_tdst_Struct_* MaterialOf(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr || object->pst_Base->pst_Visu == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu)->pst_Material;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool SphereBox(const MATH_tdst_Vector_& c, float r, const MATH_tdst_Vector_& min,
               const MATH_tdst_Vector_& max) {
  // Clamping the centre to the box gives the box point nearest to it; a centre inside gives
  // distance 0. For a centre at x = 5, a box ending at x = 1 and radius 3, the gap is 4 and the
  // test fails. Touching counts as meeting.
  const float dx = c.x - Clamp(c.x, min.x, max.x), dy = c.y - Clamp(c.y, min.y, max.y),
              dz = c.z - Clamp(c.z, min.z, max.z);
  return dx * dx + dy * dy + dz * dz <= r * r;
}

bool SphereSphere(const MATH_tdst_Vector_& a, float ra, const MATH_tdst_Vector_& b, float rb) {
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &a, &b);
  return MATH_f_SqrNormVector(&d) <= (ra + rb) * (ra + rb);
}

// A vertical cylinder standing on its centre, of that radius and height, against a sphere.
bool CylinderSphere(const MATH_tdst_Vector_& c, float r, float height, const MATH_tdst_Vector_& s, float rs) {
  // The nearest height on the cylinder is found first, then the distance outside its wall. For
  // radius 1 and height 2 at the origin, and a sphere of radius 3 at (3, 0, 4), both gaps are 2,
  // and 4 + 4 <= 9 means they meet.
  const float z = Clamp(s.z, c.z, c.z + height);
  const float dx = s.x - c.x, dy = s.y - c.y, horizontal = std::sqrt(dx * dx + dy * dy);
  const float outside = horizontal > r ? horizontal - r : 0.0f, dz = s.z - z;
  return outside * outside + dz * dz <= rs * rs;
}

void Draw(OBJ_tdst_GameObject_* receiver) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (h.pfn_RenderVisual != nullptr)
    h.pfn_RenderVisual(receiver);
  else
    GRO_Render(receiver);
}

}  // namespace

// With row vectors the product applies a first and b second, so swapping the arguments changes the
// result.
PRO_tdst_Matrix44_ PRO_Mul(const PRO_tdst_Matrix44_& a, const PRO_tdst_Matrix44_& b) {
  PRO_tdst_Matrix44_ r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// ---- The graphic-object type ------------------------------------------------------------------------

void PRO_TextureProjectorInit() {
  // Entries not assigned here keep what they held. The row must be filled before objects of this
  // type are handled through the table.
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_TextureProjector];
  row.pfnp_CreateFromBuffer = &PRO_p_TextureProjector_CreateFromBuffer;
  row.pfnp_Duplicate = &PRO_TextureProjector_Duplicate;
  row.pfn_Destroy = &PRO_TextureProjector_Free;
  row.pfn_GetTexturesUsed = &PRO_GetProjectionTextureUsed;
  row.pfnl_HasSomethingToRender = &PRO_l_TextureProjector_HasSomethingToRender;
  row.pfn_Render = &PRO_TextureProjector_Render;
}

PRO_tdst_TextureProjector_* PRO_TextureProjectorCreate() {
  // The braces zero the fields, and the defaults then replace those that need another start value.
  // The caller gets null when memory runs out.
  auto* p = new (std::nothrow) PRO_tdst_TextureProjector_{};
  if (p == nullptr) return nullptr;
  GRO_Struct_Init(&p->st_Id, GRO_TextureProjector);
  SetDefaults(p);
  return p;
}

void* PRO_p_TextureProjector_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end,
                                              WOR_tdst_World_*, uint32_t version) {
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || *cursor > end) return nullptr;
  // The fixed part is twelve 4-byte words: four for the volume, four parameters, two flags, one
  // skipped word and the receiver count.
  if (end - *cursor < 48) return nullptr;
  char* at = *cursor;
  auto u32 = [&] { return _LOA_ReadULong(&at, end, LOA_eBinFlags_Normal); };
  auto f32 = [&] { return _LOA_ReadFloat(&at, end, LOA_eBinFlags_Normal); };
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  if (p == nullptr) return nullptr;
  p->f_Far = f32();
  p->f_Near = f32();
  p->f_HorizontalAngle = f32();
  p->f_VerticalAngle = f32();
  for (float& f : p->af_Params) f = f32();
  p->ul_PrecomputedReceivers = u32();
  p->ul_SecondFlag = u32();
  (void)u32();
  // The test below multiplies in 64 bits. In 32 bits a count of 0x20000001 times 8 would wrap to 8
  // and pass for a tiny list.
  const uint32_t n = u32();
  // Host: an announced count that cannot fit in the record is refused before anything is reserved.
  if (static_cast<uint64_t>(n) * 8u > static_cast<uint64_t>(end - at)) {
    PRO_TextureProjector_Free(p);
    return nullptr;
  }
  p->st_Receivers.reserve(n);
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // Older records have no subsets, and a record without precomputed receivers has none either.
  // Reading one there would consume the next entry's bytes.
  const bool withSubsets = version >= 2 && p->ul_PrecomputedReceivers != 0;
  // keys[i] belongs to st_Receivers[i], so both must be filled together. The loader is later given
  // addresses inside st_Receivers, so that vector must not grow or be reordered while references
  // are pending.
  std::vector<uint32_t> keys;
  keys.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Subsets read before may have used the room the count was checked against.
    if (end - at < 8) {
      PRO_TextureProjector_Free(p);
      return nullptr;
    }
    const uint32_t flags = u32();
    uint32_t key = u32();
    // A non-zero flag word makes the key count as none, so every receiver that is kept has flags
    // 0.
    if (flags != 0) key = 0xFFFFFFFFu;
    // No subset is read for a skipped entry: the next entry is expected right after these eight
    // bytes.
    if (key == 0 || key == 0xFFFFFFFFu) continue;
    p->st_Receivers.push_back({flags, nullptr, nullptr});
    keys.push_back(key);
    if (withSubsets) {
      // The receiver's subset is the geometry module's record: without its reader the record is refused.
      void* subset = h.pfn_LoadIndexBuffer != nullptr ? h.pfn_LoadIndexBuffer(&at, end) : nullptr;
      // The subset is stored before it is tested, so that if the reader went past the end, freeing
      // the projector also releases this buffer.
      p->st_Receivers.back().p_IndexBuffer = subset;
      if (subset == nullptr || at > end) {
        PRO_TextureProjector_Free(p);
        return nullptr;
      }
    }
  }
  // The references are asked for only once the whole record is known good, so none outlives a refusal.
  if (h.pfn_GameObjectCallback != nullptr)
    for (size_t i = 0; i < keys.size(); ++i)
      _LOA_MakeFileRef(keys[i], reinterpret_cast<uintptr_t*>(&p->st_Receivers[i].pst_Receiver),
                       h.pfn_GameObjectCallback, 1, nullptr);
  *cursor = at;
  // The caller's cursor has moved only on this path; each refusal above leaves it at the start of
  // the record.
  return p;
}

// Copies the settings but not the receivers, whose index buffers belong to the source and would
// otherwise be freed twice. A copy with the precomputed flag set therefore starts with no static
// receivers to draw.
void* PRO_TextureProjector_Duplicate(GRO_tdst_Struct_* object, char*, uint32_t) {
  if (object == nullptr || object->i_Type != GRO_TextureProjector) return nullptr;
  const auto* s = reinterpret_cast<const PRO_tdst_TextureProjector_*>(object);
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  if (p == nullptr) return nullptr;
  p->ul_PrecomputedReceivers = s->ul_PrecomputedReceivers;
  p->ul_SecondFlag = s->ul_SecondFlag;
  p->f_Far = s->f_Far;
  p->f_Near = s->f_Near;
  p->f_HorizontalAngle = s->f_HorizontalAngle;
  p->f_VerticalAngle = s->f_VerticalAngle;
  for (int i = 0; i < 4; ++i) p->af_Params[i] = s->af_Params[i];
  return p;
}

void PRO_TextureProjector_Free(void* object) {
  auto* p = static_cast<PRO_tdst_TextureProjector_*>(object);
  if (p == nullptr || p->st_Id.i_Type != GRO_TextureProjector) return;
  // This also serves the loader's refusals, where it frees the new projector only if no more than
  // one use is counted.
  if (--p->st_Id.l_NbRef > 0) return;
  // The archive manager is told of the address while the object still exists; the receivers'
  // buffers go next and the object last.
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(p));
  FreeReceivers(p);
  delete p;
}

// Drawing the object itself does nothing. Its visible effect comes from
// PRO_RenderTextureProjectionAllVisibleProjectors.
void PRO_TextureProjector_Render(OBJ_tdst_GameObject_*) {}

int32_t PRO_l_TextureProjector_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  // The answer is 1 although the geometry is null, so a caller must not take a non-zero result as
  // a promise of geometry.
  if (geometry != nullptr) *geometry = nullptr;
  return 1;
}

// The projected texture comes from the material on the object's visual, not from the projector
// record, so that material is the one marked.
void PRO_GetProjectionTextureUsed(GRO_tdst_Struct_*, char* used, GRO_tdst_Struct_* material) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (material != nullptr && h.pfn_MarkMaterialTextures != nullptr)
    h.pfn_MarkMaterialTextures(material, used);
}

void PRO_TextureProjector_GetFourVertexByDistance(const PRO_tdst_TextureProjector_* p, float distance,
                                                  float depth, MATH_tdst_Vector_* c0, MATH_tdst_Vector_* c1,
                                                  MATH_tdst_Vector_* c2, MATH_tdst_Vector_* c3) {
  // The half extents grow with the distance from the eye, while depth alone sets y. With tangents
  // of 0.5 and distance 4, the quad reaches 2 to each side.
  const float hx = p->f_HorizontalTangent * distance, hz = p->f_VerticalTangent * distance;
  *c0 = {-hx, -depth, -hz};
  *c1 = {hx, -depth, -hz};
  *c2 = {hx, -depth, hz};
  *c3 = {-hx, -depth, hz};
}

// ---- Volume and frustum -----------------------------------------------------------------------------

void PRO_TextureProjectorUpdateBV(const OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix) {
  PRO_tdst_TextureProjector_* p = ProjectorOf(const_cast<OBJ_tdst_GameObject_*>(object));
  OBJ_tdst_BoundingVolume_* bv = object != nullptr ? object->pst_BV : nullptr;
  if (p == nullptr || bv == nullptr || matrix == nullptr) return;
  MATH_tdst_Vector_ c[8];
  // The size uses the distance from the eye, the depth the distance from the near plane. The near
  // plane is at local y = 0, so the far quad lies at near minus far.
  PRO_TextureProjector_GetFourVertexByDistance(p, p->f_Far, p->f_Far - p->f_Near, &c[0], &c[1], &c[2], &c[3]);
  PRO_TextureProjector_GetFourVertexByDistance(p, p->f_Near, 0.0f, &c[4], &c[5], &c[6], &c[7]);
  // Starting from opposite extremes lets the first corner set both bounds. The box ends up in
  // whatever space the given matrix maps to.
  MATH_tdst_Vector_ min = {3.402822e38f, 3.402822e38f, 3.402822e38f};
  MATH_tdst_Vector_ max = {-3.402822e38f, -3.402822e38f, -3.402822e38f};
  for (const MATH_tdst_Vector_& corner : c) {
    MATH_tdst_Vector_ w;
    MATH_TransformVertex(&w, matrix, &corner);
    min = {std::fmin(min.x, w.x), std::fmin(min.y, w.y), std::fmin(min.z, w.z)};
    max = {std::fmax(max.x, w.x), std::fmax(max.y, w.y), std::fmax(max.z, w.z)};
  }
  // Neither x bound is stored as exactly zero; y and z may be.
  if (min.x == 0.0f) min.x = 0.0001f;
  if (max.x == 0.0f) max.x = 0.0001f;
  // The current and initial bounds are written together, so a later reset to the initial ones
  // gives this same box.
  bv->st_GMin = bv->st_GMinInit = min;
  bv->st_GMax = bv->st_GMaxInit = max;
}

void PRO_TextureProjectorSetUpViewFrustum(const OBJ_tdst_GameObject_* object, CAM_tdst_Camera_* camera) {
  PRO_tdst_TextureProjector_* p = ProjectorOf(const_cast<OBJ_tdst_GameObject_*>(object));
  // The camera is initialised before the checks, so the caller has a usable structure even when
  // the object is no projector or has no matrix.
  CAM_Engine_Init(camera);
  if (p == nullptr || object->pst_GlobalMatrix == nullptr) return;
  // A copy is moved, since changing the object's own matrix would shift the projector itself.
  MATH_tdst_Matrix_ m = *object->pst_GlobalMatrix;
  // The eye moves along J by the near distance, which puts the near plane on the object's origin.
  // With near 0.5, the origin at zero and J = (0, 1, 0), the eye is at (0, 0.5, 0).
  MATH_AddScaleVector(&m.T, &m.T, &m.J, p->f_Near);
  CAM_SetCameraMatrix(camera, &m);
  CAM_Inverse(camera);
  camera->f_NearPlane = p->f_Near;
  camera->f_FarPlane = p->f_Far;
  const float h = p->f_HorizontalAngle * kDegreesToHalfRadians,
              v = p->f_VerticalAngle * kDegreesToHalfRadians;
  const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
  // The side planes pass through the eye, two from the vertical half angle and two from the
  // horizontal. The normals have unit length because cos² + sin² = 1: an angle of 40 gives a half
  // angle of 20 and components of about 0.940 and 0.342.
  camera->st_NormPlans[0] = {0.0f, cv, sv};
  camera->st_NormPlans[1] = {0.0f, -cv, sv};
  camera->st_NormPlans[2] = {-ch, 0.0f, sh};
  camera->st_NormPlans[3] = {ch, 0.0f, sh};
  // This comes last so that the culling values are derived from the finished planes, not from
  // those of the initial camera.
  OBJ_UpdateCullingVars(camera);
}

// Zero means the receiver is kept, and non-zero means it can be skipped. A sphere around the eye
// with the far distance as radius is tested first, and the frustum only for receivers that pass
// it.
int PRO_TextureProjector_IsGOCulled(OBJ_tdst_GameObject_* projector, OBJ_tdst_GameObject_* receiver,
                                    const CAM_tdst_Camera_* camera) {
  // Without a volume or a camera nothing can be ruled out, so the receiver is kept.
  if (VIS_HasNoBV(receiver) || camera == nullptr) return 0;
  PRO_tdst_TextureProjector_* p = ProjectorOf(projector);
  const float radius = p != nullptr ? p->f_Far : 0.0f;
  const MATH_tdst_Vector_& centre = camera->st_Matrix.T;
  const OBJ_tdst_BoundingVolume_* bv = receiver->pst_BV;
  bool meets;
  // A box is only shifted by the object's position, so it stays aligned with the world axes
  // however the receiver is turned.
  if (VIS_BVGetKind(bv) == VIS_BV_Box) {
    MATH_tdst_Vector_ min, max;
    MATH_AddVector(&min, &bv->st_GMin, &VIS_Position(receiver));
    MATH_AddVector(&max, &bv->st_GMax, &VIS_Position(receiver));
    meets = SphereBox(centre, radius, min, max);
  } else {
    MATH_tdst_Vector_ c;
    // For the other kinds st_GMin is the local centre, and st_GMax.x holds the radius. A cylinder
    // also keeps its height in st_GMax.y.
    MATH_TransformVertexNoScale(&c, receiver->pst_GlobalMatrix, &bv->st_GMin);
    meets = VIS_BVGetKind(bv) == VIS_BV_Sphere
                ? SphereSphere(c, bv->st_GMax.x, centre, radius)
                : CylinderSphere(c, bv->st_GMax.x, bv->st_GMax.y, centre, radius);
  }
  if (!meets) return 1;
  // The frustum test is for perspective cameras; with another camera the sphere test alone
  // decides.
  if ((camera->ul_Flags & CAM_Cul_Flags_Perspective) == 0) return 0;
  return OBJ_CullingObject(receiver, camera);
}

void PRO_ComputeViewProjScaleOffsetMatrix(PRO_tdst_TextureProjector_* p, OBJ_tdst_GameObject_* object,
                                          PRO_tdst_Matrix44_& viewProjection,
                                          PRO_tdst_Matrix44_& projection) {
  // The object must have a global matrix. The far and near distances must differ and the vertical
  // angle must not be 0, since both are divided by below.
  const MATH_tdst_Matrix_* g = object->pst_GlobalMatrix;
  const MATH_tdst_Vector_ X = g->I, Y = g->J, Z = g->K;
  MATH_tdst_Vector_ eye;
  // This is the same eye point that PRO_TextureProjectorSetUpViewFrustum uses, so the culling
  // frustum and the projected texture start from one place.
  MATH_AddScaleVector(&eye, &g->T, &Y, p->f_Near);
  p->st_EyePosition = eye;
  // The projector's Y axis is the depth axis: the columns hold X, Z and Y, and the last row moves
  // the eye to the origin. Points inside the volume have a negative depth here, which becomes w.
  const PRO_tdst_Matrix44_ V = {
      {{X.x, Z.x, Y.x, 0.0f},
       {X.y, Z.y, Y.y, 0.0f},
       {X.z, Z.z, Y.z, 0.0f},
       {-MATH_f_DotProduct(&X, &eye), -MATH_f_DotProduct(&Z, &eye), -MATH_f_DotProduct(&Y, &eye), 1.0f}}};
  const float c = 1.0f / std::tan(p->f_VerticalAngle * kDegreesToHalfRadians);
  // The horizontal scale follows the ratio of the angles: vertical 40 and horizontal 80 give c of
  // about 2.747 and half of that for sx. A horizontal angle of 0 gives scale 0 instead of a
  // division by zero.
  const float sx = p->f_HorizontalAngle != 0.0f ? c * p->f_VerticalAngle / p->f_HorizontalAngle : 0.0f;
  const float n = p->f_Near, f = p->f_Far;
  const PRO_tdst_Matrix44_ P = {{{sx, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -c, 0.0f, 0.0f},
                                 {0.0f, 0.0f, (f + n) / (f - n), 1.0f},
                                 {0.0f, 0.0f, -0.1f * n, 0.0f}}};
  // Maps the volume to texture coordinates 0 to 1 after the division by w. With both angles 90, a
  // point 1 along X at depth -4 gives (0.5 - 2) / -4 = 0.375, and a point on the axis gives 0.5.
  // The third column is zero, so depth is dropped.
  const PRO_tdst_Matrix44_ S = {{{0.5f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -0.5f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 0.0f},
                                 {0.5f, 0.5f, 0.0f, 1.0f}}};
  viewProjection = PRO_Mul(V, P);
  projection = PRO_Mul(viewProjection, S);
}

void PRO_ComputeUVProjectionMatrix(const MATH_tdst_Matrix_* matrix, const PRO_tdst_Matrix44_* projection,
                                   PRO_tdst_Matrix44_& uv) {
  // The receiver's matrix comes first: its local vertices go to world space and then through the
  // projector to texture coordinates.
  uv = PRO_Mul(ToMatrix44(matrix), *projection);
}

// ---- Projection pass --------------------------------------------------------------------------------

void PRO_RenderTextureProjectionOnGAO(const PRO_tdst_TextureProjector_*, OBJ_tdst_GameObject_* object,
                                      OBJ_tdst_GameObject_* receiver, const PRO_tdst_Matrix44_& uv) {
  GDInterface* d = GDInterface::pst_Instance;
  GRO_tdst_Struct_* material = MaterialOf(object);
  // Both are checked before any shared state changes, so an early return leaves nothing to undo.
  if (d == nullptr || material == nullptr) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // The caller must already have set pst_IndexBuffer for this receiver, because nothing here
  // changes it.
  d->st_ProjectionTextureMatrix = ToEngine(uv);
  d->ul_ProjectionTextureIndex = 0;
  const uint32_t saved =
      h.pfn_BeginProjectionMaterial != nullptr ? h.pfn_BeginProjectionMaterial(material) : 0;
  d->pst_ProjectionMaterial = material;
  d->SetUseMipmaps(0);
  Draw(receiver);
  d->SetUseMipmaps(1);
  // The value returned by the begin hook goes back to the end hook, so the two calls must stay
  // paired around the draw.
  if (h.pfn_EndProjectionMaterial != nullptr) h.pfn_EndProjectionMaterial(material, saved);
  d->pst_ProjectionMaterial = nullptr;
}

void PRO_RenderTextureProjectionForStaticObjects(const PRO_tdst_Matrix44_* projection,
                                                 PRO_tdst_TextureProjector_* p,
                                                 OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (p->ul_PrecomputedReceivers != 0) {
    for (PRO_ReceiverInfo& r : p->st_Receivers) {
      // A receiver pointer is null until the loader resolves its reference, so such entries are
      // passed over.
      if (r.ul_Flags != 0 || r.p_IndexBuffer == nullptr || r.pst_Receiver == nullptr) continue;
      // Without the hook that reports on contents, each subset is treated as empty and no
      // precomputed receiver is drawn.
      if (h.pfn_IndexBufferHasData == nullptr || !h.pfn_IndexBufferHasData(r.p_IndexBuffer)) continue;
      if (VIS_HasCtl(r.pst_Receiver, OBJ_StFlag_Hidden)) continue;
      OBJ_tdst_BasicParts_* base = r.pst_Receiver->pst_Base;
      const auto* visual = base != nullptr ? static_cast<GRO_tdst_Visu_*>(base->pst_Visu) : nullptr;
      if (visual != nullptr && visual->pst_Object != nullptr && visual->pst_Object->i_Type == GRO_Geometric &&
          h.pfn_SyncIndexBufferFormat != nullptr)
        h.pfn_SyncIndexBufferFormat(r.p_IndexBuffer, r.pst_Receiver);
      // Limits the draw to the receiver's stored subset. It must follow the format sync, which may
      // work on the same buffer.
      d->pst_IndexBuffer = static_cast<GEO_IndexBuffer*>(r.p_IndexBuffer);
      PRO_tdst_Matrix44_ uv;
      PRO_ComputeUVProjectionMatrix(r.pst_Receiver->pst_GlobalMatrix, projection, uv);
      PRO_RenderTextureProjectionOnGAO(p, object, r.pst_Receiver, uv);
    }
    // The stored list replaces the sector search entirely, even when it is empty.
    return;
  }
  CAM_tdst_Camera_ camera;
  PRO_TextureProjectorSetUpViewFrustum(object, &camera);
  VisibilityManagement::NodeSector* sector =
      VisibilityManagement::VisibilityManager::GetInstance()->GetSectorOfObject(object);
  // A projector that lies in no sector gets no static receivers.
  if (sector != nullptr) sector->RenderProjectorOnStaticReceivers(projection, object, camera, 1);
}

void PRO_RenderTextureProjectionForDynamicObjects(const PRO_tdst_Matrix44_* projection,
                                                  PRO_tdst_TextureProjector_* p,
                                                  OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  for (size_t i = 0; i < g_DynamicObjectList.size(); ++i) {
    OBJ_tdst_GameObject_* r = g_DynamicObjectList[i];
    // The size test guards against a shorter matrix list; a missing entry is treated like a null
    // one.
    MATH_tdst_Matrix_* m = i < g_DynamicObjectMatrixList.size() ? g_DynamicObjectMatrixList[i] : nullptr;
    if (r->pst_GlobalMatrix == nullptr) continue;
    PRO_tdst_Matrix44_ uv;
    if (m == nullptr) {
      // Without the overlap hook no receiver is drawn, bones included.
      if (h.pfn_BVOverlap == nullptr || !h.pfn_BVOverlap(object, r)) continue;
      d->pst_IndexBuffer = nullptr;
      PRO_ComputeUVProjectionMatrix(r->pst_GlobalMatrix, projection, uv);
      PRO_RenderTextureProjectionOnGAO(p, object, r, uv);
      continue;
    }
    // A bone, drawn with its own matrix: its global matrix stands in for the draw and is put back.
    const MATH_tdst_Matrix_ saved = *r->pst_GlobalMatrix;
    *r->pst_GlobalMatrix = *m;
    // The overlap test runs after the swap so that it sees the bone's place. Each way out of this
    // block must put the saved matrix back, or the object would stay at the bone's position.
    if (h.pfn_BVOverlap == nullptr || !h.pfn_BVOverlap(object, r)) {
      *r->pst_GlobalMatrix = saved;
      continue;
    }
    // Host: no receiver subset is left in force for a bone (it would name another geometry's indices).
    d->pst_IndexBuffer = nullptr;
    PRO_ComputeUVProjectionMatrix(m, projection, uv);
    PRO_RenderTextureProjectionOnGAO(p, object, r, uv);
    *r->pst_GlobalMatrix = saved;
  }
}

// The matrix is kept by address, not copied, so a bone's matrix must stay valid until the lists
// are cleared. Without the receive hook, no object is accepted.
void PRO_AddGAOToDynamicObjectsList(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* matrix) {
  if (VIS_HasCtl(object, OBJ_StFlag_Hidden | OBJ_CtlFlag_Invisible)) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (h.pfn_CanReceiveTextureProjection == nullptr || !h.pfn_CanReceiveTextureProjection(object)) return;
  g_DynamicObjectList.push_back(object);
  // Pushed even when null, to keep both lists the same length.
  g_DynamicObjectMatrixList.push_back(matrix);
}

void PRO_AddTextureProjector(OBJ_tdst_GameObject_* object) {
  // Nothing is checked here; type, visibility and material are tested when the projection pass
  // runs.
  g_VisibleTextureProjectorList.push_back(object);
}

// The three lists go together. Clearing just one would pair objects with the wrong matrices, and
// leaving them full would draw the old entries again in the next pass.
void PRO_ClearTextureProjectorDynamicObjectsList() {
  g_VisibleTextureProjectorList.clear();
  g_DynamicObjectList.clear();
  g_DynamicObjectMatrixList.clear();
}

void PRO_RenderTextureProjectionAllVisibleProjectors() {
  GDInterface* d = GDInterface::pst_Instance;
  // With no dynamic receiver registered the whole pass is skipped, static receivers included.
  if (g_DynamicObjectList.empty() || d == nullptr) return;
  const uint32_t kept = d->ul_ObjectDrawFlags;
  // The flags change for the whole pass and are put back at the end. For example, 0x207 loses
  // 0x204 and gains 0x8, giving 0xB.
  d->ul_ObjectDrawFlags = (kept & ~kProjectionClears) | kProjectionSets;
  for (OBJ_tdst_GameObject_* object : g_VisibleTextureProjectorList) {
    PRO_tdst_TextureProjector_* p = ProjectorOf(object);
    if (p == nullptr || !VIS_HasCtl(object, OBJ_StFlag_Visible) || MaterialOf(object) == nullptr) continue;
    PRO_tdst_Matrix44_ viewProjection, projection;
    PRO_ComputeViewProjScaleOffsetMatrix(p, object, viewProjection, projection);
    // Set for the length of this projector's draws and cleared after them, so that later draws do
    // not find a projector in force.
    d->pst_ProjectorGraphicObject = p;
    d->pst_ProjectorObject = object;
    PRO_RenderTextureProjectionForStaticObjects(&projection, p, object);
    PRO_RenderTextureProjectionForDynamicObjects(&projection, p, object);
    d->pst_ProjectorGraphicObject = nullptr;
    d->pst_ProjectorObject = nullptr;
  }
  d->ul_ObjectDrawFlags = kept;
}
