// Skinning. The graphics processor blends no matrices per vertex: each distinct combination of up to
// three weighted bones is one blend matrix, computed once per display frame into the game object's gizmo
// list, and every element is drawn in stitch buckets whose vertices use at most ten of them. The skin
// holds one ponderation list per bone (its gizmo number and bind matrix) and the blend table.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct GEO_tdst_Object_;
struct OBJ_tdst_GameObject_;

struct GEO_tdst_PonderationList_ {
  uint16_t us_IndexOfMatrix;           // the bone: an entry of the game object's gizmo list
  MATH_tdst_Matrix_ st_FlashedMatrix;  // the bind matrix, applied to mesh points before the bone's
  uint16_t us_NbPonderatedVertices;
  uint32_t* p_PdrtVrc_C;  // that many words, then four zero words; 16-byte aligned
};

struct GEO_tdst_Blend_ {
  uint32_t aul_List[3];
  float af_Weight[3];  // used in order until the first that is not above 0
};

struct GEO_tdst_ObjectPonderation_ {
  int16_t w_First;
  uint16_t NumberPdrtLists;
  GEO_tdst_PonderationList_** pp_PdrtLst;
  uint16_t uw_NbBlends;
  GEO_tdst_Blend_* dst_Blends;
};

constexpr uint32_t GEO_SKN_Cul_Marker = 0xC0DE2002;

// Reads the skin block at data (size bytes at most), attaches the skin to the object and returns the
// bytes read. Host: 0 when the block does not fit its bytes (nothing is attached).
uint32_t GEO_SKN_Load(const char* data, uint32_t size, GEO_tdst_Object_* object);
bool GEO_SKN_IsSkinned(const GEO_tdst_Object_* object);
// The list's skinning matrix: the bind matrix, then the bone's gizmo matrix (identity for a bone outside
// the gizmo list); a mirrored visual negates the bind matrix's X for this product only.
void GEO_SKN_GetBoneMatrix(MATH_tdst_Matrix_* out, OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry,
                           uint32_t list);
// The blend matrices, at most once per display frame; then the display's BeforeStitching.
void GEO_SKN_Compute4Display(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry);
// The object's blend matrices as the last computation left them (the skeleton the renderer stitches
// with): their count in `count`; null when the object has none.
const MATH_tdst_Matrix_* GEO_SKN_pst_GetBlendMatrices(OBJ_tdst_GameObject_* object, uint32_t* count);
// The same work for a given frame number, without the display (the draw and benchmarks use it).
void GEO_SKN_ComputeBlendMatrices(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry, uint32_t frame);
// One matrix per list, written at the list's bone (or gizmo slot). Host: out holds outCount matrices and
// a bone or slot beyond them is not written.
void GEO_SKN_ComputeAllDeformationMatrix(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry,
                                         MATH_tdst_Matrix_* out, uint32_t outCount);
void GEO_SKN_ComputeNormals(GEO_tdst_Object_* geometry);
void GEO_SKN_DestroyObjPonderation(GEO_tdst_ObjectPonderation_* skin);
