#include "framework/asynchstream.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/asynchfile.h"
#include "framework/error.h"
#include "framework/system.h"
#include "tests/framework/asynchdevice_fixture.h"

namespace Quor {
namespace {

using AsynchStreamTest = AsynchDeviceFixture;

// Reads the whole stream with calls that never wait, yielding to the device in between.
std::vector<uint8_t> Drain(AsynchStream& stream, size_t expected, uint32_t chunk) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(chunk);
  int idle = 0;
  while (out.size() < expected && idle < 100000) {
    const uint32_t got = stream.Read(buffer.data(), chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    if (got == 0) {
      ++idle;
      stream.PollData(1);
    } else {
      idle = 0;
    }
  }
  return out;
}

TEST_F(AsynchStreamTest, PrefetchingStreamReturnsTheFileExactly) {
  StartDevice();
  AsynchStream stream(0x20000, 0, ~0ull, false);
  ASSERT_TRUE(stream.SetFile("game:Data/Big.bin"));
  stream.InitStream(0, kBigSize);
  // Nothing has arrived yet: a read returns what there is, without waiting.
  std::vector<uint8_t> out = Drain(stream, kBigSize, 7777);
  EXPECT_EQ(out.size(), kBigSize);
  EXPECT_EQ(out, big_);
  char extra[4];
  EXPECT_EQ(stream.Read(extra, 4), 0u);
  // Every cluster went back: the whole read never held more than the prefetch window.
  EXPECT_GE(dvd_testing::GetReadCount(), kBigSize / 65536);
}

TEST_F(AsynchStreamTest, WindowLimitsReadAheadAndSeeksStayInside) {
  StartDevice();
  AsynchStream stream(0x40000, 0, ~0ull, false);
  ASSERT_TRUE(stream.SetFile("disk:data/big.bin"));
  stream.InitStream(5000, 100);
  EXPECT_EQ(stream.m_FetchSize, 100u);
  while (stream.ReadyToRead() < 100) stream.PollData(1);
  EXPECT_EQ(stream.ReadyToRead(), 100u);
  // A seek forward inside the received data skips without a new fetch.
  ASSERT_TRUE(stream.Seek(5040));
  EXPECT_EQ(stream.m_PendingId, 0u);
  uint8_t bytes[100];
  EXPECT_EQ(stream.Read(bytes, 100), 60u);
  EXPECT_EQ(stream.m_PendingId, 0u);  // nothing beyond the window is asked for
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 60),
            std::vector<uint8_t>(big_.begin() + 5040, big_.begin() + 5100));
  // Backward: flushed and fetched again from the target.
  ASSERT_TRUE(stream.Seek(5010));
  while (stream.ReadyToRead() < 10) stream.PollData(1);
  EXPECT_EQ(stream.Read(bytes, 10), 10u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10),
            std::vector<uint8_t>(big_.begin() + 5010, big_.begin() + 5020));
  EXPECT_FALSE(stream.Seek(kBigSize + 1));
  EXPECT_EQ(Error::Get(), ErrorList::OutOfRange);
  EXPECT_TRUE(stream.Seek(File::END));
  EXPECT_EQ(stream.ReadyToRead(), 0u);
}

TEST_F(AsynchStreamTest, ReadsNeverWaitForTheDiscAndDestructionCancelsTheFetch) {
  StartDevice();
  {
    AsynchStream stream(0x20000, 0, ~0ull, false);
    ASSERT_TRUE(stream.SetFile("disk:data/big.bin"));
    dvd_testing::PauseDrive(true);
    stream.InitStream(0, kBigSize);
    uint8_t bytes[10];
    EXPECT_EQ(stream.Read(bytes, 10), 0u);
    EXPECT_EQ(stream.ReadyToRead(), 0u);
    dvd_testing::PauseDrive(false);
    while (stream.ReadyToRead() < 10) stream.PollData(1);
    EXPECT_EQ(stream.Read(bytes, 10), 10u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), std::vector<uint8_t>(big_.begin(), big_.begin() + 10));
    dvd_testing::PauseDrive(true);
    stream.Seek(500000);  // a fetch the paused drive holds
    EXPECT_NE(stream.m_PendingId, 0u);
  }
  // The stream closed its file with the fetch still held: nothing is left open or current.
  EXPECT_EQ(device_->GetFileByNo(0), nullptr);
  EXPECT_EQ(device_->m_CurrentRequest, nullptr);
  dvd_testing::PauseDrive(false);
}

TEST_F(AsynchStreamTest, AFetchThatFailsIsFetchedAgainAndTheBytesAreUnchanged) {
  StartDevice(0);
  AsynchStream stream(0x10000, 0, ~0ull, true);
  ASSERT_TRUE(stream.SetFile("disk:f70k.bin"));
  dvd_testing::FailNthRead(1);
  stream.InitStream(0, 70000);
  std::vector<uint8_t> out = Drain(stream, 70000, 4096);
  EXPECT_EQ(out, f70k_);
}

}  // namespace
}  // namespace Quor
