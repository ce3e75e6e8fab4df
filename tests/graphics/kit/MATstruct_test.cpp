/*
 * Covers the life of a material: reading records of different versions, validating, counting
 * references, duplicating, releasing, and collecting the textures in use. Most tests describe a
 * material, let the tools writer turn it into bytes, and pass these to Load, which runs the
 * engine's reader and hands the result to TearDown for release. The texture list, the read mode
 * and the read error are global, so tests that touch them put them back or clear them before the
 * next read. Multi-materials and worlds are mostly assembled by hand.
 */
#include "graphics/kit/MATstruct.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"
#include "tools/materialwriter.h"

using kit_test::KitTest;
using tools::MatLevel;
using tools::MultiTextureDesc;

namespace {

class MatTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    MAT_Init();
  }
  void TearDown() override {
    for (MAT_tdst_Material_* m : made_) {
      // The count is forced to 1 so that this release is the last one, whatever references a test
      // took.
      m->st_Id.l_NbRef = 1;
      MAT_Release(m);
    }
    // Repeated here in case a test ends early while binary reading is switched on.
    BIG_gi_ReadMode = 0;
    KitTest::TearDown();
  }
  // Reads one record and returns null if it is refused. The version is passed beside the bytes, so
  // a caller must give the one the record was written for. With keep false the test itself has to
  // release the material.
  MAT_tdst_MultiTexture_* Load(const std::string& record, uint32_t version, bool keep = true) {
    buffer_ = record;
    char* cursor = buffer_.data();
    MAT_tdst_MultiTexture_* m =
        MAT_pst_CreateMultiTextureFromBuffer(nullptr, &cursor, buffer_.data() + buffer_.size(), nullptr, version);
    // How far the cursor got is checked on success alone; a refused record may stop anywhere.
    if (m != nullptr) {
      EXPECT_EQ(cursor, buffer_.data() + buffer_.size()) << "the whole record is read";
      if (keep) made_.push_back(reinterpret_cast<MAT_tdst_Material_*>(m));
    }
    return m;
  }
  MAT_tdst_MultiTexture_* Load(const MultiTextureDesc& d) { return Load(tools::MultiTextureRecord(d), d.version); }
  // Null past the end of the chain, which tests use to check the number of levels.
  static MAT_tdst_MTLevel_* Level(MAT_tdst_MultiTexture_* m, int i) {
    return MAT_GetMtxLvlPtr(reinterpret_cast<MAT_tdst_Material_*>(m), nullptr, 0, i);
  }
  std::string buffer_;
  std::vector<MAT_tdst_Material_*> made_;
};

// Levels share key 0x100 unless told otherwise, and therefore one texture.
MatLevel L(uint32_t flags, uint32_t key = 0x100, uint32_t extended = 0) {
  MatLevel l;
  l.flags = flags;
  l.textureKey = key;
  l.extended = extended;
  return l;
}

TEST_F(MatTest, VersionTenLevelsReadEveryFieldInOrder) {
  MultiTextureDesc d;
  d.version = 10;
  d.constantColor = 0x11223344;
  d.extraKey = 0x55;
  d.extraValue = 2.5f;
  d.flags = 0x80;
  // The fields get differing values, so two that were read in the wrong order would show.
  MatLevel a = L(0x3 | 1 << 16, 0x100, 0x7F00F123);
  a.additional = 0x02001200;  // the renderer-texture bit is cleared
  a.uvU = 0x40000000;
  a.uvV = 0x3F800000;
  a.grid = 0x04020000;
  a.extra = 9;
  a.fExtra = 1.5f;
  a.centerV = 0.25f;
  a.centerU = 0.75f;
  d.levels = {a, L(0x800, 0x101)};
  MAT_tdst_MultiTexture_* m = Load(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ul_Color, 0u);  // before version 11
  EXPECT_EQ(m->ul_ConstantColor, 0x11223344u);
  EXPECT_EQ(m->ul_ExtraKey, 0x55u);
  EXPECT_EQ(m->f_ExtraValue, 2.5f);
  EXPECT_EQ(m->ul_Flags, 0x80u);
  MAT_tdst_MTLevel_* l = Level(m, 0);
  // Asserted because the checks below dereference the level.
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->ul_AdditionalFlags, 0x1200u);
  EXPECT_EQ(l->ul_Flags, 0x3u | 1 << 16);
  EXPECT_EQ(l->ul_UVAnimU, 0x40000000u);
  EXPECT_EQ(l->ul_Grid, 0x04020000u);
  EXPECT_EQ(l->uc_Extra, 9);
  EXPECT_EQ(l->f_CenterV, 0.25f);
  EXPECT_EQ(l->f_CenterU, 0.75f);
  EXPECT_EQ(l->ul_ExtendedFlags, 0x7F008123u);  // bits 12-14 cleared
  EXPECT_EQ(TEX_List_GetTexture(l->l_TextureId)->ul_Key, 0x100u);
  ASSERT_NE(Level(m, 1), nullptr);
  EXPECT_EQ(Level(m, 2), nullptr);
  EXPECT_EQ(TEX_List_GetTexture(Level(m, 1)->l_TextureId)->ul_Key, 0x101u);
}

