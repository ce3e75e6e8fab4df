// The save manager over the flash-memory stand-in, driven as the scripts drive it: requests, then one
// update per frame while they poll the status and answer the dialogs.
#include "engine/base/INOsaving.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/revoINOsaving.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/nand/nand.h"
#include "platform/nand/nand_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_report_testing.h"
#include "tests/engine/base/save_stand_ins.h"
#include "tests/platform/dvd/test_disc.h"
#include "tests/platform/gx/tpl_writer.h"

namespace fs = std::filesystem;
using nand_testing::Call;

namespace {

// A file that is missing or can't be opened reads as an empty string, so comparing the result with
// the old content also catches a deleted file.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An existing file is cut to nothing first. The temporary stream is closed at the end of the
// statement, so the data is in the file before the next call looks at it.
void WriteAll(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// The tests reach the save manager through the same single entry as the scripts: a code and one
// argument.
int Request(int code, int argument = 0) { return INO_i_SavRequest(code, argument); }
uint32_t Status() { return static_cast<uint32_t>(Request(INO_Ci_SavGetStatus)); }
// The driver's state and the status the scripts see are separate values: after a save or a load
// the state can be idle while the status still says that it is done. Tests of failures therefore
// check both.
uint32_t State() { return revoINO_gst_SavManager.ul_State; }

// Gives each test its own disc folder and flash-memory root in a temporary directory, then starts
// the module over them. The helpers play the part of the scripts: they post a request, run frames
// and read back the status.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files.
    // Leftovers under the same id are removed next.
    base_ = fs::temp_directory_path() / ("ino_saving_test_" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "disc");
    WriteAll(base_ / "disc" / "bannericons.tpl", tpl_writer::BannerIcons());
    disc_test::ServeDisc(base_ / "disc");
    // The root must be in place before the module starts and before the home directory is looked
    // up, since the paths below are built on it.
    nand_testing::SetRoot((base_ / "nand").string());
    nand_testing::Reset();
    INO_SavInitModule();
    char home[NAND_MAX_PATH];
    NANDGetHomeDir(home);
    // The home path is absolute. Its leading slash is skipped because joining a path with an
    // absolute one would drop base_ and point outside the test's directory.
    home_ = base_ / "nand" / (home + 1);
  }
  void TearDown() override { save_test::CloseSaveAndStandIns(base_); }

  // Updates until the driver is no longer busy or waits for an answer; the frames it took.
  int RunUntil(uint32_t state_or_idle, int limit = 10) {
    // Frames count from 1, so a state reached by the first update returns 1. Running out of frames
    // gives -1, which no caller expects, so a stuck driver fails the test instead of hanging it.
    for (int frame = 1; frame <= limit; ++frame) {
      INO_Save_Update();
      if (State() == state_or_idle) return frame;
    }
    return -1;
  }
  void Answer(int answer) {
    // The request hands over the answer, and the update that follows acts on it, as when a script
    // answers and the next frame runs.
    Request(INO_Ci_SavAnswer, answer);
    INO_Save_Update();
  }
  // The first start: no file, the player agrees to create it.
  void CreateSave(int profile = 0) {
    Request(INO_Ci_SavCheckAndLoad, profile);
    // Two updates are needed: one finds that there is no file, the next checks the free space
    // before asking. The ASSERT macros return only from this helper, so after a failure here the
    // test itself goes on.
    ASSERT_EQ(RunUntil(revoINO_e_AskCreate), 2);
    EXPECT_EQ(Status(), INO_Cul_SavStatusAskCreate);
    Answer(revoINO_Ci_AnswerCreate);
    ASSERT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerCreate);
  }
  void Save(int profile) {
    Request(INO_Ci_SavSave, profile);
    // The status already says saving before the update that does the writing, which gives a script
    // a frame to show its message.
    EXPECT_EQ(Status(), INO_Cul_SavStatusSaving);
    INO_Save_Update();
  }
  fs::path Saved() const { return home_ / "KV_SAVE"; }
  // Changes one byte of the saved file and starts the game again over it; the damaged file.
  std::string RestartOverADamagedSave() {
    std::string file = ReadAll(Saved());
    // Byte 50000 lies in the block of profile 1 (41828 to 83655), while profile 0 is the one asked
    // for below. The damage is found all the same, because the checksum covers the whole file.
    file[50000] ^= 0x01;
    WriteAll(Saved(), file);
    INO_SavInitModule();
    Request(INO_Ci_SavCheckAndLoad, 0);
    INO_Save_Update();
    return file;
  }

  fs::path base_;
  fs::path home_;
};

