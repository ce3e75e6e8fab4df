/*
 * Loads the skin of a geometry and turns its bones into matrices for drawing. A skin is an array
 * of lists, each naming a bone and holding a bind matrix and packed vertex words; a bone's matrix
 * is that bind matrix times the object's gizmo matrix. Compute4Display mixes up to three of these
 * per blend into the gizmo set's deform array, at most once per frame value, and
 * GEO_SKN_pst_GetBlendMatrices hands that array out. ComputeAllDeformationMatrix writes unblended
 * matrices to a caller's array instead, and ComputeNormals rebuilds vertex normals from the
 * triangles.
 */
#include "graphics/kit/GEO_SKIN.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOdisplay.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOread.h"

namespace {

constexpr uint32_t kMirrored = 0x8000;
// Bytes each list takes before its vertex words: bone index, word count and matrix. The loader
// uses it to test the list count against the data left before allocating anything.
constexpr uint32_t kListHeaderSize = 2 + 2 + 68;

OBJ_tdst_GizmoSet_* Gizmos(OBJ_tdst_GameObject_* object) {
  return object != nullptr && object->pst_Base != nullptr ? object->pst_Base->pst_AddMatrix : nullptr;
}

GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return nullptr;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
}

void Identity(MATH_tdst_Matrix_* m) {
  MATH_SetIdentityMatrix(m);
  m->lType &= ~MATH_Ci_LinearMask;
}

// The bone matrix of a gizmo reference entry: the gizmo object's matrix in the object's space, or the
// matrix the entry points to. False when there is none (g is then the identity).
bool ReferenceMatrix(OBJ_tdst_GameObject_* object, const OBJ_tdst_GizmoPtr_& entry, MATH_tdst_Matrix_* g) {
  // An entry goes through its object when its slot is -1 or when that object itself uses gizmo
  // links; otherwise the entry's own matrix pointer is used.
  const bool viaObject =
      entry.l_Gizmo == -1 ||
      (entry.pst_GO != nullptr && (entry.pst_GO->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0);
  if (viaObject) {
    if (entry.pst_GO == nullptr || entry.pst_GO->pst_GlobalMatrix == nullptr ||
        object->pst_GlobalMatrix == nullptr) {
      Identity(g);
      return false;
    }
    MATH_tdst_Matrix_ inverse;
    // Multiplying by the inverse of the object's global matrix takes the gizmo from world space
    // into the object's space.
    MATH_InvertMatrix(&inverse, object->pst_GlobalMatrix);
    MATH_tdst_Matrix_ gizmo = *entry.pst_GO->pst_GlobalMatrix;
    MATH_MulMatrixMatrix(g, &gizmo, &inverse);
    return true;
  }
  if (entry.pst_Matrix == nullptr) {
    Identity(g);
    return false;
  }
  *g = *entry.pst_Matrix;
  return true;
}

}  // namespace

bool GEO_SKN_IsSkinned(const GEO_tdst_Object_* object) {
  return object != nullptr && object->p_SKN_Objectponderation != nullptr;
}

// Accepts a half-built skin, which GEO_SKN_Load passes when it gives up: slots not yet filled are
// null and are skipped.
void GEO_SKN_DestroyObjPonderation(GEO_tdst_ObjectPonderation_* skin) {
  if (skin == nullptr) return;
  if (skin->pp_PdrtLst != nullptr) {
    for (uint32_t i = skin->NumberPdrtLists; i-- > 0;) {
      GEO_tdst_PonderationList_* list = skin->pp_PdrtLst[i];
      if (list == nullptr) continue;
      _MEM_Free(list->p_PdrtVrc_C);
      _MEM_Free(list);
    }
    _MEM_Free(skin->pp_PdrtLst);
  }
  _MEM_Free(skin->dst_Blends);
  _MEM_Free(skin);
}