// Loads a record of one level for each row and compares the fields that older versions stored
// differently. In version 5 the alpha reference of the level flags is widened into the top byte of
// the extended flags (63 to 254, 31 to 125, 1 to 4). Version 4 had its lighting field one bit
// lower, so 10 << 12 becomes 2 << 13. Up to version 3 the colour channels are halved: FF8040FE
// becomes 7F40207F.
TEST_F(MatTest, OlderVersionsAreUpgraded) {
  struct Case {
    const char* name;
    uint32_t version;
    uint32_t flagsIn;
    uint32_t constIn;
    uint32_t matFlagsIn;
    uint32_t flagsOut;
    uint32_t alphaRef;
    uint32_t constOut;
    uint32_t matFlagsOut;
  };
  const Case cases[] = {
      {"v5 alpha 63", 5, 63u << 24, 0, 0, 63u << 24, 254, 0, 0},
      {"v5 alpha 1", 5, 1u << 24, 0, 0, 1u << 24, 4, 0, 0},
      {"v5 alpha 31", 5, 31u << 24, 0, 0, 31u << 24, 125, 0, 0},
      {"v6 keeps the reference", 6, 63u << 24, 0, 0, 63u << 24, 0, 0, 0},
      {"v4 blend 3", 4, 3u << 16, 0, 0, 2u << 16, 0, 0, 0},
      {"v4 blend 2", 4, 2u << 16, 0, 0, 2u << 16, 0, 0, 0},
      {"v4 lighting 9", 4, 9u << 12, 0, 0, 7u << 13, 0, 0, 0},
      {"v4 lighting 10", 4, 10u << 12, 0, 0, 2u << 13, 0, 0, 0},
      {"v5 lighting field kept", 5, 2u << 13, 0, 0, 2u << 13, 0, 0, 0},
      {"v3 colour half-way", 3, 0, 0xFF8040FEu, 0, 0, 0, 0x7F40207Fu, 0},
      {"v4 colour kept", 4, 0, 0xFF8040FEu, 0, 0, 0, 0xFF8040FEu, 0},
      {"v1 flags read as 0", 1, 0, 0, 0x40, 0, 0, 0, 0},
      {"v2 depth bias adds 0x200", 2, 0, 0, 0x40, 0x200, 0, 0, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiTextureDesc d;
    d.version = c.version;
    d.constantColor = c.constIn;
    d.flags = c.matFlagsIn;
    d.levels = {L(c.flagsIn)};
    MAT_tdst_MultiTexture_* m = Load(d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_ConstantColor, c.constOut);
    EXPECT_EQ(m->ul_Flags, c.matFlagsOut);
    // The rows stop at version 6, before the extra key was stored, so it reads as all ones.
    EXPECT_EQ(m->ul_ExtraKey, 0xFFFFFFFFu);
    EXPECT_EQ(Level(m, 0)->ul_Flags, c.flagsOut);
    EXPECT_EQ(Level(m, 0)->ul_ExtendedFlags >> 24, c.alphaRef);
  }
}

// The float is skipped by file size and not by version alone: with the size global at 64 the
// record has it, with 0 it does not. A wrong choice would shift the bytes behind it, so the
// texture key is checked.
TEST_F(MatTest, VersionOneSkipsAFloatOnlyInA64ByteFile) {
  MultiTextureDesc d;
  d.version = 1;
  d.version1Float = true;
  d.levels = {L(0x1, 0x200)};
  MAT_gul_GroFileSize = 64;
  MAT_tdst_MultiTexture_* m = Load(d);
  // Reset before the assertion, so a failure does not leave the size set for later tests.
  MAT_gul_GroFileSize = 0;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TEX_List_GetTexture(Level(m, 0)->l_TextureId)->ul_Key, 0x200u);
  d.version1Float = false;
  ASSERT_NE(Load(d), nullptr);
}