TEST(SaveChecksum, SeedsAndTheOrderWordsLandIn) {
  uint32_t sum[8];
  const uint32_t seeds[8] = {17, 94, 277, 566, 961, 1462, 2069, 2782};
  // With a length of 0 nothing is read, so the null pointer is fine and the eight seeds come back
  // unchanged.
  INO_ComputeCRC(sum, nullptr, 0);
  EXPECT_TRUE(INO_bCheckCRC(sum, seeds));
  // Word i (big-endian, value i + 1) goes to accumulator 5, 0, 3, 6, 1, 4, 7, 2, then 5 again.
  uint8_t data[9 * 4] = {};
  // Only the lowest byte of each big-endian word is set, so a sum that read the words in the other
  // byte order would come out wrong.
  for (int i = 0; i < 9; ++i) data[i * 4 + 3] = static_cast<uint8_t>(i + 1);
  INO_ComputeCRC(sum, data, sizeof data);
  // Word 0, with value 1, and word 8, with value 9, both land in accumulator 5: 1462 + 1 + 9. The
  // others get one word each.
  const uint32_t expected[8] = {17 + 2, 94 + 5, 277 + 8, 566 + 3, 961 + 6, 1462 + 1 + 9, 2069 + 4, 2782 + 7};
  EXPECT_TRUE(INO_bCheckCRC(sum, expected));
  // A last partial word counts as if padded with zeros.
  const uint8_t partial[5] = {0, 0, 0, 1, 0x80};
  // The first word adds 1 to accumulator 5. The lone byte 0x80 becomes 0x80000000 and goes to
  // accumulator 0.
  INO_ComputeCRC(sum, partial, 5);
  EXPECT_EQ(sum[0], 17u + 0x80000000u);
}

TEST_F(SaveTest, NoSaveFileAsksThenCreatesTheSaveAndItsBanner) {
  // Before any dialog has been answered the result is -1, which can't be taken for an answer.
  EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), -1);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 0);
  CreateSave();
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
  EXPECT_EQ(fs::file_size(Saved()), INO_Cul_SavImageSize);
  const std::string banner = ReadAll(home_ / "banner.bin");
  // The size is a header of 160 bytes, a banner picture of 24576 and an icon of 4608: 29344 in
  // all.
  ASSERT_EQ(banner.size(), 29344u);
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(banner.substr(0, 8), std::string("WIBN\0\0\0\x10", 8));
  // The title starts at byte 32, and in big-endian UTF-16 the letter itself is the second byte of
  // its pair.
  EXPECT_EQ(banner[33], 'T');  // "Tavelin", UTF-16 big-endian
  const std::string tpl = tpl_writer::BannerIcons();
  // The two pictures are the last data of the texture file, banner first and icon last, so both
  // are found by counting back from its end.
  EXPECT_EQ(banner.substr(160, 24576), tpl.substr(tpl.size() - 24576 - 4608, 24576));
  EXPECT_EQ(banner.substr(24736), tpl.substr(tpl.size() - 4608));
  // The banner is built in the temporary directory and then moved, so nothing may stay there.
  EXPECT_FALSE(fs::exists(base_ / "nand" / "tmp" / "banner.bin"));
}

