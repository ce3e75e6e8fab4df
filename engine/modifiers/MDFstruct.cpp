// The modifier base, the factory, the chain in the game-object file, duplication, reinitialisation, the
// drivers and pause. The table of kinds and the lookup by type are in MDFkinds.cpp.
#include "engine/modifiers/MDFstruct.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/base/LOAref.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOstaticLOD.h"
#include "graphics/kit/MATstruct.h"
#include "platform/host/hook_table.h"
#include "platform/os/os_report.h"

namespace {

// Walks along a linked chain stop after this many modifiers, so a list that loops back on itself
// cannot hang the caller.
constexpr uint32_t kMaxChain = MDF_Cul_MaxChain;

// The references the payloads of the chain being read named, held until their modifier is kept.
struct PendingRef {
  MDF_Modifier* owner;
  uint32_t key;
  // Where the resolved reference is written, usually a field of the owner itself, so an entry must
  // not outlive its owner.
  uintptr_t* slot;
  // Null for the references made by MDF_MakeObjectRef.
  uintptr_t (*callback)(uint32_t key);
};
// Null except while MDF_ul_Modifier_Load reads a chain on this thread; MDF_MakeFileRef tests it to
// choose between queueing a reference and making it at once.
thread_local std::vector<PendingRef>* t_pPendingRefs = nullptr;

// Call this before destroying a modifier that was read but not kept: its queued slots would
// otherwise be written after its memory is gone.
void DropRefsOf(std::vector<PendingRef>& refs, const MDF_Modifier* m) {
  refs.erase(std::remove_if(refs.begin(), refs.end(), [m](const PendingRef& r) { return r.owner == m; }),
             refs.end());
}

host::HookTable<MDF_tdst_ShellHooks_> s_ShellHooks("modifier shell");

bool Extended(const OBJ_tdst_GameObject_* o) {
  return o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && o->pst_Extended != nullptr;
}

// The geometry of the visual's graphic object; lod: a static level of detail gives its current level's.
GEO_tdst_Object_* VisualGeometry(OBJ_tdst_GameObject_* o, bool lod) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  GRO_tdst_Struct_* g = v != nullptr ? v->pst_Object : nullptr;
  if (g != nullptr && lod && g->i_Type == static_cast<int32_t>(GRO_GeoStaticLOD)) {
    auto* l = reinterpret_cast<GEO_tdst_StaticLOD_*>(g);
    // A level outside the table gives no geometry instead of reading past the array.
    g = l->uc_CurrentLOD < GEO_C_MaxLOD ? l->dpst_Id[l->uc_CurrentLOD] : nullptr;
  }
  // The cast does not check the kind of graphic object, so test i_Type before using fields that
  // only real geometry has, as PerGeometryStart does.
  return reinterpret_cast<GEO_tdst_Object_*>(g);
}

void SetCurrentObject(OBJ_tdst_GameObject_* o) {
  if (GDInterface* d = GDInterface::GetCurrent()) d->pst_CurrentObject = o;
}

// Runs f on every modifier of the object's chain.
template <class F>
void ForEach(OBJ_tdst_GameObject_* o, F&& f) {
  if (!Extended(o)) return;
  uint32_t n = 0;
  for (MDF_Modifier* m = o->pst_Extended->pst_Modifiers; m != nullptr && n < kMaxChain; ++n) {
    // The link is read before f runs, so f may unlink or delete the modifier it is given, but not
    // the one after it.
    MDF_Modifier* next = m->pst_Next;
    f(m);
    m = next;
  }
}

