// The soft body's data: its payload in the game-object file, construction and copy, and the
// reinitialisation that binds the points to the matrices they drive and prepares attachment and the
// tearing seam. The step is in MDFmodifier_SoftBodyStep.cpp, the collisions with game objects in
// MDFmodifier_SoftBodyCollide.cpp.
#include "engine/modifiers/MDFmodifier_SoftBody.h"

#include <algorithm>
#include <new>

#include "engine/anim/ANI.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEO_SKIN.h"

SB_tdst_Link_* s_dstSoftBodyLinks = nullptr;
uint32_t s_ulSoftBodyLinksCount = 0;
uint32_t s_ulSoftBodyLinksCapacity = 0;

namespace {

constexpr uint16_t kLinkedStatus = 0x100;  // the object has an entry in the soft-body link list

// The trailing parentheses value-initialise every element. Null comes back both for a count of
// zero and for a failed allocation, so a caller has to compare with the count it asked for to tell
// the two apart, as Load does.
template <class T>
T* NewArray(uint32_t n) {
  return n == 0 ? nullptr : new (std::nothrow) T[n]();
}

// A non-null result guarantees a store and at least one entry, so callers can index it after a
// range check alone. The positive count also keeps the unsigned cast in GizmoMatrix from turning a
// negative number into a huge limit.
OBJ_tdst_GizmoSet_* Gizmos(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Gizmos) == 0) return nullptr;
  OBJ_tdst_GizmoSet_* g = o->pst_Base->pst_AddMatrix;
  return g != nullptr && g->p_Gizmos != nullptr && g->l_NbGizmos > 0 ? g : nullptr;
}

// The matrix of a gizmo entry: a plain matrix, or with gizmo links the one the link names.
MATH_tdst_Matrix_* GizmoMatrix(OBJ_tdst_GameObject_* o, OBJ_tdst_GizmoSet_* g, uint32_t index) {
  if (index >= static_cast<uint32_t>(g->l_NbGizmos)) return nullptr;
  // The same store holds either matrices or link records, and this flag decides the element type.
  // Indexing with the wrong one would step by the wrong size. A link may hold a null matrix, which
  // the caller handles by unbinding the point.
  if ((o->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0)
    return static_cast<OBJ_tdst_GizmoPtr_*>(g->p_Gizmos)[index].pst_Matrix;
  return &static_cast<MATH_tdst_Matrix_*>(g->p_Gizmos)[index];
}

// The rank is a slot position in the table, and holes are counted: with slots A, hole, B, rank 1
// gives null and rank 2 gives B.
OBJ_tdst_GameObject_* GroupMember(OBJ_tdst_Group_* group, uint32_t rank) {
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  if (t == nullptr || t->base == nullptr || rank >= static_cast<uint32_t>(t->next - t->base)) return nullptr;
  void* p = t->base[rank].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

// A point that drives nothing: fixed at its own storage, where it stays out of the links.
void Unbind(CSoftBodyVertex* v) {
  // The point's own storage keeps pst_Pos valid to read, which CSoftBodyVertex::Reinit relies on.
  // The pointer leads into the array element itself, so a point must not be moved or copied
  // bytewise to another address.
  v->pst_Pos = &v->st_OwnPos;
  v->ul_Flags |= SB_Cul_Point_Fixed | SB_Cul_Point_Unbound;
}

// The position stays owned by its matrix: anything written through pst_Pos moves that object or
// gizmo. Fixed is left alone because it may come from the loaded flags, and the old position is
// set to the current one so that binding by itself shows no displacement.
void Bind(CSoftBodyVertex* v, MATH_tdst_Vector_* pos) {
  v->pst_Pos = pos;
  v->ul_Flags &= ~SB_Cul_Point_Unbound;
  v->st_OldPos = *pos;
}

// The type check must come before the cast, since a visual can carry other kinds of structure than
// a geometry. Null also means a geometry without skin data.
GEO_tdst_Object_* SkinnedGeometry(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr) return nullptr;
  auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  GRO_tdst_Struct_* g = v != nullptr ? v->pst_Object : nullptr;
  if (g == nullptr || g->i_Type != GRO_Geometric) return nullptr;
  auto* geo = reinterpret_cast<GEO_tdst_Object_*>(g);
  return geo->p_SKN_Objectponderation != nullptr ? geo : nullptr;
}

bool HasGeometry(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return false;
  auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  return v != nullptr && v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_Geometric;
}

// Links every paired point whose partner is still null both ways with the point at its partner index.
// Host: an index past the last point pairs nothing (the console did not check it).
void LinkPartners(MDF_SoftBody* b) {
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if ((v.ul_Flags & SB_Cul_Point_Paired) == 0 || v.pst_Partner != nullptr) continue;
    // A point naming itself or a missing partner loses its Paired flag and is taken off the count;
    // with 8 points, index 8 is already out of range. The test for zero keeps the unsigned count
    // from wrapping.
    if (v.ul_PartnerIndex >= b->ul_NbPoints || v.ul_PartnerIndex == i) {
      v.ul_Flags &= ~SB_Cul_Point_Paired;
      if (b->ul_NbPaired != 0) --b->ul_NbPaired;
      continue;
    }
    // Both directions are set at once, so when the loop reaches the partner it finds the pointer
    // filled and skips it. If point 2 names 5, point 5 is linked back to 2 here, whatever its own
    // index says.
    CSoftBodyVertex& w = b->dst_Points[v.ul_PartnerIndex];
    v.pst_Partner = &w;
    w.pst_Partner = &v;
  }
}

