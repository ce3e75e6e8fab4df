/*
 * Exercises a classifier around its recognition step: the pool of states, the move mask, the
 * validation of ids, and above all storing a classifier with its alpha-beta segmenter and reading
 * it back. Serialized tests build a classifier with trained(), often damage it or patch the
 * revision in the buffer, and pass the bytes to readBack(), which returns null unless the result
 * is a sound classifier. The last tests look at the buffer's header and at the oldest revision
 * accepted. Objects recorded in made are freed after each test.
 */
#include "motion/core/motionClassifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/serial.h"
#include "tests/motion/core/coreTestSupport.h"

namespace lm {
namespace {

using coretest::bytes;
using coretest::testClassifier;

class ClassifierTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    for (VeVeza::persistent* p : made) VeVeza::heapDelete(p);
    VeVeza::consoleList<VeVeza::persistent*>().swap(made);
    coretest::CoreTest::TearDown();
  }
  testClassifier* classifier(std::initializer_list<const char*> names) {
    auto* c = VeVeza::heapNew<testClassifier>();
    c->setClasses(names);
    made.push_back(c);
    return c;
  }
  // A classifier of three classes carrying the alpha-beta segmenter of a trained classifier.
  testClassifier* trained() {
    testClassifier* c = classifier({"jab", "hook", "uppercut"});
    c->controllerType = 2;
    c->isTunable = true;
    c->md->name = "boxing";
    // The segmenter goes to the classifier below and is not recorded in made, which would free it
    // a second time.
    auto* seg = VeVeza::heapNew<alphaBetaSegmenter>();
    seg->makeBaseFeatures();
    seg->makeStartPredictor(0.4f);
    // The stop predictor is made only after this call, when the segmenter knows its classifier
    // and, through it, the three classes. The parameters come last, one set per class, because
    // they go into the nodes the predictor was built with.
    c->setBaseSegmenter(seg);
    seg->makeStopPredictor();
    VeVeza::consoleList<alphaBetaParams> params = {
        {0.3f, 3.0f, 9.0f}, {0.4f, 5.0f, 8.0f}, {0.5f, 6.0f, 7.0f}};
    seg->setParams(params);
    return c;
  }
  testClassifier* readBack(const bytes& data) {
    VeVeza::persistent* root = coretest::unserialize(data, "lmClassifier", kOldestClassifierRevision);
    // The root is recorded before it is checked, so one of the wrong type or an unsound one is
    // still freed. A null result can mean a failed read, another type or an unsound classifier.
    if (root != nullptr) made.push_back(root);
    auto* c = dynamic_cast<testClassifier*>(root);
    return c != nullptr && c->isSound() ? c : nullptr;
  }

  VeVeza::consoleList<VeVeza::persistent*> made;
};

TEST_F(ClassifierTest, StatesAreReusedLastFreedFirst) {
  testClassifier* c = classifier({"a"});
  motionClassificationState* s0 = c->allocateState();
  motionClassificationState* s1 = c->allocateState();
  motionClassificationState* s2 = c->allocateState();
  EXPECT_EQ(s0->id, 0);
  EXPECT_EQ(s1->id, 1);
  EXPECT_EQ(s2->id, 2);
  // Three states are out and two come back, leaving one in use. Taking s2 again makes two, and s1
  // and a new state make four.
  c->freeState(s1);
  c->freeState(s2);
  c->freeState(s2);  // twice: still handed out once
  EXPECT_EQ(c->allocateState(), s2);
  EXPECT_EQ(c->getAllocatedGCStatesCount(), 2);
  EXPECT_EQ(c->allocateState(), s1);
  // Both freed states are in use again, so this one has to be new.
  EXPECT_NE(c->allocateState(), s1);
  EXPECT_EQ(c->getAllocatedGCStatesCount(), 4);
  // States still in use when the classifier is deleted cause a warning, so they are returned
  // first. The loop walks the classifier's own list, so freeState() must not invalidate its
  // iterators.
  for (motionClassificationState* s : c->allocatedStates) c->freeState(s);
}

TEST_F(ClassifierTest, DeletingWithStatesInUseWarnsAndFreesThem) {
  // This classifier is not recorded in made because the test deletes it itself, with one state
  // still out.
  auto* c = VeVeza::heapNew<testClassifier>();
  c->allocateState();
  VeVeza::heapDelete(c);
  EXPECT_TRUE(warned("Allocated classifier state mismatch. Missing lmEndClassify calls?"));
}

