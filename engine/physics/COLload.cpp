// The load callbacks of the collision files (game materials, collision objects, collision maps,
// collision sets, instances) and the resolution of an object's collision references after loading.
// Host: every file is read field by field through a bounded reader; every count, index and offset is
// checked against the file, and a damaged file is refused with a log message, freeing what was built.
// The references a file names are recorded with the loader only once the whole file has been read, so
// that a refused record leaves no reference aimed at freed memory.
#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/COL_private.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

namespace {

using col_detail::Zeroed;

// Turns the bytes of collision files into records and then ties the records of an object together.
// A load callback reads the file under a key and passes it to a parser, which fills a zeroed
// record, returns null if the file is damaged, and otherwise ends by recording with the loader the
// further files it names and the fields to fill. Sets, collision objects and materials leave the
// parsers with counts of zero. COL_ResolveRefs has to follow for each object: it raises the counts
// that the freeing functions later lower, and replaces zone indexes by pointers.
constexpr uint32_t kNoKey = 0xFFFFFFFFu;
// Stands before the neighbour table in files that are not pre-built; without it ReadMesh takes
// such a file to have no table.
constexpr uint32_t kNeighbourMarker = 0xFFFEDCBAu;
constexpr unsigned kLogModule = 16;
constexpr int32_t kLogSeverity = 2;

void Refuse(const char* what) {
  LOG_Msg(kLogModule, kLogSeverity, "collision: damaged %s file refused", what);
}

// The fields of a collision file. Editor fields are absent from the pre-built load streams.
struct Reader {
  // The parsers read several fields in a row and test ok() once, so they count on a failure
  // staying set in r.
  host::ByteReader r;
  bool binary = LOA_IsBinaryData();
  Reader(const char* data, uint32_t length) : r(data, length) {}

