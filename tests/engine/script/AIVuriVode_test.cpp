// The motion-recognition bridge: classifier files loaded by the loader thread from a disc directory,
// moves judged on slots, replacement of loaded classifiers, damaged files and recognition switched off.
#include "engine/script/AIVuriVode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/MATHstruct.h"
#include "engine/script/AIVuriVode_private.h"
#include "motion/classify/classifierGroup.h"
#include "motion/classify/lmState.h"
#include "motion/consoleMsg.h"
#include "motion/core/motionSet.h"
#include "motion/core/serial.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/nand/nand.h"
#include "platform/nand/nand_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_report_testing.h"
#include "tools/classifier/classifierMaker.h"

namespace fs = std::filesystem;
using classmaker::moveKind;

namespace {

int silentPrint(const char*, ...) { return 0; }
void* hostAllocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* p) { std::free(p); }

char* Name(const char* s) { return const_cast<char*>(s); }

class VuriVodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSInit();
    DVDInit();
    VeVeza::ikPrintF = &silentPrint;
    disc_ = fs::temp_directory_path() / ("vurivode_test_" + std::to_string(getpid()));
    fs::create_directories(disc_);
    // The maker records its examples through the runtime, which the bridge opens only later.
    lmOpenMemoryCallback(&hostAllocate, &hostFree);
    const std::vector<uint8_t> good =
        classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, 2), classmaker::options{});
    classmaker::options finding;
    finding.withSegmenter = true;
    finding.asPair = true;
    const std::vector<uint8_t> segmenting =
        classmaker::makeClassifierBuffer(classmaker::syntheticExamples(73, 6), finding);
    classmaker::options fitting = finding;
    fitting.fancy = false;
    fitting.pairSecond = true;
    fitting.tunable = true;
    const std::vector<uint8_t> tunable =
        classmaker::makeClassifierBuffer(classmaker::syntheticExamples(73, 6), fitting);
    lmClose();
    Write("tunable.cls", tunable);
    ASSERT_GT(good.size(), 64u);
    Write("segmenter.cls", segmenting);
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x5A;
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Write("good.cls", good);
    Write("flipped.cls", flipped);
    Write("truncated.cls", truncated);
    Write("empty.cls", {});
  }
  static void TearDownTestSuite() { fs::remove_all(disc_); }

  void SetUp() override {
    dvd_testing::Reset();
    dvd_testing::SetDiscRoot(disc_.string());
    g_bDisableVuriVode = 0;
  }
  void TearDown() override {
    g_bDisableVuriVode = 0;
    EXPECT_TRUE(WaitFor([] { return AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C() == 1; }));
    // A request the loader took but has not yet rebuilt is dropped safely once the runtime is closed.
    AI_VURIVODE_ShutDown();
    dvd_testing::WaitIdle();
    dvd_testing::SetDiscRoot("");
  }

  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(disc_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Bounded real wait: the loader serves one request every 16 ms.
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      OSSleepMilliseconds(1);
    }
    return done();
  }

  static void LoadAndWait(int id, const char* file) {
    AI_EvalFunc_VURIVODE_UnserializeClassifier_C(id, Name(file));
    ASSERT_TRUE(WaitFor([id] { return AI_VURIVODE_GetClassifier(id) != nullptr; })) << file;
  }

  // Recordings go to a flash memory of the test's own, in a folder of the disc directory.
  static void UseFlash(const char* folder) {
    const fs::path flash = disc_ / folder;
    fs::create_directories(flash);
    nand_testing::SetRoot(flash.string());
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  }

  static void Feed(int slot, const classmaker::samples& move) {
    for (const lmAccState& s : move) {
      MATH_tdst_Vector_ v{s.x, s.y, s.z};
      AI_EvalFunc_VURIVODE_UpdateAccel_C(slot, &v);
    }
  }

  static float Judge(int slot, int id, moveKind kind, uint32_t seed, float scale = 1.0f) {
    AI_EvalFunc_VURIVODE_StartRecognition_C(slot, id);
    Feed(slot, classmaker::syntheticMove(kind, seed));
    return AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(slot, scale);
  }

  static fs::path disc_;
};

fs::path VuriVodeTest::disc_;

