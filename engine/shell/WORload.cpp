// World lists, world files and the synchronous world-list switch.
#include "engine/shell/WORload.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/GRID.h"
#include "engine/script/AI.h"
#include "engine/shell/LOAcursor.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORhooks.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/cLoaderHooks.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os_report.h"
#include "ui/Text.h"

uint32_t WOR_gul_CurrentWolKey = 0xFFFFFFFFu;
uint32_t gul_LastWOW = 0xFFFFFFFFu;
uint32_t gulLoadingCpt = 0;
int32_t WOR_gb_HasAddedMaterial = 0;

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFFu;
constexpr uint32_t kMaxVersion = 7;
// Host: the object count of a world file is a capacity hint; a damaged one cannot ask for more than this.
constexpr uint32_t kMaxObjectsHint = 0x10000;
constexpr uint32_t kInProgress = 0xFFFFFFFEu;
// Longest father chain followed when looking for loops.
constexpr uint32_t kMaxChain = 0x10000;

bool Valid(uint32_t key) { return key != 0 && key != kNoKey; }

BFArchive* Archive() {
  BFManager* m = BFManager::GetInstance();
  return m != nullptr ? m->GetDefaultBF() : nullptr;
}

bool FilePresent(uint32_t key) {
  BFArchive* a = Archive();
  return a != nullptr && a->IsFilePresent(key);
}

uint32_t Expand(uint32_t key, std::set<uint32_t>* set, std::map<uint32_t, uint32_t>* seen) {
  if (!LOA_IsBinaryData() && !FilePresent(key)) return 0;
  (*seen)[key] = kInProgress;
  BFArchive* a = Archive();
  uint32_t length = 0;
  char* data = a != nullptr ? a->ReadFileTmp(key, &length, true, false) : nullptr;
  // The shared buffer is reused by the nested lists: keep this one's entries.
  std::vector<char> copy(data != nullptr ? data : "", data != nullptr ? data + (length / 8) * 8 : "");
  uint32_t result = kNoKey;
  std::vector<uint32_t> pending;
  LOA_Cursor c(copy.data(), static_cast<uint32_t>(copy.size()));
  for (size_t i = 0; i < copy.size() / 8; ++i) {
    const uint32_t k = c.U32();
    char kind[4];
    c.Bytes(kind, 4);
    // A list being expanded further up is skipped as a list naming itself is: the loop ends there.
    const auto open = seen->find(k);
    const bool looping = open != seen->end() && open->second == kInProgress;
    if (looping && std::memcmp(kind, ".wol", 4) == 0 && k != key)
      OSReport("WOR: world list %08X names %08X, which is being expanded; skipped\n", key, k);
    if (std::memcmp(kind, ".wol", 4) == 0 && k != key && !looping) {
      pending.push_back(k);
      result = kNoKey;
    } else if (std::memcmp(kind, ".wow", 4) == 0) {
      set->insert(k);
      result = k;
    }
  }
  uint32_t last = kNoKey;
  bool expanded = false;
  for (uint32_t k : pending) {
    auto it = seen->find(k);
    if (it != seen->end()) {
      if (it->second == kInProgress) continue;
      last = it->second;
    } else {
      last = Expand(k, set, seen);
    }
    expanded = true;
  }
  if (result == kNoKey && expanded) result = last;
  (*seen)[key] = result;
  return result;
}

// The objects met so far in a world's table, by address, kept apart from the objects: telling a second
// entry of one object touches none of them, and a large world's objects are far out of the caches.
class SeenObjects {
 public:
  explicit SeenObjects(uint32_t entries) {
    uint32_t capacity = 16;
    while (capacity < entries + entries / 2) capacity *= 2;
    slots_.assign(capacity, 0);
  }
  // True when the object was met before; else it is recorded.
  bool Meet(const void* object) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(object);
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>((static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[i] != 0) {
      if (slots_[i] == a) return true;
      i = (i + 1) & mask;
    }
    slots_[i] = a;
    return false;
  }

 private:
  std::vector<uintptr_t> slots_;
};

