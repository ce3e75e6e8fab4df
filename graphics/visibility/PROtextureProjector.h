// Texture projectors (graphic-object type 15): the per-frame lists of the projectors drawn and of the
// objects that may receive their projection, filled while the visibility render draws the frame and read
// by the projection pass at the end of the universe's render.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;

constexpr uint32_t PRO_Cul_TextureProjectorType = 15;

extern std::vector<OBJ_tdst_GameObject_*> g_VisibleTextureProjectorList;
extern std::vector<OBJ_tdst_GameObject_*> g_DynamicObjectList;
extern std::vector<MATH_tdst_Matrix_*> g_DynamicObjectMatrixList;

// Appends a drawn object that can receive a projection (neither hidden nor invisible), with the matrix
// it was drawn with (null: its own global matrix).
void PRO_AddGAOToDynamicObjectsList(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* matrix);
// Appends a drawn projector object.
void PRO_AddTextureProjector(OBJ_tdst_GameObject_* object);
// Empties the three lists (their capacity stays).
void PRO_ClearTextureProjectorDynamicObjectsList();
// Projects every collected projector onto its static and dynamic receivers.
void PRO_RenderTextureProjectionAllVisibleProjectors();
