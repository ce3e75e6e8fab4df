// The collision data of game objects: the collision base on an object's extended part with its detection
// list, collision instance (zones of a moving object, taken from a shared collision set or owned) and
// collision map (shared collision objects: shapes or meshes of indexed triangles with their shared game
// materials and OK3 box partitions). Creation, freeing, duplication, reinitialisation, the archive's load
// callbacks and reference resolution; plus the bounding-volume overlap that other subsystems ask for.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/physics/INTmain.h"

struct OBJ_tdst_GameObject_;
struct COL_tdst_EventObject_;

// ---- Records ------------------------------------------------------------------------------------------

// A detection list: the objects whose boxes overlap the owner's, in the order the broad phase found them,
// without duplicates. The array has room for COL_Cul_DetectionListRoom entries and grows by one beyond.
// Host: the console's 400-byte buffer held 100 four-byte pointers; here it holds 100 native pointers.
constexpr uint32_t COL_Cul_DetectionListRoom = 100;
struct COL_tdst_DetectionList_ {
  OBJ_tdst_GameObject_** dpst_Objects;
  uint32_t ul_NbObjects;
};

// Shape kinds of zones and collision objects.
constexpr uint8_t COL_C_Zone_Box = 1;
constexpr uint8_t COL_C_Zone_Sphere = 2;
constexpr uint8_t COL_C_Zone_Cylinder = 3;
constexpr uint8_t COL_C_Zone_Triangles = 5;
constexpr uint8_t COL_C_Zone_None = 7;
// Every shape lives in a block of this many bytes, whatever its kind.
constexpr uint32_t COL_Cul_ShapeBlockSize = 32;

// A box zone or box collision object: the maximum corner first (the reverse of INT_tdst_Box_).
struct COL_tdst_Box_ {
  MATH_tdst_Vector_ st_Max;
  MATH_tdst_Vector_ st_Min;
};
// A cylinder about the local Z axis: it reaches f_Height above and below the centre.
struct COL_tdst_Cylinder_ {
  MATH_tdst_Vector_ st_Center;
  float f_Radius;
  float f_Height;
};

struct COL_tdst_ZDx_ {
  uint8_t uc_Flags;
  uint8_t uc_Type;
  uint8_t uc_Extra1;
  uint8_t uc_Extra2;
  void* p_Shape;  // COL_tdst_Box_, INT_tdst_Sphere_ or COL_tdst_Cylinder_ by uc_Type; null for others
};

constexpr uint32_t COL_Cul_NbSlots = 16;
constexpr uint8_t COL_C_EmptySlot = 255;
struct COL_tdst_ColSet_ {
  uint8_t uc_NbZones;
  uint8_t uc_SetFlags;
  uint16_t uw_RefCount;
  COL_tdst_ZDx_* ast_Zones;
  uint8_t* auc_Slots;  // COL_Cul_NbSlots entries
};

// Instance flags.
constexpr uint16_t COL_C_Instance_KeepStartMatrix = 0x2000;

struct COL_tdst_Instance_ {
  COL_tdst_ColSet_* pst_ColSet;
  uint8_t uc_NbZones;
  uint8_t uc_NbSetZones;
  uint8_t uc_NbOwnZones;
  uint8_t uc_Priority;
  // While loading each entry holds a zone index (0 to 15); COL_ResolveRefs makes them pointers.
  COL_tdst_ZDx_** apst_Zones;
  COL_tdst_ZDx_* ast_OwnZones;
  uint16_t uw_Activation;
  uint16_t uw_OwnZoneMask;
  uint16_t uw_MaterialMask;
  uint16_t uw_Flags;
  uint8_t uc_UserValue1;
  uint8_t uc_UserValue2;
  uint32_t ul_FromFile;
  MATH_tdst_Matrix_* pst_StartMatrix;
};

struct COL_tdst_GameMatRecord_ {
  uint32_t ul_Flags;
  float f_Coef1;
  float f_Coef2;
  uint8_t uc_Value1;
  uint8_t uc_Value2;
  uint16_t uw_Id;
};
// Above this many materials the ids are in ascending order and searched by halves.
constexpr uint32_t COL_Cul_GMatLinearMax = 10;
struct COL_tdst_GameMat_ {
  uint32_t ul_Nb;
  uint32_t* dul_Id;
  COL_tdst_GameMatRecord_* dst_Material;
  uint32_t ul_RefCount;
};

