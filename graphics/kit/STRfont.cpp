/*
 * Keeps a growing array of font entries, found by texture key or, for a material without a known
 * font texture, by the material itself. Adding a font fills its entry from a descriptor file;
 * asking for a material's font may append an entry too. Each append moves the array, so a pointer
 * to an entry holds good only until the next one. Alternative keys wait in a queue and reach just
 * the fonts present when they are resolved, so that step must follow the adding of fonts.
 */
#include "graphics/kit/STRfont.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "platform/host/bytes.h"

STR_tdst_FontDesc_* STR_sgpst_Font = nullptr;
int32_t STR_sgl_NumberOfFont = 0;

namespace {

struct AltKey {
  uint32_t ul_Key, ul_Alt;
};
AltKey STR_FontAltKey[16];
int32_t STR_FontAltKeyNumber = 0;

// A new entry at the end of the table (null when it cannot grow).
STR_tdst_FontDesc_* Append() {
  const uint32_t bytes = static_cast<uint32_t>(sizeof(STR_tdst_FontDesc_) * (STR_sgl_NumberOfFont + 1));
  auto* grown = static_cast<STR_tdst_FontDesc_*>(_MEM_p_Alloc(bytes, "STR_font"));
  if (grown == nullptr) return nullptr;
  if (STR_sgl_NumberOfFont > 0) std::memcpy(grown, STR_sgpst_Font, sizeof(STR_tdst_FontDesc_) * STR_sgl_NumberOfFont);
  // Freed only after the copy; a failed allocation has returned earlier and leaves the old table
  // in place.
  _MEM_Free(STR_sgpst_Font);
  STR_sgpst_Font = grown;
  STR_tdst_FontDesc_* e = &grown[STR_sgl_NumberOfFont++];
  std::memset(e, 0, sizeof(*e));
  // The zero from the memset would match a texture of key 0 in STR_pst_GetFontDesc.
  e->ul_AltKey = 0xFFFFFFFFu;
  return e;
}

}  // namespace

// The descriptor, little-endian: "FONTDESC", a word that says whether metrics follow, the letters
// (code, left U, top V, right U, bottom V) up to a code of 0xFFFFFFFF, then the metrics (code, two
// metrics); the file ends with 0xFFFFFFFF.
int32_t STR_b_LoadFontDescriptorBuffer(STR_tdst_FontDesc_* e, const char* data, uint32_t size) {
  // The size test must come first: the signature and the end word need 12 bytes between them.
  if (data == nullptr || size < 12 || std::memcmp(data, "FONTDESC", 8) != 0 ||
      host::ByteReader(data + size - 4, 4).U32() != 0xFFFFFFFFu)
    return 0;
  host::ByteReader r(data, size);
  r.Skip(8);
  const uint32_t second = r.U32();
  // Four bytes left means only the end word remains.
  while (r.remaining() > 4) {
    const uint32_t code = r.U32();
    if (code == 0xFFFFFFFFu) break;
    // Codes 32 to 255 map to slots 0 to 223, so 'A' (65) fills slot 33. On failure the letters
    // already read stay written.
    if (code < 32 || code > 255 || r.remaining() < 16) return 0;
    STR_tdst_FontLetterDesc_& l = e->ast_Letter[code - 32];
    l.f_LeftU = r.F32();
    l.f_TopV = r.F32();
    l.f_RightU = r.F32();
    l.f_BottomV = r.F32();
  }
  if (second != 0) {
    while (r.remaining() > 4) {
      const uint32_t code = r.U32();
      if (code < 32 || code > 255 || r.remaining() < 8) return 0;
      STR_tdst_FontLetterDesc_& l = e->ast_Letter[code - 32];
      l.f_Metric1 = r.F32();
      float m2 = r.F32();
      if (code == 'A' || code == 'a') {
        // The value ends up negative and halved: 6 and -6 both give -3.
        if (m2 > 0.0f) m2 = -m2;
        m2 *= 0.5f;
      }
      l.f_Metric2 = m2;
    }
  }
  return 1;
}

int32_t STR_b_LoadFontDescriptor(STR_tdst_FontDesc_* e, uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  if (e == nullptr || m == nullptr || !m->IsFileValid(key)) return 0;
  BFArchive* a = m->GetDefaultBF();
  if (a == nullptr) return 0;
  const bool checks = LOA_g_OverrideKeyChecks;
  LOA_OverrideCurrentKey(key);
  LOA_OverrideKeyChecks(true);
  uint32_t size = 0;
  const char* data = a->ReadFileTmp(key, &size, true, false);
  // The overrides cover just the read: the check flag returns to its earlier value, the key to
  // 0xFFFFFFFF.
  LOA_OverrideCurrentKey(0xFFFFFFFFu);
  LOA_OverrideKeyChecks(checks);
  return STR_b_LoadFontDescriptorBuffer(e, data, size);
}

