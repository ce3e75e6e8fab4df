// The transition tool (see TTransition.h).
#include "sound/engine/play/TTransition.h"

#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/sndreal.h"

namespace {

// Ends in a row that deliver nothing before a pull gives up: an owner that leaves an exhausted child in
// place would otherwise have the pull ask it again for ever.
constexpr uint32_t kMaxEmptyEnds = 8;

}  // namespace

// `out` is written only on success. If the format is refused, the half-made tool is destroyed and
// freed here, so the caller has nothing to clean up.
int32_t TTransition::Create_TTransition(TTransition** out, const _SND_tdstToolFormat& format) {
  void* memory = SndTool::Alloc(sizeof(TTransition));
  if (memory == nullptr) return -1;
  TTransition* tool = new (memory) TTransition();
  if (!tool->SetOutputFormat(format)) {
    tool->~TTransition();
    SndTool::Free(memory);
    return -1;
  }
  *out = tool;
  return 0;
}

void TTransition::Destroy_TTransition(TTransition** p) { SndTool::Destroy(p); }

// Without a renderer hook the latency is 0. For example, 0.05 seconds is stored as 3276.
TTransition::TTransition() {
  // The latency as the renderer gives it when the tool is made (float seconds, truncated to 16.16).
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  const float latency = hooks.getRendererLatency != nullptr ? hooks.getRendererLatency() : 0.0f;
  m_rLatency = static_cast<int32_t>(latency * 65536.0f);
}

int32_t TTransition::LatencyFrames() const {
  if (m_bLatencyFree != 0) return 0;
  // An integer rate times a 16.16 time gives whole frames: 48000 Hz and 0.5 seconds (32768) make
  // 24000.
  return SND_fn_rMulRealRealSnd(static_cast<int32_t>(m_stOutputFormat.ulFrequency), m_rLatency);
}

bool TTransition::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!CTool::SetOutputFormat(format)) return false;
  // Two bytes per sample and channel, so 4 for stereo. GetDataSample uses it to step through the
  // buffer, which is why AddChild takes 16-bit children only.
  m_ulFrameSize = format.ulNbChannels * 2;
  return true;
}

// All three must match because the child writes straight into the caller's buffer and nothing
// converts its frames.
bool TTransition::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulNbChannels == m_stOutputFormat.ulNbChannels &&
         f.ulFrequency == m_stOutputFormat.ulFrequency;
}

// Replaces the current child without freeing it. Setting the start countdown here doesn't disturb
// a swap in mid-stream, as it is read only while m_bStartCountdownRunning is set.
int32_t TTransition::AddChild(CTool* child) {
  if (child == nullptr) return -1;
  _SND_tdstToolFormat format;
  child->GetOutputFormat(format);
  if (format.eSampleType != 1 || !IsInputFormatValid(format)) return -1;
  m_lStartCountdown = LatencyFrames();
  m_pChild = child;
  m_ulNbChildren = 1;
  return 0;
}

// There is one child at most, so the id is ignored. Called from a callback inside a pull, this
// ends the pull's loop.
bool TTransition::RemoveChild(int32_t) {
  if (m_pChild == nullptr) return false;
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  return true;
}

void TTransition::Reset() {
  m_pChild = nullptr;
  m_ulNbChildren = 0;
}

bool TTransition::Prepare() { return m_pChild != nullptr && m_pChild->Prepare(); }

// The latency-free test comes first, so such a tool answers -1.0 even when finished.
float TTransition::GetPos() const {
  if (m_bLatencyFree != 0) return -1.0f;
  if (m_eState == eDone) return -2.0f;
  if (m_stOutputFormat.ulFrequency == 0) return -1.0f;
  return static_cast<float>(m_lPosition) / static_cast<float>(m_stOutputFormat.ulFrequency);
}

// Starting a fade while another runs restarts the timer from 0 with the new length.
void TTransition::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t) {
  m_bFadeRunning = 1;
  m_lFadeProgress = 0;
  m_lFadeLength = SND_fn_rMulRealRealSnd(static_cast<int32_t>(m_stOutputFormat.ulFrequency), duration);
  m_eFadeType = type;
}

