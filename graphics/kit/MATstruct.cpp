/*
 * Creates, reference-counts, validates, copies and frees the two material types, and works out
 * which texture-list entries a world needs. MAT_Init puts the handlers into GRO_gast_Interface, so
 * it has to run before these types are handled through that table. Functions branch on i_Type in
 * the shared header, and a multi-material passes the work on to its entries.
 * MAT_Validate_Multitexture condenses a level chain into ul_ValidMask, a cached value that the
 * mask queries read back. MAT_pc_GetAllUsedTextureIndex walks the world's objects, lets
 * graphic-object rows and installed hooks mark a byte table, then clears the visit marks left on
 * groups.
 */
#include "graphics/kit/MATstruct.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXlist.h"
#include "platform/host/hook_table.h"

// Static storage, not a heap block: MAT_FreeMultiTexture compares against this address and returns
// before it could free it. It is all zero, without even a type, until MAT_Init has run.
MAT_tdst_MultiTexture_ MAT_gst_DefaultSingleMaterial = {};
MAT_tdst_MTLevel_ MAT_gst_DefaultMatMTLevel = {};

namespace {

// Accepts null, so callers can use a true result as both the null check and the type check before
// casting.
bool IsMulti(const MAT_tdst_Material_* m) { return m != nullptr && m->st_Id.i_Type == GRO_MaterialMulti; }
bool IsMultiTexture(const MAT_tdst_Material_* m) {
  return m != nullptr && m->st_Id.i_Type == GRO_MaterialMultiTexture;
}
// The casts between material types rely on st_Id being the first member of each struct. They check
// nothing, so test i_Type first.
MAT_tdst_Multi_* AsMulti(MAT_tdst_Material_* m) { return reinterpret_cast<MAT_tdst_Multi_*>(m); }
MAT_tdst_MultiTexture_* AsMT(MAT_tdst_Material_* m) { return reinterpret_cast<MAT_tdst_MultiTexture_*>(m); }
MAT_tdst_Material_* AsMaterial(void* m) { return static_cast<MAT_tdst_Material_*>(m); }

// The level chain ends at a null or an all-ones link.
bool EndOfChain(const MAT_tdst_MTLevel_* l) {
  return l == nullptr || reinterpret_cast<uintptr_t>(l) == ~uintptr_t{0};
}

// The type's User_0 entry.
uint32_t User0(MAT_tdst_Material_* m, int32_t index) {
  if (IsMulti(m)) return MAT_GetValidatedMask_MSM(m, index);
  if (IsMultiTexture(m)) return MAT_GetValidatedMask_MTT(m, index);
  return 0;
}

// Called just before the memory is freed: the allocator may hand the same address to another
// object, and an entry left in BFManager would then refer to the wrong one. Does nothing when
// there is no manager.
void ForgetAddress(void* object) {
  if (BFManager* b = BFManager::GetInstance()) b->DeleteAddress(reinterpret_cast<uintptr_t>(object));
}

// With MAT_Cul_AF_CustomTexture set, l_TextureId is not treated as a texture-list index, so such a
// level must take no part in the list's reference counting or in the used-texture marking.
bool TextureIndexLevel(const MAT_tdst_MTLevel_* l) {
  return (l->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture) == 0;
}

}  // namespace

