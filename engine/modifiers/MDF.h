// Object modifiers: per-object behaviours chained on game objects. Every kind derives from MDF_Modifier,
// is made from its type id by one factory, is read from the game-object file as part of a chain, and is
// run by the drivers: around each geometry's draw, around each object's draw (and the bone passes), once
// per world in the engine call, and at the start and end of the engine call for the Gen kinds.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct GEO_tdst_Object_;
struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;
struct TAB_tdst_PFtable_;
struct WOR_tdst_World_;

// Flag word of a modifier (the low 24 bits carry nothing).
constexpr uint32_t MDF_C_Modifier_ObjectPass = 0x01000000;  // around the whole object, not each geometry
constexpr uint32_t MDF_C_Modifier_Inactive = 0x02000000;    // skipped by every driver
constexpr uint32_t MDF_C_Modifier_ApplyGen = 0x04000000;    // start and end of the engine call
constexpr uint32_t MDF_C_Modifier_ApplyInEngineCall = 0x08000000;
constexpr uint32_t MDF_C_Modifier_Paused = 0x10000000;
constexpr uint32_t MDF_C_Modifier_HasPlatformMask = 0x20000000;  // the file has a platform mask
constexpr uint32_t MDF_C_Modifier_StartsInactive = 0x40000000;
// The platform bit of this console in a modifier's platform mask.
constexpr uint32_t MDF_C_Platform_This = 0x8;
constexpr uint32_t MDF_C_Platform_All = 31;

// What a kind's Load returns when its payload cannot be read (cut short, a count the bytes cannot hold,
// or a kind whose payload this build does not know): the chain is cut there.
constexpr uint32_t MDF_Cul_LoadFailed = 0xFFFFFFFFu;
// The end word after the last record of a chain.
constexpr uint32_t MDF_Cul_ChainEnd = 0xFFFFFFFFu;

// The base of every kind.
struct MDF_Modifier {
  MDF_Modifier() = default;
  explicit MDF_Modifier(OBJ_tdst_GameObject_* owner);
  virtual ~MDF_Modifier() = default;
  MDF_Modifier(const MDF_Modifier&) = default;
  MDF_Modifier& operator=(const MDF_Modifier&) = default;

  // Called when the inactive flag is cleared, and when it is set.
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  // Does the kind's work for one pass, and undoes for drawing what Apply changed; geometry may be null.
  virtual void Apply(GEO_tdst_Object_*) {}
  virtual void Unapply(GEO_tdst_Object_*) {}
  // Reads the kind's payload at the cursor (bounded by end); the bytes read, or MDF_Cul_LoadFailed.
  // Host: the console's Load had no end; every payload here is read against the bytes it has.
  virtual uint32_t Load(char* cursor, const char* end);
  // Returns the kind to its initial state.
  virtual void Reinit() {}
  // Marks, in a byte array indexed by texture index, the textures the modifier draws with.
  virtual void GetUsedTextures(char*) {}

  uint32_t GetType() const { return ul_Type; }
  // A new flag word: OnDeactivate or OnActivate runs first when the inactive bit changes.
  void ChangeFlags(uint32_t flags);
  void SetFlagsOn(uint32_t mask) { ChangeFlags(ul_Flags | mask); }
  void SetFlagsOff(uint32_t mask) { ChangeFlags(ul_Flags & ~mask); }

  uint32_t ul_Type = 0;  // written by the factory after construction
  uint32_t ul_Flags = 0;
  uint32_t ul_PlatformMask = MDF_C_Platform_All;
  MDF_Modifier* pst_Next = nullptr;
  MDF_Modifier* pst_Prev = nullptr;
  OBJ_tdst_GameObject_* pst_GO = nullptr;
  OBJ_tdst_Group_* pst_CurGroup = nullptr;  // null: the owner's group
};

// The kinds' type ids; any other id, and any above MDF_Cul_MaxType, makes nothing.
constexpr uint32_t MDF_Cul_MaxType = 66;
// Makes a kind for an owner; source is a modifier of the same kind to copy, or null for the defaults.
using MDF_tdpfnp_Create = MDF_Modifier* (*)(OBJ_tdst_GameObject_* owner, MDF_Modifier* source);
// One row of the table of kinds.
struct MDF_tdst_Kind_ {
  uint32_t ul_Type;
  const char* sz_Name;
  MDF_tdpfnp_Create pfnp_Create;  // null until the kind's module fills it
};
// The row of a type id, null for an id that is not a kind.
const MDF_tdst_Kind_* MDF_pst_GetKind(uint32_t type);
// A module above this one that builds a kind puts its maker into the table at its init (the Flash and
// video texture kinds); false for an id that is not a kind.
bool MDF_b_SetKindCreator(uint32_t type, MDF_tdpfnp_Create create);
// The number of kinds in the table (40).
uint32_t MDF_ul_KindCount();
const MDF_tdst_Kind_* MDF_pst_GetKindByIndex(uint32_t index);