// Only the low byte of the channel is passed on, so -1 would be looked up as 255. Callers that use
// -1 for "no channel" must test for it first.
OBJ_tdst_GameObject_* BoneOf(OBJ_tdst_GameObject_* reference, int32_t channel) {
  return ANI_pst_GetObjectByAICanal(reference, static_cast<uint32_t>(channel) & 0xFFu);
}

// Identity flags are changed through the shell's hook, which gets the new flags and then the old
// ones. With no hook installed nothing changes, so callers must not assume the flag is set
// afterwards.
void AddIdentityFlags(OBJ_tdst_GameObject_* o, uint32_t flags) {
  if (o == nullptr || (o->ul_IdentityFlags & flags) == flags) return;
  if (auto* change = MDF_ShellHooks().pfnp_ChangeIdentityFlags)
    change(o, o->ul_IdentityFlags | flags, o->ul_IdentityFlags);
}

// The early return differs from AddIdentityFlags: adding is skipped when all the requested bits
// are present, removing only when none of them is.
void RemoveIdentityFlags(OBJ_tdst_GameObject_* o, uint32_t flags) {
  if (o == nullptr || (o->ul_IdentityFlags & flags) == 0) return;
  if (auto* change = MDF_ShellHooks().pfnp_ChangeIdentityFlags)
    change(o, o->ul_IdentityFlags & ~flags, o->ul_IdentityFlags);
}

}  // namespace

// pst_Pos must already be set, by Bind, Unbind or the loader. The old position is made equal to
// the current one and the forces are cleared, so no earlier motion carries over.
void CSoftBodyVertex::Reinit() {
  ul_Flags &= ~SB_Cul_Point_Torn;
  st_OldPos = *pst_Pos;
  st_Force = st_WindForce = st_ExtForce = {0.0f, 0.0f, 0.0f};
}

MDF_SoftBody::MDF_SoftBody(OBJ_tdst_GameObject_* owner, MDF_SoftBody* source) : MDF_Modifier(owner) {
  MATH_SetIdentityMatrix(&st_InvOwner);
  MATH_SetIdentityMatrix(&st_PrevWorking);
  ChangeFlags(ul_Flags | MDF_C_Modifier_ObjectPass);
  if (source != nullptr) GAO_ModifierSoftBody_Duplicate(owner, this, source);
  // These assignments follow the copy on purpose of order: Duplicate also writes f_FollowFactor,
  // and a newly constructed body starts with zero whatever its source holds.
  pst_Working = owner;
  pst_LastCollided = nullptr;
  f_FollowFactor = 0.0f;
}

// The body owns its four arrays but not the matrices its points drive, which belong to the group
// members or the gizmos.
MDF_SoftBody::~MDF_SoftBody() {
  delete[] dst_Points;
  delete[] dst_Links;
  delete[] dst_Planes;
  delete[] dst_Bones;
}

