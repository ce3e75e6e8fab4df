// Tests of the checksummed serial buffer: its bytes, the checksum, padding, buffer reuse, the refusal
// table, version warnings and damaged buffers.
#include "motion/serializer.h"

#include <cstring>

#include "motion/dataStream.h"
#include "tests/motion/motionTestSupport.h"
#include "tests/motion/testTypes.h"

namespace {

using motiontest::bytes;
using motiontest::MotionTest;
using motiontest::testNode;
using namespace VeVeza;

// Serial size and checksum made again after the bytes were changed, by a loop written apart from the
// library's, so that a fault shared by reader and writer shows.
void reseal(bytes& b) {
  const int32_t size = static_cast<int32_t>(b.size());
  // The size goes in little-endian byte by byte, so the result does not depend on the host: 512
  // becomes 00 02 00 00.
  for (int i = 0; i < 4; ++i)
    b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
  int64_t sum = 2;
  // The sum covers only what follows the eight bytes of size and checksum. A buffer shorter than
  // eight bytes would make this unsigned subtraction wrap, so callers pass at least that many.
  const size_t n = b.size() - 8;
  for (size_t i = 0; i < n; ++i) {
    const int64_t here = static_cast<int8_t>(b[8 + i]);
    // The neighbour of the last byte is the first one. Each byte is thus counted twice with weight
    // i + 1, except the first, whose total weight is n + 2.
    const int64_t next = static_cast<int8_t>(b[8 + (i + 1) % n]);
    sum += static_cast<int64_t>(i + 1) * here + static_cast<int64_t>(i + 2) * next;
  }
  uint32_t value = static_cast<uint32_t>(sum & 0xFFFFFFFF);
  // A sum of 0 or 1 is moved to 2 or 3, so the stored checksum is at least 2.
  if (value < 2) value += 2;
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(value >> (8 * i));
}

class SerializerTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    motiontest::registerTestTypes();
  }
  // Returns a copy of the serial bytes, which stays usable after the local serializer is gone. A
  // failed write is reported by the expectation and gives an empty vector.
  bytes write(persistent* root) {
    bufferWithChecksumSerializer serial;
    const int32_t n = serial.serialize(root);
    EXPECT_GT(n, 0);
    return bytes(serial.getBuffer(), serial.getBuffer() + (n > 0 ? n : 0));
  }
  // Reads with a serializer of its own, so that nothing but the bytes passes from writer to
  // reader. The caller owns the returned root and must heapDelete it; null means the buffer was
  // refused.
  persistent* read(const bytes& b, uint32_t minimum = 0, const char* name = nullptr) {
    bufferWithChecksumSerializer serial;
    serial.setObjectName(name);
    return serial.unserialize(reinterpret_cast<const char*>(b.data()), static_cast<int32_t>(b.size()),
                              minimum);
  }
  bytes writeNode(int32_t value) {
    auto* node = heapNew<testNode>();
    node->value = value;
    bytes b = write(node);
    heapDelete(node);
    return b;
  }
};