// What the modifiers need of the engine shell, which fills the table at its init. Until then a null
// entry does nothing: no extended part is made, no local matrix is rebuilt, no initial matrix exists and
// no object key is resolved.
struct MDF_tdst_ShellHooks_ {
  void (*pfn_CreateExtendedIfNot)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  MATH_tdst_Matrix_* (*pfnp_GetInitialAbsoluteMatrix)(OBJ_tdst_GameObject_* object);
  // Records a deferred reference to the file of that key, loaded by the callback (null: the game-object
  // load callback) into the slot when the object loader's references are resolved (a payload read inside
  // an object file: with the file's own).
  void (*pfn_MakeFileRef)(uint32_t key, uintptr_t* slot, uintptr_t (*callback)(uint32_t key));
  // The engine's running flag.
  int32_t* pb_EngineRunning;
  // Switches an object's parts from the old identity flags to the new ones (a hierarchy link made or
  // dropped).
  OBJ_tdst_GameObject_* (*pfnp_ChangeIdentityFlags)(OBJ_tdst_GameObject_* object, uint32_t newFlags, uint32_t old);
  // Puts an object back at its initial place (its local matrix from its initial one under a father).
  void (*pfn_RestoreInitialPos)(OBJ_tdst_GameObject_* object);
};
void MDF_SetShellHooks(const MDF_tdst_ShellHooks_* hooks);
const MDF_tdst_ShellHooks_* MDF_pst_GetShellHooks();
const MDF_tdst_ShellHooks_& MDF_ShellHooks();

// For a kind's Load: a deferred reference to the game object of the key (0 and 0xFFFFFFFF name none) into
// the slot. During a chain load it is held until the modifier is kept, and dropped with a modifier that
// is not.
void MDF_MakeObjectRef(MDF_Modifier* modifier, uint32_t key, uintptr_t* slot);
// The same for another kind of file, loaded by the callback; every key but 0xFFFFFFFF names one.
void MDF_MakeFileRef(MDF_Modifier* modifier, uint32_t key, uintptr_t* slot,
                     uintptr_t (*callback)(uint32_t key));

// Module start, called by the application init: puts the drivers into the geometry draw.
void MDF_Modifier_Init();
// Makes the kind of that type id for the owner; null for an id that is not a kind, for a kind whose
// module has not filled its row, and when the allocation fails.
MDF_Modifier* MDF_pst_Modifier_Create(OBJ_tdst_GameObject_* owner, uint32_t type, MDF_Modifier* source);
// Runs the deleting destructor; null is ignored.
void MDF_Modifier_Destroy(MDF_Modifier* modifier);
// Destroys every modifier of the chain that starts there.
void MDF_Modifier_DestroyList(MDF_Modifier* first);

// Reads an object's modifier chain at the cursor (bounded by end) into *link; with follow 0 one record
// only. Returns the bytes read; the end word after the chain is left for the caller. A record of an id
// that is not a kind, or whose payload cannot be read, cuts the chain there: the modifiers before it stay,
// a report is written, and MDF_Cul_ChainCut is returned (the rest of the record cannot be found).
constexpr uint32_t MDF_Cul_ChainCut = 0xFFFFFFFFu;
uint32_t MDF_ul_Modifier_Load(MDF_Modifier** link, char* cursor, const char* end, int32_t follow,
                              OBJ_tdst_GameObject_* owner);

