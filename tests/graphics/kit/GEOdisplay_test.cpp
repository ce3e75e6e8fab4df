// The buffers as the display device sees them: frame memory that they never free, and the notice that
// they are gone.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOvertexbuffer.h"

namespace {

class FrameDisplay : public GDInterface {
 public:
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override {
    used = (used + alignment - 1) / alignment * alignment;
    if (used + size > sizeof(arena)) return nullptr;
    void* p = arena + used;
    used += size;
    return p;
  }
  void OnDestroy(GEO_VertexBuffer* b) override { vertexGone.push_back(b); }
  void OnDestroy(GEO_IndexBuffer* b) override { indexGone.push_back(b); }
  alignas(32) uint8_t arena[4096];
  uint32_t used = 0;
  std::vector<const void*> vertexGone, indexGone;
};

class DisplayBuffersTest : public testing::Test {
 protected:
  void SetUp() override { GDInterface::pst_Instance = &display_; }
  void TearDown() override { GDInterface::pst_Instance = nullptr; }
  FrameDisplay display_;
};

TEST_F(DisplayBuffersTest, FrameMemoryBuffersAreNeverFreed) {
  // A free of frame memory would show under the sanitisers.
  GEO_VertexBuffer vb;
  vb.Create(GEO_VertexBuffer::Usage_FrameMemory, 10, 10, 0, 10, 0);
  const uint8_t* p = vb.GetData(GEO_VB_Position);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p >= display_.arena && p < display_.arena + sizeof(display_.arena));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  vb.Clear();
  EXPECT_EQ(vb.GetNumPosition(), 0u);
  EXPECT_EQ(vb.GetData(GEO_VB_Position), nullptr);
  GEO_IndexBuffer ib;
  ASSERT_TRUE(ib.Create(GEO_IndexBuffer::Usage_FrameMemory, 30, 0, 1, 0));
  EXPECT_TRUE(ib.GetBlock() >= display_.arena && ib.GetBlock() < display_.arena + sizeof(display_.arena));
  ib.Clear();
  EXPECT_EQ(ib.GetData(), nullptr);
  // Frame memory that runs out leaves the streams without entries.
  vb.Create(GEO_VertexBuffer::Usage_FrameMemory, 1000, 0, 0, 0, 0);
  EXPECT_EQ(vb.GetNumPosition(), 0u);
}

TEST_F(DisplayBuffersTest, DestroyedBuffersAreReported) {
  // The addresses are kept as numbers: they are only compared once the buffers are gone.
  uintptr_t v;
  uintptr_t i;
  {
    GEO_VertexBuffer vb;
    GEO_IndexBuffer ib;
    v = reinterpret_cast<uintptr_t>(&vb);
    i = reinterpret_cast<uintptr_t>(&ib);
  }
  ASSERT_EQ(display_.vertexGone.size(), 1u);
  ASSERT_EQ(display_.indexGone.size(), 1u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(display_.vertexGone[0]), v);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(display_.indexGone[0]), i);
}

}  // namespace
