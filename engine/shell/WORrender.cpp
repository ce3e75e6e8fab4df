/*
 * Draws a world for one display. WOR_Render goes through the world's active views on that display:
 * WOR_SetCam sets the camera, the lights and fogs are gathered and blended, then come the objects,
 * the effect lists, the interface and the screen-space effects. The helpers share state through
 * globals: the fog table, its object list and the camera fog index are rebuilt for each view drawn
 * in 3D, and BlendFogs then edits them in place, so it must follow ChooseLightsAndFogs.
 * OBJ_uc_CalcLODVis stands apart from that path but reads the projection scale that WOR_SetCam
 * leaves in the display.
 */
#include "engine/shell/WORrender.h"

#include <bit>
#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/base/FrameStages.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTmain.h"
#include "engine/script/AI.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GRA.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VisibilityManager.h"
#include "platform/os/os.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"

int32_t WOR_gb_EnableRendering = 1;

namespace {

// The number of objects the main actor's occlusion ray collects.
constexpr uint32_t ulMaxInfoBufferSize = 16;

// The smallest fog volume starts at the float with bits 0x7F7FFFF8.
const float kLargeVolume = std::bit_cast<float>(0x7F7FFFF8u);

LIGHT_tdst_Light_* LightOf(OBJ_tdst_GameObject_* o) { return LIGHT_pst_GetLight(o); }

// The object's bounding box relative to its position (a sphere's box around its centre).
bool LocalBox(const OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* lo, MATH_tdst_Vector_* hi) {
  if (o->pst_BV == nullptr) return false;
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  // The z of the maximum doubles as a type mark. Both marks are NaN patterns, which no real box
  // limit has and which a float comparison could not match, so the bits are compared. For a
  // sphere, st_GMin is the centre and st_GMax.x the radius: centre (1, 2, 3) and radius 2 give a
  // box from (-1, 0, 1) to (3, 4, 5).
  const uint32_t kind = std::bit_cast<uint32_t>(bv->st_GMax.z);
  if (kind == 0xFFFFFFFFu || kind == 0xFFFFFFFEu) {
    const float r = bv->st_GMax.x;
    *lo = {bv->st_GMin.x - r, bv->st_GMin.y - r, bv->st_GMin.z - r};
    *hi = {bv->st_GMin.x + r, bv->st_GMin.y + r, bv->st_GMin.z + r};
    return true;
  }
  *lo = bv->st_GMin;
  *hi = bv->st_GMax;
  return true;
}

// Whether the camera stands inside the fog light's zones (or, without zones, its object's box).
bool CameraInside(OBJ_tdst_GameObject_* o, const LIGHT_tdst_Light_* l, const MATH_tdst_Vector_& cam,
                  float* volume) {
  MATH_tdst_Vector_ lo{}, hi{};
  // The volume always comes from the object's own box, even where the zones below decide whether
  // the camera is inside; the caller ranks overlapping fogs by it.
  const bool hasBox = LocalBox(o, &lo, &hi);
  *volume = hasBox ? (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z) : kLargeVolume;
  // Zones replace the box test altogether. Each zone's matrix carries the camera into that zone's
  // space, where its limits apply, and one zone that holds the camera is enough.
  if (l->pst_Matrices != nullptr && l->pst_Matrices->ul_Count != 0) {
    for (uint32_t z = 0; z < l->pst_Matrices->ul_Count && z < LIGHT_Cul_MaxBlockEntries; ++z) {
      MATH_tdst_Vector_ p;
      MATH_TransformVertex(&p, &l->pst_Matrices->ast_Matrices[z], &cam);
      if (INT_LocalPointAABBox(&l->pst_Matrices->ast_Min[z], &l->pst_Matrices->ast_Max[z], &p) != 0) return true;
    }
    return false;
  }
  if (!hasBox || o->pst_GlobalMatrix == nullptr) return false;
  MATH_tdst_Vector_ rel;
  // Only the position is taken off, not the rotation, so the object's box is tested along the
  // world's axes.
  MATH_SubVector(&rel, &cam, &o->pst_GlobalMatrix->T);
  return INT_LocalPointAABBox(&lo, &hi, &rel) != 0;
}

// Lights and fogs of a view.
void ChooseLightsAndFogs(WOR_tdst_World_* world, GDInterface* display) {
  // Read before the count and the index are reset below. The object is kept rather than its index,
  // because the table is filled anew and the same fog can land in another slot.
  OBJ_tdst_GameObject_* previous =
      LIGHT_gul_CameraFog < LIGHT_gul_NbFogs ? LIGHT_gst_FogObjects[LIGHT_gul_CameraFog] : nullptr;
  LIGHT_gul_NbFogs = 0;
  LIGHT_gul_CameraFog = LIGHT_Cul_NoCameraFog;
  float smallest = kLargeVolume;
  bool refused = false;
  const MATH_tdst_Vector_ cam = display->st_Camera.st_Matrix.T;
  const TAB_tdst_PFtable_& t = world->st_LightObjects;
  for (TAB_tdst_PFelem_* e = t.base; e != nullptr && e < t.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0) continue;
    LIGHT_tdst_Light_* l = LightOf(o);
    if (l == nullptr) continue;
    const uint32_t flags = LIGHT_ul_Flags(l);
    const uint32_t kind = flags & LIGHT_Cul_LF_KindMask;
    const bool on = (flags & LIGHT_Cul_LF_On) != 0;
    if (on && kind == LIGHT_Cul_LF_Fog) {
      // The table holds 48 fogs: further fogs are left out, with one report a frame.
      if (LIGHT_gul_NbFogs >= LIGHT_Cul_MaxFogs) {
        // The light may hold an index and an inside flag from an earlier frame, when it still had
        // a slot; both are reset so that they do not point at another fog's record.
        refused = true;
        l->uc_FogIndex = 0;
        l->uc_FogFlags &= static_cast<uint8_t>(~LIGHT_Cuc_CameraInsideFog);
        continue;
      }
      const uint32_t i = LIGHT_gul_NbFogs++;
      LIGHT_tdst_FogRecord_& r = LIGHT_gst_BlendedFogTable[i];
      // The record is filled again from the light for every view. BlendFogs changes the record and
      // not the light, so its shifts and blends do not add up from one view or frame to the next.
      r = {};
      r.uc_Flags = static_cast<uint8_t>(
          LIGHT_Cuc_FogFlag_On |
          ((flags & LIGHT_Cul_LF_FogNotBlended) != 0 ? LIGHT_Cuc_FogFlag_NotBlended : 0));
      r.f_Near = l->f_Near;
      r.f_Far = l->f_Far;
      r.ul_Color = l->ul_Color;
      r.f_Density = l->f_Param1;
      LIGHT_gst_FogObjects[i] = o;
      float volume = kLargeVolume;
      const bool inside = CameraInside(o, l, cam, &volume);
      // Where fogs overlap, the smallest one around the camera wins, so a small fog inside a large
      // one takes over. On equal volumes the first in the table stays. A fog without a box has the
      // starting volume, which is not below itself, so it is not chosen here.
      if (inside && volume < smallest) {
        smallest = volume;
        LIGHT_gul_CameraFog = i;
      }
      if (inside)
        l->uc_FogFlags |= LIGHT_Cuc_CameraInsideFog;
      else
        l->uc_FogFlags &= static_cast<uint8_t>(~LIGHT_Cuc_CameraInsideFog);
      l->uc_FogIndex = static_cast<uint8_t>(i);
    } else if (on) {
      if ((flags & LIGHT_Cul_LF_Listed) != 0 && kind != LIGHT_Cul_LF_Ambient &&
          (flags & LIGHT_Cul_LF_Excluded) == 0)
        LIGHT_List_AddLight(&display->st_LightList, o);
    } else if (kind == LIGHT_Cul_LF_Fog) {
      l->uc_FogIndex = 0;
    }
  }
  if (refused) OSReport("WOR: more than %u fog lights are on; the others are left out\n", LIGHT_Cul_MaxFogs);
  // A camera that has left every fog keeps the last one as long as that fog is still in the table.
  // If it was in slot 2 and a fog before it has gone out, it is found again in slot 1. If it was
  // itself switched off, the view has no camera fog.
  if (LIGHT_gul_CameraFog == LIGHT_Cul_NoCameraFog && previous != nullptr) {
    for (uint32_t i = 0; i < LIGHT_gul_NbFogs; ++i) {
      if (LIGHT_gst_FogObjects[i] == previous) {
        LIGHT_gul_CameraFog = i;
        break;
      }
    }
  }
}

