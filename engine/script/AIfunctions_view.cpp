// The library's view, projection and video functions.
#include "engine/script/AIfunctions_view.h"

#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIgao.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "ui/BIK.h"

namespace {

// These functions resolve a view index against the current world, then read or change that view's
// father object and focal. A new focal goes through one helper, which carries it from the view to
// its update callback and on to the current device's camera and projection matrix. The two
// projections between world and screen ignore the view index and work through the device's single
// camera. The video functions at the end touch neither world nor view and hand their arguments to
// the BIK players.
constexpr float kZeroFocal = 0.71f;

// A hook that is not installed counts as having no world, so callers have just one null to test.
WOR_tdst_World_* CurrentWorld() {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return h.pfn_GetCurrentWorld != nullptr ? h.pfn_GetCurrentWorld() : nullptr;
}

// The view of the current world, null without a world or for an index past its views.
WOR_tdst_View_* ViewOf(int32_t view) {
  WOR_tdst_World_* world = CurrentWorld();
  // The negative test comes before the cast, which would turn -1 into a huge unsigned index. With
  // two views, 0 and 1 pass while -1 and 2 give null.
  if (world == nullptr || world->dst_View == nullptr || view < 0 || static_cast<uint32_t>(view) >= world->ul_NbViews)
    return nullptr;
  return &world->dst_View[view];
}

// Consumes the ultra target of one call, which these functions do not use.
void DropUltra() { (void)AI_Mpst_GetCurrentObject(); }

// The camera the display device projects with. The host device keeps one camera.
CAM_tdst_Camera_* DeviceCamera(GDInterface* device) { return &device->st_Camera; }

// The focal reaches the view, its update, and the current device's camera and projection.
void ApplyFocal(WOR_tdst_View_* view, float focal) {
  // The view is written before its callback runs, so the callback already finds the new focal.
  // Without a current device the view still keeps the value and the rest is skipped.
  view->f_Focale = focal;
  if (view->pfn_Update != nullptr) view->pfn_Update(view);
  GDInterface* device = GDInterface::GetCurrent();
  if (device == nullptr) return;
  CAM_tdst_Camera_* camera = DeviceCamera(device);
  // Set ahead of the two calls below, since both are handed this camera and must find the new
  // focal in it.
  camera->f_FieldOfVision = focal;
  CAM_AssignCameraToDevice(&device->st_ScreenFormat, camera, device->l_Width, device->l_Height);
  GDInterface::SetCurrent(device);
  device->SetProjectionMatrix(camera);
  GDInterface::SetCurrent(device);
}

}  // namespace

// Swaps the father and returns the old one, so a script can put it back later. A null answer means
// either that the view had no father or that the index names no view.
OBJ_tdst_GameObject_* AI_EvalFunc_VIEWAssignObject_C(OBJ_tdst_GameObject_* object, int32_t view) {
  WOR_tdst_View_* v = ViewOf(view);
  if (v == nullptr) return nullptr;
  OBJ_tdst_GameObject_* previous = v->pst_Father;
  v->pst_Father = object;
  return previous;
}

OBJ_tdst_GameObject_* AI_EvalFunc_VIEWGetObject_C(int32_t view) {
  DropUltra();
  WOR_tdst_View_* v = ViewOf(view);
  return v != nullptr ? v->pst_Father : nullptr;
}

// The last two arguments do not influence the result, so the three wrappers below act alike. The
// ultra target is consumed first, even when the index turns out to be bad.
void AI_EvalFunc_VIEWFocaleSetGeneral_C(int32_t view, float focal, int32_t, int32_t) {
  DropUltra();
  WOR_tdst_View_* v = ViewOf(view);
  if (v == nullptr) return;
  // Zero asks for the default focal. Replacing it before the comparison means that a view already
  // at 0.71 is left alone when 0 is passed.
  if (focal == 0.0f) focal = kZeroFocal;
  if (std::fabs(v->f_Focale - focal) == 0.0f) return;
  ApplyFocal(v, focal);
}

void AI_EvalFunc_VIEWFocaleSet_C(int32_t view, float focal) { AI_EvalFunc_VIEWFocaleSetGeneral_C(view, focal, 1, 0); }
void AI_EvalFunc_VIEWFocaleSetNoKey_C(int32_t view, float focal) {
  AI_EvalFunc_VIEWFocaleSetGeneral_C(view, focal, 0, 0);
}
void AI_EvalFunc_VIEWFocaleSetKey_C(int32_t view, float focal) { AI_EvalFunc_VIEWFocaleSetGeneral_C(view, focal, 1, 1); }

// Interpolates linearly over the current event: from 0.5 to 0.9 at ratio 0.25 gives 0.6. With no
// event, or one without frames, the focal goes straight to the end value. Zero is not replaced by
// the default here.
void AI_EvalFunc_VIEWFocaleTransitionSet_C(int32_t view, float from, float to) {
  DropUltra();
  WOR_tdst_View_* v = ViewOf(view);
  if (v == nullptr) return;
  float focal = to;
  if (EVE_gpst_CurrentEvent != nullptr && EVE_gpst_CurrentEvent->uw_NumFrames != 0)
    focal = from + (to - from) * EVE_f_GetCurrentEventRatio();
  if (focal == v->f_Focale) return;
  ApplyFocal(v, focal);
}

