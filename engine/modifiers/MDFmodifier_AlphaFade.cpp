/*
 * Fades an object with its distance to the camera by showing a private copy of its visual's
 * material and rewriting the alpha of the copy's texture levels. Reinit takes a reference to the
 * own material and builds the copy, Apply computes the alpha, shows the copy and writes into it,
 * and Unapply puts the own material back once the alpha is 1 again. The material helpers choose by
 * material type and walk multi-materials through the geometry's elements; the alpha occluder uses
 * them too. Alphas are computed from the own material, so it must stay unchanged while the copy
 * lives.
 */
#include "engine/modifiers/MDFmodifier_AlphaFade.h"

#include <cmath>

#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"

namespace {

constexpr uint32_t kLocalAlphaShift = 11;
constexpr uint32_t kLocalAlphaMask = 0x1Fu << kLocalAlphaShift;
constexpr uint32_t kBlendingMask = 0xFu << 16;

// A level list ends with a null pointer or with one whose bits are all set, so a plain null test
// would walk off the second kind.
bool LevelEnd(const MAT_tdst_MTLevel_* l) {
  return l == nullptr || reinterpret_cast<uintptr_t>(l) == ~uintptr_t{0};
}

MAT_tdst_Material_* AsMaterial(GRO_tdst_Struct_* g) { return reinterpret_cast<MAT_tdst_Material_*>(g); }
MAT_tdst_Multi_* AsMulti(GRO_tdst_Struct_* g) { return reinterpret_cast<MAT_tdst_Multi_*>(g); }
MAT_tdst_MultiTexture_* AsMultiTexture(GRO_tdst_Struct_* g) {
  return reinterpret_cast<MAT_tdst_MultiTexture_*>(g);
}

GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// The sub-material an element's index selects, as the draw picks it.
GRO_tdst_Struct_* Sub(MAT_tdst_Multi_* m, int32_t index) {
  MAT_tdst_Material_* s = MAT_pst_GetSubMaterial(m, index);
  return s != nullptr ? &s->st_Id : nullptr;
}

}  // namespace

// ---- Material helpers ----

void MultiTextureMaterialSetAlpha(MAT_tdst_MultiTexture_* faded, MAT_tdst_MultiTexture_* own, float alpha) {
  if (faded == nullptr || own == nullptr) return;
  MAT_tdst_MTLevel_* f = faded->pst_FirstLevel;
  const MAT_tdst_MTLevel_* o = own->pst_FirstLevel;
  // The two lists are walked in step, up to the end of the shorter one. The base comes from the
  // own level, so repeated calls do not fade a fade: an own alpha of 20 at 0.5 gives 10 on every
  // call.
  for (; !LevelEnd(f) && !LevelEnd(o); f = f->pst_NextLevel, o = o->pst_NextLevel) {
    const float full = (o->ul_Flags & MAT_Cul_LF_LocalAlpha) != 0
                           ? static_cast<float>((o->ul_AdditionalFlags & kLocalAlphaMask) >> kLocalAlphaShift)
                           : 31.0f;
    // Without a local alpha the base is 31, so 0.5 gives 15.5 and 15 is stored. The mask keeps
    // five bits and would wrap a larger value, so alpha has to stay within 0 to 1.
    const uint32_t a = static_cast<uint32_t>(std::trunc(full * alpha)) & 0x1Fu;
    f->ul_AdditionalFlags = (f->ul_AdditionalFlags & ~kLocalAlphaMask) | (a << kLocalAlphaShift);
  }
}

void MultiMaterialSetAlpha(MAT_tdst_Multi_* faded, MAT_tdst_Multi_* own, GEO_tdst_Object_* geometry,
                           float alpha) {
  if (faded == nullptr || own == nullptr || geometry == nullptr || geometry->dst_Element == nullptr) return;
  for (int32_t e = 0; e < geometry->l_NbElements; ++e) {
    const int32_t index = geometry->dst_Element[e].l_MaterialId;
    // Elements that share a sub-material write it again with the same result. An index without a
    // sub-material gives null, which MaterialSetAlpha ignores.
    MaterialSetAlpha(Sub(faded, index), Sub(own, index), geometry, alpha);
  }
}

