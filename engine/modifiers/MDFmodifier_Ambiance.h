// Ambiance modifiers give places of a world their own screen look through the screen post-effects: a
// zone (type 39) sends its filters while the camera is inside its object's box, a linker (type 40) listed
// by two zones is the passage where the two are mixed, and a pocket (type 41) mixes its filters in around
// a target object with a spherical falloff. The world render calls Ambiance_Modifier_Manager once per
// frame before the world is drawn; it ends with the pocket manager.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_Ambiance = 39;
constexpr uint32_t MDF_Cul_Type_AmbianceLinker = 40;
constexpr uint32_t MDF_Cul_Type_AmbiancePocket = 41;
constexpr int32_t MDF_Cl_AmbianceMaxLinks = 10;

// Filter mask bits of the ambiance records.
constexpr uint16_t Ambiance_Cuw_ColorBurn = 0x1;
constexpr uint16_t Ambiance_Cuw_Highlight = 0x2;
constexpr uint16_t Ambiance_Cuw_Glow = 0x4;
constexpr uint16_t Ambiance_Cuw_SmartBlur = 0x8;
constexpr uint16_t Ambiance_Cuw_Monochromatic = 0x10;
constexpr uint16_t Ambiance_Cuw_Colorize = 0x20;
constexpr uint16_t Ambiance_Cuw_Overlay = 0x40;
constexpr uint16_t Ambiance_Cuw_Contrast = 0x80;
constexpr uint16_t Ambiance_Cuw_Brightness = 0x100;
constexpr uint16_t Ambiance_Cuw_SpiralBlur = 0x200;
constexpr uint16_t Ambiance_Cuw_ColorBalance = 0x400;
constexpr uint16_t Ambiance_Cuw_Floats3 = 0x800;
constexpr uint16_t Ambiance_Cuw_Texture = 0x1000;
constexpr uint16_t Ambiance_Cuw_Floats5 = 0x2000;

// Colours are words 0x00BBGGRR: red (parameter 0) in the low byte.
struct Ambiance_Filter_ColorBurn_Params_ {
  uint32_t ul_Color;
};
// Factor byte in bits 24-31 above the colour.
struct Ambiance_Filter_Highlight_Params_ {
  uint32_t ul_Color;
};
// Bits 0, 1 and 2 of the first word are parameters 0, 1 and 6; the next five words parameters 3, 5, 4, 2
// and 7.
struct Ambiance_Filter_Glow_Params_ {
  uint32_t ul_Flags = 1;
  uint32_t ul_LowerCutOff = 0;
  uint32_t ul_ColorScale = 128;
  uint32_t ul_ReductionFactor = 0;
  uint32_t ul_FirstReductionPower = 0;
  uint32_t ul_FilterBoost = 0;
};
struct Ambiance_Filter_SmartBlur_Params_ {
  uint32_t ul_Factor;
};
struct Ambiance_Filter_Monochromatic_Params_ {
  float f_Amount;
  uint32_t aul_Words[3];
  uint32_t ul_Hue;
  uint32_t ul_Saturation;
};
struct Ambiance_Filter_Colorize_Params_ {
  uint32_t ul_Color;
};
struct Ambiance_Filter_Overlay_Params_ {
  uint32_t ul_Color1;
  uint32_t ul_Color2;
};
struct Ambiance_Filter_Contrast_Params_ {
  float f_Factor;
};
struct Ambiance_Filter_Brightness_Params_ {
  float f_Factor;
};
// The nine parameters in parameter order.
struct Ambiance_Filter_SpiralBlur_Params_ {
  float af_Params[9];
};
struct Ambiance_Filter_ColorBalance_Params_ {
  float f_Intensity;
  float f_Spectre;
};
// The texture block of a zone, in file order, and the texture index found for its key.
struct Ambiance_Filter_Texture_Params_ {
  float af_A[3] = {1.0f, 0.0f, 0.0f};
  float af_B[5] = {0.0f, 0.0f, 0.95f, 0.5f, 0.0f};
  float f_C = 2.0f;
  uint32_t ul_Key = 0;
  float f_D = 10.0f;
  uint32_t ul_Word = 0;
  float af_E[3] = {1.0f, 10.0f, 1.0f};
  int16_t w_Index = -1;
};

// The filter blocks a zone and a pocket share.
struct Ambiance_tdst_Filters_ {
  Ambiance_Filter_ColorBurn_Params_ st_ColorBurn{};
  Ambiance_Filter_Highlight_Params_ st_Highlight{};
  Ambiance_Filter_Glow_Params_ st_Glow{};
  Ambiance_Filter_SmartBlur_Params_ st_SmartBlur{};
  Ambiance_Filter_Monochromatic_Params_ st_Monochromatic{};
  Ambiance_Filter_Colorize_Params_ st_Colorize{};
  Ambiance_Filter_Overlay_Params_ st_Overlay{};
  Ambiance_Filter_Contrast_Params_ st_Contrast{};
  Ambiance_Filter_Brightness_Params_ st_Brightness{};
  Ambiance_Filter_SpiralBlur_Params_ st_SpiralBlur{};
  float af_Floats3[3] = {};
};

struct MDF_Ambiance : MDF_Modifier {
  MDF_Ambiance(OBJ_tdst_GameObject_* owner, MDF_Ambiance* source);
  ~MDF_Ambiance() override;
  MDF_Ambiance(const MDF_Ambiance&) = delete;
  MDF_Ambiance& operator=(const MDF_Ambiance&) = delete;
  uint32_t Load(char* cursor, const char* end) override;
  void GetUsedTextures(char* used) override;

