// Particle generators (graphic type 11). The definition (PAG_tdst_Struct_) is loaded from the archive and
// shared by every object whose visual shows it; each such object owns a run-time set (PAG_tdst_Buffers_)
// of generator slots, each emitting and moving its own particles, which live in one global pool handed
// out in blocks of 16. This header is the module's face: the records and their flag words, and the
// operations, each section defined in its own file: the record's reader (PAGrecord.cpp), the
// definition's life (PAGstruct.cpp), the pool and run-time sets (PAGpool.cpp), emission
// (PAGgenerate.cpp), the update (PAGupdate.cpp), the render entry (PAGrender.cpp) and the renderers
// (PAGdraw.cpp).
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/display/GRO.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct GEO_tdst_Object_;
struct LOA_tdst_Handle_;

// ---- Flag words ----------------------------------------------------------------------------------
// Behaviour flags (definition; copied into the run-time set and each generator).
constexpr uint32_t PAG_Flag_Transparent = 0x1;
constexpr uint32_t PAG_Flag_FadeAllChannels = 0x2;
constexpr uint32_t PAG_Flag_Square = 0x4;
constexpr uint32_t PAG_Flag_DeathFade = 0x8;
constexpr uint32_t PAG_Flag_DeathShrink = 0x10;
constexpr uint32_t PAG_Flag_DeathGrow = 0x20;
constexpr uint32_t PAG_Flag_Frozen = 0x80;
constexpr uint32_t PAG_Flag_BirthFade = 0x100;
constexpr uint32_t PAG_Flag_BirthScale = 0x200;
constexpr uint32_t PAG_Flag_Floor = 0x400;
constexpr uint32_t PAG_Flag_Ceiling = 0x800;
constexpr uint32_t PAG_Flag_Rotate = 0x1000;
constexpr uint32_t PAG_Flag_Friction = 0x2000;
constexpr uint32_t PAG_Flag_Budget = 0x10000;
constexpr uint32_t PAG_Flag_NoSpeed = 0x100000;
constexpr uint32_t PAG_Flag_PathSpread = 0x200000;
constexpr uint32_t PAG_Flag_NoUpdate = 0x400000;
constexpr uint32_t PAG_Flag_MeshAttach = 0x800000;
constexpr uint32_t PAG_Flag_MeshNormalOffset = 0x01000000;
constexpr uint32_t PAG_Flag_Attractor = 0x02000000;
constexpr uint32_t PAG_Flag_ObjectSpace = 0x10000000;
constexpr uint32_t PAG_Flag_FloorKills = 0x20000000;
constexpr uint32_t PAG_Flag_CeilingKills = 0x40000000;
constexpr uint32_t PAG_Flag_HeightMargin = 0x80000000;