// Returns the number of bytes read, or 0 on failure, in which case the object keeps the skin it
// had. The new skin starts without blends, since the structure is zeroed and dst_Blends is not
// filled here.
uint32_t GEO_SKN_Load(const char* data, uint32_t size, GEO_tdst_Object_* object) {
  GEO_Reader r(const_cast<char*>(data), data + size);
  const int16_t first = r.S16();
  const uint16_t count = r.U16();
  if (r.bad || !r.Fits(count, kListHeaderSize)) return 0;
  auto* skin =
      static_cast<GEO_tdst_ObjectPonderation_*>(_MEM_p_Alloc(sizeof(GEO_tdst_ObjectPonderation_), "GEO_SKN"));
  if (skin == nullptr) return 0;
  std::memset(skin, 0, sizeof(*skin));
  skin->w_First = first;
  if (count != 0) {
    skin->pp_PdrtLst =
        static_cast<GEO_tdst_PonderationList_**>(_MEM_p_Alloc(count * sizeof(void*), "GEO_SKN"));
    if (skin->pp_PdrtLst == nullptr) {
      _MEM_Free(skin);
      return 0;
    }
    std::memset(skin->pp_PdrtLst, 0, count * sizeof(void*));
    skin->NumberPdrtLists = count;
  }
  // The first list read goes into the last slot.
  for (uint32_t i = count; i-- > 0;) {
    const uint16_t bone = r.U16();
    const uint16_t words = r.U16();
    auto* list =
        static_cast<GEO_tdst_PonderationList_*>(_MEM_p_Alloc(sizeof(GEO_tdst_PonderationList_), "GEO_SKN"));
    if (list == nullptr) break;
    std::memset(list, 0, sizeof(*list));
    // Stored in its slot before the rest is read, so that a later failure leaves the list where
    // GEO_SKN_DestroyObjPonderation finds it.
    skin->pp_PdrtLst[i] = list;
    list->us_IndexOfMatrix = bone;
    r.Matrix(&list->st_FlashedMatrix);
    if (!r.Fits(words, 4)) break;
    list->us_NbPonderatedVertices = words;
    list->p_PdrtVrc_C = static_cast<uint32_t*>(_MEM_p_AllocAlign((words + 4u) * 4u, 16, "GEO_SKN"));
    if (list->p_PdrtVrc_C == nullptr) {
      // The slot is already filled at this point, so the null check after the loop would not
      // notice this failure; the flag carries it.
      r.bad = true;
      break;
    }
    for (uint32_t k = 0; k < words; ++k) list->p_PdrtVrc_C[k] = r.U32();
    // Four zero words follow the data, which is why the allocation adds 4: 10 words take 56 bytes.
    std::memset(list->p_PdrtVrc_C + words, 0, 16);
  }
  bool complete = !r.bad;
  for (uint32_t i = 0; i < count && complete; ++i) complete = skin->pp_PdrtLst[i] != nullptr;
  if (!complete) {
    GEO_SKN_DestroyObjPonderation(skin);
    return 0;
  }
  // The old skin goes only once the new one is complete.
  GEO_SKN_DestroyObjPonderation(object->p_SKN_Objectponderation);
  object->p_SKN_Objectponderation = skin;
  return static_cast<uint32_t>(r.at - data);
}

