// The flat interface and its registry, the accelerometer stream's filtering, recording and joint queue,
// motion sets and serial buffers, and the re-recording of stored motions.
#include "motion/classify/lm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "motion/classify/acc.h"
#include "motion/classify/gaussianClassifier.h"
#include "motion/core/serial.h"
#include "tests/motion/classify/classifyTestSupport.h"
#include "tests/motion/printCapture.h"

namespace {

using classifytest::RuntimeTest;

using motiontest::capturePrint;
using motiontest::printed;

// Fixture for driving the flat lm functions, after which the tests look directly at what those
// calls changed: the lists in lm::globalState, the static joint queue of lm::acc and the block and
// halt counters in classifytest. Its helpers supply a small classifier and two counts, one of
// matched samples and one of registry entries.
class LmTest : public RuntimeTest {
 protected:
  // A one-class classifier of one array: one array update a sample, so every queued sample is matched
  // in the update that queued it.
  lmClassifier oneArrayClassifier() {
    auto* c = VeVeza::heapNew<lm::valueGaussianClassifier>();
    c->labelNames->names.emplace_back("only");
    lm::motion m(static_cast<int16_t>(0));
    for (int i = 0; i < 4; ++i) m.gproc.push_back(lm::motionElement(lmAccState{0.0f, 0.0f, 1.0f}));
    // A single addArray call keeps the work at one array update a sample, so matched() rises in
    // the same lmUpdate in which the filter releases a sample.
    c->addArray(m, 0, 1.0f, 1.0f, -1, -1);
    // Declaring puts the classifier in globalState->classifiers, where lmDeleteClassifier and
    // lmClose reach it.
    lm::globalState->declareClassifier(c);
    return c;
  }
  static uint32_t matched(lmAcc a) {
    const auto* s = static_cast<const lm::gaussianXMotionClassificationState*>(a->getClassificationState());
    // Gives 0 both without a classification state and with one that has matched nothing yet, so a
    // 0 alone does not show that a classification is running.
    return s != nullptr ? s->elementCount : 0;
  }
  // Compares addresses and never reads through m, so it may be asked about a motion that has
  // already been freed.
  static uint32_t registered(const VeVeza::consoleList<lm::motion*>& list, const lm::motion* m) {
    uint32_t n = 0;
    for (const lm::motion* x : list) n += x == m ? 1 : 0;
    return n;
  }
};

// The sample that closes a run is not part of it but opens the next one. Of the 100 equal samples,
// 1 to 4 form the first run, released when the 5th arrives; 5 to 85 form the second, of 81,
// released by the 86th; 86 to 100 are still pending when the classification ends.
TEST_F(LmTest, FilterAveragesRunsBeforeTheClassifierAndEndingFlushesTheRest) {
  lmClassifier c = oneArrayClassifier();
  lmAcc a = lmNewAcc(0);
  lmBeginClassify(a, c);
  const lmAccState still{0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) lmUpdate(a, &still);
  EXPECT_EQ(matched(a), 0u);
  lmUpdate(a, &still);
  EXPECT_EQ(matched(a), 1u);
  for (int i = 5; i < 85; ++i) lmUpdate(a, &still);
  EXPECT_EQ(matched(a), 1u);
  lmUpdate(a, &still);  // the 86th sample ends a run of 81
  EXPECT_EQ(matched(a), 2u);
  for (int i = 86; i < 100; ++i) lmUpdate(a, &still);
  // The result 0 is the index of the classifier's only class.
  EXPECT_EQ(lmEndClassify(a), 0);
  // The last 15 samples are flushed at the end of the classification.
  EXPECT_EQ(static_cast<lm::gaussianXMotionClassifier*>(c)->lastElementCount, 3u);
  lmDeleteAcc(a);
}

TEST_F(LmTest, RecordingKeepsAtMostItsLimitAndSetsItsMarkers) {
  lmAcc a = lmNewAcc(3);
  lmMotion m = lmBeginRecording(a);
  EXPECT_EQ(m->controllerType, 3);
  const lmAccState s{0.1f, 0.2f, 1.0f};
  // Sends more samples than a recording holds; the surplus is dropped without ending the
  // recording, so lmEndRecording is still due.
  for (int i = 0; i < 3000; ++i) lmUpdate(a, &s);
  lmEndRecording(a);
  // An unchecked cast: it relies on lmBeginRecording handing out an embeddedMotion behind the
  // lmMotion pointer.
  auto* e = static_cast<lm::embeddedMotion*>(m);
  EXPECT_EQ(e->graw.size(), lmMaxUpdatesPerRecording);
  EXPECT_EQ(e->getRawMotionStart(), 0u);
  // The end marker is the index of the last kept sample, not one past it: 2500 samples are kept,
  // so it is 2499.
  EXPECT_EQ(e->getRawMotionEnd(), 2499u);
  // Each processed sample has one entry in proc2RawMap, so the two lists must grow and shrink
  // together.
  EXPECT_EQ(e->gproc.size(), e->proc2RawMap.size());

  // Three samples are too few to yield a processed one, yet the raw samples stay and the markers
  // still span them, 0 to 2.
  lmMotion shortOne = lmBeginRecording(a);
  for (int i = 0; i < 3; ++i) lmUpdate(a, &s);
  lmEndRecording(a);
  auto* e2 = static_cast<lm::embeddedMotion*>(shortOne);
  EXPECT_TRUE(e2->gproc.empty());
  EXPECT_EQ(e2->getRawMotionStart(), 0u);
  EXPECT_EQ(e2->getRawMotionEnd(), 2u);
  lmDeleteMotion(m);
  lmDeleteMotion(shortOne);
  lmDeleteAcc(a);
}

TEST_F(LmTest, RegistryRefusesToDeleteObjectsInUse) {
  lmAcc a = lmNewAcc(0);
  lmMotion m = lmBeginRecording(a);
  // A refused deletion is dropped, not postponed: the stream is still registered after the
  // recording ends and goes on to classify below.
  lmDeleteAcc(a);
  EXPECT_EQ(lm::globalState->accs.size(), 1u);
  lmEndRecording(a);

  lmClassifier c = oneArrayClassifier();
  lmBeginClassify(a, c);
  lmDeleteAcc(a);
  EXPECT_EQ(lm::globalState->accs.size(), 1u);
  // The running classification holds the classifier as well as the stream, so neither can go
  // before lmEndClassify.
  lmDeleteClassifier(c);
  EXPECT_EQ(lm::globalState->classifiers.size(), 1u);
  lmEndClassify(a);
  lmDeleteClassifier(c);
  EXPECT_TRUE(lm::globalState->classifiers.empty());
  lmDeleteAcc(a);
  EXPECT_TRUE(lm::globalState->accs.empty());
  // Objects not in the registry are left alone.
  lmDeleteMotion(m);
  // The motion is already gone here, so the call has to be settled by the registry lookup alone,
  // without touching what m points to.
  lmDeleteMotion(m);
  EXPECT_TRUE(lm::globalState->motions.empty());
}

TEST_F(LmTest, ForeignShortOrDamagedBuffersGiveNoClassifier) {
  // A set with motions: refusing it as a classifier frees the set and every motion it read.
  lmAcc a = lmNewAcc(0);
  lmMotionSet set = lmNewSet("moves");
  for (int k = 0; k < 2; ++k) {
    lmMotion m = lmBeginRecording(a);
    for (int i = 0; i < 12; ++i) {
      const lmAccState sample{static_cast<float>(i), 0.0f, 1.0f};
      lmUpdate(a, &sample);
    }
    lmEndRecording(a);
    lmAddToSet(set, m);
  }
  // Recorded motions do not belong to their stream; they remain valid in the set after it is
  // deleted.
  lmDeleteAcc(a);
  char* bytes = nullptr;
  int size = 0;
  lmSerial s = lmSerializeSet(set, &bytes, &size);
  ASSERT_GT(size, 8);
  EXPECT_EQ(lmUnserializeClassifier(bytes, size), nullptr);  // the first read registers the types
  // Counted after one complete read, because blocks kept by the type registration would otherwise
  // look like motions left behind.
  const int64_t live = classifytest::liveBlocks;
  EXPECT_EQ(lmUnserializeClassifier(bytes, size), nullptr);
  EXPECT_EQ(classifytest::liveBlocks, live) << "the refused set's motions were left behind";
  // The checksum occupies bytes 4 to 7, so a buffer of 7 bytes ends inside it.
  EXPECT_EQ(lmUnserializeClassifier(bytes, 7), nullptr);
  std::vector<char> damaged(bytes, bytes + size);
  // The changed byte lies either in the data from byte 8 on, which the checksum covers, or in the
  // checksum itself; the two disagree in both cases.
  damaged[static_cast<size_t>(size) / 2] ^= 0x5a;
  EXPECT_EQ(lmUnserializeClassifier(damaged.data(), size), nullptr);
  EXPECT_TRUE(lm::globalState->classifiers.empty());
  lmDeleteSerial(s);
  lmDeleteSetAndMotions(set);
}

TEST_F(LmTest, OpeningTwiceHaltsAndClosingFreesLiveObjects) {
  lmOpenMemoryCallback(&classifytest::countingAllocate, &classifytest::countingFree);
  EXPECT_EQ(classifytest::halts, 1);
  // Takes the expected halt back out of the shared counter.
  classifytest::halts = 0;
  lmNewAcc(0);
  lmNewAcc(1);
  lmClassifier c = oneArrayClassifier();
  // One stream is left classifying and the other recording, the two states in which lmDeleteAcc
  // refuses. lmClose must free them all the same, along with the unfinished motion.
  lmBeginClassify(lm::globalState->accs[0], c);
  lmBeginRecording(lm::globalState->accs[1]);
  lmClose();
  EXPECT_EQ(classifytest::liveBlocks, baseline);
  EXPECT_EQ(lm::globalState, nullptr);
  // Opening again prints the banner again and the runtime works.
  printed.clear();
  // The capturing printer is installed just for the call that prints the banner, and the silent
  // one returns right after it.
  VeVeza::ikPrintF = &capturePrint;
  lmOpenMemoryCallback(&classifytest::countingAllocate, &classifytest::countingFree);
  VeVeza::ikPrintF = &classifytest::silentPrint;
  EXPECT_NE(printed.find("libLM"), std::string::npos);
  EXPECT_NE(printed.find("1.1.207-r45639"), std::string::npos);
  lmAcc a = lmNewAcc(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(lm::acc::getJointQueue(), nullptr);
}

// The motions hold no samples, since only ownership matters here. One motion sits in two sets, the
// other sits twice in the same set.
TEST_F(LmTest, SetsShareMotionsAndFreeEachOnce) {
  lmAcc a = lmNewAcc(0);
  lmMotion shared = lmBeginRecording(a);
  lmEndRecording(a);
  lmMotion twice = lmBeginRecording(a);
  lmEndRecording(a);
  lmDeleteAcc(a);
  lmMotionSet first = lmNewSet("first");
  lmMotionSet second = lmNewSet("second");
  lmAddToSet(first, shared);
  lmAddToSet(second, shared);
  lmAddToSet(first, twice);
  lmAddToSet(first, twice);
  EXPECT_EQ(first->controllerType, 0);
  // Frees a motion only if no other set holds it: shared stays because second has it, while twice
  // is freed once despite its two entries. Deleting second then releases shared.
  lmDeleteSetAndMotions(first);
  EXPECT_EQ(registered(lm::globalState->motions, shared), 1u);
  EXPECT_EQ(registered(lm::globalState->motions, twice), 0u);
  lmDeleteSetAndMotions(second);
  EXPECT_TRUE(lm::globalState->motions.empty());
  EXPECT_TRUE(lm::globalState->sets.empty());
}

TEST_F(LmTest, SerializedSetCarriesTheHeaderAndItsMotion) {
  lmAcc a = lmNewAcc(0);
  lmMotion m = lmBeginRecording(a);
  for (int i = 0; i < 40; ++i) {
    const lmAccState s{static_cast<float>(i % 7), 0.0f, 1.0f};
    lmUpdate(a, &s);
  }
  lmEndRecording(a);
  lmDeleteAcc(a);
  lmMotionSet set = lmNewSet("dance");
  lmAddToSet(set, m);
  char* bytes = nullptr;
  int size = 0;
  lmSerial s = lmSerializeSet(set, &bytes, &size);
  lm::serial reader;
  reader.setObjectName("lmMotionSet");
  VeVeza::persistent* root = reader.unserialize(bytes, size, 0);
  // The cast gives null both for a failed read and for an object of another type, so the one
  // assertion below covers both.
  auto* back = dynamic_cast<lm::motionSet*>(root);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->getName(), "dance");
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0]->graw.size(), 40u);
  VeVeza::heapDelete(root);  // and the motion it read with it
  lmDeleteSerial(s);
  lmDeleteSetAndMotions(set);
}

