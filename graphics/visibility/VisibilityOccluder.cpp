/*
 * Turns an object's volume into a flat quad and, each frame, into a culling volume that hides what
 * lies behind it. Refresh builds the quad and its box, UpdateVisibility measures it and fills the
 * node's own camera, and BeginOcclusion loads that camera for the occlusion tests until
 * EndOcclusion. The order matters, since BeginOcclusion uses what the last update left. The
 * reflection node's admission test is here too.
 */
#include "graphics/visibility/VisibilityOccluder.h"

#include <cmath>

#include "engine/base/MATHvector.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityCamera.h"
#include "graphics/visibility/VisibilitySector.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

// The node owns this camera until its destructor. UpdateVisibility checks it for null.
NodeOccluder::NodeOccluder(OBJ_tdst_GameObject_* occluderObject)
    : m_pOccluderObject(occluderObject), m_pCullingCamera(VIS_CameraCreate()) {
  Refresh();
}

NodeOccluder::~NodeOccluder() { VIS_CameraDestroy(m_pCullingCamera); }

void NodeOccluder::Refresh() {
  MATH_tdst_Vector_ min, max;
  ExtractBV(m_pOccluderObject, &min, &max);
  BuildQuad(min, max, m_astCorners);
  QuadNormal(m_astCorners, &m_stNormal);
  // The node's box is taken from the quad's corners, not from the object's volume, so CullNode
  // measures the quad itself.
  min = max = m_astCorners[0];
  for (int i = 1; i < 4; ++i) {
    min = {std::fmin(min.x, m_astCorners[i].x), std::fmin(min.y, m_astCorners[i].y),
           std::fmin(min.z, m_astCorners[i].z)};
    max = {std::fmax(max.x, m_astCorners[i].x), std::fmax(max.y, m_astCorners[i].y),
           std::fmax(max.z, m_astCorners[i].z)};
  }
  SetBox(min, max);
  VIS_Hide(m_pOccluderObject);
  VIS_Opacity(m_pOccluderObject) = -1.0f;
  VIS_Factor(m_pOccluderObject) = 0.0f;
}

void NodeOccluder::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) {
  int allVisible = 0, culled = 0;
  // Fading is requested so that m_fFactor gets the screen ratio by which Compare sorts.
  CullNode(&allVisible, &culled, &VIS_ViewPosition(world), 1);
  const CAM_tdst_Camera_* camera = VIS_FrameCamera(device);
  if (culled || camera == nullptr || m_pCullingCamera == nullptr) {
    VIS_Factor(m_pOccluderObject) = 0.0f;
    VIS_Opacity(m_pOccluderObject) = -1.0f;
    // CullNode rejects a disabled node, so the occluder stays off until SetEnabled turns it on
    // again before a later pass.
    m_bEnabled = 0;
    return;
  }
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &VIS_Position(m_pOccluderObject), &VIS_ViewPosition(world));
  MATH_NormalizeEqualAnyVector(&d);
  // Keeps the normal pointing away from the camera, whichever side it is on. With d = (0,1,0) and
  // normal (0,-1,0) the product is -1, and the normal becomes (0,1,0).
  if (MATH_f_DotProduct(&d, &m_stNormal) < 0.0f) MATH_NegEqualVector(&m_stNormal);
  ComputeCullingParameters(camera);
  VIS_Factor(m_pOccluderObject) = m_fFactor;
  VIS_Opacity(m_pOccluderObject) = m_fOpacity;
}

void NodeOccluder::ComputeCullingParameters(const CAM_tdst_Camera_* camera) {
  ComputeQuadFrustum(m_pCullingCamera, camera, m_astCorners, false);
}

void NodeOccluder::BeginOcclusion() {
  OBJ_EnableFrontPlaneTest(&m_stNormal, &VIS_Position(m_pOccluderObject));
  OBJ_UpdateCullingVars(m_pCullingCamera);
}

// Only the front plane test is switched off. The culling variables remain the occluder's until
// others are loaded.
void NodeOccluder::EndOcclusion() { OBJ_DisableFrontPlaneTest(); }

// Enabled factors 0.1 and 0.4 and a disabled 0.9 sort as 0.4, 0.1, disabled.
int NodeOccluder::Compare(const void* a, const void* b) {
  const NodeOccluder* x = *static_cast<NodeOccluder* const*>(a);
  const NodeOccluder* y = *static_cast<NodeOccluder* const*>(b);
  if (!x->m_bEnabled && !y->m_bEnabled) return 0;
  if (!x->m_bEnabled) return 1;
  if (!y->m_bEnabled) return -1;
  if (x->m_fFactor > y->m_fFactor) return -1;
  if (x->m_fFactor < y->m_fFactor) return 1;
  return 0;
}

int NodeReflection::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                              const MATH_tdst_Vector_& max) {
  // The reflection priority bit admits an object without the check; a refused object gives 0 and
  // is not stored.
  if ((object->uc_Visibility & VIS_Prio_Reflection) == 0 && !CanBeReflected(object, 0)) return 0;
  return Node::AddObject(object, min, max);
}

int CanBeReflected(OBJ_tdst_GameObject_* o, int asBone) {
  if ((VIS_HasId(o, OBJ_IdFlag_Bone) && !asBone) || VIS_HasId(o, OBJ_IdFlag_Light)) return 0;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (VIS_HasId(o, OBJ_IdFlag_Anim)) {
    if (o->pst_Base == nullptr || o->pst_Base->pst_Visu == nullptr || h.pfn_GetBone == nullptr) return 0;
    // One reflecting bone is enough. Skipping o itself prevents endless recursion if the object is
    // listed among its own bones.
    for (uint32_t b = 0; OBJ_tdst_GameObject_* bone = h.pfn_GetBone(o, b); ++b)
      if (bone != o && CanBeReflected(bone, 1)) return 1;
    return 0;
  }
  if (VIS_HasId(o, OBJ_IdFlag_Visual) && o->pst_Base != nullptr && o->pst_Base->pst_Visu != nullptr)
    return h.pfn_VisualReflects != nullptr && h.pfn_VisualReflects(o) ? 1 : 0;
  return 0;
}

}  // namespace VisibilityManagement