TEST_F(VuriVodeTest, LoadedClassifierJudgesMovesOnAnySlot) {
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(3, "good.cls");
  struct Case {
    moveKind kind;
    uint32_t seed;
    int expected;  // 1: accuracy in (0, 1]; 0: exactly 0; -1: exactly -1
  };
  const Case cases[] = {{moveKind::pulseX, 1001, 1},    {moveKind::pulseX, 1002, 1},
                        {moveKind::twoLobeY, 2001, -1}, {moveKind::twoLobeY, 2002, -1},
                        {moveKind::noise, 3001, 0},     {moveKind::noise, 3002, 0}};
  for (int slot : {0, 7}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " seed " << c.seed);
      const float r = Judge(slot, 3, c.kind, c.seed);
      if (c.expected == 1) {
        EXPECT_GT(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        // A larger scale demands a larger margin for the same accuracy.
        EXPECT_LE(Judge(slot, 3, c.kind, c.seed, 4.0f), r);
      } else {
        EXPECT_EQ(r, static_cast<float>(c.expected));
      }
    }
  }
  // No recognition running: invalid slots, a slot that never started, ids without a classifier.
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(8, 1.0f), 0.0f);
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(-1, 1.0f), 0.0f);
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(4, 1.0f), 0.0f);
  for (int id : {64, -1, 4}) EXPECT_EQ(Judge(1, id, moveKind::pulseX, 1001), 0.0f) << id;
  // Starting a recording drops the recognition without a result.
  AI_EvalFunc_VURIVODE_StartRecognition_C(2, 3);
  Feed(2, classmaker::syntheticMove(moveKind::pulseX, 1001));
  AI_EvalFunc_VURIVODE_StartMove_C(2);
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(2, 1.0f), 0.0f);
}

TEST_F(VuriVodeTest, DamagedOrMissingFilesLeaveTheirIdEmpty) {
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(5, "good.cls");
  // A failed load empties an id that held a classifier.
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(5, Name("flipped.cls"));
  ASSERT_TRUE(WaitFor([] { return AI_VURIVODE_GetClassifier(5) == nullptr; }));
  const char* const bad[] = {"truncated.cls", "empty.cls", "missing.cls", "flipped.cls"};
  for (int i = 0; i < 4; ++i) {
    AI_EvalFunc_VURIVODE_UnserializeClassifier_C(10 + i, Name(bad[i]));
    ASSERT_TRUE(WaitFor([] { return AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C() == 1; }));
  }
  // Requests are served one after another: once this one is in, the bad ones have been served.
  LoadAndWait(20, "good.cls");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AI_VURIVODE_GetClassifier(10 + i), nullptr) << bad[i];
  EXPECT_EQ(Judge(0, 5, moveKind::pulseX, 1001), 0.0f);
  EXPECT_EQ(Judge(0, 11, moveKind::pulseX, 1001), 0.0f);
  EXPECT_GT(Judge(0, 20, moveKind::pulseX, 1001), 0.0f);
  // Ids outside the table and names too long for a request are ignored.
  const std::string longName(200, 'a');
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(1, Name(longName.c_str()));
  EXPECT_EQ(AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C(), 1);
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(64, Name("good.cls"));
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(-3, Name("good.cls"));
  LoadAndWait(21, "good.cls");
}

TEST_F(VuriVodeTest, RequestsWaitForTheRuntimeAndTheNewestIsServedFirst) {
  // Queued while the runtime is closed: nothing is served until it opens, then last in, first out, so
  // of two requests for one id the one queued first stays.
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(5, Name("good.cls"));
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(5, Name("flipped.cls"));
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(6, Name("flipped.cls"));
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(6, Name("good.cls"));
  OSSleepMilliseconds(40);
  EXPECT_EQ(AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C(), 0);
  AI_EvalFunc_VURIVODE_Initialize_C();
  ASSERT_TRUE(WaitFor([] { return AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C() == 1; }));
  LoadAndWait(7, "good.cls");
  EXPECT_NE(AI_VURIVODE_GetClassifier(5), nullptr);
  EXPECT_EQ(AI_VURIVODE_GetClassifier(6), nullptr);
  // A restart deletes every classifier.
  AI_EvalFunc_VURIVODE_Initialize_C();
  EXPECT_EQ(AI_VURIVODE_GetClassifier(5), nullptr);
  EXPECT_EQ(AI_VURIVODE_GetClassifier(7), nullptr);
}

