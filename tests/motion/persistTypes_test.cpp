// Tests of the persistable containers: lists, pairs, maps, property bags, matrices and the
// animation-tree types.
#include <cstring>

#include "motion/blockFormat.h"
#include "motion/dataStream.h"
#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistList.h"
#include "motion/persistMap.h"
#include "motion/persistables.h"
#include "motion/serializer.h"
#include "tests/motion/motionTestSupport.h"
#include "tests/motion/testTypes.h"

namespace {

using motiontest::bytes;
using motiontest::MotionTest;
using motiontest::readFields;
using motiontest::writeFields;
using namespace VeVeza;

// Each test gets a fresh type registry. The registry goes away with the library heap, so the types
// have to be registered after the base SetUp has opened it.
class PersistTypesTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    motiontest::registerTestTypes();
    usingBasePersistables();
  }
  // Gives the value's raw binary form. The field name "x" leaves no trace in the bytes, which is
  // why the tests can compare them with hand-built ones.
  template <class T>
  bytes writeOne(T& value) {
    return writeFields([&](archive& ar) { ar.persist("x", value); });
  }
  // Returns false when the archive failed, but the value keeps whatever state the failed read
  // left, which several tests inspect. Objects created by the read go through the archive's
  // cleanup before this returns, unless they were claimed inside the callback.
  template <class T>
  bool readOne(const bytes& b, T& value) {
    return readFields(b, [&](archive& ar) { ar.persist("x", value); });
  }
};

// Names are built from the element names: int becomes int32, a pointer becomes ptr<...>, and the
// two types of a pair or map are joined by a colon. Written data can only be matched to types
// while these strings stay the same.
TEST_F(PersistTypesTest, ListTypeNamesNest) {
  EXPECT_STREQ(consolePersistList<int>::getTypeNameStatic(), "consolePersistList<int32>");
  EXPECT_STREQ(consolePersistList<consolePersistList<int>>().getTypeName(),
               "consolePersistList<consolePersistList<int32>>");
  EXPECT_STREQ(consolePersistList<motiontest::testNode*>::getTypeNameStatic(),
               "consolePersistList<ptr<testNode>>");
  EXPECT_STREQ(lm::lmAnimTree::pairList::getTypeNameStatic(), "consolePersistList<persistPair<int32:float>>");
  EXPECT_STREQ((consolePersistList<lm::lmAnimTree::pairListList>::getTypeNameStatic()),
               "consolePersistList<consolePersistList<consolePersistList<persistPair<int32:float>>>>");
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // template arguments.
  EXPECT_STREQ((consolePersistMap<string, int>::getTypeNameStatic()), "consolePersistMap<string:int32>");
  EXPECT_STREQ(matrixDynamic<float>::getTypeNameStatic(), "matrixDynamic<float>");
  EXPECT_STREQ(matrixDynamic<int>::getTypeNameStatic(), "matrixDynamic<int32>");
  // Compares addresses, not text: a second call must return the very same string.
  const char* first = consolePersistList<float>::getTypeNameStatic();
  EXPECT_EQ(consolePersistList<float>::getTypeNameStatic(), first);  // built once
}

