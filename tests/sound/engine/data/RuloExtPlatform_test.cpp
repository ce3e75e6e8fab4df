// The platform extension: memory types, path fix-up, blocking files, error display and the streams.
#include <cstring>
#include <vector>

#include "sound/engine/data/RuloExtStream.h"
#include "sound/engine/rulodefaultquorallocator.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

struct FixUpCase {
  const char* prefix;
  const char* path;
  const char* expected;
};

TEST_F(DataTest, PathFixUpFollowsThePrefix) {
  const std::string longPath(600, 'a');
  const FixUpCase cases[] = {
      {"", "/snd/a.bao", "/snd/a.bao"},
      {"host:", "/snd/a.bao", "host:snd/a.bao"},
      {"host:", "snd/a.bao", "host:snd/a.bao"},
      {"host:", "\\snd\\a.bao", "host:\\snd\\a.bao"},
      // Only "host:" drops a leading slash; no separator is added or removed.
      {"dvd/", "/snd/a.bao", "dvd//snd/a.bao"},
      {"game:", "/snd/a.bao", "game:/snd/a.bao"},
      {"dvd", "snd/a.bao", "dvdsnd/a.bao"},
      {"dvd/", "game:snd/a.bao", "game:snd/a.bao"},
      {"dvd/", "snd/x:y.bao", "snd/x:y.bao"},
      {"dvd/", "\\\\server\\a.bao", "\\\\server\\a.bao"},
      {"dvd/", "snd\\a.bao", "dvd/snd\\a.bao"},
  };
  for (const FixUpCase& c : cases) {
    SetRuloPluginDevicePrefix(c.prefix);
    char out[kSndPathSize];
    QuorPathFixUp(c.path, out);
    EXPECT_STREQ(out, c.expected) << c.prefix << " + " << c.path;
  }
  SetRuloPluginDevicePrefix("");
  char out[kSndPathSize];
  QuorPathFixUp(longPath.c_str(), out);
  EXPECT_EQ(std::strlen(out), 511u);
  SetRuloPluginDevicePrefix(std::string(600, 'p').c_str());
  EXPECT_EQ(std::strlen(GetRuloPluginDevicePrefix()), 511u);
  // The prefix and the path together are cut to 511 characters too.
  QuorPathFixUp("snd/a.bao", out);
  EXPECT_EQ(std::string(out), std::string(511, 'p'));
}

