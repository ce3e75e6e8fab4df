// Speed mode: the archive's pre-built load streams, pulled sequentially from the disc, their blocks
// decompressed into a 1 MB window and handed out file by file in the order the loader asks for them.
// Host: every size is checked against what can be served; a damaged block, a block or file over the
// window, or a stream that ends early fails the read (and the load of its key) instead of looping.
#include <algorithm>
#include <cstring>

#include "engine/base/BIGcomp.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/system.h"
#include "platform/os/os_report.h"

// These statics are shared by every archive, so only one load stream can be open at a time.
// Decompressed bytes fill the window at sm_pReadBuffer up to sm_iDecompressedSize, and
// sm_ul64ReadSeek marks the first one not yet handed out, so the seek never passes the size.
char* BFArchive::sm_pReadBuffer = nullptr;
uint32_t BFArchive::sm_iReadSize = BIG_Cul_ReadWindowSize;
uint32_t BFArchive::sm_iDecompressedSize = 0;
uint64_t BFArchive::sm_ul64ReadSeek = 0;
uint8_t* BFArchive::sm_pCompressedBuffer_r = nullptr;
uint8_t* BFArchive::sm_pCompressedBuffer = nullptr;
uint32_t BFArchive::sm_iCompressedSize = 0;
uint8_t* BFArchive::sm_pCompressedNextBlock = nullptr;
// Bytes of the stream still to be pulled, beyond those already in the compressed area.
uint32_t BFArchive::sm_iBinFileSize = 0;
uint32_t BFArchive::sm_iBinFileReadSize = 0;
uint32_t BFArchive::sm_ulSizeOfCurrentBinFile = 0xFFFFFFFFu;
uint64_t BFArchive::sm_ul64ReadPos = 0;
uint64_t BFArchive::sm_ul64RealSeek = 0;
bool BFArchive::sm_bStreamFailed = false;
bool BFArchive::sm_bStreamEnded = false;

uint32_t LOA_g_KeyOverride = 0xFFFFFFFFu;
bool LOA_g_OverrideKeyChecks = false;

void LOA_OverrideCurrentKey(uint32_t key) { LOA_g_KeyOverride = key; }
void LOA_OverrideKeyChecks(bool flag) { LOA_g_OverrideKeyChecks = flag; }

namespace {

constexpr uint32_t kFirstPull = 0x20000;
// The compressed area never holds more than this, which fits the 0xD7800 bytes that BIG_BinBuffer
// has after the window.
constexpr uint32_t kPullLimit = 0x40000;

}  // namespace

// Only positions the stream: the null sm_pReadBuffer left here makes the first Read_SpeedMode
// attach the buffers and pull data. A key without a position leaves the read mode at 0, so the
// manager's fetches return null.
void BFArchive::BeginSpeedMode(uint32_t key) {
  m_ulCurrentStreamKey = key;
  sm_ul64ReadSeek = 0;
  sm_pReadBuffer = nullptr;
  sm_pCompressedBuffer = nullptr;
  sm_iCompressedSize = 0;
  sm_iDecompressedSize = 0;
  sm_ul64RealSeek = 0;
  sm_bStreamFailed = false;
  sm_bStreamEnded = false;
  BIG_gi_ReadMode = 0;
  uint64_t pos = SearchKeyToPos(key);
  if (pos == BIG_C_InvalidPos) return;
  sm_ul64ReadPos = pos;
  BIG_gi_ReadMode = 2;
  sm_iReadSize = BIG_Cul_ReadWindowSize;
  // 0xFFFFFFFF means the size is unknown: the stream is then opened without a bound and the first
  // read takes the size from the stream's leading word.
  sm_ulSizeOfCurrentBinFile = GetStreamSize(key);
  m_Stream.SetPrefetchSize(kPullLimit);
  m_Stream.InitStream(pos,
                      sm_ulSizeOfCurrentBinFile == 0xFFFFFFFFu ? ~uint64_t{0} : sm_ulSizeOfCurrentBinFile);
}

void BFArchive::EndSpeedMode() {
  if (sm_pReadBuffer != nullptr && BIG_gi_ReadMode == 2) {
    // The buffers are forgotten, not freed: BIG_BinBuffer stays allocated for the next stream.
    sm_pReadBuffer = nullptr;
    sm_pCompressedBuffer = nullptr;
    sm_iCompressedSize = 0;
  }
  BIG_gi_ReadMode = 0;
}

uint32_t BFArchive::GetDataFromStreamingBuffer(uint32_t min, char* destination, uint32_t max) {
  // Takes what is already there, but at least min and at most max: with 0x5000 bytes ready, min 4
  // and max 0x20000, it asks for 0x5000. The result falls short of that only when the stream ends.
  uint32_t want = std::min(std::max(m_Stream.ReadyToRead(), min), max);
  uint32_t got = 0;
  while (got < want) {
    LOA_YieldToMain();
    LOA_MediaErrorWait();
    uint32_t r = m_Stream.Read(destination + got, want - got);
    // Zero bytes before the end means the data has not arrived yet, so wait and ask again.
    if (r == 0) {
      if (m_Stream.AtEnd()) break;  // nothing more can arrive: return what came
      Quor::System::Sleep(1);
      continue;
    }
    got += r;
  }
  return got;
}

