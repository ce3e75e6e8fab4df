// Flash and video texture modifiers.
#include "ui/MDF_FlashTex.h"

#include <cstring>
#include <new>

#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATstruct.h"
#include "platform/gx/mtx.h"
#include "platform/host/bytes.h"

// Heads of the two per-kind lists; constructors push at the front and destructors unlink, so the
// newest modifier comes first.
MDF_FlashTex* MDF_FlashTex::pst_FirstFlashTexMdf = nullptr;
MDF_BinkTex* MDF_BinkTex::pst_FirstBinkTexMdf = nullptr;

namespace {

// Unlinks m from the kind's list that starts at head; the others keep their order.
template <class T>
void Unlink(T*& head, MDF_TextureModifier* m) {
  // The head has no predecessor to patch, so it is handled apart. A modifier that is not in the
  // list leaves it unchanged.
  if (head == m) {
    head = static_cast<T*>(m->pst_NextOfKind);
    return;
  }
  for (MDF_TextureModifier* p = head; p != nullptr; p = p->pst_NextOfKind)
    if (p->pst_NextOfKind == m) {
      p->pst_NextOfKind = m->pst_NextOfKind;
      return;
    }
}

}  // namespace

void GAO_ModifierFlashTex_RemoveFromFLTList(MDF_FlashTex* modifier) {
  Unlink(MDF_FlashTex::pst_FirstFlashTexMdf, modifier);
}

void GAO_ModifierBinkTex_RemoveFromFLTList(MDF_BinkTex* modifier) {
  Unlink(MDF_BinkTex::pst_FirstBinkTexMdf, modifier);
}

uint32_t MDF_TextureModifier::Load(const uint8_t* data, uint32_t size) {
  host::ByteReader r(data, size);
  // The top bit is masked off before the version is compared. Version 1 takes 32 bytes (two words,
  // three skipped, three floats), version 2 takes 24 (two words, three floats, the background
  // word).
  const uint32_t version = r.U32() & 0x7FFFFFFFu;
  const uint32_t identifier = r.U32();
  if (version == 1) r.Skip(12);
  const float w = r.F32(), h = r.F32(), third = r.F32();
  const uint32_t background = version >= 2 ? r.U32() : 1u;
  // The members are written only after the whole payload has been read, so a short one leaves the
  // modifier as it was.
  if (!r.ok()) return 0;
  ul_Identifier = identifier;
  f_Width = w;
  f_Height = h;
  f_Third = third;
  ul_Background = background;
  return uint32_t(r.offset());
}

uint32_t MDF_TextureModifier::Load(char* cursor, const char* end) {
  if (cursor == nullptr || end == nullptr || end < cursor) return MDF_Cul_LoadFailed;
  const uint32_t n = Load(reinterpret_cast<const uint8_t*>(cursor), uint32_t(end - cursor));
  // The byte reader's entry reports failure as 0, while the chain expects MDF_Cul_LoadFailed, so
  // one is turned into the other here.
  return n != 0 ? n : MDF_Cul_LoadFailed;
}

void MDF_TextureModifier::CreateTexture() {
  if (pst_Texture != nullptr) return;
  const float fw = f_Width, fh = f_Height;
  // Written as a negated range test so that a NaN size, for which each comparison is false, is
  // refused too. Fractions are cut off below: 256.5 gives 256.
  if (!(fw >= 1.0f && fw <= 1024.0f && fh >= 1.0f && fh <= 1024.0f)) return;
  auto* t = new (std::nothrow) GXITexture(uint32_t(fw), uint32_t(fh), true);
  // An object without pixel memory is dropped, so a non-null pst_Texture always comes with data
  // for CopyTexture to write to.
  if (t != nullptr && t->p_Data == nullptr) {
    delete t;
    t = nullptr;
  }
  pst_Texture = t;
}

void MDF_TextureModifier::FreeTexture() {
  if (pst_Texture == nullptr) return;
  GXDrawDone();  // draws still waiting in the pipe may read the texture
  delete pst_Texture;
  pst_Texture = nullptr;
}