TEST_F(SaveTest, SavedProfilesComeBackAfterARestart) {
  // Profile 1 rather than 0, so that a block written at the wrong offset would show.
  CreateSave(1);
  INO_tdst_SavManager& m = INO_gst_SavManager;
  for (uint32_t i = 0; i < INO_Cul_SavDataSize; ++i) {
    // The two areas get different patterns, so that swapping them or copying one over the other
    // would be seen.
    m.auc_ProfileData[i] = static_cast<uint8_t>(i * 3);
    m.auc_SharedData[i] = static_cast<uint8_t>(i * 5 + 1);
  }
  std::strcpy(reinterpret_cast<char*>(m.auc_ProfileStrings), "dancer");
  std::strcpy(reinterpret_cast<char*>(m.auc_SharedStrings), "shared");
  // Word 1 belongs to profile 1 and word 3 to the shared block; each is stored at the head of its
  // block in the file.
  m.aul_Words[1] = 0x12345678;
  m.aul_Words[3] = 0xCAFEF00D;
  const std::string before = ReadAll(Saved());
  Save(1);
  EXPECT_EQ(Status(), INO_Cul_SavStatusSaveDone);
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  // Only profile 1, the shared block and the checksum changed; the words are big-endian.
  const std::string after = ReadAll(Saved());
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // Three profile blocks of 41828 bytes come first, so profile 1 is 41828 to 83655. The shared
    // block starts at 3 * 41828 = 125484, and the 32 bytes of the checksum follow it up to 167344.
    const bool mayChange = (i >= 41828 && i < 83656) || (i >= 125484 && i < 167344);
    if (!mayChange) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(after.substr(41828, 4), "\x12\x34\x56\x78");
  EXPECT_EQ(after.substr(125484, 4), "\xCA\xFE\xF0\x0D");

  // A new start reads the file back: the check loads the profile, and a later load of it too.
  INO_SavCloseModule();
  INO_SavInitModule();
  // Memory is cleared so that the values checked below can only have come from the file.
  std::memset(&m.auc_ProfileData, 0, INO_Cul_SavDataSize);
  Request(INO_Ci_SavCheckAndLoad, 1);
  INO_Save_Update();
  EXPECT_EQ(Status(), INO_Cul_SavStatusIdle);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
  EXPECT_EQ(m.aul_Words[1], 0x12345678u);
  // Index 100 was filled with 300, which is 44 once cut to a byte.
  EXPECT_EQ(m.auc_ProfileData[100], static_cast<uint8_t>(300));
  Request(INO_Ci_SavLoad, 1);
  EXPECT_EQ(m.auc_ProfileData[100], 0);  // the request clears the areas
  EXPECT_EQ(Status(), INO_Cul_SavStatusLoading);
  // A load asked for by itself takes two updates, unlike the check above, which loaded the profile
  // in one.
  EXPECT_EQ(RunUntil(revoINO_e_Idle), 2);
  EXPECT_EQ(Status(), INO_Cul_SavStatusLoadDone);
  for (uint32_t i = 0; i < INO_Cul_SavDataSize; ++i) {
    ASSERT_EQ(m.auc_ProfileData[i], static_cast<uint8_t>(i * 3));
    ASSERT_EQ(m.auc_SharedData[i], static_cast<uint8_t>(i * 5 + 1));
  }
  EXPECT_STREQ(reinterpret_cast<char*>(m.auc_ProfileStrings), "dancer");
  EXPECT_EQ(m.aul_Words[3], 0xCAFEF00Du);
}

// Playing without saving ends the damaged save's dialog and keeps the file as it is.
TEST_F(SaveTest, GivingUpOnADamagedSaveEndsTheDialogAndKeepsTheFile) {
  CreateSave();
  const std::string file = RestartOverADamagedSave();
  ASSERT_EQ(Status(), INO_Cul_SavStatusDamaged);
  Answer(revoINO_Ci_AnswerGiveUp);
  EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerGiveUp);
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 0);
  // The file is compared with its damaged form, since giving up must neither repair it nor remove
  // it.
  EXPECT_EQ(ReadAll(Saved()), file);
}

