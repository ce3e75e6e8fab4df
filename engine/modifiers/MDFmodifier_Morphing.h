// The morph deformer (type 2): blends morph targets (offsets of listed vertices) along channels whose
// target lists and values the morph keys of the event tracks set, with an optional automatic cycle
// through the channels and a randomly timed cycle on the first channel. The morphed positions go into the
// modifier's own vertex buffer, which the geometry draw binds above the mesh's while the morph is applied.
#pragma once

#include <cstdint>

#include "engine/anim/EVEplay_keys.h"
#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "graphics/kit/GEOvertexbuffer.h"

constexpr uint32_t MDF_Cul_Type_Morphing = 2;

// One target: the vertices it moves and their offsets.
struct MDF_tdst_MorphTarget_ {
  uint32_t ul_NbVertices = 0;
  uint32_t* dul_Indices = nullptr;
  MATH_tdst_Vector_* dst_Offsets = nullptr;
};

struct MDF_Morphing : MDF_Modifier {
  MDF_Morphing(OBJ_tdst_GameObject_* owner, MDF_Morphing* source);
  ~MDF_Morphing() override;
  MDF_Morphing(const MDF_Morphing&) = delete;
  MDF_Morphing& operator=(const MDF_Morphing&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;

  // The object's first morphing modifier, or null (the morph keys' entry).
  static MDF_Morphing* Get(OBJ_tdst_GameObject_* object);

  uint32_t ul_Version = 0;
  // The target count, the channel count and the channels (each a target list of room for at least 4, a
  // factor and a value), in the form the morph keys write.
  EVE_tdst_Morphing_ st_Morph{0, 0, nullptr};
  MDF_tdst_MorphTarget_* dst_Targets = nullptr;
  uint32_t ul_NbVertices = 0;
  float f_CyclePeriod = 0.0f;  // seconds; 0: no automatic cycle
  float f_CycleOverlap = 0.0f;
  float f_IntervalMin = 0.0f;  // random cycle of the first channel; 0: none
  float f_IntervalMax = 0.0f;
  float f_IntervalNoiseFrequency = 0.0f;
  float f_IntervalNoiseFactor = 0.0f;
  float f_Timer = 0.0f;
  float f_CurInterval = 0.0f;
  GEO_VertexBuffer st_Vertices;

 private:
  void Free();
  bool CopyArrays(const MDF_Morphing& source);
};

// The vertex buffer of the morphing modifier being drawn, or null.
extern GEO_VertexBuffer* gpoMorphingVerticesBuffer;