TEST_F(VuriVodeTest, ReplacingAClassifierEndsTheRecognitionsThatUseIt) {
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(2, "good.cls");
  const lmClassifier old = AI_VURIVODE_GetClassifier(2);
  const classmaker::samples move = classmaker::syntheticMove(moveKind::pulseX, 1001);
  for (int slot : {2, 6}) AI_EvalFunc_VURIVODE_StartRecognition_C(slot, 2);
  Feed(2, move);
  Feed(6, move);
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(2, Name("good.cls"));
  ASSERT_TRUE(WaitFor([old] {
    const lmClassifier now = AI_VURIVODE_GetClassifier(2);
    return now != nullptr && now != old;
  }));
  for (int slot : {2, 6}) EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(slot, 1.0f), 0.0f);
  EXPECT_GT(Judge(6, 2, moveKind::pulseX, 1001), 0.0f);
}

TEST_F(VuriVodeTest, SwitchedOffRecognitionTouchesNothing) {
  g_bDisableVuriVode = 1;
  AI_EvalFunc_VURIVODE_UnserializeClassifier_C(1, Name("good.cls"));
  EXPECT_EQ(AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C(), 1);
  AI_EvalFunc_VURIVODE_Initialize_C();
  EXPECT_EQ(Judge(0, 1, moveKind::pulseX, 1001), 0.0f);
  AI_EvalFunc_VURIVODE_StartMove_C(0);
  EXPECT_EQ(lm::globalState, nullptr);
  // Switched off while a recognition runs, the end yields 0 and keeps the slot as it is.
  g_bDisableVuriVode = 0;
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(1, "good.cls");
  AI_EvalFunc_VURIVODE_StartRecognition_C(0, 1);
  Feed(0, classmaker::syntheticMove(moveKind::pulseX, 1001));
  g_bDisableVuriVode = 1;
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(0, 1.0f), 0.0f);
  g_bDisableVuriVode = 0;
  EXPECT_GT(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(0, 1.0f), 0.0f);
}

}  // namespace

namespace {

TEST_F(VuriVodeTest, EndedMovesAreKeptAsMotionSetsInMemoryAndOnTheFlash) {
  UseFlash("flash");
  AI_EvalFunc_VURIVODE_Initialize_C();
  const int32_t first = s_nextPendingFileIndex;
  AI_EvalFunc_VURIVODE_StartMove_C(3);
  Feed(3, classmaker::syntheticMove(moveKind::pulseX, 5));
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(3, Name("move_a"), Name("dance"));
  ASSERT_EQ(s_nextPendingFileIndex, first + 1);
  const PendingMotionFile& f = s_pendingFiles[first];
  EXPECT_STREQ(f.hostPath, "host:vurivode\\QNmove_a.raw");
  ASSERT_GT(f.byteCount, 0);
  ASSERT_LE(f.byteCount, AI_VURIVODE_Cl_PendingFileBytes);
  const std::string bytes(reinterpret_cast<const char*>(f.bytes), static_cast<size_t>(f.byteCount));
  {
    // It reads back as a motion set holding the one recorded move.
    lm::serial reader;
    reader.setObjectName("lmMotionSet");
    VeVeza::persistent* root = reader.unserialize(bytes.data(), f.byteCount, 0);
    auto* set = dynamic_cast<lm::motionSet*>(root);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->size(), 1u);
    VeVeza::heapDelete(root);
  }
  std::ifstream written(nand_testing::HostPath("move_a.raw"), std::ios::binary);
  const std::string onFlash((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onFlash, bytes);
  // The slot records no more: a second end does nothing.
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(3, Name("move_b"), Name("dance"));
  EXPECT_EQ(s_nextPendingFileIndex, first + 1);
  // A shorter recording kept under the same name replaces the file whole, with no tail of the longer one.
  AI_EvalFunc_VURIVODE_StartMove_C(3);
  classmaker::samples shorter = classmaker::syntheticMove(moveKind::pulseX, 5);
  shorter.resize(shorter.size() / 4);
  Feed(3, shorter);
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(3, Name("move_a"), Name("dance"));
  ASSERT_EQ(s_nextPendingFileIndex, first + 2);
  const PendingMotionFile& again = s_pendingFiles[first + 1];
  ASSERT_LT(again.byteCount, f.byteCount);
  std::ifstream rewritten(nand_testing::HostPath("move_a.raw"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(rewritten)), std::istreambuf_iterator<char>()),
            std::string(reinterpret_cast<const char*>(again.bytes), static_cast<size_t>(again.byteCount)));
  // Names from scripts that could leave the directory, or not fit the path, are refused; the recording
  // is deleted all the same.
  const std::string longName(108, 'n');
  for (const char* bad : {"../up", "a/b", "a\\b", "c:x", "..", "", longName.c_str()}) {
    AI_EvalFunc_VURIVODE_StartMove_C(1);
    Feed(1, classmaker::syntheticMove(moveKind::pulseX, 6));
    AI_EvalFunc_VURIVODE_EndMoveAndSave_C(1, Name(bad), Name("dance"));
    EXPECT_EQ(s_nextPendingFileIndex, first + 2) << bad;
  }
  // After the 256th record nothing more is kept.
  s_nextPendingFileIndex = AI_VURIVODE_Cl_PendingFileCount;
  AI_EvalFunc_VURIVODE_StartMove_C(1);
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(1, Name("late"), Name("dance"));
  EXPECT_EQ(s_nextPendingFileIndex, AI_VURIVODE_Cl_PendingFileCount);
  s_nextPendingFileIndex = first + 1;
  EXPECT_TRUE(AI_VURIVODE_IsValidRecordingName(std::string(107, 'n').c_str()));
  EXPECT_FALSE(AI_VURIVODE_IsValidRecordingName(nullptr));
  // A slot that recognises, an invalid slot: nothing.
  LoadAndWait(2, "good.cls");
  AI_EvalFunc_VURIVODE_StartRecognition_C(0, 2);
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(0, Name("rec"), Name("dance"));
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(9, Name("rec"), Name("dance"));
  EXPECT_EQ(s_nextPendingFileIndex, first + 1);
  nand_testing::SetRoot("");
}