// Binary form depends on both globals below, which the first assertion confirms before the read.
// The flags of the second level come out right only if the first was read at its shorter length.
TEST_F(MatTest, BinaryRecordsLackTheEditorFields) {
  MultiTextureDesc d;
  d.version = 7;
  d.constantColor = 0x01020304;
  d.levels = {L(0x10, 0x300), L(0x20, 0x301)};
  LOA_gb_SpeedMode = 1;
  BIG_gi_ReadMode = 2;
  ASSERT_TRUE(LOA_IsBinaryData());
  MAT_tdst_MultiTexture_* m = Load(tools::MultiTextureRecord(d, tools::DataForm::kBinary), 7);
  // Reset before the assertion that could end the test.
  BIG_gi_ReadMode = 0;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ul_ConstantColor, 0x01020304u);
  EXPECT_EQ(Level(m, 1)->ul_Flags, 0x20u);
}

// Two levels with one key get the same list index and hold two references, one for each level.
TEST_F(MatTest, TextureKeysAreSharedAndReferenced) {
  MultiTextureDesc d;
  d.levels = {L(0, 0xFFFFFFFFu), L(0, 0x400), L(0, 0x400)};
  MAT_tdst_MultiTexture_* m = Load(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TEX_List_GetTexture(Level(m, 0)->l_TextureId)->ul_Key, 0u);  // all ones is taken as key 0
  EXPECT_EQ(Level(m, 1)->l_TextureId, Level(m, 2)->l_TextureId);
  const int32_t t = Level(m, 1)->l_TextureId;
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(t)->ul_State), 2u);
  // The last release of the material drops them.
  made_.clear();
  m->st_Id.l_NbRef = 1;
  MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(m));
  EXPECT_EQ(TEX_List_GetTexture(t), nullptr);
}

// Cuts a sound record after each possible number of bytes, from none to all but one, and expects
// every piece to be refused.
TEST_F(MatTest, DamagedRecordsAreRefused) {
  MultiTextureDesc d;
  d.version = 11;
  d.levels = {L(0x1), L(0x2)};
  const std::string whole = tools::MultiTextureRecord(d);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // The read error is global, so it is cleared before each attempt to keep one refusal from
    // affecting the next.
    LOA_ClearReadError();
    EXPECT_EQ(Load(whole.substr(0, cut), 11), nullptr) << cut;
  }
  LOA_ClearReadError();
  // The level chain never runs past the data, whatever its markers say.
  std::string endless = tools::MultiTextureRecord(d);
  endless[endless.size() - 43] = 1;  // the last level says another follows
  EXPECT_EQ(Load(endless, 11), nullptr);
  LOA_ClearReadError();
  // A multi-material whose count the record cannot hold.
  std::string multi = tools::MultiMaterialRecord({0xFFFFFFFFu, 0xFFFFFFFFu});
  // The record holds two keys. Its first byte is the low byte of the count, so 3 claims one entry
  // more than there is data for and 2 is the true number.
  multi[0] = 3;
  char* cursor = multi.data();
  EXPECT_EQ(MAT_pst_CreateMultiFromBuffer(nullptr, &cursor, multi.data() + multi.size(), nullptr, 0), nullptr);
  multi[0] = 2;
  cursor = multi.data();
  MAT_tdst_Multi_* ok = MAT_pst_CreateMultiFromBuffer(nullptr, &cursor, multi.data() + multi.size(), nullptr, 0);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->l_NumberOfSubMaterials, 2);
  // A key of all ones gives an empty entry, not a failed load.
  EXPECT_EQ(ok->dpst_SubMaterial[1], nullptr);
  made_.push_back(reinterpret_cast<MAT_tdst_Material_*>(ok));
}