// Cuts the object's father link when its chain of fathers loops, so that every walk up a chain ends.
// Objects are checked in the order of the world's table, each before it attaches: an object whose chain
// ends never meets one whose chain loops, so the cuts and every walk up a chain are as they would be
// with all objects checked first.
void CutFatherLoop(OBJ_tdst_GameObject_* o) {
  auto father = [](OBJ_tdst_GameObject_* x) -> OBJ_tdst_GameObject_* {
    if (x == nullptr || (x->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || x->pst_Base == nullptr ||
        x->pst_Base->pst_Hierarchy == nullptr)
      return nullptr;
    return x->pst_Base->pst_Hierarchy->pst_Father;
  };
  // Two walkers, one twice as fast: they meet only on a loop.
  OBJ_tdst_GameObject_* slow = o;
  OBJ_tdst_GameObject_* fast = o;
  bool loop = false;
  for (uint32_t i = 0; i < kMaxChain; ++i) {
    fast = father(father(fast));
    slow = father(slow);
    if (fast == nullptr) break;
    if (fast == slow) {
      loop = true;
      break;
    }
  }
  if (!loop) return;
  BFManager* m = BFManager::GetInstance();
  OSReport("WOR: object %08X hangs in a loop of fathers; its father is cut\n",
           m != nullptr ? m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(o)) : kNoKey);
  o->pst_Base->pst_Hierarchy->pst_Father = nullptr;
  o->pst_Base->pst_Hierarchy->pst_FatherInit = nullptr;
}

}  // namespace

void WOR_LoadWorldSoundPackage(uint32_t key) {
  if (CAudioManager::ms_pInstance == nullptr || CAudioManager::ms_pInstance->IsActive() == 0) return;
  if (CLoadingManager* loading = CLoadingManager::ms_pInstance) loading->LoadPackage(key);
}

uint32_t WOR_ExpandWorldList(uint32_t key, std::set<uint32_t>* set, int32_t) {
  std::map<uint32_t, uint32_t> seen;
  return Expand(key, set, &seen);
}

void WOR_AddWorldToSet(std::set<uint32_t>* set, uint32_t key) {
  if (key == kNoKey) return;
  BFManager* m = BFManager::GetInstance();
  const WOLInfo* info = m != nullptr ? m->GetWOLInfo(key) : nullptr;
  if (info != nullptr) {
    for (uint32_t i = 0; i < info->ul_NbKeys; ++i) set->insert(info->pul_Keys[i]);
    return;
  }
  set->insert(key);
}

uintptr_t WOR_ul_World_LoadCallback(uint32_t key) {
  BFArchive* a = Archive();
  uint32_t length = 0;
  char* data = a != nullptr ? a->ReadFileTmp(key, &length, true, false) : nullptr;
  if (data == nullptr) return 0;
  LOA_Cursor c(data, length);
  char magic[4] = {};
  c.Bytes(magic, 4);
  const uint32_t version = c.U32();
  if (c.Bad() || std::memcmp(magic, ".wow", 4) != 0 || version > kMaxVersion) return 0;
  WOR_tdst_World_* w = WOR_pst_World_Create();
  if (w == nullptr) return 0;
  w->ul_Key = LOA_ul_GetCurrentKey();
  w->ul_TextKey = kNoKey;
  std::vector<LOA_tdst_Ref_> refs;
  auto ref = [&](uint32_t k, uintptr_t* destination, LOA_tdpfnul_Callback callback, uint8_t flags) {
    if (destination != nullptr) *destination = 0;
    refs.push_back(LOA_tdst_Ref_{k, destination, callback, flags, nullptr});
  };
  if (version >= 6) w->ul_FileWord = c.U32();
  const uint32_t count = c.U32();
  WOR_World_Init(w, std::min(count, kMaxObjectsHint), false);
  w->ul_NbObjectsHint = count;
  c.U32(LOA_eBinFlags_NotInBin);
  c.String(w->asz_Name, sizeof w->asz_Name);
  const uint32_t sectors = c.U32();
  // The inaudible sectors are read by the audio manager's loader callback.
  if (Valid(sectors))
    ref(sectors, reinterpret_cast<uintptr_t*>(&w->pst_InaudibleSectors), &CInaudibleSectors::Callback,
        LOA_C_MustExist);
  c.Mat(&w->st_Matrix);
  WOR_tdst_World_* previous = WOR_gpst_WorldToLoadIn;
  WOR_gpst_WorldToLoadIn = w;
  const float focal = c.F32();
  if (w->ul_NbViews > 0) {
    w->dst_View[0].f_Focale = focal;
    w->dst_View[0].f_Focale = 0.9f;
  }
  w->ul_BackgroundColor = c.U32();
  if (version >= 7) w->b_HasBackgroundColor = c.U32();
  if (version > 3) c.U32(LOA_eBinFlags_NotInBin);
  c.U32(LOA_eBinFlags_NotInBin);
  const uint32_t byte = c.U32();
  w->ul_FileByte = byte > 255 ? 0 : byte;
  c.Bytes(nullptr, 36, LOA_eBinFlags_NotInBin);
  c.Bytes(nullptr, 4, LOA_eBinFlags_NotInBin);
  c.U32(LOA_eBinFlags_NotInBin);
  uint32_t grid = c.U32();
  const uint32_t gridB = c.U32();
  if (Valid(gridB)) grid = gridB;
  if (Valid(grid)) ref(grid, reinterpret_cast<uintptr_t*>(&w->pst_Grids), GRID_ul_GridGroupCallback, 17);
  ref(c.U32(), nullptr, WOR_ul_GameObjectGroupCallback, LOA_C_MustExist | LOA_C_NotAddPtr);
  const uint32_t way = c.U32();
  if (Valid(way))
    ref(way, reinterpret_cast<uintptr_t*>(&w->pst_AllNetworks), WAY_ul_AllNetWorksCallback, LOA_C_MustExist);
  const uint32_t text = c.U32();
  if (c.Bad()) {
    OSReport("WOR: world file %08X is damaged\n", key);
    WOR_gpst_WorldToLoadIn = previous;
    WOR_World_Destroy(w);
    return 0;
  }
  if (Valid(text) && FilePresent(text)) w->ul_TextKey = text;
  for (const LOA_tdst_Ref_& r : refs)
    _LOA_MakeFileRef(r.ul_Key, r.pul_Res, r.pfnul_Callback, r.uc_Flags, r.pfn_PostCallback);
  if (GFX_gpst_GO == nullptr) GFX_NeedGeom(4, 4, 2, 1);
  return reinterpret_cast<uintptr_t>(w);
}

