// Speed-mode load streams: stored, LZO and double-LZO blocks read back exactly through the window, files
// handed out by key in order, and damaged or impossible streams fail instead of waiting.
#include <lzo/lzo1x.h>

#include <random>

#include "archive_fixture.h"
#include "engine/base/BIGcomp.h"
#include "platform/host/bytes.h"

using tools::BigWriter;
using tools::BlockMode;
using tools::LoadStreamWriter;

namespace {

constexpr uint32_t kRoot = 0x3D00AA00;

std::string Noise(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % alphabet);
  return s;
}

class BIGreadTest : public ArchiveTest {
 protected:
  BIGreadTest() { with_framework_ = false; }  // megabytes of stream fixtures
  // An archive holding the stream under the root key, optionally with its size in the size file.
  BFArchive* OpenStream(const std::string& stream, bool sizeFile = false, uint32_t sizeEntry = 0) {
    manager_->Shutdown();  // the stream is looked up in the first archive that holds its key
    BigWriter w(43);
    w.AddFile(0x1, "before");
    w.AddLoadStream(kRoot, stream);
    w.AddFile(0x2, "after the stream");
    if (sizeFile) w.AddFile(BinFileSizeKey, tools::StreamSizesFile({{kRoot, sizeEntry}}));
    return Open("stream" + std::to_string(counter_++) + ".bf", w.Build());
  }
  // Fetches the next file whatever its key.
  std::string Next() {
    LOA_OverrideKeyChecks(true);
    uint32_t len = 0;
    char* p = manager_->IOFetchFile(&len, nullptr);
    LOA_OverrideKeyChecks(false);
    return p == nullptr ? "<null>" : std::string(p, len);
  }
  int counter_ = 0;
};

TEST_F(BIGreadTest, EveryBlockFormReadsBackExactly) {
  struct Case {
    BlockMode mode;
    uint32_t block;
  };
  for (Case c : {Case{BlockMode::kStored, 0x8000}, Case{BlockMode::kLzo, 0x10000},
                 Case{BlockMode::kDoubleLzo, 0x20000}, Case{BlockMode::kLzo, 0x100000}}) {
    SCOPED_TRACE(c.block);
    LoadStreamWriter s;
    s.SetMode(c.mode);
    s.SetBlockSize(c.block);
    std::vector<std::string> files;
    for (uint32_t i = 0; i < 12; ++i) {
      files.push_back(Noise(1000 + i * 37000, i, i % 2 ? 4 : 256));
      s.AddFile(0x100 + i, files.back());
    }
    ASSERT_NE(OpenStream(s.Build()), nullptr);
    manager_->BeginSpeedMode(kRoot);
    ASSERT_EQ(BIG_gi_ReadMode, 2);
    EXPECT_TRUE(LOA_IsBinaryData());
    for (uint32_t i = 0; i < files.size(); ++i) {
      LOA_OverrideCurrentKey(0x100 + i);
      uint32_t len = 0;
      char* p = manager_->GetDefaultBF()->ReadFileTmp(0x999, &len, true, true);  // the stream, not the key
      ASSERT_NE(p, nullptr) << "file " << i;
      EXPECT_EQ(std::string(p, len), files[i]) << "file " << i;
    }
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    EXPECT_EQ(Next(), "<null>");  // the end block
    manager_->EndSpeedMode();
    EXPECT_EQ(BIG_gi_ReadMode, 0);
    EXPECT_FALSE(LOA_IsBinaryData());
  }
}

// Noise runs 60,000 bytes apart, beyond the reach of one LZO pass but not of a second one, then a noise
// tail that sets the first pass's output to the wanted size.
std::string WithIntermediateOf(size_t intermediate) {
  std::string base;
  for (int i = 0; i < 4; ++i) base += Noise(30000, 7) + std::string(30000, '\0');
  for (size_t t = 6000; t < 9000; ++t)
    if (tools::LzoSize(base + Noise(t, 9)) == intermediate) return base + Noise(t, 9);
  return {};
}