float AI_EvalFunc_VIEWFocaleGet_C(int32_t view) {
  DropUltra();
  const WOR_tdst_View_* v = ViewOf(view);
  return v != nullptr ? v->f_Focale : 0.0f;
}

// Without a world or a device, out is left unwritten. The matrix pointer set below stays in the
// device's camera after the call.
void AI_EvalFunc_VIEW3dWorldTo2d_C(int32_t, const MATH_tdst_Vector_* world, MATH_tdst_Vector_* out) {
  DropUltra();
  GDInterface* device = GDInterface::GetCurrent();
  if (CurrentWorld() == nullptr || device == nullptr) return;
  CAM_tdst_Camera_* camera = DeviceCamera(device);
  // World points: the projection starts from the camera's view matrix.
  camera->pst_ObjectToCameraMatrix = &camera->st_InverseMatrix;
  CAM_3Dto2D(camera, out, world);
}

void AI_EvalFunc_VIEW2dTo3dOnObject_C(int32_t view, const MATH_tdst_Vector_* screen, OBJ_tdst_GameObject_* object,
                                      MATH_tdst_Vector_* out) {
  AI_InternalEvalFunc_VIEW2dTo3d_C(view, screen, out, object);
}

void AI_InternalEvalFunc_VIEW2dTo3d_C(int32_t, const MATH_tdst_Vector_* p, MATH_tdst_Vector_* out,
                                      OBJ_tdst_GameObject_* object) {
  DropUltra();
  GDInterface* device = GDInterface::GetCurrent();
  if (CurrentWorld() == nullptr || device == nullptr) return;
  // The screen centre (0.5, 0.5) lands on the camera's centre, and y is flipped. With a 640 by 480
  // viewport centred on (320, 240), the point (0.75, 0.75) becomes (480, 120).
  const CAM_tdst_Camera_* camera = DeviceCamera(device);
  // The projection plane in pixels: offsets are the screen centre, scales the viewport size.
  const MATH_tdst_Vector_ c{(p->x - 0.5f) * camera->f_Width + camera->f_CenterX,
                            camera->f_CenterY - (p->y - 0.5f) * camera->f_Height, p->z};
  MATH_tdst_Vector_ v;
  CAM_2Dto3DCamera(camera, &v, &c);
  // Without an object, or with one that has no global matrix, the camera's own matrix takes the
  // point to the world.
  if (object == nullptr || object->pst_GlobalMatrix == nullptr) {
    MATH_TransformVertex(out, &camera->st_Matrix, &v);
    return;
  }
  // The copy keeps the object's position while the axes are rebuilt. They are read from g, not m,
  // because J and K trade places and m.J is overwritten before m.K is computed.
  MATH_tdst_Matrix_ m = *object->pst_GlobalMatrix;
  const MATH_tdst_Matrix_& g = *object->pst_GlobalMatrix;
  m.I = {-g.I.x, -g.I.y, -g.I.z};
  m.J = {-g.K.x, -g.K.y, -g.K.z};
  m.K = {-g.J.x, -g.J.y, -g.J.z};
  // Done after the axes are replaced, because the copied type came from the object's own matrix.
  MATH_SetRotationType(&m);
  MATH_TransformVertex(out, &m, &v);
}

// The player wants two corners, so the size is added to the position: x 0.25 with width 0.5 puts
// the right edge at 0.75. The returned index is what the other video functions take.
int32_t BINK_EvalFunc_PlayVideoStretch_C(const char* path, int32_t priority, float x, float y, float width,
                                         float height) {
  const MATH_tdst_Vector_ topLeft{x, y, 0.0f}, bottomRight{x + width, y + height, 0.0f};
  const int32_t index = BIKCreate(path, &topLeft, &bottomRight, 0);
  BIKSetPriority(index, priority);
  return index;
}
void BINK_EvalFunc_SetAlpha_C(int32_t index, float alpha) { BIKSetAlpha(index, alpha); }
int32_t BINK_EvalFunc_StopVideo_C(int32_t index) { return BIKStop(index); }
int32_t BINK_EvalFunc_VideoIsPlaying_C(int32_t index) { return BIKIsPlaying(index); }
// Takes no index: pause and resume are the same BIK call with 1 or 0.
void BINK_EvalFunc_Pause_C() { BIKSuspendPlayingVideo(1, 0); }
void BINK_EvalFunc_Resume_C() { BIKSuspendPlayingVideo(0, 0); }
void BINK_EvalFunc_SyncVideoWithAudio_C(int32_t index, int32_t mode, float value) {
  BIKSyncVideoWithAudio(index, mode, value);
}
