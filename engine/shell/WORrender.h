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

// 0 skips all 3D drawing; the screen-space pass still runs.
extern int32_t WOR_gb_EnableRendering;

void WOR_Render(WOR_tdst_World_* world, GDInterface* display);
// The view's display takes the view point as its camera, with the view's focal and viewport.
void WOR_SetCam(WOR_tdst_View_* view);
// The object's level-of-detail byte for the view, between 1 and 255 (255 when factor is 0 or there is
// no display).
uint8_t OBJ_uc_CalcLODVis(OBJ_tdst_GameObject_* object, WOR_tdst_View_* view, float factor);