TEST_F(BIGreadTest, DoubleBlockWithFullIntermediateBufferDecodes) {
  std::string data = WithIntermediateOf(0x20000);
  ASSERT_EQ(tools::LzoSize(data), 0x20000u);
  std::string block = tools::EncodeDoubleBlock(data);
  ASSERT_NE(BIGcomp_ui_Read32(block.data() + 4) & BIGcomp_Cul_DoubleFlag, 0u);
  std::vector<uint8_t> out(data.size());
  BIGcomp_tdst_DecompressParams_ p{reinterpret_cast<const uint8_t*>(block.data()), out.data(), 0, 0};
  const uint8_t* end = reinterpret_cast<const uint8_t*>(block.data()) + block.size();
  EXPECT_EQ(BIGcomp_DecodeAllAvailableBlocks(&p, end, static_cast<uint32_t>(out.size())), end);
  EXPECT_EQ(p.ul_Total, data.size());
  EXPECT_TRUE(std::string(out.begin(), out.end()) == data);
  // One byte more of intermediate stream does not fit its buffer: damage, not an overflow.
  std::string over = WithIntermediateOf(0x20001);
  ASSERT_FALSE(over.empty());
  std::string bad = tools::EncodeDoubleBlockUnchecked(over);
  std::vector<uint8_t> out2(over.size());
  BIGcomp_tdst_DecompressParams_ q{reinterpret_cast<const uint8_t*>(bad.data()), out2.data(), 0, 0};
  BIGcomp_DecodeAllAvailableBlocks(&q, reinterpret_cast<const uint8_t*>(bad.data()) + bad.size(), 0x100000);
  EXPECT_EQ(q.i_Status, BIGcomp_Status_Damaged);
  EXPECT_EQ(q.ul_Total, 0u);
}

TEST_F(BIGreadTest, FilesWithOtherKeysAreSkippedUnlessChecksAreOverridden) {
  LoadStreamWriter s;
  s.AddFile(0x10, "ten");
  s.AddFile(0x11, "eleven");
  s.AddFile(0x12, "twelve");
  s.AddFile(0x13, "thirteen");
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(kRoot);
  LOA_OverrideCurrentKey(0x12);
  uint32_t len = 0;
  char* p = manager_->IOFetchFile(&len, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, len), "twelve");
  LOA_OverrideCurrentKey(0xFFFFFFFFu);
  EXPECT_EQ(Next(), "thirteen");
  // A key that never comes ends at the end of the stream, not in a wait.
  LOA_OverrideCurrentKey(0x55);
  EXPECT_EQ(manager_->IOFetchFile(&len, nullptr), nullptr);
  LOA_OverrideCurrentKey(0xFFFFFFFFu);
  manager_->EndSpeedMode();
}

TEST_F(BIGreadTest, StreamSizeComesFromTheSizeFileWhenItHasAnEntry) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kStored);
  s.AddFile(0x10, "ten");
  std::string stream = s.Build();
  // A size word of 0 is overridden by the size file's entry.
  std::string zeroed = stream;
  zeroed[0] = zeroed[1] = zeroed[2] = zeroed[3] = 0;
  ASSERT_NE(OpenStream(zeroed, true, static_cast<uint32_t>(stream.size())), nullptr);
  manager_->BeginSpeedMode(kRoot);
  EXPECT_EQ(Next(), "ten");
  manager_->EndSpeedMode();
  // Without an entry a size word below 4 (the word's own bytes) fails the first read.
  ASSERT_NE(OpenStream(zeroed), nullptr);
  manager_->BeginSpeedMode(kRoot);
  EXPECT_EQ(Next(), "<null>");
  manager_->EndSpeedMode();
}

TEST_F(BIGreadTest, BlocksSplitAcrossPullsAndWindowRefillsReadBack) {
  // Many files over several megabytes: blocks straddle the 0x40000 pulls and the 1 MB window refills.
  LoadStreamWriter s;
  s.SetMode(BlockMode::kLzo);
  s.SetBlockSize(0x30000);
  std::vector<std::string> files;
  for (uint32_t i = 0; i < 40; ++i) {
    files.push_back(Noise(90000 + 4097 * i, 100 + i, 16));
    s.AddFile(0x200 + i, files.back());
  }
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(kRoot);
  for (const std::string& f : files) ASSERT_EQ(Next(), f);
  manager_->EndSpeedMode();
}