// A list is a 4-byte little-endian count followed by its elements. Reading replaces the old
// content, so a list of five shrinks to the stored three, and a stored count of 0 empties the
// list.
TEST_F(PersistTypesTest, ListReadTakesTheStoredSize) {
  consolePersistList<int> three;
  three.assign({7, 8, 9});
  const bytes written = writeOne(three);
  EXPECT_EQ(written, (bytes{3, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
  consolePersistList<int> five;
  five.assign({1, 2, 3, 4, 5});
  EXPECT_TRUE(readOne(written, five));
  EXPECT_EQ(std::vector<int>(five.begin(), five.end()), (std::vector<int>{7, 8, 9}));
  consolePersistList<int> empty;
  const bytes none = writeOne(empty);
  EXPECT_EQ(none, (bytes{0, 0, 0, 0}));
  EXPECT_TRUE(readOne(none, three));
  EXPECT_TRUE(three.empty());
}

TEST_F(PersistTypesTest, StringListKeepsEmptyEntries) {
  consolePersistList<string> names;
  names.assign({"walk", "", "spin"});
  consolePersistList<string> back;
  EXPECT_TRUE(readOne(writeOne(names), back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], "walk");
  EXPECT_EQ(back[1], "");
  EXPECT_EQ(back[2], "spin");
}

// One 4-byte element follows each count. A count of 5 looks harmless, but it needs 20 bytes and
// only 4 are there. After the failure the list must be empty, with neither its old {4, 4} nor the
// one element that could be read.
TEST_F(PersistTypesTest, ImpossibleListSizesFailTheRead) {
  for (int32_t size : {-1, 5, 0x7FFFFFFF}) {
    bytes b;
    motiontest::putInt32(b, size);
    motiontest::putInt32(b, 1);
    consolePersistList<int> list;
    list.assign({4, 4});
    EXPECT_FALSE(readOne(b, list)) << size;
    EXPECT_TRUE(list.empty()) << size;
  }
}

// An object listed twice is restored as one object, so entries 0 and 2 are the same pointer and
// must be deleted once. Its derived type survives although the list holds base pointers.
TEST_F(PersistTypesTest, PointerListSharesObjectsAndKeepsNulls) {
  auto* shared = heapNew<motiontest::testDerived>();
  shared->value = 4;
  consolePersistList<motiontest::testNode*> list;
  list.assign({shared, nullptr, shared});
  consolePersistList<motiontest::testNode*> back;
  // The claim has to happen inside the callback, because readFields runs the archive's object
  // cleanup right after it and the list would be left with pointers it cannot use.
  EXPECT_TRUE(readFields(writeOne(list), [&](archive& ar) {
    ar.persist("x", back);
    EXPECT_TRUE(!back.empty() && ar.claimOwnership(back[0])) << "the test frees it";
  }));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], back[2]);
  EXPECT_EQ(back[1], nullptr);
  ASSERT_NE(dynamic_cast<motiontest::testDerived*>(back[0]), nullptr);
  EXPECT_EQ(back[0]->value, 4);
  heapDelete(back[0]);
  heapDelete(shared);
}

// A list that deletes its elements cannot hold one object twice, or it would delete it twice. The
// read fails at the second entry and leaves it null, while the first stays owned by the list.
TEST_F(PersistTypesTest, OwningPointerListRefusesSharedEntries) {
  auto* node = heapNew<motiontest::testNode>();
  consolePersistList<motiontest::testNode*> list;
  list.assign({node, node});
  const bytes b = writeOne(list);
  // Deleted before the read, so that liveNodes counts only the object the read creates.
  heapDelete(node);
  consolePersistList<motiontest::testNode*> owning;
  owning.setOwnsElements(true);
  EXPECT_FALSE(readOne(b, owning));
  EXPECT_EQ(owning[1], nullptr);
  EXPECT_EQ(motiontest::liveNodes, 1);  // the first entry, which the list deletes
}

// The layout is the key count, all keys, the value count, then all values. The keys are sorted, so
// "a" comes first although "b" was inserted first. The old entry "zz" must be gone after the read.
TEST_F(PersistTypesTest, MapIsWrittenInKeyOrderAndReplacesOnRead) {
  consolePersistMap<string, int> map;
  map.map["b"] = 2;
  map.map["a"] = 1;
  bytes expected;
  motiontest::putInt32(expected, 2);
  motiontest::putString(expected, "a");
  motiontest::putString(expected, "b");
  motiontest::putInt32(expected, 2);
  motiontest::putInt32(expected, 1);
  motiontest::putInt32(expected, 2);
  const bytes written = writeOne(map);
  EXPECT_EQ(written, expected);
  consolePersistMap<string, int> back;
  back.map["zz"] = 9;
  EXPECT_TRUE(readOne(written, back));
  EXPECT_EQ(back.map, map.map);
}

// The stored counts are two keys and one value. No pair may be kept, not even "a" with its value
// 1, so the map ends up empty.
TEST_F(PersistTypesTest, MapWithFewerValuesThanKeysIsRefused) {
  bytes b;
  motiontest::putInt32(b, 2);
  motiontest::putString(b, "a");
  motiontest::putString(b, "b");
  motiontest::putInt32(b, 1);
  motiontest::putInt32(b, 1);
  consolePersistMap<string, int> back;
  EXPECT_FALSE(readOne(b, back));
  EXPECT_TRUE(back.map.empty());
}

TEST_F(PersistTypesTest, PropertyBagAndPairPersistTheirFieldsInOrder) {
  propertyMap empty;
  // Each of the two maps writes a key count and a value count, so an empty bag is four zero counts
  // of 4 bytes.
  EXPECT_EQ(writeOne(empty), bytes(16, 0));
  propertyMap bag;
  bag.intProperties.map["count"] = 3;
  bag.stringProperties.map["who"] = "dancer";
  propertyMap back;
  EXPECT_TRUE(readOne(writeOne(bag), back));
  EXPECT_EQ(back.intProperties.map, bag.intProperties.map);
  EXPECT_EQ(back.stringProperties.map, bag.stringProperties.map);
  persistPair<int, float> pair;
  EXPECT_EQ(writeOne(pair), bytes(8, 0));
  EXPECT_STREQ(propertyMap().getTypeName(), "propertyMap");
}

// A reshape that keeps the number of elements, 3x2 to 2x3, keeps the storage and its order. Only
// the row and column of an element change: index 3 was (1, 1) with two columns and is (1, 0) with
// three.
TEST_F(PersistTypesTest, MatrixReshapeKeepsStorageAndResizeReplacesIt) {
  matrixDynamic<float> m;
  EXPECT_EQ(m.data, nullptr);
  m.set(1.0f);  // nothing to write
  m.setRowColCount(3, 2);
  for (int i = 0; i < 6; ++i) m.data[i] = static_cast<float>(i);
  float* storage = m.data;
  m.setRowColCount(2, 3);
  EXPECT_EQ(m.data, storage);
  EXPECT_EQ(m.data[1 * m.cols + 0], 3.0f);  // former element (1, 1)
  // A zero in either dimension drops the storage but keeps the other dimension as given.
  m.setRowColCount(0, 5);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.cols, 5);
  m.setRowColCount(5, 0);
  EXPECT_EQ(m.rows, 5);
  EXPECT_EQ(m.data, nullptr);
  m.setRowColCount(4, 2);
  ASSERT_NE(m.data, nullptr);
  m.set(0.5f);
  // Index 7 is the last of the 4 * 2 elements, so this checks that set() fills to the end.
  EXPECT_EQ(m.data[7], 0.5f);
}

