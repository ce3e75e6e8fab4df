// Action kits and actions: their files, their users and their release.
#include <cstring>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEload.h"
#include "engine/base/BASarray.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

namespace {

// Builds action kits and actions from their files, counts their users and frees them with the last
// one. Loading has two steps: the parse functions leave file keys in the pointer fields, then the
// callbacks take each key out and record a reference for the field. An action counts the kits in
// use that name it, and its first user takes hold of its track lists and shapes. Release runs the
// same way back, with replaced actions exchanged for the initial ones before a kit's actions are
// freed.
constexpr uint32_t kEmptyKitRoom = 2000;
// Entries reserved behind an empty record: 2000 action pointers for a kit, 16 items for an action.
// The counts in the record stay 0.
constexpr uint32_t kEmptyActionRoom = 16;

// The second bank first, the default allocator when it is full.
void* Zeroed2(uint32_t size) {
  void* p = _MEM_p_Alloc2(size, "ACT");
  if (p == nullptr) p = _MEM_p_Alloc(size, "ACT");
  // The parsers rely on the zeroes: user counts, saved actions and transition tables not read yet
  // start as 0 or null.
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void* Zeroed(uint32_t size) {
  void* p = _MEM_p_Alloc(size, "ACT");
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

bool IsNoKey(uint32_t key) { return key == 0 || key == 0xFFFFFFFFu; }

// ACT_FreeAction calls this after each item, when that item's lists have been released and nulled.
// It does nothing when sliced is 0 or the hook is not set.
void Sliced(int32_t sliced) {
  if (sliced != 0 && ANI_gst_ShellHooks().pfn_CheckUsedTime != nullptr)
    ANI_gst_ShellHooks().pfn_CheckUsedTime();
}

// Called before the record's memory is freed, so that the manager is not left with an address that
// may be used again.
void Forget(const void* record) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(record));
}

// The file's bytes of a key, null when the archive has none.
char* ReadFile(uint32_t key, uint32_t* length) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  *length = 0;
  return archive->ReadFileTmp(key, length, true, false);
}

void Report(const char* what, uint32_t key) {
  LOG_Msg(64, 2, "ACT: the %s 0x%08X is damaged and is not loaded\n", what, key);
}

template <typename T>
uintptr_t* Slot(T** field) {
  // Views a pointer field as an integer, which lets the same field hold a file key first and an
  // address later.
  return reinterpret_cast<uintptr_t*>(field);
}

// A pointer field that holds a key until its reference is recorded.
template <typename T>
void HoldKey(T** field, uint32_t key) {
  *Slot(field) = key;
}

// Takes the key out of a field (leaving it null) and records its reference.
template <typename T>
void Refer(T** field, LOA_tdpfnul_Callback callback) {
  // The key has to be read before the field is nulled. A field that names no file simply stays
  // null.
  const auto key = static_cast<uint32_t>(*Slot(field));
  *field = nullptr;
  if (!IsNoKey(key)) _LOA_MakeFileRef(key, Slot(field), callback, LOA_C_MustExist);
}

// The array header, pairs and records share one block, so one free per item releases a whole
// table.
void FreeTransitions(ACT_st_Action_* action) {
  for (uint32_t i = 0; i < action->uc_NumberOfItems; ++i) {
    _MEM_Free(action->ast_Items[i].pst_Transitions);
    action->ast_Items[i].pst_Transitions = nullptr;
  }
}

