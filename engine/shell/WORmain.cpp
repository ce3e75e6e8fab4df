// Object membership in a world: the world's tables of all, active and visible objects and its engine
// object tables, and the shared data an object takes its uses of when it is attached.
#include "engine/shell/WORmain.h"

#include <algorithm>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AGanimgraph.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAHandle.h"
#include "engine/modifiers/MDFmodifier_Ambiance.h"
#include "engine/modifiers/MDFmodifier_SectoElement.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/modifiers/MDFmodifier_Wind.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/EOTservices.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORhooks.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/visibility/VisibilityManager.h"

namespace {

// Either visibility test below counts an object as visible when a modifier has this bit in
// ul_Flags, even if the object has no visual, light or animation of its own.
constexpr uint32_t kModifierVisible = 0x1000000;
// Longest modifier chain walked; a longer one loops.
constexpr uint32_t kMaxChain = 0x10000;

bool IsBone(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0; }
// Guards access to st_EOT: the engine tables are touched only in a world that says it has them,
// and a null world counts as having none.
bool Tables(const WOR_tdst_World_* w) { return w != nullptr && w->b_HasEngineTables != 0; }

// Both the identity flag and the extended part are needed. Null stands for "no modifiers", so
// callers can loop over the result or compare it with null without testing the flag themselves.
MDF_Modifier* Modifiers(const OBJ_tdst_GameObject_* o) {
  return (o->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && o->pst_Extended != nullptr
             ? o->pst_Extended->pst_Modifiers
             : nullptr;
}

// The count ends the walk after 0x10000 (65536) links, so a chain that loops gives false instead
// of hanging, unless a match was met first.
bool HasModifier(const OBJ_tdst_GameObject_* o, bool (*test)(const MDF_Modifier*)) {
  uint32_t n = 0;
  for (MDF_Modifier* m = Modifiers(o); m != nullptr && n < kMaxChain; m = m->pst_Next, ++n)
    if (test(m)) return true;
  return false;
}

// The flag test is more than a null guard: pst_Base->pst_Visu also holds the animation part of
// objects with the Anim flag (see the cast in ENG_ReinitOneObject), so the pointer may be read as
// a visual only when the Visual flag is set.
GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// A table without storage is one the world doesn't use: adding to it does nothing. Remove follows
// the same rule, so callers needn't know which tables exist.
void Add(TAB_tdst_PFtable_* t, OBJ_tdst_GameObject_* o, uint32_t flags) {
  if (t->base != nullptr) TAB_PFtable_AddElemWithDataAndResize(t, o, flags);
}
// Appends without looking for the object first; a full table grows by its ratio.
void Append(TAB_tdst_PFtable_* t, OBJ_tdst_GameObject_* o, uint32_t flags) {
  if (t->base == nullptr) return;
  // `last` is the last usable slot, not one past it, hence the + 1 below. A full table of 100
  // slots grows to 100 + 50 + 16 = 166; the constant 16 gives very small tables room too. If the
  // resize fails, the object isn't added and the caller gets no sign of it.
  if (t->next > t->last) {
    const uint32_t size = static_cast<uint32_t>(t->last - t->base + 1);
    if (!TAB_PFtable_Resize(t, size + size / 2 + 16)) return;
  }
  TAB_PFtable_AddElemWithData(t, o, flags);
}
void Remove(TAB_tdst_PFtable_* t, OBJ_tdst_GameObject_* o) {
  if (t->base != nullptr) TAB_PFtable_RemoveElemWithPointer(t, o);
}

// The engine tables that an object's identity selects, except the script, hierarchy and modifier ones.
struct Selector {
  uint32_t flag;
  // A pointer to member, so that one constant list serves every world: eot.*s.table picks the
  // field in whichever set of tables is at hand.
  TAB_tdst_PFtable_ EOT_tdst_SetOfEOT_::*table;
};
// Activation and LeaveEngineTables both run through this list, so a new row is handled on the way
// in and on the way out. WOR_RemoveHolesInTables names its tables one by one and needs its own
// line for a new table.
constexpr Selector kSelectors[] = {
    {OBJ_IdFlag_Anim, &EOT_tdst_SetOfEOT_::st_Anims},
    {OBJ_IdFlag_Dyna, &EOT_tdst_SetOfEOT_::st_Dyna},
    {OBJ_IdFlag_ColMap, &EOT_tdst_SetOfEOT_::st_ColMap},
    {OBJ_IdFlag_ColInstance1, &EOT_tdst_SetOfEOT_::st_ColInstance1},
    {OBJ_IdFlag_ColInstance2, &EOT_tdst_SetOfEOT_::st_ColInstance2},
    {OBJ_IdFlag_Events, &EOT_tdst_SetOfEOT_::st_Events},
};

// The tables to leave are chosen by the identity flags the object has now, not those it had when
// it was activated. A flag must therefore not be cleared before this runs, unless the caller takes
// the object out of that flag's tables itself, as WOR_World_DetachObject does for children.
void LeaveEngineTables(OBJ_tdst_GameObject_* o, WOR_tdst_World_* w) {
  if (!Tables(w)) return;
  const uint32_t id = o->ul_IdentityFlags;
  EOT_tdst_SetOfEOT_& eot = w->st_EOT;
  for (const Selector& s : kSelectors)
    if ((id & s.flag) != 0) Remove(&(eot.*s.table), o);
  if ((id & OBJ_IdFlag_Script) != 0) {
    Remove(&eot.st_AI, o);
    Remove(&eot.st_AICallback13, o);
    Remove(&eot.st_AICallback2, o);
  }
  if ((id & OBJ_IdFlag_Hierarchy) != 0) {
    // The two hierarchy tables are changed under this lock, as they are when
    // WOR_RemoveHolesInTables compacts them or DropHierarchyLink takes an object out.
    CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
    Remove(&eot.st_Hierarchy, o);
    Remove(&eot.st_BoneHanging, o);
  }
  if (Modifiers(o) != nullptr) {
    Remove(&eot.st_ModifierEngineCall, o);
    Remove(&eot.st_ModifierGen, o);
  }
}

VisibilityManagement::VisibilityManager* Visibility() {
  return VisibilityManagement::VisibilityManager::GetInstance();
}

// Goes through the four tables whatever the object's flags say, so a flag that changed since the
// object was shown can't leave an entry behind.
void LeaveRenderTables(OBJ_tdst_GameObject_* o, WOR_tdst_World_* w) {
  Remove(&w->st_LightObjects, o);
  Remove(&w->st_RenderObjectsB, o);
  Remove(&w->st_Modifier39Objects, o);
  Remove(&w->st_ParticleObjects, o);
}

}  // namespace

// Lists the object, works out its status bits, then tries to activate it and to show it. Append
// doesn't look for duplicates, so the object must not be in st_AllObjects yet. A bone is listed
// and nothing more: it gets no status bits and is neither activated nor shown.
void WOR_World_AddLoadedObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, uint32_t flags) {
  Append(&world->st_AllObjects, object, flags);
  if (IsBone(object)) return;
  // The low five bits are worked out afresh from the modifiers and the visual, so results of an
  // earlier pass don't linger, while the higher bits are kept: 0x1235 starts the tests as 0x1220.
  uint16_t s = static_cast<uint16_t>(object->uw_Status2 & ~0x1F);
  if (MDF_pst_GetByType(object, MDF_Cul_Type_Shadow, 1, 0) != nullptr) s |= OBJ_Status2_Modifier6;
  if (MDF_pst_GetByType(object, MDF_Cul_Type_Ambiance, 1, 0) != nullptr) s |= OBJ_Status2_Modifier39;
  if (MDF_pst_GetByType(object, MDF_Cul_Type_AmbiancePocket, 1, 0) != nullptr) s |= OBJ_Status2_Modifier41;
  if (MDF_pst_GetByType(object, MDF_Cul_Type_Wind, 1, 0) != nullptr) s |= OBJ_Status2_Modifier27;
  // A particle object joins the world's particle objects, where the disturbers find it, when its
  // generator's own option flags let disturbers act on its particles.
  GRO_tdst_Visu_* v = Visual(object);
  if (v != nullptr && v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_ParticleGenerator &&
      (reinterpret_cast<const PAG_tdst_Struct_*>(v->pst_Object)->ul_Options & PAG_Option_Disturbed) != 0)
    s |= OBJ_Status2_Particles;
  // Stored before the two calls below because WOR_MakeObjectVisibleIfFlagsAllow reads the
  // Modifier39 and Particles bits to choose the render tables.
  object->uw_Status2 = s;
  WOR_ActivateObjectIfFlagsAllow(object, world);
  WOR_MakeObjectVisibleIfFlagsAllow(object, world);
}

