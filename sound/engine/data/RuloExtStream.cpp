// The asynchronous device of the framework copy and the stream service over it.
#include "sound/engine/data/RuloExtStream.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/dvd/dvd.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace SndQuor {

// Streams byte ranges of disc files through a read-ahead buffer that callers poll. A handle owns
// an opened file and, once started, one AsynchStream for the current range. Bytes go from the disc
// to the staging block, from there to the buffer inside Pump, and out through Read. After Create,
// a stream advances only when ReadyToRead or Read is called, so a caller that stops polling also
// stops the fetching. A handle is created, started (again for each new range), polled and
// destroyed, and the list of live handles is kept under its own lock.
class AsynchFile {
 public:
  int32_t entry = -1;
  uint32_t length = 0;
};

// The disc read in flight writes into the staging blocks; its interrupt only stores the result, and the
// next call moves the bytes into the buffer.
class AsynchStream {
 public:
  DVDFileInfo info{};  // first: the disc callback finds the stream from it
  AsynchFile* file = nullptr;
  uint8_t* buffer = nullptr;
  // DVD reads need a 32-byte aligned target and a length in multiples of 32, which a position
  // inside the buffer cannot promise.
  uint8_t* staging = nullptr;
  uint32_t bufferSize = 0;
  uint32_t stagingSize = 0;
  // The unread bytes are [readIndex, fillIndex) of the buffer.
  uint32_t readIndex = 0;
  uint32_t fillIndex = 0;
  uint64_t next = 0;  // next file offset to fetch
  uint64_t end = 0;   // end of the range, clipped to the file
  uint32_t pendingSkip = 0;
  uint32_t pendingBytes = 0;
  // 0 is idle, 1 a read under way, 2 a finished read whose bytes still wait in staging. The
  // callback steps from 1 to 2, and Pump takes 2 back to 0.
  std::atomic<int32_t> inFlight{0};
  std::atomic<int32_t> result{0};
  bool opened = false;
};

namespace {
void ReadDone(int32_t result, DVDFileInfo* info) {
  AsynchStream* stream = reinterpret_cast<AsynchStream*>(info);
  // The result goes in before the state, because Pump reads it as soon as it sees 2.
  stream->result.store(result);
  stream->inFlight.store(2);
}

void Pump(AsynchStream* s, uint32_t wanted = 0) {
  if (s->inFlight.load() == 2) {
    const int32_t result = s->result.load();
    if (result >= 0) {
      // The unread bytes slide to the front so that the new ones fit behind them. The fetch was no
      // larger than the room at its start, and reads since then can only have added room.
      if (s->readIndex != 0) {
        std::memmove(s->buffer, s->buffer + s->readIndex, s->fillIndex - s->readIndex);
        s->fillIndex -= s->readIndex;
        s->readIndex = 0;
      }
      std::memcpy(s->buffer + s->fillIndex, s->staging + s->pendingSkip, s->pendingBytes);
      s->fillIndex += s->pendingBytes;
      s->next += s->pendingBytes;
    } else {
      s->end = s->next;  // a failed read ends the stream where it stands
    }
    s->inFlight.store(0);
  }
  if (s->inFlight.load() != 0 || s->next >= s->end || !s->opened) return;
  const uint32_t held = s->fillIndex - s->readIndex;
  uint64_t room = s->bufferSize - held;
  // A fetch waits until a quarter of the buffer is free, unless a reader waits for more bytes than are
  // held but no more than the buffer holds: it takes none until they are there, so the room it leaves
  // must be filled.
  const bool starved = held < wanted && wanted <= s->bufferSize;
  // With a 0x8000 buffer a fetch normally waits for 0x2000 free bytes. Holding 30000 with 31000
  // wanted, it starts at once, although only 2768 are free.
  if (room == 0 || (room < s->bufferSize / 4 && held != 0 && !starved)) return;
  uint64_t want = s->end - s->next;
  if (want > room) want = room;
  // The read starts at the 32-byte boundary below next. For next 100 and 1000 bytes wanted, it
  // starts at 96 with skip 4 and reads 1024 bytes.
  const uint32_t aligned = static_cast<uint32_t>(s->next & ~uint64_t{31});
  const uint32_t skip = static_cast<uint32_t>(s->next - aligned);
  // Create makes staging at least bufferSize + 64, while want + skip + 32 reaches bufferSize + 63
  // at most, so there the whole room can be asked for in one read.
  if (want + skip + 32 > s->stagingSize) want = s->stagingSize - skip - 32;
  const uint32_t blocks = static_cast<uint32_t>((want + skip + 31) & ~uint64_t{31});
  s->pendingSkip = skip;
  s->pendingBytes = static_cast<uint32_t>(want);
  // Set before the call, since the callback may run before it returns and its 2 must not be
  // overwritten with 1.
  s->inFlight.store(1);
  if (!DVDReadAsyncPrio(&s->info, s->staging, static_cast<int32_t>(blocks), static_cast<int32_t>(aligned),
                        ReadDone, 2)) {
    s->inFlight.store(0);
    s->end = s->next;
  }
}
}  // namespace

