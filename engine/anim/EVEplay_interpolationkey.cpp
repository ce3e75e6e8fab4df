/*
 * Plays interpolation keys: blends the current key with the one after it and writes position,
 * scale and rotation into the matrix of the object or bone that the current track drives. Full
 * keys carry their own format and may hold several channels, while fast keys take theirs from the
 * track and hold one. Both paths pick the driven object, settle its father, evaluate at the time
 * in the current parameters, then write through shared helpers that apply the reference matrix.
 * All of them read the player's process-wide context, so track, object, owner, list and parameters
 * must be set before a key is played.
 */
#include "engine/anim/EVEplay_interpolationkey.h"

#include <cstddef>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"

namespace {

// These masks group the two storage forms of a channel, so a key of one form can blend into a next
// key of the other.
constexpr uint16_t kRotation = EVE_C_Key_Matrix | EVE_C_Key_Quaternion;
constexpr uint16_t kPosition = EVE_C_Key_Pos | EVE_C_Key_BezierPos;

// Seconds at 60 frames per second: 30 frames give 0.5. Zero frames give 0, so callers test
// uw_NumFrames before they divide by the result.
float Length(const EVE_tdst_Event_* e) { return static_cast<float>(e->uw_NumFrames) / 60.0f; }

bool WorldPass() {
  const EVE_tdst_PlayHooks_* h = EVE_GetPlayHooks();
  return h == nullptr || h->pb_EventTracksRunning == nullptr || *h->pb_EventTracksRunning != 0;
}

void ComputeLocalWhenHie(OBJ_tdst_GameObject_* o) {
  const EVE_tdst_PlayHooks_* h = EVE_GetPlayHooks();
  if (h != nullptr && h->pfn_ComputeLocalWhenHie != nullptr) h->pfn_ComputeLocalWhenHie(o);
}

// The base part is read for its hierarchy only when the identity flag says there is one; the other
// helpers rely on the null returned here for objects without a link.
OBJ_tdst_HierarchyLink_* Link(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

OBJ_tdst_GameObject_* Father(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_Father : nullptr;
}

// The father can be changed while keys play; the initial father is the one to go back to, and it
// also defines the limb chain for the solve.
OBJ_tdst_GameObject_* FatherInit(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_FatherInit : nullptr;
}

// pst_Visu is cast to the animation part, which is valid only under the Anim identity flag, so the
// flag is tested first.
ANI_st_GameObjectAnim_* AnimPart(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<ANI_st_GameObjectAnim_*>(o->pst_Base->pst_Visu);
}

// The object's global matrix as its hierarchy gives it.
MATH_tdst_Matrix_ GlobalOf(OBJ_tdst_GameObject_* o) {
  // Works on a copy, so the object's stored global matrix is left alone. Without a father or the
  // hook the stored matrix is the answer.
  MATH_tdst_Matrix_ g = *o->pst_GlobalMatrix;
  const EVE_tdst_PlayHooks_* h = EVE_GetPlayHooks();
  if (Father(o) != nullptr && h != nullptr && h->pfn_ComputeGlobalWithLocal != nullptr)
    h->pfn_ComputeGlobalWithLocal(o, &g, true);
  return g;
}

// The current object's own matrix: its local one in a hierarchy with a father, else its global one.
MATH_tdst_Matrix_* OwnMatrix(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr && l->pst_Father != nullptr ? &l->st_LocalMatrix : o->pst_GlobalMatrix;
}

// reference x inverse(the current object's own matrix): re-expresses a bone against the reference.
MATH_tdst_Matrix_ ReferenceChange() {
  // Needs a current object and a reference matrix; the write helpers test the latter before
  // calling. When the reference equals the object's own matrix the result is the identity and the
  // bone is not moved.
  MATH_tdst_Matrix_ inverse, out;
  MATH_InvertMatrixForScaledAnim(&inverse, OwnMatrix(EVE_gpst_CurrentGAO));
  MATH_MulMatrixMatrixForScaledAnim(&out, EVE_gpst_CurrentRefMatrix, &inverse);
  return out;
}

// Driven object of the current track: a bone of the current object's skeleton, or the object itself.
// Null when the key does nothing.
OBJ_tdst_GameObject_* Driven(bool* magicBox) {
  OBJ_tdst_GameObject_* current = EVE_gpst_CurrentGAO;
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  *magicBox = track->IsMagicBoxGizmo();
  ANI_st_GameObjectAnim_* part = AnimPart(current);
  // An object without an animation part is driven itself, whatever the gizmo number says.
  if (*magicBox || part == nullptr) return current;
  int32_t bone = track->GetGizmo();
  // Mirrored play drives the bone of the opposite side. The range test guards the mirror table,
  // and the mapped number is checked again below against the skeleton's own table.
  if (EVE_gb_PlayMirrored != 0 && part->pst_SkeletonInfo != nullptr && bone >= 0 &&
      bone < static_cast<int32_t>(ANI_C_MaxBones))
    bone = part->pst_SkeletonInfo->auc_MirrorBone[bone];
  if (part->pst_Skeleton == nullptr || part->pst_Skeleton->pst_AllObjects == nullptr || bone < 0)
    return nullptr;
  TAB_tdst_PFtable_* table = part->pst_Skeleton->pst_AllObjects;
  if (table->base == nullptr || bone >= table->next - table->base) return nullptr;
  void* p = table->base[bone].p;
  if (TAB_b_IsAHole(p)) return nullptr;
  auto* d = static_cast<OBJ_tdst_GameObject_*>(p);
  // Outside the world's event-track pass, a bone with the top status bit set is left alone; inside
  // the pass it is driven like the others.
  if (!WorldPass() && (d->ul_StatusAndControlFlags & 0x80000000u) != 0) return nullptr;
  return d;
}

// A shared key is read reflected.
void ReflectVector(MATH_tdst_Vector_* v, const EVE_tdst_Event_* e) {
  // Reflection across the plane x = 0: (2, 3, 4) becomes (-2, 3, 4). The quaternion version below
  // keeps x and w and negates y and z, which is the same reflection for a rotation.
  if ((e->w_Flags & EVE_C_EventFlag_Symetric) != 0) v->x = -v->x;
}
void ReflectQuaternion(MATH_tdst_Quaternion_* q, const EVE_tdst_Event_* e) {
  if ((e->w_Flags & EVE_C_EventFlag_Symetric) != 0) {
    q->y = -q->y;
    q->z = -q->z;
  }
}

// A key's vector value as played: reflected by its own flag, mirrored for mirrored play.
MATH_tdst_Vector_ PlayedVector(const MATH_tdst_Vector_* v, const EVE_tdst_Event_* e) {
  // The two steps can cancel: for gizmo -1 or 0 both negate x, so a reflected key in mirrored play
  // gives its stored vector.
  MATH_tdst_Vector_ out = *v;
  ReflectVector(&out, e);
  if (EVE_gb_PlayMirrored != 0) ApplyMirroringToVector(&out, &out);
  return out;
}

// The key's rotation as a quaternion (a matrix key converted), reflected by its own flag.
MATH_tdst_Quaternion_ KeyQuaternion(const EVE_tdst_Event_* e, const EVE_tdst_Track_* track) {
  // Mirrored play is deliberately not applied here: callers blend two of these and mirror the
  // result once.
  MATH_tdst_Quaternion_ q;
  if (const MATH_tdst_Matrix_* m = EVE_pst_Event_InterpolationKey_GetRotation(e, track))
    MATH_ConvertMatrixToQuaternion(&q, m);
  else
    EVE_Event_InterpolationKey_GetQuaternion(&q, e, track);
  ReflectQuaternion(&q, e);
  return q;
}

void ToBuffer(const MATH_tdst_Quaternion_& q) {
  // Does not check which track is playing; whoever sets the pointer decides whose rotation is
  // captured.
  if (EVE_gpst_CurrentAnimixMagicBoxRotation != nullptr) *EVE_gpst_CurrentAnimixMagicBoxRotation = q;
}

// Writes a position into the target matrix: the magic-box track through the mixer's buffer and the
// reference matrix, a bone against the reference when its father is the current object.
void WritePosition(MATH_tdst_Matrix_* m, MATH_tdst_Vector_ pos, bool magicBox, bool fatherIsCurrent,
                   bool useFlash) {
  if (magicBox) {
    // The buffer receives the position before the reference matrix is applied, so it holds the
    // key's own value while the target matrix gets the transformed one.
    if (EVE_gpst_CurrentAnimixMagicBoxTranslation != nullptr)
      *EVE_gpst_CurrentAnimixMagicBoxTranslation = pos;
    if (EVE_gpst_CurrentRefMatrix != nullptr && useFlash) {
      // The input is copied first because pos is also the output of the transform.
      const MATH_tdst_Vector_ p = pos;
      MATH_TransformVertex(&pos, EVE_gpst_CurrentRefMatrix, &p);
    }
  } else if (fatherIsCurrent && EVE_gpst_CurrentRefMatrix != nullptr) {
    const MATH_tdst_Matrix_ change = ReferenceChange();
    const MATH_tdst_Vector_ p = pos;
    MATH_TransformVertex(&pos, &change, &p);
  }
  MATH_SetTranslation(m, &pos);
}

// Writes a rotation into the target matrix's 3x3 part.
void WriteRotation(MATH_tdst_Matrix_* m, const MATH_tdst_Matrix_* r, bool magicBox, bool fatherIsCurrent,
                   bool useFlash) {
  // Three cases: the magic box is turned by the reference itself, a bone directly under the
  // current object by the reference change, and anything else takes the rotation unchanged.
  if (magicBox && EVE_gpst_CurrentRefMatrix != nullptr && useFlash) {
    MATH_Mul33MatrixMatrix(m, r, EVE_gpst_CurrentRefMatrix, true);
  } else if (!magicBox && fatherIsCurrent && EVE_gpst_CurrentRefMatrix != nullptr) {
    const MATH_tdst_Matrix_ change = ReferenceChange();
    MATH_Mul33MatrixMatrix(m, r, &change, true);
  } else {
    MATH_Copy33Matrix(m, r);
  }
  m->lType |= MATH_Ci_Rotation;
}

// The local matrix of `o` that puts it at the global matrix g, in its father's frame.
void SetLocalFromGlobal(OBJ_tdst_GameObject_* o, MATH_tdst_Matrix_* g, MATH_tdst_Matrix_* fatherGlobal) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  if (l == nullptr) return;
  MATH_tdst_Matrix_ inverse;
  MATH_InvertMatrixForScaledAnim(&inverse, fatherGlobal);
  // local = g x inverse(father), so that local x father gives g again. The father's matrix must be
  // the one that will be in force, not one from before the solve.
  MATH_MulMatrixMatrixForScaledAnim(&l->st_LocalMatrix, g, &inverse);
  MATH_Orthonormalize(&l->st_LocalMatrix);
}

// The limb of a detached bone D: its initial father K (the knee) and K's initial father P (the hip) are
// placed by the two-segment solve so that D is reached.
void SolveLimb(OBJ_tdst_GameObject_* d) {
  const EVE_tdst_PlayHooks_* h = EVE_GetPlayHooks();
  if (h == nullptr || h->pfn_LegLinkCompute == nullptr) return;
  OBJ_tdst_GameObject_* k = FatherInit(d);
  OBJ_tdst_GameObject_* p = k != nullptr ? FatherInit(k) : nullptr;
  // The solve needs two initial ancestors; a bone with fewer is left where its key put it.
  if (k == nullptr || p == nullptr) return;
  MATH_tdst_Matrix_ gp = GlobalOf(p), gk = GlobalOf(k), gd = GlobalOf(d);
  auto initialLength = [](OBJ_tdst_GameObject_* o) {
    // The segment length is the norm of the bone's initial translation, so (0, 3, 4) gives 5. The
    // initial matrix is stored directly after the global one when its flag is set; otherwise the
    // current matrix is used.
    const MATH_tdst_Matrix_* m =
        (o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? o->pst_GlobalMatrix + 1 : o->pst_GlobalMatrix;
    return MATH_f_NormVector(&m->T);
  };
  // The solver changes the three copies; the hierarchy sees the result only through the local
  // matrices written below.
  h->pfn_LegLinkCompute(&gp, &gk, &gd, initialLength(k), initialLength(d));
  // Works from the hip down, each local matrix taken against a matrix that is already solved.
  // Without a father the hip keeps its own matrix.
  if (OBJ_tdst_GameObject_* pf = Father(p)) {
    MATH_tdst_Matrix_ g = GlobalOf(pf);
    SetLocalFromGlobal(p, &gp, &g);
  }
  SetLocalFromGlobal(k, &gk, &gp);
  if (OBJ_tdst_GameObject_* df = Father(d)) {
    // If the bone hangs under the knee, the solved knee must be used. A detached bone hangs under
    // another object, whose global matrix is worked out instead.
    MATH_tdst_Matrix_ g = df == k ? gk : GlobalOf(df);
    SetLocalFromGlobal(d, &gd, &g);
  }
}

// The next key of a key: the next event, at the last event the first one of a looping track, else the key
// itself. *skip is set when the key must do nothing at all; null means no interpolation.
EVE_tdst_Event_* NextKey(EVE_tdst_Event_* event, const EVE_tdst_Track_* track, bool* skip) {
  *skip = false;
  // With 5 events, key 4 of a looping track leads to key 0; on a track that does not loop it leads
  // to itself, and blending a key with itself holds its value.
  const uint32_t index = static_cast<uint32_t>(event - track->pst_AllEvents);
  EVE_tdst_Event_* next = event;
  if (index + 1 < track->uw_NumEvents)
    next = event + 1;
  else if ((track->uw_Flags & EVE_C_Track_Loop) != 0)
    next = &track->pst_AllEvents[0];
  const uint16_t type = EVE_uw_Event_GetType(next);
  // A next event of type 0 still lets the key play, holding its own value, unlike another non-key
  // event, which makes the key do nothing.
  if (type == 0) return nullptr;
  if (type != EVE_C_EventFlag_InterpolationKey ||
      EVE_w_Event_InterpolationKey_GetType(next, track) == 0xFFFF) {
    *skip = true;
    return nullptr;
  }
  return next;
}

}  // namespace

// The axis change depends on the track's gizmo, with -1 used when there is no track. Each mapping
// is its own inverse, so mirroring twice gives the start value back, possibly after a wrongly
// repeated call as well.
void ApplyMirroringToQuaternion(MATH_tdst_Quaternion_* q) {
  const int32_t g = EVE_gpst_CurrentTrack != nullptr ? EVE_gpst_CurrentTrack->GetGizmo() : -1;
  const MATH_tdst_Quaternion_ s = *q;
  switch (g) {
    case -1:
      *q = {s.x, -s.y, -s.z, s.w};
      break;
    // This mapping does not keep the identity: (0, 0, 0, 1) becomes (0, 0, -1, 0), a half turn
    // about z. Case 1 likewise gives a half turn about x.
    case 0:
      *q = {s.y, s.x, -s.w, -s.z};
      break;
    case 1:
      *q = {-s.w, s.z, s.y, -s.x};
      break;
    default:
      *q = {-s.x, -s.y, s.z, s.w};
      break;
  }
}

void ApplyMirroringToVector(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) {
  const int32_t g = EVE_gpst_CurrentTrack != nullptr ? EVE_gpst_CurrentTrack->GetGizmo() : -1;
  // Copied first so that callers may pass the same vector as input and output.
  const MATH_tdst_Vector_ v = *in;
  if (g == -1 || g == 0)
    *out = {-v.x, v.y, v.z};
  else
    *out = {v.x, v.y, -v.z};
}

// Null arguments stand for the current context. Looks through the list up to and including the
// given track for one of the same object whose first event is a key with the flash flag. With
// tracks A, B, C of one object and the flag on B, the answer is false for A and true for B and C.
bool EVE_b_Track_UseFlash(EVE_tdst_Track_* track, OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* owner,
                          EVE_tdst_ListTracks_* list) {
  if (track == nullptr) track = EVE_gpst_CurrentTrack;
  if (object == nullptr) object = EVE_gpst_CurrentGAO;
  if (owner == nullptr) owner = EVE_gpst_OwnerGAO;
  if (list == nullptr) list = EVE_gpst_CurrentListTracks;
  if (list == nullptr || list->pst_AllTracks == nullptr || track == nullptr) return false;
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    const EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    // A track without its own object belongs to the owner.
    const bool same = t->pst_GO == object || (t->pst_GO == nullptr && object == owner);
    if (same && t->pst_AllEvents != nullptr && t->uw_NumEvents != 0 &&
        EVE_b_Event_IsOfType(&t->pst_AllEvents[0], EVE_C_EventFlag_InterpolationKey) &&
        (t->pst_AllEvents[0].w_Flags & EVE_C_EventFlag_Flash) != 0)
      return true;
    // Tested after the flag check so that the track itself counts; tracks further down the list do
    // not.
    if (t == track) break;
  }
  return false;
}