// The golden buffer, written by hand from the format: size 512, checksum, revision 45639, a null
// metadata pointer, then the root: a testNode of value 42 whose pointer is null, then zeros.
bytes goldenBuffer() {
  // Eight placeholder bytes for size and checksum, which reseal fills in at the end.
  bytes b(8, 0);
  motiontest::putInt32(b, 45639);
  b.insert(b.end(), {0x00, 0x0E, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  // A definition record: the marker 1, four zero bytes, then the type name because this is the
  // first object of its type. The fields follow in the order testNode::persist visits them.
  b.insert(b.end(), {0x01, 0, 0, 0, 0});
  motiontest::putString(b, "testNode");
  motiontest::putInt32(b, 42);
  b.insert(b.end(), {0x00, 0x0F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  // The content takes 49 bytes. Padding must come before resealing, because both the stored size
  // and the checksum cover the padded length.
  b.resize(512, 0);
  reseal(b);
  return b;
}

TEST_F(SerializerTest, ChecksumCountsBytesAsSignedWithWrapAroundNeighbour) {
  struct Case {
    bytes data;
    uint32_t expected;
  };
  // For 'a', 'b', 'c' the weights are 5, 4 and 6: 97 * 5 + 98 * 4 + 99 * 6 = 1471, plus the
  // starting 2 gives 1473. The single byte 0xFF counts as -1 with weight 3, so 2 - 3 = -1, which
  // is 0xFFFFFFFF; read as unsigned it would give another result.
  const Case cases[] = {{{}, 2u}, {{'a', 'b', 'c'}, 1473u}, {{0, 0, 0}, 2u}, {{0xFF}, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    EXPECT_EQ(ikChecksum(reinterpret_cast<const char*>(c.data.data()), static_cast<uint32_t>(c.data.size())),
              c.expected);
  }
}

TEST_F(SerializerTest, PadBufferRoundsUpAndZeroesOnlyInsideTheBuffer) {
  std::vector<char> buffer(600, 'x');
  // Length 10 rounds up to 512, so bytes 10 to 511 are cleared, 502 in all, and the bytes on both
  // sides keep their 'x'.
  EXPECT_EQ(padBuffer(buffer.data(), 520, 10, 512), 512);
  EXPECT_EQ(buffer[9], 'x');
  EXPECT_EQ(std::count(buffer.begin() + 10, buffer.begin() + 512, '\0'), 502);
  EXPECT_EQ(buffer[512], 'x');
  std::fill(buffer.begin(), buffer.end(), 'x');
  EXPECT_EQ(padBuffer(buffer.data(), 100, 10, 512), 512);  // the size bounds the zeroing
  EXPECT_EQ(buffer[99], '\0');
  EXPECT_EQ(buffer[100], 'x');
  // An alignment of 0 leaves the length as it is, and a length already on a multiple gains no
  // further block.
  EXPECT_EQ(padBuffer(buffer.data(), 600, 10, 0), 10);
  EXPECT_EQ(padBuffer(buffer.data(), 600, 512, 512), 512);
}

TEST_F(SerializerTest, WriterMatchesTheHandWrittenGoldenBuffer) {
  // Writing and reading are each held against the hand-made bytes, not against each other, so an
  // error made alike in both directions cannot cancel out.
  EXPECT_EQ(writeNode(42), goldenBuffer());
  persistent* root = read(goldenBuffer());
  auto* node = dynamic_cast<testNode*>(root);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->value, 42);
  EXPECT_EQ(node->other, nullptr);
  heapDelete(root);
}

TEST_F(SerializerTest, CoreHeaderFollowsTheChecksum) {
  auto* node = heapNew<testNode>();
  motiontest::testSerial serial;
  const int32_t n = serial.serialize(node);
  heapDelete(node);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n % 512, 0);
  // The revision 45639 is 0xB247, low byte first. Then comes the definition record of the metadata
  // object, with 0x0E as the two-byte length of the 14 letters of its type name.
  bytes expected = {0x47, 0xB2, 0, 0, 0x01, 0, 0, 0, 0, 0x0E, 0};
  const std::string name = "readableHeader";
  expected.insert(expected.end(), name.begin(), name.end());
  EXPECT_EQ(bytes(serial.getBuffer() + 8, serial.getBuffer() + 8 + expected.size()), expected);
  // The serializer reads from its own buffer here, after the source node was deleted, so the
  // result can only come from the bytes.
  persistent* back = serial.unserialize(serial.getBuffer(), n, 36696);
  EXPECT_NE(dynamic_cast<testNode*>(back), nullptr);
  heapDelete(back);
}

TEST_F(SerializerTest, SerialSizeIsPaddedWithZerosAndEqualsTheMeasuredSize) {
  auto* node = heapNew<testNode>();
  bufferWithChecksumSerializer serial;
  const uint32_t measured = serial.calcSerialSize(node);
  const int32_t n = serial.serialize(node);
  heapDelete(node);
  EXPECT_EQ(static_cast<uint32_t>(n), measured);
  EXPECT_EQ(n, 512);
  const char* b = serial.getBuffer();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
  // The content ends at byte 49, so everything from byte 50 up to the padded size must be zero.
  EXPECT_TRUE(std::all_of(b + 50, b + n, [](char c) { return c == 0; }));
  EXPECT_EQ(serial.getSerialSize(), n);
  // The checksum leaves out the first eight bytes, since it is stored among them itself.
  EXPECT_EQ(static_cast<uint32_t>(serial.getChecksum()), ikChecksum(b + 8, static_cast<uint32_t>(n) - 8));
}

TEST_F(SerializerTest, SizeFinderCountsExactlyTheBytesWritten) {
  auto* graph = heapNew<motiontest::testGraph>();
  for (int i = 0; i < 3000; ++i) {
    auto* node = heapNew<testNode>();
    node->value = i;
    // Each node points back at the one before it in the list, so the graph holds many shared
    // pointers besides the owned ones.
    node->other = graph->nodes.empty() ? nullptr : graph->nodes.back();
    graph->nodes.push_back(node);
  }
  // The raw pointer is kept beside the channel because the total is read through it after the
  // archive has closed.
  auto* finder = heapNew<consolePersistSizeFinderSerialIPC>(true);
  aptr<serialIPC> channel(finder);
  {
    consoleBinaryArchive ar(channel, true);
    ar.persistPointer("g", graph);
    ar.close();
  }
  // The same call now goes through a channel that keeps the bytes, so the two counts differ only
  // if the size finder miscounts.
  const motiontest::bytes written =
      motiontest::writeFields([&](archive& ar) { ar.persistPointer("g", graph); }, 1 << 20);
  EXPECT_GT(written.size(), 3u * 10240u);  // several channel blocks
  EXPECT_EQ(finder->getTotal(), written.size());
  heapDelete(graph);
}

TEST_F(SerializerTest, SmallerGraphReusesTheBufferAndLargerReplacesIt) {
  auto* graph = heapNew<motiontest::testGraph>();
  for (int i = 0; i < 2000; ++i) graph->nodes.push_back(heapNew<testNode>());
  auto* small = heapNew<testNode>();
  bufferWithChecksumSerializer serial;
  ASSERT_GT(serial.serialize(graph), 0);
  const char* first = serial.getBuffer();
  // The small node needs less room than the 2000-node graph did, so the buffer must stay at the
  // same address.
  ASSERT_GT(serial.serialize(small), 0);
  EXPECT_EQ(serial.getBuffer(), first);
  // Doubling the list to 4000 nodes makes the graph outgrow the buffer, which must then be
  // replaced by a larger one.
  for (int i = 0; i < 2000; ++i) graph->nodes.push_back(heapNew<testNode>());
  const uint32_t before = serial.getBufferSize();
  ASSERT_GT(serial.serialize(graph), 0);
  EXPECT_GT(serial.getBufferSize(), before);
  heapDelete(graph);
  heapDelete(small);
}

TEST_F(SerializerTest, RefusedBuffersGiveNull) {
  const bytes good = writeNode(1);
  bytes tooShortStored = good;
  // The stored size 512 is 00 02 00 00; clearing the second byte and setting the first to 4 makes
  // it 4, less than the header itself.
  tooShortStored[0] = 4;
  tooShortStored[1] = 0;
  bytes tooLargeStored = good;
  tooLargeStored[1] = 0x40;  // 16,384 + ... > 512
  bytes corrupted = good;
  // The buffer is not resealed, so only the checksum can reveal the change. Byte 20 goes from -1
  // to -2 with weight 26, which lowers the true sum by 26.
  corrupted[20] ^= 1;
  struct Case {
    const char* what;
    bytes data;
    const char* message;
  };
  const Case cases[] = {
      {"length 7", bytes(good.begin(), good.begin() + 7), nullptr},
      {"size mismatch", tooLargeStored, "Buffer size mismatch"},
      {"size below 8", tooShortStored, "Buffer header reported expected data size = 4 bytes"},
      {"checksum", corrupted, "invalid checksum"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a warning from the case before cannot satisfy this one. A
    // case without a message must be refused silently.
    motiontest::warnings.clear();
    EXPECT_EQ(read(c.data), nullptr) << c.what;
    if (c.message != nullptr)
      EXPECT_TRUE(warned(c.message)) << c.what;
    else
      EXPECT_TRUE(motiontest::warnings.empty()) << c.what;
  }
  EXPECT_EQ(motiontest::liveNodes, 0);
}

TEST_F(SerializerTest, TrailingBytesPastTheSerialSizeAreIgnored) {
  bytes b = writeNode(5);
  // The length passed in grows to 612 while the stored size stays 512. Only a length below the
  // stored size is a mismatch.
  b.resize(b.size() + 100, 0xEE);
  persistent* root = read(b);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(static_cast<testNode*>(root)->value, 5);
  heapDelete(root);
}

TEST_F(SerializerTest, OldRevisionIsRefusedAndTheBoundaryWarnsOnce) {
  // The writer stamps the current runtime version into the buffer, so changing it for a moment
  // yields buffers of other revisions. It must be back at 45639 before the reads, because the
  // warning text quotes it.
  version::runtimeVersion = 36695;
  const bytes old = writeNode(1);
  version::runtimeVersion = 36696;
  const bytes boundary = writeNode(2);
  version::runtimeVersion = 45639;
  // The warned flags are kept by object name and outlive a single serializer: read makes its own,
  // yet this one sees and clears what was set there.
  bufferWithChecksumSerializer probe;
  probe.setHasWarned("lmClassifier", false);

  EXPECT_EQ(read(old, 36696, "lmClassifier"), nullptr);
  EXPECT_TRUE(warned("Unserialize failed due to version incompatability"));
  EXPECT_TRUE(
      warned("VeVeza runtime library version is: r45639 but the lmClassifier object being loaded is "
             "version: r36695."));
  probe.setHasWarned("lmClassifier", false);
  motiontest::warnings.clear();

  // A revision equal to the minimum is accepted; 36695 above was one too low. The first load under
  // this name gives two warnings, the second none.
  persistent* root = read(boundary, 36696, "lmClassifier");
  ASSERT_NE(root, nullptr);
  heapDelete(root);
  EXPECT_EQ(motiontest::warnings.size(), 2u);
  EXPECT_TRUE(probe.hasWarned("lmClassifier"));
  motiontest::warnings.clear();
  root = read(boundary, 36696, "lmClassifier");
  ASSERT_NE(root, nullptr);
  heapDelete(root);
  EXPECT_TRUE(motiontest::warnings.empty());

  // Any revision is read when no minimum is given.
  root = read(old, 0, nullptr);
  EXPECT_NE(root, nullptr);
  heapDelete(root);
}

TEST_F(SerializerTest, DamagedContentGivesNullAndLeaksNothing) {
  const bytes golden = goldenBuffer();
  // 8 bytes of size and checksum, 4 of revision and 9 of null metadata pointer put the root at 21.
  // From there the name length is at +5 and +6, the name at +7, the value at +15 and the inner
  // pointer at +19.
  const size_t rootAt = 8 + 4 + 9;  // the root's definition record
  struct Case {
    const char* what;
    std::function<void(bytes&)> damage;
  };
  const Case cases[] = {
      {"unknown type name", [&](bytes& b) { b[rootAt + 7] = 'X'; }},
      {"negative name length", [&](bytes& b) { b[rootAt + 6] = 0xFF; }},
      {"huge name length", [&](bytes& b) { b[rootAt + 6] = 0x7F; }},
      {"root is a reference", [&](bytes& b) { b[rootAt] = 0; }},
      {"metadata reference past the next",
       [&](bytes& b) {
         // Bytes 17 to 20 hold the object number of the metadata pointer. Changing it from -1 to 3
         // turns null into a reference to an object that was never defined.
         b[12 + 5] = 3;
         b[12 + 6] = b[12 + 7] = b[12 + 8] = 0;
       }},
      {"truncated root", [&](bytes& b) { b.resize(rootAt + 10); }},
      {"truncated before root", [&](bytes& b) { b.resize(rootAt); }},
      {"inner pointer to missing type", [&](bytes& b) { b[rootAt + 19] = 1; }},
  };
  for (const Case& c : cases) {
    bytes b = golden;
    c.damage(b);
    // Resealing makes size and checksum fit the damaged bytes, so the refusal has to come from the
    // reading of the content.
    reseal(b);
    EXPECT_EQ(read(b), nullptr) << c.what;
    EXPECT_EQ(motiontest::liveNodes, 0) << c.what;
  }
  // Even the unknown type name must be refused without a halt, unlike a failed
  // typeManager::getTypeTraits.
  EXPECT_EQ(motiontest::halts, 0);
}

TEST_F(SerializerTest, DeepDefinitionNestingIsRefused) {
  // A chain of nodes each defined inside the previous one's pointer, deeper than the reader allows.
  bytes b(8, 0);
  motiontest::putInt32(b, 45639);
  b.insert(b.end(), {0x00, 0x0E, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  for (int i = 0; i < 1000; ++i) {
    b.insert(b.end(), {0x01, 0, 0, 0, 0});
    // Only the first record carries the type name; the later ones refer to the known type by its
    // number. Each value is followed by the next definition, which stands where the node's pointer
    // is read.
    if (i == 0) motiontest::putString(b, "testNode");
    motiontest::putInt32(b, i);
  }
  // The innermost pointer is null, so the chain is complete and its depth is the only ground for
  // refusal.
  b.insert(b.end(), {0x00, 0x0F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  reseal(b);
  EXPECT_EQ(read(b), nullptr);
  EXPECT_EQ(motiontest::liveNodes, 0);
}

TEST_F(SerializerTest, NullBufferIsRefused) {
  bufferWithChecksumSerializer serial;
  auto* node = heapNew<testNode>();
  EXPECT_EQ(serial.serializeIntoBuffer(node, nullptr, 100), -1);
  std::vector<char> tiny(64);
  // Even a single node needs the padded 512 bytes, so 64 are too few.
  EXPECT_EQ(serial.serializeIntoBuffer(node, tiny.data(), 64), -1);
  heapDelete(node);
  EXPECT_TRUE(warned("NULL buffer"));
}

}  // namespace

namespace {

using namespace VeVeza;

class SerializerLeakTest : public motiontest::MotionTest {};

TEST_F(SerializerLeakTest, ObjectsHeldOnlyByPlainPointersOfAFailedReadAreDeleted) {
  motiontest::registerTestTypes();
  // A graph whose first node points (plainly) at a node of its own, then a damaged second entry.
  auto* graph = heapNew<motiontest::testGraph>();
  auto* child = heapNew<motiontest::testNode>();
  auto* first = heapNew<motiontest::testNode>();
  first->other = child;
  graph->nodes.push_back(first);
  // The child is listed as well so that the graph owns it and line-end cleanup frees it. In the
  // bytes it is defined inside the first node, and this entry becomes a mere reference.
  graph->nodes.push_back(child);
  bufferWithChecksumSerializer serial;
  const int32_t n = serial.serialize(graph);
  ASSERT_GT(n, 0);
  motiontest::bytes b(serial.getBuffer(), serial.getBuffer() + n);
  // The second entry is a reference to the child (object 2); make it point past the next number.
  bool patched = false;
  // The search runs backwards from the last place a nine-byte pointer record fits, and stays
  // behind the size, checksum and revision. It looks for a reference marker with object number 2.
  for (size_t i = b.size() - 9; i > 12 && !patched; --i) {
    if (b[i] == 0 && b[i + 5] == 2 && b[i + 6] == 0 && b[i + 7] == 0 && b[i + 8] == 0) {
      // Objects 0 to 2 exist at this point, so 9 names none.
      b[i + 5] = 9;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  reseal(b);
  EXPECT_EQ(serial.unserialize(reinterpret_cast<const char*>(b.data()), static_cast<int32_t>(b.size()), 0),
            nullptr);
  // The source objects are freed before the count, so any node still alive was left behind by the
  // failed read.
  heapDelete(graph);
  EXPECT_EQ(motiontest::liveNodes, 0);
}

// A buffer whose version record carries a node holding a second node only through its plain pointer:
// whether the buffer is refused for its version or has no root, the read frees both.
class metadataNodeSerial : public bufferWithChecksumSerializer {
 public:
  void persistVersionData(archive& ar) override {
    if (ar.isWriting()) {
      auto* node = heapNew<motiontest::testNode>();
      // The inner node is a member, not a heap object, so nobody may delete it through this
      // pointer. A reader gets a separate heap copy of it instead.
      node->other = &inner;
      ar.getVersion().setMetaData(node);
    }
    ar.persist("ver", ar.getVersion());
  }
  motiontest::testNode inner;
};

TEST_F(SerializerLeakTest, ObjectsReadBeforeARefusalOrWithoutARootAreDeleted) {
  motiontest::registerTestTypes();
  struct Case {
    const char* what;
    bool withRoot;
    // The minimum of 50000 lies above the revision written, 45639, which forces the version
    // refusal; the other case passes the version check and ends at a null root.
    uint32_t minimum;
  } cases[] = {{"refused for its version", true, 50000}, {"no root", false, 0}};
  for (const Case& c : cases) {
    motiontest::bytes b;
    {
      // The writer lives in a block of its own, so that its inner node and its metadata are gone
      // before the live nodes are counted.
      metadataNodeSerial writer;
      auto* root = c.withRoot ? heapNew<motiontest::testNode>() : nullptr;
      const int32_t n = writer.serialize(root);
      heapDelete(root);
      ASSERT_GT(n, 0) << c.what;
      b.assign(writer.getBuffer(), writer.getBuffer() + n);
    }
    ASSERT_EQ(motiontest::liveNodes, 0) << c.what;
    metadataNodeSerial reader;
    EXPECT_EQ(reader.unserialize(reinterpret_cast<const char*>(b.data()), static_cast<int32_t>(b.size()),
                                 c.minimum),
              nullptr)
        << c.what;
    EXPECT_EQ(motiontest::liveNodes, 1) << c.what << ": only the reader's own node is left";
  }
}

}  // namespace