struct COL_tdst_Mathematical_ {
  void* p_Shape;
  uint32_t ul_MaterialId;
};

struct COL_tdst_IndexedTriangle_ {
  uint16_t auw_Point[3];
  // Across the edges (0, 1), (0, 2) and (1, 2); -1 for none. Triangles are numbered over all elements.
  int16_t aw_Neighbour[3];
};
struct COL_tdst_ElementIndexedTriangles_ {
  uint16_t uw_NbTriangles;
  uint16_t uw_ElementFlags;
  uint32_t ul_MaterialId;
  COL_tdst_IndexedTriangle_* dst_Triangle;
};

struct COL_tdst_OK3_Element_ {
  uint16_t uw_Element;
  uint16_t uw_NbTriangles;
  uint16_t* duw_Triangle;
};
struct COL_tdst_OK3_Box_ {
  MATH_tdst_Vector_ st_Min;
  MATH_tdst_Vector_ st_Max;
  uint32_t ul_NbElements;
  COL_tdst_OK3_Element_* dst_Element;
};
// Host: the bounds of runs of consecutive boxes, which the ray casts test before the boxes of a run. A run
// that the ray's segment cannot meet holds no box that it meets, so skipping it keeps the walk's order
// and results. Made at the first cast, dropped whenever the boxes change.
constexpr uint32_t COL_Cul_OK3_GroupSize = 8;
struct COL_tdst_OK3_Group_ {
  MATH_tdst_Vector_ st_Min;
  MATH_tdst_Vector_ st_Max;
};
struct COL_tdst_OK3_ {
  uint32_t ul_NbBoxes;
  COL_tdst_OK3_Box_* dst_Box;
  // Host: the boxes the array has room for (the console derived it from the count).
  uint32_t ul_Capacity;
  // Host: runs of COL_Cul_OK3_GroupSize boxes, then runs of that many runs, then the bounds of all the
  // boxes and points; null until a cast makes them.
  COL_tdst_OK3_Group_* dst_Group;
  uint32_t ul_NbGroups;  // of the first level; the second level's follow them
  // Host: the same for the triangles of each box's entries, in runs of COL_Cul_OK3_GroupSize indexes:
  // for each box the number of its first entry counted over all boxes, for each entry its first run, and
  // the runs' bounds. Made with the runs of boxes.
  uint32_t* dul_BoxFirstEntry;
  uint32_t* dul_EntryFirstRun;
  COL_tdst_OK3_Group_* dst_TriangleRun;
};

struct COL_tdst_IndexedTriangles_ {
  uint32_t ul_NbPoints;
  uint32_t ul_NbFaces;
  uint32_t ul_NbElements;
  MATH_tdst_Vector_* dst_Point;
  MATH_tdst_Vector_* dst_FaceNormal;
  COL_tdst_ElementIndexedTriangles_* dst_Element;
  COL_tdst_OK3_* pst_OK3;
  MATH_tdst_Vector_* dst_SavedPoint;
};

// Collision object flags.
constexpr uint8_t COL_C_Cob_GameMat = 0x01;
constexpr uint8_t COL_C_Cob_NoMotionCulling = 0x04;
constexpr uint8_t COL_C_Cob_OK3 = 0x08;
struct COL_tdst_Cob_ {
  uint8_t uc_Type;
  uint8_t uc_Flags;
  uint16_t uw_RefCount;
  COL_tdst_GameMat_* pst_GMat;
  void* p_Data;  // COL_tdst_Mathematical_ for kinds 1 to 3, COL_tdst_IndexedTriangles_ for 5, null for 7
  COL_tdst_EventObject_* pst_EventObject;
};

constexpr uint32_t COL_Cul_MaxCobPerMap = 8;
struct COL_tdst_ColMap_ {
  uint8_t uc_NbCob;
  uint8_t uc_Activation;
  uint8_t uc_Flags;  // bit 0: the map's own event objects are in pst_EventObject
  uint8_t uc_Extra;
  COL_tdst_Cob_** dpst_Cob;
  COL_tdst_EventObject_* pst_EventObject;
  // Host: a map belongs to one object, but two object files that name one map key get one record from
  // the loader's key map. The loader counts the objects it gave the map to (COL_ColMap_AddHolder); the
  // last holder frees it, and only the first resolution counts its collision objects.
  uint16_t uw_NbHolders;
  uint8_t uc_Resolved;
};