TEST_F(BIGreadTest, ReadOfExactlyTheBytesLeftDecodesNothingMore) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kStored);
  s.AddContent("abcdefgh");
  s.CutBlock();
  s.AddContent("ijkl");
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(kRoot);
  BFArchive* a = manager_->GetDefaultBF();
  char* p = nullptr;
  ASSERT_EQ(a->Read_SpeedMode(&p, 4), 1);
  EXPECT_EQ(BFArchive::sm_iDecompressedSize, 12u);  // both blocks came in the first pull
  ASSERT_EQ(a->Read_SpeedMode(&p, 8), 1);
  EXPECT_EQ(std::string(p, 8), "efghijkl");
  EXPECT_EQ(a->Read_SpeedMode(&p, 1), 0);  // past the end block
  manager_->EndSpeedMode();
}

// A read that the window could hold, but whose completing block does not fit beside the bytes still
// unread, can never be served: it fails at once instead of waiting for room.
TEST_F(BIGreadTest, ABlockThatCannotFitBesideTheUnreadBytesFailsTheRead) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kLzo);
  s.SetBlockSize(0x100000);
  s.AddContent(std::string(0x80000, 'a'));
  s.CutBlock();
  s.AddContent(std::string(0xC0000, 'b'));
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(kRoot);
  BFArchive* a = manager_->GetDefaultBF();
  char* p = nullptr;
  ASSERT_EQ(a->Read_SpeedMode(&p, 0x30000), 1);
  EXPECT_EQ(BFArchive::sm_iDecompressedSize, 0x80000u) << "the second block waits for room";
  // 0x50000 bytes unread and a block of 0xC0000: more than the window.
  EXPECT_EQ(a->Read_SpeedMode(&p, 0x60000), 0);
  EXPECT_EQ(a->Read_SpeedMode(&p, 1), 0) << "and the stream stays failed";
  manager_->EndSpeedMode();
}

TEST_F(BIGreadTest, EndBlockStopsDecodingEvenWithBytesAfterIt) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kStored);
  s.AddFile(0x10, "ten");
  std::string trailer = tools::EncodeBlock(std::string(100, 'z'), BlockMode::kStored);
  ASSERT_NE(OpenStream(s.Build(trailer)), nullptr);
  manager_->BeginSpeedMode(kRoot);
  EXPECT_EQ(Next(), "ten");
  EXPECT_EQ(Next(), "<null>");
  manager_->EndSpeedMode();
}

TEST_F(BIGreadTest, ImpossibleStreamsFailWithoutWaiting) {
  auto block = [](uint32_t d, uint32_t word, std::string bytes) {
    host::ByteBuffer b;
    b.U32LE(d);
    b.U32LE(word);
    b.Bytes(bytes.data(), bytes.size());
    return b.data();
  };
  auto stream = [](std::string body) {
    host::ByteBuffer b;
    b.U32LE(static_cast<uint32_t>(body.size() + 4));
    b.Bytes(body.data(), body.size());
    return b.data();
  };
  std::string header("\x10\0\0\0\0\0\0\0\x10\0\0\0", 12);
  std::string lzoGarbage = block(64, 20, std::string(20, '\x55'));
  std::string tooBig = block(0x200000, 16, std::string(16, 'a'));
  std::string overBlock = block(0x80000, 0x50000, std::string(0x50000, 'b'));
  std::string storedLarger = block(4, 8, "12345678");
  std::string fileOverWindow("\x01\0\x20\0\0\0\0\0\x10\0\0\0", 12);  // 0x200001 bytes
  std::vector<std::pair<const char*, std::string>> cases = {
      {"damaged LZO", stream(lzoGarbage)},
      {"block over the window", stream(tooBig)},
      {"block over the block limit", stream(overBlock)},
      {"stored larger than decompressed", stream(storedLarger)},
      {"stream ends inside a block", stream(block(16, 16, "short"))},
      {"no end block", stream(block(12, 12, header))},
      {"file over the window", stream(block(12, 12, fileOverWindow) + std::string(4, '\0'))},
      {"size word above the data",
       [&] {
         std::string s = stream(block(12, 12, header));
         s[2] = 0x10;
         return s;
       }()},
  };
  for (const auto& [what, bytes] : cases) {
    ASSERT_NE(OpenStream(bytes), nullptr) << what;
    manager_->BeginSpeedMode(kRoot);
    EXPECT_EQ(Next(), "<null>") << what;
    EXPECT_EQ(Next(), "<null>") << what;  // and stays failed
    manager_->EndSpeedMode();
  }
}