TEST_F(ClassifierTest, MoveMask) {
  testClassifier* c = classifier({"a", "b", "c", "d"});
  c->maskMotionClass(2);
  // The mask holds one byte per class, where 1 leaves the class open and 0 masks it.
  EXPECT_EQ(std::vector<uint8_t>(c->getMoveMask().begin(), c->getMoveMask().end()),
            (std::vector<uint8_t>{1, 1, 0, 1}));
  EXPECT_TRUE(c->motionClassIsMasked(2));
  EXPECT_FALSE(c->motionClassIsMasked(1));
  c->maskMotionClass(7);
  EXPECT_EQ(c->getMoveMaskSize(), 4) << "an id outside the classes masks nothing";
  c->resetMoveMask();
  EXPECT_FALSE(c->motionClassIsMasked(2));
  // Three zeros would mask classes 0 to 2 if they were applied, but a mask whose size differs from
  // the class count of 4 has no effect.
  VeVeza::consoleList<uint8_t> three = {0, 0, 0};
  c->setMoveMask(three);
  for (int16_t id = 0; id < 4; ++id) EXPECT_FALSE(c->motionClassIsMasked(id)) << "a mask of another size";
}

TEST_F(ClassifierTest, IntermediateResultsWithABaseSegmenter) {
  testClassifier* c = classifier({"a"});
  EXPECT_FALSE(c->getDoIntermediate());
  c->setDoIntermediate(true);
  EXPECT_TRUE(c->getDoIntermediate());
  // The flag is switched off first, so the true answer below comes from the segmenter alone.
  c->setDoIntermediate(false);
  c->setBaseSegmenter(VeVeza::heapNew<alphaBetaSegmenter>());
  EXPECT_TRUE(c->getDoIntermediate());
  EXPECT_EQ(c->getBaseSegmenter()->getClassifier(), c);
}

TEST_F(ClassifierTest, ClassIdValidation) {
  testClassifier* c = classifier({"a", "b"});
  EXPECT_TRUE(c->validateClassID(1));
  // Id 2 equals the class count and is the first invalid one. Too large an id only warns, whereas
  // a negative one halts.
  EXPECT_FALSE(c->validateClassID(2));
  EXPECT_TRUE(warned("Class ID is invalid for this classifier."));
  EXPECT_EQ(motiontest::halts, 0);
  EXPECT_FALSE(c->validateClassID(-1));
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_NE(motiontest::printed.find("Class ID is not valid. (Must be a positive value)"), std::string::npos);
  EXPECT_STREQ(c->labelNames->getName(1), "b");
  EXPECT_EQ(c->labelNames->getName(2), nullptr);
  EXPECT_EQ(c->labelNames->getName(-1), nullptr);
}

TEST_F(ClassifierTest, BaseOperationsAnswerNeutrally) {
  auto* base = VeVeza::heapNew<motionClassifier>();
  made.push_back(base);
  // The state stands alone here, as the base class creates none and allocateState() therefore
  // returns null.
  motionClassificationState s;
  EXPECT_EQ(base->newState(), nullptr);
  EXPECT_EQ(base->allocateState(), nullptr);
  EXPECT_EQ(base->classify(s), 0);
  EXPECT_EQ(base->getClassScores(s), nullptr);
  EXPECT_EQ(base->getSlack(0), -1.0f);
  EXPECT_EQ(base->getProcessingLimit(), -1);
  EXPECT_TRUE(warned("Not valid in base class"));
  EXPECT_TRUE(warned("Not implemented"));
  EXPECT_EQ(base->controllerType, -1);
  EXPECT_EQ(base->getClassCount(), 0);
  // The neutral answers report through warnings, which leave the console empty.
  EXPECT_TRUE(motiontest::printed.empty());

  testClassifier* c = classifier({"a"});
  motion* m = VeVeza::heapNew<motion>(int16_t{0});
  made.push_back(m);
  m->gproc.push_back(lmAccState{1, 2, 3});
  EXPECT_EQ(c->classifyMotion(*m), 0);
  // classifyMotion() takes a state for the duration of the call, so a caller has none to return.
  EXPECT_EQ(c->getAllocatedGCStatesCount(), 0) << "the state goes back to the pool";
}