bool EVE_b_FastInterpolationKey_UseFlash() {
  EVE_tdst_ListTracks_* list = EVE_gpst_CurrentListTracks;
  EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (list == nullptr || list->pst_AllTracks == nullptr || track == nullptr) return false;
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    const EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    const bool same = t->pst_GO == EVE_gpst_CurrentGAO ||
                      (t->pst_GO == nullptr && EVE_gpst_CurrentGAO == EVE_gpst_OwnerGAO);
    // Same search as above, except that a track with the fast format also counts, without a test
    // of its first event's type.
    if (same && t->pst_AllEvents != nullptr && t->uw_NumEvents != 0 &&
        (t->pst_AllEvents[0].w_Flags & EVE_C_EventFlag_Flash) != 0 &&
        ((t->w_Type & EVE_C_KeyFormat_Fast) != 0 ||
         EVE_b_Event_IsOfType(&t->pst_AllEvents[0], EVE_C_EventFlag_InterpolationKey)))
      return true;
    if (t == track) break;
  }
  return false;
}

void EVE_Event_InterpolationKey_CopyMatrix(MATH_tdst_Matrix_* out, EVE_tdst_Event_* key,
                                           int32_t useEndValue) {
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  // The loader keeps no end values: a key asked for one gives its own value.
  (void)useEndValue;
  // A rotation is stored either as a matrix or as a quaternion. The matrix form is copied whole
  // and goes through a quaternion only if it has to be reflected or mirrored.
  if (const MATH_tdst_Matrix_* m = EVE_pst_Event_InterpolationKey_GetRotation(key, track)) {
    std::memcpy(out, m, sizeof(*out));
    if ((key->w_Flags & EVE_C_EventFlag_Symetric) != 0) {
      MATH_tdst_Quaternion_ q;
      MATH_ConvertMatrixToQuaternion(&q, out);
      ReflectQuaternion(&q, key);
      if (EVE_gb_PlayMirrored != 0) ApplyMirroringToQuaternion(&q);
      MATH_ConvertQuaternionToMatrix(out, &q);
      ToBuffer(q);
    } else if (EVE_gb_PlayMirrored != 0) {
      MATH_tdst_Quaternion_ q;
      MATH_ConvertMatrixToQuaternion(&q, out);
      ApplyMirroringToQuaternion(&q);
      MATH_ConvertQuaternionToMatrix(out, &q);
    }
    return;
  }
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(key, track);
  // With neither form present the output is left untouched, so the caller must have given it a
  // valid value.
  if (EVE_pst_Event_InterpolationKey_GetQuaternionPtr(key, track, type) == nullptr) return;
  MATH_tdst_Quaternion_ q;
  EVE_Event_InterpolationKey_GetQuaternion(&q, key, track);
  ReflectQuaternion(&q, key);
  if (EVE_gb_PlayMirrored != 0) ApplyMirroringToQuaternion(&q);
  out->lType = 0;
  MATH_ConvertQuaternionToMatrix(out, &q);
  ToBuffer(q);
}