TEST_F(BIGreadTest, RootKeyAbsentLeavesReadModeZeroAndReadsFilesDirectly) {
  LoadStreamWriter s;
  s.AddFile(0x10, "ten");
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(0x4242);
  EXPECT_EQ(BIG_gi_ReadMode, 0);
  EXPECT_EQ(Read(manager_->GetDefaultBF(), 0x1), "before");
  uint32_t len = 7;
  EXPECT_EQ(manager_->IOFetchFile(&len, nullptr), nullptr);
  EXPECT_EQ(len, 7u);  // untouched outside read mode 2
  EXPECT_EQ(manager_->IOFetchBuffer(4, nullptr), nullptr);
  manager_->EndSpeedMode();
  // Speed mode off: nothing starts.
  LOA_gb_SpeedMode = 0;
  manager_->BeginSpeedMode(kRoot);
  EXPECT_EQ(BIG_gi_ReadMode, 0);
  LOA_gb_SpeedMode = 1;
}

TEST_F(BIGreadTest, GetFileLengthInsideAStreamTakesTheNextFourBytes) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kStored);
  s.AddContent(std::string("\x05\0\0\x80", 4));
  ASSERT_NE(OpenStream(s.Build()), nullptr);
  manager_->BeginSpeedMode(kRoot);
  EXPECT_EQ(manager_->GetDefaultBF()->GetFileLength(0x1), 5u);
  manager_->EndSpeedMode();
}

// The size word counts the stream's bytes from its own first byte: the writer writes the stream's whole
// length, the reader takes exactly that many bytes, and a plain read of the root (which takes the word as
// a length word) runs 4 bytes past the stream but never past the archive's end.
TEST_F(BIGreadTest, TheSizeWordCountsTheWholeStreamAndAPlainReadOfTheRootStaysInTheArchive) {
  LoadStreamWriter s;
  s.SetMode(BlockMode::kStored);
  s.AddFile(0x10, "ten");
  const std::string stream = s.Build();
  host::ByteReader word(stream.data(), 4);
  EXPECT_EQ(word.U32(), stream.size());
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "written last" : "followed by a file");
    manager_->Shutdown();
    BigWriter w(43);
    w.AddFile(0x1, "before");
    w.AddLoadStream(kRoot, stream);
    if (!last) w.AddFile(0x2, "after the stream");
    BFArchive* a = Open("plain" + std::to_string(counter_++) + ".bf", w.Build());
    ASSERT_NE(a, nullptr);
    if (last) {
      EXPECT_EQ(Read(a, kRoot), "<null>");
    } else {
      // The stream after its word, then the next record's length word.
      host::ByteBuffer next;
      next.U32LE(16);
      EXPECT_EQ(Read(a, kRoot), stream.substr(4) + next.data());
      EXPECT_EQ(Read(a, 0x2), "after the stream");
    }
    manager_->BeginSpeedMode(kRoot);
    EXPECT_EQ(Next(), "ten");
    EXPECT_EQ(BFArchive::sm_iCompressedSize, stream.size()) << "the bytes after the stream are not its own";
    EXPECT_EQ(Next(), "<null>");
    manager_->EndSpeedMode();
  }
}

}  // namespace