void MAT_Init() {
  GRO_tdst_Interface_& multi = GRO_gast_Interface[GRO_MaterialMulti];
  // The lambdas capture nothing, so they convert to the plain function pointers of the row; they
  // only adapt parameter and return types.
  multi.pfnp_CreateDefault = [] { return static_cast<GRO_tdst_Struct_*>(MAT_p_CreateMultiDefault()); };
  multi.pfnp_CreateFromBuffer = [](GRO_tdst_Struct_* h, char** c, const char* e, WOR_tdst_World_* w, uint32_t v) {
    return static_cast<void*>(MAT_pst_CreateMultiFromBuffer(h, c, e, w, v));
  };
  multi.pfn_Destroy = [](void* m) { MAT_FreeMultiMaterial(static_cast<MAT_tdst_Material_*>(m)); };
  multi.pfn_AddRef = [](void* m) { MAT_MultiAddRef(static_cast<MAT_tdst_Multi_*>(m)); };
  multi.pfnul_User_0 = [](GRO_tdst_Struct_* m, uint32_t i) {
    return MAT_GetValidatedMask_MSM(reinterpret_cast<MAT_tdst_Material_*>(m), static_cast<int32_t>(i));
  };
  GRO_tdst_Interface_& mt = GRO_gast_Interface[GRO_MaterialMultiTexture];
  mt.pfnp_CreateDefault = [] { return static_cast<GRO_tdst_Struct_*>(MAT_p_CreateMultitextureDefault()); };
  mt.pfnp_CreateFromBuffer = [](GRO_tdst_Struct_* h, char** c, const char* e, WOR_tdst_World_* w, uint32_t v) {
    return static_cast<void*>(MAT_pst_CreateMultiTextureFromBuffer(h, c, e, w, v));
  };
  mt.pfnp_Duplicate = [](GRO_tdst_Struct_* m, char* name, uint32_t f) {
    return MAT_p_MultiTextureDuplicate(reinterpret_cast<MAT_tdst_Material_*>(m), name, f);
  };
  mt.pfn_Destroy = [](void* m) { MAT_FreeMultiTexture(static_cast<MAT_tdst_Material_*>(m)); };
  mt.pfnul_User_0 = [](GRO_tdst_Struct_* m, uint32_t i) {
    return MAT_GetValidatedMask_MTT(reinterpret_cast<MAT_tdst_Material_*>(m), static_cast<int32_t>(i));
  };
  // A negative index means no texture; MAT_TestUsedForMat skips such a level.
  MAT_gst_DefaultMatMTLevel.l_TextureId = -1;
  MAT_tdst_MultiTexture_& d = MAT_gst_DefaultSingleMaterial;
  // Cleared first, so running MAT_Init again rebuilds the default from a known state, including an
  // empty level chain and a zero reference count.
  d = {};
  d.st_Id.i_Type = GRO_MaterialMultiTexture;
  d.ul_Color = 0xFFFFFFFFu;
  d.ul_ConstantColor = 0xFFFFFFFFu;
  d.ul_ExtraKey = 0xFFFFFFFFu;
  // Comes after the fields are set, because the mask is derived from them. With no levels the
  // result is 0x10.
  MAT_Validate_Multitexture(&MAT_gst_DefaultSingleMaterial);
  // Meshes draw through the materials from now on, on the display's own operations.
  GEO_UseMaterialDraw();
}

// A multi-material has to go through MAT_MultiAddRef, which also raises the count of its entries;
// raising the header count alone would unbalance the later release.
void MAT_AddRef(MAT_tdst_Material_* m) {
  if (IsMulti(m))
    MAT_MultiAddRef(AsMulti(m));
  else if (m != nullptr)
    ++m->st_Id.l_NbRef;
}

void MAT_Release(MAT_tdst_Material_* m) {
  if (IsMulti(m))
    MAT_FreeMultiMaterial(m);
  else if (IsMultiTexture(m))
    MAT_FreeMultiTexture(m);
}

// ---- Multi-material ----------------------------------------------------------------------------------

MAT_tdst_Multi_* MAT_pst_CreateMulti(const char*) {
  auto* m = static_cast<MAT_tdst_Multi_*>(_MEM_p_Alloc(sizeof(MAT_tdst_Multi_), "MAT_multi"));
  if (m == nullptr) return nullptr;
  // The reference count starts at zero: creating a material takes no reference, so the owner adds
  // its own. Zeroing also gives no entries and a null array, which makes an early MAT_MultiAddRef
  // touch only the header.
  std::memset(m, 0, sizeof(*m));
  m->st_Id.i_Type = GRO_MaterialMulti;
  return m;
}

void* MAT_p_CreateMultiDefault() {
  MAT_tdst_Multi_* m = MAT_pst_CreateMulti(nullptr);
  if (m == nullptr) return nullptr;
  MAT_AllocMultiMaterial(AsMaterial(m), 1);
  // MAT_AllocMultiMaterial leaves its array uninitialised, so the single entry is set to null here
  // before anything walks it.
  if (m->dpst_SubMaterial != nullptr) m->dpst_SubMaterial[0] = nullptr;
  return m;
}