// Fogs seen from the camera's fog through a door take its colour and density as the door comes near.
void BlendFogs(GDInterface* display) {
  const CAM_tdst_Camera_& camera = display->st_Camera;
  const MATH_tdst_Vector_ cam = camera.st_Matrix.T;
  const MATH_tdst_Vector_ sight = camera.st_Matrix.K;
  const bool hasCameraFog = LIGHT_gul_CameraFog < LIGHT_gul_NbFogs;
  for (uint32_t i = 0; i < LIGHT_gul_NbFogs; ++i) {
    if (i == LIGHT_gul_CameraFog) continue;
    LIGHT_tdst_FogRecord_& fog = LIGHT_gst_BlendedFogTable[i];
    if ((fog.uc_Flags & LIGHT_Cuc_FogFlag_NotBlended) != 0) continue;
    // With the camera in no fog, the range is pushed back by the distance to the fog's zone, so
    // that fogging is counted from there: near 5 and far 50 at a distance of 10 become 15 and 60.
    if (!hasCameraFog) {
      const float d = LIGHT_GetDistanceToFogZone(&camera, LIGHT_gst_FogObjects[i]);
      fog.f_Near += d;
      fog.f_Far += d;
      continue;
    }
    const LIGHT_tdst_Light_* l = LightOf(LIGHT_gst_FogObjects[i]);
    if (l == nullptr || l->pst_Handles == nullptr) continue;
    OBJ_tdst_GameObject_* cameraFogObject = LIGHT_gst_FogObjects[LIGHT_gul_CameraFog];
    bool chosen = false, chosenInView = false;
    float v = 0.0f, m = 0.0f;
    for (uint32_t k = 0; k < l->pst_Handles->ul_Count && k < LIGHT_Cul_MaxBlockEntries; ++k) {
      OBJ_tdst_GameObject_* door = nullptr;
      LOA_g_HandleManager.GetGameObjectPtrFromHandle(l->pst_Handles->ah_Objects[k], &door);
      // Only entries that lead to the camera's own fog count; a handle that resolves to no object
      // is passed over.
      if (door == nullptr || door != cameraFogObject) continue;
      const MATH_tdst_Vector_& point = l->pst_Handles->ast_Points[k];
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &point, &cam);
      const float dv = MATH_f_DotProduct(&d, &sight);
      const float dm = MATH_f_NormVector(&d);
      // The test uses the culling variables of the current camera, which WOR_Render updates before
      // the fogs are blended.
      const bool inView = OBJ_CullingSphere(&point, 1.0f) == 0;
      // Among several doors the nearest is taken, but one in view does not give way to one out of
      // view unless it is itself closer than 2.5. A door in view at 6 is kept against a hidden one
      // at 4; a door in view at 2 gives way to a hidden one at 1.
      if (!chosen) {
        chosen = true;
        v = dv - l->pst_Handles->af_Offsets[k];
        m = dm;
        chosenInView = inView;
      } else if (dm < m && (!(chosenInView && !inView) || m < 2.5f)) {
        v = dv;
        m = dm;
        chosenInView = inView;
      }
    }
    const LIGHT_tdst_FogRecord_& camFog = LIGHT_gst_BlendedFogTable[LIGHT_gul_CameraFog];
    // A door no deeper than the near distance of the camera's fog leaves this fog unchanged. The
    // equality test keeps the division below from dividing by zero.
    if (!chosen || v <= camFog.f_Near || camFog.f_Far == camFog.f_Near) continue;
    // This is how much of the camera's fog lies in front of the door, rising with depth up to that
    // fog's density. With near 10, far 50, density 0.8 and a door at 20, t is 10 * 0.8 / 40 = 0.2
    // and f is 0.6; a density of 0.3 then becomes 0.3 + 0.6 * 0.5 = 0.6.
    float t = (v - camFog.f_Near) * camFog.f_Density / (camFog.f_Far - camFog.f_Near);
    if (t > camFog.f_Density) t = camFog.f_Density;
    float f = 3.0f * t;
    if (f > 1.0f) f = 1.0f;
    fog.ul_Color = LIGHT_ul_Interpol2Colors(fog.ul_Color, camFog.ul_Color, f);
    fog.f_Density = fog.f_Density + f * (camFog.f_Density - fog.f_Density);
  }
}