void GEO_SKN_GetBoneMatrix(MATH_tdst_Matrix_* out, OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry,
                           uint32_t listNumber) {
  GEO_tdst_ObjectPonderation_* skin = geometry->p_SKN_Objectponderation;
  OBJ_tdst_GizmoSet_* gizmos = Gizmos(object);
  // Host: a list number outside the skin gives the identity (the loader refuses such blend tables).
  if (skin == nullptr || listNumber >= skin->NumberPdrtLists || gizmos == nullptr ||
      gizmos->p_Gizmos == nullptr) {
    Identity(out);
    return;
  }
  GEO_tdst_PonderationList_* list = skin->pp_PdrtLst[listNumber];
  // The bone index selects an entry of the gizmo set, while listNumber selects a list of the skin;
  // the two need not be equal.
  const uint32_t b = list->us_IndexOfMatrix;
  if (gizmos->l_NbGizmos <= 0 || b >= static_cast<uint32_t>(gizmos->l_NbGizmos)) {
    Identity(out);
    return;
  }
  MATH_tdst_Matrix_ g;
  // The flag tells what p_Gizmos points to: an array of reference entries or a plain array of
  // matrices. A reference without a matrix gives an identity g, which leaves the bind matrix as
  // the result.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0)
    ReferenceMatrix(object, static_cast<OBJ_tdst_GizmoPtr_*>(gizmos->p_Gizmos)[b], &g);
  else
    g = static_cast<MATH_tdst_Matrix_*>(gizmos->p_Gizmos)[b];
  MATH_tdst_Matrix_* bind = &list->st_FlashedMatrix;
  const GRO_tdst_Visu_* visual = Visual(object);
  const bool mirrored = visual != nullptr && (visual->ul_DrawMask & kMirrored) != 0;
  // The x components are negated in the skin's own bind matrix, not in a copy. The same four must
  // be negated back after the product, so no return may be added in between.
  if (mirrored) {
    bind->I.x = -bind->I.x;
    bind->J.x = -bind->J.x;
    bind->K.x = -bind->K.x;
    bind->T.x = -bind->T.x;
  }
  MATH_MulMatrixMatrix(out, bind, &g);
  if (mirrored) {
    bind->I.x = -bind->I.x;
    bind->J.x = -bind->J.x;
    bind->K.x = -bind->K.x;
    bind->T.x = -bind->T.x;
  }
}

void GEO_SKN_ComputeBlendMatrices(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry, uint32_t frame) {
  OBJ_tdst_GizmoSet_* gizmos = Gizmos(object);
  GEO_tdst_ObjectPonderation_* skin = geometry != nullptr ? geometry->p_SKN_Objectponderation : nullptr;
  if (gizmos == nullptr || skin == nullptr) return;
  // The stamp belongs to the gizmo set, so a second call with the same frame value returns here,
  // whichever geometry it passes.
  if (gizmos->ul_SkinFrame == frame) return;
  gizmos->ul_SkinFrame = frame;
  // The array grows but does not shrink: after a skin with 20 blends, one with 8 keeps the
  // capacity of 20.
  if (gizmos->uw_DeformCapacity < skin->uw_NbBlends) {
    const uint32_t bytes = skin->uw_NbBlends * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_));
    void* grown = gizmos->dst_Deform != nullptr ? _MEM_p_Realloc(gizmos->dst_Deform, bytes)
                                                : _MEM_p_Alloc(bytes, "GEO_SKN_Blend");
    if (grown == nullptr) return;
    gizmos->dst_Deform = static_cast<MATH_tdst_Matrix_*>(grown);
    gizmos->uw_DeformCapacity = skin->uw_NbBlends;
  }
  // Each list's bone matrix is made once per computation, however many blends share it: the skin has far
  // fewer lists than blend weights.
  struct Scratch {
    MATH_tdst_Matrix_* matrices = nullptr;
    uint32_t* frame = nullptr;
    uint32_t capacity = 0;
    uint32_t pass = 0;
  };
  // Shared by all calls and kept between them, without a lock, so calls must not overlap. Its
  // contents are valid only for lists whose mark equals the current pass.
  static Scratch scratch;
  const uint32_t lists = skin->NumberPdrtLists;
  if (scratch.capacity < lists) {
    auto* m = static_cast<MATH_tdst_Matrix_*>(
        _MEM_p_Alloc(lists * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_)), "GEO_SKN_Scratch"));
    auto* f = static_cast<uint32_t*>(_MEM_p_Alloc(lists * 4u, "GEO_SKN_Scratch"));
    if (m == nullptr || f == nullptr) {
      _MEM_Free(m);
      _MEM_Free(f);
      return;
    }
    // The old arrays are released only when both new ones exist, so a failed allocation leaves the
    // scratch usable.
    _MEM_Free(scratch.matrices);
    _MEM_Free(scratch.frame);
    scratch = {m, f, lists, 0};
    std::memset(f, 0, lists * 4u);
  }
  // A new pass number invalidates all cached matrices without clearing the marks. When the counter
  // wraps to 0, old marks could match again, so they are cleared and counting restarts at 1.
  if (++scratch.pass == 0) {
    std::memset(scratch.frame, 0, scratch.capacity * 4u);
    scratch.pass = 1;
  }
  for (uint32_t i = 0; i < skin->uw_NbBlends; ++i) {
    const GEO_tdst_Blend_& blend = skin->dst_Blends[i];
    MATH_tdst_Matrix_* m = &gizmos->dst_Deform[i];
    float* sum = &m->I.x;
    for (int k = 0; k < 15; ++k) sum[k] = 0.0f;
    m->w = 1.0f;
    m->lType = (m->lType & ~MATH_Ci_TypeMask) | MATH_Ci_Translation | MATH_Ci_Rotation;
    // Weights must be packed from the front, because the first one that is not positive ends the
    // blend: 0.7, 0, 0.3 uses only the 0.7. Nothing is rescaled to a sum of 1.
    for (uint32_t j = 0; j < 3 && blend.af_Weight[j] > 0.0f; ++j) {
      const uint32_t list = blend.aul_List[j];
      MATH_tdst_Matrix_ outside;
      const MATH_tdst_Matrix_* bone = &outside;
      if (list < lists) {
        if (scratch.frame[list] != scratch.pass) {
          GEO_SKN_GetBoneMatrix(&scratch.matrices[list], object, geometry, list);
          scratch.frame[list] = scratch.pass;
        }
        bone = &scratch.matrices[list];
      } else {
        // A list number beyond the skin must not index the scratch arrays; it adds a weighted
        // identity instead.
        GEO_SKN_GetBoneMatrix(&outside, object, geometry, list);
      }
      const float* b = &bone->I.x;
      const float weight = blend.af_Weight[j];
      // Adds the matrix as consecutive floats: weights 0.75 and 0.25 on bones with T.x of 4 and 8
      // give 3 + 2 = 5.
      for (int k = 0; k < 16; ++k) sum[k] += weight * b[k];
    }
  }
}