// Lists the mask that validation computes from material and level flags. Lighting 5 with 0x400
// gives 0, so later rows build on that pair and show just the bits of the flag they add. The alpha
// test row is the transparent 0xC0 plus 0x10.
TEST_F(MatTest, ValidityMaskTable) {
  struct Case {
    const char* name;
    uint32_t matFlags;
    std::vector<uint32_t> levels;
    uint32_t mask;
  };
  const Case cases[] = {
      {"no level", 0, {}, 0x10},
      {"lighting 0 opaque", 0, {0u << 13 | 0x400}, 0x1},
      {"lighting 1", 0, {1u << 13 | 0x400}, 0x2},
      {"lighting 2", 0, {2u << 13 | 0x400}, 0x4},
      {"lighting 3", 0, {3u << 13 | 0x400}, 0x10},
      {"lighting 4", 0, {4u << 13 | 0x400}, 0x8},
      {"lighting 5", 0, {5u << 13 | 0x400}, 0x0},
      {"blend 0 without local alpha", 0, {5u << 13}, 0x10},
      {"blend 9 second level", 0, {5u << 13 | 0x400, 5u << 13 | 9u << 16}, 0x10},
      {"blend 4 first level: transparent", 0, {5u << 13 | 4u << 16}, 0xC0},
      {"no colour writes: transparent", 0, {5u << 13 | 0x400 | 0x40}, 0xC0},
      {"alpha test", 0, {5u << 13 | 4u << 16 | 0x10}, 0xD0},
      {"ramp sources", 0, {5u << 13 | 0x400 | 3u << 20, 5u << 13 | 0x400 | 13u << 20}, 0x20},
      {"counted", 0, {5u << 13 | 0x400 | 0x8}, 0x100},
      {"depth bias", 0x40, {5u << 13 | 0x400}, 0x600},
      {"disabled levels count", 0, {4u << 13 | 0x400 | 0x800}, 0x8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiTextureDesc d;
    d.flags = c.matFlags;
    for (uint32_t f : c.levels) d.levels.push_back(L(f));
    MAT_tdst_MultiTexture_* m = Load(d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_ValidMask, c.mask);
  }
  EXPECT_EQ(MAT_gst_DefaultSingleMaterial.ul_ValidMask, 0x10u);
  // No material at all gives 0x11, one bit more than the default material's own mask.
  EXPECT_EQ(MAT_GetValidityMASK(nullptr, 0, nullptr, 0), 0x11u);
}

// The U word is cleared when both scales are 1 or when either word is 0, so a zero U word alone
// marks a level without a transform. V is kept as it was, and the last row shows a real scale
// surviving.
TEST_F(MatTest, AnimationWordsAreNormalisedOnValidation) {
  struct Case {
    uint32_t u, v, uOut;
  } cases[] = {{0x3F800000, 0x3F800000, 0}, {0, 0x40000000, 0}, {0x40000000, 0, 0}, {0x40000000, 0x3F800000, 0x40000000}};
  for (Case c : cases) {
    MultiTextureDesc d;
    MatLevel l = L(0);
    l.uvU = c.u;
    l.uvV = c.v;
    d.levels = {l};
    MAT_tdst_MultiTexture_* m = Load(d);
    EXPECT_EQ(Level(m, 0)->ul_UVAnimU, c.uOut);
    EXPECT_EQ(Level(m, 0)->ul_UVAnimV, c.v);
  }
}

// Masks are written straight into the entries, without validation, to show how a multi-material
// combines them. Element -1 asks for the combination over the listed elements, any other for a
// single entry.
TEST_F(MatTest, MultiMaterialEntriesAndMasks) {
  auto mt = [&](uint32_t mask) {
    MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
    m->ul_ValidMask = mask;
    return reinterpret_cast<MAT_tdst_Material_*>(m);
  };
  MAT_tdst_Multi_* multi = MAT_pst_CreateMulti(nullptr);
  MAT_AllocMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(multi), 2);
  multi->dpst_SubMaterial[0] = mt(0x41);
  multi->dpst_SubMaterial[1] = mt(0x210);
  auto* mm = reinterpret_cast<MAT_tdst_Material_*>(multi);
  MAT_AddRef(mm);
  // The new entry had no reference; the one added to the multi-material was passed on to it.
  EXPECT_EQ(multi->dpst_SubMaterial[0]->st_Id.l_NbRef, 1);
  EXPECT_EQ(MAT_GetValidatedMask_MSM(mm, 5), 0x210u);  // above the last entry: the last
  const int32_t elements[] = {0, 1};
  // 0x41 with 0x210 gives 0x11: 0x1 and 0x10 get through from one entry, while 0x40 does not.
  EXPECT_EQ(MAT_GetValidityMASK(mm, -1, elements, 2), 0x11u);
  reinterpret_cast<MAT_tdst_MultiTexture_*>(multi->dpst_SubMaterial[1])->ul_ValidMask = 0x250;
  // Now both entries carry 0x40, so it joins the result: 0x11 becomes 0x51.
  EXPECT_EQ(MAT_GetValidityMASK(mm, -1, elements, 2), 0x51u);
  EXPECT_EQ(MAT_GetValidityMASK(mm, 1, nullptr, 0), 0x250u);
  EXPECT_EQ(MAT_IsMaterialTransparent(mm, 0, nullptr, 0), 1);
  EXPECT_EQ(MAT_IsMaterialTransparent(mm, -1, elements, 2), 0);  // its own mask is 0
  // Releasing while a reference remains releases each entry once and keeps the arrays.
  MAT_AddRef(mm);
  EXPECT_EQ(multi->dpst_SubMaterial[0]->st_Id.l_NbRef, 2);
  MAT_Release(mm);
  EXPECT_EQ(multi->st_Id.l_NbRef, 1);
  ASSERT_NE(multi->dpst_SubMaterial, nullptr);
  EXPECT_EQ(multi->dpst_SubMaterial[0]->st_Id.l_NbRef, 1);
  // The last release frees the multi-material and, with their last reference, its entries.
  MAT_Release(mm);
}