// The version tests follow the order of the fields in the data, not of the version numbers: the
// version 10 vector comes before fields of version 2. Moving a read would shift everything after
// it. Fields that a version lacks keep the values they had, except the bone count, which becomes
// zero.
uint32_t MDF_SoftBody::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  const uint32_t version = r.U32();
  if (version >= 3) ul_SoftBodyFlags = r.U32();
  if (version >= 1 && r.Ok()) {
    ul_OuterIterations = r.U32();
    ul_LinkIterations = r.U32();
    // The counts come well before the arrays they describe, so they stay in locals until the
    // remaining fixed fields are read and the sizes are checked.
    const uint32_t points = r.U32(), links = r.U32(), planes = r.U32();
    r.Vec(&st_Gravity);
    if (version >= 10) r.Vec(&st_LocalForce);
    f_StepSmoothing = r.F32();
    r.Vec(&st_WindScale);
    r.Vec(&st_MaxForce);
    f_NoiseFreqU = r.F32();
    f_NoiseFreqV = r.F32();
    f_NoiseSpeedU = r.F32();
    f_NoiseSpeedV = r.F32();
    if (version >= 2) {
      f_StaticFriction = r.F32();
      f_DynamicFriction = r.F32();
    }
    if (version >= 5) {
      // Six 32-bit values are passed over and the constants below are used in their place. Data
      // older than version 5 has no such block and leaves these fields untouched.
      r.Skip(6 * 4);
      f_TearingLength = 6.0f;
      f_StartSpeed = 1.5f;
      f_Acceleration = 3.0f;
      af_Unread[0] = 20.0f;
      af_Unread[1] = 1.5f;
      af_Unread[2] = 1.5f;
    }
    if (version >= 6) {
      l_Channel = r.S32();
      const uint32_t key = r.U32();
      // Both 0 and 0xFFFFFFFF stand for "no reference object".
      if (key != 0 && key != 0xFFFFFFFFu)
        MDF_MakeObjectRef(this, key, reinterpret_cast<uintptr_t*>(&pst_Reference));
      f_MaxDisplacement = r.F32();
      f_FollowFactor = r.F32();
    }
    const uint32_t bones = version >= 7 ? r.U32() : 0;
    if (version >= 8) {
      f_MaxSpeed = r.F32();
      f_DisplacementAtMaxSpeed = r.F32();
    }
    if (version >= 9) {
      f_DisplacementSmoothing = r.F32();
      f_SmoothedDisplacement = f_MaxDisplacement;
    }
    // Every count is checked against what is left before anything is allocated.
    if (!r.Fits(points, 16) || !r.Fits(links, 12) || !r.Fits(planes, 16) || !r.Fits(bones, 4))
      return MDF_Cul_LoadFailed;
    // The old arrays are released only after the size check, so data with impossible counts leaves
    // them in place.
    delete[] dst_Points;
    delete[] dst_Links;
    delete[] dst_Planes;
    delete[] dst_Bones;
    dst_Points = NewArray<CSoftBodyVertex>(points);
    dst_Links = NewArray<CSoftBodyLink>(links);
    dst_Planes = NewArray<CSoftBodyPlaneConstraint>(planes);
    dst_Bones = NewArray<CSoftBodyBoneConstraint>(bones);
    // Each count follows its allocation, so loops over a count never index a null array. The link
    // count is built up further down, because some links may be dropped.
    ul_NbPoints = dst_Points != nullptr ? points : 0;
    ul_NbPlanes = dst_Planes != nullptr ? planes : 0;
    ul_NbBones = dst_Bones != nullptr ? bones : 0;
    if ((points != 0 && dst_Points == nullptr) || (links != 0 && dst_Links == nullptr) ||
        (planes != 0 && dst_Planes == nullptr) || (bones != 0 && dst_Bones == nullptr)) {
      ul_NbPoints = ul_NbPlanes = ul_NbBones = 0;
      return MDF_Cul_LoadFailed;
    }
    ul_NbPaired = 0;
    // The size check allowed 16 bytes a point, but a paired point takes 20 from version 4 on, so
    // the reader is tested on every pass too. Three points with two paired ones need 56 bytes
    // where 48 were checked.
    for (uint32_t i = 0; i < points && r.Ok(); ++i) {
      CSoftBodyVertex& v = dst_Points[i];
      v.ul_Flags = r.U32();
      v.ul_Index = r.U32();
      v.f_WindU = r.F32();
      v.f_WindV = r.F32();
      // An unbound point drives its own storage until the binding finds its matrix.
      v.pst_Pos = &v.st_OwnPos;
      if (version >= 4 && (v.ul_Flags & SB_Cul_Point_Paired) != 0) {
        v.ul_PartnerIndex = r.U32();
        ++ul_NbPaired;
      }
    }
    // Host: a link naming a point past the last is dropped (the console did not check it).
    ul_NbLinks = 0;
    for (uint32_t i = 0; i < links && r.Ok(); ++i) {
      CSoftBodyLink l;
      l.ul_First = r.U32();
      l.ul_Second = r.U32();
      l.f_RestLength = r.F32();
      // Kept links are packed together: if the second of three names a missing point, the others
      // land in entries 0 and 1 and ul_NbLinks ends at 2. The array may therefore be longer than
      // its count.
      if (l.ul_First < points && l.ul_Second < points) dst_Links[ul_NbLinks++] = l;
    }
    for (uint32_t i = 0; i < planes; ++i) {
      r.Vec(&dst_Planes[i].st_Normal);
      dst_Planes[i].f_D = r.F32();
    }
    for (uint32_t i = 0; i < bones; ++i) dst_Bones[i].l_Channel = r.S32();
    // The plane and bone loops do not test the reader themselves; data that ends early inside them
    // is caught here.
    if (!r.Ok()) return MDF_Cul_LoadFailed;
    // This has to wait until every point is read, because a partner index may name a later point.
    if (version >= 4) LinkPartners(this);
  }
  pst_Working = pst_GO;
  return r.Result();
}