namespace {
// Takes the object's uses of its group, light, graphic object, material, sound banks and action
// kit. It doesn't test whether the object is attached already, so a second call would count those
// uses twice; callers must see to that, as WOR_World_AttachLoadedObjects does with
// OBJ_MiscFlag_Attached.
[[gnu::always_inline]] inline void Attach(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object,
                                          int32_t addFirst) {
  // Zero is for an object that st_AllObjects already holds. It then isn't activated or shown here
  // either, since both happen in WOR_World_AddLoadedObject.
  if (addFirst != 0) WOR_World_AddLoadedObject(world, object, 0);
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  // An object flagged as a group but without a group record loses the flag, so that the flag and
  // the record agree from here on.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Group) != 0) {
    if (x != nullptr && x->pst_Group != nullptr)
      ++x->pst_Group->l_NbUsers;
    else
      OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~OBJ_IdFlag_Group, object->ul_IdentityFlags);
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Light) != 0 && x != nullptr) GRO_Struct_AddRef(x->pst_Light);
  // The mark on the father is what makes WOR_World_DetachObject search for children. Without it
  // the father could be detached while a child still points to it.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Hierarchy != nullptr && object->pst_Base->pst_Hierarchy->pst_Father != nullptr)
    object->pst_Base->pst_Hierarchy->pst_Father->ul_StatusAndControlFlags |= OBJ_StFlag_HasChildren;
  if (GRO_tdst_Visu_* v = Visual(object)) {
    if (GRO_tdst_Struct_* g = v->pst_Object) {
      GRO_Struct_AddRef(g);
      // Buffers are allocated only where there are none, so a visual that already has them keeps
      // them.
      if (g->i_Type == GRO_ParticleGenerator && v->p_ParticleBuffers == nullptr)
        v->p_ParticleBuffers = PAG_AllocateBufferStruct(v);
      if (g->i_Type == GRO_Geometric || g->i_Type == GRO_GeoStaticLOD) {
        // A loaded mask can't be relied on for the top bit: it is cleared, then set again only if
        // the object has a shadow modifier. 0x80010003 becomes 0x00000003 without one and
        // 0x80000003 with one; 0x10000 stays clear in both cases.
        v->ul_DrawMask &= ~(0x10000u | 0x80000000u);
        if (MDF_pst_GetByType(object, MDF_Cul_Type_Shadow, 1, 0) != nullptr) v->ul_DrawMask |= 0x80000000u;
      }
    }
    GRO_Struct_AddRef(v->pst_Material);
  }
  // Of the modifiers only the sound banks take their uses here: the beam and trail kinds, whose graphic
  // objects would, are not built yet.
  for (MDF_Modifier* m = Modifiers(object); m != nullptr; m = m->pst_Next)
    if (m->ul_Type == MDF_Cul_Type_SoundBank) MDF_SoundBank_Attach(static_cast<MDF_SoundBank*>(m));
  if (ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object)) {
    // With a kit the action set plays the first pose; without, the lead's slots are readied and the
    // lead in use plays once with zero time.
    if (a->pst_ActionKit != nullptr) {
      ACT_ActionKitAddUser(a->pst_ActionKit);
      ACT_SetAction(object, 0, 0, nullptr);
    } else if (ANI_b_IsLayer(a->apst_Anim[0])) {
      a->apst_Anim[0]->st_Animix.InitSlots();
      if ((a->uc_AnimUsed & ANI_C_Layer_Lead) != 0) ANI_UpdateAnimation(object);
    }
    a->uc_RenderRefresh = 0x80;
  }
  // The object isn't given to the broad phase here. The world only gets a mark, and
  // WOR_ActivateWorldObjects is where objects are handed to the SnP manager.
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_BroadPhase) != 0) world->b_BroadPhaseRefresh = 1;
  // Set last, once the uses are taken. WOR_World_AttachLoadedObjects skips objects with this flag,
  // so one that was attached on its own beforehand isn't counted again.
  object->uc_MiscFlags |= OBJ_MiscFlag_Attached;
}

