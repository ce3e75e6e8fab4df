#include "graphics/kit/TEXanim.h"

#include <vector>

#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"

using kit_test::KitTest;

namespace {

class TexAnimTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    time_ = new CTimeManager;
    CTimeManager::sm_pInstance = time_;
  }
  void TearDown() override {
    CTimeManager::sm_pInstance = nullptr;
    delete time_;
    KitTest::TearDown();
  }
  // An animated texture of `count` frames of `duration` ticks, each frame texture referenced once.
  int16_t Add(uint8_t count, int16_t duration) {
    const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
    TEX_List_GetTexture(t)->uw_Flags |= TEX_Cuw_DF_Animated;
    auto* frames = static_cast<TEX_tdst_File_AnimFrame_*>(_MEM_p_Alloc2(count * sizeof(TEX_tdst_File_AnimFrame_), nullptr));
    for (uint8_t i = 0; i < count; ++i) {
      frames[i] = {0x100u + i, duration, TEX_w_List_AddTexture(0x100u + i, 0, 0)};
      TEX_List_AddRefTexture(frames[i].w_Index);
    }
    TEX_pst_Anim_Add(t, count, 7, frames);
    return t;
  }
  CTimeManager* time_ = nullptr;
};

TEST_F(TexAnimTest, FramesChangeWhenTheirTicksRunOut) {
  const int16_t t = Add(3, 2);
  time_->SetDT(1.0f / 60.0f);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 0);
  EXPECT_EQ(TEX_List_GetTexture(t)->w_Raw, TEX_gdst_Animated[0].dst_Frame[0].w_Index);
  const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 0};
  for (int call = 0; call < 9; ++call) {
    TEX_Anim_Update(nullptr);
    EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, expected[call]) << "after call " << call + 1;
    EXPECT_EQ(TEX_List_GetTexture(t)->w_Raw, TEX_gdst_Animated[0].dst_Frame[expected[call]].w_Index);
  }
}

TEST_F(TexAnimTest, PartTicksCarryIntoTheNextFrame) {
  Add(2, 0);
  // 0.025 s is one tick and 0.00833 s left over.
  time_->SetDT(0.025f);
  TEX_Anim_Update(nullptr);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 1);
  EXPECT_EQ(TEX_gdst_Animated[0].w_Counter, 0);
  // 0.01 s alone is no tick; with the carried part it is one (0.00167 s left), then none again.
  time_->SetDT(0.01f);
  TEX_Anim_Update(nullptr);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 0);
  TEX_Anim_Update(nullptr);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 0);
  TEX_Anim_Update(nullptr);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 1);
}

TEST_F(TexAnimTest, RemovalDropsOneReferenceOfEachFrameAndFreesTheRecord) {
  const int16_t t = Add(2, 5);
  TEX_List_AddRefTexture(TEX_gdst_Animated[0].dst_Frame[1].w_Index);  // someone else holds frame 1
  const int16_t f0 = TEX_gdst_Animated[0].dst_Frame[0].w_Index;
  const int16_t f1 = TEX_gdst_Animated[0].dst_Frame[1].w_Index;
  TEX_List_AddRefTexture(t);
  TEX_List_DestroyTexture(t);  // the animated texture goes, and its animation with it
  EXPECT_EQ(TEX_gdst_Animated[0].w_Texture, -1);
  EXPECT_EQ(TEX_List_GetTexture(f0), nullptr);
  ASSERT_NE(TEX_List_GetTexture(f1), nullptr);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(f1)->ul_State), 1u);
  // The free record is taken again; a record without frames shows none.
  TEX_pst_Anim_Add(t, 3, 0, nullptr);
  EXPECT_EQ(TEX_gi_NbAnimated, 1);
  EXPECT_EQ(TEX_gdst_Animated[0].uc_Current, 255);
  TEX_pst_Anim_Remove(-1);
  TEX_pst_Anim_Remove(999);
}

}  // namespace