// Before the visibility manager starts: every processed, visible object with a visual, in table order.
void RenderAllObjects(WOR_tdst_World_* world) {
  const TAB_tdst_PFtable_& t = world->st_ActivObjects;
  for (TAB_tdst_PFelem_* e = t.base; e != nullptr && e < t.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    const uint32_t f = o->ul_StatusAndControlFlags;
    // These flags are the only filter; the loop makes no test against the view of its own.
    if ((f & OBJ_CtlFlag_Process) == 0 || (f & OBJ_CtlFlag_Invisible) != 0) continue;
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) continue;
    GRO_Render(o);
  }
}

// Objects between the camera and the main actor (or its bone on script channel 3) that carry an
// alpha occluder with its registered bit are told they occlude this frame.
void MarkMainActorOccluders(WOR_tdst_World_* world, const GDInterface* display) {
  OBJ_tdst_GameObject_* actor = AI_gpst_MainActors[0];
  if (actor == nullptr) return;
  OBJ_tdst_GameObject_* target = actor;
  // The bone is the better aim on an animated actor; without one the ray goes to the actor's own
  // position.
  if ((actor->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0)
    if (OBJ_tdst_GameObject_* bone = ANI_pst_GetObjectByAICanal(actor, 3)) target = bone;
  if (target->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_ origin = display->st_Camera.st_Matrix.T;
  MATH_tdst_Vector_ direction;
  MATH_SubVector(&direction, &target->pst_GlobalMatrix->T, &origin);
  const float distance = MATH_f_NormVector(&direction);
  // Written as a negation so that a NaN distance also returns, besides the zero that would break
  // the division below.
  if (!(distance > 0.0f)) return;
  MATH_ScaleEqualVector(&direction, 1.0f / distance);
  OBJ_tdst_GameObject_* hits[ulMaxInfoBufferSize] = {};
  uint32_t count = 0;
  // The ray is as long as the distance to the target, so what stands behind the target is not
  // looked for.
  COL_ColMap_RayCast(world, actor, &origin, &direction, distance, OBJ_IdFlag_Extended, 0, 0, nullptr, 0, 0, 0,
                     0, 0, nullptr, 0.0f, 0.0f, nullptr, 0, hits, ulMaxInfoBufferSize, &count, nullptr);
  for (uint32_t i = 0; i < count && i < ulMaxInfoBufferSize; ++i) {
    if (hits[i] == nullptr) continue;
    auto* occluder =
        static_cast<MDF_AlphaOccluder*>(MDF_pst_GetByType(hits[i], MDF_Cul_Type_AlphaOccluder, 1, 0));
    if (occluder != nullptr && (occluder->ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered) != 0)
      occluder->l_Occluding = 1;
  }
}

// WOR_Render calls this between its passes so that what comes next is not hidden by the depth of
// what was drawn before. A display with the no-clear flag keeps its depth throughout.
void ConditionalClear(GDInterface* display, const WOR_tdst_World_* world) {
  if ((display->ul_DisplayFlags & GDInterface::Cul_RF_NoWorldClear) == 0)
    display->Clear(GDI_Cul_Clear_Depth | GDI_Cul_Clear_ByDrawing, world->ul_BackgroundColor);
}

}  // namespace

// A display that has not been given its size draws the console's frame width.
constexpr int32_t kDefaultDisplayWidth = 640;

void WOR_SetCam(WOR_tdst_View_* view) {
  if (view == nullptr || view->pst_Display == nullptr) return;
  GDInterface* d = view->pst_Display;
  CAM_tdst_Camera_* c = &d->st_Camera;
  // The order matters: the matrix, field of vision and viewport must be in the camera before the
  // projection is built from it, and the inverse must be computed before the matrix stack starts
  // from it.
  CAM_SetCameraMatrix(c, &view->st_ViewPoint);
  if (view->f_Focale > 0.0f) c->f_FieldOfVision = view->f_Focale;
  c->f_ViewportLeft = view->f_ViewportX;
  c->f_ViewportTop = view->f_ViewportY;
  // A view that never set its viewport uses the whole screen.
  const float w = view->f_ViewportWidth > 0.0f ? view->f_ViewportWidth : 1.0f;
  const float h = view->f_ViewportHeight > 0.0f ? view->f_ViewportHeight : 1.0f;
  CAM_ResizeViewport(c, w, h);
  d->SetProjectionMatrix(c);
  // The level-of-detail byte is an object's apparent size in pixels: for a perspective camera the
  // projection scale is how many pixels a unit spans at unit distance across the view.
  if ((c->ul_Flags & CAM_Cul_Flags_Perspective) != 0 && c->f_FieldOfVision > 0.0f &&
      c->f_FieldOfVision < 3.1415f) {
    const float width = static_cast<float>(d->l_Width > 0 ? d->l_Width : kDefaultDisplayWidth);
    // At a width of 640, a full-width viewport and a field of vision of 90 degrees, the tangent is
    // 1 and the scale 320. A camera that fails the test above leaves the display's previous scale
    // in place.
    d->f_ProjectionScale = 0.5f * width * c->f_ViewportWidth / std::tan(0.5f * c->f_FieldOfVision);
  }
  CAM_Inverse(c);
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &c->st_InverseMatrix);
}

