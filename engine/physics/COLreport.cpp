// Collision reports: how a contact of the collision step becomes a record of the world's report table, the
// queue of actors that need another pass, and the queries and removal that the rest of the engine uses.
#include <cmath>
#include "platform/host/hook_table.h"
#include <utility>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/COL_private.h"
#include "engine/physics/DYN.h"

// Sorts contacts into ground, wall or ceiling, works out how far each should push its actor, then
// settles rival contacts and moves the actors. COL_ComputeReport finds the class and the push,
// COL_ReportCollision stores a contact in the table, and COL_ComputeReports has
// COL_PreComputeReports pick the winners before it applies what is left. The pair, zone, counters
// and recompute queue travel in COL_tdst_GlobalVars_, and the report count is mirrored into the
// world, where the queries read it. Losing reports are flagged rather than deleted, so the
// settling loops can append new ones while they walk the table.
static_assert(COL_Cul_MaxReports * sizeof(COL_tdst_Report_) <= WOR_Cul_ReportBufferSize,
              "the world's report buffer holds the whole table");

namespace col_detail {

// The identity flag is tested as well as the pointer, so an object without the extended part gives
// null. Instance and Map build on this, and their callers rely on null meaning "takes no part".
COL_tdst_Base_* Base(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 || o->pst_Extended == nullptr)
    return nullptr;
  return o->pst_Extended->pst_Col;
}
COL_tdst_Instance_* Instance(const OBJ_tdst_GameObject_* o) {
  COL_tdst_Base_* b = Base(o);
  return b != nullptr ? b->pst_Instance : nullptr;
}
COL_tdst_ColMap_* Map(const OBJ_tdst_GameObject_* o) {
  COL_tdst_Base_* b = Base(o);
  return b != nullptr ? b->pst_ColMap : nullptr;
}
// Null for a null object, for one without the Dyna flag, or for one with no base part; callers
// pass a report's pst_B here without checking it first.
DYN_tdst_Dyna_* Dyna(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 || o->pst_Base == nullptr) return nullptr;
  return o->pst_Base->pst_Dyna;
}
// A null object or one without dynamics counts as inactive, which the report phases treat as fixed
// scenery.
bool DynActive(const OBJ_tdst_GameObject_* o) {
  const DYN_tdst_Dyna_* d = Dyna(o);
  return d != nullptr && (d->ul_DynFlags & DYN_C_On) != 0;
}
MATH_tdst_Vector_ Speed(const DYN_tdst_Dyna_* d) {
  MATH_tdst_Vector_ v;
  MATH_ScaleVector(&v, &d->st_P, d->f_InvMass);
  return v;
}
void AnimFollow(OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& move) {
  const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
  if (h != nullptr && h->pfn_UpdateFlashAfterMagicBoxTranslation != nullptr)
    h->pfn_UpdateFlashAfterMagicBoxTranslation(o, &move, 3);
}
// Moves the world matrix and tells the animation hook by how much. The object must have a global
// matrix, and one inside a hierarchy needs its local matrix brought up to date too, which this
// does not do; COL_ComputeReports handles those separately.
void Translate(OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& move) {
  MATH_AddEqualVector(&o->pst_GlobalMatrix->T, &move);
  AnimFollow(o, move);
}
// Null when no hook is installed, or the world is missing or has no view; the comparisons with a
// report's actor then simply fail.
OBJ_tdst_GameObject_* FirstViewObject() {
  const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
  WOR_tdst_World_* w = h != nullptr && h->pfnp_CurrentWorld != nullptr ? h->pfnp_CurrentWorld() : nullptr;
  if (w == nullptr || w->dst_View == nullptr || w->ul_NbViews == 0) return nullptr;
  return w->dst_View[0].pst_Father;
}
bool InHierarchy(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0; }
// True when extra flag 0x10 is set. Such an object hands its contacts over to the dynamic object
// it touches without the priority and momentum comparison in COL_b_SlowActorVsFastActor.
bool PushesDynamics(const OBJ_tdst_GameObject_* o) {
  return o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && o->pst_Extended != nullptr &&
         (o->pst_Extended->uw_ExtraFlags & 0x10) != 0;
}

}  // namespace col_detail

namespace {

using namespace col_detail;

host::HookTable<COL_tdst_EngineHooks_> s_EngineHooksTable("collision step");

// The neighbour slot of an edge contact: the edges (0, 1), (2, 0), (1, 2) in aw_Neighbour order.
int EdgeSlotFirst(uint32_t flags) {
  // Differs from EdgeSlotLast only when several edge bits are set, as at a corner: with Edge01 and
  // Edge12 this gives slot 0 and the other gives slot 2. Without an edge bit both give -1, which
  // Neighbour turns into null.
  if (flags & COL_C_Report_Edge01) return 0;
  if (flags & COL_C_Report_Edge20) return 1;
  if (flags & COL_C_Report_Edge12) return 2;
  return -1;
}
int EdgeSlotLast(uint32_t flags) {
  if (flags & COL_C_Report_Edge12) return 2;
  if (flags & COL_C_Report_Edge20) return 1;
  if (flags & COL_C_Report_Edge01) return 0;
  return -1;
}

// The face normal of the neighbour across the edge, null when there is none.
const MATH_tdst_Vector_* Neighbour(const COL_tdst_GlobalVars_* c, int slot) {
  if (slot < 0 || c->pst_BTriangle == nullptr || c->pst_BCob == nullptr || c->pst_BCob->p_Data == nullptr)
    return nullptr;
  // A negative index means no neighbour. The index is also checked against the face count before
  // it is used to read the normals.
  const int16_t n = c->pst_BTriangle->aw_Neighbour[slot];
  const auto* mesh = static_cast<const COL_tdst_IndexedTriangles_*>(c->pst_BCob->p_Data);
  if (n < 0 || mesh->dst_FaceNormal == nullptr || static_cast<uint32_t>(n) >= mesh->ul_NbFaces)
    return nullptr;
  return &mesh->dst_FaceNormal[n];
}

// Two different records count as the same material when their flags are equal; null matches only
// null.
bool SameMaterial(const COL_tdst_GameMatRecord_* a, const COL_tdst_GameMatRecord_* b) {
  return a == b || (a != nullptr && b != nullptr && a->ul_Flags == b->ul_Flags);
}

}  // namespace