TEST_F(SaveTest, AChangedByteIsDamageAndDeletionRemovesTheFiles) {
  CreateSave();
  // This directory in the save's home has to go with the save file and the banner when the player
  // chooses to delete.
  fs::create_directories(home_ / "TAVELIN");
  RestartOverADamagedSave();
  EXPECT_EQ(State(), revoINO_e_Damaged);
  EXPECT_EQ(Status(), INO_Cul_SavStatusDamaged);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 0);
  Answer(revoINO_Ci_AnswerDelete);
  EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerDelete);
  EXPECT_EQ(Status(), INO_Cul_SavStatusIdle);
  EXPECT_FALSE(fs::exists(Saved()));
  EXPECT_FALSE(fs::exists(home_ / "banner.bin"));
  EXPECT_FALSE(fs::exists(home_ / "TAVELIN"));
}

TEST_F(SaveTest, AFileOfTheWrongSizeIsRefusedAsDamaged) {
  CreateSave();
  const std::string good = ReadAll(Saved());
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {{"empty", ""},
               {"short", good.substr(0, 1000)},
               {"one byte short", good.substr(0, good.size() - 1)},
               {"oversize", good + std::string(32, '\0')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Saved(), c.content);
    // No new init: the image still holds the good content, which a short read would leave in place.
    Request(INO_Ci_SavCheckAndLoad, 0);
    INO_Save_Update();
    EXPECT_EQ(State(), revoINO_e_Damaged);
    EXPECT_EQ(Status(), INO_Cul_SavStatusDamaged);
  }
}

// A failed write leaves the old save whole, and the same run still takes it for sound: a later check
// loads it and never offers to delete it.
TEST_F(SaveTest, AfterAFailedSaveACheckLoadsTheOldSave) {
  // The lambdas capture nothing, which lets them convert to the plain function pointers of the
  // table.
  struct Case {
    const char* name;
    void (*inject)();
  } cases[] = {
      {"corrupt write", [] { nand_testing::InjectResult(Call::kWrite, NAND_RESULT_CORRUPT); }},
      {"write cut short", [] { nand_testing::CutNextWrite(100); }},
      {"failed close", [] { nand_testing::InjectResult(Call::kClose, NAND_RESULT_ECC_CRIT); }},
  };
  CreateSave();
  const std::string old = ReadAll(Saved());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Memory now differs from the file, so the 0 expected after the check proves that the profile
    // was read back.
    INO_gst_SavManager.auc_ProfileData[0] = 1;
    c.inject();
    Save(0);
    ASSERT_NE(Status(), INO_Cul_SavStatusSaveDone);
    Answer(revoINO_Ci_AnswerGiveUp);
    ASSERT_EQ(ReadAll(Saved()), old);
    // The check is made without starting the module again: what the failed save left in memory
    // must not make the old file look damaged.
    Request(INO_Ci_SavCheckAndLoad, 0);
    INO_Save_Update();
    EXPECT_EQ(Status(), INO_Cul_SavStatusIdle) << "the old save was taken for damaged";
    EXPECT_EQ(State(), revoINO_e_Idle);
    EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
    EXPECT_EQ(INO_gst_SavManager.auc_ProfileData[0], 0) << "the profile comes back as last saved";
    EXPECT_EQ(ReadAll(Saved()), old);
    // Clears the injected fault settings before the next case.
    nand_testing::Reset();
  }
}

TEST_F(SaveTest, AFailedSaveShowsItsStatusAndLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    void (*inject)();
    uint32_t status;
    uint32_t state;
  } cases[] = {
      {"corrupt write", [] { nand_testing::InjectResult(Call::kWrite, NAND_RESULT_CORRUPT); },
       INO_Cul_SavStatusCorrupt, revoINO_e_Corrupt},
      {"write cut midway", [] { nand_testing::CutNextWrite(70000); }, INO_Cul_SavStatusWriteFailed,
       revoINO_e_WriteFailed},
      {"busy open", [] { nand_testing::InjectResult(Call::kOpen, NAND_RESULT_BUSY); },
       INO_Cul_SavStatusWriteFailed, revoINO_e_WriteFailed},
      {"failed close", [] { nand_testing::InjectResult(Call::kClose, NAND_RESULT_ECC_CRIT); },
       INO_Cul_SavStatusWriteFailed, revoINO_e_WriteFailed},
  };
  CreateSave();
  const std::string old = ReadAll(Saved());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The give-up at the end of the previous case switched saving off. A new start and check
    // switch it on again, without which the save would not touch the file.
    INO_SavInitModule();
    Request(INO_Ci_SavCheckAndLoad, 0);
    INO_Save_Update();
    ASSERT_EQ(Request(INO_Ci_SavIsEnabled), 1);
    // Flipping every bit changes the byte whatever it held, so a write that did get through would
    // alter the file.
    INO_gst_SavManager.auc_ProfileData[7] ^= 0xFF;
    c.inject();
    Save(0);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(State(), c.state);
    // The writing flag has to be lowered on the failure paths too, or it would go on reporting a
    // write that has ended.
    EXPECT_EQ(INO_i_CheckIfWriting(), 0);
    EXPECT_EQ(ReadAll(Saved()), old);
    Answer(revoINO_Ci_AnswerGiveUp);
    // Giving up after a failed save switches saving off for the rest of the run, until another
    // check succeeds.
    EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 0);
    EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerGiveUp);
    nand_testing::Reset();
  }
}

