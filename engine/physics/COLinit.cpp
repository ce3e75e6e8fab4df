// Creation, freeing, duplication and reinitialisation of the collision data of game objects. Collision
// sets, collision objects and game materials are shared and reference-counted; their last holder frees
// them and takes them out of the archive manager's address table.
#include <cmath>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/COL_private.h"
#include "framework/MEMdyn.h"

// Builds, copies, resets and frees the collision data reached from a game object's extended part:
// a base that points to an instance, a collision map and a detection list. Sets, collision objects
// and game materials carry counts; freeing an instance or a map lowers them, and the step to zero
// frees the shared record. Duplication shares sets and collision objects by raising their counts,
// but gives the copy its own zones and event objects. A mesh's partition can also get grouped
// bounds, which are freed with it.
COL_tdst_GlobalVars_ COL_gst_GlobalVars;

namespace col_detail {

// The size is 64 bits wide so that callers can multiply a count by a record size without wrapping;
// a result above UINT32_MAX is refused, where the cast would turn 0x100000010 into 16. A size of
// zero also gives null, so callers with a possibly empty array must test the count first.
void* Zeroed(uint64_t size) {
  if (size == 0 || size > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(size), nullptr);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

// Both blocks are requested before either is tested, so an instance never leaves here without a
// start matrix. Activation bits are still zero at this point.
COL_tdst_Instance_* NewInstance() {
  auto* instance = static_cast<COL_tdst_Instance_*>(Zeroed(sizeof(COL_tdst_Instance_)));
  auto* start = static_cast<MATH_tdst_Matrix_*>(Zeroed(sizeof(MATH_tdst_Matrix_)));
  if (instance == nullptr || start == nullptr) {
    _MEM_Free(instance);
    _MEM_Free(start);
    return nullptr;
  }
  MATH_SetIdentityMatrix(start);
  start->lType &= ~MATH_Ci_LinearMask;
  instance->pst_StartMatrix = start;
  return instance;
}

}  // namespace col_detail

namespace {

using col_detail::Zeroed;

// Uses the record only as an address to take out of the table; without a manager there is nothing
// to do. Callers run it before releasing the block itself, since the allocator may give the same
// address to another record afterwards.
void Forget(const void* record) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(record));
}

COL_tdst_Base_* BaseOf(OBJ_tdst_GameObject_* object) {
  return object != nullptr && object->pst_Extended != nullptr ? object->pst_Extended->pst_Col : nullptr;
}

// A copied zone needs its own block, because FreeZones frees the shape of each zone and a shared
// one would be freed twice. Null means either a zone without a shape or no memory.
void* CopyShape(const COL_tdst_ZDx_& zone) {
  if (zone.p_Shape == nullptr) return nullptr;
  void* shape = Zeroed(COL_Cul_ShapeBlockSize);
  if (shape == nullptr) return nullptr;
  switch (zone.uc_Type) {
    case COL_C_Zone_Box:
      *static_cast<COL_tdst_Box_*>(shape) = *static_cast<const COL_tdst_Box_*>(zone.p_Shape);
      break;
    case COL_C_Zone_Sphere:
      *static_cast<INT_tdst_Sphere_*>(shape) = *static_cast<const INT_tdst_Sphere_*>(zone.p_Shape);
      break;
    case COL_C_Zone_Cylinder:
      *static_cast<COL_tdst_Cylinder_*>(shape) = *static_cast<const COL_tdst_Cylinder_*>(zone.p_Shape);
      break;
    default:
      break;
  }
  return shape;
}

void FreeZones(COL_tdst_ZDx_* zones, uint32_t count) {
  for (uint32_t i = 0; zones != nullptr && i < count; ++i) _MEM_Free(zones[i].p_Shape);
  _MEM_Free(zones);
}

// Compares bytes, not numbers, so 0.0 and -0.0 differ. COL_Reinit uses the answer only to skip a
// copy, so such a difference costs one needless copy.
bool SameMatrix(const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b) {
  return std::memcmp(a, b, sizeof(MATH_tdst_Matrix_)) == 0;
}

}  // namespace

