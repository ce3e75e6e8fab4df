// The save functions over the universe instance's variables and the save manager's blocks: the string
// pools' limits, the checks on saved offsets, the block's end, and a round trip through the save file.
#include "engine/script/AIfunctions_save.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/INOsaving.h"
#include "engine/base/revoINOsaving.h"
#include "framework/MEMdyn.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/host/addr32.h"
#include "platform/nand/nand_testing.h"
#include "script_fixture.h"
#include "tests/engine/base/save_stand_ins.h"
#include "tests/platform/gx/tpl_writer.h"

namespace {

namespace fs = std::filesystem;
using script_test::ScriptTest;

// These type numbers index AI_gast_Types, whose uw_Size gives the element size used in the layout
// below.
constexpr int16_t kInt = 0;
constexpr int16_t kVector = 3;
constexpr int16_t kString = 4;

class SaveFunctionsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The save manager is a global, so it is zeroed before each test; otherwise packed data from
    // the test before would still be in its blocks.
    std::memset(static_cast<void*>(&INO_gst_SavManager), 0, sizeof(INO_gst_SavManager));
    oldWatch_ = g_WatchStrings;
    // The fixture's own list and instance stand in for the globals, and the old pointers are kept
    // so that TearDown can put them back.
    g_WatchStrings = &watch_;
    oldUniverse_ = WOR_gst_Universe.pst_UniverseInstance;
    WOR_gst_Universe.pst_UniverseInstance = &universe_;
    universe_.pst_VarDes = &des_;
  }
  void TearDown() override {
    WOR_gst_Universe.pst_UniverseInstance = oldUniverse_;
    g_WatchStrings = oldWatch_;
    // Each string belongs to exactly one of the two lists. A string in both would be freed twice,
    // which is why a test that moves one into watch_ takes it out of mine_.
    for (char* s : watch_) _MEM_Free(s);
    for (char* s : mine_) _MEM_Free(s);
    if (vars_ != nullptr) _MEM_Free(vars_);
    ScriptTest::TearDown();
  }

  // Lays the variables out one after the other: dims dimension words, then count elements.
  void Variables(std::vector<AI_tdst_VarInfo_> infos) {
    // Offsets follow from the sizes so far. An integer with two dimension words and one element
    // takes 8 + 4 = 12 bytes, so the next variable starts at offset 12.
    uint32_t size = 0;
    for (AI_tdst_VarInfo_& v : infos) {
      v.ul_Offset = size;
      size += 4 * AI_ul_VarDims(v) + AI_ul_VarCount(v) * AI_gast_Types[v.w_Type].uw_Size;
    }
    // The list is moved into infos_ before its address is handed to the descriptor. That address,
    // and vars_, hold until the next call; a caller that lays out variables twice must free vars_
    // in between.
    infos_ = std::move(infos);
    vars_ = static_cast<char*>(_MEM_p_Alloc(size, "test"));
    std::memset(vars_, 0, size);
    universe_.pc_Vars = vars_;
    des_.pst_VarInfos = infos_.data();
    des_.ul_NbVars = static_cast<uint32_t>(infos_.size());
  }
  static AI_tdst_VarInfo_ Var(int16_t type, int16_t flags, uint32_t count, uint32_t dims = 0) {
    // The top two bits hold the number of dimensions and the low 30 the element count: two
    // dimensions and one element give 0x80000001. The offset stays 0 until Variables fills it in.
    return {0, dims << 30 | count, type, flags};
  }
  uint8_t* Element(uint32_t var, uint32_t index) {
    const AI_tdst_VarInfo_& v = infos_[var];
    // Elements begin after the dimension words, so those have to be skipped.
    return reinterpret_cast<uint8_t*>(vars_) + v.ul_Offset + 4 * AI_ul_VarDims(v) +
           index * AI_gast_Types[v.w_Type].uw_Size;
  }
  uint32_t Word(const uint8_t* p) {
    uint32_t w;
    // The word is copied byte by byte because a plain pointer cast would depend on the address
    // being aligned.
    std::memcpy(&w, p, 4);
    return w;
  }
  void SetWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }
  // Puts a copy of s (or null) in a string element.
  char* SetString(uint32_t var, uint32_t index, const char* s) {
    // The copy is owned by mine_, and the element holds only its 32-bit address. The string that
    // was in the element before is not freed.
    char* copy = nullptr;
    if (s != nullptr) {
      copy = static_cast<char*>(_MEM_p_Alloc(static_cast<uint32_t>(std::strlen(s) + 1), "test"));
      std::strcpy(copy, s);
      mine_.push_back(copy);
    }
    SetWord(Element(var, index), copy != nullptr ? host::Addr32<char>(copy).word() : 0);
    return copy;
  }
  std::string String(uint32_t var, uint32_t index) {
    const char* s = host::Addr32<char>::FromWord(Word(Element(var, index))).Get();
    // A null element reads as "(null)" so that a check can tell it from an empty string.
    return s != nullptr ? s : "(null)";
  }

  AI_tdst_Instance_ universe_{};
  AI_tdst_VarDes_ des_{};
  std::vector<AI_tdst_VarInfo_> infos_;
  char* vars_ = nullptr;
  std::vector<char*> watch_;
  std::vector<char*> mine_;
  std::vector<char*>* oldWatch_ = nullptr;
  AI_tdst_Instance_* oldUniverse_ = nullptr;
};

