// Tests of the data streams, the memory channel, the size finder and the byte-order converter.
#include "motion/dataStream.h"

#include <vector>

#include "tests/motion/motionTestSupport.h"

namespace {

using motiontest::MotionTest;
using namespace VeVeza;

// A channel that lends blocks from one large buffer and records every call.
class recordingChannel : public serialIPC {
 public:
  // The storage must hold every byte a test writes, since request() lends a raw position in it
  // without a bounds check; 100000 is far more than the 10500 bytes sent below.
  recordingChannel() : serialIPC("rec", 0, true), storage(100000) {}
  void connect() override {}
  // Lends the place just after the bytes written so far. Only write() moves that place, so two
  // requests with no write between them give the same address.
  void* request(uint32_t size) override {
    requests.push_back(size);
    return storage.data() + used;
  }
  void release(void*) override { ++releases; }
  void write(void*, uint32_t size) override {
    writes.push_back(size);
    used += size;
  }
  // Accepts the size as asked and always hands back the start of the storage, so the recorded
  // number is exactly what the stream claimed to have consumed.
  void read(void*& block, uint32_t& size) override {
    block = storage.data();
    reads.push_back(size);
  }
  // Shows the same 1000 bytes on each call, whatever was read before, so the peek count tells how
  // often the stream asked for a new window.
  void peek(void*& block, uint32_t& size) override {
    block = storage.data();
    size = 1000;
    ++peeks;
  }
  std::vector<char> storage;
  uint32_t used = 0;
  std::vector<uint32_t> requests, writes, reads;
  int releases = 0, peeks = 0;
};

class DataStreamTest : public MotionTest {};

// The stream gathers data in blocks of 10240 bytes. After 10000 bytes only 240 are free, so the
// 500-byte value does not fit: the first block goes out short with 10000, and the value starts a
// new one that waits for flush().
TEST_F(DataStreamTest, OutputNeverSplitsAValueAcrossBlocks) {
  auto* rec = heapNew<recordingChannel>();
  aptr<serialIPC> channel(rec);
  std::vector<char> data(30000, 'x');
  auto* out = heapNew<outputDataStream>();
  out->setIPC(channel);
  EXPECT_TRUE(out->writeCopy(data.data(), 0));
  // An empty write must succeed without borrowing a block from the channel.
  EXPECT_TRUE(rec->requests.empty());
  EXPECT_TRUE(out->writeCopy(data.data(), 10000));
  EXPECT_TRUE(out->writeCopy(data.data(), 500));
  EXPECT_EQ(rec->writes, (std::vector<uint32_t>{10000}));
  out->flush();
  EXPECT_EQ(rec->writes, (std::vector<uint32_t>{10000, 500}));
  heapDelete(out);
}

// 25000 bytes are two full blocks of 10240 and a rest of 4520. The full blocks, 20480 bytes, are
// counted during the write; the rest is counted only on close(), which makes three blocks
// requested in all.
TEST_F(DataStreamTest, LargeWriteGoesOutInWholeBlocksAndTheSizeFinderCountsIt) {
  auto* finder = heapNew<consolePersistSizeFinderSerialIPC>(true);
  aptr<serialIPC> channel(finder);
  auto* out = heapNew<outputDataStream>();
  out->setIPC(channel);
  std::vector<char> data(25000, 'y');
  EXPECT_TRUE(out->writeCopy(data.data(), 25000));
  EXPECT_EQ(finder->getTotal(), 20480u);
  out->close();
  EXPECT_EQ(finder->getTotal(), 25000u);
  EXPECT_EQ(finder->getRequestedCount(), 3u);
  heapDelete(out);
}

// The address of a local variable stands for any pointer at all. The fixture's halt handler
// records the halt and returns, so the test can go on and look at the printed message.
TEST_F(DataStreamTest, SizeFinderRejectsAnyRelease) {
  consolePersistSizeFinderSerialIPC finder(true);
  int dummy = 0;
  finder.release(&dummy);
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_NE(motiontest::printed.find("user supplied an invalid buffer"), std::string::npos);
}

TEST_F(DataStreamTest, MemoryChannelShowsAndConsumesItsBytes) {
  std::vector<char> buffer(100);
  consoleMemorySerialIPC memory(buffer.data(), 100, false);
  EXPECT_EQ(memory.getStatus() & serialIPC::statusConnected, serialIPC::statusConnected);
  void* block = nullptr;
  // The 3 going in must not limit the peek: it is overwritten with the number of bytes that
  // remain.
  uint32_t size = 3;
  memory.peek(block, size);
  EXPECT_EQ(block, buffer.data());
  EXPECT_EQ(size, 100u);
  size = 100;
  memory.read(block, size);
  EXPECT_EQ(size, 100u);
  memory.peek(block, size);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(memory.getStatus() & serialIPC::statusEndOfData, 0u);
  EXPECT_EQ(memory.getPos(), 100u);

  consoleMemorySerialIPC writer(buffer.data(), 100, true);
  // The request is for a whole block although the buffer has 100 bytes. It still yields the
  // current position, so the limit is enforced by write(), not here.
  EXPECT_EQ(writer.request(10240), buffer.data());
  writer.write(buffer.data(), 37);
  EXPECT_EQ(writer.getPos(), 37u);
  EXPECT_EQ(writer.request(10240), buffer.data() + 37);
  writer.write(buffer.data() + 37, 100);  // past the end: bounded and failed
  EXPECT_EQ(writer.getPos(), 100u);
  EXPECT_NE(writer.getStatus() & serialIPC::statusFailed, 0u);
}

// The channel is told of 40 bytes in a 64-byte buffer, which leaves byte 40 as a guard. 30 bytes
// fit; 20 more would make 50, so that write must fail.
TEST_F(DataStreamTest, OutputIntoASmallMemoryBufferFailsInsteadOfOverrunning) {
  std::vector<char> buffer(64, 0);
  aptr<serialIPC> channel(heapNew<consoleMemorySerialIPC>(buffer.data(), 40u, true));
  auto* out = heapNew<outputDataStream>();
  out->setIPC(channel);
  std::vector<char> data(50, 'z');
  EXPECT_TRUE(out->writeCopy(data.data(), 30));
  EXPECT_FALSE(out->writeCopy(data.data(), 20));
  EXPECT_TRUE(out->failed());
  heapDelete(out);
  // Checked after the stream is deleted, so that anything written out during its destruction would
  // show as well.
  EXPECT_EQ(buffer[40], 0);
}

// Three reads of 4 bytes are served from a single peeked window, and the channel hears of them
// only at close(), as one read of 12 and one release. A second close() must not commit those bytes
// again.
TEST_F(DataStreamTest, InputReadsFromOneWindowAndCommitsWhatItTook) {
  auto* rec = heapNew<recordingChannel>();
  aptr<serialIPC> channel(rec);
  auto* in = heapNew<inputDataStream>();
  in->setIPC(channel);
  char four[4];
  EXPECT_TRUE(in->readCopy(four, 4));
  EXPECT_TRUE(in->readCopy(four, 4));
  EXPECT_TRUE(in->readCopy(four, 4));
  EXPECT_EQ(rec->peeks, 1);
  in->close();
  EXPECT_EQ(rec->reads, (std::vector<uint32_t>{12}));
  EXPECT_EQ(rec->releases, 1);
  in->close();
  EXPECT_EQ(rec->reads.size(), 1u);
  heapDelete(in);
}

// Asking for 8 bytes when 3 remain copies the 3 and zeroes the rest. The output starts as nines so
// that the zero at index 3 proves it was written. The failure lasts: a later read of one byte
// fails too.
TEST_F(DataStreamTest, ReadPastTheEndOfAMemoryChannelFails) {
  std::vector<char> buffer = {1, 2, 3};
  aptr<serialIPC> channel(heapNew<consoleMemorySerialIPC>(buffer.data(), 3u, false));
  auto* in = heapNew<inputDataStream>();
  in->setIPC(channel);
  EXPECT_EQ(in->bytesLeft(), 3u);
  char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(in->readCopy(out, 8));
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 0);
  EXPECT_TRUE(in->failed());
  EXPECT_FALSE(in->readCopy(out, 1));
  heapDelete(in);
}

TEST_F(DataStreamTest, ConverterReversesBetweenPlacesAndTheHostConvertsNothing) {
  const char source[4] = {1, 2, 3, 4};
  char destination[4] = {9, 9, 9, 9};
  uniEnd::gamecubeAdapterToHost(destination, source, 4);
  EXPECT_EQ(std::vector<char>(destination, destination + 4), (std::vector<char>{4, 3, 2, 1}));
  // A size of zero must leave the destination as the previous call left it.
  uniEnd::gamecubeAdapterToTarget(destination, source, 0);
  EXPECT_EQ(destination[0], 4);
  // Holds on little-endian hosts, where only data marked as big-endian needs reversing.
  EXPECT_EQ(uniEnd::native(), uniEnd::littleEndianHost);
  EXPECT_FALSE(uniEnd(uniEnd::native()).reverses());
  EXPECT_TRUE(uniEnd(uniEnd::bigEndianHost).reverses());
}

}  // namespace