// Gives the multi-material a new array of count entries. The entries are not initialised: fill
// each one, with null if need be, before adding or releasing a reference. The previous array
// pointer is overwritten without being freed, so call this on a material that has no array yet.
void MAT_AllocMultiMaterial(MAT_tdst_Material_* material, int32_t count) {
  if (!IsMulti(material)) return;
  MAT_tdst_Multi_* m = AsMulti(material);
  m->l_NumberOfSubMaterials = count > 0 ? count : 0;
  m->dpst_SubMaterial =
      count > 0 ? static_cast<MAT_tdst_Material_**>(_MEM_p_Alloc(static_cast<uint32_t>(count) * sizeof(void*), "MAT_multi"))
                : nullptr;
  // Keeps the rule the loops depend on: a count above zero implies a valid array. A failed
  // allocation therefore ends as a multi-material with no entries.
  if (m->dpst_SubMaterial == nullptr) m->l_NumberOfSubMaterials = 0;
}

// Each reference to the multi-material also holds one reference on each non-null entry. With two
// entries and two calls, the header and both entries each gain 2.
void MAT_MultiAddRef(MAT_tdst_Multi_* multi) {
  if (multi == nullptr) return;
  for (int32_t i = 0; i < multi->l_NumberOfSubMaterials; ++i)
    if (multi->dpst_SubMaterial[i] != nullptr) MAT_AddRef(multi->dpst_SubMaterial[i]);
  ++multi->st_Id.l_NbRef;
}

void MAT_FreeMultiMaterial(MAT_tdst_Material_* material) {
  if (!IsMulti(material)) return;
  MAT_tdst_Multi_* m = AsMulti(material);
  // Runs on every release, not just the last, to mirror MAT_MultiAddRef. Entries must therefore
  // not be swapped while references are held unless their counts are adjusted to match.
  for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
    if (m->dpst_SubMaterial[i] != nullptr) MAT_Release(m->dpst_SubMaterial[i]);
  // The test is for a count still above zero, so a material that never received a reference is
  // freed by its first release as well.
  if (--m->st_Id.l_NbRef > 0) return;
  _MEM_Free(m->dpst_SubMaterial);
  m->dpst_SubMaterial = nullptr;
  m->l_NumberOfSubMaterials = 0;
  ForgetAddress(m);
  _MEM_Free(m);
}

MAT_tdst_Material_* MAT_pst_GetSubMaterial(const MAT_tdst_Multi_* multi, int32_t index) {
  if (multi == nullptr || multi->l_NumberOfSubMaterials <= 0) return nullptr;
  if (index < 0) index = 0;
  // With 3 entries, index 7 becomes 2 and index -4 becomes 0. The entry found may itself be null,
  // so callers still have to check the result.
  if (index >= multi->l_NumberOfSubMaterials) index = multi->l_NumberOfSubMaterials - 1;
  return multi->dpst_SubMaterial[index];
}

uint32_t MAT_GetValidatedMask_MSM(MAT_tdst_Material_* material, int32_t index) {
  if (!IsMulti(material)) return 0;
  MAT_tdst_Multi_* m = AsMulti(material);
  // Must be tested before the lookup, which would clamp -1 to the first entry. -1 asks for the
  // mask stored on the multi-material as a whole, while -2 does reach the first entry.
  if (index == -1) return m->ul_ValidMask;
  MAT_tdst_Material_* sub = MAT_pst_GetSubMaterial(m, index);
  // Index 0 is passed on, so an entry that is itself a multi-material answers with its own first
  // entry's mask.
  return sub != nullptr ? User0(sub, 0) : 0;
}

// ---- Multi-texture material ----------------------------------------------------------------------------

MAT_tdst_MultiTexture_* MAT_pst_CreateMultiTexture(const char*) {
  auto* m = static_cast<MAT_tdst_MultiTexture_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MultiTexture_), "MAT_mt"));
  if (m == nullptr) return nullptr;
  std::memset(m, 0, sizeof(*m));
  m->st_Id.i_Type = GRO_MaterialMultiTexture;
  MAT_Validate_Multitexture(m);
  return m;
}

void* MAT_p_CreateMultitextureDefault() { return MAT_pst_CreateMultiTexture(nullptr); }

void MAT_FreeMultiTexture(MAT_tdst_Material_* material) {
  if (!IsMultiTexture(material) || AsMT(material) == &MAT_gst_DefaultSingleMaterial) return;
  MAT_tdst_MultiTexture_* m = AsMT(material);
  if (--m->st_Id.l_NbRef > 0) return;
  MAT_tdst_MTLevel_* l = m->pst_FirstLevel;
  while (!EndOfChain(l)) {
    // The link is read before the level is freed, since the level's memory can't be used
    // afterwards.
    MAT_tdst_MTLevel_* next = l->pst_NextLevel;
    // Gives back the texture reference this level holds; MAT_p_MultiTextureDuplicateEngine takes
    // the matching one for each level it copies.
    if (TextureIndexLevel(l)) TEX_List_DestroyTexture(l->l_TextureId);
    _MEM_Free(l);
    l = next;
  }
  ForgetAddress(m);
  _MEM_Free(m);
}