TEST_F(SaveFunctionsTest, StringsFillThePoolUpToItsLastTerminator) {
  const std::string s39(39, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> strings;  // "~" for a null element
    std::vector<uint32_t> offsets;
    std::vector<std::string> back;
  };
  // A string takes at most 40 bytes with its terminator. In the second case "one" fills bytes 0 to
  // 3, the empty string takes byte 4 and "two" starts at 5; the second null element shares the
  // empty string at 4.
  std::vector<Case> cases = {
      {"cut at 39 characters", {std::string(45, 'x')}, {0}, {std::string(39, 'x')}},
      {"a null element saves an empty string", {"one", "~", "two", "~"}, {0, 4, 5, 4}, {"one", "", "two", ""}},
  };
  {
    Case full{"twenty strings fill the pool", {}, {}, {}};
    // Twenty strings of 40 bytes fill the 800-byte pool. The twenty-first finds no room and gets
    // offset 799, the last terminator, so it comes back empty.
    for (uint32_t i = 0; i < 21; ++i) {
      full.strings.push_back(i < 20 ? s39 : "late");
      full.offsets.push_back(i < 20 ? 40 * i : 799);
      full.back.push_back(i < 20 ? s39 : "");
    }
    cases.push_back(full);
    Case cut{"a string cut at the pool's end", {}, {}, {}};
    // Equal strings are not shared: each copy gets its own 40 bytes, up to offset 760.
    for (uint32_t i = 0; i < 19; ++i) {
      cut.strings.push_back(s39);
      cut.offsets.push_back(40 * i);
      cut.back.push_back(s39);
    }
    cut.strings.push_back(std::string(19, 'b'));  // the pool now holds 780 bytes
    cut.offsets.push_back(760);
    cut.back.push_back(std::string(19, 'b'));
    // Of the 30 characters only 19 fit, in bytes 780 to 798, with the terminator at 799.
    // Everything after that, the null element included, points at 799.
    cut.strings.insert(cut.strings.end(), {std::string(30, 'c'), "after", "~"});
    cut.offsets.insert(cut.offsets.end(), {780, 799, 799});
    cut.back.insert(cut.back.end(), {std::string(19, 'c'), "", ""});
    cases.push_back(cut);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t n = static_cast<uint32_t>(c.strings.size());
    Variables({Var(kInt, AI_Cw_VarCommon, 1, 2), Var(kString, AI_Cw_VarCommon, n, 2)});
    // This marks the strings' second dimension word, to show that dimension words are saved too.
    // It lands at block offset 12 + 4 = 16.
    SetWord(reinterpret_cast<uint8_t*>(vars_) + infos_[1].ul_Offset + 4, 0xD1D2D3D4);
    for (uint32_t j = 0; j < n; ++j) SetString(1, j, c.strings[j] == "~" ? nullptr : c.strings[j].c_str());
    // The fill makes an offset word that was never written stand out from a real offset.
    std::memset(INO_gst_SavManager.auc_SharedData, 0xEE, INO_Cul_SavDataSize);
    AI_EvalFunc_SAVEValidateAl_C();
    const uint8_t* block = INO_gst_SavManager.auc_SharedData;
    // 2 + 1 words of the integer, then the strings' two dimension words and one offset per element.
    EXPECT_EQ(Word(block + 16), 0xD1D2D3D4u);
    for (uint32_t j = 0; j < n; ++j) EXPECT_EQ(Word(block + 20 + 4 * j), c.offsets[j]) << "element " << j;
    // Every element is changed before unpacking, so the comparison cannot pass on the strings that
    // were packed.
    for (uint32_t j = 0; j < n; ++j) SetString(1, j, "stale");
    AI_EvalFunc_SAVEUnvalidateAl_C();
    for (uint32_t j = 0; j < n; ++j) EXPECT_EQ(String(1, j), c.back[j]) << "element " << j;
    // Unpacking puts new strings in the elements and does not free these old ones, so the test
    // does it before the next case.
    for (char* s : mine_) _MEM_Free(s);
    mine_.clear();
    _MEM_Free(vars_);
    // Without this, TearDown would free the block of the last case a second time.
    vars_ = nullptr;
  }
}

