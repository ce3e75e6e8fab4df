// Game object queries, flag operations and world assignment.
#include "engine/shell/OBJaccess.h"

#include <cstdio>

#include "engine/anim/ANI.h"
#include "engine/base/BIGopen.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJscript.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"

namespace {
// Reads a game object's parts and flags, and changes its world, flags and position while telling
// the engine's other records about the change. The identity flags say which optional parts an
// object has, and the part getters test them before following a pointer. Status and control flags
// share one word, so the setters here mask it with care and then activate, hide or register the
// object in its world. Moves of the main actor, which is known only through an optional script
// hook, are announced before they take effect.
bool IsMainActor(OBJ_tdst_GameObject_* object) {
  return OBJ_ScriptHooks().pfnp_GetMainActor != nullptr &&
         OBJ_ScriptHooks().pfnp_GetMainActor(0) == object;
}
}  // namespace

void OBJ_SetWorldOfObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (object == nullptr || world == nullptr || object->pst_World == world) return;
  // Only generated objects move between the worlds' object tables; for others just the world
  // pointer changes.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Generated) != 0) {
    // The old table is reached through pst_World, so the removal must come before that pointer is
    // overwritten below.
    if (object->pst_World != nullptr && object->pst_World->st_AllObjects.base != nullptr)
      TAB_PFtable_RemoveElemWithPointer(&object->pst_World->st_AllObjects, object);
    TAB_PFtable_AddElemWithDataAndResize(&world->st_AllObjects, object, 0);
  }
  if (IsMainActor(object)) OBJ_NotifyMainActorMoved();
  object->pst_World = world;
}

// A null other, or one that has no world, leaves the object where it is.
void OBJ_SetWorldOfObject(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other) {
  if (other != nullptr) OBJ_SetWorldOfObject(object, other->pst_World);
}

void OBJ_AssignToSuperWorld(OBJ_tdst_GameObject_* object) {
  OBJ_SetWorldOfObject(object, OBJ_pst_SuperWorld());
}

void OBJ_AddToSnPAndUpdate(OBJ_tdst_GameObject_* object) {
  if (SnP::Manager* m = SnP::Manager::sm_pInstance) {
    m->AddObject(object, 0);
    m->Update(0);
  }
}

GRO_tdst_Visu_* OBJ_GetVisu(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return nullptr;
  // The animation test comes first: an object with both flags gives its bone's visual or null,
  // never its own.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) {
    // An animated object shows the visual of the bone its animation names for the main canal.
    OBJ_tdst_GameObject_* shown = ANI_pst_GetObjectByAICanal(object, 255);
    if (shown == nullptr || shown == object || shown->pst_Base == nullptr ||
        (shown->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0)
      return nullptr;
    return static_cast<GRO_tdst_Visu_*>(shown->pst_Base->pst_Visu);
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0)
    return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  return nullptr;
}

void* OBJ_p_GetGro(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = OBJ_GetVisu(object);
  return v != nullptr ? v->pst_Object : nullptr;
}

bool OBJ_CanReceiveTextureProjection(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = OBJ_GetVisu(object);
  return v != nullptr && v->pst_Object != nullptr && (v->ul_DrawMask & (1u << 18)) != 0;
}

bool OBJ_b_HasNormalMap(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = OBJ_GetVisu(object);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Geometric) return false;
  // The type test above must come first, since only a geometric object has the layout this cast
  // assumes.
  const auto* geo = reinterpret_cast<const GEO_tdst_Object_*>(v->pst_Object);
  if ((geo->ul_Flags & 0x2000000u) == 0 || geo->dst_Element == nullptr) return false;
  auto* material = reinterpret_cast<MAT_tdst_Material_*>(v->pst_Material);
  for (int32_t e = 0; e < geo->l_NbElements; ++e) {
    // Starts again from the visual's material each time, because the multi-material branch
    // replaces m with one element's entry. Without a multi-material, each turn tests the same
    // material.
    MAT_tdst_Material_* m = material;
    if (m == nullptr) {
      m = reinterpret_cast<MAT_tdst_Material_*>(&MAT_gst_DefaultSingleMaterial);
    } else if (m->st_Id.i_Type == GRO_MaterialMulti) {
      // The element's index is held to the last entry; an empty multi-material gives no material.
      m = MAT_pst_GetSubMaterial(reinterpret_cast<const MAT_tdst_Multi_*>(m), geo->dst_Element[e].l_MaterialId);
      if (m == nullptr) continue;
    }
    if (MAT_HasNormalMap(m) != 0) return true;
  }
  return false;
}

// Changes the low four bits only and cuts the value to fit: 0xA3 with value 0x15 becomes 0xA5.
void OBJ_SetVisibilityPriority(OBJ_tdst_GameObject_* object, uint8_t value) {
  object->uc_Visibility = static_cast<uint8_t>((object->uc_Visibility & 0xF0) | (value & 0x0F));
}