// Appends every complete block that fits the window's free room; false when the stream is damaged.
bool BFArchive::Fill(uint32_t room) {
  BIGcomp_tdst_DecompressParams_ p;
  p.p_Source = sm_pCompressedNextBlock;
  p.p_Destination = reinterpret_cast<uint8_t*>(sm_pReadBuffer) + sm_iDecompressedSize;
  const uint8_t* end = sm_pCompressedBuffer + sm_iCompressedSize;
  // The returned position is the first block not decoded, for lack of bytes or of room; the next
  // call resumes there.
  sm_pCompressedNextBlock = const_cast<uint8_t*>(BIGcomp_DecodeAllAvailableBlocks(&p, end, room));
  sm_iDecompressedSize += p.ul_Total;
  if (p.i_Status == BIGcomp_Status_End) sm_bStreamEnded = true;
  if (p.i_Status == BIGcomp_Status_Damaged) {
    OSReport("Load stream %08X: damaged block\n", m_ulCurrentStreamKey);
    sm_bStreamFailed = true;
    return false;
  }
  return true;
}

// Returns 1 with a pointer to n contiguous bytes inside the window, or 0 with a null pointer. The
// bytes are not copied out, so the pointer holds only until the next read, which may move or
// overwrite them. A failure is remembered, and later reads fail until BeginSpeedMode clears it.
int32_t BFArchive::Read_SpeedMode(char** pointer, uint32_t n) {
  *pointer = nullptr;
  if (sm_bStreamFailed) return 0;
  if (n > sm_iReadSize) {
    OSReport("Load stream %08X: read of %u bytes exceeds the window\n", m_ulCurrentStreamKey, n);
    sm_bStreamFailed = true;
    return 0;
  }
  if (sm_pReadBuffer == nullptr) {
    if (BIG_BinBuffer == nullptr) BIG_InitBuffers();
    if (BIG_BinBuffer == nullptr) {
      sm_bStreamFailed = true;
      return 0;
    }
    sm_pReadBuffer = reinterpret_cast<char*>(BIG_BinBuffer);
    sm_pCompressedBuffer_r = BIG_BinBuffer + BIG_Cul_ReadWindowSize;
    sm_pCompressedBuffer = sm_pCompressedBuffer_r;
    uint32_t pulled =
        GetDataFromStreamingBuffer(4, reinterpret_cast<char*>(sm_pCompressedBuffer), kFirstPull);
    if (pulled < 4) {
      sm_bStreamFailed = true;
      return 0;
    }
    // The size, from the size file or the size word, counts the stream's bytes from the word's first byte.
    uint32_t size = sm_ulSizeOfCurrentBinFile != 0xFFFFFFFFu ? sm_ulSizeOfCurrentBinFile
                                                             : BIGcomp_ui_Read32(sm_pCompressedBuffer);
    if (size < 4) {
      sm_bStreamFailed = true;
      return 0;
    }
    // With a size of 0x30000, 0x20000 bytes are pulled now and 0x10000 remain in sm_iBinFileSize;
    // with a size of 0x100, a larger pull is cut to 0x100 and nothing remains.
    uint32_t chunk = std::min(size, kFirstPull);
    if (pulled < chunk)
      pulled += GetDataFromStreamingBuffer(
          chunk - pulled, reinterpret_cast<char*>(sm_pCompressedBuffer) + pulled, chunk - pulled);
    // Bytes pulled beyond the stream's size are not part of it.
    sm_iCompressedSize = std::min(pulled, size);
    sm_iBinFileSize = size - sm_iCompressedSize;
    if (pulled < chunk) sm_iBinFileSize = 0;  // the file ends before its stream does
    sm_iBinFileReadSize = std::min(sm_iBinFileSize, kPullLimit);
    sm_ul64ReadSeek = 0;
    sm_iDecompressedSize = 0;
    // The first block follows the four-byte size word.
    sm_pCompressedNextBlock = sm_pCompressedBuffer + 4;
    if (!Fill(sm_iReadSize)) return 0;
  }
  // Too few unread bytes: they move to the window's start to make room behind them. With 0xFF000
  // decompressed, a seek of 0xFE000 and n of 0x2000, the last 0x1000 bytes move to the front and
  // at least 0x1000 more must be decoded.
  if (sm_iDecompressedSize - sm_ul64ReadSeek < n) {
    uint32_t unread = sm_iDecompressedSize - static_cast<uint32_t>(sm_ul64ReadSeek);
    std::memmove(sm_pReadBuffer, sm_pReadBuffer + sm_ul64ReadSeek, unread);
    sm_iDecompressedSize = unread;
    sm_ul64ReadSeek = 0;
    while (sm_iDecompressedSize < n) {
      if (sm_bStreamEnded) {
        sm_bStreamFailed = true;  // the stream ended before the bytes asked for
        return 0;
      }
      uint32_t avail =
          static_cast<uint32_t>(sm_pCompressedBuffer + sm_iCompressedSize - sm_pCompressedNextBlock);
      bool complete = BIGcomp_CheckBlock(sm_pCompressedNextBlock, avail);
      if (!complete) {
        // A whole header that makes no sense is damage, not a block still waiting for its
        // remaining bytes; pulling more would not complete it.
        if (avail >= BIGcomp_Cul_BlockHeaderSize && !BIGcomp_IsBlockSane(sm_pCompressedNextBlock)) {
          OSReport("Load stream %08X: damaged block\n", m_ulCurrentStreamKey);
          sm_bStreamFailed = true;
          return 0;
        }
        // The partial block moves to the start of the compressed area so that the next pull
        // continues it without a gap.
        std::memmove(sm_pCompressedBuffer_r, sm_pCompressedNextBlock, avail);
        sm_pCompressedBuffer = sm_pCompressedBuffer_r;
        sm_pCompressedNextBlock = sm_pCompressedBuffer_r;
        sm_iCompressedSize = avail;
        // With 0x1000 bytes carried over, at most 0x3F000 are pulled. A block still incomplete at
        // 0x40000 bytes leaves no room to pull and fails below.
        uint32_t pull = std::min(kPullLimit - avail, sm_iBinFileSize);
        uint32_t got = pull == 0 ? 0
                                 : GetDataFromStreamingBuffer(
                                       pull, reinterpret_cast<char*>(sm_pCompressedBuffer) + avail, pull);
        if (got == 0) {
          OSReport("Load stream %08X: stream ends inside a block\n", m_ulCurrentStreamKey);
          sm_bStreamFailed = true;
          return 0;
        }
        sm_iCompressedSize += got;
        sm_iBinFileSize -= got;
        sm_iBinFileReadSize = std::min(sm_iBinFileSize, kPullLimit);
      }
      LOA_YieldToMain();
      uint32_t before = sm_iDecompressedSize;
      if (!Fill(sm_iReadSize - sm_iDecompressedSize)) return 0;
      // Only a block that was complete beforehand proves a lack of room. After a pull the block
      // may still be incomplete, and then the loop simply pulls again.
      if (complete && sm_iDecompressedSize == before && !sm_bStreamEnded) {
        // A complete block that does not fit beside the bytes still unread can never be served.
        OSReport("Load stream %08X: block does not fit the window\n", m_ulCurrentStreamKey);
        sm_bStreamFailed = true;
        return 0;
      }
    }
  }
  *pointer = sm_pReadBuffer + sm_ul64ReadSeek;
  sm_ul64ReadSeek += n;
  return 1;
}

