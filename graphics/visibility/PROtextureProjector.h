// Texture projectors (graphic-object type 15): the material of the visual that carries one is projected
// onto other objects through a perspective frustum that opens along the projector object's local -y axis,
// from an eye at `near` along its +y axis. While the visibility render draws the frame, every drawn
// projector object and every drawn object that can receive a projection are collected; at the end of the
// universe's render each collected projector draws its receivers again with its material and a projective
// texture matrix. Static receivers come from the record's receiver list (each with an index subset of its
// geometry) or from the projector's sector and the sectors behind its visible doors; dynamic receivers are
// the collected objects whose bounding volume overlaps the projector's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"

struct CAM_tdst_Camera_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

constexpr uint32_t PRO_Cul_TextureProjectorType = GRO_TextureProjector;

// A row-vector 4 x 4 matrix (a point is a row vector multiplied on the left).
struct PRO_tdst_Matrix44_ {
  float m[4][4];
};
PRO_tdst_Matrix44_ PRO_Mul(const PRO_tdst_Matrix44_& a, const PRO_tdst_Matrix44_& b);

struct PRO_ReceiverInfo {
  uint32_t ul_Flags;  // 0 for a kept entry
  OBJ_tdst_GameObject_* pst_Receiver;
  void* p_IndexBuffer;  // the receiver's subset that receives the projection; owned
};

struct PRO_tdst_TextureProjector_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_SpareMark;
  uint32_t ul_PrecomputedReceivers;  // 1: static receivers from the list; 0: searched in the sector
  uint32_t ul_SecondFlag;
  float f_Far;
  float f_Near;
  float f_HorizontalAngle;  // full angles in degrees
  float f_VerticalAngle;
  float f_HorizontalTangent;  // written by the owner (the shadow modifier)
  float f_VerticalTangent;
  float af_Params[4];
  MATH_tdst_Vector_ st_EyePosition;
  std::vector<PRO_ReceiverInfo> st_Receivers;
};

extern std::vector<OBJ_tdst_GameObject_*> g_VisibleTextureProjectorList;
extern std::vector<OBJ_tdst_GameObject_*> g_DynamicObjectList;
extern std::vector<MATH_tdst_Matrix_*> g_DynamicObjectMatrixList;

// Fills row 15 of the graphic-object table.
void PRO_TextureProjectorInit();
// A projector with the defaults and an empty receiver list; null when it cannot be allocated.
PRO_tdst_TextureProjector_* PRO_TextureProjectorCreate();
// Reads the record after the graphic-object header between cursor and end; null when it is damaged.
void* PRO_p_TextureProjector_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                              WOR_tdst_World_* world, uint32_t version);
// The flags, distances, angles and parameters of the source; no receivers.
void* PRO_TextureProjector_Duplicate(GRO_tdst_Struct_* source, char* name, uint32_t flags);
void PRO_TextureProjector_Free(void* projector);
void PRO_TextureProjector_Render(OBJ_tdst_GameObject_* object);
int32_t PRO_l_TextureProjector_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
void PRO_GetProjectionTextureUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
void PRO_TextureProjector_GetFourVertexByDistance(const PRO_tdst_TextureProjector_* projector, float distance,
                                                  float depth, MATH_tdst_Vector_* c0, MATH_tdst_Vector_* c1,
                                                  MATH_tdst_Vector_* c2, MATH_tdst_Vector_* c3);
// The projector object's bounds: the frustum's eight corners through `matrix`.
void PRO_TextureProjectorUpdateBV(const OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix);
// Fills `camera` with the projector's frustum and loads it into the culling variables.
void PRO_TextureProjectorSetUpViewFrustum(const OBJ_tdst_GameObject_* object, CAM_tdst_Camera_* camera);
int PRO_TextureProjector_IsGOCulled(OBJ_tdst_GameObject_* projector, OBJ_tdst_GameObject_* receiver,
                                    const CAM_tdst_Camera_* camera);
void PRO_ComputeViewProjScaleOffsetMatrix(PRO_tdst_TextureProjector_* projector, OBJ_tdst_GameObject_* object,
                                          PRO_tdst_Matrix44_& viewProjection, PRO_tdst_Matrix44_& projection);
void PRO_ComputeUVProjectionMatrix(const MATH_tdst_Matrix_* matrix, const PRO_tdst_Matrix44_* projection,
                                   PRO_tdst_Matrix44_& uv);
void PRO_RenderTextureProjectionOnGAO(const PRO_tdst_TextureProjector_* projector,
                                      OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* receiver,
                                      const PRO_tdst_Matrix44_& uv);
void PRO_RenderTextureProjectionForStaticObjects(const PRO_tdst_Matrix44_* projection,
                                                 PRO_tdst_TextureProjector_* projector,
                                                 OBJ_tdst_GameObject_* object);
void PRO_RenderTextureProjectionForDynamicObjects(const PRO_tdst_Matrix44_* projection,
                                                  PRO_tdst_TextureProjector_* projector,
                                                  OBJ_tdst_GameObject_* object);

// Appends a drawn object that can receive a projection (neither hidden nor invisible), with the matrix
// it was drawn with (null: its own global matrix).
void PRO_AddGAOToDynamicObjectsList(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* matrix);
// Appends a drawn projector object.
void PRO_AddTextureProjector(OBJ_tdst_GameObject_* object);
// Empties the three lists (their capacity stays).
void PRO_ClearTextureProjectorDynamicObjectsList();
// Projects every collected projector onto its static and dynamic receivers.
void PRO_RenderTextureProjectionAllVisibleProjectors();
