/*
 * Reads a game object's visual, global matrix and bounding volume, and turns the volume into
 * world-space answers. The object queries accept a null object or a missing part and then give
 * null, zero, the origin or false. GDI_l_BVKind decides how the volume's two vectors are to be
 * read, so the emptiness, centre, radius and box queries branch on it before they touch the
 * numbers.
 */
#include "graphics/display/GDIhelpers.h"

#include <bit>
#include <cmath>

#include "engine/base/BIGopen.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"

namespace {

// The kind words written into the third word of a sphere's or cylinder's maximum.
constexpr uint32_t kSphereWord = 0xFFFFFFFFu;
// Both words are NaN patterns when seen as floats, so a box with an ordinary maximum z cannot be
// mistaken for either kind.
constexpr uint32_t kCylinderWord = 0xFFFFFFFEu;

}  // namespace

GRO_tdst_Visu_* GDI_pst_GetVisu(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
}

MATH_tdst_Vector_ GDI_st_Position(const OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_GlobalMatrix == nullptr) return MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
  return object->pst_GlobalMatrix->T;
}

int32_t GDI_l_BVKind(const OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_BV == nullptr) return 0;
  // The bits are compared as an integer because a NaN never compares equal, not even to itself.
  const uint32_t w = std::bit_cast<uint32_t>(object->pst_BV->st_GMax.z);
  return w == kSphereWord ? 1 : (w == kCylinderWord ? 2 : 0);
}

bool GDI_b_HasBV(const OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_BV == nullptr) return false;
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // The z of a sphere or cylinder holds the kind word, which as a float differs from 0, so testing
  // it would make a zero-radius volume count as present.
  if (GDI_l_BVKind(object) != 0) return bv->st_GMax.x != 0.0f;
  return bv->st_GMax.x != 0.0f || bv->st_GMax.y != 0.0f || bv->st_GMax.z != 0.0f;
}

MATH_tdst_Vector_ GDI_st_BVCenter(const OBJ_tdst_GameObject_* object) {
  MATH_tdst_Vector_ out = GDI_st_Position(object);
  if (object == nullptr || object->pst_BV == nullptr) return out;
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // A box stores two corners relative to the position: at x = 10, corners -1 and 3 give centre 11.
  // The other kinds store their centre in st_GMin, in object space, so it goes through the matrix.
  if (GDI_l_BVKind(object) == 0) {
    out.x += 0.5f * (bv->st_GMin.x + bv->st_GMax.x);
    out.y += 0.5f * (bv->st_GMin.y + bv->st_GMax.y);
    out.z += 0.5f * (bv->st_GMin.z + bv->st_GMax.z);
  } else if (object->pst_GlobalMatrix != nullptr) {
    MATH_TransformVertexNoScale(&out, object->pst_GlobalMatrix, &bv->st_GMin);
  } else {
    MATH_AddEqualVector(&out, &bv->st_GMin);
  }
  return out;
}

float GDI_f_BVRadius(const OBJ_tdst_GameObject_* object) {
  if (!GDI_b_HasBV(object)) return 0.0f;
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  switch (GDI_l_BVKind(object)) {
    case 1:
      return bv->st_GMax.x;
    case 2:
      return std::fmax(bv->st_GMax.x, bv->st_GMax.y * 0.5f);
    default: {
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &bv->st_GMax, &bv->st_GMin);
      return 0.5f * MATH_f_NormVector(&d);
    }
  }
}

bool GDI_b_BVBox(const OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* min, MATH_tdst_Vector_* max) {
  if (!GDI_b_HasBV(object)) return false;
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (GDI_l_BVKind(object) == 0) {
    // Only the translation is applied to a box, so turning the object does not turn or grow the
    // result.
    const MATH_tdst_Vector_ p = GDI_st_Position(object);
    MATH_AddVector(min, &p, &bv->st_GMin);
    MATH_AddVector(max, &p, &bv->st_GMax);
    return true;
  }
  const MATH_tdst_Vector_ c = GDI_st_BVCenter(object);
  const float r = GDI_f_BVRadius(object);
  *min = MATH_tdst_Vector_{c.x - r, c.y - r, c.z - r};
  *max = MATH_tdst_Vector_{c.x + r, c.y + r, c.z + r};
  return true;
}

// The pointer serves only as a number to look up and is not dereferenced here.
void GDI_ForgetLoadedAddress(const void* object) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(object));
}