// Option flags (definition; copied into the run-time set).
constexpr uint32_t PAG_Option_AnimLoop = 0x1;
constexpr uint32_t PAG_Option_AnimRandomStart = 0x2;
constexpr uint32_t PAG_Option_AnimPingPong = 0x4;
constexpr uint32_t PAG_Option_StopWhenSpent = 0x8;
constexpr uint32_t PAG_Option_StartStopped = 0x10;
constexpr uint32_t PAG_Option_Attractor = 0x20;
constexpr uint32_t PAG_Option_StopWhenEmpty = 0x40;
constexpr uint32_t PAG_Option_Disturbed = 0x80;
constexpr uint32_t PAG_Option_DisturbedDies = 0x100;
constexpr uint32_t PAG_Option_EmitterSpace = 0x200;
constexpr uint32_t PAG_Option_EmitterRotation = 0x400;
constexpr uint32_t PAG_Option_FadeFrequency = 0x800;
constexpr uint32_t PAG_Option_FollowVelocity = 0x1000;
constexpr uint32_t PAG_Option_InheritVelocity = 0x2000;
constexpr uint32_t PAG_Option_MeshSpeed = 0x4000;
constexpr uint32_t PAG_Option_RelativeHeights = 0x8000;
constexpr uint32_t PAG_Option_AddAmbient = 0x10000;
constexpr uint32_t PAG_Option_RotationFriction = 0x20000;
constexpr uint32_t PAG_Option_TurnTexture = 0x40000;
constexpr uint32_t PAG_Option_Stretch = 0x80000;
constexpr uint32_t PAG_Option_Swing = 0x100000;
constexpr uint32_t PAG_Option_AltColors = 0x200000;
constexpr uint32_t PAG_Option_SharedColorDraw = 0x400000;
constexpr uint32_t PAG_Option_ColorRecords = 0x800000;
constexpr uint32_t PAG_Option_AverageLight = 0x1000000;
constexpr uint32_t PAG_Option_ActorLight = 0x2000000;
constexpr uint32_t PAG_Option_FrameBlend = 0x04000000;
constexpr uint32_t PAG_Option_Timebase = 0x08000000;
constexpr uint32_t PAG_Option_FaceCamera = 0x40000000;
constexpr uint32_t PAG_Option_NeverDrawn = 0x80000000;

// Run flags (definition, run-time set and each generator).
constexpr uint32_t PAG_Run_Ended = 0x1;
constexpr uint32_t PAG_Run_FirstEmission = 0x2;
constexpr uint32_t PAG_Run_Emitting = 0x4;
constexpr uint32_t PAG_Run_Ending = 0x8;

// Particle flags.
constexpr uint32_t PAG_P_Birth = 0x1;
constexpr uint32_t PAG_P_Death = 0x2;
constexpr uint32_t PAG_P_Contracting = 0x4;
constexpr uint32_t PAG_P_MirrorU = 0x10;
constexpr uint32_t PAG_P_MirrorV = 0x20;
constexpr uint32_t PAG_P_DeathColorCaptured = 0x40;
constexpr uint32_t PAG_P_FrameMask = 0x7F00;  // bits 8 to 14: the sprite frame
constexpr uint32_t PAG_P_AnimBackwards = 0x8000;
constexpr uint32_t PAG_P_TickMask = 0xFF0000;  // bits 16 to 23: ticks of slow animation steps
constexpr uint32_t PAG_P_StripJoint = 0x01000000;
constexpr uint32_t PAG_P_StripBreak = 0x04000000;
constexpr uint32_t PAG_P_Attached = 0x10000000;

// Render modes.
constexpr int8_t PAG_Render_Quads = 0;
constexpr int8_t PAG_Render_Objects = 1;
constexpr int8_t PAG_Render_Strips = 2;

constexpr int32_t PAG_Cl_MaxCapacity = 500;
constexpr uint32_t PAG_Cul_NoSoundEvent = 0xFFFFFFFFu;
constexpr int16_t PAG_Cw_NoStrip = 16000;

// ---- Timebase properties -------------------------------------------------------------------------
struct PAG_tdst_TimebaseKey {
  float f_Time;
  float f_Value;
};
// A value over the particle's life: keys of increasing time.
struct PAG_tdst_TimebaseProperty {
  uint16_t uw_NbKeys;
  PAG_tdst_TimebaseKey* pst_Keys;
  // The value at t: 0 without keys, the first value with one key or none counted, else linear between
  // the keys around t (t clamped to the last key's time; below the first it extrapolates). With loop, t
  // runs modulo the last key's time.
  float Evalutate(float t, int loop) const;
};
// Width, height, depth, red, green, blue, alpha, sprite frame.
constexpr int32_t PAG_Cl_NbTimebase = 8;

