/*
 * Owns the sectors, doors, occluders and quadtrees and decides whether one of them or its own list
 * holds an object. Objects go to a quadtree first, then to the sector they overlap most, and what
 * neither takes stays in the universe's own list. UpdateVisibility drives a frame: it rebuilds the
 * links if needed, moves the dynamic objects, walks the sectors from the camera's, culls the rest
 * and finally applies the occluders. Sectors found visible collect in m_Constraints, which the
 * culling of loose objects relies on. Render then draws from the resulting state.
 */
#include "graphics/visibility/VisibilityUniverse.h"

#include <cstddef>
#include <cstdlib>

#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityCamera.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityOccluder.h"
#include "graphics/visibility/VisibilityQuadtree.h"
#include "graphics/visibility/VisibilitySector.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

namespace {

constexpr uint32_t kLightInSector = 0x40000;

bool HasSectoElement(OBJ_tdst_GameObject_* o) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  return h.pfn_GetSectoElement != nullptr && h.pfn_GetSectoElement(o) != nullptr;
}

template <typename T>
void TakeOut(std::vector<T*>& v, size_t i) {
  // The last entry fills the gap, so order is lost and an index kept from before may name another
  // node. The node itself is not deleted.
  v[i] = v.back();
  v.pop_back();
}

}  // namespace

NodeUniverse::NodeUniverse() : m_pReflection(new NodeReflection()) {
  m_Quadtrees.reserve(4);
  m_Sectors.reserve(64);
  m_Occluders.reserve(128);
  m_Doors.reserve(128);
}

NodeUniverse::~NodeUniverse() {
  NodeUniverse::RemoveAll(0);
  delete m_pReflection;
}

// ---- Placement --------------------------------------------------------------------------------------

NodeSector* NodeUniverse::BestSector(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                                     const MATH_tdst_Vector_& max, uint32_t* index) const {
  // On equal overlap the later sector wins: volumes 3, 5 and 5 give index 2. A sector that refuses
  // the object yields 0 and never matches, and the index is left untouched when nothing is found.
  NodeSector* best = nullptr;
  float bestVolume = 0.0f;
  for (size_t i = 0; i < m_Sectors.size(); ++i) {
    const float v = m_Sectors[i]->GetIntersectionVolume(object, min, max);
    if (v != 0.0f && v >= bestVolume) {
      bestVolume = v;
      best = m_Sectors[i];
      *index = static_cast<uint32_t>(i);
    }
  }
  return best;
}

// A null sector marks a moving object that is in the universe's own list, which
// UpdateDynamicObjects tries to place on each pass.
void NodeUniverse::RecordMoving(OBJ_tdst_GameObject_* object, NodeSector* sector) {
  // One entry per object, so that no entry outlives its object's removal.
  for (auto& e : m_MovingObjects)
    if (e.first == object) {
      e.second = sector;
      return;
    }
  m_MovingObjects.emplace_back(object, sector);
}

int NodeUniverse::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                            const MATH_tdst_Vector_& max) {
  if (HasSectoElement(object)) return 0;
  m_pReflection->AddObject(object, min, max);
  for (NodeQuadtree* q : m_Quadtrees)
    if (q->AddObject(object, min, max)) return 1;
  if ((object->uc_TestByte & VIS_Display_OutsideSectors) == 0 && AddObjectToSector(object, min, max))
    return 1;
  if (VIS_HasCtl(object, VIS_CtlFlag_Moving)) RecordMoving(object, nullptr);
  return Node::AddObject(object, min, max);
}

int NodeUniverse::AddObjectToSector(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                                    const MATH_tdst_Vector_& max) {
  uint32_t index = 0;
  NodeSector* sector = BestSector(object, min, max, &index);
  if (sector == nullptr) return 0;
  VIS_SectorIndex(object) = index;
  if (VIS_HasCtl(object, VIS_CtlFlag_Moving)) RecordMoving(object, sector);
  // A light is not put in the sector's list here: returning 0 sends it on to the universe's own
  // list. The first light carrying the flag becomes the sector's light and later ones do not
  // replace it.
  const OBJ_tdst_ExtraParts_* e = object->pst_Extended;
  if (e != nullptr && e->pst_Light != nullptr) {
    if ((e->pst_Light->ul_Flags & kLightInSector) != 0 && sector->GetLightObject() == nullptr)
      sector->SetLightObject(object);
    return 0;
  }
  sector->AddObject(object, min, max);
  return 1;
}