void COL_InitModule() { COL_gst_GlobalVars.f_GroundCos = 0.5f; }

COL_tdst_Base_* COL_pst_AllocBase() { return static_cast<COL_tdst_Base_*>(Zeroed(sizeof(COL_tdst_Base_))); }

// Creates the base on first use. Null covers both an object without an extended part and a failed
// allocation; after a failure the field stays null and a later call tries again.
COL_tdst_Base_* COL_pst_GetOrAllocBase(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  if (object->pst_Extended->pst_Col == nullptr) object->pst_Extended->pst_Col = COL_pst_AllocBase();
  return object->pst_Extended->pst_Col;
}

// The list is hung on the base only when its record and its buffer both exist, so a false return
// leaves the base as it was.
bool COL_AllocDetectionList(COL_tdst_Base_* base) {
  if (base == nullptr) return false;
  auto* list = static_cast<COL_tdst_DetectionList_*>(Zeroed(sizeof(COL_tdst_DetectionList_)));
  if (list == nullptr) return false;
  constexpr uint32_t kBytes =
      COL_Cul_DetectionListRoom * static_cast<uint32_t>(sizeof(OBJ_tdst_GameObject_*));
  void* buffer = _MEM_p_Alloc2(kBytes, nullptr);
  if (buffer == nullptr) buffer = _MEM_p_Alloc(kBytes, nullptr);
  if (buffer == nullptr) {
    _MEM_Free(list);
    return false;
  }
  std::memset(buffer, 0, kBytes);
  list->dpst_Objects = static_cast<OBJ_tdst_GameObject_**>(buffer);
  base->pst_DetectionList = list;
  return true;
}

// An instance already in the base is not looked at here, which is why COL_DuplicateInstance calls
// COL_FreeInstance first.
COL_tdst_Instance_* COL_AllocInstance(OBJ_tdst_GameObject_* object) {
  COL_tdst_Base_* base = COL_pst_GetOrAllocBase(object);
  if (base == nullptr) return nullptr;
  COL_tdst_Instance_* instance = col_detail::NewInstance();
  if (instance == nullptr) return nullptr;
  base->pst_Instance = instance;
  return instance;
}

// The set starts with a count of zero. An instance adds its share when it is resolved or
// duplicated, and only then can COL_FreeInstance release the set.
COL_tdst_ColSet_* COL_AllocColSet() {
  auto* set = static_cast<COL_tdst_ColSet_*>(Zeroed(sizeof(COL_tdst_ColSet_)));
  auto* slots = static_cast<uint8_t*>(Zeroed(COL_Cul_NbSlots));
  if (set == nullptr || slots == nullptr) {
    _MEM_Free(set);
    _MEM_Free(slots);
    return nullptr;
  }
  // A slot byte of zero would name the first zone, so cleared memory does not do for unused slots.
  std::memset(slots, COL_C_EmptySlot, COL_Cul_NbSlots);
  set->auc_Slots = slots;
  return set;
}

// Returns a map that is already there unchanged; only a new one gets its activation bits set. A
// caller that needs a fresh map must release the old one first. A new map has zero holders, which
// COL_FreeColMap treats like one.
COL_tdst_ColMap_* COL_AllocColMap(OBJ_tdst_GameObject_* object) {
  COL_tdst_Base_* base = COL_pst_GetOrAllocBase(object);
  if (base == nullptr) return nullptr;
  if (base->pst_ColMap == nullptr) {
    base->pst_ColMap = static_cast<COL_tdst_ColMap_*>(Zeroed(sizeof(COL_tdst_ColMap_)));
    if (base->pst_ColMap != nullptr) base->pst_ColMap->uc_Activation = 0xFF;
  }
  return base->pst_ColMap;
}