// Binds each point to the translation it drives, taking the current group's members first and the
// object's own gizmos otherwise. It returns 1 when either source exists, even if some points end
// up unbound, and 0 when there is neither, leaving the points as they were. The store and count it
// records are what GAO_ModifierSoftBody_BindingMoved compares later.
int32_t GAO_ModifierSoftBody_UpdatePointers(MDF_SoftBody* body) {
  body->ul_SoftBodyFlags |= SB_Cul_RestartVelocities;
  OBJ_tdst_GameObject_* o = body->pst_GO;
  if (OBJ_tdst_Group_* group = MDF_Modifier_GetCurGroup(body)) {
    for (uint32_t i = 0; i < body->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = body->dst_Points[i];
      OBJ_tdst_GameObject_* member = GroupMember(group, v.ul_Index);
      if (member != nullptr && member->pst_GlobalMatrix != nullptr) {
        // The point drives only the translation of the member's matrix; its rotation is not
        // reached through this pointer.
        Bind(&v, &member->pst_GlobalMatrix->T);
      } else {
        LOG_Msg(0x1000, 2, "CSoftBodyVertex::UpdatePointer - Invalide Bone [%08X]\n", v.ul_Index);
        // Host: the console kept the old pointer, which may name a freed object: the point is unbound.
        Unbind(&v);
      }
      v.Reinit();
    }
    // A group without a table records a count of -1, which BindingMoved takes as "nothing bound".
    body->p_BoundStore = group->pst_AllObjects != nullptr ? group->pst_AllObjects->base : nullptr;
    body->l_BoundCount =
        group->pst_AllObjects != nullptr ? group->pst_AllObjects->next - group->pst_AllObjects->base : -1;
    return 1;
  }
  if (OBJ_tdst_GizmoSet_* g = Gizmos(o)) {
    for (uint32_t i = 0; i < body->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = body->dst_Points[i];
      MATH_tdst_Matrix_* m = GizmoMatrix(o, g, v.ul_Index);
      if (m != nullptr)
        Bind(&v, &m->T);
      else
        Unbind(&v);
      v.Reinit();
    }
    body->p_BoundStore = g->p_Gizmos;
    body->l_BoundCount = g->l_NbGizmos;
    return 1;
  }
  return 0;
}

