// Collision event objects: their reader, reinitialisation, freeing and the turning of their dynamic lines.
#include "engine/physics/COLevent.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/GEDynLine.h"
#include "engine/physics/GELine.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kPi = 3.14159265359f;
// The elements' save types.
constexpr uint32_t kLine = 1, kDynLine = 2;

// A null return means either an unknown kind or a failed allocation.
GEObject* MakeElement(uint32_t kind) {
  if (kind == kLine) return new (std::nothrow) GELine();
  if (kind == kDynLine) return new (std::nothrow) GEDynLine();
  return nullptr;
}

// An event object of `count` empty slots; null when memory runs out.
COL_tdst_EventObject_* NewEventObject(uint32_t count) {
  auto* e = static_cast<COL_tdst_EventObject_*>(_MEM_p_Alloc(sizeof(COL_tdst_EventObject_), nullptr));
  auto* slots =
      static_cast<GEObject**>(_MEM_p_Alloc(count * static_cast<uint32_t>(sizeof(GEObject*)), nullptr));
  // Both allocations are made before this one check, so if either fails the other is given back
  // and the caller never sees half an object.
  if (e == nullptr || slots == nullptr) {
    _MEM_Free(e);
    _MEM_Free(slots);
    return nullptr;
  }
  // Zeroed slots let FreeEventObject run over the full count even when a load or copy stops
  // partway, because deleting a null pointer does nothing.
  std::memset(slots, 0, count * sizeof(GEObject*));
  e->ul_NbElements = count;
  e->apst_Elements = slots;
  return e;
}

// The elements and their array go first, since they are reached through the record that is freed
// last.
void FreeEventObject(COL_tdst_EventObject_* e) {
  EvtObj_Clean(e);
  _MEM_Free(e);
}

}  // namespace

// Success returns the bytes consumed, count word included; failure returns 0. The destination is
// filled only at the end, so a failed load leaves it null.
uint32_t EvtObj_Load(COL_tdst_EventObject_** destination, const char* buffer, const char* end, bool* ok) {
  if (ok != nullptr) *ok = true;
  *destination = nullptr;
  if (buffer == nullptr || end == nullptr || end < buffer) {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  host::ByteReader r(buffer, end);
  const uint32_t count = r.U32();
  // Every element takes at least its kind word: a count the data cannot hold is damage.
  if (r.failed() || count > r.remaining() / 4) {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  // An empty list is a success: just the count word's 4 bytes are consumed and the destination
  // stays null.
  if (count == 0) return 4;
  COL_tdst_EventObject_* e = NewEventObject(count);
  if (e == nullptr) {
    if (ok != nullptr) *ok = false;
    return 0;
  }
  GEObject** slots = e->apst_Elements;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t kind = r.U32();
    if (r.failed()) break;
    GEObject* element = MakeElement(kind);
    // The slot takes the element before its Load runs, so the failure path below frees it with the
    // rest.
    slots[i] = element;
    // An unknown kind consumes just its kind word, and the slot stays null.
    if (element == nullptr) continue;
    const uint32_t used = element->Load(const_cast<char*>(reinterpret_cast<const char*>(r.cursor())), end);
    if (used == 0) {
      r.Fail();
      break;
    }
    r.Skip(used);
  }
  if (r.failed()) {
    FreeEventObject(e);
    if (ok != nullptr) *ok = false;
    return 0;
  }
  *destination = e;
  return static_cast<uint32_t>(r.offset());
}

void EvtObj_Clean(COL_tdst_EventObject_* eventObject) {
  if (eventObject == nullptr) return;
  // The count and array are reset below, so a second call finds no elements to delete.
  for (uint32_t i = 0; eventObject->apst_Elements != nullptr && i < eventObject->ul_NbElements; ++i)
    delete eventObject->apst_Elements[i];
  _MEM_Free(eventObject->apst_Elements);
  eventObject->apst_Elements = nullptr;
  eventObject->ul_NbElements = 0;
}

COL_tdst_EventObject_* EvtObj_Copy(const COL_tdst_EventObject_* eventObject) {
  if (eventObject == nullptr || eventObject->apst_Elements == nullptr || eventObject->ul_NbElements == 0)
    return nullptr;
  const uint32_t count = eventObject->ul_NbElements;
  COL_tdst_EventObject_* e = NewEventObject(count);
  if (e == nullptr) return nullptr;
  GEObject** slots = e->apst_Elements;
  for (uint32_t i = 0; i < count; ++i) {
    const GEObject* from = eventObject->apst_Elements[i];
    if (from == nullptr) continue;
    // The save type is tested before the downcast, so each cast matches the element's real class.
    if (from->GetSaveType() == kDynLine)
      slots[i] = new (std::nothrow) GEDynLine(*static_cast<const GEDynLine*>(from));
    else if (from->GetSaveType() == kLine)
      slots[i] = new (std::nothrow) GELine(*static_cast<const GELine*>(from));
    // Null source slots were skipped above, so a null here means a failed allocation or a save
    // type with no copy branch; either one drops the whole copy.
    if (slots[i] == nullptr) {
      FreeEventObject(e);
      return nullptr;
    }
  }
  return e;
}

void EvtObj_Reinit(COL_tdst_EventObject_* eventObject) {
  if (eventObject == nullptr || eventObject->apst_Elements == nullptr) return;
  for (uint32_t i = 0; i < eventObject->ul_NbElements; ++i)
    if (eventObject->apst_Elements[i] != nullptr) eventObject->apst_Elements[i]->Reinit();
}

COL_tdst_EventObject_* COL_pst_GetEventObject(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 ||
      object->pst_Extended == nullptr)
    return nullptr;
  const COL_tdst_Base_* base = object->pst_Extended->pst_Col;
  if (base == nullptr || base->pst_ColMap == nullptr || base->pst_ColMap->dpst_Cob == nullptr) return nullptr;
  const COL_tdst_ColMap_* map = base->pst_ColMap;
  // The result still belongs to the map or its collision object, and EvtObj_Rotate changes its
  // elements in place.
  if ((map->uc_Flags & 1) != 0) return map->pst_EventObject;
  return map->uc_NbCob != 0 && map->dpst_Cob[0] != nullptr ? map->dpst_Cob[0]->pst_EventObject : nullptr;
}