// The form is two 4-byte dimensions and six 4-byte floats, 32 bytes in all. The target starts as
// 1x6, also six elements, so the read must reuse its storage and only change the shape.
TEST_F(PersistTypesTest, MatrixRoundTripsItsShapeAndValues) {
  matrixDynamic<float> m;
  m.setRowColCount(2, 3);
  for (int i = 0; i < 6; ++i) m.data[i] = static_cast<float>(i) + 0.25f;
  const bytes written = writeOne(m);
  EXPECT_EQ(written.size(), 8u + 24u);
  matrixDynamic<float> back;
  back.setRowColCount(1, 6);
  float* storage = back.data;
  EXPECT_TRUE(readOne(written, back));
  EXPECT_EQ(back.data, storage);
  EXPECT_EQ(back.rows, 2);
  EXPECT_EQ(back.cols, 3);
  EXPECT_EQ(std::memcmp(back.data, m.data, 24), 0);
  matrixDynamic<int> empty;
  EXPECT_EQ(writeOne(empty), bytes(8, 0));
}

// Notes each wrap setting and returns the one before it, as the caller needs for restoring it. The
// starting value 7 matches no column count in the test, so a 7 among the calls can only be a
// restore.
class wrapRecorder : public consoleBinaryGenerator {
 public:
  int32_t setArrayWrap(int32_t perRow) override {
    calls.push_back(perRow);
    const int32_t previous = current;
    current = perRow;
    return previous;
  }
  std::vector<int32_t> calls;
  int32_t current = 7;
};