// Each sample's x equals its index, so the first x left shows where the cut was made. Markers 5
// and 9 are inclusive and leave five samples, after which they are rebased to 0 and 4.
TEST_F(LmTest, UnembedKeepsOnlyTheMoveAsAFreshStreamRecordsIt) {
  lm::embeddedMotion m("cut", 0);
  for (int i = 0; i < 20; ++i)
    m.graw.push_back(lm::motionElement(lmAccState{static_cast<float>(i), 0.0f, 1.0f}));
  m.setRawMotionStart(5);
  m.setRawMotionEnd(9);
  m.backgroundMotions.push_back(lm::embeddedMotion::motionBounds(0, 3));
  m.unembed();
  ASSERT_EQ(m.graw.size(), 5u);
  EXPECT_FLOAT_EQ(m.graw[0].x, 5.0f);
  EXPECT_EQ(m.getRawMotionStart(), 0u);
  EXPECT_EQ(m.getRawMotionEnd(), 4u);
  EXPECT_TRUE(m.backgroundMotions.empty());
  // The re-recording may leave neither a stream nor a motion behind in the registry.
  EXPECT_TRUE(lm::globalState->accs.empty());
  EXPECT_TRUE(lm::globalState->motions.empty());
}

TEST_F(LmTest, MotionsFromOlderDataAreReSampledThroughAStream) {
  // A motion whose processed samples are not what a stream derives from its raw samples.
  lm::motion original("old", 0);
  for (int i = 0; i < 30; ++i)
    original.graw.push_back(lm::motionElement(lmAccState{static_cast<float>(i % 5) * 2.0f, 0.0f, 1.0f}));
  original.gproc.push_back(lm::motionElement(lmAccState{9.0f, 9.0f, 9.0f}));
  lm::serial writer;
  writer.setObjectName("lmMotion");
  const int32_t n = writer.serialize(&original);
  ASSERT_GT(n, 0);
  std::vector<char> bytes(writer.getBuffer(), writer.getBuffer() + n);

  // What a live recording of the same raw samples gives.
  lmAcc a = lmNewAcc(0);
  lmMotion live = lmBeginRecording(a);
  for (const lm::motionElement& e : original.graw) lmUpdate(a, &e.sample());
  lmEndRecording(a);
  lmDeleteAcc(a);

  // Two neighbouring revisions pin the boundary: data marked 38000 is sampled anew, while data
  // marked 38001 keeps its stored processed samples.
  for (uint32_t revision : {38000u, 38001u}) {
    std::vector<char> data = bytes;
    std::memcpy(data.data() + 8, &revision, 4);
    // The checksum covers everything from byte 8, including the revision just written there, so it
    // has to be computed after that change and stored last.
    const uint32_t sum = VeVeza::ikChecksum(data.data() + 8, static_cast<uint32_t>(n - 8));
    std::memcpy(data.data() + 4, &sum, 4);
    lm::serial reader;
    reader.setObjectName("lmMotion");
    auto* back = dynamic_cast<lm::motion*>(reader.unserialize(data.data(), n, 0));
    ASSERT_NE(back, nullptr) << revision;
    if (revision == 38000u) {
      ASSERT_EQ(back->gproc.size(), live->gproc.size());
      for (size_t i = 0; i < live->gproc.size(); ++i) EXPECT_FLOAT_EQ(back->gproc[i].x, live->gproc[i].x);
      EXPECT_EQ(back->proc2RawMap.size(), live->proc2RawMap.size());
    } else {
      // The single stored sample of 9 survives, though no raw sample has that value.
      ASSERT_EQ(back->gproc.size(), 1u);
      EXPECT_FLOAT_EQ(back->gproc[0].x, 9.0f);
    }
    VeVeza::heapDelete(back);
  }
  lmDeleteMotion(live);
}