void MaterialSetAlpha(GRO_tdst_Struct_* faded, GRO_tdst_Struct_* own, GEO_tdst_Object_* geometry,
                      float alpha) {
  if (faded == nullptr || own == nullptr || faded->i_Type != own->i_Type) return;
  if (faded->i_Type == GRO_MaterialMulti && faded != own)
    MultiMaterialSetAlpha(AsMulti(faded), AsMulti(own), geometry, alpha);
  else if (faded->i_Type == GRO_MaterialMultiTexture)
    MultiTextureMaterialSetAlpha(AsMultiTexture(faded), AsMultiTexture(own), alpha);
}

void MultiTextureMaterialPrepareMaterialForAlpha(MAT_tdst_MultiTexture_* material) {
  if (material == nullptr) return;
  for (MAT_tdst_MTLevel_* l = material->pst_FirstLevel; !LevelEnd(l); l = l->pst_NextLevel) {
    // Must be applied to a copy: on the own level these flags would include the local-alpha one,
    // which MultiTextureMaterialSetAlpha tests there to choose between the stored alpha and 31.
    l->ul_Flags |= 0x600u;
    if ((l->ul_Flags & kBlendingMask) == 0) l->ul_Flags |= 1u << 16;
  }
  material->ul_Flags &= ~0xC0u;
}

void MultiMaterialPrepareMaterialForAlpha(MAT_tdst_Multi_* material, GEO_tdst_Object_* geometry) {
  if (material == nullptr || geometry == nullptr || geometry->dst_Element == nullptr) return;
  for (int32_t e = 0; e < geometry->l_NbElements; ++e)
    MaterialPrepareMaterialForAlpha(Sub(material, geometry->dst_Element[e].l_MaterialId), geometry);
}

void MaterialPrepareMaterialForAlpha(GRO_tdst_Struct_* material, GEO_tdst_Object_* geometry) {
  if (material == nullptr) return;
  if (material->i_Type == GRO_MaterialMulti)
    MultiMaterialPrepareMaterialForAlpha(AsMulti(material), geometry);
  else if (material->i_Type == GRO_MaterialMultiTexture)
    MultiTextureMaterialPrepareMaterialForAlpha(AsMultiTexture(material));
}

GRO_tdst_Struct_* MDF_pst_VisualMaterial(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = Visual(object);
  return v != nullptr ? v->pst_Material : nullptr;
}

GEO_tdst_Object_* MDF_pst_VisualGeometry(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = Visual(object);
  // Another kind of visual object gives null. The multi-material helpers then do nothing, while a
  // plain multi-texture material needs no geometry.
  return v != nullptr && v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_Geometric
             ? reinterpret_cast<GEO_tdst_Object_*>(v->pst_Object)
             : nullptr;
}

void MDF_SwapVisualMaterial(OBJ_tdst_GameObject_* object, GRO_tdst_Struct_* material) {
  GRO_tdst_Visu_* v = Visual(object);
  if (v == nullptr) return;
  // The old reference goes first, so the caller must hold its own reference to the new material in
  // case the visual's was the last one.
  if (v->pst_Material != nullptr) MAT_Release(AsMaterial(v->pst_Material));
  v->pst_Material = material;
  if (material != nullptr) MAT_AddRef(AsMaterial(material));
}

// ---- Alpha fade ----

MDF_AlphaFade::MDF_AlphaFade(OBJ_tdst_GameObject_* owner, MDF_AlphaFade* source) : MDF_Modifier(owner) {
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  l_NoMaterial = MDF_pst_VisualMaterial(owner) == nullptr ? 1 : 0;
  // The settings are copied but not the materials; both pointers stay null until Reinit gives this
  // modifier its own pair.
  if (source != nullptr) {
    f_Far = source->f_Far;
    f_Near = source->f_Near;
    l_Mode = source->l_Mode;
    l_NoMaterial = source->l_NoMaterial;
  }
}