// Three columns give the calls 3 and 7: the wrap is set for the matrix and then put back. One
// column gives no call at all, while zero columns still sets and restores.
TEST_F(PersistTypesTest, MatrixSetsTheArrayWrapOnlyForOtherThanOneColumn) {
  struct Case {
    int32_t cols;
    std::vector<int32_t> calls;
  };
  const Case cases[] = {{1, {}}, {3, {3, 7}}, {0, {0, 7}}};
  for (const Case& c : cases) {
    // The bytes do not matter here, so a channel that only counts them is enough.
    aptr<serialIPC> channel(heapNew<consolePersistSizeFinderSerialIPC>(true));
    archive ar;
    auto* recorder = heapNew<wrapRecorder>();
    auto* stream = heapNew<outputDataStream>();
    stream->setIPC(channel);
    recorder->setDataStream(stream);
    // Neither the recorder nor its stream is deleted in this test, so the archive has to free both
    // for the fixture's leak check to pass.
    ar.adoptFormatter(recorder);
    matrixDynamic<int> m;
    m.setRowColCount(2, c.cols);
    ar.persist("m", m);
    EXPECT_EQ(recorder->calls, c.calls) << c.cols;
    ar.close();
  }
}

// Covers a negative value in each dimension, a product of 2^32 that wraps to 0 in 32 bits, and
// 100x100, which is a valid shape but needs 40000 bytes where 4 are left. The matrix must end
// without storage and with a zero dimension.
TEST_F(PersistTypesTest, ImpossibleMatrixShapesFailTheRead) {
  const int32_t shapes[][2] = {{-1, 2}, {2, -1}, {0x10000, 0x10000}, {100, 100}};
  for (const auto& shape : shapes) {
    bytes b;
    motiontest::putInt32(b, shape[0]);
    motiontest::putInt32(b, shape[1]);
    motiontest::putInt32(b, 0);
    matrixDynamic<int> m;
    EXPECT_FALSE(readOne(b, m));
    EXPECT_EQ(m.rows * m.cols, 0);
    EXPECT_EQ(m.data, nullptr);
  }
}

