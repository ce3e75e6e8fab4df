// Text objects (graphic-object type 10): a pool of letters shared by up to 64 strings, each a run of
// letters with its own flags, pivot and layout, drawn as textured quads in screen space with the fonts
// of the text's material. Letter positions and sizes are in units of the object's reference screen.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"

struct MAT_tdst_Material_;
struct OBJ_tdst_GameObject_;
struct STR_tdst_FontDesc_;
struct WOR_tdst_World_;

// Letter flags.
constexpr uint32_t STR_Cul_LF_CodeMask = 0xFF;
constexpr uint32_t STR_Cul_LF_PageShift = 8;
constexpr uint32_t STR_Cul_LF_MarkerShift = 16;
constexpr uint32_t STR_Cul_LF_EndOfLine = 0x400000;
constexpr uint32_t STR_Cul_LF_Margin = 0x10000000;
constexpr uint32_t STR_Cul_LF_AbsoluteX = 0x20000000;

struct STR_tdst_Letter_ {
  uint32_t ul_Flags;
  int16_t w_X, w_Y, w_W, w_H;
  uint32_t ul_Color;
};

// String flags.
constexpr uint16_t STR_Cuw_SF_HAlign = 0x3;
constexpr uint16_t STR_Cuw_SF_VAlign = 0xC;
constexpr uint16_t STR_Cuw_SF_Metrics = 0x10;
constexpr uint16_t STR_Cuw_SF_KeepFrame = 0x20;
constexpr uint16_t STR_Cuw_SF_FrameQuad = 0x100;
constexpr uint16_t STR_Cuw_SF_NoAutoLayout = 0x200;
constexpr uint16_t STR_Cuw_SF_Hidden = 0x400;
constexpr uint16_t STR_Cuw_SF_NoEffects = 0x800;

struct STR_tdst_String_ {
  uint16_t uw_Flags;
  uint16_t uw_First;
  uint16_t uw_Number;
  uint16_t uw_FirstVisible;
  uint16_t uw_NumberVisible;
  MATH_tdst_Vector_ st_Pivot;
  uint32_t ul_Frame;
  float f_FrameLeft, f_FrameRight, f_FrameTop, f_FrameBottom;
  float f_FrameMargin;
  uint32_t ul_FrameColor;
};

struct STR_tdst_Effect_ {
  uint32_t ul_Flags;
  uint32_t ul_String;
  int32_t l_First;
  int32_t l_Number;
  uint32_t aul_P[5];
};

constexpr uint8_t STR_Cuc_MaxStrings = 64;
constexpr uint8_t STR_Cuc_MaxEffects = 32;

struct STR_tdst_Struct_ {
  GRO_tdst_Struct_ st_Id;
  uint32_t ul_NbLetters;
  STR_tdst_Letter_* dst_Letter;
  uint8_t uc_NbMaxStrings;
  uint8_t uc_NbMaxEffects;
  uint8_t uc_NbEffects;
  int16_t w_Page;
  STR_tdst_FontDesc_* pst_Font;
  uint32_t ul_LastFrame;
  uint16_t uw_SW;
  uint16_t uw_SH;
  STR_tdst_String_* dst_String;
  STR_tdst_Effect_ ast_Effect[STR_Cuc_MaxEffects];
};

// The material of the text being parsed, laid out or sized: its pages give the fonts. Host: the
// console kept it in the visual of a private game object; the material alone is what is read of it.
extern MAT_tdst_Material_* STR_gpst_TextMaterial;
extern char STR_sgaac_Global[8][32];

void STR_Init();
void STR_Close();
void STR_ReinitAll();
void STR_3DStringList_Clear();
extern int32_t STR_gi_3DStringCount;

// Type-10 record: the letter count; the pool must fit 16-bit letter indices (a larger count is damage).
STR_tdst_Struct_* STR_p_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                         WOR_tdst_World_* world, uint32_t version);
// A text object of `letters` letters (null when it cannot be allocated).
STR_tdst_Struct_* STR_pst_Create(uint32_t letters);
void STR_Free(STR_tdst_Struct_* text);
void STR_Reinit(STR_tdst_Struct_* text);
int32_t STR_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);

