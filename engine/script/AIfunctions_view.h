// The library's view, projection and video functions: a view's camera object and focal (also as an
// interpolation over the current event), projections between the world and the screen through the
// current display device's camera, and the video players. A view index past the current world's views
// names no view: its functions do nothing and answer null or 0.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

OBJ_tdst_GameObject_* AI_EvalFunc_VIEWAssignObject_C(OBJ_tdst_GameObject_* object, int32_t view);
OBJ_tdst_GameObject_* AI_EvalFunc_VIEWGetObject_C(int32_t view);
void AI_EvalFunc_VIEWFocaleSetGeneral_C(int32_t view, float focal, int32_t key, int32_t keyOnly);
void AI_EvalFunc_VIEWFocaleSet_C(int32_t view, float focal);
void AI_EvalFunc_VIEWFocaleSetNoKey_C(int32_t view, float focal);
void AI_EvalFunc_VIEWFocaleSetKey_C(int32_t view, float focal);
void AI_EvalFunc_VIEWFocaleTransitionSet_C(int32_t view, float from, float to);
float AI_EvalFunc_VIEWFocaleGet_C(int32_t view);
// Screen point in 0..1 fractions of the device camera's viewport and the reciprocal of the depth.
void AI_EvalFunc_VIEW3dWorldTo2d_C(int32_t view, const MATH_tdst_Vector_* world, MATH_tdst_Vector_* out);
void AI_EvalFunc_VIEW2dTo3dOnObject_C(int32_t view, const MATH_tdst_Vector_* screen, OBJ_tdst_GameObject_* object,
                                      MATH_tdst_Vector_* out);
// The screen point's z is the depth along the sight. With an object, the object stands in for the camera (its sight -Y, its up +Z).
void AI_InternalEvalFunc_VIEW2dTo3d_C(int32_t view, const MATH_tdst_Vector_* screen, MATH_tdst_Vector_* out,
                                      OBJ_tdst_GameObject_* object);

int32_t BINK_EvalFunc_PlayVideoStretch_C(const char* path, int32_t priority, float x, float y, float width,
                                         float height);
void BINK_EvalFunc_SetAlpha_C(int32_t index, float alpha);
int32_t BINK_EvalFunc_StopVideo_C(int32_t index);
int32_t BINK_EvalFunc_VideoIsPlaying_C(int32_t index);
void BINK_EvalFunc_Pause_C();
void BINK_EvalFunc_Resume_C();
void BINK_EvalFunc_SyncVideoWithAudio_C(int32_t index, int32_t mode, float value);