// ---- The definition ------------------------------------------------------------------------------
// Object references hold the object's address once the loader has resolved the key the record gives.
struct PAG_tdst_Struct_ {
  GRO_tdst_Struct_ st_Id;  // type 11 and the reference count
  int32_t l_Capacity;      // particles per generator slot; at most 500
  int32_t l_ResetCounter;
  int32_t l_NbSlots;  // slots a run-time set starts with: 1
  uint8_t uc_AnimRate;
  uint32_t ul_Flags;    // behaviour
  uint32_t ul_Options;  // options
  uint32_t ul_RunFlags;
  int8_t c_Shape;
  int8_t c_SpeedMode;
  int8_t c_AttractorMode;
  int8_t c_RenderMode;
  // Render mode 1: the object drawn for each particle, its options (bit 0 no rotation, bit 1 ages kept),
  // its texture level, texture scrolls per second of age and scale range. Render mode 2: strip values A
  // and B, the strip axis switch, the close request and the growth mode. Host: the two readings of each
  // word have fields of their own.
  OBJ_tdst_GameObject_* pst_Object3D;
  int32_t l_StripA;
  uint8_t uc_3DOptions;
  int32_t l_StripB;
  int8_t c_3DTextureLevel;
  float f_ScrollU;
  uint32_t ul_StripAxisSwitch;
  float f_ScrollV;
  uint8_t uc_StripClose;
  uint8_t uc_StripGrowth;
  float f_Scale3DMin, f_Scale3DMax;
  OBJ_tdst_GameObject_* pst_MeshObject;
  OBJ_tdst_GameObject_* pst_AttractorObject;
  OBJ_tdst_GameObject_* pst_DeathStartObject;
  OBJ_tdst_GameObject_* pst_TrailObject;
  OBJ_tdst_GameObject_* pst_DeathSpawnA;
  OBJ_tdst_GameObject_* pst_DeathSpawnB;
  uint16_t uw_TrailLimit, uw_DeathStartCount, uw_DeathSpawnLimitA, uw_DeathSpawnLimitB;
  MATH_tdst_Vector_ st_Offset;  // stored x, y, z; the emission point is (-x, -z, -y)
  float af_ShapeSize[3];
  float f_SpeedMin, f_SpeedMax;
  float f_EmitterVelocity;
  float f_Wind;
  float f_Spread1, f_Spread2;
  float f_WidthMin, f_WidthMax, f_HeightMin, f_HeightMax;
  float f_Stretch1, f_Stretch2;
  float f_PivotU, f_PivotV;
  float f_LifeMin, f_LifeMax;
  float f_DeathMin, f_DeathMax;
  float f_BirthMin, f_BirthMax;
  float f_DeathGrowth;
  MATH_tdst_Vector_ st_Acceleration;
  float f_Friction;
  float f_RotationFriction;
  float f_SwingPeriodMin;
  float f_FloorHeight, f_FloorBounce, f_FloorRotation;
  float f_CeilingHeight, f_CeilingBounce, f_CeilingRotation;
  float af_Rotation[4];   // angle min, max, speed min, max (swing: amplitude min, swing angle)
  float af_Rotation2[4];  // the further rotations of 3D particles
  float af_Rotation3[4];
  float f_StartDelayMin, f_StartDelayMax;
  float f_StartDelayLeft;
  float f_EmitTimeMin, f_EmitTimeMax;
  float f_FrequencyMin, f_FrequencyMax;
  float f_PauseMin, f_PauseMax;
  // Life, death, birth, end colour, then their alternates: the scripts' colours C0 to C7.
  uint32_t aul_Colors[8];
  uint8_t uc_SheetColumns, uc_SheetRows;
  int8_t c_AnimStepMin, c_AnimStepMax;
  uint8_t uc_Mirror;
  uint8_t uc_Axis1, uc_Axis2;
  MATH_tdst_Matrix_ st_AttractorMatrix;
  float af_Attractor[5];
  float f_AttractorScale;
  MATH_tdst_Vector_ ast_Spline[5];  // the second is the record's attractor target offset
  uint32_t ul_SoundEvent;
  float f_DisturbDamping, f_DisturbRotationDamping;
  float f_DisturberPush;
  float f_PushCapAhead, f_PushCapAside;
  float f_LODFloor;
  float f_TimebaseLifeMin, f_TimebaseLifeMax;
  uint8_t uc_FrameVariants;
  PAG_tdst_TimebaseProperty ast_Timebase[PAG_Cl_NbTimebase];
  float af_ShapeAngles[3];  // degrees about X, Y, Z
  uint32_t ul_SortKey, ul_SortGroup;
  // The scripts' numbered parameters that are not fields above (33 and 34 are the frequency range).
  float af_ScriptParams[44];
  uint8_t uc_ScriptParam37;
};
constexpr int32_t PAG_Cl_NbScriptParams = 44;
constexpr int32_t PAG_Cl_ParamByte = 37;
// The float behind script parameter index (0 to 43, not 37), null otherwise.
float* PAG_pf_ScriptParam(PAG_tdst_Struct_* record, int32_t index);