// One record of a chain. Returns the modifier (kept or not: *kept tells), null when the chain is cut.
MDF_Modifier* LoadRecord(MDF_Reader& r, OBJ_tdst_GameObject_* owner, bool* kept) {
  // A record is a type word, a flag word, a platform mask when the flag word announces one, then
  // the payload, whose length only the kind's own Load knows.
  const uint32_t type = r.U32();
  const uint32_t word = r.U32();
  if (!r.Ok()) {
    OSReport("MDF: modifier chain%s cut short\n", LOA_st_CurrentFileText().sz);
    return nullptr;
  }
  // Fixed: the console went on with a null modifier for an id it did not know, and could not find the
  // rest of the chain; the chain is cut there and the object keeps what came before.
  MDF_Modifier* m = MDF_pst_Modifier_Create(owner, type, nullptr);
  if (m == nullptr) {
    OSReport("MDF: modifier of type %u%s cannot be made: the chain is cut there\n", type,
             LOA_st_CurrentFileText().sz);
    return nullptr;
  }
  // Only these two bits are taken from the record; the flags that the maker gave the modifier stay
  // as they are.
  m->ChangeFlags(m->ul_Flags | (word & (MDF_C_Modifier_HasPlatformMask | MDF_C_Modifier_StartsInactive)));
  if ((word & MDF_C_Modifier_HasPlatformMask) != 0) m->ul_PlatformMask = r.U32();
  // Measured after the optional mask, so it covers the payload and whatever records follow it. If
  // the mask itself was cut short, Load is not called and the record counts as failed.
  const uint32_t left = r.Left();
  // The payload: the kind's own reader over what is left.
  const uint32_t used = r.Ok() ? m->Load(r.Here(), r.Here() + left) : MDF_Cul_LoadFailed;
  // A reader that claims more than was left is refused before the skip: with 12 bytes left, a
  // result of 16 cuts the chain here.
  if (used == MDF_Cul_LoadFailed || used > left) {
    OSReport("MDF: the payload of a modifier of type %u%s cannot be read: the chain is cut there\n", type,
             LOA_st_CurrentFileText().sz);
    if (t_pPendingRefs != nullptr) DropRefsOf(*t_pPendingRefs, m);
    MDF_Modifier_Destroy(m);
    return nullptr;
  }
  r.Skip(used);
  // The starting state is set after the payload has been read, from the flags as Load left them.
  if ((m->ul_Flags & MDF_C_Modifier_StartsInactive) != 0)
    m->SetFlagsOn(MDF_C_Modifier_Inactive);
  else
    m->SetFlagsOff(MDF_C_Modifier_Inactive);
  *kept =
      (m->ul_Flags & MDF_C_Modifier_HasPlatformMask) == 0 || (m->ul_PlatformMask & MDF_C_Platform_This) != 0;
  return m;
}

}  // namespace

// ---- Base ----

MDF_Modifier::MDF_Modifier(OBJ_tdst_GameObject_* owner) : pst_GO(owner) {}

// Host: the base read nothing and returned 0; a kind whose payload this build does not read refuses it,
// so that the chain is cut there instead of reading its payload as the next record.
uint32_t MDF_Modifier::Load(char*, const char*) { return MDF_Cul_LoadFailed; }

// OnActivate and OnDeactivate run only when the inactive bit really changes, and before the new
// flags are stored, so inside them ul_Flags still shows the old state. Setting the bit on a
// modifier that is already inactive calls neither.
void MDF_Modifier::ChangeFlags(uint32_t flags) {
  if (((flags ^ ul_Flags) & MDF_C_Modifier_Inactive) != 0) {
    if ((flags & MDF_C_Modifier_Inactive) != 0)
      OnDeactivate();
    else
      OnActivate();
  }
  ul_Flags = flags;
}

void MDF_SetShellHooks(const MDF_tdst_ShellHooks_* hooks) { s_ShellHooks.Install(hooks); }
const MDF_tdst_ShellHooks_* MDF_pst_GetShellHooks() { return s_ShellHooks.Get(); }
const MDF_tdst_ShellHooks_& MDF_ShellHooks() { return s_ShellHooks.InForce(); }

// ---- Factory ----