uint32_t OBJ_ul_FlagsIdentityGet(const OBJ_tdst_GameObject_* object) { return object->ul_IdentityFlags; }
// Gives the matching bits themselves, not 0 or 1, so compare the result with 0. A null object
// counts as having no flags.
uint32_t OBJ_b_TestIdentityFlag(const OBJ_tdst_GameObject_* object, uint32_t mask) {
  return object != nullptr ? object->ul_IdentityFlags & mask : 0;
}
// Bit 0x80 sits in the status half but counts as control too, so both getters return it:
// 0x00120085 gives 0x00120080 here and 0x0085 as status.
uint32_t OBJ_ul_FlagsControlGet(const OBJ_tdst_GameObject_* object) {
  return object->ul_StatusAndControlFlags & 0xFFFF0080u;
}
uint32_t OBJ_ul_FlagsStatusGet(const OBJ_tdst_GameObject_* object) {
  return object->ul_StatusAndControlFlags & 0xFFFFu;
}
uint32_t OBJ_b_TestControlFlag(const OBJ_tdst_GameObject_* object, uint32_t mask) {
  return object->ul_StatusAndControlFlags & mask;
}
// Same test as OBJ_b_TestControlFlag: neither limits the mask to its own half of the word.
uint32_t OBJ_b_TestStatusFlag(const OBJ_tdst_GameObject_* object, uint32_t mask) {
  return object->ul_StatusAndControlFlags & mask;
}
// Only sets the bits; the object is not deactivated or hidden in its world here, as
// OBJ_FlagsControlSet does.
void OBJ_SetControlFlag(OBJ_tdst_GameObject_* object, uint32_t mask) {
  object->ul_StatusAndControlFlags |= mask;
}

void OBJ_ClearControlFlag(OBJ_tdst_GameObject_* object, uint32_t mask) {
  object->ul_StatusAndControlFlags &= ~mask;
  WOR_tdst_World_* w = OBJ_pst_WorldOfObject(object);
  if (w == nullptr) return;
  // Decided by the mask alone, so the call is made even when the bit was already clear.
  if ((mask & OBJ_CtlFlag_Inactive) != 0) OBJ_ActivateInWorld(object, w);
  if ((mask & OBJ_CtlFlag_Invisible) != 0) OBJ_ShowInWorld(object, w);
}

void OBJ_FlagsControlSet(OBJ_tdst_GameObject_* object, uint32_t flags) {
  const uint32_t old = object->ul_StatusAndControlFlags;
  // With old 0x00120085 and flags 0x00340002 the result is 0x00340005: the upper half and bit 0x80
  // come from flags, the other low bits from old.
  const uint32_t now = (old & 0xFF7Fu) | (flags & 0xFFFF0080u);
  object->ul_StatusAndControlFlags = now;
  WOR_tdst_World_* w = OBJ_pst_WorldOfObject(object);
  // Deactivating and hiding run whenever the bit is set, even if it was set before; activating and
  // showing below need a change from set to clear.
  if (w != nullptr && (now & OBJ_CtlFlag_Inactive) != 0) OBJ_DeactivateInWorld(object, w);
  if ((now & OBJ_CtlFlag_Invisible) != 0) {
    if (w != nullptr) OBJ_HideInWorld(object, w);
    // The hidden status follows the control bit even for an object without a world.
    object->ul_StatusAndControlFlags |= OBJ_StFlag_Hidden;
  }
  // Only a change from clear to set registers the object, so repeating the same flags does not add
  // it again.
  if ((now & OBJ_StFlag_BroadPhase) != 0 && (old & OBJ_StFlag_BroadPhase) == 0 && w != nullptr)
    OBJ_AddToSnPAndUpdate(object);
  if (w != nullptr && (old & OBJ_CtlFlag_Inactive) != 0 && (now & OBJ_CtlFlag_Inactive) == 0)
    OBJ_ActivateInWorld(object, w);
  if ((old & OBJ_CtlFlag_Invisible) != 0 && (now & OBJ_CtlFlag_Invisible) == 0) {
    if (w != nullptr) OBJ_ShowInWorld(object, w);
    object->ul_StatusAndControlFlags &= ~OBJ_StFlag_Hidden;
  }
  // A change of visibility mode re-registers a visible object; the visibility manager keeps no list yet.
}

void OBJ_SetMiscFlags(OBJ_tdst_GameObject_* object, uint8_t bits) { object->uc_MiscFlags |= bits; }
uint8_t OBJ_uc_MiscFlagsTest(const OBJ_tdst_GameObject_* object, uint8_t mask) {
  return object->uc_MiscFlags & mask;
}

MATH_tdst_Matrix_* OBJ_pst_GetAbsoluteMatrix(OBJ_tdst_GameObject_* object) {
  return object != nullptr ? object->pst_GlobalMatrix : nullptr;
}
// Needs an object with a matrix. The pointer is live: writing through it skips the notice, local
// matrix update and dynamics flag of OBJ_SetPosition.
MATH_tdst_Vector_* OBJ_pst_GetAbsolutePosition(OBJ_tdst_GameObject_* object) {
  return &object->pst_GlobalMatrix->T;
}
MATH_tdst_Matrix_* OBJ_pst_GetInitialAbsoluteMatrix(OBJ_tdst_GameObject_* object) {
  // The initial matrix lies directly after the global one. Without the flag the caller gets the
  // current global matrix, so a write would move the object.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0) return object->pst_GlobalMatrix + 1;
  return object->pst_GlobalMatrix;
}
namespace {
// Null covers a null object, no hierarchy flag and no basic parts alike, so the father getters
// accept all three.
OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}
}  // namespace

