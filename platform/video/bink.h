// The video kit stand-in: the calls the video players make, with the handle's fields they read. Behind
// one handle a decoder back end reads the project's own container (a header, YUV 4:2:0 frames and
// optional 16-bit PCM; see video_container.h). Files are read from the disc. Frame timing follows the
// host clock (a manual clock in tests) at the file's rational frame rate.
#pragma once

#include <cstdint>

// ---- Memory and sound ---------------------------------------------------------------------------------

typedef void* (*RADMEMALLOC)(uint32_t bytes);
typedef void (*RADMEMFREE)(void* p);

// Installs the functions every kit allocation goes through; null puts the C library's back.
void RADSetMemory(RADMEMALLOC allocate, RADMEMFREE release);
void* radmalloc(uint32_t bytes);
void radfree(void* p);

// A sound output: called with the parameter given to BinkSetSoundSystem; non-zero when usable.
typedef int32_t (*BINKSNDSYSOPEN)(uintptr_t param);
// The console's AX output. Its parameter points to a BINKAXMEMORY (the sound memory functions).
int32_t BinkOpenAX(uintptr_t param);
struct BINKAXMEMORY {
  RADMEMALLOC allocate;
  RADMEMFREE release;
};
// Selects the sound output for files opened later; returns its open result.
int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param);

// ---- Frame buffers ------------------------------------------------------------------------------------

struct BINKFRAMEPLANE {
  int32_t Allocate;      // set by the kit: this plane is wanted
  void* Buffer;          // set by the caller
  uint32_t BufferPitch;  // bytes a row, at least the plane's width
};

struct BINKFRAMEPLANESET {
  BINKFRAMEPLANE YPlane;
  BINKFRAMEPLANE cRPlane;
  BINKFRAMEPLANE cBPlane;
  BINKFRAMEPLANE APlane;
};

enum { BINKMAXFRAMEBUFFERS = 2 };

struct BINKFRAMEBUFFERS {
  int32_t TotalFrames;  // buffers in use (2)
  uint32_t YABufferWidth, YABufferHeight;
  uint32_t cRcBBufferWidth, cRcBBufferHeight;
  uint32_t FrameNum;  // the buffer the last decoded frame went to
  BINKFRAMEPLANESET Frames[BINKMAXFRAMEBUFFERS];
};

// ---- The handle ---------------------------------------------------------------------------------------

enum : uint32_t {
  BINKNOFRAMEBUFFERS = 0x400,  // the caller registers its own buffers
  BINKNOSKIP = 0x80000,
};

struct BINK {
  uint32_t Width, Height;
  uint32_t Frames;                   // frame count
  uint32_t FrameNum;                 // current frame, 1 .. Frames; stays at Frames after the last
  uint32_t LastFrameNum;             // the frame decoded last (the caller may set it to -1)
  uint32_t FrameRate, FrameRateDiv;  // frames a second = FrameRate / FrameRateDiv
  uint32_t Paused;
  uint32_t OpenFlags;
  uint32_t HasAudio;
  uint32_t ReadError;              // set when a frame could not be read
  int32_t Volume;                  // 0 .. 65536, 32768 normal
  BINKFRAMEBUFFERS* FrameBuffers;  // the registered buffers, or null
  void* Internal;
};
typedef BINK* HBINK;

// Opens a file of the disc; null with BinkGetError() set when it is absent or damaged.
HBINK BinkOpen(const char* name, uint32_t flags);
void BinkClose(HBINK bink);
// The reason of the last failure.
const char* BinkGetError();

// The buffer layout the file needs: two buffers of Y, Cr and Cb planes (no alpha plane).
void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* info);
// Takes the caller's buffers; planes it marked wanted must have a buffer and a wide enough pitch.
void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers);

// Decodes the current frame into the next registered buffer; 0 when done, 1 when there was nothing to
// decode into or the file could not be read.
int32_t BinkDoFrame(HBINK bink);
// Moves to the next frame (not past the last).
void BinkNextFrame(HBINK bink);
// 1 while the current frame is not yet due, 0 when it should be shown.
int32_t BinkWait(HBINK bink);
// 1 when the current frame is more than one frame time late.
int32_t BinkShouldSkip(HBINK bink);
// Makes a frame (1 .. Frames; others are clamped) current and due now.
void BinkGoto(HBINK bink, uint32_t frame, int32_t flags);
// Pauses (non-zero) or resumes; the frame clock stops while paused. Returns the paused state.
int32_t BinkPause(HBINK bink, int32_t pause);
void BinkSetVolume(HBINK bink, uint32_t trackId, int32_t volume);

// The PCM samples of the current frame (interleaved signed 16-bit, the file's channels), for the sound
// output; null when the file has none.
const int16_t* BinkGetFrameAudio(HBINK bink, uint32_t* sampleCount, uint32_t* channels, uint32_t* sampleRate);