int NodeUniverse::RemoveObject(OBJ_tdst_GameObject_* object) {
  // The tracking entry is sought only for objects that still carry the Moving flag, so the flag
  // must not be cleared before removal, or the entry would keep a pointer to the object.
  if (VIS_HasCtl(object, VIS_CtlFlag_Moving))
    for (size_t i = 0; i < m_MovingObjects.size(); ++i)
      if (m_MovingObjects[i].first == object) {
        m_MovingObjects.erase(m_MovingObjects.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  m_pReflection->RemoveObject(object);
  // The status bits say which kind of container to search, so an object in the universe's own list
  // skips both loops.
  if ((object->uw_Status2 & OBJ_Status2_InSector) != 0)
    for (NodeSector* s : m_Sectors)
      if (s->RemoveObject(object)) return 1;
  if ((object->uw_Status2 & VIS_Status2_InQuadtree) != 0)
    for (NodeQuadtree* q : m_Quadtrees)
      if (q->RemoveObject(object)) return 1;
  return Node::RemoveObject(object);
}

int NodeUniverse::CB_AddToTable(OBJ_tdst_GameObject_* object, void* universe) {
  static_cast<NodeUniverse*>(universe)->ForceAddObject(object);
  return 1;
}

void NodeUniverse::ForceAddObject(OBJ_tdst_GameObject_* object) {
  static const MATH_tdst_Vector_ none = {0.0f, 0.0f, 0.0f};
  // Calls the base directly, because NodeUniverse::AddObject could place the object in another
  // quadtree or sector. The bits are cleared since the old container is about to be deleted, and
  // RemoveObject would otherwise search the remaining ones in vain.
  Node::AddObject(object, none, none);
  object->uw_Status2 &= static_cast<uint16_t>(~(OBJ_Status2_InSector | VIS_Status2_InQuadtree));
}

void NodeUniverse::RefreshQuadtree(NodeQuadtree* quadtree) {
  uint32_t i = 0;
  // The index stays put after a removal because another object then occupies the slot.
  while (i < m_ulObjectCount) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    MATH_tdst_Vector_ min, max;
    ExtractBV(o, &min, &max);
    if (quadtree->AddObject(o, min, max))
      RemoveAt(i);
    else
      ++i;
  }
}

void NodeUniverse::RefreshSectoElements() {
  for (NodeSector* s : m_Sectors) s->Refresh();
  for (NodeOccluder* o : m_Occluders) o->Refresh();
}

// ---- Registration -----------------------------------------------------------------------------------

void NodeUniverse::AddSector(OBJ_tdst_GameObject_* object) {
  m_Sectors.push_back(new NodeSector(object, this));
  m_bCacheValid = 0;
}

void NodeUniverse::AddDoor(OBJ_tdst_GameObject_* object) {
  m_Doors.push_back(new NodeDoor(object));
  m_bCacheValid = 0;
}

void NodeUniverse::AddOccluder(OBJ_tdst_GameObject_* object) {
  m_Occluders.push_back(new NodeOccluder(object));
}

void NodeUniverse::AddQuadtree(OBJ_tdst_GameObject_* object) {
  auto* q = new NodeQuadtree(object);
  m_Quadtrees.push_back(q);
  RefreshQuadtree(q);
}

void NodeUniverse::RemoveSector(OBJ_tdst_GameObject_* object) {
  m_bCacheValid = 0;
  for (size_t i = 0; i < m_Sectors.size(); ++i) {
    NodeSector* s = m_Sectors[i];
    if (s->GetSectorObject() != object) continue;
    TakeOut(m_Sectors, i);
    // The sector is already out of m_Sectors but must still be alive here, since its list is read
    // to hand the objects over.
    s->EnumerateObjects(CB_AddToTable, this);
    // Host: moving objects forget the sector at once, so that GetSectorOfObject never answers a freed one.
    for (auto& e : m_MovingObjects)
      if (e.second == s) e.second = nullptr;
    for (size_t c = 0; c < m_Constraints.size();)
      if (m_Constraints[c] == s)
        m_Constraints.erase(m_Constraints.begin() + static_cast<std::ptrdiff_t>(c));
      else
        ++c;
    // Each remaining sector may hold a link to the one being freed. The cleared cache flag makes
    // the next pass rebuild them all.
    for (NodeSector* other : m_Sectors) other->UnlinkAll();
    delete s;
    return;
  }
}

void NodeUniverse::RemoveDoor(OBJ_tdst_GameObject_* object) {
  for (size_t i = 0; i < m_Doors.size(); ++i) {
    NodeDoor* d = m_Doors[i];
    if (d->GetDoorObject() != object) continue;
    TakeOut(m_Doors, i);
    // Host: the links that name the door go with it; the next pass rebuilds them.
    for (NodeSector* s : m_Sectors) s->UnlinkAll();
    delete d;
    m_bCacheValid = 0;
    return;
  }
}

void NodeUniverse::RemoveOccluder(OBJ_tdst_GameObject_* object) {
  for (size_t i = 0; i < m_Occluders.size(); ++i)
    if (m_Occluders[i]->GetOccluderObject() == object) {
      NodeOccluder* o = m_Occluders[i];
      TakeOut(m_Occluders, i);
      delete o;
      return;
    }
}

void NodeUniverse::RemoveQuadtree(OBJ_tdst_GameObject_* object) {
  for (size_t i = 0; i < m_Quadtrees.size(); ++i)
    if (m_Quadtrees[i]->GetQuadtreeObject() == object) {
      NodeQuadtree* q = m_Quadtrees[i];
      TakeOut(m_Quadtrees, i);
      // The objects are not offered to the sectors here; they wait in the universe's own list,
      // from which AddQuadtree can take them again.
      q->EnumerateObjects(CB_AddToTable, this);
      delete q;
      return;
    }
}

NodeSector* NodeUniverse::FindSector(OBJ_tdst_GameObject_* object) const {
  for (NodeSector* s : m_Sectors)
    if (s->GetSectorObject() == object) return s;
  return nullptr;
}
NodeDoor* NodeUniverse::FindDoor(OBJ_tdst_GameObject_* object) const {
  for (NodeDoor* d : m_Doors)
    if (d->GetDoorObject() == object) return d;
  return nullptr;
}
NodeOccluder* NodeUniverse::FindOccluder(OBJ_tdst_GameObject_* object) const {
  for (NodeOccluder* o : m_Occluders)
    if (o->GetOccluderObject() == object) return o;
  return nullptr;
}
NodeQuadtree* NodeUniverse::FindQuadtree(OBJ_tdst_GameObject_* object) const {
  for (NodeQuadtree* q : m_Quadtrees)
    if (q->GetQuadtreeObject() == object) return q;
  return nullptr;
}

NodeSector* NodeUniverse::GetSectorOfObject(OBJ_tdst_GameObject_* object) const {
  // Only moving objects are tracked, so a static object yields null even when a sector holds it,
  // as does a moving one without a sector.
  for (const auto& e : m_MovingObjects)
    if (e.first == object) return e.second;
  return nullptr;
}

// ---- Per-frame pass ---------------------------------------------------------------------------------

void NodeUniverse::BuildVisibilityCache() {
  for (NodeSector* s : m_Sectors) s->UnlinkAll();
  for (NodeDoor* d : m_Doors) {
    NodeSector* first = d->GetFirstSector() != nullptr ? FindSector(d->GetFirstSector()) : nullptr;
    NodeSector* second = d->GetSecondSector() != nullptr ? FindSector(d->GetSecondSector()) : nullptr;
    // A door that names a sector without a node is left out; AddSector clears the cache flag, so
    // the door is tried again later.
    if (first == nullptr || second == nullptr) continue;
    second->Link(first, d);
    first->Link(second, d);
  }
  m_bCacheValid = 1;
}

void NodeUniverse::UpdateDynamicObjects() {
  for (auto& e : m_MovingObjects) {
    OBJ_tdst_GameObject_* o = e.first;
    if ((o->uc_TestByte & VIS_Display_OutsideSectors) != 0) continue;
    MATH_tdst_Vector_ min, max;
    ExtractBV(o, &min, &max);
    // An object keeps its sector while they overlap by more than VIZ_BOX_EPSILON, even if another
    // sector now overlaps it more.
    if (e.second != nullptr && !e.second->IsInSector(min, max)) {
      const int held = e.second->RemoveObject(o);
      e.second = nullptr;
      if (held) Node::AddObject(o, min, max);
    }
    if (e.second == nullptr) {
      uint32_t index = 0;
      NodeSector* s = BestSector(o, min, max, &index);
      if (s == nullptr) continue;
      VIS_SectorIndex(o) = index;
      s->AddObject(o, min, max);
      e.second = s;
      // Must be the base call: NodeUniverse::RemoveObject would erase the entry from
      // m_MovingObjects while this loop walks it, and would take the object out of the sector it
      // has just joined.
      Node::RemoveObject(o);
    }
  }
}

void NodeUniverse::CheckSectors(const MATH_tdst_Vector_& point, NodeSector** sector, int* found) {
  *sector = nullptr;
  *found = 0;
  for (NodeSector* s : m_Sectors) {
    s->SetEnabled(0);
    // Where sectors overlap, each one that contains the point becomes a constraint, and the last
    // becomes the camera's sector.
    if (IsPointInAABB(point, s->GetMin(), s->GetMax())) {
      *sector = s;
      s->SetEnabled(1);
      m_Constraints.push_back(s);
      *found = 1;
    }
  }
}

void NodeUniverse::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) {
  if (!m_bCacheValid) {
    VisibilityManager::GetInstance()->RefreshTree(this);
    BuildVisibilityCache();
  }
  m_Constraints.clear();
  // Moving objects change lists before any culling, so that each is tested where it now belongs.
  UpdateDynamicObjects();
  NodeSector* cameraSector = nullptr;
  int found = 0;
  CheckSectors(VIS_ViewPosition(world), &cameraSector, &found);
  // Wipes the enabled marks CheckSectors left, so that from here on an enabled sector is one the
  // walk has updated.
  for (NodeSector* s : m_Sectors) {
    s->SetEnabled(0);
    s->SetVisited(0);
  }
  for (NodeDoor* d : m_Doors) d->SetEnabled(0);
  if (cameraSector != nullptr) {
    cameraSector->SetEnabled(1);
    cameraSector->UpdateVisibility(device, world);
    cameraSector->CullSectors(device, world, VIS_FrameCamera(device), 0);
  }
  // Completes the pass for sectors the walk did not reach, so each sector is updated exactly once.
  for (NodeSector* s : m_Sectors)
    if (!s->IsEnabled()) s->UpdateVisibility(device, world);
  const int32_t seen = m_Constraints.empty() ? 0 : 1;
  for (NodeOccluder* o : m_Occluders) {
    o->SetEnabled(seen);
    o->UpdateVisibility(device, world);
  }
  for (NodeQuadtree* q : m_Quadtrees) {
    // Without a visible sector the quadtrees are switched off, which also makes their
    // OccludeObjects return at once.
    q->SetEnabled(seen);
    q->UpdateVisibility(device, world);
  }
  if (seen)
    CullAllObjectsConstrained(device, world);
  else
    CullAllObjects(device, world);
  ApplyOccluders(device, world);
}