// The buffer goes first because its pointer lives in the list. The field in the base is not
// cleared here; COL_Free does that after the call.
void COL_FreeDetectionList(COL_tdst_Base_* base) {
  if (base == nullptr || base->pst_DetectionList == nullptr) return;
  _MEM_Free(base->pst_DetectionList->dpst_Objects);
  _MEM_Free(base->pst_DetectionList);
}

void COL_FreeColSet(COL_tdst_ColSet_* set) {
  if (set == nullptr) return;
  Forget(set);
  FreeZones(set->ast_Zones, set->uc_NbZones);
  _MEM_Free(set->auc_Slots);
  _MEM_Free(set);
}

void COL_FreeInstance(COL_tdst_Base_* base) {
  if (base == nullptr || base->pst_Instance == nullptr) return;
  COL_tdst_Instance_* instance = base->pst_Instance;
  // Host: a set that no resolution counted is not released by this instance (the console's count would
  // wrap and the set would outlive every holder, or be freed under another one).
  if (COL_tdst_ColSet_* set = instance->pst_ColSet; set != nullptr && set->uw_RefCount != 0)
    if (--set->uw_RefCount == 0) COL_FreeColSet(set);
  Forget(instance);
  _MEM_Free(instance->pst_StartMatrix);
  FreeZones(instance->ast_OwnZones, instance->uc_NbOwnZones);
  // Only the pointer array is freed, since its entries point into the own zones or the set. The
  // set may already be gone here, so the entries must not be followed.
  _MEM_Free(instance->apst_Zones);
  _MEM_Free(instance);
  base->pst_Instance = nullptr;
}

// Drops the grouped bounds and triangle runs but keeps the boxes. The pointers are cleared because
// COL_OK3_MakeGroups takes a non-null dst_Group as already built; call this first to rebuild after
// boxes or points change.
void COL_OK3_ForgetGroups(COL_tdst_OK3_* ok3) {
  if (ok3 == nullptr) return;
  _MEM_Free(ok3->dst_Group);
  ok3->dst_Group = nullptr;
  ok3->ul_NbGroups = 0;
  _MEM_Free(ok3->dul_BoxFirstEntry);
  _MEM_Free(ok3->dul_EntryFirstRun);
  _MEM_Free(ok3->dst_TriangleRun);
  ok3->dul_BoxFirstEntry = ok3->dul_EntryFirstRun = nullptr;
  ok3->dst_TriangleRun = nullptr;
}