// Resolves the references of a freshly loaded object and resets it, then attaches it and resolves
// its scripts if asked to. Attaching comes before the scripts, so with both requested the object
// is already in the world's tables when its script references are resolved.
[[gnu::always_inline]] inline void JustAfterLoad(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object,
                                                 int32_t resolveScripts, int32_t attach) {
  if (IsBone(object)) {
    GRO_tdst_Visu_* v = Visual(object);
    // A bone whose visual has no material gives up its Visual flag. From then on Visual() returns
    // null for it, and Attach takes no use of its graphic object.
    if (v != nullptr && v->pst_Material == nullptr) object->ul_IdentityFlags &= ~OBJ_IdFlag_Visual;
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) ANI_ResolveRefs(object);
  OBJ_Reinit(object);
  OBJ_Gizmo_UpdateGizmoPtr(object);
  if ((object->ul_IdentityFlags & OBJ_Cul_ColFlags) != 0) COL_ResolveRefs(object);
  // Passes 1 for addFirst, so asking for the attach also lists the object in st_AllObjects. A
  // caller whose object is listed already must pass 0 and attach it separately.
  if (attach != 0) Attach(world, object, 1);
  if (resolveScripts != 0) OBJ_ResolveAIRef(object);
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  // The first object that needs the system takes one use on behalf of the whole world;
  // b_UsesAISystem then stops later objects from taking more. The world is marked even when no
  // hook is installed.
  if (x != nullptr && world->b_UsesAISystem == 0 && (x->ul_SystemFlags & 0x2) != 0) {
    if (OBJ_ScriptHooks().pfn_SystemAddRef != nullptr) OBJ_ScriptHooks().pfn_SystemAddRef();
    world->b_UsesAISystem = 1;
  }
  AG_LinkPossibleAGtoGAO(object);
  if (MDF_Modifier* element = MDF_pst_GetByType(object, MDF_Cul_Type_SectoElement, 0, 0))
    GAO_ModifierSectorisationElement_Register(element);
}

}  // namespace

