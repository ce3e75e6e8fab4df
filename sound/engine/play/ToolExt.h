// Two of the sound manager's extensions. ToolExt: the master mixer that every software-mixed voice
// path feeds and that is itself the renderer's child, the built-in effects and the private effect
// chain (registered and created with the manager), the software audio mode and the position format the
// paths convert their parameters with, and the memory form of silence resources. ClientBufferExt: the
// client buffers, sounds whose samples the game feeds itself, each played by a path on the master mixer.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparconv.h"

class CPath;

class ToolExt {
 public:
  // Registers the built-in effects and creates the private effect chain; a failure of either sets
  // the failure flag, after which the mixer is never made.
  ToolExt();
  virtual ~ToolExt();

  // Creates the master mixer in the renderer's output format; 1, or 0 with no mixer left.
  int32_t InitMixer(const _SND_tdstToolFormat& format);
  void DestroyMixer();
  TAdder* GetMasterMixer() const { return m_pMasterMixer; }
  // 1 for modes 1 (stereo, format 0) and 3 (surround, format 2); 0 for any other, which sets mode 1.
  int32_t SetAudioModeTool(int32_t mode);
  _tdePositionFormat GetPositionFormatForTool() const { return m_ePositionFormat; }
  // A silence's memory form is the loaded image, whose length sits at 28: 1 for a silence whose
  // image holds its head, 0 otherwise.
  static int32_t LoadSilenceResource(const _tdstBlockResourceMem* res);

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

struct _BUFFER {
  CPath* pPath;  // owned
  int32_t lChildId;  // in the master mixer
  int32_t lBufferId;  // the game's name for it
  _BUFFER* pNext;
  _BUFFER* pPrevious;
  void* pList;
};

class ClientBufferExt {
 public:
  ClientBufferExt() = default;
  virtual ~ClientBufferExt();

  // The first buffer with that id, from the head; null when none.
  _BUFFER* GetBuffer(int32_t id) const;
  // Takes the path (already built and playing) as buffer `id`, connected to the master mixer at the
  // tail of the list; false, with the path left to the caller, when the id is taken, there is no
  // mixer, the mixer refuses it or no record can be allocated.
  bool InsertBuffer(int32_t id, CPath* path);
  bool DisConnectBufferPath(_BUFFER* buffer);
  // Disconnects, destroys the path and forgets the buffer; an unknown id changes nothing.
  void DeleteBuffer(int32_t id);
  void SetParamBuffer(int32_t id, _SoundParam* param, const RULOFXCHAININFO& chain);
  // The path's position; -1.0 for an unknown id.
  float GetPosBuffer(int32_t id);
  uint32_t GetNbBuffers() const { return m_ulCount; }
  // Before the mixer goes: every buffer is deleted.
  void DeleteAllBuffers();

 private:
  _BUFFER* m_pHead = nullptr;
  _BUFFER* m_pTail = nullptr;
  uint32_t m_ulCount = 0;
};

ClientBufferExt* SND_GetClientBufferExt();
void SND_SetClientBufferExt(ClientBufferExt* ext);
