// Sources: the leaves of a tool chain, delivering the encoded bytes of one sound data object through the
// byte pull. SMemory copies from a sound data object in memory; SStream reads a file through the
// asynchronous stream service and can open the next stream while the previous one drains; and
// SZeroLatencyStream serves a prefetched head from memory and the rest from a stream. The number of
// streams reading at once is limited by the project settings. CTrackBuffer is the byte queue of data
// blocks through which the multitrack demultiplexer hands each track its bytes.
#pragma once

#include <cstdint>

#include "sound/engine/data/CMemoryManager.h"
#include "sound/engine/data/RuloExtStream.h"
#include "sound/engine/graph/CTool.h"

// Where a source finds its bytes (filled from a sample resource, or by a path for a loop part).
struct _SND_tdstToolSourceFormat {
  uint32_t bStreamed;
  uint32_t hMemoryData;  // in memory: the sound data reference; streamed: non-zero with a prefetched head
  uint32_t hPrefetchData;
  uint32_t ulPrefetchSize;
  uint32_t hStreamData;
  uint32_t ulStreamOffset;  // 40 for a sound data object in its own file
  uint32_t ulByteRate;
  uint32_t ulDataSize;  // head included
  uint32_t ulNbSamples;

  // The streamed file's name as the atomic naming service builds it; false when there is none.
  bool GetStreamFileName(char* name, uint32_t size) const;
  // ulStreamOffset, plus the object's place in its streamed package file in package loading.
  uint32_t GetStreamingOffset() const;
};

class CSource : public CTool {
 public:
  typedef void (*DestroyFunc)(CSource** p);

  // Chooses the source by the format; 0 with the source stored, -1 with nothing created.
  static int32_t Create_Source(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource);
  static void Destroy_Source(CSource** p);

  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }

  virtual bool PreSetResource(const _SND_tdstToolSourceFormat& format) = 0;
  virtual bool SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) = 0;

  DestroyFunc m_fnDestroy = nullptr;
};

class SMemory : public CSource {
 public:
  static int32_t Create_SMemory(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource);
  static void Destroy_SMemory(CSource** p);

  bool PreSetResource(const _SND_tdstToolSourceFormat&) override { return true; }
  bool SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) override;
  void SetPosByte(uint32_t position) override;
  int32_t GetPosByte(void* requester) override;
  int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* requester,
                      int32_t finalOnOverflow) override;

  uint32_t m_ulPosition = 0;
  _SND_tdstToolSourceFormat m_stSourceFormat = {};
  uint32_t m_bEndWarned = 0;
  uint32_t m_ulEndWarningSize = 0;
};

class SStream : public CSource {
 public:
  static int32_t Create_SStream(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource);
  static void Destroy_SStream(CSource** p);
  ~SStream() override;

  bool PreSetResource(const _SND_tdstToolSourceFormat& format) override;
  bool SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) override;
  void SetPosByte(uint32_t) override {}
  int32_t GetPosByte(void* requester) override;
  int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* requester,
                      int32_t finalOnOverflow) override;

  // The sources whose stream still reads from the medium.
  static uint32_t gs_ulNbActiveSStreams;

  SndStreamHandle m_hStream = SndInvalidStream();
  SndStreamHandle m_hDrainingStream = SndInvalidStream();
  uint32_t m_ulPosition = 0;
  uint32_t m_bRestartPosition = 0;
  uint32_t m_ulStreamSize = 0;
  uint32_t m_ulDrainingSize = 0;
  uint32_t m_ulStreamLeft = 0;
  uint32_t m_ulDrainingLeft = 0;
  uint32_t m_bCounted = 0;

 protected:
  int32_t StreamRead(_SND_tdstToolBufferByte* buffer, uint32_t* produced, int32_t finalOnOverflow);

 private:
  void LeaveCount();
};

class SZeroLatencyStream : public SStream {
 public:
  static int32_t Create_SZeroLatencyStream(CSource** out, const _SND_tdstToolSourceFormat& format, uint32_t resource);
  static void Destroy_SZeroLatencyStream(CSource** p);
  ~SZeroLatencyStream() override;

  bool Init(const _SND_tdstToolSourceFormat& format, uint32_t resource);
  bool PreSetResource(const _SND_tdstToolSourceFormat& format) override;
  bool SetResource(const _SND_tdstToolSourceFormat& format, uint32_t resource) override;
  void SetPosByte(uint32_t position) override;
  int32_t GetPosByte(void* requester) override;
  int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* requester,
                      int32_t finalOnOverflow) override;

  CSource* m_pHead = nullptr;
  _SND_tdstToolSourceFormat m_stHeadFormat = {};
  _SND_tdstToolSourceFormat m_stStreamFormat = {};
  uint32_t m_ulBaseOffset = 0;
  uint32_t m_ulHeadInUse = 0;
  uint32_t m_ulHeadSize = 0;
  uint32_t m_ulPosition = 0;
  uint32_t m_ulStart = 0;
  uint32_t m_ulBaseDataSize = 0;

 private:
  void PreSetSourcesFormat(const _SND_tdstToolSourceFormat& format);
};

class CTrackBuffer : public CDataMemoryManager {
 public:
  CTrackBuffer();
  ~CTrackBuffer() override;

  // Queues a block's unread bytes.
  void SetData(CDataBlockMemory* block);
  // A pull result code: 6 with nothing when fewer bytes are queued than asked, 4 at the track's end.
  int32_t GetData(char* dst, uint32_t len, uint32_t& got);
  void SetTrackSize(uint32_t size) {
    m_ulTrackSize = size;
    m_ulRemaining = size;
  }

  uint32_t m_ulAvailable = 0;
  uint32_t m_ulRemaining = 0;
  uint32_t m_ulTrackSize = 0;
  CDataBlockMemory** m_apBlocks = nullptr;
  uint32_t m_ulCapacity = 0;
  uint32_t m_ulNbBlocks = 0;
};

// The source modules: the stream service with the project's stream count and prefetch length.
bool SND_fn_bInitSourceModule();
bool SND_fn_bInitSourceStreamingModule();
void SND_fn_vDesInitSourceModule();