// ---- The run-time records ------------------------------------------------------------------------
struct PAG_tdst_P_ {
  uint32_t ul_Flags;
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;  // overlaid by attachment and attractor data
  uint32_t ul_Rotation;        // packed rotation word
  float f_InvPhase;
  float f_PhaseLeft;
  float f_AnimTime;
  uint8_t uc_AnimStep;
  float f_Width, f_Height;
  int32_t l_TrailGenerator;
};

struct PAG_tdst_P_ExtraInfo_ {
  MATH_tdst_Vector_ st_Disturbance;
  uint32_t ul_Color;
  float f_RotationDisturbance;
};

struct _PAG_tdst_DisturberData;

// One per particle of render mode 1.
struct PAG_tdst_P_Object_ {
  uint32_t ul_Rotation2;
  uint32_t ul_Rotation3;
  float f_DepthScale;
  OBJ_tdst_GameObject_* pst_Object;
};

struct PAG_tdst_Generator_ {
  MATH_tdst_Matrix_ st_WorldMatrix;  // type word 0: the object's global matrix is used
  int32_t l_Id;                      // 0 free, 1 the first slot
  float f_EmitAccumulator;
  int32_t l_Budget;
  MATH_tdst_Matrix_ st_LocalMatrix;
  LOA_tdst_Handle_* p_Attached;
  MATH_tdst_Vector_ st_PrevPos;
  uint16_t uw_EmitterFlags;  // bit 15: the previous position is known
  uint16_t uw_Alive;
  PAG_tdst_P_* pst_P;
  PAG_tdst_P_Object_* pst_Objects;
  uint32_t* pul_Colors;  // four per particle: birth, life, death, end
  float* pf_Ages;
  int16_t* pw_StripPrev;
  int16_t* pw_StripNext;
  uint16_t* puw_StripDistance;
  MATH_tdst_Vector_* pst_StripAxes;
  int32_t l_StripState;
  int16_t w_StripHead;
  uint8_t* puc_Variants;
  float* pf_AttractorTimers;
  PAG_tdst_P_ExtraInfo_* pst_Extra;
  float f_StepRemainder;
  uint32_t ul_Flags;
  uint32_t ul_RunFlags;
  float f_HeightReference;
  _PAG_tdst_DisturberData* pst_Disturbers;
  // Host: the particles this slot's storage holds (0 until set up). The console kept one capacity for the
  // whole set, which a growing strip raised for every slot while only the growing slot had the room.
  int32_t l_SlotCapacity;
};

struct PAG_tdst_Buffers_ {
  PAG_tdst_Generator_* pst_Generators;
  int32_t l_NbInUse;
  int32_t l_Capacity;
  int32_t l_NbSlots;
  int32_t l_SyncReset;  // -1 when new
  uint32_t ul_LastFrame;
  uint32_t ul_LightColor;
  uint32_t ul_Flags;
  uint32_t ul_Options;
  float f_EmitTimeLeft;
  float f_CurrentFrequency;
  float f_Frequency;
  float f_PauseLeft;
  uint32_t ul_RunFlags;
};