TEST_F(LmTest, TwoStreamsShareTheQueueAndEndingOneForcesBoth) {
  // Forty arrays: nine array updates per update, less than the work the samples bring.
  auto* c = VeVeza::heapNew<lm::valueGaussianClassifier>();
  c->labelNames->names.emplace_back("only");
  lm::motion m(static_cast<int16_t>(0));
  for (int i = 0; i < 4; ++i) m.gproc.push_back(lm::motionElement(lmAccState{0.0f, 0.0f, 1.0f}));
  // One sample now needs 40 array updates. At 9 per lmUpdate that takes at least five calls, so
  // the queue grows faster than it is worked off.
  for (int j = 0; j < 40; ++j) c->addArray(m, 0, 1000.0f, 1.0f, -1, -1);
  lm::globalState->declareClassifier(c);
  lmAcc a = lmNewAcc(0);
  lmAcc b = lmNewAcc(0);
  lmBeginClassify(a, c);
  lmBeginClassify(b, c);
  EXPECT_EQ(a->getProcessingLimit(), 9);
  for (int i = 0; i < 60; ++i) {
    // x alternates between 0 and 9, so neighbouring samples always differ and the filter cannot
    // gather them into long runs.
    const lmAccState s{static_cast<float>(i % 2) * 9.0f, 0.0f, 1.0f};
    lmUpdate(a, &s);
    lmUpdate(b, &s);
  }
  EXPECT_GT(matched(a), 0u);
  EXPECT_GT(matched(b), 0u);
  EXPECT_FALSE(lm::acc::getJointQueue()->empty());
  const uint32_t bBefore = matched(b);
  // Ending a works through the joint queue until none of its samples remain, which also advances
  // b's samples queued among them. Samples of b may still be waiting afterwards.
  lmEndClassify(a);
  EXPECT_GT(matched(b), bBefore);
  for (const lm::updateQueueElement& e : *lm::acc::getJointQueue()) EXPECT_NE(e.owner, a);
  lmEndClassify(b);
  EXPECT_TRUE(lm::acc::getJointQueue()->empty());
  lmDeleteAcc(a);
  lmDeleteAcc(b);
  // Without a classification the stream answers -1 and no accuracy.
  lmAcc idle = lmNewAcc(0);
  // The class answer and the accuracy have separate fallbacks: lmUndeterminedClass for the first,
  // 0 for the second.
  EXPECT_EQ(lmEndClassify(idle), lmUndeterminedClass);
  EXPECT_FLOAT_EQ(lmGetMotionAccuracy(idle, 0, 1.0f), 0.0f);
  lmDeleteAcc(idle);
}

}  // namespace