// One transition table into a single block: the array header, c pairs {key, pointer} and the c
// four-byte records they point at.
BAS_tdst_barray_* ReadTransitions(host::ByteReader& r, bool binary) {
  if (!binary) r.Skip(4);
  const uint32_t count = r.U32();
  if (!binary) r.Skip(4);
  const uint32_t grow = r.U32();
  // Bytes one transition takes in the file: a key and a four-byte record make 8 in the binary
  // form; the other form has 4 more after each key, giving 12.
  const uint32_t perEntry = (binary ? 4u : 8u) + 4u;
  // The division comes first so that the product cannot overflow: at 12 bytes the limit is
  // 178956970 entries. Comparing with the remaining bytes then stops a damaged count before it
  // sizes an allocation.
  if (r.failed() || count > 0x7FFFFFFF / perEntry || count * perEntry > r.remaining()) return nullptr;
  const uint32_t size = static_cast<uint32_t>(sizeof(BAS_tdst_barray_)) +
                        count * static_cast<uint32_t>(sizeof(BAS_tdst_Key_) + sizeof(ACT_tdst_Transition_));
  auto* array = static_cast<BAS_tdst_barray_*>(Zeroed2(size));
  if (array == nullptr) return nullptr;
  auto* entries = reinterpret_cast<BAS_tdst_Key_*>(array + 1);
  auto* records = reinterpret_cast<ACT_tdst_Transition_*>(entries + count);
  array->entries = count != 0 ? entries : nullptr;
  array->count = array->capacity = static_cast<int32_t>(count);
  array->grow = static_cast<int32_t>(grow & 0x7FFFFFFF);
  bool sorted = true;
  // The file holds all the keys first and the records after them, hence two loops. Each pair
  // points at the record of its own index, so sorting the pairs later leaves the records where
  // they are.
  for (uint32_t i = 0; i < count; ++i) {
    entries[i].key = r.U32();
    if (!binary) r.Skip(4);
    entries[i].value = reinterpret_cast<uintptr_t>(&records[i]);
    // Equal neighbours count as out of order too: keys 2, 5, 5 lead to a sort.
    if (i > 0 && entries[i].key <= entries[i - 1].key) sorted = false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    records[i].uw_Action = r.U16();
    records[i].uc_Flag = r.U8();
    records[i].uc_Blend = r.U8();
  }
  // The file lists the keys in ascending order, as the search needs; a table out of order is sorted
  // (each key keeps its record).
  if (!sorted) BAS_bsort(array);
  return array;
}

}  // namespace

// ---- Files --------------------------------------------------------------------------------------------

ACT_st_ActionKit_* ACT_pst_ParseActionKit(const char* buffer, uint32_t size, bool binary) {
  const uint32_t entry = binary ? 4u : 8u;
  // Host: a size that is no whole number of entries is a damaged file (the console read the last one
  // past its end).
  if (size % entry != 0) return nullptr;
  const uint32_t n = size / entry;
  // The record keeps its count in 16 bits; a larger one would be cut short.
  if (n > 0xFFFF) return nullptr;
  const uint32_t room = n != 0 ? n : kEmptyKitRoom;
  auto* kit = static_cast<ACT_st_ActionKit_*>(
      Zeroed(static_cast<uint32_t>(sizeof(ACT_st_ActionKit_) + room * sizeof(ACT_st_Action_*))));
  if (kit == nullptr) return nullptr;
  // The pointer array lies right behind the record in the same block, so freeing the kit frees
  // both.
  kit->dpst_Actions = reinterpret_cast<ACT_st_Action_**>(kit + 1);
  kit->uw_NumberOfActions = static_cast<uint16_t>(n);
  host::ByteReader r(buffer, size);
  for (uint32_t i = 0; i < n; ++i) {
    HoldKey(&kit->dpst_Actions[i], r.U32());
    if (!binary) r.Skip(4);
  }
  if (r.failed()) {
    // The entries are still bare keys at this point, so the block is all there is to free.
    _MEM_Free(kit);
    return nullptr;
  }
  return kit;
}