// A duplicate has its own levels but the same textures, so the count on a shared texture rises to
// 2 and falls back to 1 when the duplicate goes.
TEST_F(MatTest, DuplicatesArePrivateWithBalancedReferences) {
  MultiTextureDesc d;
  d.levels = {L(0x1, 0x500), L(0x2, 0x501)};
  // keep is false because the test balances the references by hand down to the last one.
  MAT_tdst_MultiTexture_* src = Load(tools::MultiTextureRecord(d), d.version, false);
  ASSERT_NE(src, nullptr);
  auto* s = reinterpret_cast<MAT_tdst_Material_*>(src);
  MAT_AddRef(s);
  Level(src, 0)->f_OffsetU = 0.5f;  // run-time state is copied too
  const int32_t t = Level(src, 0)->l_TextureId;
  MAT_tdst_Material_* dup = MAT_DuplicateMaterial(s);
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, s);
  EXPECT_EQ(dup->st_Id.l_NbRef, 1);
  EXPECT_EQ(MAT_IsMaterialDuplicated(dup), 1);
  EXPECT_EQ(MAT_IsMaterialDuplicated(s), 0);
  auto* dm = reinterpret_cast<MAT_tdst_MultiTexture_*>(dup);
  EXPECT_EQ(Level(dm, 0)->f_OffsetU, 0.5f);
  EXPECT_EQ(Level(dm, 1)->ul_Flags, 0x2u);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(t)->ul_State), 2u);
  MAT_Release(dup);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(t)->ul_State), 1u);

  // A multi-material's duplicate: each entry ends with the one reference its duplication took.
  MAT_tdst_Multi_* multi = MAT_pst_CreateMulti(nullptr);
  MAT_AllocMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(multi), 2);
  multi->dpst_SubMaterial[0] = s;
  // An empty entry must stay empty in the duplicate and not stop the copy.
  multi->dpst_SubMaterial[1] = nullptr;
  MAT_tdst_Material_* mdup = MAT_DuplicateMaterial(reinterpret_cast<MAT_tdst_Material_*>(multi));
  ASSERT_NE(mdup, nullptr);
  auto* md = reinterpret_cast<MAT_tdst_Multi_*>(mdup);
  EXPECT_EQ(md->st_Id.l_NbRef, 1);
  ASSERT_EQ(md->l_NumberOfSubMaterials, 2);
  EXPECT_EQ(md->dpst_SubMaterial[0]->st_Id.l_NbRef, 1);
  EXPECT_EQ(md->dpst_SubMaterial[1], nullptr);
  EXPECT_EQ(MAT_IsMaterialDuplicated(mdup), 1);
  MAT_Release(mdup);
  // Releasing the duplicate also released its private copy of the entry, so the source again holds
  // the one texture reference.
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(t)->ul_State), 1u);
  // The source multi-material is taken apart by hand, array first. It never took a reference on
  // its entry, so a release passed on to it would upset the count the test drops next.
  _MEM_Free(multi->dpst_SubMaterial);
  _MEM_Free(multi);
  MAT_Release(s);
  EXPECT_EQ(TEX_List_GetTexture(t), nullptr);
}