MDF_Modifier* MDF_pst_Modifier_Create(OBJ_tdst_GameObject_* owner, uint32_t type, MDF_Modifier* source) {
  const MDF_tdst_Kind_* k = MDF_pst_GetKind(type);
  if (k == nullptr || k->pfnp_Create == nullptr) return nullptr;
  MDF_Modifier* m = k->pfnp_Create(owner, source);
  if (m == nullptr) return nullptr;
  // Stamped after the maker returns, so a maker that needs to know what it copies from must look
  // at the source's type, not at that of the new modifier.
  m->ul_Type = type;
  return m;
}

// This does not unlink the modifier: take it out of its chain first, or its neighbours keep
// pointers to freed memory.
void MDF_Modifier_Destroy(MDF_Modifier* modifier) { delete modifier; }

// The caller's own pointer to the first modifier is left as it was, so clear it if it can be used
// again.
void MDF_Modifier_DestroyList(MDF_Modifier* first) {
  uint32_t n = 0;
  while (first != nullptr && n++ < kMaxChain) {
    MDF_Modifier* next = first->pst_Next;
    MDF_Modifier_Destroy(first);
    first = next;
  }
}

// ---- Chain ----

void MDF_MakeFileRef(MDF_Modifier* modifier, uint32_t key, uintptr_t* slot,
                     uintptr_t (*callback)(uint32_t key)) {
  if (slot == nullptr) return;
  *slot = 0;
  // All bits set is the key for no reference; the slot has already been cleared and stays null.
  if (key == 0xFFFFFFFFu) return;
  // During a chain load the request is only queued, because the modifier may still be dropped for
  // a failed payload or for its platform. Until the replay at the end of the load the slot reads
  // null, so Load cannot use what it refers to.
  if (t_pPendingRefs != nullptr) {
    t_pPendingRefs->push_back({modifier, key, slot, callback});
    return;
  }
  if (MDF_ShellHooks().pfn_MakeFileRef != nullptr) MDF_ShellHooks().pfn_MakeFileRef(key, slot, callback);
}

// For object references key 0 also means none; MDF_MakeFileRef itself would pass a 0 on to the
// loader.
void MDF_MakeObjectRef(MDF_Modifier* modifier, uint32_t key, uintptr_t* slot) {
  if (key == 0) {
    if (slot != nullptr) *slot = 0;
    return;
  }
  MDF_MakeFileRef(modifier, key, slot, nullptr);
}

namespace {
uint32_t LoadChain(MDF_Modifier** link, MDF_Reader& r, int32_t follow, OBJ_tdst_GameObject_* owner);
}  // namespace

uint32_t MDF_ul_Modifier_Load(MDF_Modifier** link, char* cursor, const char* end, int32_t follow,
                              OBJ_tdst_GameObject_* owner) {
  MDF_Reader r(cursor, end);
  if (link == nullptr) return MDF_Cul_ChainCut;
  std::vector<PendingRef> refs;
  // The list in force is saved so that a chain loaded from inside another one's payload collects
  // its references apart.
  std::vector<PendingRef>* outer = t_pPendingRefs;
  t_pPendingRefs = &refs;
  const uint32_t read = LoadChain(link, r, follow, owner);
  // This must come before the replay: with refs still in force, MDF_MakeFileRef would append to
  // the very vector being walked. In a nested load the replay moves the entries to the outer list,
  // which passes them on when the outer chain ends.
  t_pPendingRefs = outer;
  // The kept modifiers' references, in the order their payloads named them.
  for (const PendingRef& ref : refs) MDF_MakeFileRef(ref.owner, ref.key, ref.slot, ref.callback);
  return read;
}