// Fills the buffer from the child, then updates the heard position and the fade timer, and finally
// adapts the last child result for the requester. Callbacks run inside the pull and may replace
// m_pChild, so it is read afresh on each round.
int32_t TTransition::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  if (m_eState == eDone) {
    *produced = 0;
    return SND_TOOL_DONE;
  }
  if (m_eState == ePaused) {
    *produced = 0;
    return SND_TOOL_PAUSED;
  }
  const uint32_t wanted = buffer->ulNbSamples;
  uint32_t remaining = wanted;
  uint32_t delivered = 0;
  int32_t result = SND_TOOL_DONE;
  uint32_t emptyEnds = 0;
  while (remaining != 0 && m_bChildFinished == 0 && m_pChild != nullptr) {
    // Asks for what is still missing. If 512 stereo frames are wanted and a child ends after 200,
    // the next one is asked for 312, written from byte 800 on.
    _SND_tdstToolBufferSample request = {remaining, static_cast<uint8_t*>(buffer->pData) + delivered * m_ulFrameSize};
    uint32_t count = 0;
    result = m_pChild->GetDataSample(&request, &count, this);
    // Keeps the unsigned `remaining` from wrapping below 0 if a child reports more than it was
    // asked for.
    if (count > remaining) count = remaining;
    switch (result) {
      case SND_TOOL_OK:
      case SND_TOOL_SILENCE:
      case SND_TOOL_NOT_READY: m_bTransitionInPull = 0; break;
      case SND_TOOL_DONE:
        m_bChildFinished = 1;
        // With a transition pending, the last frames haven't been heard yet; the state then
        // becomes eDone when the audible countdown runs out.
        if (m_bTransitionPending == 0) m_eState = eDone;
        break;
      case SND_TOOL_END:
      case SND_TOOL_END_NO_DATA:
        // A child that jumps from data to its end still announces the end first.
        if (m_bImminentAnnounced == 0) Call(eImminent);
        m_bImminentAnnounced = 0;
        // The owner may install the next child here, and the next round pulls from it. The audible
        // countdown starts now, since the listener reaches this join one latency later.
        Call(eEffective);
        m_bTransitionInPull = 1;
        m_bTransitionPending = 1;
        m_lAudibleCountdown = LatencyFrames();
        emptyEnds = count == 0 ? emptyEnds + 1 : 0;
        break;
      case SND_TOOL_END_NEAR:
      case SND_TOOL_END_NEAR_NO_DATA:
        // A latency-free tool has no delay to wait for, so the earlier transition counts as heard.
        if (m_bLatencyFree != 0 && m_bTransitionPending != 0) m_bTransitionPending = 0;
        if (m_bTransitionPending != 0) {
          // Held back until the pending transition is heard.
          m_bDeferredImminent = 1;
          result = SND_TOOL_OK;
        } else if (m_apfnCallbacks[eImminent] != nullptr) {
          Call(eImminent);
          m_bImminentAnnounced = 1;
        }
        break;
      default: break;
    }
    remaining -= count;
    delivered += count;
    // NOT_READY must leave the loop, or the same child would be asked again at once.
    if (result == SND_TOOL_FAILED || result == SND_TOOL_NOT_READY || emptyEnds >= kMaxEmptyEnds) break;
  }

  if (m_bStartCountdownRunning != 0) {
    // The position stays put until the first frames get through the latency. With a latency of
    // 2400 and pulls of 1024, the countdown goes 1376, 352, -672, and the position starts at 672.
    m_lStartCountdown -= static_cast<int32_t>(delivered);
    if (m_lStartCountdown <= 0) {
      m_lPosition = -m_lStartCountdown;
      m_bStartCountdownRunning = 0;
    }
  } else if (m_bTransitionPending != 0) {
    // Counted by the request, not by what came: the renderer consumes whole blocks.
    m_lAudibleCountdown -= static_cast<int32_t>(wanted);
    if (m_lAudibleCountdown > 0) {
      // The old part is still being heard, so its position goes on.
      m_lPosition += static_cast<int32_t>(wanted);
    } else {
      Call(eAudible);
      if (m_bDeferredImminent != 0) {
        m_bDeferredImminent = 0;
        Call(eImminent);
        m_bImminentAnnounced = 1;
      }
      if (m_bChildFinished != 0 || m_pChild == nullptr) m_eState = eDone;
      m_bTransitionPending = 0;
      // The overshoot is already inside the new part: a countdown of 300 and a request of 512
      // leave -212, hence position 212.
      m_lPosition = -m_lAudibleCountdown;
    }
  } else {
    m_lPosition += static_cast<int32_t>(delivered);
  }

  // Repeated on each pull from the announcement until the end arrives.
  if (m_bImminentAnnounced != 0) Call(ePrepare);
  *produced = delivered;

  if (m_bFadeRunning != 0) {
    // Time is counted by the request, so a fade runs out even if the child delivers little or
    // nothing.
    m_lFadeProgress += static_cast<int32_t>(wanted);
    if (m_lFadeProgress >= m_lFadeLength || m_pChild == nullptr) {
      // The owner is told first; the position and countdown then restart for the data that
      // follows.
      Call(eEndOfFade);
      m_bFadeRunning = 0;
      m_bTransitionPending = 0;
      m_bChildFinished = 0;
      m_lPosition = 0;
      m_lStartCountdown = LatencyFrames();
      m_bStartCountdownRunning = 1;
    }
  }

  // DONE is withheld until the pending transition has been heard, so that the requester keeps
  // pulling and the countdown can finish.
  if (result == SND_TOOL_DONE && m_bTransitionPending != 0) result = SND_TOOL_NOT_READY;
  // An end with a child in place is merely a join, so the requester sees an unbroken stream.
  if (result == SND_TOOL_END && m_pChild != nullptr) result = SND_TOOL_OK;
  if (result == SND_TOOL_NOT_READY) *produced = 0;
  return result;
}