struct COL_tdst_Base_ {
  COL_tdst_DetectionList_* pst_DetectionList;
  COL_tdst_Instance_* pst_Instance;
  COL_tdst_ColMap_* pst_ColMap;
};

// ---- The per-pair context of the collision step ------------------------------------------------------

// Actors a recomputing pass can be asked for.
constexpr uint32_t COL_Cul_MaxRecompute = 50;

struct WOR_tdst_World_;

// The one per-pair context of the collision step, shared by every routine of the step and of sticking.
struct COL_tdst_GlobalVars_ {
  uint32_t ul_NbReports;
  WOR_tdst_World_* pst_World;
  OBJ_tdst_GameObject_* pst_A;
  COL_tdst_ZDx_* pst_AZone;
  COL_tdst_Instance_* pst_AInstance;
  MATH_tdst_Matrix_* pst_AStartMatrix;
  MATH_tdst_Matrix_* pst_AMatrix;
  MATH_tdst_Vector_ st_ASpeed;
  MATH_tdst_Vector_ st_ZoneCenter;
  MATH_tdst_Vector_ st_ZoneStartCenter;
  MATH_tdst_Vector_ st_SweptCenter;
  float f_SweptRadius;
  float f_ZoneRadius;
  MATH_tdst_Vector_ st_Move;
  MATH_tdst_Vector_ st_MoveDir;
  OBJ_tdst_GameObject_* pst_B;
  COL_tdst_Cob_* pst_BCob;
  COL_tdst_ElementIndexedTriangles_* pst_BElement;
  COL_tdst_IndexedTriangle_* pst_BTriangle;
  MATH_tdst_Matrix_* pst_BMatrix;
  MATH_tdst_Matrix_ st_BInvMatrix;
  float f_GroundCos;
  MATH_tdst_Vector_ st_GravityUp;
  const MATH_tdst_Vector_* pst_Up;
  OBJ_tdst_GameObject_* apst_Recompute[COL_Cul_MaxRecompute];
  uint8_t uc_NbRecompute;
  uint32_t ul_PassFirstReport;
  int32_t b_Recomputing;
  // Host: the contacts lost to a full report table in this step (the console kept no count).
  uint32_t ul_NbLostReports;
};
extern COL_tdst_GlobalVars_ COL_gst_GlobalVars;

// What the collision step needs of the shell, the animation and the scripts, which stand above it. The
// shell fills the table at start-up (ENG_FillCollisionHooks); until then, and for a null slot, a call does
// nothing and reads as null or false.
struct COL_tdst_EngineHooks_ {
  // Global matrix from the local one and the father's; local from the global one (hierarchy objects).
  void (*pfn_ComputeGlobalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  // After the object was moved by the vector: mode bit 0x1 moves its flash matrix, 0x2 the reference
  // positions of its blending animations.
  void (*pfn_UpdateFlashAfterMagicBoxTranslation)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move,
                                                  int32_t mode);
  // True when the object's modifier chain holds a modifier of the type.
  int32_t (*pfnb_IsUsingModifier)(OBJ_tdst_GameObject_* object, uint32_t type);
  // The scripts' first main actor, or null.
  OBJ_tdst_GameObject_* (*pfnp_MainActor)();
  // The world being processed, or null.
  WOR_tdst_World_* (*pfnp_CurrentWorld)();
};
void COL_SetEngineHooks(const COL_tdst_EngineHooks_* hooks);
const COL_tdst_EngineHooks_* COL_pst_GetEngineHooks();

// ---- Creation, freeing, duplication, reinitialisation -------------------------------------------------

void COL_InitModule();
// A new zeroed collision base, null when it cannot be allocated.
COL_tdst_Base_* COL_pst_AllocBase();
// The object's base, made (zeroed) when missing; null without an extended part.
COL_tdst_Base_* COL_pst_GetOrAllocBase(OBJ_tdst_GameObject_* object);
// Gives the base a new empty detection list: the buffer comes from the second bank, else the default
// allocator. False when nothing could be allocated. The caller makes the extended part and the base.
bool COL_AllocDetectionList(COL_tdst_Base_* base);
// A zeroed instance with its start matrix (identity, no rotation or scale bits) on the object's base.
COL_tdst_Instance_* COL_AllocInstance(OBJ_tdst_GameObject_* object);
// A zeroed set whose slots are all empty.
COL_tdst_ColSet_* COL_AllocColSet();
// Gives the object's base a zeroed map with every collision object active, unless it has one.
COL_tdst_ColMap_* COL_AllocColMap(OBJ_tdst_GameObject_* object);

