/*
 * Checks the texture and palette list: records are shared by key unless private, counted by
 * reference, reused by index and queued until loaded. Each test starts from the fresh list its
 * fixture sets up, so the first texture added has index 0 and expected indices can be written as
 * plain numbers. The queue is observed by walking it with an iterator, which yields records in
 * ascending key order.
 */
#include "graphics/kit/TEXlist.h"

#include <vector>

#include "graphics/kit/TEXdevice.h"
#include "graphics/kit/TEXhardwareload.h"
#include "kit_fixture.h"

using kit_test::KitTest;

namespace {

using TexListTest = KitTest;

// Returns the queued keys in walk order, or an empty vector when nothing waits; the iterator must
// be started before the first fetch, and a null record ends the walk.
std::vector<uint32_t> NonLoadedKeys() {
  std::vector<uint32_t> keys;
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedTextures(&it);
  while (TEX_tdst_Data_* d = TEX_List_GetNextNonLoadedTexture(&it)) keys.push_back(d->ul_Key);
  return keys;
}

TEST_F(TexListTest, SharedAndPrivateRecords) {
  const int16_t a = TEX_w_List_AddTexture(0x10, 0, 0);
  EXPECT_TRUE(TEX_List_HasNewTextures());
  TEX_List_ResetNewTextureStatus();
  EXPECT_EQ(TEX_w_List_AddTexture(0x10, 0, 0), a);
  EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 1);
  const int16_t p = TEX_w_List_AddTexture(0x10, 0, 1);
  EXPECT_NE(p, a);
  EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 2);
  EXPECT_EQ(NonLoadedKeys(), std::vector<uint32_t>{0x10});  // the private record is not queued
  // The all-ones key stands for no texture: it gets -1 and takes no record.
  EXPECT_EQ(TEX_w_List_AddTexture(0xFFFFFFFFu, 0, 0), -1);
  EXPECT_EQ(TEX_pst_List_FindTexture(0x10)->w_Index, a);
  EXPECT_EQ(TEX_pst_List_FindTexture(0x11), nullptr);
  // Palettes share the same way.
  const int16_t pal = TEX_w_List_AddPalette(0x20, 0);
  EXPECT_EQ(TEX_w_List_AddPalette(0x20, 0), pal);
  EXPECT_NE(TEX_w_List_AddPalette(0x20, 1), pal);
}

TEST_F(TexListTest, DestroyedRecordsAreTakenAgainLowestFirst) {
  for (uint32_t k = 0; k < 7; ++k) {
    // Each record gets exactly one reference, so a single destroy call below is enough to free it.
    ASSERT_EQ(TEX_w_List_AddTexture(0x100 + k, 0, 0), static_cast<int16_t>(k));
    TEX_List_AddRefTexture(static_cast<int32_t>(k));
  }
  TEX_List_DestroyTexture(5);
  TEX_List_DestroyTexture(3);
  EXPECT_EQ(TEX_List_GetTexture(3), nullptr);
  // Index 5 was freed before 3, yet 3 is handed out first; once both holes are filled, the next
  // index is 7, just past the initial 0 to 6.
  EXPECT_EQ(TEX_w_List_AddTexture(0x200, 0, 0), 3);
  EXPECT_EQ(TEX_w_List_AddTexture(0x201, 0, 0), 5);
  EXPECT_EQ(TEX_w_List_AddTexture(0x202, 0, 0), 7);
  // A record never given a reference is left as it is.
  TEX_List_DestroyTexture(7);
  EXPECT_NE(TEX_List_GetTexture(7), nullptr);
  // Invalid indices do nothing.
  TEX_List_DestroyTexture(-1);
  TEX_List_AddRefTexture(5000);
  EXPECT_EQ(TEX_List_GetTexture(1536), nullptr);
}

TEST_F(TexListTest, NonLoadedRecordsWalkByUnsignedKeyInOrderOfAddition) {
  // A signed comparison would put 0x80000000 and 0xFFFFFFF0 ahead of 5.
  for (uint32_t k : {0x80000000u, 0x7FFFFFFFu, 0x5u, 0xFFFFFFF0u}) TEX_w_List_AddTexture(k, 0, 0);
  EXPECT_EQ(NonLoadedKeys(), (std::vector<uint32_t>{0x5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u}));
  // Records of an equal key keep their order of queueing: two private ones put back by a purge.
  const int16_t a = TEX_w_List_AddTexture(0x80000000u, 0, 1);
  const int16_t b = TEX_w_List_AddTexture(0x80000000u, 0, 1);
  // Private records are not queued when added; marking them loaded and then unloading them is what
  // queues them.
  TEX_List_SetTextureHWLoaded(a);
  TEX_List_SetTextureHWLoaded(b);
  TEX_List_UnloadFromHardware(b);
  TEX_List_UnloadFromHardware(a);
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedTextures(&it);
  std::vector<int16_t> order;
  while (TEX_tdst_Data_* d = TEX_List_GetNextNonLoadedTexture(&it))
    if (d->ul_Key == 0x80000000u) order.push_back(d->w_Index);
  // Index 0 is the shared record queued when it was added; b precedes a because it was unloaded
  // first.
  EXPECT_EQ(order, (std::vector<int16_t>{0, b, a}));
}

int g_unloads = 0;
void CountUnload(GDInterface*, int32_t) { ++g_unloads; }

TEST_F(TexListTest, SelfPairedTextureGoesWithItsLastOutsideReference) {
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  const int16_t p = TEX_w_List_AddPalette(0x20, 0);
  TEX_List_AddRefTexture(t);  // the outside reference
  TEX_List_AddRefPalette(p);  // the palette's own user
  TEX_List_SetPaletteUsed(t, p);
  TEX_List_SetRawUsed(t, t);  // its own pixels: one more reference on itself
  TEX_List_GetTexture(t)->uw_Flags |= TEX_Cuw_DF_Palettised;
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetTexture(t)->ul_State), 2u);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetPalette(p)->ul_State), 2u);
  // One call drops the outside reference, 2 to 1; the one left is the record's own, so the record
  // goes and its hold on the palette is released, 2 to 1.
  TEX_List_DestroyTexture(t);
  EXPECT_EQ(TEX_List_GetTexture(t), nullptr);
  EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 0);
  ASSERT_NE(TEX_List_GetPalette(p), nullptr);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetPalette(p)->ul_State), 1u);
  EXPECT_TRUE(NonLoadedKeys().empty());
  // The palette goes with its last reference; one in the display is unloaded there.
  TEX_tdst_DeviceOps_ ops = {};
  ops.pfn_UnloadPalette = CountUnload;
  TEX_SetDeviceOps(&ops);
  g_unloads = 0;
  TEX_List_SetPaletteHWLoaded(p);
  TEX_List_DestroyPalette(p);
  // The table is a local of this test, so it is unregistered before it goes out of scope.
  TEX_SetDeviceOps(nullptr);
  EXPECT_EQ(g_unloads, 1);
  EXPECT_FALSE(TEX_List_IsPaletteIndexValid(p));
  EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfPalettes, 0);
}

TEST_F(TexListTest, FullTableGivesNoTexture) {
  // Private adds never share, so each takes a new record until the table is full.
  for (int32_t i = 0; i < TEX_List_GetMaxNbTextures(); ++i) ASSERT_EQ(TEX_w_List_AddTexture(0x1000 + i, 0, 1), i);
  EXPECT_EQ(TEX_w_List_AddTexture(0x1, 0, 1), -1);
  EXPECT_EQ(TEX_w_List_AddTexture(0x2, 0, 0), -1);
}

}  // namespace
