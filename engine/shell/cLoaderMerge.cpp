
/*
 * Joins loaded worlds to the super world and takes them out again, counting for each object how
 * many worlds hold it. On the loader thread a merge first fills a private merge world, whose
 * tables are then appended to the super world's in one critical section; elsewhere objects go into
 * the super world directly. Removal lowers the counts and queues for detaching the objects that no
 * world holds any more. The rest unloads textures that no loaded world marks as used, frees script
 * strings, and keeps the list of group members that the destroying code fills and FreeObjects
 * empties.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioData.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/GRID.h"
#include "engine/script/AI.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/cLoader_Helper.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os_report.h"

// Shared by the garbage collector and the destroy helper, which add members through ParseGroups.
RObjList GroupObjList;

// Bytes of script strings freed by FreeAllStrings, counted as the registry reports them.
static uint32_t s_ulStringsSizeFreed = 0;

namespace {

// Ends the recursion of Parse for groups that contain each other.
constexpr uint32_t kMaxGroupDepth = 64;

// Appends `count` networks to a network record, growing its array.
bool AppendNetworks(WAY_tdst_AllNetworks_* target, WAY_tdst_Network_** networks, uint32_t count) {
  const uint32_t total = target->ul_Num + count;
  auto** grown = static_cast<WAY_tdst_Network_**>(
      _MEM_p_Realloc(target->ppst_AllNetworks, total * sizeof(WAY_tdst_Network_*)));
  // A failed reallocation leaves the old block valid, so the record keeps its networks and its
  // count.
  if (grown == nullptr) return false;
  // The new networks go behind the old ones: with 3 present and 2 added, the copy starts at index
  // 3 and the count becomes 5.
  std::memcpy(grown + target->ul_Num, networks, count * sizeof(WAY_tdst_Network_*));
  target->ppst_AllNetworks = grown;
  target->ul_Num = total;
  return true;
}

}  // namespace

// ---- Merge and removal ----

void WOR_MergeWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t, WOR_tdst_World_* mergeWorld) {
  if (super == nullptr || world == nullptr) return;
  // Marks what the super world already holds, so that the loop over the new world adds only
  // objects that are not there yet.
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(
      &super->st_AllObjects, [](OBJ_tdst_GameObject_* o) { o->uc_ProcessMarks |= OBJ_Process_LoadMark; });
  WOR_tdst_World_* target = super;
  // A merge world given by the caller wins. Otherwise the loader supplies its private one on its
  // own thread and the super world elsewhere.
  if (gpLoader != nullptr) target = mergeWorld != nullptr ? mergeWorld : gpLoader->GetMergeWorld(world, super);
  WOR_tdst_World_* current = WOR_gpst_CurrentWorld;
  // The super world is the current world while objects are added, even when they go into the merge
  // world's tables; the former one is put back afterwards.
  WOR_gpst_CurrentWorld = super;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&world->st_AllObjects, [&](OBJ_tdst_GameObject_* o) {
    // Counted even for objects that are already merged, since WOR_RemoveWorld takes one off for
    // each world that lists them.
    ++o->w_WorldCount;
    // An object whose owner was removed while other worlds still held it has no world; this one
    // adopts it.
    if (o->pst_World == nullptr) o->pst_World = world;
    if ((o->uc_ProcessMarks & OBJ_Process_LoadMark) != 0) return;
    o->pst_World = world;
    WOR_World_AddLoadedObject(target, o, 0);
    // Marked at once, so that a second listing of the object does not add it to the target again.
    o->uc_ProcessMarks |= OBJ_Process_LoadMark;
  });
  WOR_gpst_CurrentWorld = current;
  if (gpLoader != nullptr) {
    // With a merge world of its own, the caller also has to bring the tables into the super world.
    if (mergeWorld == nullptr) gpLoader->MergeWorldTables(super);
    // From here on the settings and networks go to the super world itself, not to the merge world.
    target = super;
  }
  // The world merged last determines the matrix and the file byte, but the background colour only
  // when it has one.
  target->st_Matrix = world->st_Matrix;
  if (world->b_HasBackgroundColor != 0) target->ul_BackgroundColor = world->ul_BackgroundColor;
  target->ul_FileByte = world->ul_FileByte;

  // Waypoint networks: those already there are marked, the world's are appended.
  WAY_tdst_AllNetworks_* mine = world->pst_AllNetworks;
  WAY_tdst_AllNetworks_* theirs = target->pst_AllNetworks;
  // Done before the append, so that this call marks only the older networks.
  if (theirs != nullptr)
    for (uint32_t i = 0; i < theirs->ul_Num; ++i)
      if (theirs->ppst_AllNetworks[i] != nullptr) theirs->ppst_AllNetworks[i]->l_Flags |= 0x4;
  if (mine != nullptr && mine->ul_Num != 0) {
    cLoaderAutoCriticalSection section;
    if (theirs == nullptr) {
      auto* record = static_cast<WAY_tdst_AllNetworks_*>(_MEM_p_Alloc(sizeof(WAY_tdst_AllNetworks_), nullptr));
      if (record != nullptr) {
        *record = {};
        // The new record is attached only once its array is filled; otherwise it is freed and the
        // super world stays without one.
        if (AppendNetworks(record, mine->ppst_AllNetworks, mine->ul_Num))
          target->pst_AllNetworks = record;
        else
          _MEM_Free(record);
      }
    } else {
      AppendNetworks(theirs, mine->ppst_AllNetworks, mine->ul_Num);
    }
  }
  if (world->pst_Grids != nullptr && GRID_ul_GridCount(world->pst_Grids) != 0) {
    cLoaderAutoCriticalSection section;
    GRID_AddAll(world->pst_Grids);
  }
}

void WOR_RemoveWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t keepQueued) {
  if (super == nullptr || world == nullptr) return;
  if (CAudioManager::ms_pInstance != nullptr) {
    char name[16];
    // The package is named after the world's key in eight hex digits: key 0x1a gives "0x0000001a",
    // ten characters that fit the buffer with their terminator.
    std::snprintf(name, sizeof name, "0x%08x", world->ul_Key);
    if (CLoadingManager* lm = CLoadingManager::ms_pInstance) lm->UnloadPackage(name);
  }
  // Handles may name the world by its address: they are unlinked like an object's.
  LOA_g_HandleManager.BaseObjectFree(reinterpret_cast<OBJ_tdst_GameObject_*>(world));
  world->st_AllObjects.ratio = 1.0f;
  WOR_tdst_World_* current = WOR_gpst_CurrentWorld;
  WOR_gpst_CurrentWorld = super;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&world->st_AllObjects, [&](OBJ_tdst_GameObject_* o) {
    // Another world still holds the object: it leaves this world's tables but stays in the super
    // world.
    if (--o->w_WorldCount > 0) {
      WOR_World_DetachObject(world, o);
      // The owner is about to go, so the pointer is cleared; a later merge of a world that lists
      // the object sets it again.
      if (o->pst_World == world) o->pst_World = nullptr;
      return;
    }
    // The last holder is gone. With a loader the object is only queued, and the detach from the
    // super world happens in one pass.
    if (gpLoader != nullptr)
      gpLoader->QueueObjectForDetach(o);
    else
      WOR_World_DetachObject(super, o);
    // Without the mark, a later merge adds the object again instead of taking it for present.
    o->uc_ProcessMarks &= static_cast<uint8_t>(~OBJ_Process_LoadMark);
  });
  WOR_gpst_CurrentWorld = current;

  // The world's networks leave the super world's array; a refilled place is looked at again, so that a
  // network listed twice in a row goes too.
  WAY_tdst_AllNetworks_* mine = world->pst_AllNetworks;
  WAY_tdst_AllNetworks_* theirs = super->pst_AllNetworks;
  // If both were the same world, the loop would shrink the very array it is walking through.
  if (mine != nullptr && theirs != nullptr && world != super) {
    cLoaderAutoCriticalSection section;
    for (uint32_t n = 0; n < mine->ul_Num; ++n) {
      WAY_tdst_Network_* gone = mine->ppst_AllNetworks[n];
      for (uint32_t i = 0; i < theirs->ul_Num;) {
        if (theirs->ppst_AllNetworks[i] != gone) {
          ++i;
          continue;
        }
        // The last network fills the gap, so the order is not kept: removing A from A, B, C leaves
        // C, B.
        theirs->ppst_AllNetworks[i] = theirs->ppst_AllNetworks[theirs->ul_Num - 1];
        --theirs->ul_Num;
      }
    }
    // An empty array is freed and its pointer cleared, so the next AppendNetworks starts from a
    // null block.
    if (theirs->ul_Num == 0) {
      _MEM_Free(theirs->ppst_AllNetworks);
      theirs->ppst_AllNetworks = nullptr;
    } else if (auto** shrunk = static_cast<WAY_tdst_Network_**>(
                   _MEM_p_Realloc(theirs->ppst_AllNetworks, theirs->ul_Num * sizeof(WAY_tdst_Network_*)))) {
      // If shrinking fails, the larger array simply stays in use.
      theirs->ppst_AllNetworks = shrunk;
    }
  }
  GRI_DestroyAllGrids(&world->pst_Grids);
  // With keepQueued set the objects stay queued, so a caller can remove several worlds and detach
  // everything together.
  if (keepQueued == 0 && gpLoader != nullptr) gpLoader->DetachQueuedObjects(super);
}

// ---- The loader's merge world ----

void cLoader::InitializeMergeWorld() {
  // Calling this again keeps the existing merge world.
  if (m_pMergeWorld != nullptr) return;
  m_pMergeWorld = WOR_pst_World_Create();
  if (m_pMergeWorld == nullptr) return;
  WOR_World_Init(m_pMergeWorld, 4096, true);
  std::snprintf(m_pMergeWorld->asz_Name, sizeof m_pMergeWorld->asz_Name, "%s", "ParallelWorld");
}

void cLoader::ClearMergeWorld() {
  WOR_tdst_World_* w = m_pMergeWorld;
  if (w == nullptr) return;
  // Tables that were never allocated have a null base and are passed over.
  for (TAB_tdst_PFtable_* t : {&w->st_AllObjects, &w->st_ActivObjects, &w->st_LightObjects, &w->st_RenderObjectsB,
                               &w->st_Modifier39Objects, &w->st_ParticleObjects})
    if (t->base != nullptr) TAB_PFtable_Clear(t);
  if (w->b_HasEngineTables != 0) EOT_SetOfEOT_Clear(&w->st_EOT);
}

void cLoader::FreeMergeWorld() {
  if (m_pMergeWorld == nullptr) return;
  ClearMergeWorld();
  WOR_World_Destroy(m_pMergeWorld);
  m_pMergeWorld = nullptr;
}

WOR_tdst_World_* cLoader::GetMergeWorld(WOR_tdst_World_*, WOR_tdst_World_* super) {
  // The private world is only for the loader thread; any other caller merges straight into the
  // super world.
  if (!OnLoaderThread() || m_pMergeWorld == nullptr) return super;
  // Cleared before each use, so that nothing left from an earlier merge is appended again.
  ClearMergeWorld();
  return m_pMergeWorld;
}

// Appends the source's slots, holes included, to the target. Say the target has 5 objects in 8
// places and the source 3 objects and 1 hole: 5 + 4 exceeds 8, so it grows to 9 and ends with
// count 8 and holes 1.
bool cLoader::MergePFTables(TAB_tdst_PFtable_* target, TAB_tdst_PFtable_* source) {
  if (target->base != nullptr) TAB_PFtable_RemoveHoles(target);
  const uint32_t n = source->base != nullptr ? source->count + source->holes : 0;
  if (n == 0) return true;
  const uint32_t used = target->base != nullptr ? target->count + target->holes : 0;
  // last points at the final slot, not behind it, hence the added one.
  const uint32_t capacity = target->base != nullptr ? static_cast<uint32_t>(target->last - target->base) + 1 : 0;
  // Failure comes before anything is copied, so both tables keep their objects.
  if (capacity < used + n && !TAB_PFtable_Resize(target, used + n)) return false;
  std::memcpy(target->next, source->base, n * sizeof(TAB_tdst_PFelem_));
  target->next += n;
  target->count += source->count;
  target->holes += source->holes;
  // Emptied after the copy, so that the same objects cannot be appended twice.
  TAB_PFtable_Clear(source);
  return true;
}

void cLoader::MergeWorldTables(WOR_tdst_World_* super) {
  if (!OnLoaderThread() || m_pMergeWorld == nullptr || super == nullptr) return;
  cLoaderAutoCriticalSection section;
  WOR_tdst_World_* m = m_pMergeWorld;
  bool ok = true;
  // The &= evaluates its right side even after a failure, so one table that cannot grow does not
  // stop the others.
  ok &= MergePFTables(&super->st_AllObjects, &m->st_AllObjects);
  ok &= MergePFTables(&super->st_ActivObjects, &m->st_ActivObjects);
  ok &= MergePFTables(&super->st_LightObjects, &m->st_LightObjects);
  ok &= MergePFTables(&super->st_RenderObjectsB, &m->st_RenderObjectsB);
  ok &= MergePFTables(&super->st_Modifier39Objects, &m->st_Modifier39Objects);
  ok &= MergePFTables(&super->st_ParticleObjects, &m->st_ParticleObjects);
  // The engine tables are merged only when both worlds have them.
  if (super->b_HasEngineTables != 0 && m->b_HasEngineTables != 0) {
    EOT_tdst_SetOfEOT_& s = super->st_EOT;
    EOT_tdst_SetOfEOT_& t = m->st_EOT;
    for (auto member : {&EOT_tdst_SetOfEOT_::st_Anims, &EOT_tdst_SetOfEOT_::st_Dyna, &EOT_tdst_SetOfEOT_::st_AI,
                        &EOT_tdst_SetOfEOT_::st_AICallback13, &EOT_tdst_SetOfEOT_::st_AICallback2,
                        &EOT_tdst_SetOfEOT_::st_ColMap, &EOT_tdst_SetOfEOT_::st_ColInstance1,
                        &EOT_tdst_SetOfEOT_::st_ColInstance2, &EOT_tdst_SetOfEOT_::st_Events})
      ok &= MergePFTables(&(s.*member), &(t.*member));
    {
      // The hierarchy and bone-hanging tables need this second lock besides the loader's section.
      CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
      ok &= MergePFTables(&s.st_Hierarchy, &t.st_Hierarchy);
      ok &= MergePFTables(&s.st_BoneHanging, &t.st_BoneHanging);
    }
    ok &= MergePFTables(&s.st_ModifierGen, &t.st_ModifierGen);
    ok &= MergePFTables(&s.st_ModifierEngineCall, &t.st_ModifierEngineCall);
  }
  // A table that could not grow keeps its objects in the merge world, which is cleared next: say so.
  if (!ok) LOG_Msg(64, 2, "cLoader: a super-world table could not grow; merged objects are missing from it\n");
  // The appended slots brought the source's holes along; they are closed here.
  WOR_RemoveHolesInTables(super);
  WOR_RemoveHolesInTables(m);
  if (super->b_HasEngineTables != 0) {
    // Appending put the new entries behind the old ones whatever their priority, so the three
    // script tables are sorted again.
    EOT_AISortWithPriority(&super->st_EOT.st_AI);
    EOT_AISortWithPriority(&super->st_EOT.st_AICallback13);
    EOT_AISortWithPriority(&super->st_EOT.st_AICallback2);
  }
}

// ---- Textures no world uses ----

void cLoader::PurgeUnUsedTextures() {
  const int32_t count = TEX_List_GetMaxNbTextures();
  if (count <= 0) return;
  // One byte per texture, gathered over all the worlds asked: a single world's mark is enough to
  // keep a texture.
  std::vector<uint8_t> used(static_cast<size_t>(count), 0);
  auto add = [&](WOR_tdst_World_* world) {
    uint8_t* marks = MAT_pc_GetAllUsedTextureIndex(nullptr, static_cast<uint32_t>(count), world);
    if (marks == nullptr) return;
    for (int32_t i = 0; i < count; ++i) used[static_cast<size_t>(i)] |= marks[i];
    // Each query returns an array of its own, which is freed here once its marks are merged.
    _MEM_Free(marks);
  };
  for (const auto& [key, state] : m_LoadedMap) {
    if (state == eStillLoading) {
      OSReport("World Still Loading\n");
      continue;
    }
    BFManager* m = BFManager::GetInstance();
    const uintptr_t p = m != nullptr ? m->SearchAddressWithKey(key) : 0xFFFFFFFFu;
    // Both 0 and 0xFFFFFFFF mean that the key has no address, so neither may be used as a world
    // pointer.
    if (p != 0 && p != 0xFFFFFFFFu) add(reinterpret_cast<WOR_tdst_World_*>(p));
  }
  // The super world is asked as well, since it is added apart from the map.
  add(m_pSuperWorld);
  for (int32_t i = 0; i < count; ++i) {
    const TEX_tdst_Data_* t = TEX_List_GetTexture(i);
    // A texture is unloaded only when it exists, state bit 0x1 is set, no world marked it and flag
    // 0x100 is clear.
    if (t != nullptr && (t->ul_State & 0x1u) != 0 && used[static_cast<size_t>(i)] == 0 && (t->uw_Flags & 0x100u) == 0)
      TEX_List_UnloadFromHardware(i);
  }
}

// ---- Group members freed after a purge ----

RObjList::~RObjList() { Reset(); }

void RObjList::Reset() {
  // Frees the list alone; the objects in it are left as they are.
  _MEM_Free(m_pEntries);
  m_pEntries = nullptr;
  m_ulCount = m_ulCapacity = 0;
  m_bBusy = false;
}

bool RObjList::AddObject(OBJ_tdst_GameObject_* object) {
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_pEntries[i].pst_Object != object) continue;
    // An entry at 0 was cancelled by SubObject or already handled by FreeObjects. Adding the
    // object again does not revive it, yet still reports success.
    if (m_pEntries[i].ul_Count != 0) ++m_pEntries[i].ul_Count;
    return true;
  }
  if (m_ulCount == m_ulCapacity) {
    const uint32_t capacity = m_ulCapacity == 0 ? kInitialCapacity : m_ulCapacity * 2;
    auto* grown = static_cast<Entry*>(_MEM_p_Realloc(m_pEntries, capacity * sizeof(Entry)));
    // The old array stays valid, so the members listed so far are kept.
    if (grown == nullptr) {
      LOG_Msg(64, 2, "RObjList: the group member list cannot grow\n");
      return false;
    }
    m_pEntries = grown;
    m_ulCapacity = capacity;
  }
  m_pEntries[m_ulCount] = Entry{object, 1, m_ulCount};
  ++m_ulCount;
  return true;
}

void RObjList::SubObject(OBJ_tdst_GameObject_* object) {
  // While FreeObjects removes an object, entries are not cancelled from here.
  if (m_bBusy) return;
  for (uint32_t i = 0; i < m_ulCount; ++i)
    if (m_pEntries[i].pst_Object == object && m_pEntries[i].ul_Count != 0) {
      // The entry keeps its place with a count of 0, which makes FreeObjects skip it.
      m_pEntries[i].ul_Count = 0;
      return;
    }
}

void RObjList::FreeObjects() {
  // The count is read anew in each round, so members listed during a removal are handled in this
  // same run.
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    OBJ_tdst_GameObject_* o = m_pEntries[i].pst_Object;
    if (m_pEntries[i].ul_Count == 0) continue;
    if (WOR_gpst_CurrentWorld != nullptr) {
      WOR_World_DetachObject(WOR_gpst_CurrentWorld, o);
      o->pst_World = nullptr;
    }
    // The entry is cleared before the removal: the removal lists the object's own members and may move
    // the entries as the list grows.
    m_pEntries[i].ul_Count = 0;
    m_bBusy = true;
    OBJ_GameObject_Remove(o, 0);
    m_bBusy = false;
  }
  // The array keeps its capacity for the next use.
  m_ulCount = 0;
}

// Lists members depth first: if G holds H and H holds A, the list gets A, then H. G itself is not
// listed, as its own destruction is already under way.
void RObjList::Parse(OBJ_tdst_GameObject_* object, uint32_t depth) {
  if (object == nullptr || depth >= kMaxGroupDepth || (object->ul_IdentityFlags & OBJ_IdFlag_Group) == 0) return;
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if (x == nullptr || x->pst_Group == nullptr || x->pst_Group->pst_AllObjects == nullptr) return;
  TAB_tdst_PFtable_* t = x->pst_Group->pst_AllObjects;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(t, [&](OBJ_tdst_GameObject_* member) {
    // A group may list itself; following that would recurse and queue the group as its own member.
    if (member == object) return;
    Parse(member, depth + 1);
    AddObject(member);
  });
}

void RObjList::ParseGroups(OBJ_tdst_GameObject_* object) { Parse(object, 0); }

void FreeAllStrings() {
  if (g_AllStrings == nullptr) return;
  for (char* s : *g_AllStrings) {
    // The terminator counts too, so "abc" adds 4 bytes; a null entry adds none.
    s_ulStringsSizeFreed += s != nullptr ? static_cast<uint32_t>(std::strlen(s)) + 1 : 0;
    _MEM_Free(s);
  }
  // The freed pointers must leave the list, or a second call would free them again.
  g_AllStrings->clear();
}
