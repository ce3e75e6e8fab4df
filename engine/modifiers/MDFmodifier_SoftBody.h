// The soft body (type 18): points of its object simulated as a Verlet point system (ropes, cloth, hair,
// curtains). Each point drives the translation of one matrix, a gizmo of the owner or a member of the
// owner's group; links keep the points apart, planes, bone ellipsoids and the collision objects of near
// game objects keep them out, and a seam of paired points can be torn open from the top down.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_SoftBody = 18;

// Point flags.
constexpr uint32_t SB_Cul_Point_Fixed = 0x1;   // not integrated, not moved by links or collisions
constexpr uint32_t SB_Cul_Point_Paired = 0x2;  // has a partner point that mirrors it
constexpr uint32_t SB_Cul_Point_Torn = 0x4;    // a paired point whose partner no longer follows it
constexpr uint32_t SB_Cul_Point_MovedByPartner = 0x8;
// Host: a point that drives no matrix (its group rank or gizmo index does not exist). The console left
// its position pointer unset; here it points at the point's own storage, is fixed and links skip it.
constexpr uint32_t SB_Cul_Point_Unbound = 0x100;

// Soft-body flags.
constexpr uint32_t SB_Cul_RestartVelocities = 0x1;
constexpr uint32_t SB_Cul_Attached = 0x2;  // hangs from a bone of the reference object
constexpr uint32_t SB_Cul_NoObjectCollisions = 0x4;

struct CSoftBodyVertex {
  uint32_t ul_Flags = 0;
  uint32_t ul_Index = 0;                  // rank in the group, or gizmo index
  MATH_tdst_Vector_* pst_Pos = nullptr;   // the translation of the driven matrix
  CSoftBodyVertex* pst_Partner = nullptr;
  MATH_tdst_Vector_ st_OldPos{};
  MATH_tdst_Vector_ st_Force{};
  MATH_tdst_Vector_ st_WindForce{};
  MATH_tdst_Vector_ st_ExtForce{};
  float f_WindU = 0.0f;
  float f_WindV = 0.0f;
  uint32_t ul_PartnerIndex = 0;
  float f_RestHeight = 0.0f;
  MATH_tdst_Vector_ st_OwnPos{};  // host: what an unbound point's position points at

  // Not torn, at rest at its current position, no forces.
  void Reinit();
};

struct CSoftBodyLink {
  uint32_t ul_First;
  uint32_t ul_Second;
  float f_RestLength;
};

// A collision plane in the owner's space: a point p is inside when normal . p - d < 0.
struct CSoftBodyPlaneConstraint {
  MATH_tdst_Vector_ st_Normal{0.0f, 0.0f, 1.0f};
  float f_D = 0.0f;
};

struct CSoftBodyBoneConstraint {
  int32_t l_Channel = -1;
  OBJ_tdst_GameObject_* pst_Object = nullptr;
};

struct MDF_SoftBody : MDF_Modifier {
  MDF_SoftBody(OBJ_tdst_GameObject_* owner, MDF_SoftBody* source);
  ~MDF_SoftBody() override;
  MDF_SoftBody(const MDF_SoftBody&) = delete;
  MDF_SoftBody& operator=(const MDF_SoftBody&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_*) override {}
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_SoftBodyFlags = 0;
  OBJ_tdst_GameObject_* pst_Working = nullptr;
  uint32_t ul_OuterIterations = 2;
  uint32_t ul_LinkIterations = 2;
  uint32_t ul_NbPoints = 0;
  uint32_t ul_NbLinks = 0;
  uint32_t ul_NbPlanes = 0;
  CSoftBodyVertex* dst_Points = nullptr;
  CSoftBodyLink* dst_Links = nullptr;
  CSoftBodyPlaneConstraint* dst_Planes = nullptr;
  MATH_tdst_Vector_ st_Gravity{0.0f, 0.0f, -30.0f};  // world space
  MATH_tdst_Vector_ st_LocalForce{};                  // owner space
  float f_StepSmoothing = 1.0f;
  MATH_tdst_Vector_ st_WindScale{};  // without wind: the noise force's lower end
  MATH_tdst_Vector_ st_MaxForce{};   // without wind: its upper end
  float f_NoiseFreqU = 0.8f;
  float f_NoiseFreqV = 0.8f;
  float f_NoiseSpeedU = 1.2f;
  float f_NoiseSpeedV = 1.2f;
  float f_StaticFriction = 0.5f;
  float f_DynamicFriction = 0.95f;
  float f_SmoothedStep = 1.0f / 30.0f;
  float f_NoiseOffsetU = 0.0f;
  float f_NoiseOffsetV = 0.0f;
  OBJ_tdst_GameObject_* pst_LastCollided = nullptr;
  MATH_tdst_Matrix_ st_InvOwner{};
  uint32_t ul_HasPairs = 0;
  uint32_t ul_TearingActive = 0;
  std::vector<CSoftBodyVertex*> vpst_Pairs;  // sorted by height at Reinit
  std::vector<CSoftBodyVertex*> vpst_Torn;
  CSoftBodyVertex* pst_NextTorn = nullptr;
  CSoftBodyVertex* pst_TearingPoint = nullptr;
  float af_Unread[3] = {20.0f, 1.5f, 1.5f};  // stored and copied, never read
  float f_AmplitudeA1 = 0.0f;
  float f_AmplitudeA2 = 0.0f;
  float f_SwingAngle = 0.0f;
  float f_SpeedFactor = 1.0f;
  float f_TearingTime = 0.0f;
  float f_TearingLength = 6.0f;
  float f_StartSpeed = 1.5f;
  float f_CurrentSpeed = 1.5f;
  float f_Acceleration = 3.0f;
  float f_TearingDT = 0.0f;
  float f_TornLength = 0.0f;
  float f_PendulumLength = 0.0f;
  MATH_tdst_Vector_ st_PendulumPoint{};
  uint32_t ul_SwingMode = 0;  // 1 straight down, 2 mirrored, other normal
  uint32_t ul_NbPaired = 0;
  OBJ_tdst_GameObject_* pst_Reference = nullptr;
  int32_t l_Channel = -1;
  MATH_tdst_Matrix_ st_PrevWorking{};
  float f_MaxDisplacement = 1.0f;
  float f_MaxSpeed = 0.0f;
  float f_DisplacementAtMaxSpeed = 0.0f;
  float f_SmoothedDisplacement = 1.0f;
  float f_DisplacementSmoothing = 1.0f;
  float f_FollowFactor = 0.0f;
  uint32_t ul_ResetPrevMatrix = 0;
  uint32_t ul_DetachRequest = 0;
  uint32_t ul_NbBones = 0;
  CSoftBodyBoneConstraint* dst_Bones = nullptr;