// Tells whether the store behind the points' pointers has been replaced or has changed length
// since it was bound, so that they can be bound again before use. The remembered address is only
// compared, never followed, so it may be stale. Binding to 12 gizmos and finding 13 gives true,
// and so does a store that has gone.
bool GAO_ModifierSoftBody_BindingMoved(MDF_SoftBody* body) {
  if (body->l_BoundCount < 0) return false;
  if (OBJ_tdst_Group_* group = MDF_Modifier_GetCurGroup(body)) {
    const TAB_tdst_PFtable_* t = group->pst_AllObjects;
    return t == nullptr || t->base != body->p_BoundStore || t->next - t->base != body->l_BoundCount;
  }
  OBJ_tdst_GizmoSet_* g = Gizmos(body->pst_GO);
  return g == nullptr || g->p_Gizmos != body->p_BoundStore || g->l_NbGizmos != body->l_BoundCount;
}

// Runs in stages whose order matters: binding gives the points their positions, the skin copy may
// change those positions, and the seam is then sorted by them. It may be called repeatedly, so
// one-time work and requests are guarded by their own fields.
void MDF_SoftBody::Reinit() {
  // 1. Binding and the pair list.
  if (GAO_ModifierSoftBody_UpdatePointers(this) != 0) {
    vpst_Pairs.clear();
    if (pst_TearingPoint != nullptr) {
      // The seam stage below overwrites the flags of the top pair with Fixed alone. Paired is put
      // back here so that the loop collects these points again; otherwise each reinitialisation
      // would lose the top pair from the list.
      pst_TearingPoint->ul_Flags = SB_Cul_Point_Paired;
      if (pst_TearingPoint->pst_Partner != nullptr) pst_TearingPoint->pst_Partner->ul_Flags = SB_Cul_Point_Paired;
    }
    for (uint32_t i = 0; i < ul_NbPoints; ++i) {
      CSoftBodyVertex& v = dst_Points[i];
      v.Reinit();
      // A pair whose two points both carry the flag enters the list twice, once from each side.
      if ((v.ul_Flags & SB_Cul_Point_Paired) != 0 && v.pst_Partner != nullptr) {
        vpst_Pairs.push_back(&v);
        ul_HasPairs = 1;
      }
    }
  }
  // 2.
  f_NoiseOffsetU = f_NoiseOffsetV = 0.0f;
  f_SmoothedStep = 1.0f / 30.0f;
  // 3. The skin's rest translations into the gizmos. The console negated every gizmo's translation at
  // each reinitialisation, flipping it back and forth; the bind matrices hold the negated rest place, so
  // the copy and negation are done once, which gives the gizmos their rest places.
  OBJ_tdst_GameObject_* o = pst_GO;
  GEO_tdst_Object_* geo = SkinnedGeometry(o);
  OBJ_tdst_GizmoSet_* g = Gizmos(o);
  // With gizmo links the store holds link records instead of matrices, and the cast below would
  // misread it, so such objects are left out.
  if (ul_SkinTranslationsSet == 0 && geo != nullptr && g != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) == 0) {
    ul_SkinTranslationsSet = 1;
    const GEO_tdst_ObjectPonderation_* skin = geo->p_SKN_Objectponderation;
    auto* m = static_cast<MATH_tdst_Matrix_*>(g->p_Gizmos);
    for (int32_t i = 0; i < g->l_NbGizmos; ++i) {
      // A bind translation of (1, -2, 3) gives the gizmo (-1, 2, -3). Gizmos past the skin's
      // lists, or with a null list, have no bind matrix to copy and only their own translation is
      // negated.
      if (i < skin->NumberPdrtLists && skin->pp_PdrtLst != nullptr && skin->pp_PdrtLst[i] != nullptr) {
        m[i].T = skin->pp_PdrtLst[i]->st_FlashedMatrix.T;
        MATH_SetTranslationType(&m[i]);
      }
      MATH_NegEqualVector(&m[i].T);
    }
  }
  // 4. The tearing seam.
  if (ul_NbPaired != 0) {
    // Sorting by ascending height puts the highest point last: heights 2.0, 0.5 and 1.2 become
    // 0.5, 1.2 and 2.0, and the point at 2.0 becomes the tearing point below.
    std::sort(vpst_Pairs.begin(), vpst_Pairs.end(),
              [](const CSoftBodyVertex* a, const CSoftBodyVertex* b) { return a->pst_Pos->z < b->pst_Pos->z; });
    for (CSoftBodyVertex* v : vpst_Pairs) {
      // The height is remembered before anything moves, and the whole seam is released; only the
      // top pair is fixed again afterwards.
      v->f_RestHeight = v->pst_Pos->z;
      v->ul_Flags &= ~SB_Cul_Point_Fixed;
    }
    f_TearingTime = 0.0f;
    f_CurrentSpeed = f_StartSpeed;
    f_TornLength = f_PendulumLength = 0.0f;
    pst_NextTorn = nullptr;
    f_SwingAngle = 0.0f;
    if (!vpst_Pairs.empty()) {
      pst_TearingPoint = vpst_Pairs.back();
      // This is an assignment, so it drops Paired and every other flag as well as setting Fixed.
      // The start of Reinit depends on that when it restores the pair.
      pst_TearingPoint->ul_Flags = SB_Cul_Point_Fixed;
      if (pst_TearingPoint->pst_Partner != nullptr) pst_TearingPoint->pst_Partner->ul_Flags = SB_Cul_Point_Fixed;
    }
  }
  // 5. Attachment to a bone of the reference object.
  if (pst_Reference != nullptr && pst_Working != nullptr) {
    // The flag is requested before pst_Hierarchy is read, since the father can be stored only if
    // the object has hierarchy data.
    AddIdentityFlags(pst_Working, OBJ_IdFlag_Hierarchy);
    ul_SoftBodyFlags |= SB_Cul_Attached;
    OBJ_tdst_GameObject_* father = BoneOf(pst_Reference, l_Channel);
    if (pst_Working->pst_Base != nullptr && pst_Working->pst_Base->pst_Hierarchy != nullptr) {
      pst_Working->pst_Base->pst_Hierarchy->pst_Father = father;
      pst_Working->pst_Base->pst_Hierarchy->pst_FatherInit = father;
    }
    ul_ResetPrevMatrix = 1;
    // A bone constraint with channel -1 names no bone and keeps its object pointer as it is.
    for (uint32_t i = 0; i < ul_NbBones; ++i)
      if (dst_Bones[i].l_Channel != -1) dst_Bones[i].pst_Object = BoneOf(pst_Reference, dst_Bones[i].l_Channel);
    GAO_ModifierSoftBody_RegisterLink(pst_GO, father);
  }
  // 6. A detach request.
  if (ul_DetachRequest != 0) {
    // This stage comes after the attachment so that a pending request undoes it within the same
    // call. Clearing the reference keeps the next Reinit from attaching the body again.
    RemoveIdentityFlags(pst_Working, OBJ_IdFlag_Hierarchy);
    ul_DetachRequest = 0;
    ul_SoftBodyFlags &= ~SB_Cul_Attached;
    pst_Reference = nullptr;
  }
}