void COL_SetEngineHooks(const COL_tdst_EngineHooks_* hooks) { s_EngineHooksTable.Install(hooks); }
const COL_tdst_EngineHooks_* COL_pst_GetEngineHooks() { return s_EngineHooksTable.Get(); }

COL_tdst_Report_* COL_pst_GetReports(WOR_tdst_World_* world) {
  return world != nullptr ? static_cast<COL_tdst_Report_*>(world->st_Collision.p_ReportBuffer) : nullptr;
}

COL_tdst_Instance_* COL_pst_GetInstance(OBJ_tdst_GameObject_* object, int32_t check) {
  // With check zero the chain is followed blindly, so the caller must already know that the object
  // has its extended part and collision base.
  if (check != 0) return Instance(object);
  return object->pst_Extended->pst_Col->pst_Instance;
}

bool IsValidEdge(const COL_tdst_GlobalVars_* c, const MATH_tdst_Vector_* v, uint32_t flags) {
  // An edge is real when the face beyond it bends away: a cosine above 0.99, about 8 degrees or
  // less, means both faces form one nearly flat surface and the edge is just a seam. A contact off
  // the edges, or on an edge without a neighbour, is valid.
  const int slot = EdgeSlotFirst(flags);
  if (slot < 0) return true;
  const MATH_tdst_Vector_* n = Neighbour(c, slot);
  return n == nullptr || MATH_f_DotProduct(v, n) <= 0.99f;
}

bool COL_GMat_Skip(const COL_tdst_GameMatRecord_* m, const COL_tdst_GlobalVars_* c) {
  // A missing zone reads as no zone flags. Material flag 0x2000 skips the contact whatever the
  // zone, while 0x200000 does so unless the zone has 0x10. A zone with 0x80 also skips collision
  // objects flagged 0x10, even when there is no material.
  const uint8_t zone = c->pst_AZone != nullptr ? c->pst_AZone->uc_Flags : 0;
  if (m != nullptr && (m->ul_Flags & 0x200000u) != 0 && (zone & 0x10) == 0) return true;
  if ((zone & 0x80) != 0 && c->pst_BCob != nullptr && (c->pst_BCob->uc_Flags & 0x10) != 0) return true;
  return m != nullptr && (m->ul_Flags & 0x2000u) != 0;
}

// Takes the contact in B's space and gives point, normal and correction in world space. Returns 0
// only for a contact on a flat seam that is too steep for ground, and then leaves the outputs
// untouched. In other cases it returns 1, even when the correction is null, so test the flags
// rather than the result to learn whether the actor is pushed.
int32_t COL_ComputeReport(const MATH_tdst_Vector_* point, const MATH_tdst_Vector_* normal,
                          MATH_tdst_Vector_* outPoint, MATH_tdst_Vector_* outNormal,
                          MATH_tdst_Vector_* outCorrection, uint32_t* flags, COL_tdst_GlobalVars_* c,
                          const MATH_tdst_Vector_* faceNormal) {
  if (faceNormal != nullptr && !IsValidEdge(c, faceNormal, *flags) && faceNormal->z < c->f_GroundCos)
    return 0;
  MATH_TransformVectorNoScale(outNormal, c->pst_BMatrix, normal);
  MATH_TransformVertexNoScale(outPoint, c->pst_BMatrix, point);
  // With the cosine limit at 0.7, a world normal z of 0.8 is ground, -0.8 is a ceiling and 0.3 a
  // wall. A contact flagged Cylinder is never ground: facing up, it falls through to wall.
  const bool ground = outNormal->z >= c->f_GroundCos && (*flags & COL_C_Report_Cylinder) == 0;
  const bool ceiling = !ground && outNormal->z < -c->f_GroundCos;
  *flags |= ground ? COL_C_Report_Ground : ceiling ? COL_C_Report_Ceiling : COL_C_Report_Wall;
  const MATH_tdst_Vector_ null = {0.0f, 0.0f, 0.0f};
  if (ground && c->pst_AZone != nullptr && (c->pst_AZone->uc_Flags & 0x08) != 0) {
    *flags |= COL_C_Report_Rejected | COL_C_Report_Dropped;
    *outCorrection = null;
    return 1;
  }
  // A material bit shared with the actor's mask means the actor ignores this surface. The contact
  // is still reported, with a null correction, so that queries can find it.
  const COL_tdst_GameMatRecord_* gm = COL_pst_GMat_Get(c->pst_BCob, c->pst_BElement);
  if (gm != nullptr && c->pst_AInstance != nullptr &&
      ((gm->ul_Flags & 0xFFFFu) & c->pst_AInstance->uw_MaterialMask) != 0) {
    *flags |= COL_C_Report_Rejected | COL_C_Report_Dropped;
    *outCorrection = null;
    return 1;
  }
  const MATH_tdst_Vector_& center = c->st_ZoneCenter;
  const float R = c->f_ZoneRadius;
  MATH_tdst_Vector_ cp, pc;
  MATH_SubVector(&cp, &center, point);
  MATH_SubVector(&pc, point, &center);
  // The zone's centre and the contact point are both in B's space here. A negative product means
  // that the centre has already passed through the face, and the distance to the centre alone can
  // no longer tell the depth.
  const bool behind = MATH_f_DotProduct(&cp, normal) < 0.0f;
  MATH_tdst_Vector_ d;
  if (ground) {
    static const MATH_tdst_Vector_ kUp = {0.0f, 0.0f, 1.0f};
    // Ground pushes straight up in world space, not along the normal, so that standing on a slope
    // does not shove the actor sideways. The up vector is brought into B's space because the depth
    // is worked out there.
    MATH_TransformVector(&d, &c->st_BInvMatrix, &kUp);
    // A degenerate inverse gives no direction: the contact gets no correction rather than a NaN.
    if (MATH_f_SqrNormVector(&d) > 0.0f) MATH_NormalizeEqualVector(&d);
  } else {
    d = *normal;
    // Elements with flag 0x40 push walls horizontally and ceilings vertically only. A normal with
    // nothing left after that stays null and leads to no correction.
    if (c->pst_BElement != nullptr && (c->pst_BElement->uw_ElementFlags & 0x40) != 0) {
      if (ceiling)
        d.x = d.y = 0.0f;
      else
        d.z = 0.0f;
      if (MATH_f_SqrNormVector(&d) > 0.0f) MATH_NormalizeEqualVector(&d);
    }
  }
  const float nd = MATH_f_DotProduct(normal, &d);
  float depth;
  if (behind) {
    depth = 0.0f;
    if (!MATH_b_NulVector(&pc) && nd > 0.0001f) {
      // The centre has to come back to the face and then a radius beyond it. With the push along
      // the normal, a centre 0.2 behind the face and a radius of 0.5 give 0.7.
      depth = MATH_f_DotProduct(normal, &pc) / nd + R * nd;
      if (depth < 0.0f) depth = 0.0f;
    }
  } else {
    // In front of the face the depth is how far the sphere overlaps the point: radius 0.5 with the
    // centre 0.3 away gives 0.2 when the push follows the normal. A centre farther than the radius
    // gives a negative depth, caught by the next test.
    depth = (R - MATH_f_NormVector(&cp)) * (1e-7f + MATH_f_DotProduct(&d, normal));
  }
  // Written as a negated comparison so that a NaN depth also ends here. Overlaps below 0.001 are
  // reported as touching but move nothing.
  if (!(depth >= 0.001f)) {
    *flags |= COL_C_Report_NoCorrection;
    *outCorrection = null;
    return 1;
  }
  depth += 1e-5f;
  MATH_tdst_Vector_ corr;
  MATH_ScaleVector(&corr, &d, depth);
  if (ground) {
    if (c->pst_AInstance != nullptr) c->pst_AInstance->uw_Flags |= COL_C_Instance_GroundCorrected;
    // A neighbouring face that bends by more than about 18 degrees may be met once the actor has
    // been lifted, so the actor is queued for another pass.
    const MATH_tdst_Vector_* n = Neighbour(c, EdgeSlotLast(*flags));
    if (n != nullptr && MATH_f_DotProduct(n, normal) < 0.95f) COL_NeedRecomputation(c, c->pst_A, 0x20);
  }
  MATH_TransformVectorNoScale(outCorrection, c->pst_BMatrix, &corr);
  return 1;
}

