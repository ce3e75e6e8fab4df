// Projectors (graphic-object type 13): a record that describes a perspective projection volume (two
// angles, a near and a far distance), two textures and a list of target game objects. It is loaded from
// the archive, its volume's eight corners and bounding box are computed once at load, and it has nothing
// to draw: its Render only sets a render mark.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/base/TAB.h"
#include "graphics/display/GRO.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct PRO_tdst_Vector4_ {
  float x, y, z, w;  // w stays 0
};

struct PRO_tdst_Projector_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_RenderMark;
  uint32_t ul_Orthographic;  // forced 0: the volume is always the perspective one
  uint32_t aul_Flags[6];     // forced 1, 0, 0, 0, 0, 0
  uint32_t ul_WordA;         // forced 1
  uint32_t ul_WordB;
  uint32_t ul_WordC;
  float f_Far;
  float f_Near;
  float f_HorizontalAngle;  // full angles in degrees
  float f_VerticalAngle;
  float f_Width;
  float f_Height;
  float af_Params[2];
  float f_ParamD;
  float f_ParamE;
  float f_ParamF;            // forced 1.0
  float f_ParamG;            // forced 1.0
  float f_ParamH;            // forced 0.5
  uint16_t uw_FirstTexture;  // texture-list indices, 0xFFFF for none
  uint16_t uw_SecondTexture;
  float f_HorizontalTangent;
  float f_VerticalTangent;
  PRO_tdst_Vector4_ ast_Corners[8];  // near quad 0..3, far quad 4..7, in the projector's local axes
  MATH_tdst_Vector_ st_Center;
  float f_Radius;
  uint32_t ul_Spare;
  TAB_tdst_PFtable_ st_Targets;  // {target object, 0}, resolved by the loader
  uint32_t ul_TargetCount;       // entries the record announced
};

// Fills row 13 of the graphic-object table.
void PRO_ProjectorInit();
// Closes the projector module (nothing to do).
void PRO_CloseModule();
// Reads a projector record after its graphic-object header, between cursor and end. Null when the record
// is shorter than its version's layout says (the cursor is then left where it was).
void* PRO_p_Projector_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                       WOR_tdst_World_* world, uint32_t version);
// Drops a use of a type-13 object; the last one frees it.
void PRO_Projector_Free(void* projector);
void PRO_Projector_Render(OBJ_tdst_GameObject_* object);
int32_t PRO_l_Projector_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
void PRO_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
// Tangents, corners, centre and radius of the volume.
void CreateFreeShapeBoundingBoxForProjector(PRO_tdst_Projector_* projector);
void PRO_Projector_GetFourVertexByDistance(const PRO_tdst_Projector_* projector, float distance, float depth,
                                           MATH_tdst_Vector_* c0, MATH_tdst_Vector_* c1,
                                           MATH_tdst_Vector_* c2, MATH_tdst_Vector_* c3);