namespace {

// The runs of triangle indexes of every entry of every box, with the bounds of their valid triangles (a run
// without one has empty bounds). Nothing when memory is short: the casts then test every triangle.
void MakeTriangleRuns(COL_tdst_OK3_* ok3, const COL_tdst_IndexedTriangles_* mesh) {
  constexpr uint32_t g = COL_Cul_OK3_GroupSize;
  if (mesh == nullptr || mesh->dst_Point == nullptr || mesh->dst_Element == nullptr) return;
  // The first pass counts entries and runs for the allocations. Each entry rounds up on its own,
  // as no run spans two entries: with a group size of 8, entries of 9 and 3 triangles take 2 + 1 =
  // 3 runs.
  uint64_t entries = 0, nbRuns = 0;
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) {
    const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
    if (box.dst_Element == nullptr) continue;
    entries += box.ul_NbElements;
    for (uint32_t e = 0; e < box.ul_NbElements; ++e) nbRuns += (box.dst_Element[e].uw_NbTriangles + g - 1) / g;
  }
  auto* boxFirst = static_cast<uint32_t*>(Zeroed(uint64_t{ok3->ul_NbBoxes} * sizeof(uint32_t)));
  // The extra element holds the end of the last entry, so the runs of entry x go from
  // entryFirst[x] up to, but not including, entryFirst[x + 1]. It also keeps the size above zero,
  // which Zeroed would refuse.
  auto* entryFirst = static_cast<uint32_t*>(Zeroed((entries + 1) * sizeof(uint32_t)));
  auto* bounds = static_cast<COL_tdst_OK3_Group_*>(Zeroed((nbRuns + 1) * sizeof(COL_tdst_OK3_Group_)));
  if (boxFirst == nullptr || entryFirst == nullptr || bounds == nullptr) {
    _MEM_Free(boxFirst);
    _MEM_Free(entryFirst);
    _MEM_Free(bounds);
    return;
  }
  uint32_t entry = 0, run = 0;
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) {
    const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
    // Entries are numbered through all boxes, so entry e of box b is boxFirst[b] + e. Boxes with
    // 2, 0 and 3 entries start at 0, 2 and 2.
    boxFirst[b] = entry;
    for (uint32_t e = 0; box.dst_Element != nullptr && e < box.ul_NbElements; ++e, ++entry) {
      const COL_tdst_OK3_Element_& en = box.dst_Element[e];
      entryFirst[entry] = run;
      const COL_tdst_ElementIndexedTriangles_* el =
          en.uw_Element < mesh->ul_NbElements ? &mesh->dst_Element[en.uw_Element] : nullptr;
      for (uint32_t k = 0; k < en.uw_NbTriangles; k += g, ++run) {
        COL_tdst_OK3_Group_& r = bounds[run];
        // A minimum above the maximum marks an empty run; the first valid point replaces both
        // infinities.
        r.st_Min = {INFINITY, INFINITY, INFINITY};
        r.st_Max = {-INFINITY, -INFINITY, -INFINITY};
        for (uint32_t i = k; i < k + g && i < en.uw_NbTriangles && el != nullptr && el->dst_Triangle != nullptr &&
                             en.duw_Triangle != nullptr;
             ++i) {
          const uint32_t t = en.duw_Triangle[i];
          if (t >= el->uw_NbTriangles) continue;
          const COL_tdst_IndexedTriangle_& tri = el->dst_Triangle[t];
          if (tri.auw_Point[0] >= mesh->ul_NbPoints || tri.auw_Point[1] >= mesh->ul_NbPoints ||
              tri.auw_Point[2] >= mesh->ul_NbPoints)
            continue;
          for (const uint16_t p : tri.auw_Point) {
            const MATH_tdst_Vector_& v = mesh->dst_Point[p];
            r.st_Min = {std::fmin(r.st_Min.x, v.x), std::fmin(r.st_Min.y, v.y), std::fmin(r.st_Min.z, v.z)};
            r.st_Max = {std::fmax(r.st_Max.x, v.x), std::fmax(r.st_Max.y, v.y), std::fmax(r.st_Max.z, v.z)};
          }
        }
      }
    }
  }
  entryFirst[entry] = run;
  ok3->dul_BoxFirstEntry = boxFirst;
  ok3->dul_EntryFirstRun = entryFirst;
  ok3->dst_TriangleRun = bounds;
}

}  // namespace

