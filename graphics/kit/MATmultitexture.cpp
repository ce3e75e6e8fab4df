// The multi-texture material's record, versions 1 to 11 (a higher version reads like 11), with the
// upgrades of the older versions' fields.
#include <cstring>

#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"

// Consulted for version 1 records only, where a value of 64 means one more float precedes the
// levels; it has to be set before such a record is read.
uint32_t MAT_gul_GroFileSize = 0;

namespace {

// Bytes of one level by version.
uint32_t LevelBytes(uint32_t v) {
  // Must equal what ReadLevel consumes. For version 10 that is 2 for the marker, 10 words of 4 and
  // 1 single byte, 43 in all; a field added there has to be added here.
  if (v >= 10) return 43;
  if (v == 9) return 39;
  if (v >= 7) return 26;
  if (v >= 3) return 24;
  return 20;
}

// Each byte half-way from black, as the colour interpolation at 0.5 with 5-bit precision gives it.
uint32_t HalfFromBlack(uint32_t c) {
  uint32_t r = 0;
  // 0xFF becomes 255 * 16 >> 5 = 127. Each byte is handled by itself, alpha too, so nothing
  // carries into its neighbour.
  for (int shift = 0; shift < 32; shift += 8) r |= (((c >> shift) & 0xFFu) * 16 >> 5) << shift;
  return r;
}

void ReadLevel(MAT_tdst_MTLevel_* l, char** cursor, const char* end, uint32_t v, uint32_t materialFlags,
               int16_t* next) {
  *next = _LOA_ReadShort(cursor, end);
  l->ul_AdditionalFlags = v >= 7 ? _LOA_ReadULong(cursor, end) : _LOA_ReadUShort(cursor, end);
  l->ul_AdditionalFlags &= ~MAT_Cul_AF_CustomTexture;
  l->ul_Flags = _LOA_ReadULong(cursor, end);
  l->ul_UVAnimU = _LOA_ReadULong(cursor, end);
  l->ul_UVAnimV = _LOA_ReadULong(cursor, end);
  // Fields an older version lacks keep the zero the caller's memset gave them.
  if (v >= 10) l->ul_Grid = _LOA_ReadULong(cursor, end);
  if (v >= 9) {
    l->uc_Extra = _LOA_ReadUChar(cursor, end);
    l->f_Extra = _LOA_ReadFloat(cursor, end);
    l->f_CenterV = _LOA_ReadFloat(cursor, end);
    l->f_CenterU = _LOA_ReadFloat(cursor, end);
  }
  l->ul_ExtendedFlags = v >= 3 ? _LOA_ReadULong(cursor, end) & ~0x7000u : 0;
  // Repacks two old fields. With flags 0x39000, blend 3 becomes 2 and the old lighting value 9
  // becomes 7, giving 0x2E000. Bits 12 to 19 are cleared first because lighting shrinks from four
  // bits at 12 to three at 13.
  if (v <= 4) {
    uint32_t blend = (l->ul_Flags >> 16) & 0xF;
    if (blend > 2) --blend;
    const uint32_t old = (l->ul_Flags >> 12) & 0xF;
    const uint32_t lighting = old == 9 ? 7 : old & 7;
    l->ul_Flags = (l->ul_Flags & ~0xFF000u) | blend << 16 | lighting << 13;
  }
  // Moves a six-bit field of the flags into the top byte of the extended flags, stretched towards
  // 255: 32 gives 128 * 1.0119, cut to 129.
  if (v < 6) {
    const uint32_t field = (l->ul_Flags >> 24) & 0x3F;
    const float ref = static_cast<float>(field * 4) * 1.0119047f;
    l->ul_ExtendedFlags = (l->ul_ExtendedFlags & 0x00FFFFFFu) | static_cast<uint32_t>(ref) << 24;
  }
  if ((materialFlags & MAT_Cul_Flag_DepthBias) != 0) l->ul_Flags |= MAT_Cul_LF_NoZWrite;
  uint32_t key = _LOA_ReadULong(cursor, end);
  if (key == 0xFFFFFFFFu) key = 0;
  const TEX_tdst_Data_* t = TEX_pst_List_FindTexture(key);
  const int16_t index = t != nullptr ? t->w_Index : TEX_w_List_AddTexture(key, 0, 0);
  l->l_TextureId = index;
  TEX_List_AddRefTexture(index);
}

}  // namespace

MAT_tdst_MultiTexture_* MAT_pst_CreateMultiTextureFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end,
                                                             void*, uint32_t version) {
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || *cursor > end) return nullptr;
  const uint32_t v = version > 11 ? 11 : version;
  // Remembered so that an error already raised before this record is not taken for damage in it.
  const bool hadError = LOA_ReadError();
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  if (m == nullptr) return nullptr;
  _LOA_ReadULong(cursor, end, LOA_eBinFlags_NotInBin);
  if (v < 11)
    _LOA_ReadULong(cursor, end, LOA_eBinFlags_NotInBin);
  else
    m->ul_Color = _LOA_ReadULong(cursor, end);
  m->ul_ConstantColor = _LOA_ReadULong(cursor, end);
  if (v >= 8) {
    m->ul_ExtraKey = _LOA_ReadULong(cursor, end);
    m->f_ExtraValue = _LOA_ReadFloat(cursor, end);
  } else {
    m->ul_ExtraKey = 0xFFFFFFFFu;
    _LOA_ReadFloat(cursor, end, LOA_eBinFlags_NotInBin);
  }
  _LOA_ReadFloat(cursor, end, LOA_eBinFlags_NotInBin);
  m->ul_Flags = _LOA_ReadULong(cursor, end);
  if (v <= 3) m->ul_ConstantColor = HalfFromBlack(m->ul_ConstantColor);
  // The word is still read, to keep the cursor in step, and is cleared before the levels, so no
  // version 1 level takes the depth-bias branch.
  if (v <= 1) m->ul_Flags = 0;
  uint32_t marker = _LOA_ReadULong(cursor, end);
  _LOA_ReadULong(cursor, end);  // the mask, computed again below
  if (v == 1 && MAT_gul_GroFileSize == 64) _LOA_ReadFloat(cursor, end, LOA_eBinFlags_NotInBin);
  if (v >= 2) _LOA_ReadFloat(cursor, end, LOA_eBinFlags_NotInBin);
  bool damaged = !hadError && LOA_ReadError();
  MAT_tdst_MTLevel_** link = &m->pst_FirstLevel;
  while (marker != 0 && !damaged) {
    // A level the record cannot hold is damage, so a chain of markers always ends with the data.
    if (static_cast<uint64_t>(end - *cursor) < LevelBytes(v)) {
      damaged = true;
      break;
    }
    auto* l = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), "MAT_level"));
    if (l == nullptr) {
      damaged = true;
      break;
    }
    // Also leaves pst_NextLevel null, which ends the chain if this level is the last.
    std::memset(l, 0, sizeof(*l));
    int16_t next = 0;
    ReadLevel(l, cursor, end, v, m->ul_Flags, &next);
    *link = l;
    // `link` points at the last null pointer of the chain, so levels keep their order in the file
    // without a search for the tail.
    link = &l->pst_NextLevel;
    marker = next != 0;
  }
  if (damaged) {
    // The levels read so far are already linked to m, so the partial record goes back through one
    // call.
    m->st_Id.l_NbRef = 1;
    MAT_FreeMultiTexture(reinterpret_cast<MAT_tdst_Material_*>(m));
    return nullptr;
  }
  MAT_Validate_Multitexture(m);
  return m;
}
