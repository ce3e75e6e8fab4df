// The tool base of the sound signal graph: every node (sources, decoders, mixer, pitch, volume and pan,
// faders) is a tool, pulled by its parent for sample frames or bytes; nothing is pushed. This file fixes
// the audio formats, the buffer descriptors, the result codes of a pull, the single-child rule and the
// creation convention (Create_ returns 0 with the tool stored or -1 with nothing left allocated).
#pragma once

#include <cstdint>
#include <new>

#include "sound/engine/rulodefaultquorallocator.h"

// The format of the data a tool produces or accepts.
struct _SND_tdstToolFormat {
  uint32_t eSampleType;    // 1 signed 16-bit, 2 encoded bytes, 3 32-bit float; 0 none yet
  uint32_t ulInterleaved;  // 1 the channels of a frame together, 0 planar
  uint32_t ulNbChannels;   // 1 or 2
  uint32_t ulFrequency;    // Hz
};

struct _SND_tdstToolBufferSample {
  uint32_t ulNbSamples;  // frames wanted
  void* pData;
};

struct _SND_tdstToolBufferByte {
  uint32_t ulSize;  // bytes wanted
  void* pData;
};

// Result codes of both pulls.
enum : int32_t {
  SND_TOOL_FAILED = -1,
  SND_TOOL_OK = 0,
  SND_TOOL_PAUSED = 1,
  SND_TOOL_DONE = 2,
  SND_TOOL_SILENCE = 3,
  SND_TOOL_END = 4,
  SND_TOOL_END_NEAR = 5,
  SND_TOOL_NOT_READY = 6,
  SND_TOOL_END_NO_DATA = 7,
  SND_TOOL_END_NEAR_NO_DATA = 8,
};

// No byte position, and a finished source, as 16.16 values.
constexpr int32_t SND_TOOL_NO_POS_BYTE = -65536;
constexpr int32_t SND_TOOL_DONE_POS_BYTE = -131072;

class CTool {
 public:
  enum : uint32_t { eRunning = 0, ePaused = 1, eDone = 2 };

  CTool();
  // Releases the resource reference.
  virtual ~CTool();
  // A copy holds a reference of its own.
  CTool(const CTool& other);
  CTool& operator=(const CTool& other);

  virtual int32_t AddChild(CTool* child) = 0;
  virtual bool ChangeChild(CTool* child, int32_t id) = 0;
  virtual bool RemoveChild(int32_t id) = 0;
  virtual bool IsInputFormatValid(const _SND_tdstToolFormat& format) const = 0;
  // Valid when a sample type is set and there are 1 or 2 channels.
  virtual bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const;
  virtual bool SetOutputFormat(const _SND_tdstToolFormat& format);
  virtual void SetVolFade(int32_t dB);
  virtual void SetPosByte(uint32_t position);
  virtual int32_t GetPosByte(void* requester);
  // 16.16 seconds from the start of the data.
  virtual void SetPos(int32_t time);
  // Seconds; -1.0 when unknown, -2.0 when done.
  virtual float GetPos() const;
  virtual int32_t GetLatency();
  virtual void Pause();
  virtual void Resume();
  virtual bool IsDone() const;
  // The base serves bytes from GetDataSample: whole 16-bit frames only.
  virtual int32_t GetDataByte(_SND_tdstToolBufferByte* buffer, uint32_t* produced, void* requester,
                              int32_t finalOnOverflow);
  virtual int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester);
  virtual void Reset();
  virtual bool Prepare();

  void GetOutputFormat(_SND_tdstToolFormat& format) const { format = m_stOutputFormat; }

  // The resource the tool plays, as a counted reference of the sound object registry (0: none): holding
  // it keeps the resource loaded. Each change takes the new reference before it gives the old one back,
  // under the data lock.
  void SetResourceReference(uint32_t resource);
  uint32_t GetResourceReference() const { return m_hResource; }

  uint32_t m_eState;
  uint32_t m_ulNbChildren;
  _SND_tdstToolFormat m_stOutputFormat;
  uint32_t m_ulResourceIndex;

 private:
  uint32_t m_hResource = 0;
};

// A tool with at most one child (decoders, pitch, volume and pan, fader): the single-child rule.
class CSingleChildTool : public CTool {
 public:
  int32_t AddChild(CTool* child) override;
  bool ChangeChild(CTool* child, int32_t id) override;
  bool RemoveChild(int32_t id) override;
  bool Prepare() override;
  CTool* Child() const { return m_pChild; }

 protected:
  // Called once a child is attached; a refusal detaches it again.
  virtual bool OnChildAttached(const _SND_tdstToolFormat&) { return true; }
  CTool* m_pChild = nullptr;
};

namespace SndTool {

// Tool memory, from the sound engine's memory service, aligned on 4 bytes unless said otherwise.
void* Alloc(uint32_t bytes, uint32_t alignment = 4);
// Grows *block (kept on failure) to hold at least `bytes`, keeping its first *size bytes, also over a
// memory service that cannot resize; false when it cannot.
bool Grow(void** block, uint32_t* size, uint32_t bytes);
void Free(void* block, uint32_t alignment = 4);

// The alignment a tool's object is allocated with: 4, or the tool's own `kObjectAlignment`.
template <typename T>
constexpr uint32_t ObjectAlignment() {
  if constexpr (requires { T::kObjectAlignment; })
    return T::kObjectAlignment;
  else
    return 4;
}

// The creation convention: construct, set the output format, then init(tool); any failure destroys.
template <typename T, typename Init>
int32_t Create(T** out, const _SND_tdstToolFormat& format, Init init) {
  void* memory = Alloc(sizeof(T), ObjectAlignment<T>());
  if (memory == nullptr) return -1;
  T* tool = new (memory) T();
  if (!tool->SetOutputFormat(format) || !init(tool)) {
    tool->~T();
    Free(memory, ObjectAlignment<T>());
    return -1;
  }
  *out = tool;
  return 0;
}

template <typename T>
void Destroy(T** p) {
  if (p == nullptr || *p == nullptr) return;
  (*p)->~T();
  Free(*p, ObjectAlignment<T>());
  *p = nullptr;
}

}  // namespace SndTool