void EVE_Event_ComputeInterpoledMatrix(OBJ_tdst_GameObject_*, MATH_tdst_Matrix_* out, EVE_tdst_Event_* key,
                                       EVE_tdst_Event_* next, float t) {
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(key, track);
  if (type == 0xFFFF || (type & kRotation) == 0) return;
  const uint16_t nextType = next != nullptr ? EVE_w_Event_InterpolationKey_GetType(next, track) : 0;
  // Blending needs a length, a next key that also has a rotation, and no flag against it. If one
  // of these is lacking, the key's own rotation is held.
  if (key->uw_NumFrames != 0 && next != nullptr && nextType != 0xFFFF && (nextType & kRotation) != 0 &&
      (key->w_Flags & EVE_C_EventFlag_NoInterpolation) == 0) {
    const float d = Length(key);
    if (t < d) {
      const MATH_tdst_Quaternion_ q0 = KeyQuaternion(key, track);
      MATH_tdst_Quaternion_ q1 = KeyQuaternion(next, track);
      MATH_tdst_Quaternion_ q;
      // For a key of 30 frames, t = 0.125 gives 0.125 / 0.5 = 0.25 of the way to the next key.
      // From the full length on, the next key's rotation is used as it is.
      MATH_QuaternionBlend(&q, &q0, &q1, t / d, true);
      if (EVE_gb_PlayMirrored != 0) ApplyMirroringToQuaternion(&q);
      MATH_ConvertQuaternionToMatrix(out, &q);
      ToBuffer(q);
    } else {
      EVE_Event_InterpolationKey_CopyMatrix(out, next, 0);
    }
    return;
  }
  EVE_Event_InterpolationKey_CopyMatrix(out, key, 0);
}