void MDF_TextureModifier::CreateMaterial(bool firstSubMaterial) {
  // An existing texture marks the setup as done. The material is therefore not searched for again
  // until FreeTexture has cleared the pointer.
  if (pst_Texture != nullptr) return;
  GRO_tdst_Struct_* material = nullptr;
  if (pst_Owner != nullptr && (pst_Owner->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0 &&
      pst_Owner->pst_Base != nullptr)
    if (auto* visual = static_cast<GRO_tdst_Visu_*>(pst_Owner->pst_Base->pst_Visu))
      material = visual->pst_Material;
  // Only one step down is made: the first sub-material is taken as it is, and the type test below
  // rejects it unless it is a multi-texture material.
  if (firstSubMaterial && material != nullptr && material->i_Type == GRO_MaterialMulti) {
    auto* multi = reinterpret_cast<MAT_tdst_Multi_*>(material);
    material = multi->l_NumberOfSubMaterials >= 1 && multi->dpst_SubMaterial != nullptr
                   ? reinterpret_cast<GRO_tdst_Struct_*>(multi->dpst_SubMaterial[0])
                   : nullptr;
  }
  pst_Material = material != nullptr && material->i_Type == GRO_MaterialMultiTexture
                     ? reinterpret_cast<MAT_tdst_MultiTexture_*>(material)
                     : nullptr;
  // The texture is made even when no material was found; a movie can still be copied into it, and
  // Apply then does nothing.
  CreateTexture();
  if (pst_Material == nullptr) return;
  MAT_tdst_MTLevel_* level = pst_Material->pst_FirstLevel;
  // A pointer with all bits set counts as no level, just like null, and must not be dereferenced.
  if (level == nullptr || reinterpret_cast<uintptr_t>(level) == ~uintptr_t{0}) {
    level = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), "MAT_level"));
    if (level == nullptr) {
      // Without a level there is nothing to put the texture in; clearing the material turns Apply
      // and Unapply into no-ops.
      pst_Material = nullptr;
      return;
    }
    std::memset(static_cast<void*>(level), 0, sizeof(MAT_tdst_MTLevel_));
    level->ul_Flags = 7u << 13;
    pst_Material->pst_FirstLevel = level;
  }
  // Unapply writes this word back, so it must be read while the level still holds its own texture.
  // For a level created above it is 0.
  ul_SavedTextureWord = level->l_TextureId;
}

void MDF_TextureModifier::Apply() {
  if (pst_Material == nullptr || pst_Texture == nullptr) return;
  // The level's texture word is 32 bits: a texture the word cannot name (outside the memory banks) is not
  // shown.
  if (reinterpret_cast<uintptr_t>(pst_Texture) > 0x7FFFFFFFu) return;
  MAT_tdst_MTLevel_* level = pst_Material->pst_FirstLevel;
  if (level == nullptr) return;
  // The level stores the texture's address itself in its texture word, and the flag marks the word
  // as such. Both must be set and undone together.
  level->l_TextureId = int32_t(reinterpret_cast<uintptr_t>(pst_Texture));
  level->ul_AdditionalFlags |= MAT_Cul_AF_CustomTexture;
}

void MDF_TextureModifier::Unapply() {
  // These are the same conditions as in Apply, so the saved word is not written back for a texture
  // that Apply refused.
  if (pst_Material == nullptr || pst_Texture == nullptr ||
      reinterpret_cast<uintptr_t>(pst_Texture) > 0x7FFFFFFFu)
    return;
  MAT_tdst_MTLevel_* level = pst_Material->pst_FirstLevel;
  if (level == nullptr) return;
  level->l_TextureId = ul_SavedTextureWord;
  level->ul_AdditionalFlags &= ~MAT_Cul_AF_CustomTexture;
}

void MDF_TextureModifier::CopyTexture() {
  if (pst_Texture == nullptr) return;
  // The size comes from the texture object, not from f_Width and f_Height, so the copy matches the
  // memory allocated even if the fields have changed since.
  const uint16_t w = pst_Texture->st_TexObj.width, h = pst_Texture->st_TexObj.height;
  // Drawing must be finished before the copy. The copy does not clear the frame buffer, and the
  // sync after it keeps later drawing from overtaking it.
  GXDrawDone();
  GXSetTexCopySrc(0, 0, w, h);
  GXSetTexCopyDst(w, h, GX_TF_RGBA8, GX_FALSE);
  GXCopyTex(pst_Texture->p_Data, GX_FALSE);
  GXPixModeSync();
}

MDF_TextureModifier::MDF_TextureModifier(OBJ_tdst_GameObject_* owner, const MDF_TextureModifier* source)
    : MDF_TextureModifier(owner) {
  // The material and texture are left null in a copy: each modifier deletes its own texture, so
  // sharing the pointer would free it twice. Reinit creates the copy's own.
  if (source == nullptr) return;
  ul_Identifier = source->ul_Identifier;
  f_Width = source->f_Width;
  f_Height = source->f_Height;
  ul_Background = source->ul_Background;
}

MDF_FlashTex::MDF_FlashTex(OBJ_tdst_GameObject_* owner, const MDF_FlashTex* source)
    : MDF_TextureModifier(owner, source) {
  ul_Type = MDF_C_Modifier_FlashTex;
  pst_NextOfKind = pst_FirstFlashTexMdf;
  pst_FirstFlashTexMdf = this;
}

MDF_FlashTex::~MDF_FlashTex() {
  FreeTexture();
  GAO_ModifierFlashTex_RemoveFromFLTList(this);
}