MDF_AlphaFade::~MDF_AlphaFade() {
  if (l_NoMaterial != 0) return;
  GRO_tdst_Struct_* faded = pst_FadedMaterial;
  pst_FadedMaterial = nullptr;
  if (pst_OwnMaterial != nullptr) {
    // The swap comes before the release, while this modifier's reference still keeps the own
    // material alive. It also drops the visual's reference to the copy, which leaves the one
    // released at the end.
    if (MDF_pst_VisualMaterial(pst_GO) != pst_OwnMaterial) MDF_SwapVisualMaterial(pst_GO, pst_OwnMaterial);
    MAT_Release(AsMaterial(pst_OwnMaterial));
    pst_OwnMaterial = nullptr;
  }
  // Fixed: the console forgot the copy without giving back the reference its duplication made, which
  // kept it for the rest of the run.
  if (faded != nullptr) MAT_Release(AsMaterial(faded));
}

uint32_t MDF_AlphaFade::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  f_Far = r.F32();
  f_Near = r.F32();
  l_Mode = r.S32();
  l_NoMaterial = r.S32();
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  // Runs after l_NoMaterial has been read, since that flag decides whether a copy is made at all.
  Reinit();
  return r.Result();
}

void MDF_AlphaFade::Reinit() {
  if (l_NoMaterial != 0 || pst_FadedMaterial != nullptr) return;
  if (pst_OwnMaterial == nullptr) {
    pst_OwnMaterial = MDF_pst_VisualMaterial(pst_GO);
    if (pst_OwnMaterial == nullptr) return;
    MAT_AddRef(AsMaterial(pst_OwnMaterial));
  }
  // If the duplication fails, the own material stays referenced, and a later Reinit tries the copy
  // again without adding a second reference.
  MAT_tdst_Material_* copy = MAT_DuplicateMaterial(AsMaterial(pst_OwnMaterial));
  if (copy == nullptr) return;
  pst_FadedMaterial = &copy->st_Id;
  MaterialPrepareMaterialForAlpha(pst_FadedMaterial, MDF_pst_VisualGeometry(pst_GO));
}

void MDF_AlphaFade::Apply(GEO_tdst_Object_*) {
  GDInterface* d = GDInterface::GetCurrent();
  OBJ_tdst_GameObject_* o = pst_GO;
  if (d == nullptr || o == nullptr || o->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Vector_ to;
  MATH_SubVector(&to, &d->st_Camera.st_Matrix.T, &o->pst_GlobalMatrix->T);
  const float d2 = MATH_f_SqrNormVector(&to);
  // Squared distances spare the root for objects outside the fade. The copy may still be in the
  // visual here; an alpha of 1 tells Unapply to take it out.
  if (l_Mode == 0 ? d2 >= f_Far * f_Far : d2 <= f_Near * f_Near) {
    f_Alpha = 1.0f;
    return;
  }
  o->ul_StatusAndControlFlags |= MDF_Cul_CtlFlag_SeeThrough;
  const bool materials = l_NoMaterial == 0 && pst_FadedMaterial != nullptr;
  if (materials && MDF_pst_VisualMaterial(o) != pst_FadedMaterial)
    MDF_SwapVisualMaterial(o, pst_FadedMaterial);
  // Fixed: equal near and far distances divided by 0; the object is then past the fade, fully faded.
  const float span = f_Far - f_Near;
  // With near 2, far 10 and a distance of 4, t is 0.25: alpha 0.25 in mode 0 and 0.75 in the other
  // mode. For a zero span t is chosen so that the flip below ends at 0 in both modes.
  float t = span != 0.0f ? (std::sqrt(d2) - f_Near) / span : (l_Mode == 0 ? 0.0f : 1.0f);
  if (l_Mode != 0) t = 1.0f - t;
  f_Alpha = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  if (materials) MaterialSetAlpha(pst_FadedMaterial, pst_OwnMaterial, MDF_pst_VisualGeometry(o), f_Alpha);
}

void MDF_AlphaFade::Unapply(GEO_tdst_Object_*) {
  // While the object is faded, the copy and the flag stay in place between draws. The exact
  // comparison works because Apply stores a literal 1 outside the fade. f_Alpha starts at 0, so
  // nothing happens before the first Apply.
  if (f_Alpha != 1.0f || pst_GO == nullptr) return;
  pst_GO->ul_StatusAndControlFlags &= ~MDF_Cul_CtlFlag_SeeThrough;
  if (l_NoMaterial == 0 && pst_OwnMaterial != nullptr && MDF_pst_VisualMaterial(pst_GO) != pst_OwnMaterial)
    MDF_SwapVisualMaterial(pst_GO, pst_OwnMaterial);
}