TEST_F(DataTest, MemoryTypesPickTheirAllocator) {
  static int secondaryAllocs;
  secondaryAllocs = 0;
  RuloExt::Memory::Hooks secondary{[](size_t size, uint32_t) -> void* {
                                     ++secondaryAllocs;
                                     return std::malloc(size);
                                   },
                                   [](void* block, uint32_t) { std::free(block); }};
  RuloExt::Memory::SetSecondaryAllocator(&secondary);
  std::vector<std::string> messages;
  static std::vector<std::string>* sink = nullptr;
  sink = &messages;
  RuloExt::Error::fn_WriteErrorToToolConsole = [](const char* message) { sink->push_back(message); };

  // The fixture's own blocks started the service; stop it so that this test sees it from the start.
  const uint32_t before = RuloExt::Memory::GetInitCount();
  for (uint32_t i = 0; i < before; ++i) RuloExt::Memory::Uninit();
  ASSERT_EQ(RuloExt::Memory::GetInitCount(), 0u);

  // The first block starts the service, which takes the second-bank allocator as it starts.
  void* mem2 = RuloExt::Memory::Alloc(64, 4, RuloExt::Memory::kMemoryTypeMem2Other);
  EXPECT_NE(mem2, nullptr);
  EXPECT_EQ(secondaryAllocs, 1);
  EXPECT_EQ(RuloExt::Memory::GetInitCount(), 1u);
  RuloExt::Memory::Free(mem2, 4, RuloExt::Memory::kMemoryTypeMem2Other);
  RuloExt::Memory::Uninit();
  void* grown = RuloExt::Memory::Realloc(nullptr, 16, 0, RuloExt::Memory::kMemoryTypeMem2);
  EXPECT_NE(grown, nullptr);
  EXPECT_EQ(secondaryAllocs, 2);
  EXPECT_EQ(RuloExt::Memory::GetInitCount(), 1u);
  RuloExt::Memory::Free(grown, 0, RuloExt::Memory::kMemoryTypeMem2);

  // Starts and stops are counted.
  EXPECT_TRUE(RuloExt::Memory::Init());
  EXPECT_EQ(RuloExt::Memory::Alloc(8, 0, static_cast<RuloExt::Memory::eMemoryType>(3)), nullptr);
  EXPECT_EQ(RuloExt::Memory::Alloc(8, 0, RuloExt::Memory::kMemoryTypeDefault,
                                   static_cast<RuloExt::Memory::eAllocatorType>(1)),
            nullptr);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Unsupported memory type for the current platform!");
  EXPECT_EQ(messages[1], "Unsupported memory type or allocator for the current platform!");
  RuloExt::Memory::Uninit();
  EXPECT_EQ(RuloExt::Memory::GetInitCount(), 1u);
  RuloExt::Memory::Uninit();
  EXPECT_EQ(RuloExt::Memory::GetInitCount(), 0u);
  // A free needs no start and starts nothing.
  void* heap = std::malloc(8);
  RuloExt::Memory::Free(heap, 0, RuloExt::Memory::kMemoryTypeDefault);
  EXPECT_EQ(RuloExt::Memory::GetInitCount(), 0u);

  RuloExt::Memory::SetSecondaryAllocator(nullptr);
  for (uint32_t i = 0; i < before; ++i) RuloExt::Memory::Init();
  RuloExt::Memory::SetSecondaryAllocator(nullptr);
  RuloExt::Error::fn_WriteErrorToToolConsole = nullptr;
}

TEST_F(DataTest, PromptModeKeysMessagesByTheirHash) {
  RuloExt::Error::SND_fn_vInitErrorSnd();
  RuloExt::Error::SND_fn_vSetDisplayErrorMode(RuloExt::Error::kDisplayPromptOnce);
  const uint32_t before = RuloExt::Error::GetDialogCount();
  RuloExt::Error::SND_fn_vDisplayError("twice", nullptr);
  RuloExt::Error::SND_fn_vDisplayError("twice", nullptr);
  EXPECT_EQ(RuloExt::Error::GetDialogCount(), before + 2);  // the dialog always asks to see it again
  RuloExt::Error::SND_fn_vSetDisplayErrorMode(RuloExt::Error::kDisplayEngineSetting);
  RuloExt::Error::SND_fn_vDisplayError("quiet", nullptr);
  EXPECT_EQ(RuloExt::Error::GetDialogCount(), before + 2);
  RuloExt::Error::SND_fn_vDesInitErrorSnd();
}

TEST_F(DataTest, BlockingFilesReadSizeAndKeepTheirPosition) {
  soundtool::Bytes bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  Put("snd/file.bin", bytes);
  SetRuloPluginDevicePrefix("host:");
  EXPECT_NE(SND_fn_bTestFileExistSnd("/snd/FILE.bin"), 0);
  EXPECT_EQ(SND_fn_bTestFileExistSnd("/snd/none.bin"), 0);
  const SndFileHandle file = SND_fn_hOpenFileReadSnd("/snd/file.bin");
  ASSERT_NE(file, SndInvalidFile());
  uint8_t first[3];
  EXPECT_EQ(SND_fn_ulReadFileSnd(file, 3, first, nullptr), 3u);
  EXPECT_EQ(SND_fn_ulGetFileSize(file), 1000u);
  std::vector<uint8_t> rest(2000);
  int32_t status = 1;
  EXPECT_EQ(SND_fn_ulReadFileSnd(file, 2000, rest.data(), &status), 997u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::memcmp(rest.data(), bytes.data() + 3, 997), 0);
  SND_fn_vCloseFileSnd(file);
  EXPECT_EQ(SND_fn_hOpenFileReadSnd("/snd/none.bin"), SndInvalidFile());
}