void BFManager::BeginSpeedMode(uint32_t key) {
  if (LOA_gb_SpeedMode == 0) return;
  SelectBinaryArchive(key);
  if (m_pCurrent != nullptr) m_pCurrent->BeginSpeedMode(key);
}

void BFManager::EndSpeedMode() {
  if (LOA_gb_SpeedMode != 0 && m_pCurrent != nullptr) m_pCurrent->EndSpeedMode();
  // Done whether or not speed mode is on, so later fetches without an archive use the default one.
  m_pCurrent = m_pDefault;
}

uint32_t BFManager::IsReadyToRead() const {
  return m_pDefault == nullptr ? 0 : m_pDefault->GetStream().ReadyToRead();
}

char* BFManager::IOFetchBuffer(uint32_t n, BFArchive* archive) {
  if (BIG_gi_ReadMode != 2) return nullptr;
  if (archive == nullptr) archive = GetDefaultBF();
  char* p = nullptr;
  if (archive == nullptr || !archive->Read_SpeedMode(&p, n)) return nullptr;
  return p;
}

// Reads header and data pairs in stream order until a file bears the expected key. Files passed
// over are consumed and cannot be fetched again from this stream, so the loader's requests must
// follow the stream's order. The data lies in the window and must be used before the next fetch.
char* BFManager::IOFetchFile(uint32_t* length, BFArchive* archive) {
  if (BIG_gi_ReadMode != 2) return nullptr;
  if (archive == nullptr) archive = GetDefaultBF();
  if (archive == nullptr) return nullptr;
  uint32_t expected = LOA_g_KeyOverride != 0xFFFFFFFFu ? LOA_g_KeyOverride : LOA_ul_GetCurrentKey();
  while (true) {
    char* header = nullptr;
    if (!archive->Read_SpeedMode(&header, LOA_Cul_BinFileHeaderSize)) {
      *length = 0;
      return nullptr;
    }
    // The archive is little-endian whatever the swapper says: decode the header as such.
    uint32_t size = BIGcomp_ui_Read32(header);
    uint32_t key = BIGcomp_ui_Read32(header + 8);
    char* data = nullptr;
    if (!archive->Read_SpeedMode(&data, size)) {
      *length = 0;
      return nullptr;
    }
    LOA_YieldToMain();
    if (key != expected && !LOA_g_OverrideKeyChecks) continue;
    *length = size;
    // An empty file gives a length of 0 with a non-null pointer, which tells it from a failed
    // read.
    return data;
  }
}