// One array holds the runs of boxes, then the runs of runs, then the overall bounds. With a group
// size of 8, 100 boxes give 13 runs at 0 to 12, 2 runs of runs at 13 and 14, and the overall
// bounds at 15. True does not promise triangle runs, as memory for those may have been short.
bool COL_OK3_MakeGroups(COL_tdst_OK3_* ok3, const COL_tdst_IndexedTriangles_* mesh) {
  constexpr uint32_t g = COL_Cul_OK3_GroupSize;
  if (ok3 == nullptr || ok3->dst_Box == nullptr || ok3->ul_NbBoxes <= g) return false;
  if (ok3->dst_Group != nullptr) return true;
  const uint32_t first = (ok3->ul_NbBoxes + g - 1) / g, second = (first + g - 1) / g;
  // The runs, the runs of runs, and the bounds of every box and point of the mesh.
  auto* runs =
      static_cast<COL_tdst_OK3_Group_*>(Zeroed(uint64_t{first + second + 1} * sizeof(COL_tdst_OK3_Group_)));
  if (runs == nullptr) return false;
  // The first member of a run is copied, not merged, because the run starts as zeros and merging
  // would stretch it to the origin: a box from 5 to 7 would give 0 to 7.
  auto widen = [](COL_tdst_OK3_Group_* run, const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& hi, bool start) {
    if (start) {
      run->st_Min = lo;
      run->st_Max = hi;
      return;
    }
    run->st_Min = {std::fmin(run->st_Min.x, lo.x), std::fmin(run->st_Min.y, lo.y), std::fmin(run->st_Min.z, lo.z)};
    run->st_Max = {std::fmax(run->st_Max.x, hi.x), std::fmax(run->st_Max.y, hi.y), std::fmax(run->st_Max.z, hi.z)};
  };
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b)
    widen(&runs[b / g], ok3->dst_Box[b].st_Min, ok3->dst_Box[b].st_Max, b % g == 0);
  for (uint32_t r = 0; r < first; ++r) widen(&runs[first + r / g], runs[r].st_Min, runs[r].st_Max, r % g == 0);
  COL_tdst_OK3_Group_* all = &runs[first + second];
  for (uint32_t r = 0; r < second; ++r) widen(all, runs[first + r].st_Min, runs[first + r].st_Max, r == 0);
  for (uint32_t p = 0; mesh != nullptr && mesh->dst_Point != nullptr && p < mesh->ul_NbPoints; ++p)
    widen(all, mesh->dst_Point[p], mesh->dst_Point[p], false);
  ok3->dst_Group = runs;
  ok3->ul_NbGroups = first;
  MakeTriangleRuns(ok3, mesh);
  return true;
}

// Frees from the inside out. The null tests let it run on a partition that ReadMesh left half
// filled, where later boxes have no entries yet.
void COL_FreeOK3(COL_tdst_OK3_* ok3) {
  if (ok3 == nullptr) return;
  COL_OK3_ForgetGroups(ok3);
  for (uint32_t b = 0; ok3->dst_Box != nullptr && b < ok3->ul_NbBoxes; ++b) {
    COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
    for (uint32_t e = 0; box.dst_Element != nullptr && e < box.ul_NbElements; ++e)
      _MEM_Free(box.dst_Element[e].duw_Triangle);
    _MEM_Free(box.dst_Element);
  }
  _MEM_Free(ok3->dst_Box);
  _MEM_Free(ok3);
}

void COL_FreeMathematicalCob(COL_tdst_Cob_* cob) {
  if (cob == nullptr || cob->p_Data == nullptr) return;
  auto* m = static_cast<COL_tdst_Mathematical_*>(cob->p_Data);
  _MEM_Free(m->p_Shape);
  _MEM_Free(m);
  cob->p_Data = nullptr;
}

void COL_FreeTrianglesIndexedCob(COL_tdst_Cob_* cob) {
  if (cob == nullptr || cob->p_Data == nullptr) return;
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
  for (uint32_t e = 0; mesh->dst_Element != nullptr && e < mesh->ul_NbElements; ++e)
    _MEM_Free(mesh->dst_Element[e].dst_Triangle);
  _MEM_Free(mesh->dst_Element);
  _MEM_Free(mesh->dst_FaceNormal);
  _MEM_Free(mesh->dst_Point);
  _MEM_Free(mesh->dst_SavedPoint);
  // The partition goes with the mesh whether or not the mesh carries a saved copy of its points.
  COL_FreeOK3(mesh->pst_OK3);
  _MEM_Free(mesh);
  cob->p_Data = nullptr;
}

// A count that is already zero is left alone, since no share was taken. The pointer and the flag
// are cleared only when the material is really freed; otherwise they stay in the object.
void COL_FreeGameMaterial(COL_tdst_Cob_* cob) {
  if (cob == nullptr || cob->pst_GMat == nullptr) return;
  COL_tdst_GameMat_* gm = cob->pst_GMat;
  if (gm->ul_RefCount != 0 && --gm->ul_RefCount == 0) {
    _MEM_Free(gm->dul_Id);
    _MEM_Free(gm->dst_Material);
    Forget(gm);
    _MEM_Free(gm);
    cob->pst_GMat = nullptr;
    cob->uc_Flags &= static_cast<uint8_t>(~COL_C_Cob_GameMat);
  }
}