void COL_ReportCollision(const MATH_tdst_Vector_* point, const MATH_tdst_Vector_* normal,
                         const MATH_tdst_Vector_* correction, float time, uint32_t flags, uint32_t triangle,
                         uint32_t element, COL_tdst_GlobalVars_* c, COL_tdst_GameMatRecord_* material) {
  COL_tdst_Report_* table = COL_pst_GetReports(c->pst_World);
  if (table == nullptr) return;
  // A full table drops the contact and only counts it. Callers that need to know whether a report
  // was made compare ul_NbReports before and after, as CaughtBetweenWalls does.
  if (c->ul_NbReports >= COL_Cul_MaxReports) {
    ++c->ul_NbLostReports;
    return;
  }
  COL_tdst_Report_& r = table[c->ul_NbReports];
  r.pst_A = c->pst_A;
  r.pst_B = c->pst_B;
  r.st_Point = *point;
  r.st_Correction = *correction;
  r.st_Normal = *normal;
  r.ul_Flags = flags;
  r.ul_Triangle = triangle;
  r.ul_Element = element;
  r.f_Time = time;
  r.pst_AZone = c->pst_AZone;
  // A material given by the caller wins. Otherwise it comes from the collision object, and the
  // element is passed along only when one of the low five flag bits is set.
  if (material == nullptr && c->pst_BCob != nullptr)
    material = COL_pst_GMat_Get(c->pst_BCob, (flags & 0x1F) != 0 ? c->pst_BElement : nullptr);
  r.pst_GameMat = material;
  // A match keeps the report in the table but bars it from moving its actor: the later phases skip
  // reports with this flag.
  if (material != nullptr && c->pst_AInstance != nullptr &&
      ((material->ul_Flags & 0xFFFFu) & c->pst_AInstance->uw_MaterialMask) != 0)
    r.ul_Flags |= COL_C_Report_MaterialMatch;
  constexpr uint32_t kWallNow = COL_C_Report_Intersect | COL_C_Report_Wall;
  if ((r.ul_Flags & kWallNow) == kWallNow) {
    // During a recomputation, reports from earlier passes belong to positions the actor has since
    // left, so only those of the current pass are compared.
    const uint32_t first = c->b_Recomputing ? c->ul_PassFirstReport : 0;
    for (uint32_t i = first; i < c->ul_NbReports; ++i) {
      COL_tdst_Report_& o = table[i];
      if (o.pst_A != r.pst_A || (o.ul_Flags & kWallNow) != kWallNow || !SameMaterial(o.pst_GameMat, material))
        continue;
      // Walls whose normals agree to within about 11 degrees would push the same actor twice the
      // same way, so one of them is dropped. A new push of 0.02 loses to an earlier 0.05, and when
      // both are equal the earlier one goes. The search stops at the first match.
      if (MATH_f_DotProduct(&o.st_Normal, &r.st_Normal) <= 0.98f) continue;
      if (MATH_f_SqrNormVector(&r.st_Correction) < MATH_f_SqrNormVector(&o.st_Correction))
        r.ul_Flags |= COL_C_Report_Dropped;
      else
        o.ul_Flags |= COL_C_Report_Dropped;
      break;
    }
  }
  // The new report is counted only now, so the loop above never compares it with itself. The
  // world's copy must follow every change, because COL_ComputeReports and the queries read that
  // one.
  ++c->ul_NbReports;
  c->pst_World->st_Collision.ul_NbReports = c->ul_NbReports;
}

void COL_NeedRecomputation(COL_tdst_GlobalVars_* c, OBJ_tdst_GameObject_* object, uint32_t reason) {
  // Once the queue is full the call does nothing, and the reason bits are not set either. An actor
  // is queued once, but while there is room each call adds its reason to the instance flags.
  if (object == nullptr || c->uc_NbRecompute >= COL_Cul_MaxRecompute) return;
  COL_tdst_Instance_* instance = Instance(object);
  bool queued = false;
  for (uint32_t i = 0; i < c->uc_NbRecompute && !queued; ++i) queued = c->apst_Recompute[i] == object;
  if (!queued) c->apst_Recompute[c->uc_NbRecompute++] = object;
  if (instance != nullptr) instance->uw_Flags |= static_cast<uint16_t>(reason & 0xFFFFu);
}

bool COL_Report_bIsRejected(const OBJ_tdst_GameObject_* object, const COL_tdst_Report_* r, uint32_t required,
                            uint32_t forbidden) {
  // The object may be on either side of the contact. All required bits must be present and no
  // forbidden one.
  if (r->pst_A != object && r->pst_B != object) return true;
  return (r->ul_Flags & forbidden) != 0 || (r->ul_Flags & required) != required;
}