uintptr_t WOR_ul_GameObjectGroupCallback(uint32_t key) {
  WOR_tdst_World_* w = WOR_gpst_WorldToLoadIn;
  BFArchive* a = Archive();
  uint32_t length = 0;
  char* data = a != nullptr ? a->ReadFileTmp(key, &length, true, false) : nullptr;
  if (w == nullptr || data == nullptr) return 0;
  const uint32_t entry = LOA_IsBinaryData() ? 4u : 8u;
  if (length % entry != 0) {
    OSReport("WOR: object list %08X is damaged (%u bytes)\n", key, length);
    return 0;
  }
  const uint32_t n = length / entry;
  TAB_tdst_PFtable_* t = &w->st_AllObjects;
  const uint32_t used = t->base != nullptr ? static_cast<uint32_t>(t->next - t->base) : 0;
  // The table must not move while the references into it wait.
  if (t->base == nullptr || static_cast<uint32_t>(t->last - t->next + 1) < n)
    if (!TAB_PFtable_Resize(t, used + n)) return 0;
  if (BFManager* m = BFManager::GetInstance()) m->ReserveAddresses(n);
  // The entries are whole (the length was checked): read as one run, their references handed to the
  // loader in batches.
  LOA_Run r(data, length);
  constexpr uint32_t kBatch = 64;
  LOA_tdst_Ref_ refs[kBatch];
  uint32_t pending = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t object = r.U32();
    r.Skip(entry - 4u);
    if (object == 0) continue;
    TAB_PFtable_AddElemWithData(t, nullptr, 0);
    refs[pending++] = {object, reinterpret_cast<uintptr_t*>(&(t->next - 1)->p), OBJ_ul_GameObjectCallback,
                       LOA_C_MustExist, nullptr};
    if (pending == kBatch) {
      _LOA_MakeFileRefs(refs, pending);
      pending = 0;
    }
  }
  _LOA_MakeFileRefs(refs, pending);
  return 0;
}

