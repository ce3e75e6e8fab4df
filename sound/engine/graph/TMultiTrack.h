// The multitrack demultiplexer: stands between the source of a multitrack stream and the consumers of
// its 2 to 16 tracks (the tracks' decoders, or byte transitions and hardware stream voices). It reads
// and checks the 92-byte stream header and the extra header area, reads whole chunks when a pulling
// track lacks bytes, copies each chunk's per-track data into that track's buffer, and answers each
// consumer's byte pull with its own track: first the track's extra header, then its data.
//
// Stream format (big-endian words): header {tag 0x00100009, unused, tracks, chunks, chunk header size
// (8 + 4 x tracks), extra header area size, first chunk size, 16 track sizes}; the extra header area
// {one length per track, then the tracks' extra header bytes packed}; chunks {tag 3, next chunk size,
// one byte count per track, then the tracks' data in track order}.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CSource.h"
#include "sound/engine/graph/CTool.h"

constexpr uint32_t SND_C_MTT_TAG = 0x00100009u;
constexpr uint32_t SND_C_MTT_CHUNK_TAG = 3u;
constexpr uint32_t SND_C_MTT_HEADER_SIZE = 92u;
constexpr uint32_t SND_C_MTT_MIN_TRACKS = 2u;
constexpr uint32_t SND_C_MTT_MAX_TRACKS = 16u;

// One track's extra header: the bytes handed to its consumer before its data.
struct SND_tdstMttExtraHeader {
  uint32_t ulLength;
  const uint8_t* pData;  // inside the extra header area; null for a length of 0
  uint32_t ulHandedOver;
  uint32_t bComplete;
};

class TMultiTrack : public CTool {
 public:
  // -1 for 0 tracks or out of memory; a count outside 2..16 leaves a tool on which every pull fails.
  static int32_t Create_TMultiTrack(TMultiTrack** out, uint32_t tracks);
  static void Destroy_TMultiTrack(TMultiTrack** p);

  explicit TMultiTrack(uint32_t tracks);
  ~TMultiTrack() override;

  // 0 (nothing changed) for a count outside 2..16 or when the per-track state cannot be made; else the
  // state for the count, the tool back at its initial state, and 1.
  uint32_t UpdateParams(uint32_t tracks);
  void ResetToInitState();
  // 0 for a null key or a track out of range; 1 with the key recorded for the track.
  uint32_t Associate(void* key, uint32_t track);
  // The lowest track of the key, or -1.
  int32_t GetAssociatedTrack(void* key) const;
  // Restarts the stream from its header: at once when its end was reached, else at the feed that meets it.
  void ResetFileInfo();
  // A new pass over a rewound source; associations, track buffers and the chunk buffer are kept.
  void ResetForLooping();

  int32_t AddChild(CTool* source) override;
  bool ChangeChild(CTool* source, int32_t id) override;
  bool RemoveChild(int32_t id) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override { return format.eSampleType == 2; }
  bool Prepare() override { return m_pSource != nullptr && m_pSource->Prepare(); }
  // The pull of the key's track; the last argument is not used.
  int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* key, int32_t) override;

  uint32_t NbTracks() const { return m_ulNbTracks; }
  // The stream header's fields, read from the header copy.
  struct Header {
    uint32_t ulTag;  // SND_C_MTT_TAG
    uint32_t ulUnused;
    uint32_t ulNbTracks;
    uint32_t ulNbChunks;
    uint32_t ulChunkHeaderSize;  // 8 + 4 x tracks
    uint32_t ulExtraHeaderAreaSize;
    uint32_t ulFirstChunkSize;
    uint32_t aulTrackSize[16];  // data bytes of each track over the whole stream
  };
  Header ReadHeader() const;

  CTool* m_pSource = nullptr;
  _SND_tdstToolBufferByte m_stReadRequest = {0, nullptr};
  uint8_t* m_pChunkBuffer = nullptr;
  uint32_t m_ulChunkCapacity = 0;
  uint32_t m_bEndOfStream = 0;
  uint32_t* m_pbTrackEnded = nullptr;
  uint32_t m_bHeaderDone = 0;
  uint32_t m_bEndNear = 0;
  uint32_t m_ulNbTracks = 0;
  uint8_t m_aucHeader[SND_C_MTT_HEADER_SIZE] = {};
  uint8_t* m_pExtraHeaderArea = nullptr;
  uint32_t m_ulExtraHeaderAreaSize = 0;
  SND_tdstMttExtraHeader* m_pExtraHeaders = nullptr;
  CTrackBuffer* m_pTrackBuffers = nullptr;
  void** m_ppvKeys = nullptr;
  uint32_t* m_pbHeaderPending = nullptr;
  uint32_t m_bRestarted = 0;
  uint32_t m_ulNextChunkSize = 0;
  uint32_t m_ulChunksRead = 0;
  uint32_t m_bStreamHeaderPending = 1;
  uint32_t m_bRestartRequested = 0;

 private:
  bool AllocTrackInfo(uint32_t tracks);
  void FreeTrackInfo();
  bool FileIsValid() const;
  int32_t GetMTTHeader();
  bool InitExtraHeaderBuffers();
  uint32_t CopyExtraHeaderBytesToParent(uint32_t track, uint8_t* dst, uint32_t size);
  void TakeBackExtraHeaderBytes(uint32_t track, uint32_t count);
  void TryFreeHeaderBuffers();
  void FreeHeaderBuffers();
  int32_t FeedTrackBuffer(uint32_t track, uint32_t needed);
  bool DispatchChunkDataToTrackBuffers(uint32_t size);
  void TrackEnded(uint32_t track);
};