void WOR_Render(WOR_tdst_World_* world, GDInterface* display) {
  if (display == nullptr || world == nullptr) return;
  // Set before anything is drawn, since OBJ_uc_CalcLODVis falls back to this instance when its
  // view has no display.
  GDInterface::pst_Instance = display;
  MAI_gst_MainHandles.pst_DisplayData = display;
  Ambiance_Modifier_Manager(world);
  WOR_tdst_View_* first = nullptr;
  uint32_t drawn = 0;
  for (uint32_t i = 0; i < world->ul_NbViews && world->dst_View != nullptr; ++i) {
    WOR_tdst_View_* view = &world->dst_View[i];
    if ((view->uc_Flags & 1) == 0 || view->pst_Display != display) continue;
    if (first == nullptr) first = view;
    world->pst_CurrentView = view;
    if (WOR_gb_EnableRendering != 0) {
      // The planes and the culling variables are derived from the camera, so the view's camera has
      // to be set first.
      WOR_SetCam(view);
      CAM_Engine_ComputePlans(&display->st_Camera);
      OBJ_UpdateCullingVars(&display->st_Camera);
      // From the second view on, the depth left by the view before is cleared; its colours stay.
      if (drawn != 0) display->Clear(GDI_Cul_Clear_Depth, 0);
      LIGHT_List_Reset(&display->st_LightList);
      ChooseLightsAndFogs(world, display);
      BlendFogs(display);
      MarkMainActorOccluders(world, display);
      GRA_GrassField_BeforeDraw();
      display->uc_VisibilityPass = 1;
      VisibilityManagement::VisibilityManager* vm = VisibilityManagement::VisibilityManager::GetInstance();
      if (vm->IsInitialized()) {
        vm->UpdateVisibility(display, world);
        vm->Render(display, world);
      } else {
        RenderAllObjects(world);
      }
      {
        const BAS_FrameStageScope stage(BAS_FrameStage_Effects);
        // The three effect lists have separate places: list 0 before the transparent list is
        // flushed, list 2 after it, and list 1 in the screen-space pass below.
        GFX_Render(&world->apst_GFXList[0], 0);
      }
      if (DrawListManager* dl = DrawListManager::sm_pInstance) dl->FlushTransparent();
      {
        const BAS_FrameStageScope stage(BAS_FrameStage_Effects);
        GFX_Render(&world->apst_GFXList[2], 2);
      }
      GAO_ModifierXMEN_DRAW_ALL();
      display->EnableLighting(0);
      GAO_ModifierBeamGen_DrawAllBeams();
      MDF_Lazy::UnapplyAll();
      ConditionalClear(display, world);
      GX_GXRestoreHwStates(&g_GXI_HW_States);
      if (BIKHasRendered() == 0) BIKRenderForeground();
      // Camera, projection and matrix stack are set afresh for the pass below, whatever the
      // drawing since the first call left in them.
      WOR_SetCam(view);
      ConditionalClear(display, world);
      if (vm->IsInitialized()) vm->RenderAfter(display, world);
      if (DrawListManager* dl = DrawListManager::sm_pInstance) dl->FlushTransparent();
      ConditionalClear(display, world);
    }
    GDI_AfterEffects::Before2D();
    // From here on the steps lie outside the rendering switch, so the interface is drawn even when
    // the 3D part is skipped.
    if (CInterfaceManager::m_pInstance != nullptr) CInterfaceManager::m_pInstance->Render(display);
    if ((display->ul_DisplayFlags & GDI_Cul_DF_No2DPass) == 0 && world->apst_GFXList[1] != nullptr) {
      display->Request(GDI_Cul_Request_Begin2DEffects, 0);
      ConditionalClear(display, world);
      const CAM_tdst_Camera_ saved = display->st_Camera;
      // With an identity camera, the effects' positions are taken relative to the screen's camera
      // and not the world. Projection, inverse and stack have to follow, as they still hold the
      // view's camera.
      MATH_SetIdentityMatrix(&display->st_Camera.st_Matrix);
      display->SetProjectionMatrix(&display->st_Camera);
      CAM_Inverse(&display->st_Camera);
      SOFT_MatrixStack_Reset(&display->st_MatrixStack, &display->st_Camera.st_InverseMatrix);
      // The screen-space pass is told in the render mode and in the per-object draw flags, which the
      // effects' own drawers (the strings) read.
      display->ul_RenderMode |= GDI_Cul_RM_ScreenSpace;
      const uint32_t drawFlags = display->ul_ObjectDrawFlags;
      display->ul_ObjectDrawFlags |= GDI_Cul_ODF_ScreenSpace;
      {
        const BAS_FrameStageScope stage(BAS_FrameStage_Effects);
        GFX_Render(&world->apst_GFXList[1], 1);
      }
      // Only the screen-space bit goes back to its earlier value; changes that the drawers made to
      // other bits are kept. If the bit was already set before the pass, it stays set.
      display->ul_ObjectDrawFlags =
          (display->ul_ObjectDrawFlags & ~GDI_Cul_ODF_ScreenSpace) | (drawFlags & GDI_Cul_ODF_ScreenSpace);
      display->ul_RenderMode &= ~GDI_Cul_RM_ScreenSpace;
      display->st_Camera = saved;
      // The saved pointer dates from before the stack was reset, so it is aimed at the stack's
      // current matrix. A null pointer stays null.
      if (display->st_Camera.pst_ObjectToCameraMatrix != nullptr)
        display->st_Camera.pst_ObjectToCameraMatrix = display->st_MatrixStack.pst_CurrentMatrix;
      display->Request(GDI_Cul_Request_End2DEffects, 0);
    }
    GDI_AfterEffects::After2D();
    ++drawn;
  }
  // The last view drawn is not what later code finds: the first view's camera is put back, which
  // also renews the projection and the stack after the screen-space pass. If no view matched, the
  // world's first view is set on its own display.
  if (first != nullptr)
    WOR_SetCam(first);
  else if (world->ul_NbViews > 0 && world->dst_View != nullptr)
    WOR_SetCam(&world->dst_View[0]);
}