TEST_F(ClassifierTest, RoundTripWithItsSegmenter) {
  testClassifier* c = trained();
  const bytes data = coretest::serialize(c, "lmClassifier");
  testClassifier* back = readBack(data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getClassCount(), 3);
  EXPECT_STREQ(back->labelNames->getName(2), "uppercut");
  EXPECT_EQ(back->controllerType, 2);
  EXPECT_TRUE(back->getIsTunable());
  EXPECT_EQ(back->md->getName(), "boxing");
  auto* seg = dynamic_cast<alphaBetaSegmenter*>(back->getBaseSegmenter());
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->getClassifier(), back);
  EXPECT_EQ(seg->startMag->getVal(), 0.4f);
  EXPECT_EQ(seg->startMagSqHigh, kFeatureUnset) << "a stored segmenter's band is made by its copies";
  // Pointer comparisons show that lists and nodes with several readers came back as one object and
  // not as a copy for each reader.
  EXPECT_EQ(seg->relConf->classScores, seg->classScores) << "shared inputs come back shared";
  EXPECT_EQ(seg->stopPredictor->alphaBetas, seg->alphaBetas);
  EXPECT_EQ(seg->maxClassIndex->valList[1], (*seg->classScores)[1]);
  EXPECT_EQ((*seg->alphaBetas)[2]->invScoreInt, seg->invScoreInts[2]);
  VeVeza::consoleList<alphaBetaParams> params;
  seg->getParams(params);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[1].alpha, 0.4f);
  EXPECT_EQ(params[2].countThreshold, 7.0f);

  // The stored segmenter serves as the source of the copies that streams drive.
  auto* copy = static_cast<alphaBetaSegmenter*>(seg->makeCopy());
  // The copy is reset before its first update. One sample of length 2 is then enough to signal a
  // start with the start magnitude of 0.4.
  copy->reset();
  lmAccState swing{0, 0, 2.0f};
  motionClassificationState* st = back->allocateState();
  copy->update(&swing, st);
  EXPECT_EQ(copy->getState(), segmenter::signalStart);
  // The copy belongs to the test, while the state goes back to the classifier that handed it out.
  VeVeza::heapDelete(copy);
  back->freeState(st);
}

TEST_F(ClassifierTest, SegmenterGateAtTheEndOfTheBuffer) {
  // Without metadata (whose property map came later still) the segmenter is the last field.
  testClassifier* c0 = trained();
  // With the segmenter last in the buffer, a reader that skips it for an old revision misreads no
  // later field. The pointer is cleared so that the classifier does not free the metadata again.
  VeVeza::heapDelete(c0->md);
  c0->md = nullptr;
  bytes data = coretest::serialize(c0, "lmClassifier");
  struct Case {
    uint32_t revision;
    bool segmenter;
  };
  // One buffer is patched for each case. The segmenter is read from revision 38491 on; one below
  // that it is left out, while the fields before it, such as controllerType, still arrive.
  const Case cases[] = {{45639, true}, {38491, true}, {38490, false}, {38041, false}};
  for (const Case& c : cases) {
    coretest::patchRevision(data, c.revision);
    testClassifier* back = readBack(data);
    ASSERT_NE(back, nullptr) << c.revision;
    EXPECT_EQ(back->getBaseSegmenter() != nullptr, c.segmenter) << c.revision;
    EXPECT_EQ(back->controllerType, 2);
  }
  coretest::patchRevision(data, 36695);
  EXPECT_EQ(readBack(data), nullptr) << "older than the oldest accepted revision";
}

TEST_F(ClassifierTest, IncompleteOrForeignSegmenterGraphsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(alphaBetaSegmenter&)> damage;
  };
  const Case cases[] = {
      {"fewer alpha-beta nodes than classes", [](alphaBetaSegmenter& s) { s.alphaBetas->pop_back(); }},
      {"fewer progress leaves than classes", [](alphaBetaSegmenter& s) { s.moveProgress.pop_back(); }},
      {"a cycle", [](alphaBetaSegmenter& s) { s.relConf->undeterminedScore = s.stopPredictor; }},
      {"a node where a leaf is expected",
       [](alphaBetaSegmenter& s) {
         // The node is declared so that it has an owner, otherwise the buffer would be refused for
         // that reason. It replaces the leaf in both score lists, which keeps them in agreement
         // and leaves the kind of node as the only fault.
         auto* node = VeVeza::heapNew<greaterThan>(s.sn, s.sn);
         s.declareFeature(node, "odd");
         (*s.classScores)[0] = node;
         s.maxClassIndex->valList[0] = node;
       }},
      {"a null input", [](alphaBetaSegmenter& s) { (*s.alphaBetas)[1]->classScore = nullptr; }},
      {"a missing stop predictor", [](alphaBetaSegmenter& s) { s.stopPredictor = nullptr; }},
      {"a final class outside the classes", [](alphaBetaSegmenter& s) { s.finalClassification = 3; }},
      {"a relative confidence over another score list",
       [](alphaBetaSegmenter& s) { s.relConf->maxClassIndex = s.sn; }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh classifier. Serializing must still succeed, so that the refusal
    // comes from reading.
    testClassifier* good = trained();
    c.damage(*static_cast<alphaBetaSegmenter*>(good->getBaseSegmenter()));
    const bytes data = coretest::serialize(good, "lmClassifier");
    ASSERT_FALSE(data.empty()) << c.what;
    EXPECT_EQ(readBack(data), nullptr) << c.what;
  }
}