ACT_st_Action_* ACT_pst_ParseAction(const char* buffer, uint32_t size, bool binary) {
  host::ByteReader r(buffer, size);
  // An empty file is valid and gives an action with no items and no loop.
  const uint32_t n = size != 0 ? r.U8() : 0;
  const uint8_t loop = size != 0 ? r.U8() : ACT_C_NoLoop;
  if (size != 0 && !binary) r.Skip(2);
  // Eight track keys take 32 bytes, the frequency, transition word and shape 12, four single bytes
  // 4 and the flags 2: 50 in all. The other form adds 2 bytes of padding.
  const uint32_t itemBytes = binary ? 50u : 52u;
  if (r.failed() || n * itemBytes > r.remaining()) return nullptr;
  const uint32_t room = n != 0 ? n : kEmptyActionRoom;
  auto* action = static_cast<ACT_st_Action_*>(
      Zeroed2(static_cast<uint32_t>(sizeof(ACT_st_Action_) + room * sizeof(ACT_st_ActionItem_))));
  if (action == nullptr) return nullptr;
  action->ast_Items = reinterpret_cast<ACT_st_ActionItem_*>(action + 1);
  action->uc_NumberOfItems = static_cast<uint8_t>(n);
  action->uc_ItemForLoop = loop;
  // Indexed by item; the item count is one byte, so 256 entries are enough.
  bool withTransitions[256] = {};
  for (uint32_t i = 0; i < n; ++i) {
    ACT_st_ActionItem_& item = action->ast_Items[i];
    for (EVE_tdst_ListTracks_*& list : item.apst_Tracks) HoldKey(&list, r.U32());
    item.f_Frequency = r.F32();
    // This word only tells whether the item has a table. The tables themselves follow after the
    // last item, in item order, and are read by the second loop.
    withTransitions[i] = r.U32() != 0;
    const uint32_t shape = r.U32();
    HoldKey(&item.pst_Shape, shape == 0xFFFFFFFFu ? 0u : shape);
    item.uc_Repetition = r.U8();
    if (item.uc_Repetition == 0) item.uc_Repetition = 1;
    item.uc_Reserved = r.U8();
    item.uc_PlayFlags = r.U8();
    item.uc_Reserved2 = r.U8();
    item.uw_Flags = r.U16();
    if (!binary) r.Skip(2);
  }
  bool ok = !r.failed();
  for (uint32_t i = 0; ok && i < n; ++i) {
    if (!withTransitions[i]) continue;
    action->ast_Items[i].pst_Transitions = ReadTransitions(r, binary);
    ok = action->ast_Items[i].pst_Transitions != nullptr && !r.failed();
  }
  if (!ok) {
    // Frees the tables read so far. The track and shape fields still hold keys, with no reference
    // recorded, and need no release.
    FreeTransitions(action);
    _MEM_Free(action);
    return nullptr;
  }
  return action;
}

uintptr_t ACT_ul_ActionKitCallback(uint32_t key) {
  uint32_t length = 0;
  char* buffer = ReadFile(key, &length);
  if (buffer == nullptr) return 0;
  ACT_st_ActionKit_* kit = ACT_pst_ParseActionKit(buffer, length, LOA_IsBinaryData());
  if (kit == nullptr) {
    Report("action kit", key);
    return 0;
  }
  // References are recorded only for a kit that parsed completely, so none can point into a block
  // that a failed parse has freed.
  for (uint32_t i = 0; i < kit->uw_NumberOfActions; ++i) Refer(&kit->dpst_Actions[i], &ACT_ul_ActionCallback);
  return reinterpret_cast<uintptr_t>(kit);
}

uintptr_t ACT_ul_ActionCallback(uint32_t key) {
  uint32_t length = 0;
  char* buffer = ReadFile(key, &length);
  if (buffer == nullptr) return 0;
  ACT_st_Action_* action = ACT_pst_ParseAction(buffer, length, LOA_IsBinaryData());
  if (action == nullptr) {
    Report("action", key);
    return 0;
  }
  // The items lie in the action's own block and do not move, so the addresses of their fields can
  // be handed out as the places to fill.
  for (uint32_t i = 0; i < action->uc_NumberOfItems; ++i) {
    ACT_st_ActionItem_& item = action->ast_Items[i];
    for (EVE_tdst_ListTracks_*& list : item.apst_Tracks) Refer(&list, &EVE_ul_CallbackLoadListTracks);
    Refer(&item.pst_Shape, &ANI_ul_ShapeCallback);
  }
  return reinterpret_cast<uintptr_t>(action);
}

// ---- Users and release --------------------------------------------------------------------------------

namespace {
// An action's first user: every item's track lists (readied) and shape gain one.
void TakeAction(ACT_st_Action_* action) {
  // Counting goes by item: a list named by two items gains two instances, matching the release per
  // item in ACT_FreeAction.
  for (uint32_t i = 0; i < action->uc_NumberOfItems; ++i) {
    ACT_st_ActionItem_& item = action->ast_Items[i];
    for (EVE_tdst_ListTracks_* list : item.apst_Tracks) {
      if (list == nullptr) continue;
      ++list->ul_NbOfInstances;
      EVE_ResolveListTrackRef(list, 1);
    }
    if (item.pst_Shape != nullptr) ++item.pst_Shape->uw_NbUsers;
  }
}
}  // namespace

void ACT_ActionKitAddUser(ACT_st_ActionKit_* kit) {
  // A count that has reached 0xFFFF stays there, since one more would wrap it to 0 and make the
  // kit look unused.
  if (kit == nullptr || kit->uw_NbUsers == 0xFFFF) return;
  if (kit->uw_NbUsers++ != 0) return;
  for (uint32_t a = 0; a < kit->uw_NumberOfActions; ++a) {
    ACT_st_Action_* action = kit->dpst_Actions[a];
    if (action == nullptr || action->uw_NbUsers == 0xFFFF) continue;
    // An action shared by two kits in use has two users, but its lists and shapes are taken only
    // once.
    if (action->uw_NbUsers++ == 0) TakeAction(action);
  }
}