void* MAT_p_MultiTextureDuplicate(MAT_tdst_Material_*, const char*, uint32_t) { return nullptr; }

// Deep copy: the new material owns its own level blocks and shares only the textures, by
// reference. The header is not copied, so the result has a reference count of zero and the caller
// adds the first reference.
MAT_tdst_MultiTexture_* MAT_p_MultiTextureDuplicateEngine(MAT_tdst_MultiTexture_* src) {
  if (src == nullptr) return nullptr;
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  if (m == nullptr) return nullptr;
  m->ul_Color = src->ul_Color;
  m->ul_ValidMask = src->ul_ValidMask;
  m->ul_Flags = src->ul_Flags;
  m->ul_ConstantColor = src->ul_ConstantColor;
  m->ul_ExtraKey = src->ul_ExtraKey;
  m->f_ExtraValue = src->f_ExtraValue;
  // link points at the pointer to be filled next, first pst_FirstLevel and then each copy's
  // pst_NextLevel, so the order is kept without a special case for the first level.
  MAT_tdst_MTLevel_** link = &m->pst_FirstLevel;
  for (const MAT_tdst_MTLevel_* l = src->pst_FirstLevel; !EndOfChain(l); l = l->pst_NextLevel) {
    auto* copy = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), "MAT_level"));
    // The pointer behind link is still null here, so running out of memory leaves a shorter but
    // properly ended chain.
    if (copy == nullptr) break;
    *copy = *l;
    // The struct copy brought along the source's link. Left in place, it would join both chains,
    // and freeing both materials would free the same levels twice.
    copy->pst_NextLevel = nullptr;
    if (TextureIndexLevel(copy)) TEX_List_AddRefTexture(copy->l_TextureId);
    *link = copy;
    link = &copy->pst_NextLevel;
  }
  // Recomputed because the chain may be shorter than the source's; this replaces the mask copied
  // above.
  MAT_Validate_Multitexture(m);
  return m;
}

// Rebuilds ul_ValidMask from the material's flags and its levels. Call it again after changing any
// flag it reads or the chain itself, because the queries return the stored value. One level with
// ul_Flags 0x00302000 has lighting 1, blending 0 and UV source 3, which gives 0x2, 0x10 and 0x20,
// so the mask is 0x32.
void MAT_Validate_Multitexture(MAT_tdst_MultiTexture_* m) {
  if (m == nullptr) return;
  MAT_tdst_MTLevel_* first = m->pst_FirstLevel;
  if (EndOfChain(first)) {
    m->ul_ValidMask = 0x10;
    return;
  }
  uint32_t mask = (m->ul_Flags & MAT_Cul_Flag_DepthBias) != 0 ? 0x600u : 0u;
  // Only the first level decides transparency; blending on later levels does not set these bits.
  if (MAT_GetBlending(first->ul_Flags) != 0 || (first->ul_Flags & MAT_Cul_LF_NoColorWrite) != 0)
    mask |= GEO_C_Mask_Transparent | GEO_C_Mask_TransparentB;
  for (MAT_tdst_MTLevel_* l = first; !EndOfChain(l); l = l->pst_NextLevel) {
    // 0x3F800000 is the bit pattern of 1.0f. Both values at 1.0, or either one at zero, are
    // reduced to a single form with ul_UVAnimU at 0, so validation also modifies the levels.
    // ul_UVAnimV keeps its value.
    if ((l->ul_UVAnimU == 0x3F800000u && l->ul_UVAnimV == 0x3F800000u) || l->ul_UVAnimU == 0 || l->ul_UVAnimV == 0)
      l->ul_UVAnimU = 0;
    // Indexed by the 3-bit lighting field, so eight entries cover every possible value. The order
    // is not a plain shift: mode 3 gives 0x10 and mode 4 gives 0x8, while modes 5 to 7 add
    // nothing.
    static constexpr uint32_t kLighting[8] = {0x1, 0x2, 0x4, 0x10, 0x8, 0, 0, 0};
    mask |= kLighting[MAT_GetLighting(l->ul_Flags)];
    const uint32_t blend = MAT_GetBlending(l->ul_Flags);
    const bool local = (l->ul_Flags & MAT_Cul_LF_LocalAlpha) != 0;
    // 0x10 can come from several sources: lighting mode 3, these blending modes, or alpha testing.
    // The last two count only when the level does not use local alpha.
    if ((blend == 0 || blend == 1 || blend == 9) && !local) mask |= 0x10;
    if ((l->ul_Flags & MAT_Cul_LF_AlphaTest) != 0 && !local) mask |= 0x10;
    const uint32_t uv = MAT_GetUVSource(l->ul_Flags);
    if (uv == 3 || uv == 4 || uv == 13) mask |= 0x20;
    if ((l->ul_Flags & MAT_Cul_LF_Counted) != 0) mask |= 0x100;
  }
  m->ul_ValidMask = mask;
}

