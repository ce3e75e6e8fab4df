// Fonts: textures whose trailer carries the font flag, with their font descriptor files ("FONTDESC"):
// for each character code 32 to 255 the rectangle of its glyph in the texture and two metrics. Text
// objects find the font of a letter through the material of the text.
#pragma once

#include <cstdint>

struct MAT_tdst_Material_;
struct TEX_tdst_File_Desc_;

struct STR_tdst_FontLetterDesc_ {
  float f_LeftU, f_RightU, f_TopV, f_BottomV;
  float f_Metric1, f_Metric2;
};

constexpr int32_t STR_Cl_FontLetters = 224;  // codes 32 to 255

struct STR_tdst_FontDesc_ {
  uint32_t ul_Key;
  uint32_t ul_AltKey;
  MAT_tdst_Material_* pst_Mat;
  STR_tdst_FontLetterDesc_ ast_Letter[STR_Cl_FontLetters];
  uint16_t uw_TextureWidth;
  uint16_t uw_TextureHeight;
};

extern STR_tdst_FontDesc_* STR_sgpst_Font;
extern int32_t STR_sgl_NumberOfFont;

// Adds the font texture of that key (its description just read) to the font table; the descriptor
// loader's result, 0 without a descriptor file.
int32_t STR_AddFont(uint32_t key, TEX_tdst_File_Desc_* desc);
// Reads the descriptor file of the key into the entry: 1 when the records are read; 0 for an unknown
// key, a file shorter than 12 bytes, a wrong header or last word, a code outside 32-255 or a record cut
// by the file's end (the descriptors read before stay).
int32_t STR_b_LoadFontDescriptor(STR_tdst_FontDesc_* entry, uint32_t key);
int32_t STR_b_LoadFontDescriptorBuffer(STR_tdst_FontDesc_* entry, const char* data, uint32_t size);
// At most 16 pairs wait for a resolution; later ones are ignored.
void STR_FontAddAlternativeKey(uint32_t key, uint32_t alternative);
void STR_FontResolveAlternativeKey();
// The font of a page of a text's material (null for no material).
STR_tdst_FontDesc_* STR_pst_GetFontDesc(MAT_tdst_Material_* material, int32_t page);
// Empties the font table and the waiting pairs.
void STR_FontClose();