WOR_tdst_World_* WOR_pst_LoadWorld(uint32_t key) {
  uintptr_t result = 0;
  const uint32_t refused = MEM_ul_RefusedAllocations();
  _LOA_MakeFileRef(key, &result, WOR_ul_World_LoadCallback, LOA_C_MustExist);
  LOA_Resolve();
  auto* w = reinterpret_cast<WOR_tdst_World_*>(result);
  WOR_gpst_WorldToLoadIn = nullptr;
  const bool outOfMemory = MEM_ul_RefusedAllocations() != refused;
  if (w == nullptr) {
    if (outOfMemory) OSReport("WOR: world %08X does not fit in memory; not loaded\n", key);
    return nullptr;
  }
  OBJ_BlockPool_Release(&w->st_ObjectPool);
  if (Valid(w->ul_TextKey)) Text::QueueWorldTXTForLoading(w->ul_TextKey);
  WOR_gpst_CurrentWorld = WOR_GetSuperWorld();
  TAB_tdst_PFtable_* t = &w->st_AllObjects;
  // Entries whose object did not load are holes. Host: so is a second entry of one object (a list naming
  // a key twice), which the world would otherwise free twice when it closes. Only the entries are read.
  const uint32_t entries = t->base != nullptr ? static_cast<uint32_t>(t->next - t->base) : 0;
  // Host: a world whose load ran out of memory is refused whole, before its objects are attached (the
  // console went on with what had loaded, and the attach that follows writes through the failed blocks).
  // With no memory to spare, the entries are sorted in place, so that an object listed twice is freed once.
  if (outOfMemory) {
    OSReport("WOR: world %08X does not fit in memory; not loaded\n", key);
    std::sort(t->base, t->base + entries, [](const TAB_tdst_PFelem_& a, const TAB_tdst_PFelem_& b) {
      return reinterpret_cast<uintptr_t>(a.p) < reinterpret_cast<uintptr_t>(b.p);
    });
    const void* last = nullptr;
    for (uint32_t i = 0; i < entries; ++i) {
      TAB_tdst_PFelem_* e = t->base + i;
      if (e->p == nullptr || TAB_b_IsAHole(e->p)) {
        if (e->p == nullptr) TAB_PFtable_RemoveElem(t, e);
        continue;
      }
      if (e->p == last)
        TAB_PFtable_RemoveElem(t, e);
      else
        last = e->p;
    }
    WOR_World_Destroy(w);
    return nullptr;
  }
  {
    SeenObjects seen(entries);
    for (uint32_t i = 0; i < entries; ++i) {
      TAB_tdst_PFelem_* e = t->base + i;
      if (e->p == nullptr) {
        TAB_PFtable_RemoveElem(t, e);
        continue;
      }
      if (!TAB_b_IsAHole(e->p) && seen.Meet(e->p)) TAB_PFtable_RemoveElem(t, e);
    }
  }
  WOR_LoaderBeginCriticalSection();
  OBJ_BeginReinitPass(entries);
  WOR_World_AttachLoadedObjects(w, entries, CutFatherLoop);
  OBJ_EndReinitPass();
  WOR_LoaderEndCriticalSection();
  cLoader_InitOneWorld(w);
  return w;
}

void WOR_World_ResolveAIRef(WOR_tdst_World_* world) {
  if (world == nullptr || world->st_AllObjects.base == nullptr) return;
  WOR_LoaderBeginCriticalSection();
  std::vector<OBJ_tdst_GameObject_*> todo;
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((o->uc_MiscFlags & OBJ_MiscFlag_AIRefResolved) == 0 &&
        (o->ul_IdentityFlags & OBJ_IdFlag_Generated) == 0)
      todo.push_back(o);
  }
  for (OBJ_tdst_GameObject_* o : todo) {
    o->uc_MiscFlags |= OBJ_MiscFlag_AIRefResolved;
    OBJ_ResolveAIRef(o);
  }
  WOR_LoaderEndCriticalSection();
}

namespace {
// Calls f with the visual of every object of the world's table that has one.
template <class F>
void ForEachVisual(WOR_tdst_World_* world, F f) {
  if (world == nullptr || world->st_AllObjects.base == nullptr) return;
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr ||
        o->pst_Base->pst_Visu == nullptr)
      continue;
    f(static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu));
  }
}
}  // namespace

void WOR_UnlinkObjectsBeforeLoad(WOR_tdst_World_* world) {
  ForEachVisual(world, [](GRO_tdst_Visu_* v) {
    if ((v->uc_Flags & 0x8) != 0) v->pst_AmbientLight = nullptr;
    if ((v->uc_Flags & 0x4) != 0) v->pst_SecondLight = nullptr;
  });
}

void WOR_ReclaimUnusedTextures(WOR_tdst_World_* world) {
  const int32_t count = TEX_List_GetMaxNbTextures();
  if (world == nullptr || count <= 0) return;
  uint8_t* used =
      MAT_pc_GetAllUsedTextureIndex(MAI_gst_MainHandles.pst_DisplayData, static_cast<uint32_t>(count), world);
  if (used == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const TEX_tdst_Data_* t = TEX_List_GetTexture(i);
    if (t != nullptr && (t->ul_State & TEX_Cul_State_InDisplay) != 0 && used[i] == 0 &&
        (t->uw_Flags & TEX_Cuw_DF_NeverUnload) == 0)
      TEX_List_UnloadFromHardware(i);
  }
  _MEM_Free(used);
}

void WOR_ReclaimPagBuffers(WOR_tdst_World_* world) {
  ForEachVisual(world, [](GRO_tdst_Visu_* v) {
    if (v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_ParticleGenerator &&
        v->p_ParticleBuffers != nullptr) {
      PAG_FreeBuffers(v->p_ParticleBuffers);
      auto* b = static_cast<PAG_tdst_Buffers_*>(v->p_ParticleBuffers);
      b->l_NbInUse = 0;
      b->l_SyncReset = -1;
    }
  });
}
