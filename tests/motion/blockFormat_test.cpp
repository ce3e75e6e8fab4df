// Tests of the binary block stream through the archive: the byte table of basic values, strings and
// pointers, object numbering, shared and forward references, and the base (counted) block records.
#include "motion/blockFormat.h"

#include "motion/dataStream.h"
#include "tests/motion/motionTestSupport.h"
#include "tests/motion/testTypes.h"

namespace {

using motiontest::bytes;
using motiontest::MotionTest;
using motiontest::readFields;
using motiontest::testDerived;
using motiontest::testNode;
using motiontest::writeFields;
using namespace VeVeza;

// The binary tests below build streams by hand or with writeFields, read them back with
// readFields, and check the bytes, the pointers and the counters that motiontest keeps, such as
// liveNodes and halts. Those counters show leaks and halts that a plain result would hide.
class BlockFormatTest : public MotionTest {
 protected:
  // The base set-up runs first, then the test types are registered, since the streams name their
  // object types by text, as in "testNode".
  void SetUp() override {
    MotionTest::SetUp();
    motiontest::registerTestTypes();
  }
};

TEST_F(BlockFormatTest, BasicValuesAreLittleEndianWithoutHeaders) {
  struct Case {
    const char* what;
    std::function<void(archive&)> write;
    bytes expected;
  };
  // Each value is its raw bytes, lowest byte first, with no type or count in front. So short -2,
  // which is 0xFFFE, gives FE FF, and float 1.0, which is 0x3F800000, gives 00 00 80 3F. A string
  // has a 16-bit length and no terminator: "ab" is 2, 0, 'a', 'b'.
  const Case cases[] = {
      {"int",
       [](archive& ar) {
         int v = 1;
         ar.persist("v", v);
       },
       {1, 0, 0, 0}},
      {"short",
       [](archive& ar) {
         short v = -2;
         ar.persist("v", v);
       },
       {0xFE, 0xFF}},
      {"float",
       [](archive& ar) {
         float v = 1.0f;
         ar.persist("v", v);
       },
       {0, 0, 0x80, 0x3F}},
      {"double",
       [](archive& ar) {
         double v = 1.0;
         ar.persist("v", v);
       },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"string",
       [](archive& ar) {
         string v = "ab";
         ar.persist("v", v);
       },
       {2, 0, 'a', 'b'}},
      {"empty string",
       [](archive& ar) {
         string v;
         ar.persist("v", v);
       },
       {0, 0}},
      {"bool array",
       [](archive& ar) {
         bool v[3] = {true, false, true};
         ar.persistArray("v", v, 3);
       },
       {1, 0, 1}},
      {"uint8 array",
       [](archive& ar) {
         unsigned char v[2] = {0xAB, 0xCD};
         ar.persistArray("v", v, 2);
       },
       {0xAB, 0xCD}},
      {"null pointer",
       [](archive& ar) {
         // Nine bytes stand for a null pointer: a 0 byte for "not defined here", a 32-bit type
         // number 13, and the object number -1 as four FF bytes.
         testNode* p = nullptr;
         ar.persistPointer("p", p);
       },
       {0, 13, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(writeFields(c.write), c.expected) << c.what;
}

// No count is stored, so a field can change between a single value and an array of one without
// changing the stream. The read proves it by taking the bytes of the single int into an array.
TEST_F(BlockFormatTest, SingleValueAndOneElementArrayShareTheirBytes) {
  bytes one = writeFields([](archive& ar) {
    int v = 77;
    ar.persist("v", v);
  });
  bytes array = writeFields([](archive& ar) {
    int v[1] = {77};
    ar.persistArray("v", v, 1);
  });
  EXPECT_EQ(one, array);
  int back[1] = {0};
  EXPECT_TRUE(readFields(one, [&](archive& ar) { ar.persistArray("v", back, 1); }));
  EXPECT_EQ(back[0], 77);
}

TEST_F(BlockFormatTest, ContiguousArrayRoundTripsAndTheSourceIsUntouched) {
  int source[4] = {1, -2, 0x12345678, INT32_MIN};
  bytes written = writeFields([&](archive& ar) { ar.persistArray("v", source, 4); });
  EXPECT_EQ(written.size(), 16u);
  // The four bytes of 0x12345678 all differ, so a writer that reordered bytes in the caller's own
  // array would show here.
  EXPECT_EQ(source[2], 0x12345678);
  int back[4] = {};
  EXPECT_TRUE(readFields(written, [&](archive& ar) { ar.persistArray("v", back, 4); }));
  EXPECT_EQ(std::vector<int>(back, back + 4), std::vector<int>(source, source + 4));
}

// An object's first appearance is a 1 byte, its local type number, the type's name if that number
// is new, then its fields. Both nodes have local type 0, so the name follows a's number and is
// left out for b. The third pointer repeats a, so it shrinks to a nine-byte reference to object 0.
TEST_F(BlockFormatTest, TypeNameIsWrittenOnceAndSecondPointerIsAReference) {
  auto* a = heapNew<testNode>();
  auto* b = heapNew<testNode>();
  a->value = 5;
  b->value = 6;
  bytes written = writeFields([&](archive& ar) {
    ar.persistPointer("a", a);
    ar.persistPointer("b", b);
    ar.persistPointer("c", a);
  });
  bytes expected = {1, 0, 0, 0, 0};
  motiontest::putString(expected, "testNode");
  motiontest::putInt32(expected, 5);
  expected.insert(expected.end(), {0, 13, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});  // a->other null
  expected.insert(expected.end(), {1, 0, 0, 0, 0});                           // b: local type 0, no name
  motiontest::putInt32(expected, 6);
  expected.insert(expected.end(), {0, 13, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  expected.insert(expected.end(), {0, 13, 0, 0, 0, 0, 0, 0, 0});  // c: reference to object 0
  EXPECT_EQ(written, expected);
  heapDelete(a);
  heapDelete(b);
}

// The object is written through two static types and must come back as one. Its pointer to itself
// works only if the object has its number before its fields are handled; otherwise writing it
// would never end. Ownership leaves no mark in the bytes: "a" is written as a plain pointer and
// read as an owned one.
TEST_F(BlockFormatTest, SharedAndDerivedPointersRoundTripAsOneObject) {
  auto* shared = heapNew<testDerived>();
  shared->value = 9;
  shared->extra = 2.5f;
  shared->other = shared;  // a reference from inside an object to itself
  testNode* asBase = shared;
  persistent* asRoot = shared;
  bytes written = writeFields([&](archive& ar) {
    ar.persistPointer("a", asBase);
    ar.persistPointer("b", asRoot);
  });
  testNode* a = nullptr;
  persistent* b = nullptr;
  EXPECT_TRUE(readFields(written, [&](archive& ar) {
    ar.persistOwnedPointer("a", a);
    ar.persistPointer("b", b);
  }));
  auto* derived = dynamic_cast<testDerived*>(a);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->value, 9);
  EXPECT_EQ(derived->extra, 2.5f);
  EXPECT_EQ(derived->other, derived);
  EXPECT_EQ(b, static_cast<persistent*>(derived));
  // One delete covers a, b and derived, which all point to the single object read. The second
  // delete is for the source object.
  heapDelete(a);
  heapDelete(shared);
}

// An object takes its number before its fields are written. So a is 0, c is 1 because it is met
// inside a, and b is 2, which leaves 3 as the next number.
TEST_F(BlockFormatTest, ObjectsAreNumberedInOrderOfFirstRegistration) {
  auto* c = heapNew<testNode>();
  auto* a = heapNew<testNode>();
  auto* b = heapNew<testNode>();
  a->other = c;
  b->other = c;
  bytes written = writeFields([&](archive& ar) {
    ar.persistPointer("a", a);
    ar.persistPointer("b", b);
  });
  // b's pointer to c, defined inside a as number 1, is the last 4 bytes before b's end.
  const bytes tail(written.end() - 9, written.end());
  EXPECT_EQ(tail, (bytes{0, 13, 0, 0, 0, 1, 0, 0, 0}));
  testNode* ra = nullptr;
  testNode* rb = nullptr;
  EXPECT_TRUE(readFields(written, [&](archive& ar) {
    ar.persistOwnedPointer("a", ra);
    ar.persistOwnedPointer("b", rb);
    EXPECT_EQ(ar.getObjectManager()->getNextNumber(), 3);
    // The node c is reached here through plain pointers alone, so without this claim the manager
    // would delete it at the end of the pass and fail the read. The claim has to come inside the
    // callback, while the pass is still open.
    EXPECT_TRUE(ar.claimOwnership(ra->other)) << "the test frees the shared node";
  }));
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(ra->other, rb->other);
  // The shared node goes first, while ra is still alive to reach it, and once, since rb->other is
  // the same pointer.
  heapDelete(ra->other);
  heapDelete(ra);
  heapDelete(rb);
  heapDelete(a);
  heapDelete(b);
  heapDelete(c);
}

TEST_F(BlockFormatTest, ForwardReferenceIsFilledOnlyWhenRequestsFinish) {
  bytes data = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // reference to object 0, not yet defined
  data.insert(data.end(), {1, 0, 0, 0, 0});
  motiontest::putString(data, "testNode");
  motiontest::putInt32(data, 3);
  data.insert(data.end(), {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  // The pass fills this variable after the callback has returned, so a pointer given to
  // persistPointer must stay at its address until the read is finished.
  testNode* early = nullptr;
  testNode* defined = nullptr;
  EXPECT_TRUE(readFields(data, [&](archive& ar) {
    ar.persistPointer("early", early);
    ar.persistOwnedPointer("defined", defined);
    EXPECT_EQ(early, nullptr);
    ASSERT_NE(defined, nullptr);
  }));
  EXPECT_EQ(early, defined);
  heapDelete(defined);
}

// Object 0 is the next number when none exists yet, so the reference is accepted as a forward one.
// Nothing defines it by the end, which leaves the pointer null without failing the read. The node
// that p held before is freed too, as liveNodes shows.
TEST_F(BlockFormatTest, ReferenceToTheNextNumberNeverDefinedEndsNull) {
  bytes data = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  testNode* p = heapNew<testNode>();  // released by the read
  EXPECT_TRUE(readFields(data, [&](archive& ar) { ar.persistPointer("p", p); }));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(motiontest::liveNodes, 0);
}

// Five kinds of bad data, each of which must fail the read, leave p null and not halt. Object 5
// lies past the next number 0, so it is refused where 0 would be accepted. "int32" is a known name
// but not an object type, and FE FF is a name length of -2.
TEST_F(BlockFormatTest, BadReferencesAndUnknownTypesFailTheRead) {
  bytes beyond = {0, 0, 0, 0, 0, 5, 0, 0, 0};  // object 5 when none exists
  bytes unknown = {1, 0, 0, 0, 0};
  motiontest::putString(unknown, "noSuchType");
  bytes basicName = {1, 0, 0, 0, 0};
  motiontest::putString(basicName, "int32");
  bytes negativeName = {1, 0, 0, 0, 0, 0xFE, 0xFF};
  bytes truncated = {1, 0, 0, 0, 0};
  motiontest::putString(truncated, "testNode");
  // One byte of the four that the node's value needs: the data ends in the middle of an object,
  // and the liveNodes check below covers a node left half read.
  truncated.push_back(7);
  for (const bytes& data : {beyond, unknown, basicName, negativeName, truncated}) {
    testNode* p = nullptr;
    EXPECT_FALSE(readFields(data, [&](archive& ar) { ar.persistPointer("p", p); }));
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(motiontest::liveNodes, 0);
  EXPECT_EQ(motiontest::halts, 0);
}

// The stream defines a testNode but the field asks for a testGraph. The refused object has no
// holder to free it, so the read must; with the source deleted as well, liveNodes has to be 0.
TEST_F(BlockFormatTest, ObjectOfAnotherTypeIsRefusedAndDeleted) {
  auto* node = heapNew<testNode>();
  bytes written = writeFields([&](archive& ar) { ar.persistPointer("p", node); });
  motiontest::testGraph* wrong = nullptr;
  EXPECT_FALSE(readFields(written, [&](archive& ar) { ar.persistPointer("p", wrong); }));
  EXPECT_EQ(wrong, nullptr);
  heapDelete(node);
  EXPECT_EQ(motiontest::liveNodes, 0);
}

TEST_F(BlockFormatTest, OwningPointerRefusesASecondOwner) {
  auto* node = heapNew<testNode>();
  bytes written = writeFields([&](archive& ar) {
    ar.persistOwnedPointer("a", node);
    ar.persistOwnedPointer("b", node);
  });
  testNode* a = nullptr;
  testNode* b = nullptr;
  EXPECT_FALSE(readFields(written, [&](archive& ar) {
    ar.persistOwnedPointer("a", a);
    ar.persistOwnedPointer("b", b);
  }));
  // The first claim stands although the read as a whole failed, so the caller still owns a and has
  // to free it.
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  heapDelete(a);
  heapDelete(node);
}

// The stream holds just the elements, 3 floats of 4 bytes, so the count comes from the caller at
// each read. Count 3 replaces the old one-element array, count 0 takes no bytes and ends null, and
// count 4 wants 16 bytes where 12 exist, so it fails. The pointer is null after that failure,
// which is why back needs no delete at the end.
TEST_F(BlockFormatTest, OwnedArrayPointerIsReallocatedAtTheCallersCount) {
  float* values = heapNewArray<float>(3);
  values[0] = 1.0f;
  values[1] = 2.0f;
  values[2] = 3.0f;
  int32_t count = 3;
  const bytes written = writeFields([&](archive& ar) { ar.persistPointer("v", values, count); });
  EXPECT_EQ(written.size(), 12u);
  float* back = heapNewArray<float>(1);  // released by the read
  int32_t backCount = 3;
  EXPECT_TRUE(readFields(written, [&](archive& ar) { ar.persistPointer("v", back, backCount); }));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(backCount, 3);
  EXPECT_EQ(back[2], 3.0f);
  int32_t none = 0;
  EXPECT_TRUE(readFields({}, [&](archive& ar) { ar.persistPointer("v", back, none); }));
  EXPECT_EQ(back, nullptr);
  int32_t tooMany = 4;
  EXPECT_FALSE(readFields(written, [&](archive& ar) { ar.persistPointer("v", back, tooMany); }));
  EXPECT_EQ(back, nullptr);
  heapDeleteArray(values);
}

// The array wants 16 bytes and gets 6; the string announces 5 characters and has one. Both reads
// must end with a failure, and the string stays empty instead of keeping the part that was there.
TEST_F(BlockFormatTest, ShortReadFailsInsteadOfRefillingForever) {
  int values[4] = {};
  EXPECT_FALSE(readFields({1, 2, 3, 4, 5, 6}, [&](archive& ar) { ar.persistArray("v", values, 4); }));
  string text;
  EXPECT_FALSE(readFields({5, 0, 'a'}, [&](archive& ar) { ar.persist("s", text); }));
  EXPECT_TRUE(text.empty());
}

// A long long has no form in this format. That counts as an error in the calling code, so it halts
// with a message, unlike bad data, which fails the read without a halt.
TEST_F(BlockFormatTest, SixtyFourBitValuesHaltAsUnsupported) {
  writeFields([](archive& ar) {
    long long v = 1;
    ar.persist("v", v);
  });
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_NE(motiontest::printed.find("toUni: Implement case long long"), std::string::npos);
}

TEST_F(BlockFormatTest, BaseRecordsCarryTypeAndCount) {
  std::vector<char> buffer(256);
  auto* memory = heapNew<consoleMemorySerialIPC>(buffer.data(), 256u, true);
  aptr<serialIPC> channel(memory);
  {
    archive ar;
    auto* generator = heapNew<blockGenerator>();
    auto* stream = heapNew<outputDataStream>();
    stream->setIPC(channel);
    generator->setDataStream(stream);
    // The adopted formatter sets the direction of the archive: a generator makes it write, a
    // parser makes it read. The channel goes into the stream and the stream into the formatter
    // before the first field is persisted.
    ar.adoptFormatter(generator);
    EXPECT_TRUE(ar.isWriting());
    int v = 1;
    ar.persist("v", v);
    short s[2] = {1, 2};
    ar.persistArray("s", s, 2);
    ar.close();
  }
  // Unlike the streams above, each record here has a type number and a count before its data. The
  // int has type 4 and count -1, which marks a single value; the shorts have type 2 and count 2.
  const bytes expected = {1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,
                          1, 2, 0, 0, 0, 2,    0,    0,    0,    1, 0, 2, 0};
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + memory->getPos()), expected);

  // Read back through the base parser: a stored count that differs from the field fails the read.
  for (int32_t asked : {2, 3}) {
    std::vector<char> copy(expected.begin(), expected.end());
    aptr<serialIPC> in(
        heapNew<consoleMemorySerialIPC>(copy.data(), static_cast<uint32_t>(copy.size()), false));
    archive ar;
    auto* parser = heapNew<blockParser>();
    auto* stream = heapNew<inputDataStream>();
    stream->setIPC(in);
    parser->setDataStream(stream);
    ar.adoptFormatter(parser);
    EXPECT_TRUE(ar.isReading());
    int v = 0;
    // Room for three, so that asking for 3 stays inside the array whatever the parser does with
    // the stored count of 2.
    short s[3] = {};
    ar.persist("v", v);
    ar.persistArray("s", s, asked);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ar.failed(), asked != 2);
  }
  EXPECT_EQ(motiontest::halts, 0);
}

TEST_F(BlockFormatTest, ManagerDeletesOnlyTheObjectsNobodyClaimed) {
  typeTraitsBase* traits = testNode::getR2();
  consoleObjectManager manager;
  auto* claimed = heapNew<testNode>();
  auto* unclaimed = heapNew<testNode>();
  int32_t first = -1;
  int32_t second = -1;
  bool isNew = false;
  manager.addObjectImpl(claimed, traits, first, isNew, true);
  EXPECT_TRUE(isNew);
  manager.addObjectImpl(unclaimed, traits, second, isNew, true);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  int32_t again = -1;
  // Adding a known address again returns its old number, 0, and clears isNew. This is how a second
  // pointer to an object becomes a reference.
  manager.addObjectImpl(claimed, traits, again, isNew, true);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(again, 0);
  testNode* owner = nullptr;
  EXPECT_TRUE(manager.request(0, reinterpret_cast<void**>(&owner), traits, true));
  EXPECT_EQ(owner, claimed);
  testNode* holder = nullptr;
  EXPECT_TRUE(manager.request(0, reinterpret_cast<void**>(&holder), traits, false));
  EXPECT_EQ(holder, claimed);
  testNode* far = nullptr;
  // Two objects exist, so the next number is 2. Number 3 lies beyond it and is refused at once,
  // with no request kept for later.
  EXPECT_FALSE(manager.request(3, reinterpret_cast<void**>(&far), traits, false));  // past the next number
  // Object 1 was never requested, so it is deleted here without making the pass unsound. Object 0
  // was claimed by the request with true as its last argument, so it survives and the test frees
  // it.
  EXPECT_TRUE(manager.finishRequests());
  EXPECT_EQ(motiontest::liveNodes, 1);
  EXPECT_EQ(manager.getStateCount(), 0u);
  heapDelete(claimed);
}

// An object read that only plain pointers reach has no owner: it is deleted and the pass is unsound.
TEST_F(BlockFormatTest, ManagerDeletesAndReportsObjectsWithoutAnOwner) {
  typeTraitsBase* traits = testNode::getR2();
  for (bool failedPass : {false, true}) {
    consoleObjectManager manager;
    int32_t index = -1;
    bool isNew = false;
    manager.addObjectImpl(heapNew<testNode>(), traits, index, isNew, true);
    testNode* holder = nullptr;
    EXPECT_TRUE(manager.request(index, reinterpret_cast<void**>(&holder), traits, false));
    // The ownerless object turns a good pass into false. When the pass has already failed, the
    // result is true, so the same trouble is not reported twice; the object is deleted in both
    // cases.
    EXPECT_EQ(manager.finishRequests(failedPass), failedPass) << "a failed pass is reported by its archive";
    EXPECT_EQ(motiontest::liveNodes, 0);
  }
  // The archive fails the read; the version refusal of a buffer fails its pass the same way.
  auto* node = heapNew<testNode>();
  const bytes written = writeFields([&](archive& ar) { ar.persistPointer("p", node); });
  heapDelete(node);
  testNode* back = nullptr;
  EXPECT_FALSE(readFields(written, [&](archive& ar) { ar.persistPointer("p", back); }));
  EXPECT_EQ(motiontest::liveNodes, 0);
  EXPECT_TRUE(warned("no owner"));
}

// The basic names take the numbers 0 to 12, so the first new name gets 13, the number seen in the
// null and reference records above. With false the search adds nothing and gives -1 for an unknown
// name; with true it adds the name, and later searches find it.
TEST_F(BlockFormatTest, FormatterDictionaryNumbersBasicNamesFirst) {
  consoleBinaryGenerator generator;
  EXPECT_EQ(generator.findTypeIndex("int32", false), 4);
  EXPECT_EQ(generator.findTypeIndex("newName", false), -1);
  EXPECT_EQ(generator.findTypeIndex("newName", true), 13);
  EXPECT_EQ(generator.findTypeIndex("newName", false), 13);
  EXPECT_EQ(generator.findNameIndex("anything", false), 0);
  // Codes just outside the table, 4 above and -1 below, give null instead of reading past its
  // ends.
  EXPECT_EQ(consoleIOException::msg(4), nullptr);
  EXPECT_EQ(consoleIOException::msg(-1), nullptr);
  EXPECT_STREQ(consoleIOException::msg(3), "array/collection size mismatch");
}

}  // namespace
