// Kinds that animate an object over time without animation data: the noisy scale (type 26), the
// material-animation state of the display (type 37), particle generators fired at noisy intervals (type
// 44) and rotation, translation and scale channels around a base matrix (type 45); and GAO_GetDT, the
// per-object frame time these kinds, the character effects and the particles use.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/Rope2D.h"

constexpr uint32_t MDF_Cul_Type_AnimatedScale = 26;
constexpr uint32_t MDF_Cul_Type_AnimatedMaterial = 37;
constexpr uint32_t MDF_Cul_Type_AnimatedPAG = 44;
constexpr uint32_t MDF_Cul_Type_AnimatedGAO = 45;

// The object's frame time scaled by the time factor of its animated ancestor; 0 while the engine does not
// run and for null.
float GAO_GetDT(OBJ_tdst_GameObject_* object);

struct MDF_AnimatedScale : MDF_Modifier {
  MDF_AnimatedScale(OBJ_tdst_GameObject_* owner, MDF_AnimatedScale* source);
  void Apply(GEO_tdst_Object_*) override;
  void Unapply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;

  MATH_tdst_Vector_ st_Min = {1, 1, 1};
  MATH_tdst_Vector_ st_Max = {1, 1, 1};
  MATH_tdst_Vector_ st_Speed = {0, 0, 0};
  MATH_tdst_Vector_ st_Current = {1, 1, 1};
  MATH_tdst_Vector_ st_Saved = {1, 1, 1};
};

constexpr uint32_t MDF_Cul_AnimatedMaterial_Phase = 0x8;  // phase taken from the game time
struct MDF_AnimatedMaterial : MDF_Modifier {
  MDF_AnimatedMaterial(OBJ_tdst_GameObject_* owner, MDF_AnimatedMaterial* source);
  ~MDF_AnimatedMaterial() override;
  MDF_AnimatedMaterial(const MDF_AnimatedMaterial&) = delete;
  MDF_AnimatedMaterial& operator=(const MDF_AnimatedMaterial&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  void Unapply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_AnimFlags = 0;
  uint32_t ul_Kind = 0;
  uint32_t ul_Layer = 0;
  uint32_t aul_Loaded[2] = {};
  // The kind's floats in file order (kind 1: the three before the first byte, three after, two more).
  float af_Values[9] = {};
  uint8_t auc_Bytes[2] = {};
  float f_Clock = 0.0f;
  // Kind 5: a word, a float, the records of five floats, their total duration and two running values.
  uint32_t ul_Kind5Word = 0;
  float f_Kind5Float = 0.0f;
  uint32_t ul_NbRecords = 0;
  float* df_Records = nullptr;
  float f_TotalDuration = 0.0f;
  float af_Running[2] = {};
};

constexpr uint32_t MDF_Cul_AnimatedPAG_NoisyDelay = 0x1;
constexpr uint32_t MDF_Cul_AnimatedPAG_NoisyValue = 0x2;
constexpr uint32_t MDF_Cul_AnimatedPAG_NoisyPeriod = 0x4;
struct MDF_AnimatedPAG : MDF_Modifier {
  MDF_AnimatedPAG(OBJ_tdst_GameObject_* owner, MDF_AnimatedPAG* source);
  void Apply(GEO_tdst_Object_*) override;
  void Unapply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_AnimFlags = 0;
  float f_Delay = 0, f_DelayMin = 0, f_DelayMax = 0;
  float f_Value = 0, f_ValueMin = 0, f_ValueMax = 0;
  float f_Period = 0, f_PeriodMin = 0, f_PeriodMax = 0;
  OBJ_tdst_GameObject_* pst_ParticleObject = nullptr;
  float f_Clock = 0.0f;
  uint32_t ul_Fired = 0;
  int32_t l_LastGenerator = -1;
};

// The channel kinds of the animated object and their records.
constexpr uint32_t MDF_Cul_Channel_Ramp = 0;
constexpr uint32_t MDF_Cul_Channel_RandomRamp = 1;
constexpr uint32_t MDF_Cul_Channel_Noise = 2;
constexpr uint32_t MDF_Cul_Channel_Pendulum = 3;
struct MDF_tdst_ChannelRamp_ {
  float f_A, f_B, f_T1, f_T2, f_Period, f_Unused;
  uint32_t ul_PingPong;
  float f_Clock;
};
struct MDF_tdst_ChannelRandomRamp_ {
  MDF_tdst_ChannelRamp_ st_Ramp;
  float f_AMin, f_AMax, f_BMin, f_BMax, f_T1Min, f_T1Max;
  float af_Unused[4];
};
struct MDF_tdst_ChannelNoise_ {
  float f_A, f_B, f_Scale, f_Speed;
};
struct MDF_tdst_ChannelPendulum_ {
  float f_CycleTime;
  CRope2D st_Rope;
  uint32_t ul_QuarterCycle;
  float f_PhaseOffset;
};
union MDF_tdst_Channel_ {
  MDF_tdst_Channel_() : st_Ramp{} {}
  MDF_tdst_ChannelRamp_ st_Ramp;
  MDF_tdst_ChannelRandomRamp_ st_RandomRamp;
  MDF_tdst_ChannelNoise_ st_Noise;
  MDF_tdst_ChannelPendulum_ st_Pendulum;
};

constexpr uint32_t MDF_Cul_AnimatedGAO_Rotation = 0x1;
constexpr uint32_t MDF_Cul_AnimatedGAO_Translation = 0x10;
constexpr uint32_t MDF_Cul_AnimatedGAO_Scale = 0x100;
constexpr uint32_t MDF_Cul_AnimatedGAO_GameTime = 0x1000;
constexpr uint32_t MDF_Cul_AnimatedGAO_BaseFromReference = 0x2000;
constexpr uint32_t MDF_Cl_AnimatedGAO_NbChannels = 9;
// The mask bit that enables channel i (0 .. 8).
constexpr uint32_t MDF_ul_AnimatedGAO_ChannelBit(uint32_t i) { return 1u << (i + i / 3 + 1); }

struct MDF_AnimatedGAO : MDF_Modifier {
  MDF_AnimatedGAO(OBJ_tdst_GameObject_* owner, MDF_AnimatedGAO* source);
  ~MDF_AnimatedGAO() override;
  MDF_AnimatedGAO(const MDF_AnimatedGAO&) = delete;
  MDF_AnimatedGAO& operator=(const MDF_AnimatedGAO&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  void Unapply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;
  // Creates the missing channel records with their defaults (and takes the initial matrix as base for an
  // owner that has one).
  void Refresh();

  MATH_tdst_Matrix_ st_Base{};
  bool b_BaseSet = false;  // destruction puts the base back only once one was taken
  uint32_t ul_Mask = 0;
  OBJ_tdst_GameObject_* pst_Reference = nullptr;
  MATH_tdst_Vector_ st_Vector = {0, 0, 0};
  float f_Speed = 1.0f;
  uint32_t aul_Kind[MDF_Cl_AnimatedGAO_NbChannels] = {};
  MDF_tdst_Channel_* apst_Channel[MDF_Cl_AnimatedGAO_NbChannels] = {};
};

// The channel's value now; 0 when its record is missing or a check fails.
float GAO_ModifierAnimatedGAO_GetValue(MDF_AnimatedGAO* modifier, MDF_tdst_Channel_* channel, uint32_t index);