void NodeUniverse::CullAllObjectsConstrained(GDInterface* device, WOR_tdst_World_* world) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if ((o->uc_TestByte & VIS_Display_OutsideSectors) != 0) {
      VIS_Show(o);
      continue;
    }
    if (VIS_HasCtl(o, VIS_CtlFlag_AlwaysVisible | OBJ_StFlag_Hidden)) continue;
    if (o->pst_BV == nullptr) continue;
    MATH_tdst_Vector_ min, max;
    ExtractBV(o, &min, &max);
    NodeSector* in = nullptr;
    // The first constraint sector the object overlaps decides. Its stored volume replaces the
    // current one for this single test and is undone afterwards, so that the next object starts
    // from the common state.
    for (NodeSector* s : m_Constraints)
      if (s->IsInSector(min, max)) {
        in = s;
        break;
      }
    if (in == nullptr) {
      VIS_Hide(o);
      continue;
    }
    CullingVars saved;
    OBJ_BackupCullingVars(saved);
    OBJ_RestoreCullingVars(in->GetSeenVolume());
    CullObject(device, world, o);
    OBJ_RestoreCullingVars(saved);
  }
}

void NodeUniverse::ApplyOccluders(GDInterface* device, WOR_tdst_World_* world) {
  uint32_t active = 0;
  for (NodeOccluder* o : m_Occluders) {
    if (!o->IsEnabled()) continue;
    if (VIS_Factor(o->GetOccluderObject()) > VIZ_OCCLUDER_VISIBILITY_THRESHOLD)
      ++active;
    else
      o->SetEnabled(0);
  }
  if (active == 0) return;
  // The loop below uses just the first entries, as many as are active, so it relies on Compare
  // putting enabled occluders in front. The sort reorders m_Occluders itself.
  std::qsort(m_Occluders.data(), m_Occluders.size(), sizeof(NodeOccluder*), NodeOccluder::Compare);
  CullingVars saved;
  OBJ_BackupCullingVars(saved);
  for (uint32_t i = 0; i < active; ++i) {
    NodeOccluder* o = m_Occluders[i];
    if (i >= VIZ_MAX_ACTIVE_OCCLUDERS) {
      o->SetEnabled(0);
      continue;
    }
    o->BeginOcclusion();
    OccludeObjects(device, world, o->GetFactor());
    o->EndOcclusion();
    OBJ_RestoreCullingVars(saved);
  }
}