uint32_t MAT_GetValidatedMask_MTT(MAT_tdst_Material_* material, int32_t) {
  return IsMultiTexture(material) ? AsMT(material)->ul_ValidMask : 0;
}

// ---- Queries ------------------------------------------------------------------------------------------

uint32_t MAT_GetValidityMASK(MAT_tdst_Material_* material, int32_t index, const int32_t* elements, int32_t count) {
  if (material == nullptr) return 0x11;
  if (IsMulti(material) && index == -1 && elements != nullptr) {
    // Two kinds of bits are combined: those in 0x240 survive only if every listed element has
    // them, the others if at least one has. Masks 0x211 and 0x010 give any 0x211 and all 0, so the
    // result is 0x11: 0x200 is dropped because the second element lacks it.
    uint32_t any = 0, all = 0x240;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t m = MAT_GetValidatedMask_MSM(material, elements[i]);
      any |= m;
      all &= m;
    }
    return (any & ~0x240u) | all;
  }
  return User0(material, index);
}

// For a multi-material, GEO_C_Mask_Transparent settles the answer at once. GEO_C_Mask_TransparentB
// alone is only a hint when index is -1 and elements are given: it then takes a listed element
// whose own mask has one of the two bits. Without that list the hint counts as transparent.
int32_t MAT_IsMaterialTransparent(MAT_tdst_Material_* material, int32_t index, const int32_t* elements, int32_t count) {
  if (material == nullptr) return 0;
  if (IsMultiTexture(material))
    return (User0(material, index) & (GEO_C_Mask_Transparent | GEO_C_Mask_TransparentB)) != 0;
  if (!IsMulti(material)) return 0;
  const uint32_t m = MAT_GetValidatedMask_MSM(material, index);
  if ((m & GEO_C_Mask_Transparent) != 0) return 1;
  if ((m & GEO_C_Mask_TransparentB) == 0) return 0;
  if (elements != nullptr && index == -1) {
    uint32_t acc = 0;
    for (int32_t i = 0; i < count; ++i) {
      acc |= MAT_GetValidatedMask_MSM(material, elements[i]);
      if ((acc & (GEO_C_Mask_Transparent | GEO_C_Mask_TransparentB)) != 0) return 1;
    }
    return 0;
  }
  return 1;
}

// Hands out a pointer into the material itself, usable only while the material exists. Index 0 is
// ul_Color and 1 is ul_ConstantColor; another index, or another material type, leaves null.
void MAT_GetColorPtr(MAT_tdst_Material_* material, uint32_t** out, int32_t index) {
  if (out == nullptr) return;
  *out = nullptr;
  if (!IsMultiTexture(material)) return;
  if (index == 0) *out = &AsMT(material)->ul_Color;
  if (index == 1) *out = &AsMT(material)->ul_ConstantColor;
}

MAT_tdst_MTLevel_* MAT_GetMtxLvlPtr(MAT_tdst_Material_* material, MAT_tdst_MTLevel_** out, int32_t subIndex,
                                    int32_t levelIndex) {
  // Resolved one step only: if the selected entry is again a multi-material, the type test below
  // fails and the result is null.
  if (IsMulti(material)) material = MAT_pst_GetSubMaterial(AsMulti(material), subIndex);
  MAT_tdst_MTLevel_* found = nullptr;
  if (IsMultiTexture(material)) {
    MAT_tdst_MTLevel_* l = AsMT(material)->pst_FirstLevel;
    for (int32_t i = 0; !EndOfChain(l) && i < levelIndex; ++i) l = l->pst_NextLevel;
    // A negative levelIndex never enters the loop, so l would still be the first level; the test
    // turns that case into null. An index past the end gives null too.
    if (levelIndex >= 0 && !EndOfChain(l)) found = l;
  }
  if (out != nullptr) *out = found;
  return found;
}