// A recording that does not fit a record is deleted and not kept, and the caller is told so: the host
// call answers false and the console says why, while the script function still gives no result.
// A classifier with a segmenter finds the move in the stream and may end it before the script ends the
// recognition: the move is recognised all the same, and its accuracy answers.
TEST_F(VuriVodeTest, AMoveTheSegmenterEndedIsRecognised) {
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(6, "segmenter.cls");
  const classmaker::samples still(40, lmAccState{0.0f, 0.0f, 1.0f});
  AI_EvalFunc_VURIVODE_StartRecognition_C(3, 6);
  Feed(3, still);
  Feed(3, classmaker::syntheticMove(moveKind::pulseX, 9000));
  Feed(3, still);
  EXPECT_GT(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(3, 1.0f), 0.0f);
  // Standing still finds nothing, whatever the slot found before.
  AI_EvalFunc_VURIVODE_StartRecognition_C(3, 6);
  Feed(3, still);
  EXPECT_EQ(AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(3, 1.0f), 0.0f);
}

// A kept recording reads back from the flash memory sample for sample; a missing, damaged or foreign
// file reads as nothing.
TEST_F(VuriVodeTest, AKeptRecordingReadsBackFromTheFlash) {
  UseFlash("flash_read");
  AI_EvalFunc_VURIVODE_Initialize_C();
  const classmaker::samples move = classmaker::syntheticMove(moveKind::twoLobeY, 12);
  AI_EvalFunc_VURIVODE_StartMove_C(2);
  Feed(2, move);
  ASSERT_TRUE(AI_VURIVODE_EndMoveAndSave(2, Name("again"), Name("dance")));
  std::vector<MATH_tdst_Vector_> back(move.size() + 10);
  ASSERT_EQ(AI_VURIVODE_ReadRecording(Name("again"), back.data(), static_cast<int32_t>(back.size())),
            static_cast<int32_t>(move.size()));
  for (size_t i = 0; i < move.size(); ++i) {
    EXPECT_EQ(back[i].x, move[i].x) << i;
    EXPECT_EQ(back[i].y, move[i].y) << i;
    EXPECT_EQ(back[i].z, move[i].z) << i;
  }
  // A smaller buffer takes the first samples only.
  EXPECT_EQ(AI_VURIVODE_ReadRecording(Name("again"), back.data(), 5), 5);
  std::ifstream kept(nand_testing::HostPath("again.raw"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
  std::ofstream(nand_testing::HostPath("damaged.raw"), std::ios::binary) << bytes;
  std::ifstream classifier(disc_ / "good.cls", std::ios::binary);
  std::ofstream(nand_testing::HostPath("foreign.raw"), std::ios::binary) << classifier.rdbuf();
  for (const char* bad : {"missing", "damaged", "foreign", "../again"})
    EXPECT_EQ(AI_VURIVODE_ReadRecording(Name(bad), back.data(), static_cast<int32_t>(back.size())), -1)
        << bad;
  nand_testing::SetRoot("");
}

// A tunable classifier is fitted to its player: a kept recording of its move becomes one of the class's
// own examples (at most as many as asked, the oldest going first, none with 0), a move of the other class
// is not taken, and the slack sets how tolerant the class is.
TEST_F(VuriVodeTest, APlayersOwnMoveFitsTheClassifierToThem) {
  UseFlash("flash_fit");
  AI_EvalFunc_VURIVODE_Initialize_C();
  LoadAndWait(7, "tunable.cls");
  LoadAndWait(8, "good.cls");
  auto* pair = dynamic_cast<lm::gaussianXMotionClassifierPair*>(AI_VURIVODE_GetClassifier(7));
  ASSERT_NE(pair, nullptr);
  lm::gaussianXMotionClassifier* judge = pair->member(0);
  ASSERT_NE(judge, nullptr);
  const uint32_t trained = judge->arrayCount();
  struct Take {
    const char* name;
    moveKind kind;
  };
  for (const Take t : {Take{"mine_a", moveKind::pulseX}, Take{"mine_b", moveKind::pulseX},
                       Take{"mine_c", moveKind::pulseX}, Take{"theirs", moveKind::twoLobeY}}) {
    AI_EvalFunc_VURIVODE_StartMove_C(1);
    Feed(1, classmaker::syntheticMove(t.kind, 5000 + static_cast<uint32_t>(t.name[5])));
    ASSERT_TRUE(AI_VURIVODE_EndMoveAndSave(1, Name(t.name), Name("fitting")));
  }
  // Judged whole, each recording is its own move.
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(7, Name("mine_a")), 0);
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(7, Name("theirs")), 1);
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(7, Name("missing")), -2);
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(40, Name("mine_a")), -2);

  auto userArrays = [&] { return judge->userArrays.size() > 0 ? judge->userArrays[0].size() : 0u; };
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("mine_a"), 0, 2), 1);
  EXPECT_EQ(judge->arrayCount(), trained + 1);
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("mine_b"), 0, 2), 1);
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("mine_c"), 0, 2), 1);
  // Two kept: the third took the first one's place, and the trained arrays are still first.
  EXPECT_EQ(judge->arrayCount(), trained + 2);
  EXPECT_EQ(userArrays(), 2u);
  EXPECT_EQ(judge->nonUserArrayCount, static_cast<int32_t>(trained));
  for (int32_t index : judge->userArrays[0]) {
    EXPECT_GE(index, static_cast<int32_t>(trained));
    EXPECT_EQ(judge->arrays[static_cast<uint32_t>(index)]->classLabel, 0);
  }
  // The other move is not taken as this one.
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("theirs"), 0, 2), 0);
  EXPECT_EQ(judge->arrayCount(), trained + 2);
  // The fitted classifier still knows both moves.
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(7, Name("mine_a")), 0);
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(7, Name("theirs")), 1);
  // Kept on the flash memory and read back under another id, the fitted classifier has the player's moves.
  ASSERT_TRUE(AI_VURIVODE_SaveClassifier(7, Name("fitted")));
  ASSERT_TRUE(AI_VURIVODE_LoadSavedClassifier(9, Name("fitted")));
  auto* back = dynamic_cast<lm::gaussianXMotionClassifierPair*>(AI_VURIVODE_GetClassifier(9));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->member(0)->arrayCount(), trained + 2);
  EXPECT_EQ(AI_VURIVODE_ClassifyRecording(9, Name("mine_b")), 0);
  // A missing or damaged file, or an empty id, keeps what the id held.
  std::ifstream kept(nand_testing::HostPath("fitted.cls"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
  std::ofstream(nand_testing::HostPath("spoilt.cls"), std::ios::binary) << bytes;
  EXPECT_FALSE(AI_VURIVODE_LoadSavedClassifier(9, Name("spoilt")));
  EXPECT_FALSE(AI_VURIVODE_LoadSavedClassifier(9, Name("absent")));
  EXPECT_FALSE(AI_VURIVODE_LoadSavedClassifier(9, Name("../fitted")));
  EXPECT_EQ(AI_VURIVODE_GetClassifier(9), back);
  EXPECT_FALSE(AI_VURIVODE_SaveClassifier(40, Name("nothing")));
  // Keeping none forgets the player's moves.
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("mine_a"), 0, 0), 1);
  EXPECT_EQ(judge->arrayCount(), trained);
  EXPECT_EQ(userArrays(), 0u);
  // Refused: a classifier that is not tunable, a missing recording, an empty id, one a slot judges with.
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(8, Name("mine_a"), 0, 2), 0);
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("missing"), 0, 2), -1);
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(40, Name("mine_a"), 0, 2), -1);
  AI_EvalFunc_VURIVODE_StartRecognition_C(2, 7);
  EXPECT_EQ(AI_VURIVODE_TuneToRecording(7, Name("mine_a"), 0, 2), -1);
  AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(2, 1.0f);
  EXPECT_EQ(judge->arrayCount(), trained);

  // The slack: 1 keeps the trained thresholds, more scales them up, one outside 0 to 2 changes nothing.
  EXPECT_FLOAT_EQ(AI_VURIVODE_SetSlack(7, 0, 1.0f), 1.0f);
  EXPECT_EQ(judge->scaledArrayValidScores[0], judge->arrayValidScores[0]);
  EXPECT_NEAR(AI_VURIVODE_SetSlack(7, 0, 1.5f), 1.5f, 1e-5f);
  EXPECT_NEAR(judge->scaledArrayValidScores[0], 3.5f * judge->arrayValidScores[0], 1e-5f);
  EXPECT_NEAR(AI_VURIVODE_SetSlack(7, 0, 2.5f), 1.5f, 1e-5f);
  EXPECT_NEAR(AI_VURIVODE_SetSlack(7, 0, -0.1f), 1.5f, 1e-5f);
  EXPECT_NEAR(AI_VURIVODE_SetSlack(7, 0, 0.2f), 0.2f, 1e-5f);
  EXPECT_NEAR(AI_VURIVODE_SetSlack(7, 0, 2.0f), 2.0f, 1e-5f);
  EXPECT_EQ(AI_VURIVODE_SetSlack(7, 5, 1.0f), -10.0f);
  EXPECT_EQ(AI_VURIVODE_SetSlack(40, 0, 1.0f), -1.0f);
  nand_testing::SetRoot("");
}