TEST_F(DataTest, StreamsReadRangesAndReportTheirEnd) {
  soundtool::Bytes bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  Put("s.bin", bytes);
  SND_fn_vMediaCheckDone();
  EXPECT_EQ(SND_fn_hCreateStreamAsyncSnd("missing.bin", -2), SndInvalidStream());
  const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd("s.bin", -2);
  ASSERT_NE(stream, SndInvalidStream());
  EXPECT_NE(SND_fn_bIsMediaCheckRequested(), 0);
  SND_fn_vMediaCheckDone();

  std::vector<uint8_t> out(70000);
  EXPECT_TRUE(SND_PackageManager::StreamFromFile(stream, 1234, 70000, out.data(), false));
  EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 1234, 70000), 0);
  EXPECT_EQ(SND_GetStreamBufferSize(stream), 0x8000u);
  EXPECT_EQ(SND_fn_bIsAStreamReading(), 0);
  // A range that runs past the end of the file ends with code 3.
  EXPECT_FALSE(SND_PackageManager::StreamFromFile(stream, 99990, 100, out.data(), false));
  uint32_t given = 0;
  EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(SndInvalidStream(), 4, out.data(), &given), SND_StreamBadHandle);
  SND_fn_vDestroyStreamAsyncSnd(stream);
  EXPECT_EQ(SND_GetStreamCount(), 0u);
}

// A reader that asks for more than the stream holds but no more than its buffer takes nothing until the
// bytes are there: the stream must refill whatever room the last read freed. Here the buffer is full
// after the first read but for its first 1000 bytes; a hang (caught by the test's time limit) is the fault.
TEST_F(DataTest, AStreamRefillsTheRoomAReadFreesSoALargerReadArrives) {
  soundtool::Bytes bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  Put("s.bin", bytes);
  const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd("s.bin", -2);
  ASSERT_NE(stream, SndInvalidStream());
  SND_fn_vStartStreamAsyncSnd(stream, 0, 100000);
  std::vector<uint8_t> out(33000);
  uint32_t received = 0;
  for (uint32_t wanted : {1000u, 32000u}) {
    const uint32_t end = received + wanted;
    while (received < end) {
      uint32_t given = 0;
      const SND_tdeStreamResult code =
          SND_fn_eSynchStreamAsyncSnd(stream, end - received, out.data() + received, &given);
      ASSERT_NE(code, SND_StreamEndOfFile);
      received += given;
      if (given == 0) SndQuor::System::Sleep(1);
    }
  }
  EXPECT_EQ(std::memcmp(out.data(), bytes.data(), received), 0);
  SND_fn_vDestroyStreamAsyncSnd(stream);
}

TEST_F(DataTest, StreamBufferFollowsTheHintAndThePrefetch) {
  Put("s.bin", soundtool::Bytes(64));
  struct Case {
    int32_t hint;
    float prefetch;
    uint32_t expected;
  };
  // The prefetch length is set once per start of the service.
  for (const Case& c : {Case{40000, 0.5f, 32768}, Case{40000, 2.0f, 80000}}) {
    SND_fn_vDesInitStreamAsyncSnd();
    SND_fn_bInitStreamAsyncSnd(4, c.prefetch);
    const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd("s.bin", c.hint);
    SND_fn_vStartStreamAsyncSnd(stream, 0, 64);
    EXPECT_EQ(SND_GetStreamBufferSize(stream), c.expected) << c.hint << " " << c.prefetch;
    SND_fn_vDestroyStreamAsyncSnd(stream);
  }
  SND_fn_vDesInitStreamAsyncSnd();
}

}  // namespace
}  // namespace sound_data_test