void WOR_World_AttachGameObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, int32_t addFirst) {
  Attach(world, object, addFirst);
}

void WOR_World_JustAfterLoadObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object,
                                   int32_t resolveScripts, int32_t attach) {
  JustAfterLoad(world, object, resolveScripts, attach);
}

namespace {
// A large world's objects are out of the caches by the time they attach: the record a few entries ahead
// is asked for, and the own block of the one half as far, whose size that record gave by then. A hole's
// value is asked for too, harmlessly.
inline void PrefetchAhead(const TAB_tdst_PFtable_* t, uint32_t i) {
  // With 100 entries and i = 10, entry 26's record is requested, and entry 18's block, whose
  // record was requested eight steps earlier. Blocks are fetched in steps of 64 bytes from offset
  // 64, so a size of 300 gives four requests: 64, 128, 192 and 256.
  constexpr uint32_t kAhead = 16, kBlockAhead = 8, kLargest = 2048;
  const uint32_t used = static_cast<uint32_t>(t->next - t->base);
  if (i + kAhead < used) __builtin_prefetch(t->base[i + kAhead].p);
  if (i + kBlockAhead >= used) return;
  const void* p = t->base[i + kBlockAhead].p;
  // Unlike the prefetch above, the code below reads through the pointer to get the size, so a hole
  // has to be turned away here.
  if (TAB_b_IsAHole(p)) return;
  const auto* o = static_cast<const OBJ_tdst_GameObject_*>(p);
  // The size field also carries a pool marker bit, which is masked off before use. The cap keeps
  // one very large object from flooding the cache.
  const uint32_t size = std::min(o->ul_OwnBlockSize & ~OBJ_Cul_BlockInPool, kLargest);
  for (uint32_t at = 64; at < size; at += 64) __builtin_prefetch(reinterpret_cast<const char*>(o) + at);
}
}  // namespace