TEST_F(SaveTest, AFailedCreationCanBeRetried) {
  struct Case {
    const char* name;
    Call call;
    int32_t result;
    uint32_t status;
    uint32_t state;
  } cases[] = {
      {"no blocks", Call::kCreate, NAND_RESULT_MAXBLOCKS, INO_Cul_SavStatusCreateFailed,
       revoINO_e_CreateFailed},
      {"corrupt", Call::kCreate, NAND_RESULT_CORRUPT, INO_Cul_SavStatusCorrupt, revoINO_e_Corrupt},
      {"banner move", Call::kMove, NAND_RESULT_UNKNOWN, INO_Cul_SavStatusCreateFailed,
       revoINO_e_CreateFailed},
      {"full while writing", Call::kWrite, NAND_RESULT_MAXBLOCKS, INO_Cul_SavStatusCreateFailed,
       revoINO_e_CreateFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty home, because the one before may have ended with a complete
    // save.
    fs::remove_all(home_);
    fs::create_directories(home_);
    INO_SavInitModule();
    Request(INO_Ci_SavCheckAndLoad, 0);
    ASSERT_EQ(RunUntil(revoINO_e_AskCreate), 2);
    // The fault is set only after the check has reached its question, so it hits the creation and
    // not the check before it.
    nand_testing::InjectResult(c.call, c.result);
    Answer(revoINO_Ci_AnswerCreate);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(INO_i_CheckIfWriting(), 0);
    // A save file that the creation made but could not fill is not left behind.
    if (c.call == Call::kWrite) {
      EXPECT_FALSE(fs::exists(Saved()));
    }
    // Only a failed creation is answered with a retry here; the corrupt case ends with its status.
    // The injected fault covers one call, so the second attempt goes through.
    if (c.state == revoINO_e_CreateFailed) {
      Answer(revoINO_Ci_AnswerRetryCreate);
      // A successful retry is reported as the create answer, so a script needs to know only one
      // result for a save that was made.
      EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerCreate);
      EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
      EXPECT_EQ(fs::file_size(home_ / "banner.bin"), 29344u);
    }
  }
}

TEST_F(SaveTest, MissingBannerTexturesFailTheCreation) {
  fs::remove(base_ / "disc" / "bannericons.tpl");
  Request(INO_Ci_SavCheckAndLoad, 0);
  ASSERT_EQ(RunUntil(revoINO_e_AskCreate), 2);
  Answer(revoINO_Ci_AnswerCreate);
  EXPECT_EQ(Status(), INO_Cul_SavStatusCreateFailed);
  // The status is the same as for other failed creations; the last result is what tells the
  // missing textures apart.
  EXPECT_EQ(revoINO_gst_SavManager.i_LastResult, revoINO_Ci_ResultNoBanner);
  EXPECT_FALSE(fs::exists(Saved()));
}