void EVE_Event_InterpolationKey_Play(EVE_tdst_Event_* event) {
  EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (track == nullptr || EVE_gpst_CurrentGAO == nullptr) return;
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  if (type == 0xFFFF) return;
  bool magicBox = false;
  OBJ_tdst_GameObject_* d = Driven(&magicBox);
  if (d == nullptr || d->pst_GlobalMatrix == nullptr) return;
  OBJ_tdst_HierarchyLink_* link = Link(d);
  const bool hierarchical = link != nullptr && link->pst_Father != nullptr;
  // A bone with a father is driven through its local matrix, a free object through its global one.
  // The address stays good when the father is changed below.
  MATH_tdst_Matrix_* m = hierarchical ? &link->st_LocalMatrix : d->pst_GlobalMatrix;
  const bool fatherIsCurrent = hierarchical && link->pst_Father == EVE_gpst_CurrentGAO;

  bool skip = false;
  EVE_tdst_Event_* next = NextKey(event, track, &skip);
  // Leaves before the father or the matrix has been touched, so a skipped key has no effect on the
  // object.
  if (skip) return;
  const uint16_t nextType = next != nullptr ? EVE_w_Event_InterpolationKey_GetType(next, track) : 0;

  float t = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  // The time is warped once here, so position, scale and rotation all follow the same curve.
  if ((type & EVE_C_Key_TimeWarp) != 0) t = EVE_f_Event_InterpolationKey_InterpolateTime(event, track, t);

  if (hierarchical) {
    OBJ_tdst_GameObject_* to = nullptr;
    // A detached key hangs the bone directly under the current object; a key without that flag
    // gives it back to its initial father. Nothing is done when the father is already right.
    if ((type & EVE_C_Key_Detached) != 0 && link->pst_Father != EVE_gpst_CurrentGAO)
      to = EVE_gpst_CurrentGAO;
    else if ((type & EVE_C_Key_Detached) == 0 && link->pst_Father != link->pst_FatherInit)
      to = link->pst_FatherInit;
    if (to != nullptr) {
      // The father is changed first because the local matrix is then worked out again for the new
      // one; without that step the old local values would be read in the wrong frame.
      link->pst_Father = to;
      ComputeLocalWhenHie(d);
    }
  }

  const float duration = Length(event);
  const bool interpolate =
      next != nullptr && event->uw_NumFrames != 0 && (event->w_Flags & EVE_C_EventFlag_NoInterpolation) == 0;
  const bool useFlash = magicBox && EVE_gpst_CurrentRefMatrix != nullptr &&
                        EVE_b_Track_UseFlash(track, nullptr, nullptr, nullptr);

  bool placed = false;
  if (const MATH_tdst_Vector_* p0 = EVE_pst_Event_InterpolationKey_GetPos(event, track)) {
    MATH_tdst_Vector_ pos = PlayedVector(p0, event);
    // A next key without a position gives no target, and the key's own position is held.
    const MATH_tdst_Vector_* targetValue = next != nullptr && (nextType & kPosition) != 0
                                               ? EVE_pst_Event_InterpolationKey_GetPos(next, track)
                                               : nullptr;
    if (interpolate && targetValue != nullptr) {
      const MATH_tdst_Vector_ target = PlayedVector(targetValue, next);
      // Past the end the target is taken directly, so the curve is not continued beyond it and the
      // end value is exact.
      if (t >= duration) {
        pos = target;
      } else {
        const float o = t / duration, u = 1.0f - o;
        if ((type & kPosition) == EVE_C_Key_BezierPos) {
          // Fixed: the control points are mirrored and reflected as the key's position is, so that a
          // mirrored curve keeps its shape.
          const MATH_tdst_Vector_ c1 = PlayedVector(p0 + 1, event), c2 = PlayedVector(p0 + 2, event);
          const float b0 = u * u * u, b1 = 3.0f * o * u * u, b2 = 3.0f * o * o * u, b3 = o * o * o;
          pos = {b0 * pos.x + b1 * c1.x + b2 * c2.x + b3 * target.x,
                 b0 * pos.y + b1 * c1.y + b2 * c2.y + b3 * target.y,
                 b0 * pos.z + b1 * c1.z + b2 * c2.z + b3 * target.z};
        } else {
          // Straight blend: a quarter of the way from 0 to 8 gives 0.75 * 0 + 0.25 * 8 = 2.
          pos = {u * pos.x + o * target.x, u * pos.y + o * target.y, u * pos.z + o * target.z};
        }
      }
    }
    WritePosition(m, pos, magicBox, fatherIsCurrent, useFlash);
    placed = true;
  }

  if (const MATH_tdst_Vector_* s0 = EVE_pst_Event_InterpolationKey_GetScale(event, track)) {
    // Fixed: a scale is not sign-mirrored (that would turn the bone inside out); mirrored play keeps it.
    MATH_tdst_Vector_ scale = *s0;
    const MATH_tdst_Vector_* targetValue = next != nullptr && (nextType & EVE_C_Key_Scale) != 0
                                               ? EVE_pst_Event_InterpolationKey_GetScale(next, track)
                                               : nullptr;
    if (interpolate && targetValue != nullptr) {
      if (t >= duration) {
        scale = *targetValue;
      } else {
        const float o = t / duration, u = 1.0f - o;
        scale = {u * scale.x + o * targetValue->x, u * scale.y + o * targetValue->y,
                 u * scale.z + o * targetValue->z};
      }
    }
    // Scale goes straight into the target matrix, without the reference change that position and
    // rotation may get, and the type bit marks it as present.
    m->Sx = scale.x;
    m->Sy = scale.y;
    m->Sz = scale.z;
    m->lType |= MATH_Ci_Scale;
  }

  if ((type & kRotation) != 0) {
    MATH_tdst_Matrix_ r;
    // The identity is the fallback, because the computation can return without writing. Passing no
    // next key makes it hold this key's rotation.
    MATH_SetIdentityMatrix(&r);
    EVE_Event_ComputeInterpoledMatrix(d, &r, event, interpolate ? next : nullptr, t);
    WriteRotation(m, &r, magicBox, fatherIsCurrent, useFlash);
  }

  // Runs last because the limb is solved towards the bone's matrix as just written. A detached key
  // without a position does not move the limb.
  if (!magicBox && placed && (type & EVE_C_Key_Detached) != 0) SolveLimb(d);
}