namespace {
uint32_t LoadChain(MDF_Modifier** link, MDF_Reader& r, int32_t follow, OBJ_tdst_GameObject_* owner) {
  MDF_Modifier* lastKept = nullptr;
  // The console read the following records recursively; a loop reads them in the same order.
  for (;;) {
    bool kept = false;
    MDF_Modifier* m = LoadRecord(r, owner, &kept);
    // Records kept before the cut remain linked and their references are still made; only the
    // return value tells the caller that the rest was lost.
    if (m == nullptr) {
      *link = nullptr;
      return MDF_Cul_ChainCut;
    }
    // The link moves on only for kept modifiers, so dropped ones leave no gap: from A, B and C
    // with B meant for another platform, A's next becomes C and C's previous becomes A.
    if (kept) {
      m->pst_Prev = lastKept;
      m->pst_Next = nullptr;
      *link = m;
      link = &m->pst_Next;
      lastKept = m;
    } else {
      DropRefsOf(*t_pPendingRefs, m);
      MDF_Modifier_Destroy(m);
    }
    bool peeked = false;
    // The word is looked at and not consumed, because unless it is the end mark it is the type
    // that LoadRecord reads next. Running out of data at this point is a normal end, not a cut.
    const uint32_t next = r.Peek(&peeked);
    if (follow == 0 || !peeked || next == MDF_Cul_ChainEnd) break;
  }
  *link = nullptr;
  return r.Result();
}
}  // namespace

// Appends at the tail, and since the drivers walk from the head, modifiers run in the order they
// were added. One modifier is added, not a list: its old next link is discarded.
void MDF_Modifier_AddToGameObject(OBJ_tdst_GameObject_* object, MDF_Modifier* modifier) {
  if (object == nullptr || modifier == nullptr || object->pst_Extended == nullptr) return;
  modifier->pst_GO = object;
  modifier->pst_Next = nullptr;
  MDF_Modifier** link = &object->pst_Extended->pst_Modifiers;
  MDF_Modifier* prev = nullptr;
  uint32_t n = 0;
  while (*link != nullptr && n++ < kMaxChain) {
    prev = *link;
    link = &prev->pst_Next;
  }
  modifier->pst_Prev = prev;
  *link = modifier;
}

// Unlinks without destroying, so the caller owns the modifier afterwards. The chain is searched
// first, so a modifier that is not in this object's chain keeps its links untouched.
void MDF_Modifier_DelInGameObject(OBJ_tdst_GameObject_* object, MDF_Modifier* modifier) {
  if (!Extended(object) || modifier == nullptr) return;
  MDF_Modifier*& head = object->pst_Extended->pst_Modifiers;
  bool found = false;
  uint32_t n = 0;
  for (MDF_Modifier* m = head; m != nullptr && n < kMaxChain; m = m->pst_Next, ++n)
    if (m == modifier) {
      found = true;
      break;
    }
  if (!found) return;
  if (head == modifier) {
    head = modifier->pst_Next;
    if (head != nullptr) head->pst_Prev = nullptr;
  } else {
    if (modifier->pst_Prev != nullptr) modifier->pst_Prev->pst_Next = modifier->pst_Next;
    if (modifier->pst_Next != nullptr) modifier->pst_Next->pst_Prev = modifier->pst_Prev;
  }
  // The links are gone from here on, so a caller walking the chain has to fetch the next modifier
  // before this call.
  modifier->pst_Next = modifier->pst_Prev = nullptr;
}

