// World texts read from an archive: a world whose text file exists in the current language is kept once.
#include <gtest/gtest.h>

#include "tests/engine/base/archive_fixture.h"
#include "ui/Text.h"

namespace {

class TextArchiveTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    LOA_gb_SpeedMode = 0;
    Text::Initialize();  // an English console
    tools::BigWriter w;
    w.AddFile(Text::ConvertKeyToBinarizedForm(0x3D000010u), std::string(16, 'T'));
    ASSERT_NE(Open("texts.bf", w.Build()), nullptr);
  }
  void TearDown() override {
    Text::Shutdown();
    ArchiveTest::TearDown();
  }
};

TEST_F(TextArchiveTest, QueuedWorldsLoadOnceAndUnload) {
  Text::QueueWorldTXTForLoading(0x3D000010u);
  Text::QueueWorldTXTForLoading(0x3D000010u);
  Text::QueueWorldTXTForLoading(0x3D000020u);  // no text file in this language
  Text::LoadQueuedWorldTXTs();
  ASSERT_EQ(Text::g_pclWorldList->GetCount(), 1u);
  Text::CWorld* world = Text::g_pclWorldList->GetItem(0);
  EXPECT_EQ(world->ul_Key, 0x3D000010u);
  EXPECT_EQ(world->GetCount(), 0u);  // the file yields no records
  EXPECT_EQ(Text::g_pclWorldList->Load(0x3D000010u), world);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0x3D000020u), 0);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0x3D000010u), 1);
  EXPECT_EQ(Text::g_pclWorldList->GetCount(), 0u);
}

}  // namespace