// Adds the object and father to the shared list unless that exact pair is already there; a null
// father adds nothing. One object may appear with several fathers.
void GAO_ModifierSoftBody_RegisterLink(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father) {
  if (father == nullptr) return;
  {
    // The search and the append share one section, so two callers cannot both miss the same pair
    // and add it twice, and the array cannot be reallocated during another caller's search.
    CriticalSections::AutoSection section(CriticalSections::eCS_BeamsAndSoftBodies);
    bool found = false;
    for (uint32_t i = 0; i < s_ulSoftBodyLinksCount && !found; ++i)
      found = s_dstSoftBodyLinks[i].pst_Object == object && s_dstSoftBodyLinks[i].pst_Father == father;
    if (!found) {
      if (s_ulSoftBodyLinksCount == s_ulSoftBodyLinksCapacity) {
        // The list grows by eight entries at a time, from 0 to 8 to 16. If the allocation fails,
        // the old pointer and capacity stay in force and the bounds test below skips the append.
        const uint32_t capacity = s_ulSoftBodyLinksCapacity + 8;
        const uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(SB_tdst_Link_));
        void* p = s_dstSoftBodyLinks == nullptr ? _MEM_p_Alloc(bytes, "SoftBodyLinks")
                                                : _MEM_p_Realloc(s_dstSoftBodyLinks, bytes);
        if (p != nullptr) {
          s_dstSoftBodyLinks = static_cast<SB_tdst_Link_*>(p);
          s_ulSoftBodyLinksCapacity = capacity;
        }
      }
      if (s_ulSoftBodyLinksCount < s_ulSoftBodyLinksCapacity)
        s_dstSoftBodyLinks[s_ulSoftBodyLinksCount++] = {object, father};
    }
  }
  if (object != nullptr) object->uw_Status2 |= kLinkedStatus;
  father->uw_Status2 |= kLinkedStatus;
}