  bool ok() const { return r.ok(); }
  uint8_t U8() { return r.U8(); }
  uint16_t U16() { return r.U16(); }
  int16_t S16() { return r.S16(); }
  uint32_t U32() { return r.U32(); }
  float F32() { return r.F32(); }
  MATH_tdst_Vector_ Vec() {
    MATH_tdst_Vector_ v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  void Editor(size_t bytes) {
    if (!binary) r.Skip(bytes);
  }
  // Whether count records of `each` bytes can still be read.
  bool Holds(uint64_t count, uint64_t each) {
    // Counts are tested here before memory is requested. The 64-bit product cannot wrap for 32-bit
    // counts and the small record sizes in use: 1000 points of 12 bytes need 12000 bytes, and with
    // 11999 left the reader fails.
    if (count * each > r.remaining()) r.Fail();
    return r.ok();
  }
  const char* Cursor() const { return reinterpret_cast<const char*>(r.cursor()); }
  const char* End() const { return Cursor() + r.remaining(); }
};

// A shape of the given kind in its 32-byte block, or null for a kind without a shape.
void* ReadShape(Reader& in, uint8_t type, bool* ok) {
  *ok = true;
  // Null with ok true means that the kind has no shape; null with ok false means a short file or
  // no memory. Callers must therefore look at ok and not at the pointer.
  if (type != COL_C_Zone_Box && type != COL_C_Zone_Sphere && type != COL_C_Zone_Cylinder) return nullptr;
  void* block = Zeroed(COL_Cul_ShapeBlockSize);
  if (block == nullptr) {
    *ok = false;
    return nullptr;
  }
  if (type == COL_C_Zone_Sphere) {
    auto* s = static_cast<INT_tdst_Sphere_*>(block);
    s->st_Center = in.Vec();
    s->f_Radius = in.F32();
  } else if (type == COL_C_Zone_Box) {
    auto* b = static_cast<COL_tdst_Box_*>(block);
    b->st_Max = in.Vec();
    b->st_Min = in.Vec();
  } else {
    auto* c = static_cast<COL_tdst_Cylinder_*>(block);
    c->st_Center = in.Vec();
    c->f_Radius = in.F32();
    c->f_Height = in.F32();
  }
  if (!in.ok()) {
    _MEM_Free(block);
    *ok = false;
    return nullptr;
  }
  return block;
}

// One zone; ownZone adds the editor byte that own zones carry before their name length.
bool ReadZone(Reader& in, COL_tdst_ZDx_* zone, bool ownZone) {
  zone->uc_Flags = in.U8();
  zone->uc_Type = in.U8();
  zone->uc_Extra1 = in.U8();
  zone->uc_Extra2 = in.U8();
  if (ownZone) in.Editor(1);
  // Pre-built streams keep the name length but not the name: a length of 5 skips five bytes in an
  // editor file and none in a stream.
  const uint32_t nameLength = in.U32();
  if (nameLength != 0) {
    if (!in.Holds(in.binary ? 0 : nameLength, 1)) return false;
    in.Editor(nameLength);
  }
  in.Editor(1);
  if (!in.ok()) return false;
  bool ok = false;
  zone->p_Shape = ReadShape(in, zone->uc_Type, &ok);
  return ok;
}

void FreeZones(COL_tdst_ZDx_* zones, uint32_t count) {
  for (uint32_t i = 0; zones != nullptr && i < count; ++i) _MEM_Free(zones[i].p_Shape);
  _MEM_Free(zones);
}

// The event objects at the reader's position: a file that ends there has none.
bool ReadEventObjects(Reader& in, COL_tdst_EventObject_** destination) {
  *destination = nullptr;
  if (!in.ok()) return false;
  if (in.r.remaining() == 0) return true;
  bool ok = false;
  // The event loader works on the raw bytes and reports how many it used; the reader is then moved
  // on by that amount, so its own bounds check still applies.
  const uint32_t used = EvtObj_Load(destination, in.Cursor(), in.End(), &ok);
  if (!ok) return false;
  in.r.Skip(used);
  return in.ok();
}

// For a material that never left its parser: it has no holders yet, so no count is looked at and
// no address is taken out of the table, unlike in COL_FreeGameMaterial.
void FreeGameMat(COL_tdst_GameMat_* gm) {
  if (gm == nullptr) return;
  _MEM_Free(gm->dul_Id);
  _MEM_Free(gm->dst_Material);
  _MEM_Free(gm);
}

// Each failure simply returns false: the mesh hangs on cob from the start, and COL_pst_LoadCob
// frees it all through COL_FreeCob. For that to work, arrays start zeroed and each count is stored
// only after its array exists.
bool ReadMesh(Reader& in, COL_tdst_Cob_* cob) {
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(Zeroed(sizeof(COL_tdst_IndexedTriangles_)));
  if (mesh == nullptr) return false;
  cob->p_Data = mesh;
  const uint32_t nbPoints = in.U32();
  if (!in.Holds(nbPoints, 12)) return false;
  if (nbPoints != 0) {
    mesh->dst_Point = static_cast<MATH_tdst_Vector_*>(Zeroed(uint64_t{nbPoints} * sizeof(MATH_tdst_Vector_)));
    if (mesh->dst_Point == nullptr) return false;
    for (uint32_t i = 0; i < nbPoints; ++i) mesh->dst_Point[i] = in.Vec();
  }
  mesh->ul_NbPoints = nbPoints;
  const uint32_t nbFaces = in.U32();
  if (!in.Holds(nbFaces, 12)) return false;
  if (nbFaces != 0) {
    mesh->dst_FaceNormal =
        static_cast<MATH_tdst_Vector_*>(Zeroed(uint64_t{nbFaces} * sizeof(MATH_tdst_Vector_)));
    if (mesh->dst_FaceNormal == nullptr) return false;
    for (uint32_t i = 0; i < nbFaces; ++i) mesh->dst_FaceNormal[i] = in.Vec();
  }
  mesh->ul_NbFaces = nbFaces;
  const uint32_t nbElements = in.U32();
  // Partition entries name an element by 16 bits, which the upper limit respects. The eight bytes
  // are an element's two 16-bit fields and its material id.
  if (!in.Holds(nbElements, 8) || nbElements > 0xFFFF) return false;
  if (nbElements != 0) {
    mesh->dst_Element = static_cast<COL_tdst_ElementIndexedTriangles_*>(
        Zeroed(uint64_t{nbElements} * sizeof(COL_tdst_ElementIndexedTriangles_)));
    if (mesh->dst_Element == nullptr) return false;
  }
  mesh->ul_NbElements = nbElements;
  uint64_t total = 0;
  for (uint32_t e = 0; e < nbElements; ++e) {
    COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
    const uint16_t nbTriangles = in.U16();
    el.uw_ElementFlags = in.U16();
    el.ul_MaterialId = in.U32();
    if (!in.Holds(nbTriangles, 6)) return false;
    if (nbTriangles != 0) {
      el.dst_Triangle = static_cast<COL_tdst_IndexedTriangle_*>(
          Zeroed(uint64_t{nbTriangles} * sizeof(COL_tdst_IndexedTriangle_)));
      if (el.dst_Triangle == nullptr) return false;
    }
    el.uw_NbTriangles = nbTriangles;
    for (uint32_t t = 0; t < nbTriangles; ++t) {
      COL_tdst_IndexedTriangle_& tri = el.dst_Triangle[t];
      for (uint32_t k = 0; k < 3; ++k) {
        tri.auw_Point[k] = in.U16();
        // Minus one means no neighbour, and stays if the file has no neighbour table.
        tri.aw_Neighbour[k] = -1;
        // A point index beyond the points would send every test of the triangle out of the array.
        if (tri.auw_Point[k] >= nbPoints) return false;
      }
    }
    total += nbTriangles;
  }
  // One face normal per triangle: fewer would leave triangles without a normal to read.
  if (nbFaces < total || total > 0x7FFF + 1u) return false;

  bool neighbours = in.binary;
  if (!in.binary && in.r.remaining() >= 4) {
    // Peeks with a copy of the reader, since these four bytes belong to the event objects when
    // they are not the marker.
    host::ByteReader peek = in.r;
    if (peek.U32() == kNeighbourMarker) {
      in.r.Skip(4);
      neighbours = true;
    }
  }
  if (neighbours) {
    if (!in.Holds(total, 6)) return false;
    for (uint32_t e = 0; e < nbElements; ++e) {
      COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
      for (uint32_t t = 0; t < el.uw_NbTriangles; ++t)
        for (uint32_t k = 0; k < 3; ++k) {
          const int16_t n = in.S16();
          // Neighbour numbers run through all elements of the mesh, so the limit is the total and
          // not the element's own count.
          if (n < -1 || n >= static_cast<int64_t>(total)) return false;
          el.dst_Triangle[t].aw_Neighbour[k] = n;
        }
    }
  }
  if (neighbours && (cob->uc_Flags & COL_C_Cob_OK3) != 0) {
    const uint32_t nbBoxes = in.U32();
    // A box takes at least its entry count and two corners.
    if (!in.Holds(nbBoxes, 28)) return false;
    auto* ok3 = static_cast<COL_tdst_OK3_*>(Zeroed(sizeof(COL_tdst_OK3_)));
    if (ok3 == nullptr) return false;
    mesh->pst_OK3 = ok3;
    if (nbBoxes != 0) {
      ok3->dst_Box = static_cast<COL_tdst_OK3_Box_*>(Zeroed(uint64_t{nbBoxes} * sizeof(COL_tdst_OK3_Box_)));
      if (ok3->dst_Box == nullptr) return false;
    }
    // Stored before the boxes are filled, which works because a zeroed box has no entries:
    // COL_FreeOK3 can take over at any point of the loop.
    ok3->ul_NbBoxes = ok3->ul_Capacity = nbBoxes;
    for (uint32_t b = 0; b < nbBoxes; ++b) {
      COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
      const uint32_t nbEntries = in.U32();
      box.st_Max = in.Vec();
      box.st_Min = in.Vec();
      if (!in.Holds(nbEntries, 4)) return false;
      if (nbEntries != 0) {
        box.dst_Element =
            static_cast<COL_tdst_OK3_Element_*>(Zeroed(uint64_t{nbEntries} * sizeof(COL_tdst_OK3_Element_)));
        if (box.dst_Element == nullptr) return false;
      }
      box.ul_NbElements = nbEntries;
      for (uint32_t i = 0; i < nbEntries; ++i) {
        COL_tdst_OK3_Element_& entry = box.dst_Element[i];
        entry.uw_Element = in.U16();
        const uint16_t count = in.U16();
        // The reader is tested first, because uw_Element means nothing after a failed read. The
        // number must be in range before it selects an element below.
        if (!in.ok() || entry.uw_Element >= nbElements || !in.Holds(count, 2)) return false;
        if (count != 0) {
          entry.duw_Triangle = static_cast<uint16_t*>(Zeroed(uint64_t{count} * sizeof(uint16_t)));
          if (entry.duw_Triangle == nullptr) return false;
        }
        entry.uw_NbTriangles = count;
        // Unlike neighbours, these triangle indexes count within the one element that the entry
        // names.
        const uint32_t limit = mesh->dst_Element[entry.uw_Element].uw_NbTriangles;
        for (uint32_t t = 0; t < count; ++t) {
          entry.duw_Triangle[t] = in.U16();
          if (entry.duw_Triangle[t] >= limit) return false;
        }
      }
    }
    COL_Cob_CheckData(LOA_ul_GetCurrentKey(), cob);
  } else {
    // Host: without a partition the flag would promise boxes that are not there.
    cob->uc_Flags &= static_cast<uint8_t>(~COL_C_Cob_OK3);
  }
  return in.ok();
}

// Loaded instances start with every activation bit set, and a four-byte file leaves them so;
// instances from COL_AllocInstance start with none.
COL_tdst_Instance_* NewInstance() {
  COL_tdst_Instance_* instance = col_detail::NewInstance();
  if (instance != nullptr) instance->uw_Activation = 0xFFFF;
  return instance;
}

// Leaves the set alone, since the reference to it is recorded only after the instance has been
// accepted.
void FreeLoadedInstance(COL_tdst_Instance_* instance) {
  if (instance == nullptr) return;
  _MEM_Free(instance->pst_StartMatrix);
  FreeZones(instance->ast_OwnZones, instance->uc_NbOwnZones);
  _MEM_Free(instance->apst_Zones);
  _MEM_Free(instance);
}

char* ReadFile(uint32_t key, uint32_t* length, bool stripHeader) {
  *length = 0;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  return archive != nullptr ? archive->ReadFileTmp(key, length, true, stripHeader) : nullptr;
}

// The loader is given the address of the field itself, so the record that holds it must stay in
// place while the reference is open.
uintptr_t* Slot(void* field) { return static_cast<uintptr_t*>(field); }

}  // namespace

// ---- Parsers --------------------------------------------------------------------------------------------

COL_tdst_GameMat_* COL_pst_LoadGameMaterial(const char* data, uint32_t length) {
  // Null data is treated as an empty file, so the first read fails.
  Reader in(data, data != nullptr ? length : 0);
  auto* gm = static_cast<COL_tdst_GameMat_*>(Zeroed(sizeof(COL_tdst_GameMat_)));
  if (gm == nullptr) return nullptr;
  const uint32_t count = in.U32();
  // Each material takes 4 bytes for its id and 16 for its record, 20 in all. Once this holds, the
  // reads below cannot run out and are not tested again.
  if (!in.Holds(count, 20)) {
    FreeGameMat(gm);
    Refuse("game material");
    return nullptr;
  }
  if (count != 0) {
    gm->dul_Id = static_cast<uint32_t*>(Zeroed(uint64_t{count} * 4));
    gm->dst_Material =
        static_cast<COL_tdst_GameMatRecord_*>(Zeroed(uint64_t{count} * sizeof(COL_tdst_GameMatRecord_)));
    if (gm->dul_Id == nullptr || gm->dst_Material == nullptr) {
      FreeGameMat(gm);
      return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) gm->dul_Id[i] = in.U32();
    for (uint32_t i = 0; i < count; ++i) {
      COL_tdst_GameMatRecord_& m = gm->dst_Material[i];
      m.ul_Flags = in.U32();
      m.f_Coef1 = in.F32();
      m.f_Coef2 = in.F32();
      m.uc_Value1 = in.U8();
      m.uc_Value2 = in.U8();
      m.uw_Id = static_cast<uint16_t>(in.S16());
    }
  }
  gm->ul_Nb = count;
  return gm;
}

COL_tdst_Cob_* COL_pst_LoadCob(const char* data, uint32_t length) {
  Reader in(data, data != nullptr ? length : 0);
  const uint32_t gmatKey = in.U32();
  const uint8_t type = in.U8();
  if (!in.ok()) {
    Refuse("collision object");
    return nullptr;
  }
  // An unknown type returns null without a log message, unlike a damaged file.
  if (type != COL_C_Zone_Box && type != COL_C_Zone_Sphere && type != COL_C_Zone_Cylinder &&
      type != COL_C_Zone_Triangles && type != COL_C_Zone_None)
    return nullptr;
  auto* cob = static_cast<COL_tdst_Cob_*>(Zeroed(sizeof(COL_tdst_Cob_)));
  if (cob == nullptr) return nullptr;
  cob->uc_Type = type;
  // The material bit in the file is ignored; it is set further down only when the file names a
  // material key.
  cob->uc_Flags = static_cast<uint8_t>(in.U8() & ~COL_C_Cob_GameMat);
  bool ok = in.ok();
  if (ok && type <= COL_C_Zone_Cylinder) {
    auto* m = static_cast<COL_tdst_Mathematical_*>(Zeroed(sizeof(COL_tdst_Mathematical_)));
    cob->p_Data = m;
    ok = m != nullptr;
    if (ok) {
      m->ul_MaterialId = in.U32();
      m->p_Shape = ReadShape(in, type, &ok);
    }
  } else if (ok && type == COL_C_Zone_Triangles) {
    ok = ReadMesh(in, cob);
  }
  ok = ok && ReadEventObjects(in, &cob->pst_EventObject);
  if (!ok) {
    // No material reference has been recorded yet and pst_GMat is still null, so freeing the
    // half-built object touches no material.
    COL_FreeCob(cob);
    Refuse("collision object");
    return nullptr;
  }
  if (gmatKey != kNoKey) {
    cob->uc_Flags |= COL_C_Cob_GameMat;
    _LOA_MakeFileRef(gmatKey, Slot(&cob->pst_GMat), COL_ul_CallBackLoadGameMaterial, LOA_C_MustExist);
  }
  return cob;
}

COL_tdst_ColMap_* COL_pst_LoadColMap(const char* data, uint32_t length) {
  Reader in(data, data != nullptr ? length : 0);
  auto* map = static_cast<COL_tdst_ColMap_*>(Zeroed(sizeof(COL_tdst_ColMap_)));
  if (map == nullptr) return nullptr;
  map->uc_Activation = 0xFF;
  uint32_t keys[256];
  uint32_t count = 0;
  // A four-byte file is a lone key. Any other starts with a four-byte header, whose one-byte count
  // is at most 255 and so fits keys.
  if (length == 4) {
    keys[0] = in.U32();
    count = 1;
  } else {
    count = in.U8();
    const uint8_t format = in.U8();
    map->uc_Flags = in.U8();
    map->uc_Extra = in.U8();
    // Formats 1 and 255 do not use the two flag bytes. Format 255 also has no event objects;
    // format 1 may have them, and bit 0 is then set from what was found.
    if (format == 255 || format == 1) map->uc_Flags = map->uc_Extra = 0;
    bool ok = in.Holds(count, 4);
    for (uint32_t i = 0; ok && i < count; ++i) keys[i] = in.U32();
    if (ok && format != 255) {
      ok = ReadEventObjects(in, &map->pst_EventObject);
      if (format == 1 && map->pst_EventObject != nullptr) map->uc_Flags |= 1;
    }
    if (!ok) {
      COL_FreeEventObjectColMap(map);
      _MEM_Free(map);
      Refuse("collision map");
      return nullptr;
    }
  }
  if (count != 0) {
    map->dpst_Cob = static_cast<COL_tdst_Cob_**>(Zeroed(uint64_t{count} * sizeof(COL_tdst_Cob_*)));
    if (map->dpst_Cob == nullptr) {
      COL_FreeEventObjectColMap(map);
      _MEM_Free(map);
      return nullptr;
    }
  }
  map->uc_NbCob = static_cast<uint8_t>(count);
  // An empty key leaves its entry null, and ResolveMap then drops the whole map. The pointer array
  // must exist before this loop, because the addresses of its entries are handed to the loader.
  for (uint32_t i = 0; i < count; ++i)
    if (keys[i] != kNoKey)
      _LOA_MakeFileRef(keys[i], Slot(&map->dpst_Cob[i]), COL_ul_CallBackLoadCob, LOA_C_MustExist);
  return map;
}

COL_tdst_ColSet_* COL_pst_LoadColSet(const char* data, uint32_t length) {
  Reader in(data, data != nullptr ? length : 0);
  COL_tdst_ColSet_* set = COL_AllocColSet();
  if (set == nullptr) return nullptr;
  const uint8_t count = in.U8();
  set->uc_SetFlags = in.U8();
  in.Editor(2);
  for (uint32_t i = 0; i < COL_Cul_NbSlots; ++i) set->auc_Slots[i] = in.U8();
  // A zone takes at least its four bytes and its name length.
  bool ok = in.Holds(count, 8);
  // With 3 zones a slot may hold 0, 1, 2 or COL_C_EmptySlot; any other value refuses the set, so a
  // slot in use names a real zone.
  for (uint32_t i = 0; ok && i < COL_Cul_NbSlots; ++i)
    ok = set->auc_Slots[i] == COL_C_EmptySlot || set->auc_Slots[i] < count;
  if (ok && count != 0) {
    set->ast_Zones = static_cast<COL_tdst_ZDx_*>(Zeroed(uint64_t{count} * sizeof(COL_tdst_ZDx_)));
    ok = set->ast_Zones != nullptr;
    if (ok) set->uc_NbZones = count;
  }
  for (uint32_t i = 0; ok && i < count; ++i) ok = ReadZone(in, &set->ast_Zones[i], false);
  if (!ok) {
    FreeZones(set->ast_Zones, set->uc_NbZones);
    _MEM_Free(set->auc_Slots);
    _MEM_Free(set);
    Refuse("collision set");
    return nullptr;
  }
  return set;
}

COL_tdst_Instance_* COL_pst_LoadInstance(const char* data, uint32_t length) {
  Reader in(data, data != nullptr ? length : 0);
  COL_tdst_Instance_* instance = NewInstance();
  if (instance == nullptr) return nullptr;
  const uint32_t setKey = in.U32();
  bool ok = in.ok();
  // A four-byte file names just a set. The zone counts stay zero, and ResolveInstance builds the
  // zone list from the set.
  if (ok && length != 4) {
    instance->uc_NbZones = in.U8();
    instance->uc_NbSetZones = in.U8();
    instance->uc_NbOwnZones = in.U8();
    ok = in.ok();
    // Counts that do not add up, such as 5 zones with 4 from the set and 2 own, are not refused:
    // they become zero, the rest of the file is left unread and the set decides later. The sum is
    // made in int, so 200 + 100 is 300 and does not wrap.
    if (ok && instance->uc_NbZones != instance->uc_NbSetZones + instance->uc_NbOwnZones) {
      instance->uc_NbZones = instance->uc_NbSetZones = instance->uc_NbOwnZones = 0;
    } else if (ok) {
      instance->uc_Priority = in.U8();
      const uint32_t nbZones = instance->uc_NbZones, nbOwn = instance->uc_NbOwnZones;
      // Held back until the own zones are allocated, so that count and array agree if reading
      // stops before that.
      instance->uc_NbOwnZones = 0;
      ok = in.Holds(nbZones, 1);
      if (ok && nbZones != 0) {
        instance->apst_Zones =
            static_cast<COL_tdst_ZDx_**>(Zeroed(uint64_t{nbZones} * sizeof(COL_tdst_ZDx_*)));
        ok = instance->apst_Zones != nullptr;
        // Zone indexes until the references are resolved.
        for (uint32_t i = 0; ok && i < nbZones; ++i)
          instance->apst_Zones[i] = reinterpret_cast<COL_tdst_ZDx_*>(static_cast<uintptr_t>(in.U8()));
      }
      ok = ok && in.Holds(nbOwn, 9);
      if (ok && nbOwn != 0) {
        instance->ast_OwnZones = static_cast<COL_tdst_ZDx_*>(Zeroed(uint64_t{nbOwn} * sizeof(COL_tdst_ZDx_)));
        ok = instance->ast_OwnZones != nullptr;
        if (ok) instance->uc_NbOwnZones = static_cast<uint8_t>(nbOwn);
      }
      for (uint32_t i = 0; ok && i < nbOwn; ++i) ok = ReadZone(in, &instance->ast_OwnZones[i], true);
      if (ok) {
        instance->uw_Activation = in.U16();
        instance->uw_OwnZoneMask = in.U16();
        in.Editor(2);
        instance->uw_MaterialMask = in.U16();
        instance->uw_Flags = in.U16();
        instance->uc_UserValue1 = in.U8();
        instance->uc_UserValue2 = in.U8();
        ok = in.ok();
        instance->ul_FromFile = 1;
      }
    }
  }
  if (!ok) {
    FreeLoadedInstance(instance);
    Refuse("collision instance");
    return nullptr;
  }
  if (setKey != kNoKey)
    _LOA_MakeFileRef(setKey, Slot(&instance->pst_ColSet), COL_ul_CallBackLoadColSet, LOA_C_MustExist);
  return instance;
}

void COL_Cob_CheckData(uint32_t, COL_tdst_Cob_*) {}

// The count stops at 0xFFFF, since a wrap to zero would let the next holder to leave free a map
// still in use.
void COL_ColMap_AddHolder(uintptr_t map) {
  auto* m = reinterpret_cast<COL_tdst_ColMap_*>(map);
  if (m != nullptr && m->uw_NbHolders != 0xFFFF) ++m->uw_NbHolders;
}

// ---- Load callbacks ---------------------------------------------------------------------------------------

namespace {

// The file under `key` (its raw form when `raw`) read and handed to its loader; 0 when either fails.
template <typename Loaded>
uintptr_t LoadFile(uint32_t key, bool raw, Loaded* (*load)(const char*, uint32_t)) {
  uint32_t length = 0;
  const char* data = ReadFile(key, &length, raw);
  return data != nullptr ? reinterpret_cast<uintptr_t>(load(data, length)) : 0;
}

}  // namespace

// The callbacks differ in their parser and in the flag passed to ReadFile: off for materials and
// sets, on for collision objects, maps and instances.
uintptr_t COL_ul_CallBackLoadGameMaterial(uint32_t key) { return LoadFile(key, false, &COL_pst_LoadGameMaterial); }
uintptr_t COL_ul_CallBackLoadCob(uint32_t key) { return LoadFile(key, true, &COL_pst_LoadCob); }
uintptr_t COL_ul_CallBackLoadColMap(uint32_t key) { return LoadFile(key, true, &COL_pst_LoadColMap); }
uintptr_t COL_ul_CallBackLoadColSet(uint32_t key) { return LoadFile(key, false, &COL_pst_LoadColSet); }
uintptr_t COL_ul_CallBackLoadInstance(uint32_t key) { return LoadFile(key, true, &COL_pst_LoadInstance); }

// ---- Resolution -------------------------------------------------------------------------------------------

namespace {

// Lets go of a map with a gap among its objects. COL_FreeColMap would lower counts that other maps
// had raised on the shared objects, while this map raised none, so only its pointer array is
// freed.
void DropMap(OBJ_tdst_GameObject_* object, COL_tdst_Base_* base) {
  COL_tdst_ColMap_* map = base->pst_ColMap;
  object->ul_IdentityFlags &= ~OBJ_IdFlag_ColMap;
  // The other holders drop it in their turn; the last one frees it.
  if (map->uw_NbHolders > 1) {
    --map->uw_NbHolders;
    base->pst_ColMap = nullptr;
    return;
  }
  _MEM_Free(map->dpst_Cob);
  map->dpst_Cob = nullptr;
  map->uc_NbCob = 0;
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(map));
  COL_FreeEventObjectColMap(map);
  _MEM_Free(map);
  base->pst_ColMap = nullptr;
}

// Counts the map's collision objects, which gives COL_FreeColCob a share to release later. An
// object whose map is absent or empty gets a triangle object through COL_ColMap_AddCob instead.
// The loader must have filled dpst_Cob before this runs, as one null entry drops the map.
void ResolveMap(OBJ_tdst_GameObject_* object, COL_tdst_Base_* base) {
  COL_tdst_ColMap_* map = base->pst_ColMap;
  if (map == nullptr || map->uc_NbCob == 0 || map->dpst_Cob == nullptr) {
    // The object's own geometry becomes its collision object.
    if (COL_tdst_ColMap_* made = COL_AllocColMap(object); made != nullptr) {
      COL_ColMap_AddCob(object, COL_C_Zone_Triangles, nullptr, nullptr, nullptr);
      made->uc_Resolved = 1;
    }
    return;
  }
  // A map that another holder resolved already has its collision objects counted and prepared.
  if (map->uc_Resolved != 0) return;
  // Host: a missing collision object is looked for before any is counted, so that dropping the map
  // leaves no count behind (the console counted the objects before the gap and never released them).
  for (uint32_t i = 0; i < map->uc_NbCob; ++i)
    if (map->dpst_Cob[i] == nullptr) {
      DropMap(object, base);
      return;
    }
  const bool binary = LOA_IsBinaryData();
  map->uc_Resolved = 1;
  for (uint32_t i = 0; i < map->uc_NbCob; ++i) {
    COL_tdst_Cob_* cob = map->dpst_Cob[i];
    // A material is counted once per collision object, when the object gets its first holder, so
    // the test must come before the increment below. Two maps sharing one object give it a count
    // of 2 and its material 1, matching COL_FreeCob, which releases the material once.
    if (cob->pst_GMat != nullptr && cob->uw_RefCount == 0) ++cob->pst_GMat->ul_RefCount;
    ++cob->uw_RefCount;
    if (cob->uc_Type == COL_C_Zone_Triangles) {
      // Pre-built streams always bring a neighbour table, so only the other files go through this
      // call.
      if (!binary) COL_ComputeProximity(cob);
      COL_OK3_Build(object, 1, 0);
    }
  }
}

// Turns the zone indexes left by COL_pst_LoadInstance into pointers, in place. It is meant for one
// pass per instance, as a second would read pointers as indexes. An instance without a set stays
// allocated, but the object's flags no longer announce it.
void ResolveInstance(OBJ_tdst_GameObject_* object, COL_tdst_Base_* base) {
  constexpr uint32_t kInstanceFlags = OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2;
  COL_tdst_Instance_* instance = base->pst_Instance;
  if (instance == nullptr || instance->pst_ColSet == nullptr) {
    object->ul_IdentityFlags &= ~kInstanceFlags;
    return;
  }
  COL_tdst_ColSet_* set = instance->pst_ColSet;
  if (instance->pst_StartMatrix != nullptr && object->pst_GlobalMatrix != nullptr)
    MATH_CopyMatrix(instance->pst_StartMatrix, object->pst_GlobalMatrix);
  // The set decides the number of zones. If the instance has 3 and the set 5, the instance loses
  // its own zones and gets the indexes 0 to 4, all referring to the set because the own-zone mask
  // is cleared below.
  if (instance->uc_NbZones != set->uc_NbZones) {
    FreeZones(instance->ast_OwnZones, instance->uc_NbOwnZones);
    instance->ast_OwnZones = nullptr;
    instance->uc_NbOwnZones = 0;
    _MEM_Free(instance->apst_Zones);
    instance->apst_Zones = nullptr;
    instance->uc_NbZones = instance->uc_NbSetZones = 0;
    if (set->uc_NbZones != 0) {
      instance->apst_Zones =
          static_cast<COL_tdst_ZDx_**>(Zeroed(uint64_t{set->uc_NbZones} * sizeof(COL_tdst_ZDx_*)));
      if (instance->apst_Zones == nullptr) {
        object->ul_IdentityFlags &= ~kInstanceFlags;
        return;
      }
      for (uint32_t i = 0; i < set->uc_NbZones; ++i)
        instance->apst_Zones[i] = reinterpret_cast<COL_tdst_ZDx_*>(static_cast<uintptr_t>(i));
      instance->uc_NbZones = instance->uc_NbSetZones = set->uc_NbZones;
    }
    instance->uw_OwnZoneMask = 0;
  }
  // Host: the set is counted even when a zone index fails, so that freeing the instance releases it as
  // it does every other holder (the console left it uncounted and freed it under another instance).
  ++set->uw_RefCount;
  for (uint32_t i = 0; i < instance->uc_NbZones; ++i) {
    // Bit i of the mask tells which array entry i refers to. With 2 own zones, index 2 fails under
    // a set bit, while under a clear bit it is good if the set has at least 3 zones.
    const uintptr_t index = reinterpret_cast<uintptr_t>(instance->apst_Zones[i]);
    const bool own = (instance->uw_OwnZoneMask & (1u << i)) != 0;
    // Host: an index beyond the array it names fails as one of 16 or more does.
    const uint32_t limit = own ? instance->uc_NbOwnZones : set->uc_NbZones;
    if (index >= COL_Cul_NbSlots || index >= limit) {
      // The entries not yet turned into pointers are cleared, so that no index is taken for a zone.
      for (uint32_t j = i; j < instance->uc_NbZones; ++j) instance->apst_Zones[j] = nullptr;
      object->ul_IdentityFlags &= ~kInstanceFlags;
      return;
    }
    instance->apst_Zones[i] = own ? &instance->ast_OwnZones[index] : &set->ast_Zones[index];
  }
}

}  // namespace

// Each part is resolved only if the object's flags announce it. The loader must have filled the
// file references first, because both steps take a null pointer to mean that the part is absent.
void COL_ResolveRefs(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr || object->pst_Extended->pst_Col == nullptr)
    return;
  COL_tdst_Base_* base = object->pst_Extended->pst_Col;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_ColMap) != 0) ResolveMap(object, base);
  if ((object->ul_IdentityFlags & (OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2)) != 0)
    ResolveInstance(object, base);
}