void COL_FreeEventObject(COL_tdst_Cob_* cob) {
  if (cob == nullptr || cob->pst_EventObject == nullptr) return;
  EvtObj_Clean(cob->pst_EventObject);
  _MEM_Free(cob->pst_EventObject);
  cob->pst_EventObject = nullptr;
}

void COL_FreeEventObjectColMap(COL_tdst_ColMap_* map) {
  if (map == nullptr || map->pst_EventObject == nullptr) return;
  EvtObj_Clean(map->pst_EventObject);
  _MEM_Free(map->pst_EventObject);
  map->pst_EventObject = nullptr;
}

// Also ends an object that COL_pst_LoadCob gave up half-way, whose null fields make the helpers
// return early. The type decides how p_Data is freed, and the range test relies on sphere lying
// between box and cylinder in value.
void COL_FreeCob(COL_tdst_Cob_* cob) {
  if (cob == nullptr) return;
  COL_FreeEventObject(cob);
  COL_FreeGameMaterial(cob);
  Forget(cob);
  if (cob->uc_Type == COL_C_Zone_Triangles)
    COL_FreeTrianglesIndexedCob(cob);
  else if (cob->uc_Type >= COL_C_Zone_Box && cob->uc_Type <= COL_C_Zone_Cylinder)
    COL_FreeMathematicalCob(cob);
  _MEM_Free(cob);
}

// Takes this map's share from each object, then empties the map so that its array and count agree.
void COL_FreeColCob(COL_tdst_ColMap_* map) {
  if (map == nullptr) return;
  for (uint32_t i = 0; map->dpst_Cob != nullptr && i < map->uc_NbCob; ++i) {
    COL_tdst_Cob_* cob = map->dpst_Cob[i];
    // Host: an object that no resolution counted is not this map's to release.
    if (cob == nullptr || cob->uw_RefCount == 0) continue;
    if (--cob->uw_RefCount == 0) COL_FreeCob(cob);
  }
  _MEM_Free(map->dpst_Cob);
  map->dpst_Cob = nullptr;
  map->uc_NbCob = 0;
}

// The base lets go of the map first, whoever else holds it. With three holders the count drops to
// 2 and the map stays; at 1 or 0 this was the last holder, and the map is freed.
void COL_FreeColMap(COL_tdst_Base_* base) {
  if (base == nullptr || base->pst_ColMap == nullptr) return;
  COL_tdst_ColMap_* map = base->pst_ColMap;
  base->pst_ColMap = nullptr;
  if (map->uw_NbHolders > 1) {
    --map->uw_NbHolders;
    return;
  }
  Forget(map);
  COL_FreeColCob(map);
  COL_FreeEventObjectColMap(map);
  _MEM_Free(map);
}

// The parts go before the base, since each is reached through it. Clearing the object's pointer
// makes a second call do nothing.
void COL_Free(OBJ_tdst_GameObject_* object) {
  COL_tdst_Base_* base = BaseOf(object);
  if (base == nullptr) return;
  COL_FreeInstance(base);
  COL_FreeDetectionList(base);
  base->pst_DetectionList = nullptr;
  COL_FreeColMap(base);
  _MEM_Free(base);
  object->pst_Extended->pst_Col = nullptr;
}