// Frees the list; the caller clears pst_DetectionList.
void COL_FreeDetectionList(COL_tdst_Base_* base);
void COL_FreeColSet(COL_tdst_ColSet_* set);
// Releases the set (freed by its last instance) and frees the instance; clears pst_Instance.
void COL_FreeInstance(COL_tdst_Base_* base);
// Releases the collision objects and the map's own event objects and frees the map; clears pst_ColMap.
// A map that other objects still hold is only let go.
void COL_FreeColMap(COL_tdst_Base_* base);
// Releases every collision object of the map (the last holder frees one) and empties the map.
void COL_FreeColCob(COL_tdst_ColMap_* map);
void COL_FreeMathematicalCob(COL_tdst_Cob_* cob);
void COL_FreeTrianglesIndexedCob(COL_tdst_Cob_* cob);
// Releases the object's game material (freed by its last holder); clears pst_GMat and flag 0x01.
void COL_FreeGameMaterial(COL_tdst_Cob_* cob);
void COL_FreeEventObject(COL_tdst_Cob_* cob);
void COL_FreeEventObjectColMap(COL_tdst_ColMap_* map);
void COL_FreeOK3(COL_tdst_OK3_* ok3);
// Drops the ray casts' runs of boxes (made again at the next cast).
void COL_OK3_ForgetGroups(COL_tdst_OK3_* ok3);
// Makes the runs of boxes of the mesh's partition when missing; false when there are none (too few boxes,
// or no memory). After the runs of runs comes the bounds of all the boxes and the mesh's points.
bool COL_OK3_MakeGroups(COL_tdst_OK3_* ok3, const COL_tdst_IndexedTriangles_* mesh);
// Frees the instance, detection list, map and base, and clears the extended part's pointer to the base.
// Nothing for an object without an extended part or base.
void COL_Free(OBJ_tdst_GameObject_* object);

// Back to the loaded state: activations, material mask, start matrix, event objects, saved mesh points.
// Identity flags whose part is missing are cleared.
void COL_Reinit(OBJ_tdst_GameObject_* object);
// The target gets a new instance sharing the source's set, with copies of the own zones.
void COL_DuplicateInstance(OBJ_tdst_GameObject_* target, OBJ_tdst_GameObject_* source, int32_t flag);
// The target gets a map sharing the source's collision objects, with a copy of the map's own event objects.
void COL_DuplicateColMap(OBJ_tdst_GameObject_* target, OBJ_tdst_GameObject_* source, int32_t flag);

// ---- Loading ------------------------------------------------------------------------------------------

// Load callbacks of the five collision file kinds: the new record's address, or 0 for a file that is
// missing or damaged (host: every count and offset is checked against the file; a damaged file is
// refused with a log message and everything built for it is freed).
uintptr_t COL_ul_CallBackLoadGameMaterial(uint32_t key);
uintptr_t COL_ul_CallBackLoadCob(uint32_t key);
uintptr_t COL_ul_CallBackLoadColMap(uint32_t key);
uintptr_t COL_ul_CallBackLoadColSet(uint32_t key);
uintptr_t COL_ul_CallBackLoadInstance(uint32_t key);
// The same parsers over bytes in memory (the data after the in-file header): what the callbacks read.
// The references they find are recorded with the loader.
COL_tdst_GameMat_* COL_pst_LoadGameMaterial(const char* data, uint32_t length);
COL_tdst_Cob_* COL_pst_LoadCob(const char* data, uint32_t length);
COL_tdst_ColMap_* COL_pst_LoadColMap(const char* data, uint32_t length);
COL_tdst_ColSet_* COL_pst_LoadColSet(const char* data, uint32_t length);
COL_tdst_Instance_* COL_pst_LoadInstance(const char* data, uint32_t length);
void COL_Cob_CheckData(uint32_t key, COL_tdst_Cob_* cob);
// The post-load callback of an object's map reference: one more object holds the map.
void COL_ColMap_AddHolder(uintptr_t map);
// Once per loaded object after its references are resolved: counts references, turns zone indexes into
// pointers and prepares triangle meshes.
void COL_ResolveRefs(OBJ_tdst_GameObject_* object);

// ---- Collision objects from geometry, proximity, game materials --------------------------------------

