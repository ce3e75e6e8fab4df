// The world render: each active view of a world that belongs to a display is drawn with its camera,
// this frame's lights and fogs, the visible objects, the effect lists, the transparent list and the
// screen-space pass. Also a view's camera set-up and an object's level-of-detail visibility byte.
#pragma once

#include <cstdint>

class GDInterface;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_View_;
struct WOR_tdst_World_;
struct MATH_tdst_Vector_;

// The modules the render drives that come after the shell's own: the visibility manager and the
// interface. A null entry is skipped; without a visibility render every processed, visible object with
// a visual is drawn in table order.
struct WOR_tdst_RenderHooks_ {
  void (*pfn_UpdateVisibility)(GDInterface* display, WOR_tdst_World_* world);
  void (*pfn_RenderVisibility)(GDInterface* display, WOR_tdst_World_* world);
  void (*pfn_RenderVisibilityAfter)(GDInterface* display, WOR_tdst_World_* world);
  // The interface manager's Flash clips.
  void (*pfn_RenderInterface)(GDInterface* display);
  // True when a sphere around the point is outside the culling volume.
  bool (*pfnb_CullingSphere)(const MATH_tdst_Vector_* centre, float radius);
};
void WOR_SetRenderHooks(const WOR_tdst_RenderHooks_* hooks);

// 0 skips all 3D drawing; the screen-space pass still runs.
extern int32_t WOR_gb_EnableRendering;

void WOR_Render(WOR_tdst_World_* world, GDInterface* display);
// The view's display takes the view point as its camera, with the view's focal and viewport.
void WOR_SetCam(WOR_tdst_View_* view);
// The object's level-of-detail byte for the view, between 1 and 255 (255 when factor is 0 or there is
// no display).
uint8_t OBJ_uc_CalcLODVis(OBJ_tdst_GameObject_* object, WOR_tdst_View_* view, float factor);