// Pins the byte layout of default objects, so a changed default or field order shows up here.
TEST_F(PersistTypesTest, NewTreeAndNodePersistTheirDefaults) {
  lm::lmAnimTree tree;
  bytes expected(8, 0);  // "tree" and "timeLine" sizes
  // These are the bits of 1.0f, the only default of the tree that is not zero.
  motiontest::putInt32(expected, 0x3F800000);
  expected.resize(20, 0);  // "classNames" and "confThresholds" sizes
  EXPECT_EQ(writeOne(tree), expected);
  lm::lmAnimGraphNode node;
  // Two empty list counts, an index of -1 as four 0xFF bytes, and a false flag in one byte: 13
  // bytes.
  EXPECT_EQ(writeOne(node), (bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

// The rows hold two, zero and one list, and some of those lists are empty, so empty entries are
// tested at each level of nesting. A reader that skipped them would shift what follows.
TEST_F(PersistTypesTest, RaggedTreeRoundTripsThroughASerialBuffer) {
  auto* tree = heapNew<lm::lmAnimTree>();
  tree->tree.resize(3);
  tree->tree[0].resize(2);
  tree->tree[0][0].push_back(persistPair<int, float>(1, 0.5f));
  tree->tree[0][1].push_back(persistPair<int, float>(2, 1.5f));
  tree->tree[0][1].push_back(persistPair<int, float>(3, 2.5f));
  tree->tree[2].resize(1);
  tree->timeLine.assign({0.0f, 1.0f});
  tree->classNames.assign({"left", "right", ""});
  tree->confThresholds.resize(2);
  for (auto& row : tree->confThresholds) row.assign({0.1f, 0.2f, 0.3f});
  tree->classificationAccuracy = 0.75f;

  bufferWithChecksumSerializer serial;
  const int32_t n = serial.serialize(tree);
  ASSERT_GT(n, 0);
  persistent* root = serial.unserialize(serial.getBuffer(), n, 0);
  auto* back = dynamic_cast<lm::lmAnimTree*>(root);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->tree.size(), 3u);
  EXPECT_EQ(back->tree[0].size(), 2u);
  EXPECT_TRUE(back->tree[1].empty());
  ASSERT_EQ(back->tree[0][1].size(), 2u);
  EXPECT_EQ(back->tree[0][1][1].first, 3);
  EXPECT_EQ(back->tree[0][1][1].second, 2.5f);
  EXPECT_EQ(back->tree[2].size(), 1u);
  EXPECT_TRUE(back->tree[2][0].empty());
  EXPECT_EQ(back->timeLine, tree->timeLine);
  EXPECT_EQ(std::vector<string>(back->classNames.begin(), back->classNames.end()),
            std::vector<string>(tree->classNames.begin(), tree->classNames.end()));
  ASSERT_EQ(back->confThresholds.size(), 2u);
  EXPECT_EQ(back->confThresholds[1], tree->confThresholds[1]);
  EXPECT_EQ(back->classificationAccuracy, 0.75f);
  heapDelete(root);
  heapDelete(tree);
}

// Only contained, parents, myIndex and isFirstTimeLeaf are written. The label set, the child nodes
// and the spare flag are set here to show that they come back at their defaults, while copying a
// node in memory does keep them.
TEST_F(PersistTypesTest, NodeReadKeepsOnlyItsPersistedFieldsAndCopiesDeeply) {
  lm::lmAnimGraphNode node;
  node.labelSet.add(4);
  node.subNodes.resize(2);
  node.subNodes[0].subNodes.resize(1);
  node.spareFlag = true;
  node.contained.assign({1, 2});
  node.parents.assign({7});
  node.myIndex = 3;
  node.isFirstTimeLeaf = true;
  lm::lmAnimGraphNode back;
  EXPECT_TRUE(readOne(writeOne(node), back));
  EXPECT_EQ(back.contained, node.contained);
  EXPECT_EQ(back.parents, node.parents);
  EXPECT_EQ(back.myIndex, 3);
  EXPECT_TRUE(back.isFirstTimeLeaf);
  EXPECT_EQ(back.labelSet.count(), 0u);
  EXPECT_TRUE(back.subNodes.empty());
  EXPECT_FALSE(back.spareFlag);

  auto* source = new lm::lmAnimGraphNode(node);
  lm::lmAnimGraphNode copy(*source);
  // The source goes before the copy is examined, so storage shared between the two would not
  // survive for the checks below.
  delete source;
  EXPECT_EQ(copy.subNodes.size(), 2u);
  EXPECT_EQ(copy.subNodes.capacity(), 2u);
  EXPECT_EQ(copy.subNodes[0].subNodes.size(), 1u);
  EXPECT_EQ(copy.labelSet[0], 4);
  // Self-assignment must not free or reset what it is about to copy.
  copy = copy;
  EXPECT_EQ(copy.myIndex, 3);
}

// Closing the heap clears the registry, so pointers taken earlier, such as first, must not be used
// after it. The types have to be registered again on the new heap, which TearDown then closes.
TEST_F(PersistTypesTest, TreeTypeIsRegisteredOnceAndAgainAfterReopen) {
  typeTraitsBase* first = lm::lmAnimTree::getR2();
  EXPECT_EQ(lm::lmAnimTree::getR2(), first);
  EXPECT_EQ(typeManager::findTypeTraits("lmAnimTree"), first);
  EXPECT_NE(typeManager::findTypeTraits("matrixDynamic<int32>"), nullptr);
  EXPECT_NE(typeManager::findTypeTraits("consolePersistMap<string:string>"), nullptr);
  closeLibraryHeap();
  EXPECT_EQ(typeManager::theTD, nullptr);
  ASSERT_TRUE(openLibraryHeap(&motiontest::countingAllocate, &motiontest::countingFree));
  usingBasePersistables();
  EXPECT_NE(typeManager::findTypeTraits("lmAnimTree"), nullptr);
  EXPECT_STREQ(lm::lmAnimTree().getTypeName(), "lmAnimTree");
}

}  // namespace