void EvtObj_Rotate(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix) {
  COL_tdst_EventObject_* e = COL_pst_GetEventObject(object);
  if (e == nullptr || e->apst_Elements == nullptr) return;
  for (uint32_t i = 0; i < e->ul_NbElements; ++i) {
    GEObject* element = e->apst_Elements[i];
    if (element == nullptr || element->GetSaveType() != kDynLine) continue;
    auto* line = static_cast<GEDynLine*>(element);
    // Positions are computed from the initial vertices, not the current ones, so repeated calls
    // replace the earlier turn instead of adding to it.
    for (uint32_t v = 0; v < 2; ++v) {
      MATH_tdst_Vector_ *now, *init;
      line->GetVertice(v, &now);
      line->GetInitVertice(v, &init);
      MATH_TransformVertex(now, matrix, init);
    }
    MATH_tdst_Vector_ *normal, *initNormal;
    line->GetNormal(&normal);
    line->GetInitNormal(&initNormal);
    MATH_TransformVector(normal, matrix, initNormal);
  }
}

void EvtObj_FlipForZOnTop(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix,
                          const MATH_tdst_Vector_* point) {
  static const MATH_tdst_Vector_ kAxisX = {1.0f, 0.0f, 0.0f}, kAxisY = {0.0f, 1.0f, 0.0f};
  const float xz = matrix->I.z, yz = matrix->J.z, zz = matrix->K.z;
  const MATH_tdst_Vector_* axis = nullptr;
  float angle = 0.0f;
  if (std::fabs(xz) > std::fabs(yz)) {
    if (std::fabs(xz) > std::fabs(zz)) {
      axis = &kAxisY;
      angle = xz >= 0.0f ? kHalfPi : -kHalfPi;
    } else if (zz < 0.0f) {
      axis = &kAxisX;
      angle = kPi;
    }
  } else if (std::fabs(yz) > std::fabs(zz)) {
    axis = &kAxisX;
    angle = yz >= 0.0f ? -kHalfPi : kHalfPi;
  } else if (zz < 0.0f) {
    axis = &kAxisX;
    angle = kPi;
  }
  // K is already nearest the vertical and not pointing down, so no turn is needed. The event
  // object may be null here, which EvtObj_Reinit accepts.
  if (axis == nullptr) {
    EvtObj_Reinit(COL_pst_GetEventObject(object));
    return;
  }
  MATH_tdst_Matrix_ turn;
  MATH_SetIdentityMatrix(&turn);
  MATH_MakeRotationMatrix_PointAxisAngle(&turn, point, axis, angle, nullptr, false);
  // The lines take this quarter or half turn, not the object's matrix, which served only to choose
  // it.
  EvtObj_Rotate(object, &turn);
}
