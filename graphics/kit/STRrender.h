// Drawing text objects: every visible string is placed on its pivot and aligned line by line, each
// visible letter becomes one textured quad with the glyph rectangle of its page's font, quads are
// grouped in one element per page, effects recolour or move them, and the batch is handed to the draw.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

class GDInterface;
struct MAT_tdst_Material_;
struct OBJ_tdst_GameObject_;
struct STR_tdst_FontLetterDesc_;
struct STR_tdst_Struct_;
struct STR_tdst_String_;

// One quad: its corners in screen units (left/top, left/bottom, right/bottom, right/top, y up from the
// bottom of the reference screen) and in camera space, the glyph's texture coordinates, the colour and
// the element (page) it belongs to.
struct STR_tdst_Quad_ {
  float af_Screen[4][2];
  MATH_tdst_Vector_ ast_Vertex[4];
  float af_UV[4][2];
  uint32_t ul_Color;
  int32_t l_Element;
};

constexpr int32_t STR_Cl_MaxPages = 64;

struct STR_tdst_QuadBatch_ {
  STR_tdst_Quad_* dst_Quad;
  uint32_t ul_NbQuads;
  uint32_t ul_MaxQuads;
  uint32_t ul_NbElements;
  int32_t al_ElementPage[STR_Cl_MaxPages];
  // Per letter of the object's pool, its quad in this batch (-1: none).
  int32_t* dl_QuadOfLetter;
};

// How a finished batch is drawn. Without a table the batch is drawn by STR_DrawBatch; a table with a
// null entry makes and drops it.
struct STR_tdst_RenderOps_ {
  void (*pfn_DrawBatch)(GDInterface* display, STR_tdst_Struct_* text, MAT_tdst_Material_* material,
                        const STR_tdst_QuadBatch_* batch);
};
void STR_SetRenderOps(const STR_tdst_RenderOps_* ops);
// Draws a batch as one geometric object with an element per page, through the geometry draw with the
// text's material: four positions and coordinates a quad, one colour a quad.
void STR_DrawBatch(GDInterface* display, STR_tdst_Struct_* text, MAT_tdst_Material_* material,
                   const STR_tdst_QuadBatch_* batch);

extern int16_t STR_w_XPivot, STR_w_YPivot;
extern float STR_f_XFramePivot, STR_f_YFramePivot, STR_f_ZFramePivot;
extern int16_t STR_w_LetterDX, STR_w_LetterDY;

void STR_Render(OBJ_tdst_GameObject_* gameObject);
// The text object's draw with its material; returns the quads made (0 when the object was already
// drawn this display frame).
uint32_t STR_RenderText(GDInterface* display, STR_tdst_Struct_* text, MAT_tdst_Material_* material);
void STR_ComputeFrame(STR_tdst_Struct_* text, int32_t n, STR_tdst_String_* string);
void STR_AddSprite(GDInterface* display, STR_tdst_QuadBatch_* batch, uint32_t quad, uint32_t colour,
                   const STR_tdst_FontLetterDesc_* glyph, int32_t element, float left, float top, float right,
                   float bottom, float depth);
void STR_Effect_TreatAll(STR_tdst_Struct_* text, STR_tdst_QuadBatch_* batch);