TEST_F(SaveTest, BannerTexturesTooSmallFailTheCreation) {
  // There are two textures as expected, but 8 by 8 at one byte each is 64 bytes, far below the
  // 24576 and 4608 the banner needs. It is the size that fails, not the number.
  WriteAll(base_ / "disc" / "bannericons.tpl", tpl_writer::Make({{8, 8, GX_TF_I8, 0}, {8, 8, GX_TF_I8, 0}}));
  Request(INO_Ci_SavCheckAndLoad, 0);
  ASSERT_EQ(RunUntil(revoINO_e_AskCreate), 2);
  Answer(revoINO_Ci_AnswerCreate);
  EXPECT_EQ(Status(), INO_Cul_SavStatusCreateFailed);
  EXPECT_FALSE(fs::exists(home_ / "banner.bin"));
}

TEST_F(SaveTest, NotEnoughSpaceOffersTheDataManagement) {
  struct Case {
    uint32_t blocks, inodes;
    uint32_t status;
  } cases[] = {{12, 10, INO_Cul_SavStatusNoBlocks}, {100, 1, INO_Cul_SavStatusNoInodes}};
  for (const Case& c : cases) {
    nand_testing::SetFreeSpace(c.blocks, c.inodes);  // 13 blocks and 2 files are needed
    Request(INO_Ci_SavCheckAndLoad, 0);
    EXPECT_EQ(RunUntil(c.status == INO_Cul_SavStatusNoBlocks ? revoINO_e_NoBlocks : revoINO_e_NoInodes), 2);
    EXPECT_EQ(Status(), c.status);
    // This answer ends the dialog and leaves the driver idle, which is why the second case can ask
    // again without a new start.
    Answer(revoINO_Ci_AnswerDataManager);
    EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerDataManager);
    EXPECT_EQ(Status(), INO_Cul_SavStatusIdle);
    EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  }
}

// A flash memory that cannot be written fails the creation as such (not as a full one); a busy one is
// checked again on the next frame.
TEST_F(SaveTest, AFlashMemoryThatCannotBeWrittenFailsTheCreationAsSuch) {
  nand_testing::InjectResult(Call::kCheck, NAND_RESULT_BUSY);
  Request(INO_Ci_SavCheckAndLoad, 0);
  // One frame more than the usual two: the busy check is made again instead of being taken for a
  // failure.
  EXPECT_EQ(RunUntil(revoINO_e_AskCreate), 3);
  INO_SavInitModule();
  nand_testing::InjectResult(Call::kCheck, NAND_RESULT_ACCESS);
  Request(INO_Ci_SavCheckAndLoad, 0);
  EXPECT_EQ(RunUntil(revoINO_e_CreateFailed), 2);
  EXPECT_EQ(Status(), INO_Cul_SavStatusCreateFailed);
  EXPECT_FALSE(fs::exists(Saved()));
  // Without write permission the flash memory's own check says so (root writes anywhere).
  if (geteuid() != 0) {
    nand_testing::SetRoot((base_ / "ro").string());
    fs::create_directories(base_ / "ro");
    fs::permissions(base_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    uint32_t answer = 0;
    EXPECT_EQ(NANDCheck(1, 1, &answer), NAND_RESULT_ACCESS);
    // The rights are given back so that the directory can be removed when the test ends.
    fs::permissions(base_ / "ro", fs::perms::owner_all);
    nand_testing::SetRoot((base_ / "nand").string());
  }
}

TEST_F(SaveTest, GivingUpTheCreationLeavesSavingOffWithoutTouchingTheFlash) {
  Request(INO_Ci_SavCheckAndLoad, 0);
  ASSERT_EQ(RunUntil(revoINO_e_AskCreate), 2);
  Answer(revoINO_Ci_AnswerGiveUp);
  EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerGiveUp);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 0);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled2), 0);
  // The number of opens is kept so that the save below can be shown not to have touched the flash
  // memory at all.
  const uint32_t opens = nand_testing::CallCount(Call::kOpen);
  Save(0);
  // With saving off a save still ends as done, so a script waiting for that status doesn't wait
  // for ever.
  EXPECT_EQ(Status(), INO_Cul_SavStatusSaveDone);
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  EXPECT_EQ(nand_testing::CallCount(Call::kOpen), opens);
  EXPECT_FALSE(fs::exists(Saved()));
}