namespace AsynchDeviceManager {
AsynchFile* Open(const char* path) {
  if (path == nullptr) return nullptr;
  DVDInit();
  const int32_t entry = DVDConvertPathToEntrynum(DeviceManager::DiscPath(path));
  DVDFileInfo info{};
  if (entry < 0 || !DVDFastOpen(entry, &info)) return nullptr;
  const uint32_t length = info.length;
  // The file was opened only for its length; each stream opens its own DVDFileInfo from the entry
  // number.
  DVDClose(&info);
  void* memory = RuloExt::Memory::Alloc(sizeof(AsynchFile), alignof(AsynchFile));
  if (memory == nullptr) return nullptr;
  AsynchFile* file = new (memory) AsynchFile();
  file->entry = entry;
  file->length = length;
  return file;
}

void Close(AsynchFile* file) {
  if (file == nullptr) return;
  file->~AsynchFile();
  RuloExt::Memory::Free(file, alignof(AsynchFile));
}

uint64_t GetFileSize(const AsynchFile* file) { return file != nullptr ? file->length : 0; }
}  // namespace AsynchDeviceManager

namespace AsynchStreams {

AsynchStream* Create(AsynchFile* file, uint32_t bufferSize, uint64_t start, uint64_t count) {
  void* memory = RuloExt::Memory::Alloc(sizeof(AsynchStream), 8);
  if (memory == nullptr) return nullptr;
  AsynchStream* s = new (memory) AsynchStream();
  s->file = file;
  s->bufferSize = bufferSize;
  s->stagingSize = (bufferSize + 95) & ~31u;
  s->buffer = static_cast<uint8_t*>(RuloExt::Memory::Alloc(bufferSize, 0));
  s->staging = static_cast<uint8_t*>(RuloExt::Memory::Alloc(s->stagingSize, 32));
  if (s->buffer == nullptr || s->staging == nullptr) {
    // Nothing is opened or in flight yet, so Destroy only has memory to give back.
    Destroy(s);
    return nullptr;
  }
  const uint64_t length = AsynchDeviceManager::GetFileSize(file);
  // A start past the end gives next == end, a stream that never fetches.
  s->next = start < length ? start : length;
  s->end = start + count < length ? start + count : length;
  s->opened = file != nullptr && DVDFastOpen(file->entry, &s->info);
  Pump(s);
  return s;
}

void Destroy(AsynchStream* s) {
  if (s == nullptr) return;
  // Until the state leaves 1, the disc may still write to staging and the callback to the stream,
  // so neither can be freed before that.
  if (s->inFlight.load() == 1) DVDCancelAsync(&s->info.cb, nullptr);
  while (s->inFlight.load() == 1) System::Sleep(1);
  if (s->opened) DVDClose(&s->info);
  RuloExt::Memory::Free(s->buffer, 0);
  RuloExt::Memory::Free(s->staging, 32);
  s->~AsynchStream();
  RuloExt::Memory::Free(s, 8);
}

uint32_t ReadyToRead(AsynchStream* s, uint32_t wanted) {
  if (s == nullptr) return 0;
  Pump(s, wanted);
  return s->fillIndex - s->readIndex;
}

uint32_t Read(AsynchStream* s, void* destination, uint32_t count) {
  if (s == nullptr) return 0;
  Pump(s);
  uint32_t ready = s->fillIndex - s->readIndex;
  if (count > ready) count = ready;
  std::memcpy(destination, s->buffer + s->readIndex, count);
  s->readIndex += count;
  // The bytes just taken may have made enough room for the next fetch.
  Pump(s);
  return count;
}

}  // namespace AsynchStreams
}  // namespace SndQuor