// ---- The pool ------------------------------------------------------------------------------------
constexpr int32_t PAG_Cl_PoolBlocks = 640;
constexpr int32_t PAG_Cl_BlockSize = 16;
constexpr int32_t PAG_Cl_PoolParticles = PAG_Cl_PoolBlocks * PAG_Cl_BlockSize;
constexpr int32_t PAG_Cl_NbSectionMaps = 10;
extern PAG_tdst_P_* PAG_g_GlobalParticlePool;
extern uint64_t PAG_g_SectionMaps[PAG_Cl_NbSectionMaps];
extern int32_t PAG_sgi_GenId;

// A run of (count + 15) / 16 free blocks, first fit; null when none is free (the maps are unchanged).
PAG_tdst_P_* PAG_Pool_GetHandleForParticles(int32_t count);
// Gives the blocks of a run back; null is ignored.
void PAG_Pool_ReleaseHandle(PAG_tdst_P_* particles, int32_t count);

// ---- The definition's life -----------------------------------------------------------------------
// Fills the type-11 row of the graphic-object table, clears the maps and places the pool. Host: the pool
// is a block of the module's own rather than part of the archive's load buffer, so a loaded file can
// never overwrite live particles.
void PAG_Init();
void PAG_Close();
// Reads a type-11 record after its header. Host: the record's end is given; a record that ends early
// or holds a count or value outside what the fields can take is refused (null, a report, nothing kept).
void* PAG_p_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end, WOR_tdst_World_* world,
                             uint32_t version);
// A zeroed definition of type 11 with no sound event; null when it cannot be allocated.
PAG_tdst_Struct_* PAG_pst_NewStruct();
// Frees the definition's timebase keys.
void PAG_FreeTimebaseKeys(PAG_tdst_Struct_* definition);
PAG_tdst_Struct_* PAG_Duplicate(PAG_tdst_Struct_* source, const char* name, uint32_t flags);
// Copies every field but the target's sort key, sort group and reference count; the copy owns its own
// timebase keys.
void PAG_CopyFrom(PAG_tdst_Struct_* target, const PAG_tdst_Struct_* source);
// Drops a reference; the last frees the keys, the archive's note of the address and the structure.
void PAG_Free(void* record);
void PAG_Reinit(GRO_tdst_Struct_* record);
void PAG_Reset(PAG_tdst_Struct_* record, int32_t mode);
void PAG_GetTexturesUsed(GRO_tdst_Struct_* record, char* used, GRO_tdst_Struct_* material);
int32_t PAG_l_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
// The render operation of type 11: synchronises the object's run-time set, updates and emits it at most
// once per displayed frame (only while the engine runs), lights it, queues it as transparent when its
// material asks, draws it through the renderer of its render mode and retires empty slots.
void PAG_Render(OBJ_tdst_GameObject_* object);

// The generator that is the object's visual, null when there is none.
PAG_tdst_Struct_* PAG_pst_GetGameObjectParticleGenerator(OBJ_tdst_GameObject_* object);
void PAG_AddRef(PAG_tdst_Struct_* record);
void PAG_Release(PAG_tdst_Struct_* record);