OBJ_tdst_GameObject_* OBJ_pst_GetFather(const OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  return l != nullptr ? l->pst_Father : nullptr;
}
OBJ_tdst_GameObject_* OBJ_pst_GetFatherInit(const OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  return l != nullptr ? l->pst_FatherInit : nullptr;
}
DYN_tdst_Dyna_* OBJ_pst_GetDynaStruct(OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 || object->pst_Base == nullptr) return nullptr;
  return object->pst_Base->pst_Dyna;
}
bool OBJ_b_IsDynActive(OBJ_tdst_GameObject_* object) {
  DYN_tdst_Dyna_* d = OBJ_pst_GetDynaStruct(object);
  return d != nullptr && (d->ul_DynFlags & DYN_C_On) != 0;
}
float OBJ_fGetTimeFactor(const OBJ_tdst_GameObject_* object) {
  return object->pst_Extended != nullptr ? object->pst_Extended->f_TimeFactor : 1.0f;
}

// The key text is overwritten by the next call that finds a key, so copy it before asking for a
// second name.
const char* OBJ_GetName(const OBJ_tdst_GameObject_* object) {
  static char s_Name[32];
  if (object == nullptr) return "None";
  BFManager* m = BFManager::GetInstance();
  // A missing manager gives the same value as a failed search, and both end as "Invalid Key".
  const uint32_t key =
      m != nullptr ? m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(object)) : 0xFFFFFFFFu;
  if (key == 0xFFFFFFFFu) return "Invalid Key";
  std::snprintf(s_Name, sizeof s_Name, "(%x)", key);
  return s_Name;
}

void OBJ_SetPosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position) {
  if (IsMainActor(object)) OBJ_NotifyMainActorMoved();
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0) {
    // Only the translation is replaced, so the global matrix is computed first to keep its other
    // parts current. The local matrix is then computed again to agree with the new place.
    OBJ_ComputeGlobalWhenHie(object);
    object->pst_GlobalMatrix->T = *position;
    OBJ_ComputeLocalWhenHie(object);
  } else {
    object->pst_GlobalMatrix->T = *position;
  }
  if (DYN_tdst_Dyna_* d = OBJ_pst_GetDynaStruct(object)) d->ul_DynFlags |= DYN_C_HadWallOrForced;
}

bool OBJ_b_TestCameraSlaveSphere(OBJ_tdst_GameObject_* object) {
  DYN_tdst_Dyna_* d = OBJ_pst_GetDynaStruct(object);
  return (object->uc_TestByte & 0x8) != 0 && d != nullptr && (d->ul_DynFlags & DYN_C_Sticking) != 0;
}

bool OBJ_b_TestFlag(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none, int32_t kind) {
  const bool noFilter = any == 0xFFFFFFFFu;
  // Kinds 10 to 15 read the same words as 0 to 5 but need every bit of any. With any 0x6, a word
  // of 0x2 passes kind 0 and fails kind 10.
  const bool all = kind >= 10 && kind <= 15;
  const int32_t k = all ? kind - 10 : kind;
  auto rule = [&](uint32_t word) {
    const bool hit = all ? (word & any) == any : (word & any) != 0;
    // A bit in none rejects the word even when any matches.
    return hit && (word & none) == 0;
  };
  // The words that may be empty: a word of 0 passes an unfiltered test too.
  auto ruleOrEmpty = [&](uint32_t word) { return (word == 0 && noFilter) || rule(word); };
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  // The record needs both its flag and the extended part; without it kinds 2, 4 and 20 fail, even
  // unfiltered.
  OBJ_tdst_ValueRecord_* vr =
      (object->ul_IdentityFlags & OBJ_IdFlag_ValueRecord) != 0 && x != nullptr ? x->pst_ValueRecord : nullptr;
  switch (kind == 20 ? 20 : k) {
    case 0:
      // A word of 0 fails here even without a filter, as it does for kind 5.
      return rule(object->ul_IdentityFlags);
    case 1:
      // The byte is widened, so bits of any above 0xFF never match; kind 11 fails if any holds
      // one, unless the byte is 0 and there is no filter.
      return ruleOrEmpty(object->uc_TestByte);
    case 2:
      return vr != nullptr && ruleOrEmpty(vr->aul_Words[0]);
    case 4:
      return vr != nullptr && ruleOrEmpty(vr->aul_Trailing[8]);
    case 3:
      return (object->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && x != nullptr &&
             ruleOrEmpty(x->uw_FlagsA);
    case 5:
      return rule(object->ul_StatusAndControlFlags);
    // Reads the same record word as kind 2 and gives the same answer: a word of 0 passes only
    // without a filter.
    case 20: {
      if (vr == nullptr) return false;
      const uint32_t w = vr->aul_Words[0];
      if (w != 0) return (w & any) != 0 && (w & none) == 0;
      return noFilter;
    }
    default:
      return false;
  }
}