int32_t MAT_HasNormalMap(MAT_tdst_Material_* material) {
  if (!IsMultiTexture(material)) return 0;
  for (const MAT_tdst_MTLevel_* l = AsMT(material)->pst_FirstLevel; !EndOfChain(l); l = l->pst_NextLevel)
    if ((l->ul_AdditionalFlags & MAT_Cul_AF_NormalMap) != 0) return 1;
  return 0;
}

int32_t MAT_HasAlphaGlowMap(MAT_tdst_Material_* material) {
  if (!IsMultiTexture(material)) return 0;
  for (const MAT_tdst_MTLevel_* l = AsMT(material)->pst_FirstLevel; !EndOfChain(l); l = l->pst_NextLevel)
    if ((l->ul_ExtendedFlags & MAT_Cul_EF_AlphaGlow) != 0) return 1;
  return 0;
}

// One duplicated entry is enough for a multi-material to count as duplicated, since the flag is
// kept on multi-texture materials only.
int32_t MAT_IsMaterialDuplicated(MAT_tdst_Material_* material) {
  if (material == nullptr) return 0;
  if (IsMulti(material)) {
    MAT_tdst_Multi_* m = AsMulti(material);
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
      if (MAT_IsMaterialDuplicated(m->dpst_SubMaterial[i])) return 1;
    return 0;
  }
  return IsMultiTexture(material) && (AsMT(material)->ul_Flags & MAT_Cul_Flag_Duplicated) != 0;
}

// Returns a copy that already carries one reference for the caller, to be given back with
// MAT_Release. Null entries stay null, and an entry that can't be copied becomes null in the new
// multi-material.
MAT_tdst_Material_* MAT_DuplicateMaterial(MAT_tdst_Material_* material) {
  if (material == nullptr) return nullptr;
  if (IsMulti(material)) {
    MAT_tdst_Multi_* src = AsMulti(material);
    MAT_tdst_Multi_* m = MAT_pst_CreateMulti(nullptr);
    if (m == nullptr) return nullptr;
    MAT_AddRef(AsMaterial(m));  // before the entries exist: each duplicate keeps only its own reference
    MAT_AllocMultiMaterial(AsMaterial(m), src->l_NumberOfSubMaterials);
    m->ul_ValidMask = src->ul_ValidMask;
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i) m->dpst_SubMaterial[i] = MAT_DuplicateMaterial(src->dpst_SubMaterial[i]);
    return AsMaterial(m);
  }
  if (!IsMultiTexture(material)) return nullptr;
  MAT_tdst_MultiTexture_* m = MAT_p_MultiTextureDuplicateEngine(AsMT(material));
  if (m == nullptr) return nullptr;
  // Set after the copy, which overwrote ul_Flags with the source's. The mask needs no new
  // validation, as it does not depend on this bit.
  m->ul_Flags |= MAT_Cul_Flag_Duplicated;
  MAT_AddRef(AsMaterial(m));
  return AsMaterial(m);
}

namespace {
// Mended: an animated texture draws its frames, which no material names: they are used with it, or the
// purge after a world's load takes them out of the display while the animation still shows them.
void MarkFrames(int32_t texture, uint8_t* used, int32_t max) {
  for (int32_t i = 0; i < TEX_gi_NbAnimated; ++i) {
    const TEX_tdst_Animated_& a = TEX_gdst_Animated[i];
    if (a.w_Texture != texture || a.dst_Frame == nullptr) continue;
    // Frame indices are checked against the table size before writing, so negative or too large
    // ones are ignored.
    for (uint32_t f = 0; f < a.uc_NumberOfFrames; ++f)
      if (a.dst_Frame[f].w_Index >= 0 && a.dst_Frame[f].w_Index < max) used[a.dst_Frame[f].w_Index] = 1;
  }
}
}  // namespace