bool COL_Report_CollideType(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world, uint32_t type) {
  // Bit 0x10000 asks about the instance rather than the table, and its answer is returned whatever
  // other bits are set.
  if ((type & 0x10000u) != 0) {
    const COL_tdst_Instance_* instance = Instance(object);
    return instance != nullptr && (instance->uw_Flags & COL_C_Instance_PutBack) != 0;
  }
  const COL_tdst_Report_* table = COL_pst_GetReports(world);
  if (table == nullptr) return false;
  // The bits in 0x80063800 exclude a report unless the caller names them, and naming one only
  // lifts the ban without requiring it. Type 0x800, for example, gives required 0 and forbidden
  // 0x80063000. The other bits kept by the mask must all be present in the report.
  const uint32_t required = type & 0x3FF9C7FFu, forbidden = 0x80063800u & ~type;
  const uint32_t count = world->st_Collision.ul_NbReports < COL_Cul_MaxReports
                             ? world->st_Collision.ul_NbReports
                             : COL_Cul_MaxReports;
  for (uint32_t i = 0; i < count; ++i)
    if (!COL_Report_bIsRejected(object, &table[i], required, forbidden)) return true;
  return false;
}

void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (object == nullptr || world == nullptr) return;
  if ((object->ul_IdentityFlags & (OBJ_IdFlag_ColMap | OBJ_IdFlag_ColInstance1)) == 0) return;
  COL_tdst_Report_* table = COL_pst_GetReports(world);
  if (table == nullptr) return;
  uint32_t& count = world->st_Collision.ul_NbReports;
  if (count > COL_Cul_MaxReports) count = COL_Cul_MaxReports;
  // Removal moves the last report into the gap, so the order of the table is not kept. The index
  // stays put after a removal because the moved report has to be tested too: with five reports and
  // a match at 1, report 4 lands in slot 1 and is checked next.
  for (uint32_t i = 0; i < count;) {
    if (table[i].pst_A == object || table[i].pst_B == object) {
      table[i] = table[--count];
      continue;
    }
    ++i;
  }
}

// ---- Post-processing of the reports of a pass ---------------------------------------------------------