// Returns the data to its starting state without allocating or freeing. Instance and map are
// touched only when the object's flags announce them, and a flag whose part is absent is cleared.
void COL_Reinit(OBJ_tdst_GameObject_* object) {
  COL_tdst_Base_* base = BaseOf(object);
  if (base == nullptr) return;
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_DetectionList) != 0 &&
      base->pst_DetectionList != nullptr)
    base->pst_DetectionList->ul_NbObjects = 0;
  constexpr uint32_t kInstanceFlags = OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2;
  if ((object->ul_IdentityFlags & kInstanceFlags) != 0) {
    COL_tdst_Instance_* instance = base->pst_Instance;
    if (instance == nullptr) {
      object->ul_IdentityFlags &= ~kInstanceFlags;
    } else {
      instance->uw_Activation = 0xFFFF;
      instance->uw_MaterialMask = 0;
      if (instance->pst_StartMatrix != nullptr && object->pst_GlobalMatrix != nullptr &&
          !SameMatrix(instance->pst_StartMatrix, object->pst_GlobalMatrix))
        MATH_CopyMatrix(instance->pst_StartMatrix, object->pst_GlobalMatrix);
    }
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_ColMap) != 0) {
    COL_tdst_ColMap_* map = base->pst_ColMap;
    if (map == nullptr) {
      object->ul_IdentityFlags &= ~OBJ_IdFlag_ColMap;
      return;
    }
    map->uc_Activation = 0xFF;
    EvtObj_Reinit(map->pst_EventObject);
    if (map->dpst_Cob != nullptr && map->uc_NbCob != 0 && map->dpst_Cob[0] != nullptr)
      EvtObj_Reinit(map->dpst_Cob[0]->pst_EventObject);
    for (uint32_t i = 0; map->dpst_Cob != nullptr && i < map->uc_NbCob; ++i) {
      COL_tdst_Cob_* cob = map->dpst_Cob[i];
      if (cob == nullptr || cob->uc_Type != COL_C_Zone_Triangles || cob->p_Data == nullptr) continue;
      auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
      // Both arrays must hold ul_NbPoints points. A mesh without a saved copy keeps its present
      // points.
      if (mesh->dst_SavedPoint != nullptr && mesh->dst_Point != nullptr)
        std::memcpy(mesh->dst_Point, mesh->dst_SavedPoint, mesh->ul_NbPoints * sizeof(MATH_tdst_Vector_));
    }
  }
}