void MDF_FlashTex::BeforeDisplay() {
  const uint32_t w = uint32_t(f_Width), h = uint32_t(f_Height);
  // This pixel format has an alpha channel. With alpha updates on and the constant destination
  // alpha off, the movie's own alpha reaches the frame buffer and so the RGBA8 copy.
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetDstAlpha(GX_FALSE, 0);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  // The viewport and scissor confine drawing to the texture's size at the corner. They are not
  // restored here, and AfterDisplay relies on them.
  GXSetViewport(0.0f, 0.0f, float(w), float(h), 0.0f, 1.0f);
  GXSetScissor(0, 0, w, h);
}

// Draws one quad from -1 to 1 on both axes, which fills whatever viewport is current, so
// BeforeDisplay's must still be set. Nothing is copied here: CopyTexture has to run before this
// call or it would pick up the wiped corner.
void MDF_FlashTex::AfterDisplay() {
  Mtx44 projection;
  C_MTXOrtho(projection, 1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 255.0f);
  GXSetProjection(projection, GX_ORTHOGRAPHIC);
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  // With blending off the quad's colour replaces the pixels. The material colour is zero in all
  // four channels, so alpha is wiped along with the colour.
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXBegin(GX_QUADS, GX_VTXFMT7, 4);
  GXPosition2f32(1.0f, 1.0f);
  GXPosition2f32(1.0f, -1.0f);
  GXPosition2f32(-1.0f, -1.0f);
  GXPosition2f32(-1.0f, 1.0f);
  GXEnd();
}

MDF_BinkTex::MDF_BinkTex(OBJ_tdst_GameObject_* owner, const MDF_BinkTex* source)
    : MDF_TextureModifier(owner, source) {
  ul_Type = MDF_C_Modifier_BinkTex;
  pst_NextOfKind = pst_FirstBinkTexMdf;
  pst_FirstBinkTexMdf = this;
}

MDF_BinkTex::~MDF_BinkTex() {
  FreeTexture();
  GAO_ModifierBinkTex_RemoveFromFLTList(this);
}

namespace {
template <class F>
void ForEachTextureModifier(OBJ_tdst_GameObject_* object, F f) {
  // The extended part is used only when both the identity flag and the pointer say it is there.
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 ||
      object->pst_Extended == nullptr)
    return;
  // The type number is what makes the downcast valid. The next link is read after the callback, so
  // the callback must not delete or unlink the modifier it is given.
  for (MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (m->ul_Type == MDF_C_Modifier_FlashTex || m->ul_Type == MDF_C_Modifier_BinkTex)
      f(static_cast<MDF_TextureModifier*>(m));
}
}  // namespace

void MDF_TextureModifiers_ApplyAll(OBJ_tdst_GameObject_* object) {
  ForEachTextureModifier(object, [](MDF_TextureModifier* m) { m->Apply(); });
}

void MDF_TextureModifiers_UnApplyAll(OBJ_tdst_GameObject_* object) {
  ForEachTextureModifier(object, [](MDF_TextureModifier* m) { m->Unapply(); });
}

void MDF_TextureModifiers_InitModule() {
  MDF_b_SetKindCreator(MDF_C_Modifier_FlashTex, [](OBJ_tdst_GameObject_* owner, MDF_Modifier* source) -> MDF_Modifier* {
    // The source arrives as a base pointer, so its type is checked before the cast; a source of
    // another kind counts as none and the new modifier gets the defaults. A failed allocation
    // returns null.
    return new (std::nothrow) MDF_FlashTex(
        owner, source != nullptr && source->ul_Type == MDF_C_Modifier_FlashTex ? static_cast<MDF_FlashTex*>(source) : nullptr);
  });
  MDF_b_SetKindCreator(MDF_C_Modifier_BinkTex, [](OBJ_tdst_GameObject_* owner, MDF_Modifier* source) -> MDF_Modifier* {
    return new (std::nothrow) MDF_BinkTex(
        owner, source != nullptr && source->ul_Type == MDF_C_Modifier_BinkTex ? static_cast<MDF_BinkTex*>(source) : nullptr);
  });
}

namespace {
MDF_Modifier* FindOfType(OBJ_tdst_GameObject_* object, uint32_t type) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  // Walks the chain from its head, so with several modifiers of one type the earliest in the chain
  // is returned. The two finders below cast the result on the strength of this type match.
  for (MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (m->ul_Type == type) return m;
  return nullptr;
}
}  // namespace

MDF_FlashTex* MDF_FindFlashTex(OBJ_tdst_GameObject_* object) {
  return static_cast<MDF_FlashTex*>(FindOfType(object, MDF_C_Modifier_FlashTex));
}

MDF_BinkTex* MDF_FindBinkTex(OBJ_tdst_GameObject_* object) {
  return static_cast<MDF_BinkTex*>(FindOfType(object, MDF_C_Modifier_BinkTex));
}
