/*
 * Keeps a world's engine tables: sets them up, empties and closes them, lists objects in the
 * script and modifier tables, and orders script tables by priority. Each script entry carries the
 * object's identity flags as they were when it was added, and a later pass compares that copy with
 * the live flags to drop outdated entries. Removal leaves holes, so the walks here skip them and
 * the sort compacts the table before it starts. The sort also borrows one bit of the data word as
 * its own mark.
 */
#include "engine/shell/EOTinit.h"

#include <cmath>

#include "engine/base/CriticalSections.h"
#include "engine/shell/EOTservices.h"
#include "engine/objects/OBJstruct.h"

namespace {

// The set is addressed as an array that starts at its first table, so st_Anims must stay the first
// member.
TAB_tdst_PFtable_* Tables(EOT_tdst_SetOfEOT_* set) { return &set->st_Anims; }
// Stops the build when a member is added to the set without raising the table count, which would
// break the indexing above.
static_assert(sizeof(EOT_tdst_SetOfEOT_) == EOT_Cul_NbTables * sizeof(TAB_tdst_PFtable_));

uint32_t Capacity(uint32_t index) {
  return index == 3 || index == 4 ? EOT_Cul_CallbackCapacity : EOT_Cul_DefaultCapacity;
}

// The plain append: callers count on the room, but a full table grows instead of being overrun.
bool Append(TAB_tdst_PFtable_* table, void* p, uint32_t data) {
  // The last pointer names the final usable slot, so the table is full only once next has passed
  // it.
  if (table->base == nullptr || table->next > table->last) {
    const uint32_t used = table->count + table->holes;
    // A tenth more than the slots in use, plus one. The one matters for small tables: 4 used slots
    // give 4.4, rounded to 4, and only the extra one makes room at 5.
    const uint32_t size = static_cast<uint32_t>(std::lround(1.1 * static_cast<double>(used))) + 1;
    if (!TAB_PFtable_Resize(table, size)) return false;
  }
  TAB_PFtable_AddElemWithData(table, p, data);
  return true;
}

// Null when the object has no script part or the reader function is not installed; the caller
// passes that null on to the callback test.
const AI_tdst_ModelCallbacks_* ModelCallbacks(const OBJ_tdst_GameObject_* object) {
  if (object->pst_Extended == nullptr || object->pst_Extended->pst_Ai == nullptr) return nullptr;
  if (AI_gpfn_GetModelCallbacks == nullptr) return nullptr;
  return AI_gpfn_GetModelCallbacks(object->pst_Extended->pst_Ai);
}

}  // namespace

TAB_tdst_PFtable_* EOT_pst_GetTable(EOT_tdst_SetOfEOT_* set, uint32_t index) {
  return index < EOT_Cul_NbTables ? Tables(set) + index : nullptr;
}

void EOT_SetOfEOT_Init(EOT_tdst_SetOfEOT_* set) {
  for (uint32_t i = 0; i < EOT_Cul_NbTables; ++i)
    TAB_PFtable_Init(Tables(set) + i, Capacity(i), EOT_Cf_GrowRatio);
}

void EOT_SetOfEOT_Close(EOT_tdst_SetOfEOT_* set) {
  // Indices 0 to 10 and the two modifier tables named below make up the thirteen.
  for (uint32_t i = 0; i <= 10; ++i) TAB_PFtable_Close(Tables(set) + i);
  TAB_PFtable_Close(&set->st_ModifierEngineCall);
  TAB_PFtable_Close(&set->st_ModifierGen);
}

void EOT_SetOfEOT_Clear(EOT_tdst_SetOfEOT_* set) {
  for (uint32_t i = 0; i <= 8; ++i) TAB_PFtable_Clear(Tables(set) + i);
  {
    // The hierarchy table is emptied under the lock for objects and worlds, so a thread holding it
    // does not meet a half-cleared table. The inner block releases it before the modifier tables
    // are cleared.
    CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
    TAB_PFtable_Clear(&set->st_Hierarchy);
  }
  TAB_PFtable_Clear(&set->st_ModifierGen);
  TAB_PFtable_Clear(&set->st_ModifierEngineCall);
}

// A failed add does not stop the remaining ones, so after a false result the object may still be
// listed in some of the tables.
bool EOT_AddGaoToAITables(OBJ_tdst_GameObject_* object, EOT_tdst_SetOfEOT_* set, bool sort, bool grow) {
  bool ok = grow ? TAB_PFtable_AddElemWithDataAndResize(&set->st_AI, object, object->ul_IdentityFlags)
                 : Append(&set->st_AI, object, object->ul_IdentityFlags);
  if (sort) EOT_AISortWithPriority(&set->st_AI);

  const AI_tdst_ModelCallbacks_* callbacks = ModelCallbacks(object);
  if (AI_b_ModelHasCallback(callbacks, EOT_Cul_Callback13)) {
    ok &= TAB_PFtable_AddElemWithDataAndResize(&set->st_AICallback13, object, object->ul_IdentityFlags);
    if (sort) EOT_AISortWithPriority(&set->st_AICallback13);
  }
  if (AI_b_ModelHasCallback(callbacks, EOT_Cul_Callback2)) {
    ok &= TAB_PFtable_AddElemWithDataAndResize(&set->st_AICallback2, object, object->ul_IdentityFlags);
    if (sort) EOT_AISortWithPriority(&set->st_AICallback2);
  }
  return ok;
}