// Needs a table of at least TEX_List_GetMaxNbTextures() bytes, since marks are bounded by that
// number and not by a length argument. It only sets bytes, so results of several calls accumulate.
void MAT_TestUsedForMat(MAT_tdst_Material_* material, uint8_t* used) {
  if (material == nullptr || used == nullptr) return;
  if (IsMulti(material)) {
    MAT_tdst_Multi_* m = AsMulti(material);
    // Entries that are multi-materials themselves are not followed, which limits the recursion to
    // one step.
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
      if (m->dpst_SubMaterial[i] != nullptr && !IsMulti(m->dpst_SubMaterial[i])) MAT_TestUsedForMat(m->dpst_SubMaterial[i], used);
    return;
  }
  if (!IsMultiTexture(material)) return;
  const int32_t max = TEX_List_GetMaxNbTextures();
  for (const MAT_tdst_MTLevel_* l = AsMT(material)->pst_FirstLevel; !EndOfChain(l); l = l->pst_NextLevel) {
    if (!TextureIndexLevel(l) || l->l_TextureId < 0 || l->l_TextureId >= max) continue;
    used[l->l_TextureId] = 1;
    const TEX_tdst_Data_* t = TEX_List_GetTexture(l->l_TextureId);
    if (t != nullptr && (t->uw_Flags & TEX_Cuw_DF_Animated) != 0) MarkFrames(l->l_TextureId, used, max);
    if (t == nullptr || (t->uw_Flags & TEX_Cuw_DF_SpriteGen) == 0 || t->p_Data == nullptr) continue;
    // A sprite-generator texture refers to another texture through its data; that one is marked as
    // well, or it would look unused.
    const int16_t own = static_cast<const MAT_tdst_SpriteGen_*>(t->p_Data)->w_TextureId;
    if (own >= 0 && own < max) used[own] = 1;
  }
}

// ---- The textures a world uses -------------------------------------------------------------------------

namespace {
host::HookTable<MAT_tdst_UsedTextureHooks_> s_UsedHooks("used textures");

// The groups whose visited mark this collection set. The mark stops a skeleton shared by several objects
// from being walked twice; it is taken off again when the collection ends, so that the next collection
// (the next purge) counts those bones' textures as used too rather than unloading them.
constexpr uint32_t kGroupVisited = 0x2;
// When the array is full, further groups stay unmarked and may be walked again. That costs time
// but changes no result, since marking a byte twice has no effect.
constexpr size_t kMaxMarkedGroups = 512;
OBJ_tdst_Group_* s_apMarkedGroups[kMaxMarkedGroups];
size_t s_MarkedGroups = 0;

void ClearGroupMarks() {
  // Dereferences the recorded groups, so they have to stay alive until the collection ends.
  for (size_t i = 0; i < s_MarkedGroups; ++i) s_apMarkedGroups[i]->ul_Word &= ~kGroupVisited;
  s_MarkedGroups = 0;
}
}  // namespace

// The group gets its visit mark only after its objects are walked. Only
// MAT_pc_GetAllUsedTextureIndex clears the marks, so a call outside a collection would leave the
// group marked and skipped by the next one.
void GetAllUsedTextureFromBones(uint8_t* used, OBJ_tdst_Group_* group) {
  if (used == nullptr || group == nullptr || (group->ul_Word & kGroupVisited) != 0) return;
  if (TAB_tdst_PFtable_* t = group->pst_AllObjects; t != nullptr && t->base != nullptr) {
    // next is the end of the used part of the table; slots emptied within it are holes and carry
    // no object.
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
      const uint32_t id = o->ul_IdentityFlags;
      if ((id & OBJ_IdFlag_Base) != 0 && (id & OBJ_IdFlag_Visual) != 0 && o->pst_Base != nullptr &&
          o->pst_Base->pst_Visu != nullptr) {
        auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
        if (v->pst_Object != nullptr && v->pst_Material != nullptr) {
          const GRO_tdst_Interface_* row = GRO_pst_Interface(v->pst_Object);
          if (row->pfn_GetTexturesUsed != nullptr)
            row->pfn_GetTexturesUsed(v->pst_Object, reinterpret_cast<char*>(used), v->pst_Material);
        }
      }
      if ((id & OBJ_IdFlag_Extended) != 0 && o->pst_Extended != nullptr && s_UsedHooks.Get() != nullptr &&
          s_UsedHooks.Get()->pfn_MarkModifiers != nullptr)
        s_UsedHooks.Get()->pfn_MarkModifiers(o, used);
    }
  }
  if (s_MarkedGroups < kMaxMarkedGroups) {
    group->ul_Word |= kGroupVisited;
    s_apMarkedGroups[s_MarkedGroups++] = group;
  }
}