uint8_t OBJ_uc_CalcLODVis(OBJ_tdst_GameObject_* object, WOR_tdst_View_* view, float factor) {
  GDInterface* d =
      view != nullptr && view->pst_Display != nullptr ? view->pst_Display : GDInterface::pst_Instance;
  // An object without a bounding volume has no size to measure, so it also gets 255.
  if (factor == 0.0f || d == nullptr || object == nullptr || object->pst_BV == nullptr) return 255;
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  const float s = d->f_ProjectionScale;
  const uint32_t kind = std::bit_cast<uint32_t>(bv->st_GMax.z);
  float q;
  if (kind == 0xFFFFFFFFu || kind == 0xFFFFFFFEu) {
    // Sizes are squared here and the root is taken below, so factor acts as a squared distance. A
    // radius of 2, a scale of 320 and a factor of 10000 give q = 40.96, whose root is 6.4; with an
    // LOD factor of 1 the byte is 6. A sphere counts by its radius, a box by its whole diagonal.
    q = s * s * bv->st_GMax.x * bv->st_GMax.x / factor;
  } else {
    MATH_tdst_Vector_ e;
    if ((object->ul_IdentityFlags & OBJ_IdFlag_OrientedBox) != 0)
      MATH_SubVector(&e, &bv->st_OMax, &bv->st_OMin);
    else
      MATH_SubVector(&e, &bv->st_GMax, &bv->st_GMin);
    q = s * s * MATH_f_SqrNormVector(&e) / factor;
  }
  // The absolute value keeps a negative factor from giving the root of a negative number.
  float v = d->f_LODFactor * std::sqrt(std::fabs(q));
  // The negated tests also catch NaN, which becomes 255 here, so the conversion to an integer
  // stays within range.
  if (!(v < 255.0f)) v = 255.0f;
  if (!(v > 0.0f)) v = 0.0f;
  uint32_t r = static_cast<uint32_t>(v);
  // Sizes below 1 would be cut to 0; they are raised to 1, so the result is never 0.
  if ((r & 0xFF) == 0) r = 1;
  return static_cast<uint8_t>(r);
}