int32_t STR_AddFont(uint32_t key, TEX_tdst_File_Desc_* desc) {
  STR_tdst_FontDesc_* e = nullptr;
  for (int32_t i = 0; i < STR_sgl_NumberOfFont; ++i)
    if (STR_sgpst_Font[i].ul_Key == key) e = &STR_sgpst_Font[i];
  if (e == nullptr) e = Append();
  if (e == nullptr) return 0;
  e->ul_Key = key;
  e->uw_TextureWidth = desc->uw_Width;
  e->uw_TextureHeight = desc->uw_Height;
  // A reused entry would otherwise keep old letters that the new descriptor lacks.
  std::memset(e->ast_Letter, 0, sizeof(e->ast_Letter));
  if (desc->st_Tex.ul_FontDesc == 0) return 0;
  return STR_b_LoadFontDescriptor(e, desc->st_Tex.ul_FontDesc);
}

void STR_FontAddAlternativeKey(uint32_t key, uint32_t alternative) {
  // A seventeenth waiting pair is dropped silently.
  if (STR_FontAltKeyNumber >= 16) return;
  STR_FontAltKey[STR_FontAltKeyNumber++] = {key, alternative};
}

void STR_FontResolveAlternativeKey() {
  for (int32_t p = 0; p < STR_FontAltKeyNumber; ++p)
    for (int32_t i = 0; i < STR_sgl_NumberOfFont; ++i)
      if (STR_sgpst_Font[i].ul_Key == STR_FontAltKey[p].ul_Key) STR_sgpst_Font[i].ul_AltKey = STR_FontAltKey[p].ul_Alt;
  STR_FontAltKeyNumber = 0;
}

STR_tdst_FontDesc_* STR_pst_GetFontDesc(MAT_tdst_Material_* material, int32_t page) {
  if (material == nullptr) return nullptr;
  if (material->st_Id.i_Type == GRO_MaterialMulti) {
    auto* multi = reinterpret_cast<MAT_tdst_Multi_*>(material);
    if (multi->l_NumberOfSubMaterials <= 0) return nullptr;
    // A page out of range falls back to the first: page 7 of 3 becomes 0.
    if (page < 0 || page >= multi->l_NumberOfSubMaterials) page = 0;
    material = multi->dpst_SubMaterial[page];
    if (material == nullptr) return nullptr;
  }
  if (material->st_Id.i_Type == GRO_MaterialMultiTexture) {
    const MAT_tdst_MTLevel_* l = reinterpret_cast<MAT_tdst_MultiTexture_*>(material)->pst_FirstLevel;
    if (l != nullptr && (l->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture) == 0) {
      const TEX_tdst_Data_* t = TEX_List_GetTexture(l->l_TextureId);
      if (t != nullptr && (t->uw_Flags & TEX_Cuw_DF_Palettised) != 0 && TEX_List_GetTexture(t->w_Raw) != nullptr)
        t = TEX_List_GetTexture(t->w_Raw);
      if (t != nullptr) {
        for (int32_t i = 0; i < STR_sgl_NumberOfFont; ++i)
          if (STR_sgpst_Font[i].ul_Key == t->ul_Key || STR_sgpst_Font[i].ul_AltKey == t->ul_Key) return &STR_sgpst_Font[i];
      }
    }
  }
  // Finds the entry a former call appended for this material, so repeated calls do not grow the
  // table.
  for (int32_t i = 0; i < STR_sgl_NumberOfFont; ++i)
    if (STR_sgpst_Font[i].pst_Mat == material && STR_sgpst_Font[i].ul_Key == 0xFFFFFFFFu) return &STR_sgpst_Font[i];
  STR_tdst_FontDesc_* e = Append();
  if (e == nullptr) return nullptr;
  e->ul_Key = 0xFFFFFFFFu;
  e->pst_Mat = material;
  for (STR_tdst_FontLetterDesc_& l : e->ast_Letter) l = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  return e;
}

void STR_FontClose() {
  _MEM_Free(STR_sgpst_Font);
  // Append frees this pointer, so it must not keep the old address.
  STR_sgpst_Font = nullptr;
  STR_sgl_NumberOfFont = 0;
  STR_FontAltKeyNumber = 0;
}