void MAT_SetUsedTextureHooks(const MAT_tdst_UsedTextureHooks_* hooks) { s_UsedHooks.Install(hooks); }
const MAT_tdst_UsedTextureHooks_* MAT_pst_GetUsedTextureHooks() { return s_UsedHooks.Get(); }

uint8_t* MAT_pc_GetAllUsedTextureIndex(GDInterface*, uint32_t length, WOR_tdst_World_* world) {
  // At least one byte is requested, so a length of zero still returns a block the caller can free,
  // and null keeps meaning failure.
  auto* used = static_cast<uint8_t*>(_MEM_p_Alloc(length != 0 ? length : 1, "MAT_used"));
  if (used == nullptr) return nullptr;
  std::memset(used, 0, length != 0 ? length : 1);
  // Host: the marking functions write one byte per texture-list index; a shorter table is widened so
  // that no index writes past it.
  const uint32_t needed = static_cast<uint32_t>(TEX_List_GetMaxNbTextures());
  uint8_t* table = used;
  uint8_t* scratch = nullptr;
  // With length 100 and 256 list entries, marks go into a 256-byte scratch table and the first 100
  // bytes are copied back at the end. With length 300 they go straight into the result and the
  // last 44 bytes stay zero.
  if (length < needed) {
    scratch = static_cast<uint8_t*>(_MEM_p_Alloc(needed, "MAT_used"));
    if (scratch == nullptr) return used;
    std::memset(scratch, 0, needed);
    table = scratch;
  }
  char* marks = reinterpret_cast<char*>(table);
  if (world != nullptr && world->st_AllObjects.base != nullptr) {
    for (TAB_tdst_PFelem_* e = world->st_AllObjects.base; e < world->st_AllObjects.next; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
      const uint32_t id = o->ul_IdentityFlags;
      if ((id & OBJ_IdFlag_Base) != 0 && (id & OBJ_IdFlag_Visual) != 0 && o->pst_Base != nullptr &&
          o->pst_Base->pst_Visu != nullptr) {
        auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
        GRO_tdst_Struct_* g = v->pst_Object;
        if (g != nullptr) {
          const GRO_tdst_Interface_* row = GRO_pst_Interface(g);
          // A projector is asked even without a material; other types only when the visual has
          // one.
          if (row->pfn_GetTexturesUsed != nullptr && (g->i_Type == GRO_Projector || v->pst_Material != nullptr))
            row->pfn_GetTexturesUsed(g, marks, v->pst_Material);
          // A texture index held by the visual itself, outside its material, so the row call does
          // not cover it. Negative means none.
          if (v->w_TextureIndex >= 0 && v->w_TextureIndex < static_cast<int32_t>(needed)) table[v->w_TextureIndex] = 1;
        } else if (v->pst_Material != nullptr) {
          // With no graphic object there is no row to ask, so the material's levels are marked
          // directly.
          MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(v->pst_Material), table);
        }
      }
      // Each hook is optional, both the table and its entries, so an animation or modifier module
      // that has not installed anything simply adds no marks.
      if (s_UsedHooks.Get() != nullptr && (id & OBJ_IdFlag_Anim) != 0 && s_UsedHooks.Get()->pfn_MarkSkeleton != nullptr)
        s_UsedHooks.Get()->pfn_MarkSkeleton(o, table);
      if (s_UsedHooks.Get() != nullptr && (id & OBJ_IdFlag_Extended) != 0 && s_UsedHooks.Get()->pfn_MarkModifiers != nullptr)
        s_UsedHooks.Get()->pfn_MarkModifiers(o, table);
    }
  }
  // Takes no object, so it runs once per collection, and also when world is null.
  if (s_UsedHooks.Get() != nullptr && s_UsedHooks.Get()->pfn_MarkShadows != nullptr) s_UsedHooks.Get()->pfn_MarkShadows(table);
  // Has to follow all the marking: cleared earlier, a skeleton shared by several objects would be
  // walked again. The early returns above come before a group can be marked, so they leave nothing
  // to clear.
  ClearGroupMarks();
  if (scratch != nullptr) {
    std::memcpy(used, scratch, length);
    _MEM_Free(scratch);
  }
  return used;
}
