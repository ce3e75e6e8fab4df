// Tests of the type registry, the per-type registration glue and the small heap string.
#include "motion/typeManager.h"

#include "tests/motion/motionTestSupport.h"
#include "tests/motion/testTypes.h"

namespace {

using motiontest::MotionTest;
using namespace VeVeza;

class TypeManagerTest : public MotionTest {};

TEST_F(TypeManagerTest, RootTypeIsFoundOnlyAfterItRegisters) {
  EXPECT_EQ(typeManager::findTypeTraits("persistent"), nullptr);
  // Asking for the record is what registers the type; until then the quiet lookup above finds
  // nothing.
  typeTraitsBase* traits = persistent::getR2();
  ASSERT_NE(traits, nullptr);
  EXPECT_EQ(typeManager::getTypeTraits("persistent"), traits);
  void* object = traits->createNew();
  persistent* view = traits->getPersistent(object);
  EXPECT_STREQ(view->getTypeName(), "persistent");
  // The object was made through the traits and is known here only as void, so it is deleted
  // through the same traits.
  traits->deleteVoid(object);
  EXPECT_EQ(motiontest::halts, 0);
}

TEST_F(TypeManagerTest, LookupsOfUnknownNamesHalt) {
  // The halt is only counted under test, so the call returns and the test can go on to a registry
  // that holds a type.
  typeManager::getTypeTraits("anything");  // no type entered yet
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_NE(motiontest::printed.find("Unknown type 'anything' in typeManager::getTypeTraits.\n"),
            std::string::npos);
  persistent::getR2();
  EXPECT_EQ(typeManager::getTypeTraits("noSuchType"), nullptr);
  EXPECT_EQ(motiontest::halts, 2);
  // The find variant returns null for an unknown name without halting, so the count stays at 2.
  EXPECT_EQ(typeManager::findTypeTraits("noSuchType"), nullptr);
  EXPECT_EQ(motiontest::halts, 2);
}

TEST_F(TypeManagerTest, RegistrationHappensOnceAndTheSecondRecordIsUnlinked) {
  typeTraitsBase* r2 = motiontest::testNode::getR2();
  EXPECT_EQ(motiontest::testNode::getR2(), r2);
  int linked = 0;
  // Adds 1 for each link that is the registered record, so 2 would mean it was entered twice.
  for (typeTraitsBase* t = registrationList; t != nullptr; t = t->next) linked += t == r2;
  EXPECT_EQ(linked, 1);
  motiontest::testNode node;
  // The object's own record is a second one under the same name, but lookups by name must give the
  // registered one.
  typeTraitsBase* r1 = node._r1_();
  EXPECT_NE(r1, r2);
  EXPECT_STREQ(r1->name, "testNode");
  EXPECT_EQ(typeManager::getTypeTraits("testNode"), r2);
}

TEST_F(TypeManagerTest, NewestOfTwoRecordsUnderOneNameWinsInABatch) {
  persistentTypeTraits<motiontest::testNode> older("twin");
  persistentTypeTraits<motiontest::testDerived> newer("twin");
  EXPECT_EQ(typeManager::findTypeTraits("twin"), &newer);
  // Both records are locals and the registry points at them, so it is emptied while they still
  // exist.
  typeManager::freeRegisteredTypes();
}

TEST_F(TypeManagerTest, DerivedObjectIsStoredOnlyIntoACompatibleSlot) {
  typeTraitsBase* base = motiontest::testNode::getR2();
  typeTraitsBase* graph = motiontest::testGraph::getR2();
  motiontest::testDerived derived;
  motiontest::testNode* nodeSlot = nullptr;
  motiontest::testGraph* graphSlot = nullptr;
  // A derived node fits a slot of its base type. The unrelated graph type refuses it and leaves
  // the slot null.
  EXPECT_TRUE(base->assign(reinterpret_cast<void**>(&nodeSlot), &derived));
  EXPECT_EQ(nodeSlot, &derived);
  EXPECT_FALSE(graph->assign(reinterpret_cast<void**>(&graphSlot), &derived));
  EXPECT_EQ(graphSlot, nullptr);
}

TEST_F(TypeManagerTest, DictionarySeedsThirteenBasicNames) {
  stringToIntMap table;
  typeDictionary::init(table);
  // The names take the numbers 0 to 12, and an absent name gives -1. The basicType constants below
  // must agree with these positions.
  EXPECT_EQ(table.getSize(), 13);
  EXPECT_EQ(table.getIndex("int8"), 0);
  EXPECT_EQ(table.getIndex("string"), 12);
  EXPECT_EQ(table.getIndex("pointer"), -1);
  EXPECT_EQ(basicType<short>::index, 2);
  EXPECT_EQ(basicType<unsigned int>::index, 5);
  EXPECT_EQ(basicType<bool>::index, 8);
  EXPECT_EQ(basicType<float>::index, 9);
}

TEST_F(TypeManagerTest, SmallStringAppends) {
  sstring s;
  EXPECT_EQ(s.length(), 0);
  s.add("ab");
  s.add("cd");
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(s.length(), 4);
}

TEST_F(TypeManagerTest, CloseAndReopenRegistersTypesAgain) {
  motiontest::registerTestTypes();
  EXPECT_NE(typeManager::findTypeTraits("testNode"), nullptr);
  closeLibraryHeap();
  // Closing must clear both the static record pointer and the list; a pointer left behind would
  // make the type look registered after the heap is opened again.
  EXPECT_EQ(registration<motiontest::testNode>::r2, nullptr);
  EXPECT_EQ(registrationList, nullptr);
  ASSERT_TRUE(openLibraryHeap(&motiontest::countingAllocate, &motiontest::countingFree));
  EXPECT_EQ(typeManager::findTypeTraits("testNode"), nullptr);
  motiontest::registerTestTypes();
  EXPECT_NE(typeManager::findTypeTraits("testNode"), nullptr);
}

}  // namespace