struct QuorStream {
  uint8_t reading = 0;
  uint8_t opened = 0;
  uint32_t size = 0;
  uint32_t done = 0;
  uint32_t offset = 0;
  SndQuor::AsynchStream* stream = nullptr;
  // -2 asks for the plain 0x8000 buffer; other values are multiplied by the prefetch length.
  int32_t sizeHint = -2;
  uint32_t bufferSize = 0;
  SndQuor::AsynchFile* file = nullptr;
};

namespace {
// The console's list of streams took no lock; the streaming source and the package loading thread
// create and destroy streams at once, so the list is guarded here.
SndQuor::BlockingLock& StreamListLock() {
  static SndQuor::BlockingLock lock;
  return lock;
}
RuloVector<QuorStream*>& Streams() {
  static RuloVector<QuorStream*> streams;
  return streams;
}
float g_StreamingPrefetchBufferLength = 0.0f;
int32_t g_bInitStrmDone = 0;
std::atomic<uint8_t> g_bMediaCheckRequested{0};

// The stream leaves the list under the lock before its memory goes, so a walk of the list cannot
// meet a freed entry.
void FreeStream(QuorStream* stream) {
  {
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(StreamListLock());
    RuloVector<QuorStream*>& list = Streams();
    for (uint32_t i = 0; i < list.Size(); ++i) {
      if (list[i] == stream) {
        list.Erase(i);
        break;
      }
    }
  }
  stream->~QuorStream();
  RuloExt::Memory::Free(stream, 4);
}

// True once the rest of the range is buffered, even if unread: with size 100, done 60 and 40 ready
// it holds.
bool LastReadDone(QuorStream* s) {
  if (s->done + SndQuor::AsynchStreams::ReadyToRead(s->stream) < s->size) return false;
  return s->bufferSize >= s->size - s->done;
}
}  // namespace

int32_t SND_fn_bInitStreamAsyncSnd(uint32_t, float prefetchSeconds) {
  // Only the first call counts: a later one neither changes the prefetch length nor starts the
  // engine again.
  if (g_bInitStrmDone == 0) {
    g_StreamingPrefetchBufferLength = prefetchSeconds;
    SndQuor::StartEngine();
    g_bInitStrmDone = 1;
  }
  return 1;
}

void SND_fn_vDesInitStreamAsyncSnd() {
  if (g_bInitStrmDone == 0) return;
  SndQuor::ShutDownEngine();
  g_bInitStrmDone = 0;
}

SndStreamHandle SND_fn_hCreateStreamAsyncSnd(const char* path, int32_t sizeHint) {
  void* memory = RuloExt::Memory::Alloc(sizeof(QuorStream), 4);
  if (memory == nullptr) return SndInvalidStream();
  QuorStream* stream = new (memory) QuorStream();
  stream->sizeHint = sizeHint;
  char fixed[kSndPathSize];
  QuorPathFixUp(path, fixed);
  g_bMediaCheckRequested.store(1);
  {
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(StreamListLock());
    if (!Streams().PushBack(stream)) {
      stream->~QuorStream();
      RuloExt::Memory::Free(stream, 4);
      return SndInvalidStream();
    }
  }
  stream->file = SndQuor::AsynchDeviceManager::Open(fixed);
  stream->opened = stream->file != nullptr ? 1 : 0;
  if (stream->opened == 0) {
    FreeStream(stream);
    return SndInvalidStream();
  }
  return stream;
}

void SND_fn_vStartStreamAsyncSnd(SndStreamHandle s, uint32_t offset, uint32_t count) {
  if (s == nullptr || s == SndInvalidStream()) return;
  g_bMediaCheckRequested.store(1);
  s->offset = offset;
  s->size = count;
  s->done = 0;
  if (s->file != nullptr) {
    SndQuor::AsynchStreams::Destroy(s->stream);
    s->stream = nullptr;
    uint32_t bufferSize = 0x8000;
    if (s->sizeHint != -2) {
      const float wanted = static_cast<float>(s->sizeHint) * g_StreamingPrefetchBufferLength;
      // Converting a negative, NaN or too large float to uint32_t is undefined, so those become 0
      // and get the minimum. A hint of 48000 with 1.5 gives 72000 bytes; with 0.5 it gives 24000,
      // raised to 0x8000.
      const uint32_t asked = wanted > 0.0f && wanted < 4294967040.0f ? static_cast<uint32_t>(wanted) : 0;
      bufferSize = asked > 0x8000 ? asked : 0x8000;
    }
    s->bufferSize = bufferSize;
    g_bMediaCheckRequested.store(1);
    s->stream = SndQuor::AsynchStreams::Create(s->file, bufferSize, offset, count);
  }
  s->reading = 1;
}