namespace {

// Reports with any of these bits are passed over by the ground and wall phases and by the final
// moves.
constexpr uint32_t kStickBits = 0xF0000;
constexpr uint32_t kUnlive =
    COL_C_Report_Rejected | COL_C_Report_Dropped | COL_C_Report_MaterialMatch | COL_C_Report_NoCorrection;
constexpr uint32_t kWallOrCeiling = COL_C_Report_Wall | COL_C_Report_Ceiling;

bool Live(const COL_tdst_Report_& r) { return (r.ul_Flags & kUnlive) == 0; }
// A live wall or ceiling for the wall phases.
bool LiveNotGround(const COL_tdst_Report_& r) {
  // Unlike Live, this does not test NoCorrection, so a wall that is merely touched still takes
  // part in the wall phase and can mark its actor as in contact.
  return (r.ul_Flags & (COL_C_Report_Rejected | kStickBits | COL_C_Report_Dropped |
                        COL_C_Report_MaterialMatch | COL_C_Report_Ground)) == 0;
}

bool AnimatedGAO(OBJ_tdst_GameObject_* o) {
  const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
  return o != nullptr && h != nullptr && h->pfnb_IsUsingModifier != nullptr &&
         h->pfnb_IsUsingModifier(o, COL_Cul_ModifierAnimatedGAO) != 0;
}

const INT_tdst_Sphere_* SphereOf(const COL_tdst_ZDx_* zone) {
  // Null for a missing zone or one of another shape. Inverted reports carry no zone, so callers
  // must allow for null.
  return zone != nullptr && zone->uc_Type == COL_C_Zone_Sphere
             ? static_cast<const INT_tdst_Sphere_*>(zone->p_Shape)
             : nullptr;
}

// The actor's move over the frame: its position minus its start position.
MATH_tdst_Vector_ MoveOf(const OBJ_tdst_GameObject_* o) {
  MATH_tdst_Vector_ m = {0.0f, 0.0f, 0.0f};
  const COL_tdst_Instance_* instance = Instance(o);
  // Without a start matrix the move is zero, which LeavingFixed takes as not leaving.
  if (instance != nullptr && instance->pst_StartMatrix != nullptr && o->pst_GlobalMatrix != nullptr)
    MATH_SubVector(&m, &o->pst_GlobalMatrix->T, &instance->pst_StartMatrix->T);
  return m;
}

// An actor that already moved away from a fixed surface this frame needs no push. Along the normal
// (0, 0, 1), a move of (0, 0, 0.2) exceeds 0.05 and rejects the report, while (0, 0, 0.03) does
// not. An active dynamic object is exempt, as it may be following the actor.
bool LeavingFixed(COL_tdst_Report_& r, const MATH_tdst_Vector_& move) {
  if (DynActive(r.pst_B) || MATH_f_DotProduct(&move, &r.st_Normal) <= 0.05f) return false;
  r.ul_Flags |= COL_C_Report_Rejected | COL_C_Report_Dropped;
  r.st_Correction = {0.0f, 0.0f, 0.0f};
  return true;
}

bool GivesWay(COL_tdst_Report_& r, COL_tdst_GlobalVars_* c) {
  OBJ_tdst_GameObject_* a = r.pst_A;
  OBJ_tdst_GameObject_* b = r.pst_B;
  if (b == nullptr) return false;
  const bool bDyna = (b->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0;
  const bool aDyna = (a->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0;
  // Only a dynamic object can take over the push, and the actor must be dynamic itself or be
  // flagged to push dynamics. On true the report has been dropped and its inverse added for b, so
  // the caller must leave r alone.
  if (!((PushesDynamics(a) && bDyna) || (aDyna && bDyna))) return false;
  if (!COL_b_SlowActorVsFastActor(&r, c)) return false;
  COL_NeedRecomputation(c, b, 0x100);
  return true;
}

// The wall-edge rule of a ground report r: true when r was rejected.
bool WallEdges(COL_tdst_Report_* table, uint32_t i, uint32_t first, COL_tdst_GlobalVars_* c,
               const MATH_tdst_Vector_& move) {
  // Relies on the caller having found a sphere zone for this report, since the zone and its radius
  // are read without a check.
  COL_tdst_Report_& r = table[i];
  const INT_tdst_Sphere_* sphere = SphereOf(r.pst_AZone);
  MATH_tdst_Vector_ dir = {0.0f, 0.0f, 0.0f};
  if (!MATH_b_NulVector(&move)) MATH_NormalizeVector(&dir, &move);
  for (uint32_t j = first; j < c->ul_NbReports; ++j) {
    if (j == i) continue;
    COL_tdst_Report_& s = table[j];
    if ((s.ul_Flags & COL_C_Report_Wall) == 0 ||
        (s.ul_Flags & (COL_C_Report_Rejected | COL_C_Report_Dropped | COL_C_Report_MaterialMatch)))
      continue;
    if (s.pst_AZone == nullptr || s.pst_AZone->p_Shape != r.pst_AZone->p_Shape) continue;
    if ((s.ul_Flags & COL_C_Report_Edges) == 0 || (r.ul_Flags & COL_C_Report_Edges) == 0 ||
        s.pst_B != r.pst_B)
      continue;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &s.st_Point, &r.st_Point);
    const float cosine = MATH_f_DotProduct(&s.st_Normal, &r.st_Normal);
    // The two edge contacts must lie less than 0.1 apart and their normals between 60 and 120
    // degrees from each other, as where a floor's rim meets the side of the same object.
    if (MATH_f_SqrNormVector(&d) >= 0.01f || !(cosine > -0.5f && cosine < 0.5f)) continue;
    bool rejected = false;
    COL_tdst_Report_* k;
    // Heading into the wall, within 60 degrees of its inward direction, keeps the ground and drops
    // the wall. Otherwise the ground gives way. A null move leaves dir null, so the ground gives
    // way then as well.
    if (MATH_f_DotProduct(&s.st_Normal, &dir) <= -0.5f) {
      s.ul_Flags |= COL_C_Report_Dropped;
      k = &r;
    } else {
      r.ul_Flags |= COL_C_Report_Rejected | COL_C_Report_Dropped;
      k = &s;
      rejected = true;
    }
    const float R = sphere->f_Radius;
    MATH_tdst_Vector_ centre, q;
    MATH_TransformVertex(&centre, r.pst_A->pst_GlobalMatrix, &sphere->st_Center);
    MATH_AddEqualVector(&centre, &k->st_Correction);
    MATH_AddScaleVector(&q, &k->st_Point, &k->st_Normal, R);
    MATH_SubEqualVector(&q, &centre);
    const float depth = R - MATH_f_DotProduct(&q, &k->st_Normal);
    // A null correction has no direction to keep.
    if (depth > 0.0f && !MATH_b_NulVector(&k->st_Correction))
      MATH_SetNormVector(&k->st_Correction, &k->st_Correction, depth);
    if (rejected) return true;
  }
  return false;
}

// Caught between two facing walls: one synthetic report pushes the actor back along its move. True when
// it was made (the pre-computation then ends).
bool CaughtBetweenWalls(COL_tdst_Report_* table, uint32_t first, COL_tdst_GlobalVars_* c) {
  for (uint32_t i = first; i < c->ul_NbReports; ++i) {
    if (!LiveNotGround(table[i])) continue;
    for (uint32_t j = i + 1; j < c->ul_NbReports; ++j) {
      const COL_tdst_Report_& r = table[i];
      const COL_tdst_Report_ s = table[j];
      if (!LiveNotGround(s) || s.pst_AZone != r.pst_AZone || s.pst_A != r.pst_A) continue;
      if (MATH_f_DotProduct(&r.st_Normal, &s.st_Normal) >= -C_f_WallsAngle) continue;
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &s.st_Point, &r.st_Point);
      // The second contact must lie in front of the first wall. Opposite normals with the second
      // point behind the first are the two sides of one thin wall, not a gap around the actor.
      if (MATH_f_DotProduct(&d, &r.st_Normal) < 0.0f) continue;
      if (s.pst_B == r.pst_B && MATH_f_SqrNormVector(&d) < 1e-7f) continue;
      if (COL_uc_GetCobType(r.pst_B, 0) == COL_C_Zone_Cylinder ||
          COL_uc_GetCobType(s.pst_B, 0) == COL_C_Zone_Cylinder)
        continue;
      const INT_tdst_Sphere_* sphere = SphereOf(s.pst_AZone);
      const COL_tdst_Instance_* instance = Instance(s.pst_A);
      if (sphere == nullptr || instance == nullptr || instance->pst_StartMatrix == nullptr) continue;
      MATH_tdst_Vector_ c1, c0, b;
      MATH_TransformVertex(&c1, s.pst_A->pst_GlobalMatrix, &sphere->st_Center);
      MATH_TransformVertex(&c0, instance->pst_StartMatrix, &sphere->st_Center);
      // Points from the sphere's present centre back to where it started the frame. Without a
      // noticeable move there is no way back to follow, and the pair is left to the wall phase.
      MATH_SubVector(&b, &c0, &c1);
      if (MATH_f_SqrNormVector(&b) < 0.0001f) continue;
      MATH_NormalizeEqualVector(&b);
      MATH_SubVector(&d, &s.st_Point, &c1);
      // The push that brings the sphere's leading side level with the contact. Moving from x 0 to
      // x 1 with radius 0.5 and a contact at x 1.2, b is (-1, 0, 0) and k is -0.2 + 0.5 = 0.3,
      // which puts the centre at 0.7 and its front at 1.2.
      const float k = MATH_f_DotProduct(&d, &b) + sphere->f_Radius;
      if (k < 0.0f) continue;

      // The zone and instance are set after this call because COL_ReportCollision reads them from
      // c: the one is stored in the report, the other gives the material mask.
      COL_InitGlobalVars(s.pst_A, s.pst_B);
      c->pst_AZone = s.pst_AZone;
      c->pst_AInstance = Instance(s.pst_A);
      MATH_tdst_Vector_ corr;
      MATH_ScaleVector(&corr, &b, k);
      const uint32_t made = c->ul_NbReports;
      COL_ReportCollision(&s.st_Point, &b, &corr, s.f_Time, s.ul_Flags, s.ul_Triangle, s.ul_Element, c,
                          s.pst_GameMat);
      // COL_ReportCollision may have dropped the new report as a duplicate of one of the walls it
      // replaces. The count is compared first because a full table makes no report.
      if (c->ul_NbReports > made) table[made].ul_Flags &= ~COL_C_Report_Dropped;

      if (DynActive(s.pst_A)) {
        DYN_tdst_Dyna_* dyna = Dyna(s.pst_A);
        const MATH_tdst_Vector_ v = Speed(dyna);
        // Three quarters of the speed is kept. Since st_P is a momentum, the speed is divided by
        // the inverse mass again: speed 4 with f_InvMass 0.5 becomes 3 and is stored as length 6.
        // A zero inverse mass must not reach that division.
        const float slow = 0.75f * MATH_f_NormVector(&v);
        if (slow > 0.0001f && dyna->f_InvMass != 0.0f) {
          MATH_tdst_Vector_ u = {0, 0, 0}, w = {0, 0, 0};
          MATH_NormalizeVector(&u, &v);
          MATH_AddScaleVector(&w, &u, &b, MATH_f_DotProduct(&b, &u));
          if (!MATH_b_NulVector(&w)) {
            MATH_NormalizeEqualVector(&w);
            MATH_ScaleVector(&dyna->st_P, &w, slow / dyna->f_InvMass);
          }
        }
      }
      // The remaining live walls and ceilings are dropped so that their corrections are not added
      // on top of the synthetic push.
      for (uint32_t t = first; t < c->ul_NbReports; ++t)
        if (t != made && LiveNotGround(table[t])) table[t].ul_Flags |= COL_C_Report_Dropped;
      COL_NeedRecomputation(c, s.pst_A, 0x40);
      return true;
    }
  }
  return false;
}

}  // namespace