namespace {

bool IsCharacterFx(uint32_t type) {
  return type == MDF_Cul_Type_CharacterFX || type == MDF_Cul_Type_CharacterFXRef;
}

// Replaces the target's chain with copies of the source's; a null source just empties it. The
// source must not be the target's own chain, since the old modifiers are destroyed before the
// copying starts.
void Duplicate(OBJ_tdst_GameObject_* target, MDF_Modifier* source, bool changeShape) {
  if (target == nullptr) return;
  // Only a target that is to receive copies needs the extended part; when it cannot be created,
  // nothing is changed.
  if (source != nullptr && !Extended(target)) {
    if (MDF_ShellHooks().pfn_CreateExtendedIfNot != nullptr) MDF_ShellHooks().pfn_CreateExtendedIfNot(target);
    if (!Extended(target)) return;
  }
  bool sourceHasFx = false;
  uint32_t n = 0;
  // With changeShape false the loop does not run, so character effects are replaced like the other
  // kinds.
  for (MDF_Modifier* s = source; changeShape && s != nullptr && n < kMaxChain; s = s->pst_Next, ++n)
    sourceHasFx |= IsCharacterFx(s->ul_Type);
  bool keptFx = false;
  if (Extended(target)) {
    MDF_Modifier* m = target->pst_Extended->pst_Modifiers;
    n = 0;
    while (m != nullptr && n++ < kMaxChain) {
      MDF_Modifier* next = m->pst_Next;
      // On a change of shape the target keeps its own character effects if the source has some
      // too, and the source's are then skipped below. If the target has none, keptFx stays false
      // and the source's are copied; if the source has none, the target's are destroyed.
      if (sourceHasFx && IsCharacterFx(m->ul_Type)) {
        keptFx = true;
      } else {
        MDF_Modifier_DelInGameObject(target, m);
        MDF_Modifier_Destroy(m);
      }
      m = next;
    }
  }
  n = 0;
  for (MDF_Modifier* s = source; s != nullptr && n < kMaxChain; s = s->pst_Next, ++n) {
    if (keptFx && IsCharacterFx(s->ul_Type)) continue;
    // A source of a kind the factory refuses is skipped.
    MDF_Modifier* copy = MDF_pst_Modifier_Create(target, s->ul_Type, s);
    if (copy == nullptr) continue;
    // Passing through ChangeFlags lets the copy run its activation hook when its state differs
    // from the source's. The paused bit is carried over as well.
    copy->ChangeFlags(s->ul_Flags);
    // Copies keep the source's order, behind any character effects that were kept.
    MDF_Modifier_AddToGameObject(target, copy);
  }
}

}  // namespace

void MDF_Modifier_DuplicateList(OBJ_tdst_GameObject_* target, MDF_Modifier* source) {
  Duplicate(target, source, false);
}

void MDF_Modifier_DuplicateListForChangeShape(OBJ_tdst_GameObject_* target, MDF_Modifier* source) {
  Duplicate(target, source, true);
}

void MDF_Reinit(OBJ_tdst_GameObject_* object) {
  ForEach(object, [](MDF_Modifier* m) {
    if ((m->ul_Flags & MDF_C_Modifier_StartsInactive) != 0)
      m->SetFlagsOn(MDF_C_Modifier_Inactive);
    else
      m->SetFlagsOff(MDF_C_Modifier_Inactive);
    // Cleared directly, since the hooks in ChangeFlags react to the inactive bit alone. Reinit
    // then runs with the starting flags already in place.
    m->ul_Flags &= ~MDF_C_Modifier_Paused;
    m->Reinit();
  });
}

void MDF_GetUsedTextures(MDF_Modifier* first, char* used) {
  uint32_t n = 0;
  for (MDF_Modifier* m = first; m != nullptr && n < kMaxChain; m = m->pst_Next, ++n) m->GetUsedTextures(used);
}

void MDF_MarkObjectTextures(OBJ_tdst_GameObject_* object, uint8_t* used) {
  MDF_GetUsedTextures(MDF_pst_GetFirst(object), reinterpret_cast<char*>(used));
}

MDF_Modifier* MDF_pst_GetFirst(const OBJ_tdst_GameObject_* object) {
  return Extended(object) ? object->pst_Extended->pst_Modifiers : nullptr;
}

// Inactive and paused modifiers count as well, as only the type is compared.
int32_t MDF_b_IsUsingModifier(OBJ_tdst_GameObject_* object, uint32_t type) {
  if (type == 0) return 0;
  uint32_t n = 0;
  for (MDF_Modifier* m = MDF_pst_GetFirst(object); m != nullptr && n < kMaxChain; m = m->pst_Next, ++n)
    if (m->ul_Type == type) return 1;
  return 0;
}

