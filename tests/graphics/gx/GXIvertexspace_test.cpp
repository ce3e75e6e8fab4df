// The vertex space: aligned pieces in order, the wrap, the frame start, and display-list release.
#include "graphics/gx/GXIvertexspace.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/MEMdyn.h"

namespace {

uintptr_t Offset(const void* piece, const void* base) {
  return reinterpret_cast<uintptr_t>(piece) - reinterpret_cast<uintptr_t>(base);
}

TEST(VertexSpace, PiecesAreAlignedAndWrapWhenTheSpaceIsFull) {
  GXI_SwitchVertexSpace();
  void* base = GXI_GetVertexSpace(1, "test", true);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 32, 0u);
  EXPECT_EQ(Offset(GXI_GetVertexSpace(33, "test", true), base), 32u);
  EXPECT_EQ(GXI_VertexSpaceOffset(), 96u);
  // A piece that does not fit starts the space again.
  EXPECT_EQ(GXI_GetVertexSpace(GXI_Cul_VertexSpaceSize - 64, "test", true), base);
  EXPECT_EQ(GXI_GetVertexSpace(65, "test", true), base);
  // The whole space fits at offset 0; the next byte wraps.
  GXI_SwitchVertexSpace();
  EXPECT_EQ(GXI_GetVertexSpace(GXI_Cul_VertexSpaceSize, "test", true), base);
  EXPECT_EQ(GXI_GetVertexSpace(1, "test", true), base);
  // More than the whole space is refused.
  EXPECT_EQ(GXI_GetVertexSpace(GXI_Cul_VertexSpaceSize + 1, "test", true), nullptr);
  GXI_SwitchVertexSpace();
  EXPECT_EQ(GXI_VertexSpaceOffset(), 0u);
}

TEST(VertexSpace, FreeingADisplayListClearsItsPointer) {
  void* list = _MEM_p_AllocAlign(64, 32, "list");
  ASSERT_NE(list, nullptr);
  GXI_DL_FreeData(&list);
  EXPECT_EQ(list, nullptr);
  GXI_DL_FreeData(&list);
  GXI_DL_FreeData(nullptr);
  GXI_DL_Cleanup();
}

}  // namespace