const MATH_tdst_Matrix_* GEO_SKN_pst_GetBlendMatrices(OBJ_tdst_GameObject_* object, uint32_t* count) {
  const OBJ_tdst_GizmoSet_* gizmos = Gizmos(object);
  const bool some = gizmos != nullptr && gizmos->dst_Deform != nullptr && gizmos->uw_DeformCapacity != 0;
  // The count is the array's capacity, which can exceed the number of blends in the current skin.
  if (count != nullptr) *count = some ? gizmos->uw_DeformCapacity : 0;
  return some ? gizmos->dst_Deform : nullptr;
}

void GEO_SKN_Compute4Display(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry) {
  // Passing the display frame counter makes repeated draws of an object in one frame reuse the
  // matrices. They are computed before the display call that follows.
  GEO_SKN_ComputeBlendMatrices(object, geometry, GEO_ul_DisplayFrameCounter());
  GEO_DisplayBeforeStitching(object);
}

void GEO_SKN_ComputeAllDeformationMatrix(OBJ_tdst_GameObject_* object, GEO_tdst_Object_* geometry,
                                         MATH_tdst_Matrix_* out, uint32_t outCount) {
  GEO_tdst_ObjectPonderation_* skin = geometry != nullptr ? geometry->p_SKN_Objectponderation : nullptr;
  OBJ_tdst_GizmoSet_* gizmos = Gizmos(object);
  if (skin == nullptr || gizmos == nullptr || out == nullptr) return;
  const uint32_t nbGizmos = gizmos->l_NbGizmos > 0 ? static_cast<uint32_t>(gizmos->l_NbGizmos) : 0;
  // Walks from the last list to the first, so when two lists write the same slot the
  // lower-numbered one stays.
  for (uint32_t i = skin->NumberPdrtLists; i-- > 0;) {
    GEO_tdst_PonderationList_* list = skin->pp_PdrtLst[i];
    // The output slot of a list without vertices is left as the caller had it.
    if (list->us_NbPonderatedVertices == 0) continue;
    const uint32_t b = list->us_IndexOfMatrix;
    if (b >= nbGizmos || gizmos->p_Gizmos == nullptr) {
      if (b < outCount) Identity(&out[b]);
      continue;
    }
    if ((object->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) == 0) {
      if (b < outCount)
        MATH_MulMatrixMatrix(&out[b], &list->st_FlashedMatrix,
                             &static_cast<MATH_tdst_Matrix_*>(gizmos->p_Gizmos)[b]);
      continue;
    }
    const OBJ_tdst_GizmoPtr_& entry = static_cast<OBJ_tdst_GizmoPtr_*>(gizmos->p_Gizmos)[b];
    // A slot of -1 has no output.
    if (entry.l_Gizmo < 0 || static_cast<uint32_t>(entry.l_Gizmo) >= outCount) continue;
    MATH_tdst_Matrix_ g;
    // Linked gizmos are placed by the entry's own slot, not by bone index: bone 3 with l_Gizmo 7
    // writes out[7].
    MATH_tdst_Matrix_* slot = &out[entry.l_Gizmo];
    if (ReferenceMatrix(object, entry, &g))
      MATH_MulMatrixMatrix(slot, &list->st_FlashedMatrix, &g);
    else
      Identity(slot);
  }
}