TEST_F(VuriVodeTest, ARecordingTooLongForItsRecordIsRefusedWithAWord) {
  UseFlash("flash_long");
  AI_EvalFunc_VURIVODE_Initialize_C();
  const int32_t first = s_nextPendingFileIndex;
  const size_t motions = lm::globalState->motions.size();
  // Four moves in one take: far more raw samples than 2,048 bytes hold.
  classmaker::samples take;
  for (uint32_t i = 0; i < 4; ++i) {
    const classmaker::samples move = classmaker::syntheticMove(moveKind::pulseX, 30 + i);
    take.insert(take.end(), move.begin(), move.end());
  }
  struct Case {
    const char* name;
    bool viaScript;
  };
  for (const Case c : {Case{"long_take", false}, Case{"long_script", true}}) {
    AI_EvalFunc_VURIVODE_StartMove_C(4);
    Feed(4, take);
    OSHostBeginReportCapture();
    if (c.viaScript)
      AI_EvalFunc_VURIVODE_EndMoveAndSave_C(4, Name(c.name), Name("dance"));
    else
      EXPECT_FALSE(AI_VURIVODE_EndMoveAndSave(4, Name(c.name), Name("dance")));
    const std::string said = OSHostEndReportCapture();
    EXPECT_NE(said.find(std::string("the recording '") + c.name + "' is not kept"), std::string::npos)
        << said;
    EXPECT_NE(said.find("more than the 2048 of a record"), std::string::npos) << said;
    EXPECT_EQ(s_nextPendingFileIndex, first) << c.name;
    EXPECT_EQ(lm::globalState->motions.size(), motions) << c.name;
    EXPECT_FALSE(fs::exists(nand_testing::HostPath((std::string(c.name) + ".raw").c_str()))) << c.name;
  }
  // One move of the same take fits, and the host call says it was kept.
  AI_EvalFunc_VURIVODE_StartMove_C(4);
  Feed(4, classmaker::syntheticMove(moveKind::pulseX, 30));
  EXPECT_TRUE(AI_VURIVODE_EndMoveAndSave(4, Name("short_take"), Name("dance")));
  EXPECT_EQ(s_nextPendingFileIndex, first + 1);
  // Refused names and a full table are said too.
  AI_EvalFunc_VURIVODE_StartMove_C(4);
  OSHostBeginReportCapture();
  EXPECT_FALSE(AI_VURIVODE_EndMoveAndSave(4, Name("../up"), Name("dance")));
  EXPECT_NE(OSHostEndReportCapture().find("is not kept"), std::string::npos);
  const int32_t saved = s_nextPendingFileIndex;
  s_nextPendingFileIndex = AI_VURIVODE_Cl_PendingFileCount;
  AI_EvalFunc_VURIVODE_StartMove_C(4);
  OSHostBeginReportCapture();
  EXPECT_FALSE(AI_VURIVODE_EndMoveAndSave(4, Name("late"), Name("dance")));
  EXPECT_NE(OSHostEndReportCapture().find("all 256 records are used"), std::string::npos);
  s_nextPendingFileIndex = saved;
  // A slot that does not record keeps nothing and says nothing.
  EXPECT_FALSE(AI_VURIVODE_EndMoveAndSave(4, Name("idle"), Name("dance")));
  nand_testing::SetRoot("");
}

}  // namespace

