/*
 * Keeps the sprite generator descriptions in one linked list, searched by key, so a key is parsed
 * once and later loads return the same object. A new description comes from the file's record or
 * from defaults, and joins the list only after its texture is registered and referenced. Each
 * successful load, repeated or not, asks for one more reference unless the texture key is
 * 0xFFFFFFFF. The testing function empties the list.
 */
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATSprite_testing.h"
#include "graphics/kit/TEXlist.h"
#include "platform/host/bytes.h"

MAT_tdst_SpriteGenNode_* MAT_SPRT_AllSprt = nullptr;

namespace {

// The texture-list index of the key, registered when missing, with one more reference.
int16_t ReferenceTexture(uint32_t key) {
  // This key stands for no texture: nothing is registered or referenced.
  if (key == 0xFFFFFFFFu) return -1;
  const TEX_tdst_Data_* t = TEX_pst_List_FindTexture(key);
  const int16_t index = t != nullptr ? t->w_Index : TEX_w_List_AddTexture(key, 0, 0);
  TEX_List_AddRefTexture(index);
  return index;
}

}  // namespace

MAT_tdst_SpriteGen_* MAT_pst_SpriteGen_Load(uint32_t key, const char* data, uint32_t size) {
  for (MAT_tdst_SpriteGenNode_* n = MAT_SPRT_AllSprt; n != nullptr; n = n->pst_Next) {
    if (n->ul_Key != key) continue;
    n->pst_SpriteGen->w_TextureId = ReferenceTexture(n->pst_SpriteGen->ul_TextureKey);
    return n->pst_SpriteGen;
  }
  // A size of 0 asks for the defaults and needs no data; 63 bytes are refused, since the reads
  // below consume exactly 64.
  if (size != 0 && (data == nullptr || size < MAT_Cul_SpriteGenSize)) return nullptr;
  auto* g = static_cast<MAT_tdst_SpriteGen_*>(_MEM_p_Alloc(sizeof(MAT_tdst_SpriteGen_), "MAT_sprt"));
  auto* n = static_cast<MAT_tdst_SpriteGenNode_*>(_MEM_p_Alloc(sizeof(MAT_tdst_SpriteGenNode_), "MAT_sprt"));
  if (g == nullptr || n == nullptr) {
    // One of the two allocations may have succeeded, so both are handed back.
    _MEM_Free(g);
    _MEM_Free(n);
    return nullptr;
  }
  if (size == 0) {
    *g = {0xC0DE1999u, 0xC0DE2000u, 0xFFFFFFFFu, 0, -1, 1.0f, 0.0f, 0x80000000u, 0.0f, 0.0f, 1.0f, 1.2f,
          0xFFFFFFFFu, nullptr, 1.0f, 0.0f, 0};
  } else {
    // The file's record, little-endian in its field order; word 48 is not read.
    host::ByteReader r(data, size);
    g->ul_Id0 = r.U32();
    g->ul_Id1 = r.U32();
    g->ul_TextureKey = r.U32();
    // The flags fill a 32-bit word in the file; only the low half is kept.
    g->uw_Flags = static_cast<uint16_t>(r.U32() & 0xFFFF);
    g->w_TextureId = -1;
    g->f_Size = r.F32();
    g->f_NormalOffset = r.F32();
    g->ul_Reserved0 = r.U32();
    g->f_Jitter = r.F32();
    g->f_SizeJitter = r.F32();
    g->f_DistanceFactor = r.F32();
    g->f_MaxStretch = r.F32();
    g->ul_BumpKey = r.U32();
    r.Skip(4);
    g->f_Reserved1 = r.F32();
    g->f_NormalJitter = r.F32();
    g->ul_Reserved2 = r.U32();
  }
  g->w_TextureId = ReferenceTexture(g->ul_TextureKey);
  g->pst_BumpMap = MAT_pst_BumpMap_Add(g->ul_BumpKey);
  n->ul_Key = key;
  n->pst_SpriteGen = g;
  n->pst_Next = MAT_SPRT_AllSprt;
  MAT_SPRT_AllSprt = n;
  return g;
}

void* MAT_pst_BumpMap_Add(uint32_t) { return nullptr; }

void MAT_SpriteGen_Close() {}

namespace mat_testing {
void FreeAllSpriteGenerators() {
  while (MAT_SPRT_AllSprt != nullptr) {
    MAT_tdst_SpriteGenNode_* n = MAT_SPRT_AllSprt;
    // The head moves on before the node is freed, because pst_Next is gone afterwards.
    MAT_SPRT_AllSprt = n->pst_Next;
    _MEM_Free(n->pst_SpriteGen);
    _MEM_Free(n);
  }
}
}  // namespace mat_testing