TEST_F(SaveTest, AMissingBannerIsMadeAgainAndTheSaveFileKept) {
  CreateSave(0);
  INO_tdst_SavManager& m = INO_gst_SavManager;
  m.auc_SharedData[0] = 42;  // the shared block, where a game keeps its best score
  m.auc_ProfileData[0] = 7;
  Save(0);
  ASSERT_EQ(Status(), INO_Cul_SavStatusSaveDone);
  const std::string saved = ReadAll(Saved());
  fs::remove(home_ / "banner.bin");  // as after a crash before the banner was moved in

  // The next start asks nothing: the intact save is loaded, with its data, and its banner made again.
  INO_SavCloseModule();
  // Without this the values would still be in memory from before, and the checks below would pass
  // even if nothing were loaded.
  std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
  std::memset(m.auc_ProfileData, 0, INO_Cul_SavDataSize);
  INO_SavInitModule();
  Request(INO_Ci_SavCheckAndLoad, 0);
  INO_Save_Update();
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  EXPECT_EQ(Status(), INO_Cul_SavStatusIdle);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
  EXPECT_EQ(fs::file_size(home_ / "banner.bin"), 29344u);
  EXPECT_EQ(ReadAll(Saved()), saved);
  EXPECT_EQ(m.auc_SharedData[0], 42);
  EXPECT_EQ(m.auc_ProfileData[0], 7);

  // Without the banner's textures on the disc the save is still kept, only its banner stays missing.
  fs::remove(home_ / "banner.bin");
  // With both the banner and its source gone, the failed rebuilding must not switch saving off or
  // hold back the loaded data.
  fs::remove(base_ / "disc" / "bannericons.tpl");
  INO_SavCloseModule();
  std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
  INO_SavInitModule();
  Request(INO_Ci_SavCheckAndLoad, 0);
  INO_Save_Update();
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
  EXPECT_EQ(m.auc_SharedData[0], 42);
  EXPECT_EQ(ReadAll(Saved()), saved);
  EXPECT_FALSE(fs::exists(home_ / "banner.bin"));
}

// A banner emptied, cut or changed is made again at the next start, with a line that says so; the save
// itself is loaded and left as it was.
TEST_F(SaveTest, ADamagedBannerIsMadeAgainAndTheSaveKept) {
  CreateSave(0);
  INO_tdst_SavManager& m = INO_gst_SavManager;
  m.auc_SharedData[0] = 42;
  Save(0);
  ASSERT_EQ(Status(), INO_Cul_SavStatusSaveDone);
  const std::string saved = ReadAll(Saved());
  const std::string banner = ReadAll(home_ / "banner.bin");
  ASSERT_EQ(banner.size(), 29344u);
  std::string changed = banner;
  // Byte 200 lies in the banner picture, behind the header of 160 bytes. The length stays right,
  // so only a comparison of the content can find it.
  changed[200] ^= 0x01;
  const struct {
    const char* what;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"empty", "",
       "INO: the save's banner banner.bin was damaged (it holds 0 bytes, not 29344); it is made again\n"},
      {"cut", banner.substr(0, 1000),
       "INO: the save's banner banner.bin was damaged (it holds 1000 bytes, not 29344); it is made again\n"},
      {"a byte changed", changed,
       "INO: the save's banner banner.bin was damaged (its bytes are not the banner's); it is made again\n"},
      {"whole", banner, ""},
  };
  for (const auto& c : cases) {
    WriteAll(home_ / "banner.bin", c.bytes);
    INO_SavCloseModule();
    std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
    INO_SavInitModule();
    // The capture begins after the start of the module, so that only what the check itself reports
    // is compared.
    OSHostBeginReportCapture();
    Request(INO_Ci_SavCheckAndLoad, 0);
    INO_Save_Update();
    EXPECT_EQ(OSHostEndReportCapture(), c.line) << c.what;
    EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1) << c.what;
    EXPECT_EQ(m.auc_SharedData[0], 42) << c.what;
    EXPECT_EQ(ReadAll(home_ / "banner.bin"), banner) << c.what;
    EXPECT_EQ(ReadAll(Saved()), saved) << c.what;
    EXPECT_FALSE(fs::exists(base_ / "nand" / "tmp" / "banner.bin")) << c.what;
  }
}