void EOT_AddGaoToModifierTables(OBJ_tdst_GameObject_* object, EOT_tdst_SetOfEOT_* set) {
  if (object->pst_Extended == nullptr) return;
  bool engineCall = false;
  bool general = false;
  // The whole chain is read before anything is added, so an object with several modifiers of one
  // kind gets one add per table.
  for (const MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next) {
    engineCall |= (m->ul_Flags & MDF_C_Modifier_ApplyInEngineCall) != 0;
    general |= (m->ul_Flags & MDF_C_Modifier_ApplyGen) != 0;
  }
  if (engineCall) TAB_PFtable_AddElemWithDataAndResize(&set->st_ModifierEngineCall, object, 0);
  if (general) TAB_PFtable_AddElemWithDataAndResize(&set->st_ModifierGen, object, 0);
}

void EOT_UpdateIdentityFlagsOfTable(TAB_tdst_PFtable_* table) {
  for (TAB_tdst_PFelem_* e = table->base; e != nullptr && e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    e->flags = static_cast<OBJ_tdst_GameObject_*>(e->p)->ul_IdentityFlags;
  }
}

void EOT_RemoveObjectFromTableIfBadFlag(TAB_tdst_PFtable_* table, uint32_t mask) {
  for (TAB_tdst_PFelem_* e = table->base; e != nullptr && e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    const uint32_t now = static_cast<OBJ_tdst_GameObject_*>(e->p)->ul_IdentityFlags;
    // Only differences under the mask count: stored 0x5 against current 0x4 is removed for mask
    // 0x1 but kept for mask 0x2.
    if (((e->flags ^ now) & mask) != 0) TAB_PFtable_RemoveElem(table, e);
  }
}

uint8_t EOT_uc_GetAIPriority(const OBJ_tdst_GameObject_* object) {
  return object->pst_Extended != nullptr ? object->pst_Extended->uc_AiPrio : OBJ_Cuc_DefaultAiPrio;
}

void EOT_AISortWithPriority(TAB_tdst_PFtable_* table) {
  if (table->base == nullptr) return;
  // Counts per priority (255 needs none: it takes what is left), after dropping the holes.
  uint32_t start[256];
  bool restart = true;
  while (restart) {
    restart = false;
    // Counting starts afresh after each hole removal, because the entries have moved and part of
    // them were already counted.
    for (uint32_t& c : start) c = 0;
    for (TAB_tdst_PFelem_* e = table->base; e < table->next; ++e) {
      // Marks from an earlier sort are still in the data words and would make the entries look
      // placed.
      e->flags &= ~EOT_Cul_SortedMark;
      if (TAB_b_IsAHole(e->p)) {
        TAB_PFtable_RemoveHoles(table);
        restart = true;
        break;
      }
      const uint8_t k = EOT_uc_GetAIPriority(static_cast<OBJ_tdst_GameObject_*>(e->p));
      if (k != 255) ++start[k];
    }
  }
  // Turns counts into first slots. With two entries of priority 127, one of 200 and one of 255,
  // the starts are 0, 2 and 3; 255 comes last, so its missing count shifts nobody.
  uint32_t acc = 0;
  for (uint32_t& c : start) {
    const uint32_t n = c;
    c = acc;
    acc += n;
  }

  // Counting sort in place: each entry not yet in place starts a cycle of moves to the next free slot of
  // its priority, which ends when the cycle comes back to the starting position.
  TAB_tdst_PFelem_* const e = table->base;
  const uint32_t n = static_cast<uint32_t>(table->next - table->base);
  auto prio = [](const TAB_tdst_PFelem_& x) {
    return EOT_uc_GetAIPriority(static_cast<const OBJ_tdst_GameObject_*>(x.p));
  };
  for (uint32_t i = 0; i < n; ++i) {
    if ((e[i].flags & EOT_Cul_SortedMark) != 0) continue;
    uint8_t k = prio(e[i]);
    uint32_t d = start[k];
    // The entry already sits in the next free slot of its priority; moving the start past it is
    // enough to reserve it.
    if (d == i || d >= n) {
      ++start[k];
      continue;
    }
    // For priorities 200, 127, 127 the first entry goes to slot 2, the 127 it displaces goes to
    // slot 0 and closes the cycle, and the middle one is then found in place.
    TAB_tdst_PFelem_ carried = e[d];
    e[d] = e[i];
    e[d].flags |= EOT_Cul_SortedMark;
    ++start[k];
    for (;;) {
      k = prio(carried);
      d = start[k];
      if (d >= n) {
        // Cannot happen with consistent counts; the carried entry goes to the free slot, never lost.
        e[i] = carried;
        break;
      }
      ++start[k];
      const TAB_tdst_PFelem_ next = e[d];
      e[d] = carried;
      e[d].flags |= EOT_Cul_SortedMark;
      // Slot i held only the old copy of the entry that opened the cycle, so nothing is displaced
      // by filling it.
      if (d == i) break;
      carried = next;
    }
  }
}