// What the collision module needs of the geometry kit, which stands above it: the kit fills the table at
// its module start. Until then, and for a null entry, no mesh is made from geometry.
struct COL_tdst_GeometryHooks_ {
  // The geometric object of the object's visual, or null.
  void* (*pfnp_GetGeometry)(OBJ_tdst_GameObject_* object);
  // Fills the mesh's points (scaled by the object's matrix scale), elements and triangles from the
  // geometry; the face normals are left to the caller. False when the geometry gives no usable mesh.
  bool (*pfnb_MeshFromGeometry)(OBJ_tdst_GameObject_* object, void* geometry,
                                COL_tdst_IndexedTriangles_* mesh);
};
void COL_SetGeometryHooks(const COL_tdst_GeometryHooks_* hooks);
const COL_tdst_GeometryHooks_* COL_pst_GetGeometryHooks();

// Adds a sphere (kind 2) or a mesh from geometry (kind 5) to the object's map; nothing when the map is
// full or missing. Host: a mesh without usable geometry is not added (the console counted a collision
// object without kind or shape).
void COL_ColMap_AddCob(OBJ_tdst_GameObject_* object, uint8_t kind, void* source,
                       const MATH_tdst_Vector_* centre, const char* name);
void COL_ColMap_AddSphere(COL_tdst_Cob_* cob, const COL_tdst_Cob_* source, const MATH_tdst_Vector_* centre);
// False when there is no usable geometry (the collision object is then left without shape).
bool COL_ColMap_AddGeometric(COL_tdst_Cob_* cob, void* geometry, OBJ_tdst_GameObject_* object);
// Frees a collision object with all it holds, without looking at its count.
void COL_FreeCob(COL_tdst_Cob_* cob);

// Fills the neighbour entries of every triangle of a triangle collision object.
void COL_ComputeProximity(COL_tdst_Cob_* cob);
// The material record of an element of a triangle object, or of a shape (element null); null when none.
COL_tdst_GameMatRecord_* COL_pst_GMat_Get(COL_tdst_Cob_* cob,
                                          const COL_tdst_ElementIndexedTriangles_* element);

// ---- OK3 box partition ---------------------------------------------------------------------------------

// Least triangles for a partition; a box with more is split.
constexpr uint32_t COL_Cul_OK3_MaxFaces = 75;
constexpr uint32_t COL_Cul_OK3_Growth = 50;
void COL_OK3_Build(OBJ_tdst_GameObject_* object, int32_t isObject, int32_t rebuild);
// Builds the partition of one mesh (what COL_OK3_Build does on the map's first collision object).
void COL_OK3_BuildMesh(COL_tdst_Cob_* cob, int32_t rebuild);
int32_t COL_OK3_SubdivideBox(COL_tdst_IndexedTriangles_* mesh, uint32_t boxIndex, const uint32_t* splitCode,
                             int32_t isCollision);
uint32_t COL_OK3_GetNumberOfFacesInBox(const COL_tdst_OK3_Box_* box);
void COL_OK3_Optimize(COL_tdst_OK3_* ok3, COL_tdst_IndexedTriangles_* mesh, int32_t isCollision);
void COL_OK3_OptimizeBoxBV(COL_tdst_OK3_Box_* box, COL_tdst_IndexedTriangles_* mesh, int32_t isCollision);
// False when the element or triangle number is outside the mesh (host: the console did not check).
bool COL_pst_OK3_GetTriangle(COL_tdst_IndexedTriangles_* mesh, uint32_t element, uint32_t triangle,
                             MATH_tdst_Vector_** a, MATH_tdst_Vector_** b, MATH_tdst_Vector_** c,
                             int32_t isCollision);
int32_t COL_OK3_TriangleTouchBox(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                                 const MATH_tdst_Vector_* c, const MATH_tdst_Vector_* min,
                                 const MATH_tdst_Vector_* max);

// ---- Bounding volumes ----------------------------------------------------------------------------------

// Whether the object has a collision map whose first collision object carries 0x04 (it moves: the broad
// phase counts the object as dynamic, sectors and quadtrees leave it out).
bool COL_b_ColMapMoves(const OBJ_tdst_GameObject_* object);

// Whether the two objects' bounding volumes overlap, each placed at its object's position (boxes touching
// on a face overlap), by kind pair with the intersection tests. An object without a volume or a matrix
// overlaps nothing.
int32_t COL_b_SingleBVOverlap(const OBJ_tdst_GameObject_* a, const OBJ_tdst_GameObject_* b);