void EVE_Event_FastInterpolationKey_GetQuaternion(MATH_tdst_Quaternion_* q, const EVE_tdst_Event_* event) {
  // For a fast key p_Data is the packed rotation itself, not an address; its low 32 bits are
  // unpacked.
  MATH_tdst_CompressedQuaternion10_ c{static_cast<uint32_t>(event->p_Data)};
  c.Get(q);
}

MATH_tdst_Vector_* EVE_Event_FastInterpolationKey_GetVector(const EVE_tdst_Event_* event) {
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  // The data block holds one vector per event, in event order, so the event's index in its track
  // also selects its vector.
  if (track == nullptr || track->pst_DataBlock == nullptr || track->pst_AllEvents == nullptr) return nullptr;
  const std::ptrdiff_t index = event - track->pst_AllEvents;
  if (index < 0 || index >= track->uw_NumEvents) return nullptr;
  // Host: the vector must lie inside the block.
  if ((static_cast<uint64_t>(index) + 1) * sizeof(MATH_tdst_Vector_) > track->ul_DataBlockSize)
    return nullptr;
  return reinterpret_cast<MATH_tdst_Vector_*>(track->pst_DataBlock) + index;
}

void EVE_Event_FastInterpolationKey_ComputeInterpoledMatrix(OBJ_tdst_GameObject_*, MATH_tdst_Matrix_* out,
                                                            EVE_tdst_Event_* key, EVE_tdst_Event_* next,
                                                            float t) {
  MATH_tdst_Quaternion_ q;
  EVE_Event_FastInterpolationKey_GetQuaternion(&q, key);
  // A key with no length or no next key holds its own rotation. The flag against interpolation is
  // not looked at for fast keys.
  if (key->uw_NumFrames != 0 && next != nullptr) {
    MATH_tdst_Quaternion_ q1;
    EVE_Event_FastInterpolationKey_GetQuaternion(&q1, next);
    const float duration = Length(key);
    if (t >= duration) {
      q = q1;
    } else {
      const MATH_tdst_Quaternion_ q0 = q;
      MATH_QuaternionBlend(&q, &q0, &q1, t / duration, true);
    }
  }
  // Mirrored once, after the blend, so the buffer and the matrix receive the same rotation.
  if (EVE_gb_PlayMirrored != 0) ApplyMirroringToQuaternion(&q);
  MATH_ConvertQuaternionToMatrix(out, &q);
  ToBuffer(q);
}

