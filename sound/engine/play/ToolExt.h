// The tool extension of the sound manager: the master mixer that every software-mixed voice path feeds
// and that is itself the renderer's child, the software audio mode and the position format the paths
// convert their parameters with, and the memory form of silence resources (their length in seconds).
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/play/sndparconv.h"

class ToolExt {
 public:
  ToolExt();
  virtual ~ToolExt();

  // Creates the master mixer in the renderer's output format; 1, or 0 with no mixer left.
  int32_t InitMixer(const _SND_tdstToolFormat& format);
  void DestroyMixer();
  TAdder* GetMasterMixer() const { return m_pMasterMixer; }
  // 1 for modes 1 (stereo, format 0) and 3 (surround, format 2); 0 for any other, which sets mode 1.
  int32_t SetAudioModeTool(int32_t mode);
  _tdePositionFormat GetPositionFormatForTool() const { return m_ePositionFormat; }

  TAdder* m_pMasterMixer = nullptr;
  void* m_pUnused = nullptr;
  int32_t m_lMixerChildId = -1;
  int32_t m_eAudioMode = 1;
  _tdePositionFormat m_ePositionFormat = SND_ePositionPan;
  uint32_t m_bFailed = 0;
};

// The tool extension the voices connect to (null without a sound manager).
ToolExt* SND_GetToolExt();
// The sound manager registers its tool extension here when it is built, and null when it goes.
void SND_SetToolExt(ToolExt* ext);