// The text object of a game object with a visual holding one; null otherwise.
STR_tdst_Struct_* STR_pst_Get(OBJ_tdst_GameObject_* gameObject);
STR_tdst_String_* STR_pst_GetString(STR_tdst_Struct_* text, int32_t n);
int32_t STR_l_GetLength(STR_tdst_Struct_* text, int32_t n);
int32_t STR_l_GetValidIndex(STR_tdst_Struct_* text, int32_t n, int32_t index);
int32_t STR_l_GetValidNumber(STR_tdst_Struct_* text, int32_t n, int32_t index, int32_t count);

// Strings, on a game object's text (with its visual's material) or on a text object and material.
void STR_SetString(OBJ_tdst_GameObject_* gameObject, int32_t n, const char* text);
void STR_InsertString(OBJ_tdst_GameObject_* gameObject, int32_t n, int32_t position, const char* text);
void STR_InsertFloat(OBJ_tdst_GameObject_* gameObject, int32_t n, int32_t position, float value, int32_t decimals);
void STR_InsertInt(OBJ_tdst_GameObject_* gameObject, int32_t n, int32_t position, int32_t value);
void STR_SetStringOf(STR_tdst_Struct_* text, MAT_tdst_Material_* material, int32_t n, const char* chars);
void STR_InsertStringOf(STR_tdst_Struct_* text, MAT_tdst_Material_* material, int32_t n, int32_t position,
                        const char* chars);
void STR_ChangeStringLength(STR_tdst_Struct_* text, int32_t n, int32_t length);
int32_t STR_i_GlobalLength(int32_t i);
const char* STR_sz_GlobalGet(int32_t i);

void STR_SetPivot(STR_tdst_Struct_* text, int32_t n, const MATH_tdst_Vector_* pivot);
void STR_SetFlag(STR_tdst_Struct_* text, int32_t n, uint32_t flags);
uint32_t STR_ul_GetFlag(STR_tdst_Struct_* text, int32_t n);
void STR_SetColor(STR_tdst_Struct_* text, int32_t n, int32_t first, int32_t count, uint32_t colour);
void STR_ChangePage(STR_tdst_Struct_* text, int32_t n, int32_t first, int32_t count, int32_t page, int32_t filter);
// Sizes the addressed letters (fractions of the reference screen, by the glyph's proportions, or in
// texels of the font for a negative x: Host, the screen is the current display's).
void STR_SetSize(OBJ_tdst_GameObject_* gameObject, int32_t n, int32_t first, int32_t count, const MATH_tdst_Vector_* size);
void STR_SetSizeOf(STR_tdst_Struct_* text, MAT_tdst_Material_* material, int32_t n, int32_t first, int32_t count,
                   const MATH_tdst_Vector_* size);
void STR_GetRectShort(STR_tdst_Struct_* text, int32_t n, int32_t first, int32_t count, MATH_tdst_Vector_* min,
                      MATH_tdst_Vector_* max);
void STR_GetMinMaxOfLine(STR_tdst_Struct_* text, int32_t n, int32_t first, int32_t count, int32_t* min,
                         int32_t* max, int32_t letter);
// Lays out `count` letters of string n from `first` (-1: to the end).
void STR_RecomputePos(STR_tdst_Struct_* text, int32_t n, int32_t first, int32_t count);

// ---- Parsing ----

struct STR_tdst_Format_ {
  uint32_t ul_Kind;
  uint32_t ul_Value;
};
extern STR_tdst_Format_ STR_sgst_Format;

int32_t STR_l_ReadFormat(const char* text);
int32_t STR_l_ReadFormat_Float(const char* text);
int32_t STR_l_ReadFormat_Hexa(const char* text);
int32_t STR_l_GetStringLength(const char* text);
// Writes at most `maxLetters` letters of the text; the count written.
int32_t STR_ParseString(STR_tdst_Struct_* text, STR_tdst_Letter_* letters, const char* chars, int32_t maxLetters,
                        float width, float height, uint32_t colour);