// ---- Run-time sets and their generators ----------------------------------------------------------
// A new zeroed set (reset counter -1), stored in the visual and synchronised with its definition; null
// when it cannot be allocated.
void* PAG_AllocateBufferStruct(void* visual);
// Rebuilds the set when the definition's reset counter differs from the one it was built with: slot 0
// holds the first generator (id 1), and the pause, frequency, emission time and the definition's start
// delay are drawn from the random manager's generator 0.
void PAG_SyncBufferWithGenerator(PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers);
// Takes the slot's particles from the pool and the per-particle arrays the definition needs.
void PAG_AllocateOneGenerator(PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers, int32_t slot);
// Gives the slot's particles and arrays back, removes its per-particle objects (only forgets them during
// an engine reinitialisation) and sets its id to 0.
void PAG_FreeOneGenerator(PAG_tdst_Generator_* generator, PAG_tdst_Buffers_* buffers, bool unused);
// Frees what the set's slots hold and the slot array; the set itself stays.
void PAG_FreeBuffers(void* buffers);
// Adds a generator to the set of the object's visual, retiring spent ones or growing by two slots (up
// to 33) when all are busy; its id (2 to 0x07FFFFFF), or -1. The definition is not used.
int32_t PAG_i_AddGenerator(PAG_tdst_Struct_* definition, OBJ_tdst_GameObject_* object,
                           const MATH_tdst_Vector_* position, const MATH_tdst_Vector_* axisX,
                           const MATH_tdst_Vector_* axisY, const MATH_tdst_Vector_* axisZ,
                           OBJ_tdst_GameObject_* attached, float height);
void PAG_DelGenerator(PAG_tdst_Buffers_* buffers, int32_t id);
void PAG_SetGeneratorFlag(PAG_tdst_Buffers_* buffers, int32_t id, uint32_t bits, int32_t on);
void PAG_SetGeneratorRuntimeFlag(PAG_tdst_Buffers_* buffers, int32_t id, uint32_t bits, int32_t on);
// The two axes along which the generator's quads and strips are laid out, into a and b (whose addresses
// go to resultA and resultB); the screen-aligned flag becomes 1 when they are the camera's.
void PAG_GetGeneratorAxis(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* definition,
                          PAG_tdst_Generator_* generator, MATH_tdst_Vector_* a, MATH_tdst_Vector_* b,
                          MATH_tdst_Vector_* unused1, MATH_tdst_Vector_* unused2, MATH_tdst_Vector_* unused3,
                          MATH_tdst_Vector_* unused4, MATH_tdst_Vector_** resultA,
                          MATH_tdst_Vector_** resultB, int32_t* screenAligned);

// ---- What the particles need of the shell --------------------------------------------------------
// The shell fills this table at its init (ENG_InitHooks). A null entry answers no: the engine is not
// running, there is no main actor, no wind, and no sound is played.
struct PAG_tdst_ShellHooks_ {
  int32_t (*pfnb_EngineRunning)();
  OBJ_tdst_GameObject_* (*pfnp_MainActor)();
  // The wind at the object; 0 when none blows.
  int32_t (*pfnb_GetWind)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* wind);
  // A generator's first emission plays the definition's sound event.
  void (*pfn_SoundEvent)(uint32_t event, void* generator);
};
void PAG_SetShellHooks(const PAG_tdst_ShellHooks_* hooks);
const PAG_tdst_ShellHooks_* PAG_pst_GetShellHooks();

// ---- Emission ------------------------------------------------------------------------------------
class GEO_VertexBuffer;
// Emits in every slot with an id: count 0 lets the frequency decide, else that many per slot. The vertex
// list restricts mesh-vertex emission to the listed vertices.
void PAG_Generate(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers,
                  float dt, int32_t count, bool unused, uint16_t* vertices, uint16_t vertexCount);
// How many particles the slot makes now, with the emission matrix and the path and emitter steps. Host:
// the vertex buffer is null when the mesh object has none.
int32_t PAG_SetupGeneratorForGenerate(PAG_tdst_Generator_* generator, OBJ_tdst_GameObject_* object,
                                      PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers,
                                      PAG_tdst_P_** particles, MATH_tdst_Matrix_** matrix,
                                      MATH_tdst_Vector_* pathStep, MATH_tdst_Vector_* emitterVelocity,
                                      int32_t slot, float dt, int32_t count, GEO_VertexBuffer* vertices);