void WOR_World_AttachLoadedObjects(WOR_tdst_World_* world, uint32_t checked,
                                   void (*check)(OBJ_tdst_GameObject_*)) {
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  // The table may grow while objects attach (a light joins it): it is read again at each step.
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    PrefetchAhead(t, i);
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    // Runs before the tests that skip an object, so `check` also sees objects that are load-marked
    // or already attached. `checked` counts table slots, holes included: with 10 and two holes
    // among them, `check` gets eight objects.
    if (i < checked && check != nullptr) check(o);
    if ((o->uc_ProcessMarks & OBJ_Process_LoadMark) != 0 || (o->uc_MiscFlags & OBJ_MiscFlag_Attached) != 0)
      continue;
    o->pst_World = world;
    // Attach is called apart, with addFirst 0, because the object came out of st_AllObjects; going
    // through JustAfterLoad's own attach would append it a second time.
    JustAfterLoad(world, o, 0, 0);
    Attach(world, o, 0);
  }
}

// Does nothing for a bone, an object held back by its control flags, or one already active. The
// Active flag is what prevents double entries, since Append doesn't search st_ActivObjects.
void WOR_ActivateObjectIfFlagsAllow(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  const uint32_t c = object->ul_StatusAndControlFlags;
  if ((c & OBJ_StFlag_Active) != 0 || IsBone(object) ||
      (c & (OBJ_CtlFlag_Inactive | OBJ_CtlFlag_ActivationBlocked)) != 0)
    return;
  const uint32_t id = object->ul_IdentityFlags;
  Append(&world->st_ActivObjects, object, id);
  // Set before the test for engine tables, so an object in a world without them still counts as
  // active and WOR_DeactivateObject can undo it.
  object->ul_StatusAndControlFlags |= OBJ_StFlag_Active;
  if (!Tables(world)) return;
  EOT_tdst_SetOfEOT_& eot = world->st_EOT;
  for (const Selector& s : kSelectors)
    if ((id & s.flag) != 0) Add(&(eot.*s.table), object, id);
  if ((id & OBJ_IdFlag_Script) != 0) {
    EOT_AddGaoToAITables(object, &eot, false, true);
    world->b_AISortNeeded = 1;
  }
  if ((id & OBJ_IdFlag_Hierarchy) != 0) {
    {
      CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
      Add(&eot.st_Hierarchy, object, id);
    }
    // The lock is released before this call. The current world is preferred, and the object's own
    // world serves only when no world is current.
    OBJ_AddToBoneHangingIfNeeded(object, WOR_gpst_CurrentWorld != nullptr ? WOR_gpst_CurrentWorld : world);
  }
  if (Modifiers(object) != nullptr) EOT_AddGaoToModifierTables(object, &eot);
}

// Undoes the activation but leaves the object in st_AllObjects, so it can be activated again
// later. Call it before changing identity flags, because they select the engine tables to leave.
void WOR_DeactivateObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0) return;
  object->ul_StatusAndControlFlags &= ~OBJ_StFlag_Active;
  LeaveEngineTables(object, world);
  Remove(&world->st_ActivObjects, object);
}

// Tells WOR_World_DetachObject whether an object without the Visible flag still has to be taken
// from the visibility manager. It isn't the same test as `shown` below: render table B and sector
// elements count only here, shadows and OBJ_CtlFlag_VisibleWithoutVisual only there.
bool WOR_b_ObjectPotentiallyVisible(OBJ_tdst_GameObject_* object) {
  if (IsBone(object)) return false;
  if ((object->ul_IdentityFlags &
       (OBJ_IdFlag_RenderTableB | OBJ_IdFlag_Visual | OBJ_IdFlag_Light | OBJ_IdFlag_Anim)) != 0)
    return true;
  return HasModifier(object, [](const MDF_Modifier* m) {
    return (m->ul_Flags & kModifierVisible) != 0 || m->ul_Type == MDF_Cul_Type_SectoElement;
  });
}