// Turns the report round so that b is pushed instead of a, and returns true when it did. The
// original is then dropped and an inverted copy stands at the end of the table, so loops over the
// table must read the count afresh. On false nothing was inverted.
bool COL_b_SlowActorVsFastActor(COL_tdst_Report_* r, COL_tdst_GlobalVars_* c) {
  OBJ_tdst_GameObject_* a = r->pst_A;
  OBJ_tdst_GameObject_* b = r->pst_B;
  const DYN_tdst_Dyna_* da = Dyna(a);
  const DYN_tdst_Dyna_* db = Dyna(b);
  const COL_tdst_Instance_* ia = Instance(a);
  if (da != nullptr && db != nullptr && (da->ul_DynFlags & DYN_C_TwoBodies) != 0 &&
      (db->ul_DynFlags & DYN_C_TwoBodies) != 0) {
    // Between two bodies with the TwoBodies flag only walls and ceilings are handed over, and not
    // by an actor that already carries reason 0x100. GivesWay sets that bit on the receiver, which
    // keeps the push from being handed straight back.
    if ((r->ul_Flags & kWallOrCeiling) == 0 || ia == nullptr || (ia->uw_Flags & 0x100) != 0) return false;
  } else if (!PushesDynamics(a)) {
    const COL_tdst_Instance_* ib = Instance(b);
    if (ib == nullptr || ia == nullptr || ib->uc_Priority > ia->uc_Priority || da == nullptr || db == nullptr)
      return false;
    // The actor with less horizontal momentum hands the push to the other: |1| + |0.5| = 1.5
    // against 2 inverts the report. Equal sums do not, and neither does a b of higher priority.
    if (!(std::fabs(da->st_P.x) + std::fabs(da->st_P.y) < std::fabs(db->st_P.x) + std::fabs(db->st_P.y)))
      return false;
  }
  COL_tdst_Report_* table = COL_pst_GetReports(c->pst_World);
  // Host: with the table full the report is not inverted and keeps pushing its actor (nothing is lost).
  if (table == nullptr) return false;
  if (c->ul_NbReports >= COL_Cul_MaxReports) {
    ++c->ul_NbLostReports;
    return false;
  }
  const uint32_t index = c->ul_NbReports;
  COL_tdst_Report_& n = table[index];
  n.pst_A = b;
  n.pst_B = a;
  n.st_Point = r->st_Point;
  MATH_NegVector(&n.st_Correction, &r->st_Correction);
  MATH_NegVector(&n.st_Normal, &r->st_Normal);
  n.ul_Flags = r->ul_Flags;
  n.ul_Triangle = r->ul_Triangle;
  n.ul_Element = r->ul_Element;
  // The inverted report has no zone of its own: the phases that read one pass it over.
  n.f_Time = r->f_Time;
  n.pst_AZone = nullptr;
  n.pst_GameMat = nullptr;
  const COL_tdst_ColMap_* map = Map(a);
  // The new report's B side is a, so its material comes from a's first collision object. Triangle
  // maps are left out, and their reports keep a null material.
  if (map != nullptr && map->uc_NbCob > 0 && map->dpst_Cob != nullptr && map->dpst_Cob[0] != nullptr &&
      map->dpst_Cob[0]->pst_GMat != nullptr && map->dpst_Cob[0]->uc_Type != COL_C_Zone_Triangles)
    n.pst_GameMat = COL_pst_GMat_Get(map->dpst_Cob[0], nullptr);
  ++c->ul_NbReports;
  c->pst_World->st_Collision.ul_NbReports = c->ul_NbReports;
  r->ul_Flags |= COL_C_Report_Dropped;
  const uint32_t first = c->b_Recomputing ? c->ul_PassFirstReport : 0;
  for (uint32_t i = first; i < index; ++i) {
    COL_tdst_Report_& o = table[i];
    if ((o.ul_Flags &
         (COL_C_Report_Rejected | kStickBits | COL_C_Report_Dropped | COL_C_Report_MaterialMatch)) != 0)
      continue;
    if (o.pst_A != b || o.pst_B != a) continue;
    // If b had already reported hitting a, both reports would push b. The one with the larger
    // correction stays, and on a tie the older one is dropped.
    if (MATH_f_SqrNormVector(&o.st_Correction) > MATH_f_SqrNormVector(&r->st_Correction))
      n.ul_Flags |= COL_C_Report_Dropped;
    else
      o.ul_Flags |= COL_C_Report_Dropped;
    break;
  }
  return true;
}