TEST_F(MatTest, UsedTexturesAndLevelQueries) {
  MultiTextureDesc d;
  MatLevel glow = L(0, 0x601, MAT_Cul_EF_AlphaGlow);
  glow.additional = MAT_Cul_AF_NormalMap;
  d.levels = {L(0, 0x600), glow};
  MAT_tdst_MultiTexture_* m = Load(d);
  auto* mm = reinterpret_cast<MAT_tdst_Material_*>(m);
  // One byte per texture index, sized by the list's maximum so that any index fits.
  std::vector<uint8_t> used(TEX_List_GetMaxNbTextures(), 0);
  MAT_TestUsedForMat(mm, used.data());
  EXPECT_EQ(used[Level(m, 0)->l_TextureId], 1);
  EXPECT_EQ(used[Level(m, 1)->l_TextureId], 1);
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 2);
  // An animated texture's frames are used with it: no material names them.
  const int16_t animated = Level(m, 1)->l_TextureId;
  TEX_List_GetTexture(animated)->uw_Flags |= TEX_Cuw_DF_Animated;
  auto* frames =
      static_cast<TEX_tdst_File_AnimFrame_*>(_MEM_p_Alloc(2 * sizeof(TEX_tdst_File_AnimFrame_), "test"));
  frames[0] = {0x700, 2, TEX_w_List_AddTexture(0x700, 0, 0)};
  frames[1] = {0x701, 2, TEX_w_List_AddTexture(0x701, 0, 0)};
  ASSERT_NE(TEX_pst_Anim_Add(animated, 2, 0, frames), nullptr);
  // Cleared, as collecting only sets marks and the first pass would hide a mark that was not set
  // again.
  std::fill(used.begin(), used.end(), 0);
  MAT_TestUsedForMat(mm, used.data());
  EXPECT_EQ(used[frames[0].w_Index], 1);
  EXPECT_EQ(used[frames[1].w_Index], 1);
  // The two level textures plus the two frames.
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 4);
  TEX_Anim_Close();
  EXPECT_EQ(MAT_HasNormalMap(mm), 1);
  EXPECT_EQ(MAT_HasAlphaGlowMap(mm), 1);
  uint32_t* colour = nullptr;
  MAT_GetColorPtr(mm, &colour, 1);
  EXPECT_EQ(colour, &m->ul_ConstantColor);
  MAT_GetColorPtr(mm, &colour, 2);
  // An unknown selector overwrites the pointer with null; the valid one from the call before does
  // not remain.
  EXPECT_EQ(colour, nullptr);
}

}  // namespace

