// The renderer base: the input tool, the output format, the audio modes and the Multiple loops.
#include "sound/engine/output/CAudioRenderer.h"

#include "sound/engine/graph/sndtoollock.h"

// Holds the single input tool and the output format it must match, and supplies default behaviour
// that a platform renderer can override. A tool is attached only if its format fits the output
// format in force at that moment, so SetOutputFormat belongs before AddChild; a later format
// change does not test the child again. The Multiple methods apply the single-voice operations to
// arrays of handles, and they differ in what they undo when one entry fails.
CAudioRenderer::CAudioRenderer() = default;
CAudioRenderer::~CAudioRenderer() = default;

int32_t CAudioRenderer::AddChild(CTool* tool) {
  if (m_pChild != nullptr || tool == nullptr) return -1;
  _SND_tdstToolFormat format = {0, 1, 0, 0};
  tool->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  m_pChild = tool;
  m_ulNbChildren = 1;
  return GetChildID();
}

bool CAudioRenderer::RemoveChild(int32_t id) {
  if (m_pChild == nullptr || id != GetChildID()) return false;
  // The tool thread reads the child while it pulls.
  SndToolAutoLock guard;
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  return true;
}

// A wrong id changes nothing. A null or unsuitable tool is refused by AddChild, after which the
// old child is attached again.
bool CAudioRenderer::ChangeChild(CTool* tool, int32_t id) {
  CTool* old = m_pChild;
  if (!RemoveChild(id)) return false;
  if (AddChild(tool) == -1) {
    AddChild(old);
    return false;
  }
  return true;
}

bool CAudioRenderer::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  if (f.eSampleType != m_stOutputFormat.eSampleType) return false;
  // For types 1 and 3 the channels and frequency must match too: a 44100 Hz input is refused when
  // the output runs at 48000 Hz. For other types an equal sample type is enough.
  if (f.eSampleType == 1 || f.eSampleType == 3) {
    return f.ulNbChannels == m_stOutputFormat.ulNbChannels && f.ulFrequency == m_stOutputFormat.ulFrequency;
  }
  return true;
}

void CAudioRenderer::GetOutputFormat(_SND_tdstToolFormat& out) const { out = m_stOutputFormat; }

// A refused mode leaves the current one in place; SetSoftwareAudioMode has no such test and takes
// what it is given.
bool CAudioRenderer::SetHardwareAudioMode(_SND_tdeAudioMode mode) {
  if (!IsHardwareAudioModeSupported(mode)) return false;
  m_eHardwareAudioMode = mode;
  return true;
}

_SND_tdeAudioMode CAudioRenderer::GetHardwareAudioMode() const { return m_eHardwareAudioMode; }
_SND_tdeAudioMode CAudioRenderer::GetSoftwareAudioMode() const { return m_eSoftwareAudioMode; }

// Lends a pointer to the renderer's own member, valid only as long as the renderer exists.
void CAudioRenderer::GetHardwareModuleInfo(const _tdstHwModuleInfo** out, uint32_t* count) const {
  *out = &m_stHwModuleInfo;
  *count = 1;
}

float CAudioRenderer::GetLatency() const { return GetMaxLatency(); }
void CAudioRenderer::SetMaxAudibleVoices(uint32_t) {}

// Does not compare with the output format or look at the frequency, unlike IsInputFormatValid.
bool CAudioRenderer::IsInputFormatValidHardwareStreamTool(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == 1 && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool CAudioRenderer::PostInitEngineConf() { return true; }
void CAudioRenderer::PostDesInitEngineConf() {}
void CAudioRenderer::UnLoadSampleResource(_tdstSampleResourceMem*) {}
void CAudioRenderer::UnloadSndData(SndData*) {}

void CAudioRenderer::UnLoadMidiBank(_tdstMidiBankMem*) {}

bool CAudioRenderer::ConvertMidiBank(tdstMidiBankDisk*, _tdstMidiBankMem*, uint32_t) { return false; }

bool CAudioRenderer::MultipleCreateHardwareVoice(int32_t n, const _sHardwareVoiceParam* params,
                                                 void** handles) {
  for (int32_t i = 0; i < n; ++i) {
    if (!CreateHardwareVoice(&params[i], &handles[i])) {
      // Undoes the voices already created, newest first: when entry 2 fails, entries 1 and 0 are
      // stopped.
      for (int32_t j = i - 1; j >= 0; --j) Stop(&handles[j]);
      return false;
    }
  }
  return true;
}

bool CAudioRenderer::MultiplePlay(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) {
  for (int32_t i = 0; i < n; ++i) {
    if (!Play(&handles[i], &params[i])) {
      // Stops all n voices, including those after the failed one that were not yet played;
      // MultipleStop skips null handles.
      MultipleStop(n, handles);
      return false;
    }
  }
  return true;
}

void CAudioRenderer::MultipleStop(int32_t n, void** handles) {
  for (int32_t i = n - 1; i >= 0; --i) {
    if (handles[i] != nullptr) Stop(&handles[i]);
  }
}

bool CAudioRenderer::MultipleSetParam(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) {
  for (int32_t i = n - 1; i >= 0; --i) {
    // Runs from the last entry and leaves at the first failure without undoing anything: with n =
    // 3 and a failure at 1, entry 2 keeps its new parameters and entry 0 is not reached.
    if (!SetParam(&handles[i], &params[i])) return false;
  }
  return true;
}

void CAudioRenderer::MultiplePause(int32_t n, void** handles) {
  for (int32_t i = n - 1; i >= 0; --i) Pause(handles[i]);
}

void CAudioRenderer::MultipleResume(int32_t n, void** handles) {
  for (int32_t i = n - 1; i >= 0; --i) Resume(handles[i]);
}

bool CAudioRenderer::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!IsOutputFormatValid(format)) return false;
  m_stOutputFormat = format;
  // Set together with the format so that the two agree; 16-bit stereo gives 2 * 2 = 4 bytes. A
  // refused format leaves both unchanged.
  m_ulBytesPerFrame = (format.eSampleType == 1 || format.eSampleType == 3) ? 2 * format.ulNbChannels : 0;
  return true;
}

bool CAudioRenderer::SetSoftwareAudioMode(_SND_tdeAudioMode mode) {
  m_eSoftwareAudioMode = mode;
  return true;
}

// The frequency is not checked here.
bool CAudioRenderer::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return (f.eSampleType == 1 || f.eSampleType == 3) && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}