void WOR_MakeObjectVisibleIfFlagsAllow(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (IsBone(object) || (object->ul_StatusAndControlFlags & OBJ_StFlag_Visible) != 0) return;
  // An object held invisible also loses its in-view mark, so a value from an earlier frame doesn't
  // outlast the hiding.
  if ((object->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) != 0) {
    object->uc_InView = 0;
    return;
  }
  const uint32_t id = object->ul_IdentityFlags;
  const bool shown = (id & (OBJ_IdFlag_Visual | OBJ_IdFlag_Anim)) != 0 ||
                     (object->ul_StatusAndControlFlags & OBJ_CtlFlag_VisibleWithoutVisual) != 0 ||
                     (id & OBJ_IdFlag_Light) != 0 || HasModifier(object, [](const MDF_Modifier* m) {
                       return (m->ul_Flags & kModifierVisible) != 0 || m->ul_Type == MDF_Cul_Type_Shadow;
                     });
  if (shown) {
    object->ul_StatusAndControlFlags |= OBJ_StFlag_Visible;
    Visibility()->AddObject(object);
  }
  // Entering a render table sets Visible as well. An object may join one with `shown` false, for
  // instance only through its Modifier39 bit, and without the flag WOR_MakeObjectInvisible would
  // return early and leave the entry in place.
  auto list = [&](TAB_tdst_PFtable_* t) {
    Add(t, object, id);
    object->ul_StatusAndControlFlags |= OBJ_StFlag_Visible;
  };
  if ((id & OBJ_IdFlag_Light) != 0) list(&world->st_LightObjects);
  if ((id & OBJ_IdFlag_RenderTableB) != 0) list(&world->st_RenderObjectsB);
  if ((object->uw_Status2 & OBJ_Status2_Modifier39) != 0) list(&world->st_Modifier39Objects);
  if ((object->uw_Status2 & OBJ_Status2_Particles) != 0) list(&world->st_ParticleObjects);
}

void WOR_MakeObjectInvisible(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Visible) == 0) return;
  Visibility()->RemoveObject(object);
  object->ul_StatusAndControlFlags &= ~OBJ_StFlag_Visible;
  LeaveRenderTables(object, world);
}

int32_t WOR_World_DetachObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object) {
  // Only the super world gets the full detach. In any other world the st_AllObjects entry goes,
  // while the object's flags and its other table entries stay as they are.
  if (world != WOR_GetSuperWorld()) {
    Remove(&world->st_AllObjects, object);
    return 0;
  }
  // The flag only says that a search is worthwhile. The children are found by walking the whole
  // table and comparing each object's father with this one.
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_HasChildren) != 0 &&
      world->st_AllObjects.base != nullptr) {
    TAB_tdst_PFtable_* t = &world->st_AllObjects;
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto* child = static_cast<OBJ_tdst_GameObject_*>(e->p);
      if ((child->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || child->pst_Base == nullptr ||
          child->pst_Base->pst_Hierarchy == nullptr || child->pst_Base->pst_Hierarchy->pst_Father != object)
        continue;
      child->pst_Base->pst_Hierarchy->pst_Father = nullptr;
      child->pst_Base->pst_Hierarchy->pst_FatherInit = nullptr;
      // With this bit gone, a later LeaveEngineTables on the child won't look in the hierarchy
      // tables, so the child has to be taken out of both right here.
      child->ul_IdentityFlags &= ~OBJ_IdFlag_Hierarchy;
      if ((child->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0 && Tables(world)) {
        CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
        Remove(&world->st_EOT.st_Hierarchy, child);
        Remove(&world->st_EOT.st_BoneHanging, child);
      }
      OBJ_FreePart(child, child->pst_Base->pst_Hierarchy);
      child->pst_Base->pst_Hierarchy = nullptr;
    }
  }
  Remove(&world->st_AllObjects, object);
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0) {
    Remove(&world->st_ActivObjects, object);
    LeaveEngineTables(object, world);
    if (Modifiers(object) != nullptr) Visibility()->RemoveSectorizationElement(object);
    // While the object is still counted in some world it keeps its Active flag; the flag goes only
    // at a count of zero or less. The Visible flag is treated the same way below.
    if (object->w_WorldCount <= 0) object->ul_StatusAndControlFlags &= ~OBJ_StFlag_Active;
  }
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Visible) == 0 &&
      !WOR_b_ObjectPotentiallyVisible(object)) {
    // Either way out sets these two flags, which make the activating and showing functions refuse
    // the object until they are cleared again.
    object->ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible | OBJ_CtlFlag_Inactive;
    return 0;
  }
  Visibility()->RemoveObject(object);
  LeaveRenderTables(object, world);
  if (object->w_WorldCount <= 0) object->ul_StatusAndControlFlags &= ~OBJ_StFlag_Visible;
  object->ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible | OBJ_CtlFlag_Inactive;
  return 0;
}