namespace {

// Collects from a world whose table also has a null entry and a hole, both of which must be passed
// over. The mark array has the 16 bytes asked for and is freed by the caller.
TEST_F(MatTest, TexturesOfAWorldsVisuals) {
  MultiTextureDesc d;
  d.levels = {L(0, 0x800)};
  auto* m = reinterpret_cast<MAT_tdst_Material_*>(Load(d));
  GRO_tdst_Visu_ visual = {};
  visual.pst_Material = reinterpret_cast<GRO_tdst_Struct_*>(m);
  visual.w_TextureIndex = -1;
  OBJ_tdst_BasicParts_ base = {};
  base.pst_Visu = &visual;
  OBJ_tdst_GameObject_ object = {};
  // Both flags are set to match the base and visual parts attached to the object.
  object.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
  object.pst_Base = &base;
  TAB_tdst_PFelem_ elems[3] = {{nullptr, 0}, {&object, 0}, {TAB_Cp_Hole, 0}};
  WOR_tdst_World_ world = {};
  world.st_AllObjects.base = elems;
  world.st_AllObjects.next = elems + 3;
  uint8_t* used = MAT_pc_GetAllUsedTextureIndex(nullptr, 16, &world);
  ASSERT_NE(used, nullptr);
  const int32_t t = TEX_pst_List_FindTexture(0x800)->w_Index;
  // The loop below checks 16 entries, so the texture's index has to fall among them.
  ASSERT_LT(t, 16);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(used[i], i == t ? 1 : 0) << i;
  _MEM_Free(used);
}

}  // namespace

namespace {

// Writes the same description in each version from 1 to 12 and checks where each field begins to
// be read: extended flags from 3, extra key from 8, centre from 9, grid from 10, colour from 11.
// Absent fields take a default. Before version 7, 0x00012300 comes back as 0x2300.
TEST_F(MatTest, EveryVersionReadsTheFieldsItCarries) {
  for (uint32_t v = 1; v <= 12; ++v) {
    SCOPED_TRACE(v);
    MultiTextureDesc d;
    d.version = v;
    d.color = 0x12345678;
    d.constantColor = 0x00404040;
    d.extraKey = 0xABCD;
    d.extraValue = 3.0f;
    d.flags = 0x80;
    MatLevel l = L(0x5, 0x700, 0x22000001);
    l.additional = 0x00012300;
    l.grid = 0x01010000;
    l.extra = 7;
    l.centerU = 0.5f;
    d.levels = {l, l};
    MAT_tdst_MultiTexture_* m = Load(tools::MultiTextureRecord(d), v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_Color, v >= 11 ? 0x12345678u : 0u);
    // Channels are halved up to version 3: 0x40 becomes 0x20.
    EXPECT_EQ(m->ul_ConstantColor, v <= 3 ? 0x00202020u : 0x00404040u);
    EXPECT_EQ(m->ul_ExtraKey, v >= 8 ? 0xABCDu : 0xFFFFFFFFu);
    EXPECT_EQ(m->ul_Flags, v <= 1 ? 0u : 0x80u);
    // The second level is examined because it is read correctly only if the first took exactly its
    // own length.
    const MAT_tdst_MTLevel_* a = Level(m, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ul_AdditionalFlags, v >= 7 ? 0x00012300u : 0x2300u);
    EXPECT_EQ(a->ul_Grid, v >= 10 ? 0x01010000u : 0u);
    EXPECT_EQ(a->uc_Extra, v >= 9 ? 7 : 0);
    EXPECT_EQ(a->f_CenterU, v >= 9 ? 0.5f : 0.0f);
    EXPECT_EQ(a->ul_ExtendedFlags & 0xFFFF, v >= 3 ? 0x1u : 0u);
    EXPECT_EQ(TEX_List_GetTexture(a->l_TextureId)->ul_Key, 0x700u);
  }
}

}  // namespace