TEST_F(SaveTest, ACreationOverAnIntactFileKeepsItsDataAndProfile) {
  CreateSave(0);
  INO_tdst_SavManager& m = INO_gst_SavManager;
  m.auc_SharedData[0] = 42;
  Save(0);
  const std::string saved = ReadAll(Saved());
  // The creation is asked for while the file is there (the banner missing and the check not made):
  // the file is kept and becomes the profile in memory, so that the next save writes its data back.
  fs::remove(home_ / "banner.bin");
  std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
  INO_SavInitModule();
  // The driver is put by hand into the state of an open creation question, with its profile and
  // busy flag, because a real check would have found the file and never asked.
  m.i_CurrentProfile = 0;
  revoINO_gst_SavManager.ul_State = revoINO_e_AskCreate;
  revoINO_gst_SavManager.b_Busy = 1;
  Answer(revoINO_Ci_AnswerCreate);
  EXPECT_EQ(Request(INO_Ci_SavGetDialogResult), revoINO_Ci_AnswerCreate);
  EXPECT_EQ(ReadAll(Saved()), saved);
  // The 42 was cleared from memory above, so it must have come from the file. Had the creation
  // kept the zeros, the next save would write them over the player's data.
  EXPECT_EQ(m.auc_SharedData[0], 42);
  EXPECT_EQ(fs::file_size(home_ / "banner.bin"), 29344u);
}

TEST_F(SaveTest, AnUnansweredPresenceCheckIsRepeatedEveryFrame) {
  CreateSave();
  INO_SavInitModule();
  Request(INO_Ci_SavCheckAndLoad, 0);
  for (int i = 0; i < 2; ++i) {
    nand_testing::InjectResult(Call::kOpen, NAND_RESULT_BUSY, 1,
                               1);  // the save file's open, not the banner's
    // A busy open says nothing about whether the file exists, so the driver must neither ask to
    // create a save nor finish. It stays in the same state and tries again.
    INO_Save_Update();
    EXPECT_EQ(State(), revoINO_e_CheckAndLoad);
    EXPECT_EQ(Request(INO_Ci_SavIsBusy), 1);
  }
  // No fault is set this time, so this update completes the check that was asked for once, before
  // the loop.
  INO_Save_Update();
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);
  EXPECT_EQ(Request(INO_Ci_SavIsEnabled), 1);
}

TEST_F(SaveTest, ProfileRequestsCheckTheirArgumentAndBackupsRestore) {
  INO_tdst_SavManager& m = INO_gst_SavManager;
  m.auc_ProfileData[5] = 9;
  m.i_CurrentProfile = 2;
  for (int code : {INO_Ci_SavLoad, INO_Ci_SavSave, INO_Ci_SavCheckAndLoad})
    for (int bad : {-1, 3}) EXPECT_EQ(Request(code, bad), -1);
  EXPECT_EQ(m.auc_ProfileData[5], 9);
  EXPECT_EQ(m.i_CurrentProfile, 2);
  EXPECT_EQ(Request(INO_Ci_SavIsBusy), 0);

  m.aul_Words[0] = 1;
  EXPECT_EQ(Request(INO_Ci_SavBackupProfile), 0);
  m.auc_ProfileData[5] = 10;
  m.aul_Words[0] = 2;
  // Data and words are restored together. Word 0 comes back although profile 2 is the current one,
  // so the backup isn't limited to the current profile's word.
  EXPECT_EQ(Request(INO_Ci_SavRestoreProfile), 0);
  EXPECT_EQ(m.auc_ProfileData[5], 9);
  EXPECT_EQ(m.aul_Words[0], 1u);
  EXPECT_EQ(Request(INO_Ci_SavClearProfiles), 0);
  EXPECT_EQ(m.aul_Words[0], 0u);
  // After clearing, no profile is current, and -1 stands for that.
  EXPECT_EQ(m.i_CurrentProfile, -1);
}

}  // namespace