void EVE_Event_FastInterpolationKey_Play(EVE_tdst_Event_* event) {
  EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (track == nullptr || EVE_gpst_CurrentGAO == nullptr) return;
  bool magicBox = false;
  OBJ_tdst_GameObject_* d = Driven(&magicBox);
  if (d == nullptr || d->pst_GlobalMatrix == nullptr) return;
  OBJ_tdst_HierarchyLink_* link = Link(d);
  const bool hierarchical = link != nullptr && link->pst_Father != nullptr;
  MATH_tdst_Matrix_* m = hierarchical ? &link->st_LocalMatrix : d->pst_GlobalMatrix;
  const bool fatherIsCurrent = hierarchical && link->pst_Father == EVE_gpst_CurrentGAO;

  // The next event's type is not tested, since the format belongs to the track. On the last event
  // of a track that does not loop, next stays null and the value is held.
  const uint32_t index = static_cast<uint32_t>(event - track->pst_AllEvents);
  EVE_tdst_Event_* next = nullptr;
  if (index + 1 < track->uw_NumEvents)
    next = event + 1;
  else if ((track->uw_Flags & EVE_C_Track_Loop) != 0)
    next = &track->pst_AllEvents[0];

  // Fast keys have no detached form, so a bone that a full key hung elsewhere is first given back
  // to its initial father.
  if (hierarchical && link->pst_Father != link->pst_FatherInit) {
    link->pst_Father = link->pst_FatherInit;
    ComputeLocalWhenHie(d);
  }

  const float t = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  const float duration = Length(event);
  const uint16_t w = track->w_Type;
  const bool useFlash =
      magicBox && EVE_gpst_CurrentRefMatrix != nullptr && EVE_b_FastInterpolationKey_UseFlash();
  // A fast track carries one channel, tried in the order rotation, scale, position; the first two
  // return as soon as they are written.
  if ((w & kRotation) != 0) {
    MATH_tdst_Matrix_ r;
    MATH_SetIdentityMatrix(&r);
    EVE_Event_FastInterpolationKey_ComputeInterpoledMatrix(d, &r, event, next, t);
    WriteRotation(m, &r, magicBox, fatherIsCurrent, useFlash);
    return;
  }
  const MATH_tdst_Vector_* v = EVE_Event_FastInterpolationKey_GetVector(event);
  if (v == nullptr) return;
  MATH_tdst_Vector_ value = *v;
  if (event->uw_NumFrames != 0 && next != nullptr) {
    if (const MATH_tdst_Vector_* v1 = EVE_Event_FastInterpolationKey_GetVector(next))
      MATH_BlendVector(&value, v, v1, t / duration);
  }
  // Written before the mirroring step below, so mirrored play leaves a scale unchanged.
  if ((w & EVE_C_Key_Scale) != 0) {
    m->Sx = value.x;
    m->Sy = value.y;
    m->Sz = value.z;
    m->lType |= MATH_Ci_Scale;
    return;
  }
  // Mirroring after the blend gives the same result as mirroring both ends, because it only
  // changes the sign of one component.
  if (EVE_gb_PlayMirrored != 0) ApplyMirroringToVector(&value, &value);
  WritePosition(m, value, magicBox, fatherIsCurrent, useFlash);
}