void COL_PreComputeReports(COL_tdst_GlobalVars_* c) {
  COL_tdst_Report_* table = COL_pst_GetReports(c->pst_World);
  if (table == nullptr) return;
  const bool recomputing = c->b_Recomputing != 0;
  // The first pass settles the whole table, a recomputation only what it added itself, since
  // earlier corrections have already been applied.
  const uint32_t first = recomputing ? c->ul_PassFirstReport : 0;
  bool wallsOnEdge = false;
  uint32_t grounds = 0;
  if (!recomputing) {
    for (uint32_t i = first; i < c->ul_NbReports; ++i) {
      const uint32_t f = table[i].ul_Flags;
      if ((f & (COL_C_Report_Rejected | COL_C_Report_Dropped | COL_C_Report_MaterialMatch)) != 0) continue;
      if ((f & COL_C_Report_Wall) != 0 && (f & COL_C_Report_Edges) != 0) wallsOnEdge = true;
      if ((f & COL_C_Report_Ground) != 0) ++grounds;
    }
  }
  OBJ_tdst_GameObject_* firstView = FirstViewObject();

  // Ground phase.
  for (uint32_t i = first; i < c->ul_NbReports; ++i) {
    // GivesWay can append a report for the other object during this loop. The bound is read again
    // on each turn, so that report is settled here too.
    COL_tdst_Report_& r = table[i];
    if (!Live(r) || (r.ul_Flags & kWallOrCeiling) != 0 || (r.ul_Flags & kStickBits) != 0) continue;
    OBJ_tdst_GameObject_* a = r.pst_A;
    COL_tdst_Instance_* instance = Instance(a);
    const MATH_tdst_Vector_ move = MoveOf(a);
    if (LeavingFixed(r, move)) continue;
    const INT_tdst_Sphere_* sphere = SphereOf(r.pst_AZone);
    // No contact made by this frame's move should need a longer push than the move plus the
    // radius. With a move of 0.1 and a radius of 0.5 the reach is 0.61, so a lift of 0.8 from
    // fixed, nearly level ground is dropped. Active dynamics and animated objects are exempt
    // because they may have moved themselves.
    const float reach = 0.01f + MATH_f_NormVector(&move) + (sphere != nullptr ? sphere->f_Radius : 0.0f);
    if (!DynActive(r.pst_B) && r.st_Normal.z > 0.9f && MATH_f_NormVector(&r.st_Correction) > reach &&
        !AnimatedGAO(r.pst_B)) {
      r.ul_Flags |= COL_C_Report_Dropped;
      r.st_Correction = {0.0f, 0.0f, 0.0f};
      continue;
    }
    if (GivesWay(r, c)) continue;
    if (a == firstView && instance != nullptr) instance->uw_Flags |= COL_C_Instance_Contact;
    if (wallsOnEdge && sphere != nullptr && !recomputing && grounds <= 2 &&
        WallEdges(table, i, first, c, move))
      continue;
    bool anyWall = false;
    for (uint32_t j = first; j < c->ul_NbReports; ++j) {
      COL_tdst_Report_& s = table[j];
      if (j == i || s.pst_A != a || (s.ul_Flags & kWallOrCeiling) == 0 || (s.ul_Flags & kStickBits) != 0)
        continue;
      // Ground takes precedence: the actor's walls and ceilings are dropped and it is queued, so
      // that they are looked for again from its corrected height.
      s.ul_Flags |= COL_C_Report_Dropped;
      anyWall = true;
    }
    if (anyWall) COL_NeedRecomputation(c, a, 0x10);
    // A report without the Intersect bit counts as swept, which is how the wall phase reads it
    // too. It is enough to have the actor recomputed further down.
    bool keep = (r.ul_Flags & COL_C_Report_Intersect) == 0;
    for (uint32_t j = i + 1; j < c->ul_NbReports; ++j) {
      COL_tdst_Report_& s = table[j];
      if (s.pst_A != a || (s.ul_Flags & (COL_C_Report_Wall | COL_C_Report_Dropped |
                                         COL_C_Report_MaterialMatch | COL_C_Report_Ceiling)) != 0)
        continue;
      // Host: a later ground that rises no more than r is dropped too (the console kept it, so two grounds
      // of one actor both moved it, by the sum of their corrections); the first of equals survives.
      if (!(s.st_Correction.z > r.st_Correction.z)) {
        if ((s.ul_Flags & kUnlive) == 0 && (s.ul_Flags & kStickBits) == 0) s.ul_Flags |= COL_C_Report_Dropped;
        continue;
      }
      const bool deep = !DynActive(s.pst_B) && MATH_f_NormVector(&s.st_Correction) > reach &&
                        r.st_Normal.z > 0.9f && !AnimatedGAO(r.pst_B);
      // The highest lift wins and is written into r, so each actor keeps one ground: r lifting
      // 0.02 and s lifting 0.05 leave r with 0.05. Point, zone, time and material stay those of r.
      // A lift judged too deep is not taken over, but its report is dropped all the same.
      if (!deep) {
        r.st_Correction = s.st_Correction;
        r.st_Normal = s.st_Normal;
        r.pst_B = s.pst_B;
        r.ul_Flags = s.ul_Flags;
        keep = (s.ul_Flags & COL_C_Report_Intersect) == 0;
      }
      s.ul_Flags |= COL_C_Report_Dropped;
    }
    if (instance != nullptr && (instance->uw_Flags & COL_C_Instance_Contact) != 0)
      COL_NeedRecomputation(c, a, 0x200);
    else if (keep)
      COL_NeedRecomputation(c, a, 0x80);
  }

  uint32_t walls = 0;
  for (uint32_t i = first; i < c->ul_NbReports; ++i)
    if (LiveNotGround(table[i])) ++walls;
  // When the synthetic push was made, the other walls are already dropped and the actor queued, so
  // the wall phase has nothing left to choose.
  if (walls > 1 && CaughtBetweenWalls(table, first, c)) return;

  // Wall phase.
  for (uint32_t i = first; i < c->ul_NbReports; ++i) {
    if (!LiveNotGround(table[i])) continue;
    OBJ_tdst_GameObject_* a = table[i].pst_A;
    if (LeavingFixed(table[i], MoveOf(a))) continue;
    // Set before GivesWay, so the actor counts as in contact even when the push goes to the other
    // object.
    if (COL_tdst_Instance_* instance = Instance(a)) instance->uw_Flags |= COL_C_Instance_Contact;
    if (GivesWay(table[i], c)) continue;
    for (uint32_t j = i + 1; j < c->ul_NbReports; ++j) {
      if (table[j].pst_A != a || !LiveNotGround(table[j])) continue;
      const COL_tdst_Report_& r = table[i];
      const COL_tdst_Report_& s = table[j];
      const bool rSwept = (r.ul_Flags & COL_C_Report_Intersect) == 0,
                 sSwept = (s.ul_Flags & COL_C_Report_Intersect) == 0;
      const float rc = MATH_f_SqrNormVector(&r.st_Correction), sc = MATH_f_SqrNormVector(&s.st_Correction);
      // A swept wall beats an intersecting one. Between two swept walls the larger correction
      // wins, between two intersecting ones the smaller: 0.04 against 0.01 keeps 0.01.
      const bool replace = rSwept ? (sSwept && sc > rc) : (sSwept || sc < rc);
      // Whole records are swapped so that slot i holds the best wall so far and the loser can be
      // dropped at j. The next turn then compares against the new winner.
      if (replace) std::swap(table[i], table[j]);
      table[j].ul_Flags |= COL_C_Report_Dropped;
    }
    COL_NeedRecomputation(c, a, 0x40);
  }
}

