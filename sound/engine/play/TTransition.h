// The transition tool: the last tool of every path that joins one piece of sound data to the next
// without a gap (looping path, theme path, 3D multitrack looping path). It passes its one child's
// frames through unchanged, watches the child's result codes for the end of its data and calls the
// owner's callbacks there, so that the owner can swap the child inside the pull and the next data
// continues in the same buffer. It also keeps the play position as the listener hears it (delayed by
// the renderer's latency, unless latency-free) and a fade timer that tells the owner when a fade's
// duration has elapsed.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/sndmath.h"

class TTransition : public CTool {
 public:
  typedef void (*Callback)(void* user);

  static int32_t Create_TTransition(TTransition** out, const _SND_tdstToolFormat& format);
  static void Destroy_TTransition(TTransition** p);

  TTransition();
  ~TTransition() override = default;

  // The child's output format must be 16-bit with the tool's channels and rate; 0, or -1 refused.
  int32_t AddChild(CTool* child) override;
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t id) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  void SetPos(int32_t) override {}
  // Seconds within the part that is heard; -1.0 when latency-free, -2.0 once finished.
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;
  // Clears the child.
  void Reset() override;
  bool Prepare() override;

  void SetEffectiveTransitionCallback(Callback fn, void* user) { m_apfnCallbacks[eEffective] = fn; m_apvUser[eEffective] = user; }
  void SetEndOfFadeCallback(Callback fn, void* user) { m_apfnCallbacks[eEndOfFade] = fn; m_apvUser[eEndOfFade] = user; }
  void SetImminentEndOfStreamingCallback(Callback fn, void* user) {
    m_apfnCallbacks[eImminent] = fn;
    m_apvUser[eImminent] = user;
  }
  void SetPrepareNextPathCallback(Callback fn, void* user) { m_apfnCallbacks[ePrepare] = fn; m_apvUser[ePrepare] = user; }
  void SetAudibleTransitionCallback(Callback fn, void* user) { m_apfnCallbacks[eAudible] = fn; m_apvUser[eAudible] = user; }
  void WarnWhenStitchingSilence(int32_t flag) { m_bWarnStitchingSilence = static_cast<uint32_t>(flag); }
  // Starts the fade timer over duration (16.16 seconds); the volume is the other tools' business.
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t);
  CTool* GetChild() const { return m_pChild; }

  enum : uint32_t { eEffective = 0, eEndOfFade = 1, eImminent = 2, ePrepare = 3, eAudible = 4 };

  uint32_t m_bLatencyFree = 0;
  CTool* m_pChild = nullptr;
  Callback m_apfnCallbacks[5] = {};
  void* m_apvUser[5] = {};
  uint32_t m_bFadeRunning = 0;
  int32_t m_lFadeLength = 0;
  _SND_tdeFadeType m_eFadeType = SND_eFadeLinear;
  int32_t m_lFadeProgress = 0;
  uint32_t m_bChildFinished = 0;
  uint32_t m_bTransitionPending = 0;
  uint32_t m_bDeferredImminent = 0;
  int32_t m_lAudibleCountdown = 0;
  uint32_t m_bImminentAnnounced = 0;
  uint32_t m_bTransitionInPull = 0;
  uint32_t m_bWarnStitchingSilence = 1;
  uint32_t m_ulFrameSize = 0;
  int32_t m_lPosition = 0;
  int32_t m_lStartCountdown = 0;
  uint32_t m_bStartCountdownRunning = 1;
  int32_t m_rLatency = 0;  // 16.16 seconds

 private:
  void Call(uint32_t which) const {
    if (m_apfnCallbacks[which] != nullptr) m_apfnCallbacks[which](m_apvUser[which]);
  }
  // The renderer latency in frames of the output rate (0 when latency-free).
  int32_t LatencyFrames() const;
};