TEST_F(SaveFunctionsTest, OffsetsOutsideThePoolOrWithoutTerminatorReadAsEmpty) {
  Variables({Var(kString, AI_Cw_VarCommon, 4)});
  // Pool and block are written by hand here, as a damaged save might hold them, and only the
  // unpacking runs.
  uint8_t* pool = INO_gst_SavManager.auc_SharedStrings;
  std::memcpy(pool, "kept", 5);
  std::memset(pool + 790, 'z', 10);  // no terminator before the pool's end
  // More text right behind the pool makes sure that a read past byte 799 would not happen to meet
  // a zero there.
  std::memset(pool + 800, 'q', 100);
  uint8_t* block = INO_gst_SavManager.auc_SharedData;
  // The last offset would be -16 as a signed number and pass a simple test for being below 800, so
  // the check has to be unsigned.
  const uint32_t offsets[] = {0, 790, 800, 0xFFFFFFF0u};
  for (uint32_t j = 0; j < 4; ++j) SetWord(block + 4 * j, offsets[j]);
  AI_EvalFunc_SAVEUnvalidateAl_C();
  EXPECT_EQ(String(0, 0), "kept");
  for (uint32_t j = 1; j < 4; ++j) EXPECT_EQ(String(0, j), "") << "offset " << offsets[j];
}

TEST_F(SaveFunctionsTest, PackingStopsAtTheBlocksEnd) {
  // The first variable fills the common block but for one word; the second would run past it.
  Variables({Var(kInt, AI_Cw_VarCommon, INO_Cul_SavDataSize / 4 - 1), Var(kVector, AI_Cw_VarCommon, 1),
             Var(kString, AI_Cw_VarCommon, 3)});
  // The fill covers the first variable and the vector's 12 bytes and leaves the string elements
  // null.
  std::memset(vars_, 0x5A, 4 * (INO_Cul_SavDataSize / 4 - 1) + 12);
  std::memset(INO_gst_SavManager.auc_ProfileData, 0x11, 16);
  AI_EvalFunc_SAVEValidateAl_C();
  // The first variable takes all but the last 4 bytes of the block, so this is its last byte: it
  // was packed whole.
  EXPECT_EQ(INO_gst_SavManager.auc_SharedData[INO_Cul_SavDataSize - 5], 0x5A);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(INO_gst_SavManager.auc_ProfileData[i], 0x11) << i;
  // Unpacking stops at the same place.
  AI_EvalFunc_SAVEUnvalidateAl_C();
  // A string element that was unpacked would point at least to an empty string. A null word shows
  // that the third variable was not reached.
  EXPECT_EQ(Word(Element(2, 0)), 0u);
}