namespace {

// Two animated objects share one skeleton group whose bone shows a text with a material: every
// collection marks the bone's texture and walks the shared group once, and the group's visited mark does
// not outlive the collection (the next purge must count the bone's texture as used too).
uint32_t g_bonesWalked = 0;
// Lets the hook find the group, as a captureless lambda cannot hold the local one.
OBJ_tdst_Group_* g_sharedSkeleton = nullptr;

TEST_F(MatTest, ASkeletonSharedByTwoObjectsIsMarkedOncePerCollectionAndInEveryCollection) {
  STR_Init();
  MultiTextureDesc d;
  d.levels = {L(0, 0x810)};
  auto* m = reinterpret_cast<MAT_tdst_Material_*>(Load(d));
  GRO_tdst_Struct_ text = {};
  text.i_Type = GRO_2DText;
  GRO_tdst_Visu_ visual = {};
  visual.pst_Object = &text;
  visual.pst_Material = reinterpret_cast<GRO_tdst_Struct_*>(m);
  visual.w_TextureIndex = -1;
  OBJ_tdst_BasicParts_ boneBase = {};
  boneBase.pst_Visu = &visual;
  OBJ_tdst_ExtraParts_ boneExtra = {};
  OBJ_tdst_GameObject_ bone = {};
  bone.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended;
  bone.pst_Base = &boneBase;
  bone.pst_Extended = &boneExtra;
  TAB_tdst_PFelem_ bones[1] = {{&bone, 0}};
  TAB_tdst_PFtable_ table = {};
  table.base = bones;
  table.next = bones + 1;
  // The word starts as 0x1, the group's own bit; the visited mark is kept in the same word, so the
  // later check compares the whole value.
  OBJ_tdst_Group_ skeleton = {&table, 0x1, 1};
  g_sharedSkeleton = &skeleton;

  OBJ_tdst_GameObject_ a = {}, b = {};
  // Neither object has a base or visual of its own, so the bone's texture can be reached through
  // the skeleton hook alone.
  a.ul_IdentityFlags = b.ul_IdentityFlags = OBJ_IdFlag_Anim;
  TAB_tdst_PFelem_ elems[2] = {{&a, 0}, {&b, 0}};
  WOR_tdst_World_ world = {};
  world.st_AllObjects.base = elems;
  world.st_AllObjects.next = elems + 2;

  // The hooks are global and the replacement is a local, so the former table is put back before
  // the test returns.
  const MAT_tdst_UsedTextureHooks_* kept = MAT_pst_GetUsedTextureHooks();
  MAT_tdst_UsedTextureHooks_ hooks = {};
  // Called for both objects with the same group, which is how the second visit comes about.
  hooks.pfn_MarkSkeleton = [](OBJ_tdst_GameObject_*, uint8_t* used) {
    GetAllUsedTextureFromBones(used, g_sharedSkeleton);
  };
  // Counts calls to the modifier hook, which stand for bones visited: 2 would mean the group was
  // walked again for the second object.
  hooks.pfn_MarkModifiers = [](OBJ_tdst_GameObject_*, uint8_t*) { ++g_bonesWalked; };
  MAT_SetUsedTextureHooks(&hooks);
  const int32_t t = TEX_pst_List_FindTexture(0x810)->w_Index;
  // The second round would find the bone's texture unmarked if the visited mark had stayed set
  // after the first.
  for (int collection = 0; collection < 2; ++collection) {
    SCOPED_TRACE(collection);
    g_bonesWalked = 0;
    uint8_t* used = MAT_pc_GetAllUsedTextureIndex(nullptr, TEX_List_GetMaxNbTextures(), &world);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used[t], 1);
    EXPECT_EQ(g_bonesWalked, 1u) << "the shared group is walked once";
    EXPECT_EQ(skeleton.ul_Word, 0x1u) << "the group's own bits stay, the visited mark goes";
    _MEM_Free(used);
  }
  MAT_SetUsedTextureHooks(kept);
}

}  // namespace
