// World texts read from an archive: a world whose text file exists in the current language is kept once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/bytes.h"
#include "tests/engine/base/archive_fixture.h"
#include "ui/Text.h"

namespace {

class TextArchiveTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    LOA_gb_SpeedMode = 0;
    Text::Initialize();  // an English console
    // A text file of two 8-byte entries, each a text key and a word.
    host::ByteBuffer file;
    for (uint32_t key : {0x3E000501u, 0x3E000502u}) {
      file.U32LE(key);
      file.U32LE(0);
    }
    file_ = file.data();
    tools::BigWriter w;
    w.AddFile(Text::ConvertKeyToBinarizedForm(0x3D000010u), file_);
    ASSERT_NE(Open("texts.bf", w.Build()), nullptr);
  }
  // Whether the text file's bytes went through the archive's temporary buffer.
  bool FileWasRead() const {
    const std::vector<char>& buffer = archives_.buffer();
    return std::search(buffer.begin(), buffer.end(), file_.begin(), file_.end()) != buffer.end();
  }
  void TearDown() override {
    Text::Shutdown();
    ArchiveTest::TearDown();
  }
  std::string file_;
};

TEST_F(TextArchiveTest, QueuedWorldsLoadOnceAndUnload) {
  Text::QueueWorldTXTForLoading(0x3D000010u);
  Text::QueueWorldTXTForLoading(0x3D000010u);
  Text::QueueWorldTXTForLoading(0x3D000020u);  // no text file in this language
  ASSERT_FALSE(FileWasRead());
  Text::LoadQueuedWorldTXTs();
  EXPECT_TRUE(FileWasRead()) << "the world's text file is read through the loader";
  ASSERT_EQ(Text::g_pclWorldList->GetCount(), 1u);
  Text::CWorld* world = Text::g_pclWorldList->GetItem(0);
  EXPECT_EQ(world->ul_Key, 0x3D000010u);
  EXPECT_EQ(world->GetCount(), 0u);  // the loader builds no record from the file's entries
  EXPECT_EQ(Text::g_pclWorldList->Load(0x3D000010u), world);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0x3D000020u), 0);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0x3D000010u), 1);
  EXPECT_EQ(Text::g_pclWorldList->GetCount(), 0u);
}

}  // namespace