  uint32_t ul_Active = 1;
  int32_t l_NbLinks = 0;
  uint8_t uc_Allocated = 0;
  uint16_t uw_Mask = 0;
  Ambiance_tdst_Filters_ st_Filters;
  Ambiance_Filter_ColorBalance_Params_ st_ColorBalance{};
  Ambiance_Filter_Texture_Params_ st_Texture;
  float af_Floats5[5] = {};
  uint32_t ul_LegacyColor = 0;
  OBJ_tdst_GameObject_** dpst_Links = nullptr;
};

struct MDF_AmbiancePocket : MDF_Modifier {
  MDF_AmbiancePocket(OBJ_tdst_GameObject_* owner, MDF_AmbiancePocket* source);
  ~MDF_AmbiancePocket() override;
  MDF_AmbiancePocket(const MDF_AmbiancePocket&) = delete;
  MDF_AmbiancePocket& operator=(const MDF_AmbiancePocket&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;

  uint32_t ul_Active = 1;
  uint16_t uw_Mask = 0;
  float f_InnerRadius = 0.0f;
  float f_OuterRadius = 0.0f;
  OBJ_tdst_GameObject_* pst_Target = nullptr;
  MDF_AmbiancePocket* pst_NextActive = nullptr;
  bool b_Listed = false;
  Ambiance_tdst_Filters_ st_Filters;
};
extern MDF_AmbiancePocket* p_FirstActiveAmbiancePocket;

// One side of a linker: the filters it fades in and out when the camera crosses the linker's box.
struct Ambiance_tdst_LinkerSide_ {
  uint16_t uw_Mask = 0;
  float f_Threshold = 0.0f, f_FadeIn = 0.0f, f_FadeOut = 0.0f, f_Hold = 0.0f;
  Ambiance_Filter_Glow_Params_ st_Glow;
  Ambiance_Filter_Contrast_Params_ st_Contrast{};
  Ambiance_Filter_ColorBalance_Params_ st_ColorBalance{};
  Ambiance_Filter_Brightness_Params_ st_Brightness{};
  float af_Floats3[3] = {};
  int32_t l_Running = 0;
  int32_t l_Armed = 0;
};

struct MDF_AmbianceLinker : MDF_Modifier {
  MDF_AmbianceLinker(OBJ_tdst_GameObject_* owner, MDF_AmbianceLinker* source);
  void Apply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  // Blends the running side's glow by its fade weight; direction is the camera's viewing direction.
  void Update(const MATH_tdst_Vector_* unused, const MATH_tdst_Vector_* direction);

  uint32_t ul_Enabled = 1;
  uint8_t uc_Axis = 0;    // 0 X, 1 Y, 2 Z
  uint8_t uc_Option = 0;  // bit 0: side A weighted by the viewing angle, bit 1: side B
  Ambiance_tdst_LinkerSide_ ast_Side[2];
  float f_LeadOut = 0.0f;
  float f_RunningTime = 0.0f;
  float f_TotalTime = 0.0f;
  MATH_tdst_Vector_ st_Entry = {0, 0, 0};
  int32_t l_Ready = 1;
  int32_t l_CameraInside = 0;
};

// The blends of one filter into the post-effects with a weight in [0, 1].
void Ambiance_Modifier_Blend_Glow(Ambiance_Filter_Glow_Params_* p, float w);
void Ambiance_Modifier_Blend_ColorBurn(Ambiance_Filter_ColorBurn_Params_* p, float w);
void Ambiance_Modifier_Blend_Highlight(Ambiance_Filter_Highlight_Params_* p, float w);
void Ambiance_Modifier_Blend_Monochromatic(Ambiance_Filter_Monochromatic_Params_* p, float w);
void Ambiance_Modifier_Blend_Colorize(Ambiance_Filter_Colorize_Params_* p, float w);
void Ambiance_Modifier_Blend_Overlay(Ambiance_Filter_Overlay_Params_* p, float w);
void Ambiance_Modifier_Blend_Contrast(Ambiance_Filter_Contrast_Params_* p, float w);
void Ambiance_Modifier_Blend_Brightness(Ambiance_Filter_Brightness_Params_* p, float w);
void Ambiance_Modifier_Blend_SmartBlur(Ambiance_Filter_SmartBlur_Params_* p, float w);
void Ambiance_Modifier_Blend_SpiralBlur(Ambiance_Filter_SpiralBlur_Params_* p, float w);

// Copies of a parameter block (source, destination); the current-value copies write the record's byte
// order, and the monochromatic one keeps the destination's amount.
void Ambiance_Modifier_CopyCurrent_ColorBurn(const Ambiance_Filter_ColorBurn_Params_* from,
                                             Ambiance_Filter_ColorBurn_Params_* to);
void Ambiance_Modifier_CopyCurrent_Highlight(const Ambiance_Filter_Highlight_Params_* from,
                                             Ambiance_Filter_Highlight_Params_* to);
void Ambiance_Modifier_CopyCurrent_Monochromatic(const Ambiance_Filter_Monochromatic_Params_* from,
                                                 Ambiance_Filter_Monochromatic_Params_* to);
void Ambiance_Modifier_CopyCurrent_Colorize(const Ambiance_Filter_Colorize_Params_* from,
                                            Ambiance_Filter_Colorize_Params_* to);
void Ambiance_Modifier_CopyCurrent_Overlay(const Ambiance_Filter_Overlay_Params_* from,
                                           Ambiance_Filter_Overlay_Params_* to);
void Ambiance_Modifier_Copy_Glow(const Ambiance_Filter_Glow_Params_* from, Ambiance_Filter_Glow_Params_* to);

// Clamps the linked-object count to 10 and sizes the array to it, keeping the entries it has.
void Ambiance_Modifier_Refresh(MDF_Ambiance* zone);
// The pocket manager; the world manager (MDF.h) calls it last.
void AmbiancePocket_Modifier_Manager();