void COL_ComputeReports(COL_tdst_GlobalVars_* c) {
  COL_tdst_Report_* table = COL_pst_GetReports(c->pst_World);
  if (table == nullptr) return;
  const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
  // A pass that added no reports has nothing to settle or apply, but the final nudge below may
  // still be due.
  if (c->ul_NbReports != c->ul_PassFirstReport) {
    COL_PreComputeReports(c);
    const uint32_t first = c->b_Recomputing ? c->ul_PassFirstReport : 0;
    constexpr uint32_t kSkip =
        COL_C_Report_Rejected | kStickBits | COL_C_Report_Dropped | COL_C_Report_MaterialMatch;
    bool hierarchy = false;
    for (uint32_t i = first; i < c->pst_World->st_Collision.ul_NbReports; ++i) {
      const COL_tdst_Report_& r = table[i];
      if ((r.ul_Flags & kSkip) != 0) continue;
      OBJ_tdst_GameObject_* a = r.pst_A;
      // Objects in a hierarchy wait for the second loop, so that every free actor has been moved
      // before their local matrices are worked out again.
      if (InHierarchy(a)) {
        hierarchy = true;
        continue;
      }
      if (DYN_tdst_Dyna_* d = Dyna(a)) {
        if ((r.ul_Flags & COL_C_Report_Ground) != 0)
          d->ul_DynFlags |= DYN_C_HadGround;
        else if ((r.ul_Flags & kWallOrCeiling) != 0)
          d->ul_DynFlags |= DYN_C_HadWallOrForced;
      }
      Translate(a, r.st_Correction);
    }
    for (uint32_t i = first; hierarchy && i < c->pst_World->st_Collision.ul_NbReports; ++i) {
      const COL_tdst_Report_& r = table[i];
      if ((r.ul_Flags & kSkip) != 0 || !InHierarchy(r.pst_A)) continue;
      OBJ_tdst_GameObject_* a = r.pst_A;
      DYN_tdst_Dyna_* da = Dyna(a);
      DYN_tdst_Dyna_* db = Dyna(r.pst_B);
      if (da != nullptr && db != nullptr) {
        da->ul_DynFlags |= DYN_C_HadWallOrForced;
        db->ul_DynFlags |= DYN_C_HadWallOrForced;
      }
      if (da != nullptr && (r.ul_Flags & kWallOrCeiling) != 0) da->ul_DynFlags |= DYN_C_HadWallOrForced;
      OBJ_tdst_HierarchyLink_* link = a->pst_Base != nullptr ? a->pst_Base->pst_Hierarchy : nullptr;
      // The local position is kept from before the move because the animation hook is given the
      // change in local space, not the world correction. Without a hierarchy link that change is
      // zero.
      const MATH_tdst_Vector_ before =
          link != nullptr ? link->st_LocalMatrix.T : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
      MATH_AddEqualVector(&a->pst_GlobalMatrix->T, &r.st_Correction);
      // The correction went into the global matrix. This hook has to run before the difference is
      // taken, as the local matrix is what gets compared.
      if (h != nullptr && h->pfn_ComputeLocalWhenHie != nullptr) h->pfn_ComputeLocalWhenHie(a);
      MATH_tdst_Vector_ change = {0.0f, 0.0f, 0.0f};
      if (link != nullptr) MATH_SubVector(&change, &link->st_LocalMatrix.T, &before);
      AnimFollow(a, change);
    }
  }

  // While actors still wait for another pass their positions are not final, so the nudge is held
  // back unless this is the last loop.
  if (c->uc_NbRecompute != 0 && COL_gb_LastLoop == 0) return;
  constexpr uint32_t kNotPushed = COL_C_Report_Rejected | COL_C_Report_NoCorrection |
                                  COL_C_Report_MaterialMatch | COL_C_Report_Dropped | COL_C_Report_Ground |
                                  COL_C_Report_Swept;
  OBJ_tdst_GameObject_* firstView = FirstViewObject();
  // The nudge covers the whole table, not only the latest pass, because walls met in earlier
  // passes should be kept clear of as well.
  const uint32_t count = c->pst_World->st_Collision.ul_NbReports;
  for (uint32_t i = 0; i < count && i < COL_Cul_MaxReports; ++i) {
    const COL_tdst_Report_& r = table[i];
    if ((r.ul_Flags & kNotPushed) != 0 || r.pst_A == firstView) continue;
    const COL_tdst_Instance_* instance = Instance(r.pst_A);
    // Only instances with ul_FromFile set are nudged, and resting or put-back actors stay exactly
    // where they are.
    if (instance == nullptr || instance->ul_FromFile == 0 ||
        (instance->uw_Flags & (COL_C_Instance_Resting | COL_C_Instance_PutBack)) != 0)
      continue;
    MATH_tdst_Vector_ move;
    // A fixed 0.005 along the normal, on top of the correction, leaves a small gap to the wall. An
    // actor with several such reports gets one nudge for each.
    MATH_ScaleVector(&move, &r.st_Normal, 0.005f);
    OBJ_tdst_HierarchyLink_* link =
        InHierarchy(r.pst_A) && r.pst_A->pst_Base != nullptr ? r.pst_A->pst_Base->pst_Hierarchy : nullptr;
    // A linked actor is shifted through its local matrix and a free one through its global matrix.
    // Here the animation hook receives the same small move in both cases.
    MATH_AddEqualVector(link != nullptr ? &link->st_LocalMatrix.T : &r.pst_A->pst_GlobalMatrix->T, &move);
    AnimFollow(r.pst_A, move);
  }
}
