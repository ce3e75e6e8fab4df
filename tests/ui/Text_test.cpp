/*
 * Checks how world texts are keyed, shared, filled from file records and unloaded.
 * Text::Initialize sets up the global lists that the tests work on, so the fixture brackets each
 * test with it and Text::Shutdown. A text is requested by key from the global text list, which
 * counts its references, and is then handed to a world. Deleting the world gives its references
 * back, and a text leaves the list with its last one.
 */
#include "ui/Text.h"

#include <gtest/gtest.h>

#include "platform/sc/sc.h"
#include "platform/sc/sc_testing.h"
#include "ui/Language.h"

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { Text::Initialize(); }
  void TearDown() override {
    Text::Shutdown();
    SCResetForTesting();
  }
};

// The file key is the plain key with 0x80000 and the text file language plus one, shifted left by
// 20, added to it. French is language 1 and so gives 2 << 20; Dutch is 5 and gives 6 << 20.
TEST_F(TextTest, BinarizedKeyFollowsTheTextFileLanguage) {
  struct Case {
    uint8_t console;
    uint32_t expected;
  };
  // Japanese consoles read the English files.
  const Case cases[] = {{SC_LANG_ENGLISH, 0x3D000000u | 0x80000u | (1u << 20)},
                        {SC_LANG_FRENCH, 0x3D000000u | 0x80000u | (2u << 20)},
                        {SC_LANG_DUTCH, 0x3D000000u | 0x80000u | (6u << 20)},
                        {SC_LANG_JAPANESE, 0x3D000000u | 0x80000u | (1u << 20)}};
  for (const Case& c : cases) {
    // The fixture has already initialised the texts for another console language, so they are
    // taken down before the new setting can be picked up.
    Text::Shutdown();
    SCSetLanguageForTesting(c.console);
    Text::Initialize();
    EXPECT_EQ(Text::ConvertKeyToBinarizedForm(0x3D000000u), c.expected) << int(c.console);
  }
  // Without locales the language counts as English.
  Text::Shutdown();
  EXPECT_EQ(Text::ConvertKeyToBinarizedForm(0x12u), 0x12u | 0x80000u | (1u << 20));
}

TEST_F(TextTest, TextsAreSharedBetweenWorldsByKey) {
  Text::CTextList& texts = *Text::g_pclTextList;
  Text::CWorld* a = new Text::CWorld(1);
  Text::CWorld* b = new Text::CWorld(2);
  Text::CText* shared = texts.RequestReference(0x77);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(texts.RequestReference(0x77), shared);
  EXPECT_EQ(shared->i_RefCount, 2);
  // AddText takes over the reference that was requested and does not count another: two requests
  // make 2, and deleting one world brings the count to 1.
  a->AddText(shared);
  b->AddText(shared);
  EXPECT_EQ(texts.RequestReference(0xFFFFFFFFu), nullptr);
  Text::CText* own = texts.RequestReference(0x78);
  b->AddText(own);
  EXPECT_EQ(texts.GetCount(), 2u);

  delete a;  // releases its reference: the shared text stays
  ASSERT_EQ(texts.GetCount(), 2u);
  EXPECT_EQ(shared->i_RefCount, 1);
  delete b;
  EXPECT_EQ(texts.GetCount(), 0u);
  texts.ReleaseReference(nullptr);
}