void PAG_ProcessGeneratorForGenerate(PAG_tdst_Generator_* generator, OBJ_tdst_GameObject_* object, int32_t n,
                                     PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers,
                                     PAG_tdst_P_* particles, MATH_tdst_Matrix_* matrix,
                                     MATH_tdst_Vector_* pathStep, MATH_tdst_Vector_* emitterVelocity,
                                     GEO_tdst_Object_* geometry, GEO_VertexBuffer* vertices,
                                     uint16_t* vertexList, uint16_t vertexCount);
void PAG_ComputeSpeed(MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* point, PAG_tdst_Struct_* definition,
                      const MATH_tdst_Matrix_* matrix, GEO_VertexBuffer* vertices);
// A packed rotation word from an angle range and a speed range (radians, radians per second).
uint32_t PAG_SetupRotation(float angleMin, float angleMax, float speedMin, float speedMax);

// ---- Update --------------------------------------------------------------------------------------
// One pass: moves, ages and retires the particles in whole 1/60 s steps per slot (the rest carried),
// advances the set's emission periods and pauses and marks the object finished (misc bit 0x8).
void PAG_Update(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* definition, PAG_tdst_Buffers_* buffers,
                float dt, bool useDisplayVertices);
void PAG_AttractorSplineCalculate(PAG_tdst_Struct_* definition, OBJ_tdst_GameObject_* object, float dt);
void PAG_AttractorSplineAttract(PAG_tdst_Struct_* definition, PAG_tdst_P_* particle,
                                PAG_tdst_P_ExtraInfo_* extra, float dt);
void PAG_CatmullRomSpline(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                          const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* p3, float t);

// ---- Drawing -------------------------------------------------------------------------------------
struct MAT_tdst_Material_;
struct LIGHT_tdst_List_;
struct LIGHT_tdst_LightMixInfo_;
class GEO_IndexBuffer;
extern uint32_t ulMainActorLightInfluenceColor;
extern uint32_t ulMainActorLightInfluenceColorLastUpdate;
// The material's validity mask as particles see it: 0x11 without a material; a multi-material keeps
// 0x40 and 0x200 only when every sub-material has them.
uint32_t PAG_ValidityMask(MAT_tdst_Material_* material);
// The attenuated sum of the lights' colours at the object, capped per channel, alpha 255.
void PAG_LIGHT_ComputeAverageColor(LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object, uint32_t* colour);
void PAG_LIGHTMIX_ComputeAverageColor(LIGHT_tdst_LightMixInfo_* mix, OBJ_tdst_GameObject_* object,
                                      uint32_t* colour);
// A particle's colour, width, height and depth factor over its life.
struct PAG_tdst_Look_ {
  uint32_t ul_Color;
  float f_Width, f_Height, f_Depth;
  float f_Time;  // the timebase argument
};
void PAG_Appearance(const PAG_tdst_Struct_* definition, const PAG_tdst_Buffers_* buffers,
                    PAG_tdst_P_* particle, const uint32_t* colours, PAG_tdst_P_ExtraInfo_* extra, float depth,
                    bool squareInTimebase, PAG_tdst_Look_* look);
// The three renderers, called by PAG_Render with the view matrix and display state set. Quads and strips
// fill the shared scratch geometry in display frame memory and draw it through its type.
void PAG_Render2DParticles(OBJ_tdst_GameObject_* object);
void PAG_Render3DParticles(OBJ_tdst_GameObject_* object);
void PAG_RenderStripParticles(OBJ_tdst_GameObject_* object);
// The strip's segment from its newest point to the emitter.
void AddEmbryonQuad(int16_t particle, OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* definition,
                    PAG_tdst_Generator_* generator, GEO_IndexBuffer& indices, GEO_VertexBuffer& vertices,
                    uint32_t& written, int32_t point, MATH_tdst_Vector_& side, MATH_tdst_Vector_& centre,
                    MATH_tdst_Vector_& firstCentre);