// A group set on the modifier itself wins over the one of its object.
OBJ_tdst_Group_* MDF_Modifier_GetCurGroup(MDF_Modifier* modifier) {
  if (modifier == nullptr) return nullptr;
  if (modifier->pst_CurGroup != nullptr) return modifier->pst_CurGroup;
  OBJ_tdst_GameObject_* o = modifier->pst_GO;
  return o != nullptr && o->pst_Extended != nullptr ? o->pst_Extended->pst_Group : nullptr;
}

// ---- Drivers ----

namespace {
// One of these bits is enough to keep a modifier out of MDF_ApplyAll and MDF_UnApplyAll; the
// first, third and fourth mark those that other drivers run.
constexpr uint32_t kNotPerGeometry = MDF_C_Modifier_ObjectPass | MDF_C_Modifier_Inactive |
                                     MDF_C_Modifier_ApplyGen | MDF_C_Modifier_ApplyInEngineCall;

GEO_tdst_Object_* PerGeometryStart(OBJ_tdst_GameObject_* object) {
  GEO_tdst_Object_* g = VisualGeometry(object, true);
  if (GDInterface* d = GDInterface::GetCurrent()) {
    d->ul_DisplayFlags &= ~0x400u;
    // The kind is checked because the visual may hold a graphic object that is not geometry and
    // has no points to offer. The display flag above is cleared in either case.
    if (g != nullptr && g->st_Id.i_Type == GRO_Geometric) d->pst_LegacyPoints = g->dst_Point;
  }
  return g;
}
}  // namespace

void MDF_ApplyAll(OBJ_tdst_GameObject_* object, int32_t) {
  if (object == nullptr) return;
  GEO_tdst_Object_* g = PerGeometryStart(object);
  ForEach(object, [g](MDF_Modifier* m) {
    // The geometry can be null here, for an object without a visual for instance, so an Apply has
    // to cope with that.
    if ((m->ul_Flags & kNotPerGeometry) == 0) m->Apply(g);
  });
}

// Runs from the head like the apply pass, not in reverse, so effects are not undone last-in
// first-out.
void MDF_UnApplyAll(OBJ_tdst_GameObject_* object, int32_t) {
  if (object == nullptr) return;
  GEO_tdst_Object_* g = VisualGeometry(object, true);
  ForEach(object, [g](MDF_Modifier* m) {
    if ((m->ul_Flags & kNotPerGeometry) == 0) m->Unapply(g);
  });
}

void MDF_ApplyAllGaoExceptModType(OBJ_tdst_GameObject_* object, uint32_t mask, uint32_t type) {
  if (object == nullptr) return;
  GEO_tdst_Object_* g = nullptr;
  if (object->pst_Base != nullptr && (object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0)
    if (auto* v = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu))
      g = reinterpret_cast<GEO_tdst_Object_*>(v->pst_Object);
  ForEach(object, [&](MDF_Modifier* m) {
    // Sharing one bit with the mask is enough to be run.
    if ((m->ul_Flags & MDF_C_Modifier_Inactive) != 0 || (m->ul_Flags & mask) == 0 || m->ul_Type == type)
      return;
    // Set again before each modifier, so one whose Apply changes the current object does not
    // affect the next.
    SetCurrentObject(object);
    m->Apply(g);
  });
}

void MDF_UnApplyAllGaoExceptModType(OBJ_tdst_GameObject_* object, uint32_t type) {
  if (object == nullptr) return;
  GEO_tdst_Object_* g = VisualGeometry(object, true);
  ForEach(object, [&](MDF_Modifier* m) {
    // Unlike the apply side there is no mask: only object-pass modifiers are undone, so those run
    // by the engine call alone get no Unapply from here.
    if ((m->ul_Flags & MDF_C_Modifier_Inactive) != 0 || (m->ul_Flags & MDF_C_Modifier_ObjectPass) == 0 ||
        m->ul_Type == type)
      return;
    SetCurrentObject(object);
    m->Unapply(g);
  });
}