TEST_F(TextTest, TextTakesOverTheFileRecords) {
  Text::CFormatTXT* txt = new Text::CFormatTXT();
  EXPECT_EQ(txt->GetTXG(0), nullptr);
  txt->ul_Count = 2;
  // The size is given in bytes, and a null old array asks for a new one.
  txt->pp_Entries =
      static_cast<Text::CFormatTXG**>(Text::GrowListArray(nullptr, 2 * sizeof(Text::CFormatTXG*)));
  for (uint32_t i = 0; i < 2; ++i) {
    Text::CFormatTXG* txg = new Text::CFormatTXG();
    txg->ul_Key = 0x500 + i;
    txg->p_TXU = new Text::CFormatTXU();
    txg->p_TXU->ul_Count = 1;
    txg->p_TXU->pp_Entries = static_cast<Text::CEntry**>(Text::GrowListArray(nullptr, sizeof(Text::CEntry*)));
    txg->p_TXU->pp_Entries[0] = new Text::CEntry{7 + i, 0};
    txg->p_TXU->p_Buffer = static_cast<char*>(Text::GrowListArray(nullptr, 8));
    txg->p_TXU->ul_Size = 8;
    txt->pp_Entries[i] = txg;
  }
  EXPECT_EQ(txt->GetTXG(2), nullptr);
  Text::CWorld* world = new Text::CWorld(9);
  Text::CLoader::AddTexts(world, txt, Text::g_pclTextList);
  Text::CFormatTXU* first = txt->GetTXG(0)->p_TXU;
  // The entries and the buffer now belong to the text. The record has to be left empty, or
  // deleting txt below would free what the text still uses.
  EXPECT_EQ(first->pp_Entries, nullptr);
  EXPECT_EQ(first->ul_Count, 0u);
  EXPECT_EQ(first->p_Buffer, nullptr);
  delete txt;

  ASSERT_EQ(world->GetCount(), 2u);
  Text::CText* text = world->GetItem(1);
  EXPECT_EQ(text->ul_Key, 0x501u);
  ASSERT_EQ(text->GetCount(), 1u);
  // The second record was given entry id 7 + 1 = 8, which shows that each text received its own
  // record's entries.
  EXPECT_EQ(text->GetItem(0)->ul_Id, 8u);
  EXPECT_EQ(text->ul_Size, 8u);
  // A null record leaves the text as it was, including the entries it already holds.
  text->LoadFromTXUFile(nullptr);
  EXPECT_EQ(text->GetCount(), 1u);
  text->Clear();
  EXPECT_EQ(text->p_Buffer, nullptr);
  EXPECT_EQ(text->ul_Size, 0u);
  // A cleared text is still referenced by the world, so it leaves the global list only here.
  delete world;
  EXPECT_EQ(Text::g_pclTextList->GetCount(), 0u);
}

TEST_F(TextTest, WorldsWithoutTextFilesAreNotKept) {
  Text::QueueWorldTXTForLoading(0);
  Text::QueueWorldTXTForLoading(0x3D000001u);
  Text::QueueWorldTXTForLoading(0x3D000001u);
  EXPECT_EQ(Text::g_pclKeyList->GetCount(), 2u);
  Text::LoadQueuedWorldTXTs();  // no archive: no world has a text file
  // The queue is emptied even though none of its worlds could be loaded.
  EXPECT_EQ(Text::g_pclKeyList->GetCount(), 0u);
  EXPECT_EQ(Text::g_pclWorldList->GetCount(), 0u);
  EXPECT_EQ(Text::g_pclWorldList->Load(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0x3D000001u), 0);
  EXPECT_EQ(Text::g_pclWorldList->Unload(0xFFFFFFFFu), 0);
  Text::UnloadWorldTXT(0x3D000001u);

  // A world in the list is unloaded once; the last world takes its slot.
  Text::g_pclWorldList->AddItem(new Text::CWorld(1));
  Text::g_pclWorldList->AddItem(new Text::CWorld(2));
  Text::g_pclWorldList->AddItem(new Text::CWorld(3));
  // Loading a world that is already in the list returns that world, so this works without any
  // archive.
  EXPECT_EQ(Text::g_pclWorldList->Load(2)->ul_Key, 2u);
  EXPECT_EQ(Text::g_pclWorldList->Unload(1), 1);
  // World 3 was last and now fills the slot of world 1, so slot numbers are not stable across an
  // unload.
  EXPECT_EQ(Text::g_pclWorldList->GetItem(0)->ul_Key, 3u);
  EXPECT_EQ(Text::g_pclWorldList->Unload(1), 0);
  Text::UnloadAll();
  EXPECT_EQ(Text::g_pclWorldList->GetCount(), 0u);
}

}  // namespace
