// Bone trails (type 9): ribbons behind chosen bones of the owner, such as the swoosh behind a dancer's
// hands. Every frame each bone leaves a sample of two edge points in a ring of recent samples; the ring is
// drawn as a strip of quads whose texture runs from the oldest to the newest sample, optionally subdivided
// and smoothed. The modifier queues itself while its owner is drawn, and the world render draws every
// queued trail in one pass (GAO_ModifierXMEN_DRAW_ALL, declared with the module).
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

struct GEO_tdst_Object_;
struct GRO_tdst_Struct_;

constexpr uint32_t MDF_Cul_Type_XMEN = 9;
// Trail flags.
constexpr uint32_t MDF_Cul_XMEN_Smooth = 0x1;
constexpr uint32_t MDF_Cul_XMEN_Identity = 0x2;  // sample positions are final: drawn with the identity
constexpr uint32_t MDF_Cul_XMEN_Loaded = 0x8;
constexpr uint32_t MDF_Cul_XMEN_Centred = 0x10;
constexpr uint32_t MDF_Cul_XMEN_UAlong = 0x20;
constexpr uint32_t MDF_Cul_XMEN_Cleared = 0x40;
constexpr uint32_t MDF_Cul_XMEN_Scroll = 0x80;
// The history holds 2 to this power samples per bone; the shared work arrays hold 32.
constexpr uint32_t MDF_Cul_XMEN_MinExponent = 2;
constexpr uint32_t MDF_Cul_XMEN_MaxExponent = 5;
// Trails queued in one frame.
constexpr uint32_t MDF_Cul_XMEN_StackSize = 128;

// One sample: the ribbon's two edge points.
struct GAO_tdst_XMEN_Chhlaahhh_Memory_ {
  MATH_tdst_Vector_ st_A;
  MATH_tdst_Vector_ st_B;
};

struct GAO_tdst_XMEN_Bone_ {
  uint32_t ul_Bone;
  float f_Width;
};

struct MDF_XMEN : MDF_Modifier {
  MDF_XMEN(OBJ_tdst_GameObject_* owner, MDF_XMEN* source);
  ~MDF_XMEN() override;
  MDF_XMEN(const MDF_XMEN&) = delete;
  MDF_XMEN& operator=(const MDF_XMEN&) = delete;

  // Queues the trail for this frame's draw-all.
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void GetUsedTextures(char* used) override;

  uint32_t ul_NbSamples() const { return 1u << ul_HistoryExponent; }
  GAO_tdst_XMEN_Chhlaahhh_Memory_* Sample(uint32_t bone, uint32_t slot) {
    return &dst_History[bone * ul_NbSamples() + slot];
  }

  uint32_t ul_XmenFlags = 0;
  uint32_t ul_NbBones = 0;
  uint32_t ul_WriteIndex = 0;
  int32_t l_Mode = 0;
  GRO_tdst_Struct_* pst_Material = nullptr;
  GAO_tdst_XMEN_Bone_* dst_Bones = nullptr;
  GAO_tdst_XMEN_Chhlaahhh_Memory_* dst_History = nullptr;
  float f_SamplePeriod = 0.0f;
  float f_SamplingTimer = 0.0f;
  uint32_t ul_LastDrawnFrame = 0;
  MATH_tdst_Vector_ st_Offset{};
  uint32_t ul_HistoryExponent = 3;
  GEO_tdst_Object_* pst_Mesh = nullptr;
  // What the last drawn bone gave the mesh (vertices and triangles), for the tests and the benchmarks.
  uint32_t ul_LastVertices = 0;
  uint32_t ul_LastTriangles = 0;

  static MDF_XMEN* p_XMEN_STACK[MDF_Cul_XMEN_StackSize];
  static uint32_t XMEN_STACK_PTR;
};

// Draws one trail; the bool is not used.
void GAO_ModifierXMEN_DRAW(MDF_XMEN* modifier, bool unused);
// The bone's position and the axis of the ribbon's width, by mode.
void GAO_ModifierXMEN_GetBonePosFromNum(OBJ_tdst_GameObject_* owner, uint32_t bone, MATH_tdst_Vector_* position,
                                        MATH_tdst_Vector_* axis, int32_t mode, const MATH_tdst_Vector_* previous,
                                        const MATH_tdst_Vector_* offset);
// Smoothing of a 4N-slot buffer of samples.
void GAO_ModifierXMEN_SMOOTH_BUFFER(MDF_XMEN* modifier, GAO_tdst_XMEN_Chhlaahhh_Memory_* buffer, uint32_t step);
void GAO_ModifierXMEN_SMOOTH3COORDS(GAO_tdst_XMEN_Chhlaahhh_Memory_* sample,
                                    const GAO_tdst_XMEN_Chhlaahhh_Memory_* before,
                                    const GAO_tdst_XMEN_Chhlaahhh_Memory_* after);