  // Host: what the points were bound to (the gizmo array or group table and its length), so that a step
  // that finds them moved binds the points again instead of writing through stale pointers.
  const void* p_BoundStore = nullptr;
  int64_t l_BoundCount = -1;
  // Host: the skin's rest translations were put into the gizmos (once per body, not at every Reinit).
  uint32_t ul_SkinTranslationsSet = 0;
};

// Binds the points to the matrices they drive; 1 when bound, 0 when the object has neither a current
// group nor gizmos.
int32_t GAO_ModifierSoftBody_UpdatePointers(MDF_SoftBody* body);
// Host: true when the gizmo array or group table the points were bound to has been replaced or resized
// since, so that the step binds them again.
bool GAO_ModifierSoftBody_BindingMoved(MDF_SoftBody* body);
// Records the pair (object, the object it hangs from) in the soft-body link list.
void GAO_ModifierSoftBody_RegisterLink(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father);
void GAO_ModifierSoftBody_Duplicate(OBJ_tdst_GameObject_* gameObject, MDF_SoftBody* copy, MDF_SoftBody* source);
void GAO_ModifierSoftBody_ResizeBones(MDF_SoftBody* body, uint32_t keep);

// The stages of the step.
void GAO_ModifierSoftBody_UpdateWind(MDF_SoftBody* body, float step);
void GAO_ModifierSoftBody_AccumulateForces(MDF_SoftBody* body);
void GAO_ModifierSoftBody_Solver(MDF_SoftBody* body, float step);
void GAO_ModifierSoftBody_SatisfyConstraints(MDF_SoftBody* body);
void GAO_ModifierSoftBody_CollisionPlanes(MDF_SoftBody* body);
void GAO_ModifierSoftBody_CollisionDress(MDF_SoftBody* body);
void GAO_ModifierSoftBody_Normalize(MDF_SoftBody* body);
void GAO_ModifierSoftBody_Friction(MDF_SoftBody* body, CSoftBodyVertex* point, const MATH_tdst_Vector_* normal);

// Collisions with the game objects near the working object; each handler works in the owner's space and
// returns 1 when it moved a point.
struct INT_tdst_Sphere_;
struct COL_tdst_Cylinder_;
struct COL_tdst_IndexedTriangle_;
void GAO_ModifierSoftBody_Collision(MDF_SoftBody* body);
int32_t GAO_ModifierSoftBody_CollideGao(MDF_SoftBody* body, OBJ_tdst_GameObject_* object);
int32_t GAO_ModifierSoftBody_CollideSphere(MDF_SoftBody* body, const INT_tdst_Sphere_* sphere);
int32_t GAO_ModifierSoftBody_CollideBox(MDF_SoftBody* body, const MATH_tdst_Matrix_* matrix,
                                        const MATH_tdst_Vector_* minimum, const MATH_tdst_Vector_* maximum);
int32_t GAO_ModifierSoftBody_CollideCylinder(MDF_SoftBody* body, const COL_tdst_Cylinder_* cylinder);
int32_t GAO_ModifierSoftBody_CollideTriangles(MDF_SoftBody* body, const MATH_tdst_Matrix_* matrix, uint32_t count,
                                              const uint16_t* indices, const COL_tdst_IndexedTriangle_* triangles,
                                              const MATH_tdst_Vector_* vertices, const MATH_tdst_Vector_* normals);

// Tearing: the seam opens from its highest pair down while the body's tearing-active field is set.
void GAO_ModifierSoftBody_AnimateTearingPoint(MDF_SoftBody* body);
void GAO_ModifierSoftBody_UpdateTearingSpeed(MDF_SoftBody* body);
void GAO_ModifierSoftBody_UpdateTearingLength(MDF_SoftBody* body);
void GAO_ModifierSoftBody_UpdateAngle(MDF_SoftBody* body);
void GAO_ModifierSoftBody_UpdateAbovePoints(MDF_SoftBody* body);
void GAO_ModifierSoftBody_MoveOnPendulum(MDF_SoftBody* body, MATH_tdst_Vector_* output, float length);
void GAO_ModifierSoftBody_BlendNextPoint(MDF_SoftBody* body);
void GAO_ModifierSoftBody_Detach(MDF_SoftBody* body);

// The soft-body link list: (soft-body owner, object it hangs from) pairs; nothing reads it.
struct SB_tdst_Link_ {
  OBJ_tdst_GameObject_* pst_Object;
  OBJ_tdst_GameObject_* pst_Father;
};
extern SB_tdst_Link_* s_dstSoftBodyLinks;
extern uint32_t s_ulSoftBodyLinksCount;
extern uint32_t s_ulSoftBodyLinksCapacity;