TEST_F(ClassifierTest, SegmenterHoldingObjectsItDoesNotOwnIsRefusedWithoutLeaks) {
  // A node the segmenter never declared, and a back reference to another classifier: the buffer's
  // objects are freed with the failed read.
  testClassifier* c = trained();
  auto* seg = static_cast<alphaBetaSegmenter*>(c->getBaseSegmenter());
  lmLeafFeature* stray = VeVeza::heapNew<lmLeafFeature>();
  // Nothing else owns the stray leaf, so the fixture frees it.
  made.push_back(stray);
  lmLeafFeature* declared = seg->mip;
  seg->mip = stray;
  EXPECT_EQ(readBack(coretest::serialize(c, "lmClassifier")), nullptr);
  // The declared leaf returns to its place before the next case, which must fail for the foreign
  // classifier alone. The successful read at the end shows that nothing else was wrong.
  seg->mip = declared;

  testClassifier* other = classifier({"x"});
  seg->declareClassifier(other);
  EXPECT_EQ(readBack(coretest::serialize(c, "lmClassifier")), nullptr);
  seg->declareClassifier(c);
  EXPECT_NE(readBack(coretest::serialize(c, "lmClassifier")), nullptr);
}

TEST_F(ClassifierTest, ClassifierWithoutNamesIsRefused) {
  testClassifier* c = classifier({"a"});
  VeVeza::heapDelete(c->labelNames);
  // The pointer is cleared after the delete, so that the classifier is written without names and
  // does not free them twice.
  c->labelNames = nullptr;
  EXPECT_EQ(readBack(coretest::serialize(c, "lmClassifier")), nullptr);
}

class SerialTest : public coretest::CoreTest {};

TEST_F(SerialTest, BuffersCarryTheReadableHeader) {
  auto* set = VeVeza::heapNew<nameMap>();
  set->names.emplace_back("x");
  const bytes data = coretest::serialize(set, "lmMotionSet");
  VeVeza::heapDelete(set);
  ASSERT_GE(data.size(), 512u);
  // Buffers are filled up to whole blocks of 512 bytes, so even this tiny object takes at least
  // one.
  EXPECT_EQ(data.size() % 512, 0u);
  const uint8_t head[] = {0x47, 0xB2, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00};
  EXPECT_EQ(0, std::memcmp(data.data() + 8, head, sizeof(head)));
  EXPECT_EQ(0, std::memcmp(data.data() + 8 + sizeof(head), "readableHeader", 14));
  // The three strings follow: the notice, an empty path, the version text.
  const std::string text(data.begin(), data.end());
  // The notice begins at 8 + 11 + 14 = 33: size and checksum, the bytes in head, then the type
  // name.
  const size_t notice = 8 + sizeof(head) + 14;
  const std::string copyright = splash::getCopyrightInfo();
  // A two-byte length precedes each string, low byte first. Only the low byte is compared here, so
  // the notice has to stay under 256 characters.
  EXPECT_EQ(data[notice], copyright.size());
  EXPECT_EQ(text.compare(notice + 2, copyright.size(), copyright), 0);
  const size_t path = notice + 2 + copyright.size();
  EXPECT_EQ(data[path], 0);
  EXPECT_EQ(data[path + 1], 0);
  EXPECT_NE(text.find("1.1.207-r45639", path + 2), std::string::npos);

  readableHeader h{VeVeza::string("p")};
  EXPECT_EQ(h.path, "p");
  EXPECT_EQ(h.copyrightInfo.back(), '\n');
}

TEST_F(SerialTest, ClassifierBuffersOlderThanTheOldestRevisionAreRefused) {
  // The root is a header and not a classifier, which shows that the refusal depends on the
  // revision in the buffer and not on the object stored.
  auto* root = VeVeza::heapNew<readableHeader>(VeVeza::string("x"));
  bytes data = coretest::serialize(root, "lmClassifier");
  VeVeza::heapDelete(root);
  struct Case {
    uint32_t revision;
    bool read;
  };
  // Revision 36696 is the oldest accepted, and the one before it is refused.
  const Case cases[] = {{36695, false}, {36696, true}, {45639, true}};
  for (const Case& c : cases) {
    coretest::patchRevision(data, c.revision);
    VeVeza::persistent* back = coretest::unserialize(data, "lmClassifier", kOldestClassifierRevision);
    EXPECT_EQ(back != nullptr, c.read) << c.revision;
    VeVeza::heapDelete(back);
  }
}

}  // namespace
}  // namespace lm