void NodeUniverse::OccludeObjects(GDInterface* device, WOR_tdst_World_* world, float threshold) {
  // Sector contents are not tested against occluders; only quadtree cells and the universe's own
  // objects are.
  for (NodeQuadtree* q : m_Quadtrees) q->OccludeObjects(device, world, threshold);
  OcclusionCullAllObjects(threshold);
}

void NodeUniverse::Render(GDInterface* device, WOR_tdst_World_* world) {
  PRO_ClearTextureProjectorDynamicObjectsList();
  ClearAfterList();
  for (NodeSector* s : m_Sectors) s->Render(device, world);
  for (NodeQuadtree* q : m_Quadtrees) q->Render(device, world);
  RenderAllObjects(device, world);
  // Host: the after-pass objects queued by sectors and quadtree cells join the universe's list, which the
  // after pass draws and the next render empties (the console let those lists grow and never drew them).
  for (NodeSector* s : m_Sectors) s->MoveAfterObjects(m_AfterList);
  for (NodeQuadtree* q : m_Quadtrees) q->MoveAfterObjects(m_AfterList);
  PRO_RenderTextureProjectionAllVisibleProjectors();
}

int NodeUniverse::EnumerateObjects(ObjectCallback callback, void* user) {
  for (NodeSector* s : m_Sectors)
    if (!s->EnumerateObjects(callback, user)) return 0;
  for (NodeQuadtree* q : m_Quadtrees)
    if (!q->EnumerateObjects(callback, user)) return 0;
  return Node::EnumerateObjects(callback, user);
}

void NodeUniverse::RemoveAll(int keepStructure) {
  m_pReflection->RemoveAll(keepStructure);
  for (NodeSector* s : m_Sectors) s->RemoveAll(keepStructure);
  for (NodeQuadtree* q : m_Quadtrees) q->RemoveAll(keepStructure);
  // The entries point to sectors that may be deleted just below.
  m_MovingObjects.clear();
  // With keepStructure set, the nodes, links and cache flag survive with empty lists, ready to be
  // filled again; otherwise the flag is cleared because the links went with their sectors.
  if (!keepStructure) {
    for (NodeSector* s : m_Sectors) delete s;
    for (NodeOccluder* o : m_Occluders) delete o;
    for (NodeQuadtree* q : m_Quadtrees) delete q;
    for (NodeDoor* d : m_Doors) delete d;
    m_Sectors.clear();
    m_Occluders.clear();
    m_Quadtrees.clear();
    m_Doors.clear();
    m_Constraints.clear();
    m_bCacheValid = 0;
  }
  RemoveAllObjects(0);
}

}  // namespace VisibilityManagement