// The caller stores the new count in ul_NbBones first, then passes how many old entries to carry
// over; keep must not exceed the old count, which is no longer known here. Going from 3 to 5 with
// keep 3 copies three channels and leaves two at their defaults. Bone pointers are not carried
// over, as Reinit looks them up by channel. A failed allocation leaves no bones and a count of
// zero.
void GAO_ModifierSoftBody_ResizeBones(MDF_SoftBody* body, uint32_t keep) {
  CSoftBodyBoneConstraint* old = body->dst_Bones;
  CSoftBodyBoneConstraint* bones = NewArray<CSoftBodyBoneConstraint>(body->ul_NbBones);
  if (bones == nullptr) body->ul_NbBones = 0;
  for (uint32_t i = 0; i < keep && i < body->ul_NbBones && old != nullptr; ++i) bones[i].l_Channel = old[i].l_Channel;
  delete[] old;
  body->dst_Bones = bones;
}

void GAO_ModifierSoftBody_Duplicate(OBJ_tdst_GameObject_* gameObject, MDF_SoftBody* copy, MDF_SoftBody* source) {
  // A copy onto an object that is not a geometry copies nothing: it keeps its empty defaults.
  if (!HasGeometry(gameObject) || copy == source) return;
  copy->ul_TearingActive = 0;
  copy->ul_HasPairs = 0;
  copy->pst_NextTorn = nullptr;
  copy->pst_TearingPoint = nullptr;
  delete[] copy->dst_Points;
  delete[] copy->dst_Links;
  delete[] copy->dst_Planes;
  copy->dst_Points = NewArray<CSoftBodyVertex>(source->ul_NbPoints);
  copy->dst_Links = NewArray<CSoftBodyLink>(source->ul_NbLinks);
  copy->dst_Planes = NewArray<CSoftBodyPlaneConstraint>(source->ul_NbPlanes);
  copy->ul_NbPoints = copy->dst_Points != nullptr ? source->ul_NbPoints : 0;
  copy->ul_NbLinks = copy->dst_Links != nullptr ? source->ul_NbLinks : 0;
  copy->ul_NbPlanes = copy->dst_Planes != nullptr ? source->ul_NbPlanes : 0;
  // Links name points by index, so they are useless without the points and would index a null
  // array.
  if (copy->ul_NbPoints != source->ul_NbPoints) copy->ul_NbLinks = 0;
  for (uint32_t i = 0; i < copy->ul_NbPoints; ++i) {
    const CSoftBodyVertex& s = source->dst_Points[i];
    CSoftBodyVertex& v = copy->dst_Points[i];
    // Unbound describes the source's binding, not the copy's, so it is not taken over.
    v.ul_Flags = s.ul_Flags & ~SB_Cul_Point_Unbound;
    v.ul_Index = s.ul_Index;
    v.f_WindU = s.f_WindU;
    v.f_WindV = s.f_WindV;
    v.ul_PartnerIndex = s.ul_PartnerIndex;
    v.f_RestHeight = s.f_RestHeight;
    // The source's pointer must not be copied, or the copy would move the source's matrices. The
    // point uses its own storage until Reinit binds it.
    v.pst_Pos = &v.st_OwnPos;
    v.pst_Partner = nullptr;
  }
  for (uint32_t i = 0; i < copy->ul_NbLinks; ++i) copy->dst_Links[i] = source->dst_Links[i];
  for (uint32_t i = 0; i < copy->ul_NbPlanes; ++i) copy->dst_Planes[i] = source->dst_Planes[i];
  // Partners, the pair list and the tearing point by index.
  for (uint32_t i = 0; i < copy->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = copy->dst_Points[i];
    // The partner is found again by index in the copy's own array, so that no pointer leads back
    // into the source.
    if (source->dst_Points[i].pst_Partner != nullptr && v.ul_PartnerIndex < copy->ul_NbPoints)
      v.pst_Partner = &copy->dst_Points[v.ul_PartnerIndex];
  }
  copy->vpst_Pairs.clear();
  if (copy->ul_NbPoints == source->ul_NbPoints) {
    // Subtracting the array start turns a source pointer into an index: a pair at source point 4
    // becomes point 4 of the copy. This is valid only because both arrays have the same length
    // here.
    for (const CSoftBodyVertex* p : source->vpst_Pairs) copy->vpst_Pairs.push_back(&copy->dst_Points[p - source->dst_Points]);
    if (source->pst_TearingPoint != nullptr)
      copy->pst_TearingPoint = &copy->dst_Points[source->pst_TearingPoint - source->dst_Points];
  }
  copy->ul_SoftBodyFlags = source->ul_SoftBodyFlags;
  copy->ul_OuterIterations = source->ul_OuterIterations;
  copy->ul_LinkIterations = source->ul_LinkIterations;
  copy->st_Gravity = source->st_Gravity;
  copy->st_LocalForce = source->st_LocalForce;
  copy->f_StepSmoothing = source->f_StepSmoothing;
  copy->st_WindScale = source->st_WindScale;
  copy->st_MaxForce = source->st_MaxForce;
  copy->f_NoiseFreqU = source->f_NoiseFreqU;
  copy->f_NoiseFreqV = source->f_NoiseFreqV;
  copy->f_NoiseSpeedU = source->f_NoiseSpeedU;
  copy->f_NoiseSpeedV = source->f_NoiseSpeedV;
  copy->f_StaticFriction = source->f_StaticFriction;
  copy->f_DynamicFriction = source->f_DynamicFriction;
  for (int i = 0; i < 3; ++i) copy->af_Unread[i] = source->af_Unread[i];
  copy->f_AmplitudeA1 = source->f_AmplitudeA1;
  copy->f_AmplitudeA2 = source->f_AmplitudeA2;
  copy->f_SpeedFactor = source->f_SpeedFactor;
  copy->ul_SwingMode = source->ul_SwingMode;
  copy->f_TearingLength = source->f_TearingLength;
  copy->f_StartSpeed = source->f_StartSpeed;
  copy->f_Acceleration = source->f_Acceleration;
  copy->ul_NbPaired = source->ul_NbPaired;
  copy->pst_Reference = source->pst_Reference;
  copy->l_Channel = source->l_Channel;
  copy->f_MaxDisplacement = source->f_MaxDisplacement;
  copy->f_MaxSpeed = source->f_MaxSpeed;
  copy->f_DisplacementAtMaxSpeed = source->f_DisplacementAtMaxSpeed;
  copy->f_DisplacementSmoothing = source->f_DisplacementSmoothing;
  copy->f_FollowFactor = source->f_FollowFactor;
  // If the source has already had its skin translations set, the copy's Reinit leaves the gizmos
  // as they are and does not negate them again.
  copy->ul_SkinTranslationsSet = source->ul_SkinTranslationsSet;
  copy->f_SmoothedDisplacement = copy->f_MaxDisplacement;
  copy->f_SmoothedStep = 1.0f / 30.0f;
  copy->f_NoiseOffsetU = copy->f_NoiseOffsetV = 0.0f;
  copy->ul_NbBones = source->ul_NbBones;
  // The bone count has to be set before this call, which sizes the new array from it. If that
  // fails the count is zero and the loop below copies nothing.
  GAO_ModifierSoftBody_ResizeBones(copy, 0);
  for (uint32_t i = 0; i < copy->ul_NbBones; ++i) copy->dst_Bones[i].l_Channel = source->dst_Bones[i].l_Channel;
  // The copy is not bound to anything yet: -1 makes BindingMoved answer false until UpdatePointers
  // has run.
  copy->l_BoundCount = -1;
  copy->p_BoundStore = nullptr;
}
