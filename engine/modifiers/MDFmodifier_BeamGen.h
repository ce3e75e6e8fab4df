// The beam generator (type 23): camera-facing ribbons that start on one patch of the owner's geometry and
// point towards another, or leave the vertices of a skinned mesh towards a target, each jittered by
// gradient noise in its start, end, length, width and intensity, with an optional glow sprite (a flare)
// at its start. Each drawing of the owner's geometry builds the beams' mesh and queues the generator;
// the world render draws the whole queue in one pass, with lighting off, after the transparent objects.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "graphics/kit/GEOvertexbuffer.h"

struct GRO_tdst_Struct_;

// Generation types.
constexpr int32_t MDF_Cl_BeamGen_Grid = 0;
constexpr int32_t MDF_Cl_BeamGen_Scatter = 1;
constexpr int32_t MDF_Cl_BeamGen_Disc = 2;
constexpr int32_t MDF_Cl_BeamGen_Points = 3;
constexpr int32_t MDF_Cl_BeamGen_Skinned = 4;
constexpr int32_t MDF_Cl_BeamGen_Checker = 5;

// Generator flags.
constexpr uint32_t MDF_Cul_BeamGen_Flares = 0x1;
constexpr uint32_t MDF_Cul_BeamGen_FlareFacing = 0x4;  // flare colour times cos(view, patch normal)
constexpr uint32_t MDF_Cul_BeamGen_OneFlare = 0x8;     // one flare at the origin
constexpr uint32_t MDF_Cul_BeamGen_TimedWidth = 0x20;
constexpr uint32_t MDF_Cul_BeamGen_TimedLength = 0x40;
constexpr uint32_t MDF_Cul_BeamGen_TimedStart = 0x80;
constexpr uint32_t MDF_Cul_BeamGen_TimedEnd = 0x100;
constexpr uint32_t MDF_Cul_BeamGen_TimedIntensity = 0x200;
constexpr uint32_t MDF_Cul_BeamGen_FlareFacesCamera = 0x400;
constexpr uint32_t MDF_Cul_BeamGen_FlarePlainWidth = 0x800;
constexpr uint32_t MDF_Cul_BeamGen_ViewFade = 0x1000;
constexpr uint32_t MDF_Cul_BeamGen_Copy = 0x2000;
constexpr uint32_t MDF_Cul_BeamGen_WorldSpace = 0x4000;
constexpr uint32_t MDF_Cul_BeamGen_Shared = 0x8000;

// Type 4 target flags.
constexpr uint16_t MDF_Cuw_BeamGen_TargetBone = 0x1;    // a bone of the animated object being drawn
constexpr uint16_t MDF_Cuw_BeamGen_TargetObject = 0x2;  // the target object

// The draw queue's room; generators drawn beyond it in one frame are not queued.
constexpr uint32_t MDF_Cul_BeamGen_MaxDraw = 128;
// Room for the bone matrices of a skinned generator.
constexpr uint32_t MDF_Cul_BeamGen_MaxBones = 60;
// Host: vertex indices are 16-bit, so a generator makes at most this many beams (with a flare each).
constexpr uint32_t MDF_Cul_BeamGen_MaxPoints = 8000;

struct _MDF_tdst_BeamGen_GenPoint {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Dir;  // start towards end, not normalised except for skinned points
  float f_Length;
};

// A skinned point: its position in the bind pose and up to four bones with weights (255 = 1).
struct _MDF_tdst_BeamGen_Skin {
  MATH_tdst_Vector_ st_Pos;
  uint8_t auc_Bones[4];
  uint8_t auc_Weights[4];
};

struct MDF_BeamGen : MDF_Modifier {
  explicit MDF_BeamGen(OBJ_tdst_GameObject_* owner = nullptr, MDF_BeamGen* source = nullptr);
  ~MDF_BeamGen() override;
  MDF_BeamGen(const MDF_BeamGen&) = delete;
  MDF_BeamGen& operator=(const MDF_BeamGen&) = delete;

  void Apply(GEO_tdst_Object_*) override {}
  // Generation and queueing, after the owner's geometry was drawn.
  void Unapply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override {}
  void GetUsedTextures(char* used) override;

  int32_t l_GenType = MDF_Cl_BeamGen_Grid;
  uint32_t ul_BeamFlags = 0;
  int32_t l_Rows = 1;           // grid rows; the scatter's seed; a 16-bit value kept for skinned points
  int32_t l_Columns = 1;        // grid columns; the scatter's beam count
  uint16_t uw_TargetFlags = 0;  // skinned points
  uint16_t uw_BoneIndex = 0;
  OBJ_tdst_GameObject_* pst_Target = nullptr;
  uint32_t ul_NbSkin = 0;
  _MDF_tdst_BeamGen_Skin* dst_Skin = nullptr;
  float af_Params[MDF_Cl_BeamGenNbParams] = {1, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  uint32_t ul_StartColor = 0xFFFFFFFFu;
  uint32_t ul_EndColor = 0xFFFFFFFFu;
  uint32_t ul_FlareColor = 0;
  _MDF_tdst_BeamGen_GenPoint* dst_Points = nullptr;
  uint32_t ul_NbPoints = 0;
  uint32_t ul_BeamIndex = 0;
  MATH_tdst_Vector_ st_PlaneNormal{};
  MATH_tdst_Vector_ st_FlareU{};
  MATH_tdst_Vector_ st_FlareV{};
  GEO_tdst_UV_ ast_UV[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // The beams' mesh (type 1): 4 vertices per beam and per flare, its colours (count word first), element 0
  // the beams and element 1 the flares. Null until the first generation.
  GEO_tdst_Object_* pst_Mesh = nullptr;
  GRO_tdst_Struct_* pst_Material = nullptr;
  bool b_AllocPending = true;
};

// One entry of the draw queue: the generator and the display's object matrix when it was queued.
struct MDF_tdst_BeamGenDraw_ {
  MDF_BeamGen* pst_Gen;
  MATH_tdst_Matrix_ st_Matrix;
};
extern MDF_tdst_BeamGenDraw_ MDF_g_BeamGenDrawTable[MDF_Cul_BeamGen_MaxDraw];
extern uint32_t MDF_g_NbBeamGensToDraw;
// The beam clock, seconds; drives the animated noise.
extern float MDF_gf_BeamGenTime;
// The display frame whose noise the shared-variation generators recorded.
extern uint32_t g_iHardCodedBeamGenFrameCount;

// Computes the generation points with the clock; geometry holds the patch vertices V0 to V6 (or the skin).
void GAO_ModifierBeamGen_CalculateGenPoints(MDF_BeamGen* gen, GEO_tdst_Object_* geometry, float clock,
                                            OBJ_tdst_GameObject_* owner);
// Makes the mesh arrays for the current point count; false when they cannot be made.
bool GAO_ModifierBeamGen_AllocateGeometry(MDF_BeamGen* gen);
void GAO_ModifierBeamGen_GenerateGeometry(MDF_BeamGen* gen, float clock, OBJ_tdst_GameObject_* owner);
// Queues the generator with the display's object matrix; false when the queue is full (not queued).
bool GAO_ModifierBeamGen_AddToDrawList(MDF_BeamGen* gen);
void GAO_ModifierBeamGen_Draw(MDF_BeamGen* gen);
// Frees the points, the mesh and its arrays.
void GAO_ModifierBeamGen_FreeEverything(MDF_BeamGen* gen);