// The scripts' save: pack, save through the request, start again, load, unpack.
TEST_F(SaveFunctionsTest, VariablesComeBackThroughTheSaveFileAfterARestart) {
  // The process number in the name keeps test programs that run at the same time out of each
  // other's folders.
  const fs::path base = fs::temp_directory_path() / ("ai_save_test_" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "disc");
  std::ofstream(base / "disc" / "bannericons.tpl", std::ios::binary) << tpl_writer::BannerIcons();
  dvd_testing::Reset();
  dvd_testing::SetDiscRoot((base / "disc").string());
  nand_testing::SetRoot((base / "nand").string());
  nand_testing::Reset();
  INO_SavInitModule();
  auto request = [](int code, int argument = 0) { return AI_EvalFunc_SAVERequest_C(code, argument); };
  auto run = [](uint32_t state) {
    // Saving advances one step per update, so a state may need several frames. The limit of ten
    // turns a state that never comes into a failed check instead of an endless loop.
    for (int frame = 0; frame < 10; ++frame) {
      INO_Save_Update();
      if (revoINO_gst_SavManager.ul_State == state) return true;
    }
    return false;
  };

  // Variables 0 and 2 carry the saved flag, 1 and 4 the common one, and 3 neither; between them
  // they cover both pairs of pack functions and the case of no packing at all.
  Variables({Var(kInt, AI_Cw_VarSaved, 2), Var(kVector, AI_Cw_VarCommon, 1), Var(kString, AI_Cw_VarSaved, 2, 1),
             Var(kInt, 0, 1), Var(kString, AI_Cw_VarCommon, 1)});
  SetWord(Element(0, 0), 1234);
  SetWord(Element(0, 1), 0xFFFFFFFF);
  const float v[3] = {1.5f, -2.0f, 8.25f};
  std::memcpy(Element(1, 0), v, 12);
  SetString(2, 0, "dancer");
  SetString(2, 1, "stage three");
  SetWord(Element(3, 0), 77);
  SetString(4, 0, "shared");

  request(INO_Ci_SavCheckAndLoad, 0);
  // There is no save file yet, so the check ends by asking whether to create one, and nothing can
  // be saved before that is answered.
  ASSERT_TRUE(run(revoINO_e_AskCreate));
  request(INO_Ci_SavAnswer, revoINO_Ci_AnswerCreate);
  INO_Save_Update();
  // Both blocks have to be packed before the save request, since the request writes what the
  // blocks hold and not the variables themselves.
  AI_EvalFunc_SAVEValidate_C();
  AI_EvalFunc_SAVEValidateAl_C();
  request(INO_Ci_SavSave, 0);
  INO_Save_Update();
  ASSERT_EQ(static_cast<uint32_t>(request(INO_Ci_SavGetStatus)), INO_Cul_SavStatusSaveDone);

  // A restart: the manager starts empty and every variable is changed.
  INO_SavCloseModule();
  INO_SavInitModule();
  // The offset of variable 2 is 8 + 12 = 20, so this clears the two integers and the vector and
  // spares the dimension word of the strings.
  std::memset(vars_, 0, infos_[2].ul_Offset);
  char* old = SetString(2, 0, "old");
  // One element starts with a string from the watch list and the others with null, to cover both
  // ways in which unpacking updates the list.
  watch_.push_back(old);
  mine_.pop_back();  // the list owns it now
  SetString(2, 1, nullptr);
  // Neither pack function takes this variable, so the 5 must still be there at the end; a 77 would
  // mean that it was saved.
  SetWord(Element(3, 0), 5);
  SetString(4, 0, nullptr);
  request(INO_Ci_SavCheckAndLoad, 0);
  INO_Save_Update();
  // The file has to be found by the check before it can be loaded, and loaded before the blocks
  // are unpacked.
  request(INO_Ci_SavLoad, 0);
  ASSERT_TRUE(run(revoINO_e_Idle));
  ASSERT_EQ(static_cast<uint32_t>(request(INO_Ci_SavGetStatus)), INO_Cul_SavStatusLoadDone);
  AI_EvalFunc_SAVEUnvalidate_C();
  AI_EvalFunc_SAVEUnvalidateAl_C();

  EXPECT_EQ(Word(Element(0, 0)), 1234u);
  EXPECT_EQ(Word(Element(0, 1)), 0xFFFFFFFFu);
  float back[3];
  std::memcpy(back, Element(1, 0), 12);
  EXPECT_EQ(back[0], 1.5f);
  EXPECT_EQ(back[1], -2.0f);
  EXPECT_EQ(back[2], 8.25f);
  EXPECT_EQ(String(2, 0), "dancer");
  EXPECT_EQ(String(2, 1), "stage three");
  EXPECT_EQ(String(4, 0), "shared");
  EXPECT_EQ(Word(Element(3, 0)), 5u);  // not flagged
  // The listed old string was replaced in the list; the others were added to it.
  ASSERT_EQ(watch_.size(), 3u);
  EXPECT_STREQ(watch_[0], "dancer");
  // The old string is no longer listed, so replacing it again gives 0. Nobody else owns it now and
  // the test frees it.
  EXPECT_EQ(replace(old, watch_[0]), 0);
  _MEM_Free(old);

  save_test::CloseSaveAndStandIns(base);
}

}  // namespace