SND_tdeStreamResult SND_fn_eSynchStreamAsyncSnd(SndStreamHandle s, uint32_t wanted, void* destination,
                                                uint32_t* given) {
  if (s == nullptr || s == SndInvalidStream()) {
    if (given != nullptr) *given = 0;
    return SND_StreamBadHandle;
  }
  const uint32_t ready = SndQuor::AsynchStreams::ReadyToRead(s->stream, wanted);
  SND_tdeStreamResult code;
  if (ready < wanted) {
    const uint64_t fileSize = SndQuor::AsynchDeviceManager::GetFileSize(s->file);
    // Fewer bytes than wanted can still be the last ones: with size 1000, done 900 and 100 ready,
    // a request for 200 ends as Done with 100 given. This test precedes the end-of-file one, so a
    // range ending exactly at the file's end reports Done.
    if (static_cast<uint64_t>(s->done) + ready == s->size) {
      code = SND_StreamDone;
    } else if (static_cast<uint64_t>(s->offset) + s->done + ready >= fileSize) {
      code = SND_StreamEndOfFile;
    } else if (wanted > s->bufferSize) {
      code = SND_StreamTooLarge;
    } else {
      // Nothing is consumed here, so the caller can repeat the same request later.
      if (given != nullptr) *given = 0;
      return SND_StreamNotReady;
    }
  } else {
    code = static_cast<uint64_t>(s->done) + wanted >= s->size ? SND_StreamDone : SND_StreamMoreData;
  }
  const uint32_t read = SndQuor::AsynchStreams::Read(s->stream, destination, wanted);
  if (given != nullptr) *given = read;
  s->done += read;
  if (code == SND_StreamDone || code == SND_StreamEndOfFile) s->reading = 0;
  return code;
}

int32_t SND_fn_bIsLastStreamAsyncDoneSnd(SndStreamHandle s) {
  if (s == nullptr || s == SndInvalidStream()) return 0;
  return LastReadDone(s) ? 1 : 0;
}

void SND_fn_vDestroyStreamAsyncSnd(SndStreamHandle s) {
  if (s == nullptr || s == SndInvalidStream()) return;
  g_bMediaCheckRequested.store(1);
  // The AsynchStream keeps a pointer to the file, so it goes first.
  SndQuor::AsynchStreams::Destroy(s->stream);
  s->stream = nullptr;
  SndQuor::AsynchDeviceManager::Close(s->file);
  s->file = nullptr;
  g_bMediaCheckRequested.store(1);
  s->reading = 0;
  FreeStream(s);
}

int32_t SND_fn_bIsAStreamReading() {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(StreamListLock());
  RuloVector<QuorStream*>& list = Streams();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    QuorStream* s = list[i];
    // A stream stops counting as reading once its remaining bytes are buffered. The walk ends at
    // the first one still reading, so flags further on may stay stale until a later call.
    if (s->reading != 0 && LastReadDone(s)) s->reading = 0;
    if (s->reading != 0) return 1;
  }
  return 0;
}

int32_t SND_fn_bIsMediaCheckRequested() { return g_bMediaCheckRequested.load(); }
void SND_fn_vSetMediaCheckRequested() { g_bMediaCheckRequested.store(1); }
void SND_fn_vMediaCheckDone() { g_bMediaCheckRequested.store(0); }

uint32_t SND_GetStreamBufferSize(SndStreamHandle s) {
  return s != nullptr && s != SndInvalidStream() ? s->bufferSize : 0;
}

uint32_t SND_GetStreamCount() {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(StreamListLock());
  return Streams().Size();
}

uint64_t SND_GetStreamFileSize(SndStreamHandle s) {
  return s != nullptr && s != SndInvalidStream() ? SndQuor::AsynchDeviceManager::GetFileSize(s->file) : 0;
}