void ACT_FreeAction(ACT_st_Action_** action, int32_t sliced) {
  if (action == nullptr || *action == nullptr) return;
  ACT_st_Action_* a = *action;
  *action = nullptr;
  // Host: an action that never had a user (its kit's object was freed before it was attached) first
  // takes its lists and shapes as a user would, so that a list two of its items share is released once
  // per item and freed once (the console freed it twice).
  if (a->uw_NbUsers == 0) {
    TakeAction(a);
    a->uw_NbUsers = 1;
  }
  // Other kits may still use the action; then only the caller's pointer is gone.
  if (--a->uw_NbUsers != 0) return;
  for (uint32_t i = 0; i < a->uc_NumberOfItems; ++i) {
    ACT_st_ActionItem_& item = a->ast_Items[i];
    for (EVE_tdst_ListTracks_*& list : item.apst_Tracks) {
      EVE_DeleteListTracks(list);
      list = nullptr;
    }
    ANI_FreeShape(&item.pst_Shape);
    Sliced(sliced);
  }
  // The tables are reached through the items, which lie in the action's block, so they must go
  // before the block does.
  FreeTransitions(a);
  Forget(a);
  _MEM_Free(a);
}

void ACT_FreeActionKit(ACT_st_ActionKit_** kit, int32_t sliced) {
  if (kit == nullptr || *kit == nullptr) return;
  ACT_st_ActionKit_* k = *kit;
  *kit = nullptr;
  // A kit that was never attached has 0 users; the test keeps the count from wrapping, and the kit
  // is freed at once.
  if (k->uw_NbUsers > 0) --k->uw_NbUsers;
  if (k->uw_NbUsers != 0) return;
  // Must come before the loop below: it releases the replacements and puts the initial actions
  // back, and the loop then releases those. Otherwise the initial actions would never be freed.
  ACT_ActionRestoreInit(nullptr, k, sliced);
  for (uint32_t i = 0; i < k->uw_NumberOfActions; ++i) ACT_FreeAction(&k->dpst_Actions[i], sliced);
  Forget(k);
  _MEM_Free(k);
}

void ACT_ActionRestoreInit(OBJ_tdst_GameObject_*, ACT_st_ActionKit_* kit, int32_t sliced) {
  if (kit == nullptr || kit->dpst_SavedInitActions == nullptr) return;
  for (uint32_t i = 0; i < kit->uw_NumberOfActions; ++i) {
    // The replacement loses the user this kit held, then the initial action takes its place with
    // its own user count unchanged.
    ACT_FreeAction(&kit->dpst_Actions[i], sliced);
    kit->dpst_Actions[i] = kit->dpst_SavedInitActions[i];
  }
  // Only the array goes; the actions it named are in the kit again.
  _MEM_Free(kit->dpst_SavedInitActions);
  kit->dpst_SavedInitActions = nullptr;
}

void ACT_UseInitialActionKitOfPart(ANI_st_GameObjectAnim_* part) {
  // When the initial kit is already the current one, releasing it would drop the very kit that is
  // to stay.
  if (part == nullptr || part->pst_InitialActionKit == nullptr ||
      part->pst_InitialActionKit == part->pst_ActionKit)
    return;
  ACT_FreeActionKit(&part->pst_ActionKit, 0);
  // The initial kit moves over with the user it already has, so no user is added, and clearing the
  // other pointer keeps it from being released twice.
  part->pst_ActionKit = part->pst_InitialActionKit;
  part->pst_InitialActionKit = nullptr;
}

void ACT_UseInitialActionKit(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_InitialActionKit == nullptr) return;
  // With an animation graph the request is reported and nothing changes; the part's current kit
  // stays.
  if (part->pst_AnimGraph != nullptr) {
    LOG_Msg(64, 2, "ACT_UseInitialActionKit : Failed, Game object does have an animgraph");
    return;
  }
  // Stops the object while its current kit still exists, as the next call may free that kit and
  // the action being played.
  ANI_Stop(object);
  ACT_UseInitialActionKitOfPart(part);
}