// The set is shared and counted, while own zones and their shapes are copied. The start matrix,
// uw_MaterialMask and ul_FromFile are not carried over, so the copy keeps the identity matrix it
// was made with.
void COL_DuplicateInstance(OBJ_tdst_GameObject_* target, OBJ_tdst_GameObject_* source, int32_t) {
  const COL_tdst_Base_* sb = BaseOf(source);
  if (sb == nullptr || sb->pst_Instance == nullptr || target == nullptr || target->pst_Extended == nullptr)
    return;
  const COL_tdst_Instance_* s = sb->pst_Instance;
  COL_tdst_Base_* tb = COL_pst_GetOrAllocBase(target);
  if (tb == nullptr) return;
  // A target that already holds an instance releases it first (host: the console overwrote the pointer).
  COL_FreeInstance(tb);
  COL_tdst_Instance_* t = COL_AllocInstance(target);
  if (t == nullptr) return;
  t->pst_ColSet = s->pst_ColSet;
  if (t->pst_ColSet != nullptr) ++t->pst_ColSet->uw_RefCount;
  t->uc_NbZones = s->uc_NbZones;
  t->uc_NbSetZones = s->uc_NbSetZones;
  t->uc_NbOwnZones = s->uc_NbOwnZones;
  t->uc_Priority = s->uc_Priority;
  t->uw_OwnZoneMask = s->uw_OwnZoneMask;
  t->uw_Activation = s->uw_Activation;
  t->uc_UserValue1 = s->uc_UserValue1;
  t->uc_UserValue2 = s->uc_UserValue2;
  t->uw_Flags = s->uw_Flags & COL_C_Instance_KeepStartMatrix;
  if (s->uc_NbOwnZones != 0 && s->ast_OwnZones != nullptr) {
    t->ast_OwnZones = static_cast<COL_tdst_ZDx_*>(Zeroed(uint64_t{s->uc_NbOwnZones} * sizeof(COL_tdst_ZDx_)));
    if (t->ast_OwnZones == nullptr) {
      t->uc_NbOwnZones = 0;
    } else {
      for (uint32_t i = 0; i < s->uc_NbOwnZones; ++i) {
        t->ast_OwnZones[i] = s->ast_OwnZones[i];
        t->ast_OwnZones[i].p_Shape = CopyShape(s->ast_OwnZones[i]);
      }
    }
  }
  // Room for the set's zone count, which equals uc_NbZones once the source is resolved.
  const uint32_t room = s->pst_ColSet != nullptr && s->pst_ColSet->uc_NbZones > s->uc_NbZones
                            ? s->pst_ColSet->uc_NbZones
                            : s->uc_NbZones;
  if (room != 0 && s->apst_Zones != nullptr) {
    // With a set of 6 zones and a source of 4, six slots are made, four are visited and two stay
    // null.
    t->apst_Zones = static_cast<COL_tdst_ZDx_**>(Zeroed(uint64_t{room} * sizeof(COL_tdst_ZDx_*)));
    for (uint32_t i = 0; t->apst_Zones != nullptr && i < s->uc_NbZones; ++i) {
      const COL_tdst_ZDx_* z = s->apst_Zones[i];
      if (z == nullptr) continue;
      if ((s->uw_OwnZoneMask & (1u << i)) != 0) {
        // An own zone is found again by its position: a source entry pointing to own zone 2
        // becomes a pointer to zone 2 of the copy's array, which outlives the source. The
        // subtraction needs a real pointer, which ResolveInstance puts there.
        const uint32_t index = static_cast<uint32_t>(z - s->ast_OwnZones);
        if (t->ast_OwnZones != nullptr && index < t->uc_NbOwnZones)
          t->apst_Zones[i] = &t->ast_OwnZones[index];
      } else if (s->pst_ColSet != nullptr) {
        t->apst_Zones[i] = const_cast<COL_tdst_ZDx_*>(z);  // the shared set's zone
      }
    }
  }
}

// The collision objects are shared, each counted once more, while the map record is new. The
// target's old map goes first, because COL_AllocColMap would otherwise return it. Material counts
// stay the same, being kept per collision object and not per map.
void COL_DuplicateColMap(OBJ_tdst_GameObject_* target, OBJ_tdst_GameObject_* source, int32_t) {
  const COL_tdst_Base_* sb = BaseOf(source);
  if (sb == nullptr || sb->pst_ColMap == nullptr || target == nullptr || target->pst_Extended == nullptr)
    return;
  const COL_tdst_ColMap_* s = sb->pst_ColMap;
  COL_tdst_Base_* tb = COL_pst_GetOrAllocBase(target);
  if (tb == nullptr) return;
  COL_FreeColMap(tb);
  COL_tdst_ColMap_* t = COL_AllocColMap(target);
  if (t == nullptr) return;
  t->uc_Activation = s->uc_Activation;
  t->uc_Flags = s->uc_Flags;
  t->uc_Extra = s->uc_Extra;
  // The map's own event objects belong to it: the copy gets its own, so that a flag bit 0 copied with the
  // map does not point the copy at none (a collision object's event objects are shared with it).
  t->pst_EventObject = EvtObj_Copy(s->pst_EventObject);
  if (s->uc_NbCob == 0 || s->dpst_Cob == nullptr) return;
  t->dpst_Cob = static_cast<COL_tdst_Cob_**>(Zeroed(uint64_t{s->uc_NbCob} * sizeof(COL_tdst_Cob_*)));
  if (t->dpst_Cob == nullptr) return;
  t->uc_NbCob = s->uc_NbCob;
  for (uint32_t i = 0; i < s->uc_NbCob; ++i) {
    t->dpst_Cob[i] = s->dpst_Cob[i];
    if (t->dpst_Cob[i] != nullptr) ++t->dpst_Cob[i]->uw_RefCount;
  }
}