void WOR_ActivateWorldObjects(WOR_tdst_World_* world) {
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  if (t->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // The Process flag makes this setup run once per activation of the world;
    // WOR_DeactivateWorldObjects clears it. The broad phase step below stands outside the test and
    // runs on every call.
    if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0) {
      o->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
      o->f_FactorA = -1.0f;
      o->f_FactorB = 0.0f;
      if ((o->uw_Status2 & OBJ_Status2_Handle) != 0) LOA_g_HandleManager.BaseObjectAdd(o);
    }
    if ((o->ul_StatusAndControlFlags & OBJ_StFlag_BroadPhase) != 0 && SnP::Manager::sm_pInstance != nullptr)
      SnP::Manager::sm_pInstance->AddObject(o, 1);
  }
}

void WOR_DeactivateWorldObjects(WOR_tdst_World_* world) {
  WOR_LoaderBeginCriticalSection();
  uint32_t steps = 0;
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    // An object counted in more than one world is left running, since another world still uses it.
    if (o->w_WorldCount > 1) continue;
    ++steps;
    // The script hears of the deactivation only if its init has been done, and before its sound,
    // broad phase entry and handle are taken away.
    if (o->pst_Extended != nullptr && o->pst_Extended->pst_Ai != nullptr &&
        (o->uc_MiscFlags & OBJ_MiscFlag_InitDone) != 0)
      AI_ExecCallback(o, AI_C_Callback_Deactivate, 0);
    if ((o->uw_Status2 & OBJ_Status2_Audio) != 0) {
      if (CAudioManager::ms_pInstance != nullptr)
        CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_StopObject, 0xFFFFFFFFu, o,
                                                 CAudioInfo::kDefaultAudioType, nullptr);
      o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Audio);
    }
    if ((o->ul_StatusAndControlFlags & OBJ_StFlag_BroadPhase) != 0 && SnP::Manager::sm_pInstance != nullptr) {
      SnP::Manager::sm_pInstance->RemoveObject(o, 1);
      steps += 4;
    }
    if ((o->uw_Status2 & OBJ_Status2_Handle) != 0) LOA_g_HandleManager.BaseObjectFree(o);
    o->ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
    // Spreads the time checks by the work done: a plain object counts 1 and one leaving the broad
    // phase 5, so the check comes after 32 plain objects or after 7 of the others (35).
    if (steps >= 32) {
      WOR_LoaderCheckUsedTime();
      steps = 0;
    }
  }
  WOR_LoaderEndCriticalSection();
}

// Closes the holes and trims each table to its count. Entries move, so no index or entry pointer
// into these tables may be kept across the call.
void WOR_RemoveHolesInTables(WOR_tdst_World_* world) {
  auto compact = [](TAB_tdst_PFtable_* t) {
    if (t->base == nullptr) return;
    TAB_PFtable_RemoveHoles(t);
    TAB_PFtable_Resize(t, t->count);
  };
  compact(&world->st_AllObjects);
  compact(&world->st_ActivObjects);
  compact(&world->st_LightObjects);
  compact(&world->st_RenderObjectsB);
  compact(&world->st_Modifier39Objects);
  compact(&world->st_ParticleObjects);
  if (!Tables(world)) return;
  EOT_tdst_SetOfEOT_& eot = world->st_EOT;
  compact(&eot.st_Anims);
  compact(&eot.st_Dyna);
  compact(&eot.st_ColMap);
  compact(&eot.st_ColInstance1);
  compact(&eot.st_ColInstance2);
  compact(&eot.st_Events);
  {
    CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
    compact(&eot.st_Hierarchy);
    compact(&eot.st_BoneHanging);
  }
  compact(&eot.st_ModifierGen);
  compact(&eot.st_ModifierEngineCall);
}