// Works in three passes with the vertex buffer itself as accumulator: clear the normals, add each
// triangle's face vector to its three corners, then normalise. Elements without data, positions or
// normal indices add nothing.
void GEO_SKN_ComputeNormals(GEO_tdst_Object_* geometry) {
  if (geometry == nullptr || GEO_TypeOf(&geometry->st_Id) == GEO_C_TypeSubGeometry) return;
  GEO_VertexBuffer& vb = geometry->st_VertexBuffer;
  const uint32_t normals = vb.GetNumNormal();
  if (normals == 0) return;
  vb.Lock();
  for (uint32_t i = 0; i < normals; ++i) vb.SetNormalCmpr(i, {0.0f, 0.0f, 0.0f});
  const bool mirrored = (GEO_ul_DisplayRenderFlags() & kMirrored) != 0;
  for (int32_t e = 0; e < geometry->l_NbElements; ++e) {
    const GEO_IndexBuffer& ib = geometry->dst_Element[e].st_IndexBuffer;
    if (ib.GetData() == nullptr || !ib.HasNormalIndices() || !ib.HasSlot(GEO_IB_Position)) continue;
    const uint32_t triangles = ib.GetNumTriangles();
    for (uint32_t t = 0; t < triangles; ++t) {
      // First corner of triangle t: for t = 2 a strip uses corners 2, 3, 4 and a list uses 6, 7,
      // 8.
      const uint32_t v0 = ib.IsStrip() ? t : 3 * t;
      MATH_tdst_Vector_ p[3];
      for (uint32_t k = 0; k < 3; ++k) vb.GetPositionCmpr(ib.GetPositionIndex(v0 + k), &p[k]);
      MATH_tdst_Vector_ e1{p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
      MATH_tdst_Vector_ e2{p[0].x - p[2].x, p[0].y - p[2].y, p[0].z - p[2].z};
      // Negating x in both edges flips the y and z of the face vector and leaves its x unchanged.
      if (mirrored) {
        e1.x = -e1.x;
        e2.x = -e2.x;
      }
      // The cross product is left unnormalised; its length is twice the triangle's area, so larger
      // triangles weigh more in a shared normal. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
      const MATH_tdst_Vector_ face{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                   e1.x * e2.y - e1.y * e2.x};
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t n = ib.GetNormalIndex(v0 + k);
        MATH_tdst_Vector_ sum;
        vb.GetNormalCmpr(n, &sum);
        vb.SetNormalCmpr(n, {sum.x + face.x, sum.y + face.y, sum.z + face.z});
      }
    }
  }
  for (uint32_t i = 0; i < normals; ++i) {
    MATH_tdst_Vector_ n;
    vb.GetNormalCmpr(i, &n);
    const float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
    // A normal that no triangle touched, or whose faces cancel out, stays zero; dividing by its
    // length would give invalid values.
    if (len2 == 0.0f) continue;
    const float inv = 1.0f / std::sqrt(len2);
    vb.SetNormalCmpr(i, {n.x * inv, n.y * inv, n.z * inv});
  }
  vb.Unlock();
}