// Sets the owner and appends at the tail of the object's chain (which must have its extended part).
void MDF_Modifier_AddToGameObject(OBJ_tdst_GameObject_* object, MDF_Modifier* modifier);
// Unlinks the modifier from the object's chain if it is there; it is not destroyed.
void MDF_Modifier_DelInGameObject(OBJ_tdst_GameObject_* object, MDF_Modifier* modifier);
// Gives the target a copy of the chain that starts at the source head (its own chain is destroyed first).
void MDF_Modifier_DuplicateList(OBJ_tdst_GameObject_* target, MDF_Modifier* source);
// The same for a bone's change of shape: the target keeps its character effects (types 47 and 63).
void MDF_Modifier_DuplicateListForChangeShape(OBJ_tdst_GameObject_* target, MDF_Modifier* source);
// Back to the starting activity, unpaused, each kind's Reinit.
void MDF_Reinit(OBJ_tdst_GameObject_* object);
void MDF_GetUsedTextures(MDF_Modifier* first, char* used);
// The same over an object's chain (the used-texture collection's entry).
void MDF_MarkObjectTextures(OBJ_tdst_GameObject_* object, uint8_t* used);
// The index-th modifier of the type with byIndex non-zero; otherwise the first of the type for the types
// that are looked up that way, and for beams (23) the one whose beam index is index.
MDF_Modifier* MDF_pst_GetByType(OBJ_tdst_GameObject_* object, uint32_t type, int32_t byIndex, int32_t index);
int32_t MDF_b_IsUsingModifier(OBJ_tdst_GameObject_* object, uint32_t type);
OBJ_tdst_Group_* MDF_Modifier_GetCurGroup(MDF_Modifier* modifier);
// The object's chain head, null without an extended part.
MDF_Modifier* MDF_pst_GetFirst(const OBJ_tdst_GameObject_* object);

// Drivers.
void MDF_ApplyAll(OBJ_tdst_GameObject_* object, int32_t unused);
void MDF_UnApplyAll(OBJ_tdst_GameObject_* object, int32_t unused);
void MDF_ApplyAllGao(OBJ_tdst_GameObject_* object, uint32_t mask);
void MDF_UnApplyAllGao(OBJ_tdst_GameObject_* object);
void MDF_ApplyAllGaoExceptModType(OBJ_tdst_GameObject_* object, uint32_t mask, uint32_t type);
void MDF_UnApplyAllGaoExceptModType(OBJ_tdst_GameObject_* object, uint32_t type);
void MDF_ApplyAllGaoInEngineCall(WOR_tdst_World_* world);
void MDF_ApplyGen(OBJ_tdst_GameObject_* object);
void MDF_UnApplyGen(OBJ_tdst_GameObject_* object);
void MDF_MainApplyGen(TAB_tdst_PFtable_* table);
void MDF_MainUnApplyGen(TAB_tdst_PFtable_* table);

// Draws the queued beam generators in one pass (lighting off) and empties the queue; the beam clock
// advances by the frame step, or goes back to 0 when nothing was queued.
void GAO_ModifierBeamGen_DrawAllBeams();

// The per-frame steps of the world render.
// The ambiance zones and pockets of the world drive the screen post-effects; before the world is drawn
// (MDFmodifier_Ambiance.h).
void Ambiance_Modifier_Manager(WOR_tdst_World_* world);
// Draws the trails queued while their owners were drawn (MDFmodifier_XMEN); the number drawn. Every call
// is one trail frame.
int32_t GAO_ModifierXMEN_DRAW_ALL();
extern uint32_t g_ulFrameCounter;

// Pauses and resumes an object's modifiers (a world pause), with the bones of its skeleton when withBones
// is non-zero.
void MDF_Pause(OBJ_tdst_GameObject_* object, int32_t withBones);
void MDF_UnPause(OBJ_tdst_GameObject_* object, int32_t withBones);

// Stops an audio zone (type 15): when the listener is inside, the exit messages are sent (not in crossing
// mode); the zone forgets where the listener was. Other kinds are left alone.
void AUDIO_ModifierSound_Stop(MDF_Modifier* modifier);