namespace {

// The development path end to end: moves recorded through the bridge and kept as motion sets are read
// back, trained into a classifier by the classifier maker, and that classifier judges new moves.
TEST_F(VuriVodeTest, RecordedMovesTrainAClassifierThatJudgesNewOnes) {
  AI_EvalFunc_VURIVODE_Initialize_C();
  struct Take {
    moveKind kind;
    int16_t classId;
  };
  std::vector<Take> takes;
  for (uint32_t i = 0; i < 6; ++i) {
    takes.push_back({moveKind::pulseX, 0});
    takes.push_back({moveKind::twoLobeY, 1});
    takes.push_back({moveKind::noise, -1});
  }
  std::vector<classmaker::example> examples;
  for (size_t i = 0; i < takes.size(); ++i) {
    const int32_t index = s_nextPendingFileIndex;
    ASSERT_LT(index, AI_VURIVODE_Cl_PendingFileCount);
    AI_EvalFunc_VURIVODE_StartMove_C(5);
    Feed(5, classmaker::syntheticMove(takes[i].kind, 400 + static_cast<uint32_t>(i)));
    const std::string name = "take_" + std::to_string(i);
    AI_EvalFunc_VURIVODE_EndMoveAndSave_C(5, Name(name.c_str()), Name("takes"));
    ASSERT_EQ(s_nextPendingFileIndex, index + 1);
    const PendingMotionFile& f = s_pendingFiles[index];
    lm::serial reader;
    reader.setObjectName("lmMotionSet");
    VeVeza::persistent* root = reader.unserialize(reinterpret_cast<const char*>(f.bytes), f.byteCount, 0);
    auto* set = dynamic_cast<lm::motionSet*>(root);
    ASSERT_NE(set, nullptr) << name;
    ASSERT_EQ(set->size(), 1u);
    classmaker::example e{{}, takes[i].classId};
    for (uint32_t k = 0; k < (*set)[0]->graw.size(); ++k) {
      const lm::motionElement& s = (*set)[0]->graw[k];
      e.raw.push_back({s.x, s.y, s.z});
    }
    // The recording holds every sample fed.
    EXPECT_EQ(e.raw.size(), classmaker::syntheticMove(takes[i].kind, 400 + static_cast<uint32_t>(i)).size());
    examples.push_back(std::move(e));
    VeVeza::heapDelete(root);
  }
  // The bridge's runtime is open: the maker trains in it.
  const std::vector<uint8_t> trained = classmaker::makeClassifierBuffer(examples, classmaker::options{});
  ASSERT_GT(trained.size(), 64u);
  Write("trained.cls", trained);
  LoadAndWait(9, "trained.cls");
  for (uint32_t seed : {7001u, 7004u, 7005u}) EXPECT_GT(Judge(2, 9, moveKind::pulseX, seed), 0.0f) << seed;
  EXPECT_EQ(Judge(2, 9, moveKind::twoLobeY, 7002), -1.0f);
  EXPECT_EQ(Judge(2, 9, moveKind::noise, 7003), 0.0f);
}

}  // namespace