// Type 0 is no kind, so "except type 0" excludes nothing.
void MDF_ApplyAllGao(OBJ_tdst_GameObject_* object, uint32_t mask) {
  MDF_ApplyAllGaoExceptModType(object, mask, 0);
}
void MDF_UnApplyAllGao(OBJ_tdst_GameObject_* object) { MDF_UnApplyAllGaoExceptModType(object, 0); }

void MDF_ApplyAllGaoInEngineCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(
      &world->st_EOT.st_ModifierEngineCall, [](OBJ_tdst_GameObject_* o) {
        // Invisible or hidden objects stay in the table and are merely passed over, so they resume
        // as soon as both flags are clear.
        if ((o->ul_StatusAndControlFlags & (OBJ_CtlFlag_Invisible | OBJ_StFlag_Hidden)) == 0)
          MDF_ApplyAllGao(o, MDF_C_Modifier_ApplyInEngineCall);
      });
}

void MDF_ApplyGen(OBJ_tdst_GameObject_* object) {
  ForEach(object, [](MDF_Modifier* m) {
    // One comparison makes two tests: the generation bit must be set and the inactive bit clear.
    // No geometry is handed over, so these modifiers must accept null.
    if ((m->ul_Flags & (MDF_C_Modifier_Inactive | MDF_C_Modifier_ApplyGen)) == MDF_C_Modifier_ApplyGen)
      m->Apply(nullptr);
  });
}

void MDF_UnApplyGen(OBJ_tdst_GameObject_* object) {
  ForEach(object, [](MDF_Modifier* m) {
    if ((m->ul_Flags & (MDF_C_Modifier_Inactive | MDF_C_Modifier_ApplyGen)) == MDF_C_Modifier_ApplyGen)
      m->Unapply(nullptr);
  });
}

void MDF_MainApplyGen(TAB_tdst_PFtable_* table) {
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(table, [](OBJ_tdst_GameObject_* o) {
    if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) != 0) MDF_ApplyGen(o);
  });
}

void MDF_MainUnApplyGen(TAB_tdst_PFtable_* table) {
  // The process flag is not tested here, so an object that stopped being processed after its apply
  // is still undone; an Unapply may therefore come without a matching Apply.
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(table, [](OBJ_tdst_GameObject_* o) { MDF_UnApplyGen(o); });
}

// ---- Pause ----

namespace {
// This only marks the modifiers. The drivers above do not test the paused bit and go on calling
// Apply, so it is up to each kind to heed it.
void PauseOne(OBJ_tdst_GameObject_* object, bool on) {
  ForEach(object, [on](MDF_Modifier* m) {
    if (on)
      m->SetFlagsOn(MDF_C_Modifier_Paused);
    else
      m->SetFlagsOff(MDF_C_Modifier_Paused);
  });
}

void Pause(OBJ_tdst_GameObject_* object, int32_t withBones, bool on) {
  if (object == nullptr) return;
  PauseOne(object, on);
  // The object itself has been handled by now; an object without animation has no bones to go
  // through.
  if (withBones == 0 || (object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || object->pst_Base == nullptr)
    return;
  auto* anim = static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu);
  if (anim == nullptr || anim->pst_Skeleton == nullptr) return;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(anim->pst_Skeleton->pst_AllObjects,
                                            [on](OBJ_tdst_GameObject_* bone) {
                                              if (Extended(bone)) PauseOne(bone, on);
                                            });
}
}  // namespace

// Pausing is a flag and not a count: after two calls to MDF_Pause, a single MDF_UnPause resumes
// the modifiers.
void MDF_Pause(OBJ_tdst_GameObject_* object, int32_t withBones) { Pause(object, withBones, true); }
void MDF_UnPause(OBJ_tdst_GameObject_* object, int32_t withBones) { Pause(object, withBones, false); }