// The lazy modifier (type 3): a bone that follows its computed place with a delay. Applied ones stay
// applied until UnapplyAll puts back the matrices they changed, after the world is drawn.
constexpr uint32_t MDF_Cul_Type_Lazy = 3;
constexpr uint32_t MDF_Cul_Lazy_Translation = 0x1;
constexpr uint32_t MDF_Cul_Lazy_Rotation = 0x2;
constexpr uint32_t MDF_Cul_Lazy_Scale = 0x4;
constexpr uint32_t MDF_Cul_Lazy_Pendulum = 0x8;  // keeps the distance to the father
constexpr uint32_t MDF_Cul_Lazy_InheritTranslation = 0x10;
constexpr uint32_t MDF_Cul_Lazy_InheritRotation = 0x20;
constexpr uint32_t MDF_Cul_Lazy_InheritScale = 0x40;
constexpr uint32_t MDF_Cul_Lazy_UpperFlags = 0x80;
constexpr uint32_t MDF_Cul_Lazy_UpperFactor = 0x100;  // with the gravity and the friction
constexpr uint32_t MDF_Cul_Lazy_Limit = 0x400;
constexpr uint32_t MDF_Cul_Lazy_UpperLimits = 0x800;
constexpr uint32_t MDF_Cul_Lazy_SemiMechanical = 0x1000;
constexpr uint32_t MDF_Cul_Lazy_Applied = 0x10000000;
struct MDF_Lazy : MDF_Modifier {
  MDF_Lazy(OBJ_tdst_GameObject_* owner, MDF_Lazy* source);
  ~MDF_Lazy() override;
  MDF_Lazy(const MDF_Lazy&) = delete;
  MDF_Lazy& operator=(const MDF_Lazy&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;
  // Moves the matrix after its lazy state; father is the father's matrix, or null.
  void Compute(MATH_tdst_Matrix_* matrix, MATH_tdst_Matrix_* father);

  uint32_t ul_LazyFlags = 0;
  float f_Factor = 10.0f;  // 0 follows at once, 1 or more does not follow
  MATH_tdst_Matrix_ st_SavedMatrix{};  // the matrix before the modifier changed it
  uint32_t aul_Saved[3] = {};
  uint32_t ul_SavedFlags = 0;
  float f_SavedFactor = 0.0f;
  MATH_tdst_Matrix_ st_LazyMatrix{};    // the lagging state: its translation is the lazy position
  MATH_tdst_Matrix_ st_SecondMatrix{};  // last frame's lazy rotation
  MATH_tdst_Vector_ st_AngularVelocity{};
  MATH_tdst_Vector_ st_Min{-0.1f, -0.1f, -0.1f};
  MATH_tdst_Vector_ st_Max{0.1f, 0.1f, 0.1f};
  MATH_tdst_Vector_ st_SavedMin{};
  MATH_tdst_Vector_ st_SavedMax{};
  float f_Gravity = 0.0f, f_SavedGravity = 0.0f;
  MATH_tdst_Vector_ st_PointVelocity{};  // the semi-mechanical model
  float f_Friction = 40.0f, f_SavedFriction = 0.0f;
  MDF_Lazy* p_NextToUnapply = nullptr;

  static MDF_Lazy* p_FirsToUnapply;
  // Puts back what every lazy modifier applied this frame changed, and empties the list.
  static void UnapplyAll();
};

// The beam modifier (type 23), with its beam index and 13 float parameters: MDFmodifier_BeamGen.h.
constexpr uint32_t MDF_Cul_Type_BeamGen = 23;
constexpr int32_t MDF_Cl_BeamGenNbParams = 13;
struct MDF_BeamGen;

// The global switch of the alpha-occluder modifiers (on at start).
void GAO_ModifierAlphaOccluder_SetGlobalEnable(int32_t on);
int32_t GAO_ModifierAlphaOccluder_GetGlobalEnable();

// The character-effect modifier (type 47) is in MDFmodifier_CharacterFX.h; a reference modifier (type
// 63) lends another object's to its owner.
struct MDF_CharacterFX;
constexpr uint32_t MDF_Cul_Type_CharacterFX = 47;
constexpr uint32_t MDF_Cul_Type_CharacterFXRef = 63;

// The reference (type 63) and its working copy pst_Referenced: MDFmodifier_CharacterFxRef.h.
struct MDF_CharacterFXRef;

// The table of registered alpha occluders' objects: created by application init (128 slots, growth 0.1)
// and destroyed by application close. Add and Remove run under critical section 5.
class GAO_ModifierAlphaOccluderManager {
 public:
  static GAO_ModifierAlphaOccluderManager* sm_pInstance;
  static void Create();
  static void Destroy();
  GAO_ModifierAlphaOccluderManager();
  ~GAO_ModifierAlphaOccluderManager();
  GAO_ModifierAlphaOccluderManager(const GAO_ModifierAlphaOccluderManager&) = delete;
  GAO_ModifierAlphaOccluderManager& operator=(const GAO_ModifierAlphaOccluderManager&) = delete;
  // Nothing when the object is in the table already; a full table grows to round(1.1 x slots used) + 1.
  void Add(OBJ_tdst_GameObject_* object);
  // Leaves a hole where the object was.
  void Remove(OBJ_tdst_GameObject_* object);
  TAB_tdst_PFtable_* GetTable() { return pst_Table; }

 private:
  TAB_tdst_PFtable_* pst_Table = nullptr;
};
