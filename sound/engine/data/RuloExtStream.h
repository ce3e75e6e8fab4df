// Asynchronous streamed file reading: a stream is opened on a file, started on a byte range, then
// polled for data without blocking while the disc fills its read-ahead buffer. The media-check flag
// rises whenever a stream touches the disc; the engine's audio manager polls it each frame.
#pragma once

#include <cstdint>

namespace SndQuor {

// An open disc file for asynchronous reads.
class AsynchFile;

// A read-ahead stream over a byte range of an asynchronous file. The disc fills the buffer one read at a
// time; every call tops it up, so a poll never blocks.
class AsynchStream;

namespace AsynchDeviceManager {
AsynchFile* Open(const char* path);
void Close(AsynchFile* file);
uint64_t GetFileSize(const AsynchFile* file);
}  // namespace AsynchDeviceManager

namespace AsynchStreams {
// Null when memory runs out.
AsynchStream* Create(AsynchFile* file, uint32_t bufferSize, uint64_t start, uint64_t count);
void Destroy(AsynchStream* stream);
// Bytes fetched and not yet read; `wanted`, the bytes a reader waits for, has the stream fill any room
// while it holds fewer.
uint32_t ReadyToRead(AsynchStream* stream, uint32_t wanted = 0);
// Copies out at most count ready bytes; the count copied.
uint32_t Read(AsynchStream* stream, void* destination, uint32_t count);
}  // namespace AsynchStreams

}  // namespace SndQuor

// A stream handle is the stream's address; all bits set is a stream whose file did not open.
struct QuorStream;
using SndStreamHandle = QuorStream*;
inline SndStreamHandle SndInvalidStream() {
  return reinterpret_cast<SndStreamHandle>(~static_cast<uintptr_t>(0));
}

enum SND_tdeStreamResult : int32_t {
  SND_StreamMoreData = 0,
  SND_StreamDone = 1,
  SND_StreamTooLarge = 2,
  SND_StreamEndOfFile = 3,
  SND_StreamNotReady = 4,
  SND_StreamBadHandle = 5,
};

int32_t SND_fn_bInitStreamAsyncSnd(uint32_t maxStreams, float prefetchSeconds);
void SND_fn_vDesInitStreamAsyncSnd();
// The stream, or SndInvalidStream() when the file did not open (nothing stays allocated).
SndStreamHandle SND_fn_hCreateStreamAsyncSnd(const char* path, int32_t sizeHint);
void SND_fn_vStartStreamAsyncSnd(SndStreamHandle stream, uint32_t offset, uint32_t count);
SND_tdeStreamResult SND_fn_eSynchStreamAsyncSnd(SndStreamHandle stream, uint32_t wanted, void* destination,
                                                uint32_t* given);
int32_t SND_fn_bIsLastStreamAsyncDoneSnd(SndStreamHandle stream);
void SND_fn_vDestroyStreamAsyncSnd(SndStreamHandle stream);
int32_t SND_fn_bIsAStreamReading();
int32_t SND_fn_bIsMediaCheckRequested();
void SND_fn_vSetMediaCheckRequested();
void SND_fn_vMediaCheckDone();

// The size of the stream's file (0 for the invalid handle).
uint64_t SND_GetStreamFileSize(SndStreamHandle stream);
// For tests: the read-ahead buffer size of a stream's last start, and the number of live streams.
uint32_t SND_GetStreamBufferSize(SndStreamHandle stream);
uint32_t SND_GetStreamCount();
