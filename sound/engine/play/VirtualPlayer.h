// The virtual player: keeps the voices that really sound within the output's budget of hardware
// voices. Every voice that needs hardware voices registers with it when played; once per update it
// ranks the registered voices by priority, loudness and age, takes the real voice away from those that
// no longer fit (virtual: no signal path, parameters and effect chain kept) or kills those that cannot
// be virtualised, and gives a real voice back to virtual voices when room frees up. It reaches a voice
// only through a table of nine functions and an opaque handle.
//
// VirtualPlayerExt is the sound manager's extension that owns the one player and fills the table with
// functions that enter the tool critical section and call the voice's VirtualVoiceExt operations.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

// One hardware module's budget of hardware voices.
struct _tdstHwModuleInfo {
  uint32_t ulNbVoices;
};

struct _tdstHwModuleUsage {
  uint32_t ulBudget;
  uint32_t ulUsed;    // granted during the current pass
  uint32_t ulDemand;  // needed by every registered voice of the module
};

struct _SND_tdstVirtFunc {
  int32_t (*pfnSwitchToAudible)(void* handle, _SoundParam* params, const RULOFXCHAININFO& chain);
  void (*pfnSwitchToVirtual)(void* handle, int32_t kill);
  int32_t (*pfnSetParam)(void* handle, _SoundParam* params, const RULOFXCHAININFO& chain);
  void (*pfnPause)(void* handle);
  void (*pfnResume)(void* handle);
  float (*pfnGetPos)(void* handle);
  int32_t (*pfnIsPlaying)(void* handle);
  int32_t (*pfnIsVirtualisable)(void* handle);
  // May be null: every voice is then of module 0.
  uint32_t (*pfnGetHwModuleId)(void* handle);
};

enum : int32_t {
  SND_C_VIRTUAL_AUDIBLE = 1,
  SND_C_VIRTUAL_VIRTUAL = 2,
  SND_C_VIRTUAL_TO_START = 3,
  SND_C_VIRTUAL_DEAD = 4,
};

// One registered voice. The record is its own node of the player's list.
struct CVirtualPlayerVoice {
  CVirtualPlayerVoice* pNext;
  CVirtualPlayerVoice* pPrevious;
  uint32_t ulNbInstances;
  _SoundParam* pParams;  // owned, ulNbInstances entries
  uint32_t ulNbHwVoices;
  void* pHandle;
  int32_t lOrderStamp;
  int32_t lPriority;  // larger is more important
  _tdstHwModuleUsage* pModule;
  int32_t lState;
  int32_t bDropWhenQuiet;
  int32_t bPaused;
  RULOFXCHAININFO stChain;
  int32_t rLoudness;  // 16.16 dB, the loudest rolloff attenuation of its instances
};

// The player's answer for a failed Add.
inline void* const SND_C_VIRTUAL_NONE = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

class CVirtualPlayer {
 public:
  CVirtualPlayer() = default;
  ~CVirtualPlayer();
  CVirtualPlayer(const CVirtualPlayer&) = delete;
  CVirtualPlayer& operator=(const CVirtualPlayer&) = delete;

  // One module whose budget is the maximum.
  int32_t Init(_SND_tdstVirtFunc& table, uint32_t maxVoices);
  // 0 when a required entry of the table is missing or a table cannot be allocated.
  int32_t Init(_SND_tdstVirtFunc& table, uint32_t maxVoices, const _tdstHwModuleInfo* modules, uint32_t count);
  void DesInit();
  // Refused (0) while any voice is registered; otherwise replaces the module table.
  int32_t SetHwModuleInfo(uint32_t maxVoices, const _tdstHwModuleInfo* modules, uint32_t count);

  // The new voice (to start), or SND_C_VIRTUAL_NONE. `needed` is the number of hardware voices it takes.
  void* Add(uint32_t needed, void* handle, uint32_t instances, const _SoundParam* params, int32_t priority,
            int32_t dropWhenQuiet, const RULOFXCHAININFO& chain);
  int32_t SetParam(void* voice, _SoundParam* params, const RULOFXCHAININFO& chain);
  int32_t TestIsPlaying(void* voice);
  void Remove(void* voice);
  void Pause(void* voice);
  void Resume(void* voice);
  float GetPos(void* voice);
  void Synchro();

  uint32_t GetNbVoices() const { return m_ulNbVoices; }
  const _tdstHwModuleUsage* GetModule(uint32_t i) const { return i < m_ulNbModules ? &m_pModules[i] : nullptr; }
  static int32_t StateOf(const void* voice) { return static_cast<const CVirtualPlayerVoice*>(voice)->lState; }
  int32_t GetOrderStampCounter() const { return m_lNextStamp; }
  // Tests start the counter near its rebase.
  void SetOrderStampCounterForTesting(int32_t stamp) { m_lNextStamp = stamp; }

 private:
  void DelVirtualVoice(CVirtualPlayerVoice* voice);
  void SwitchToAudible(CVirtualPlayerVoice* voice);
  void SwitchToVirtual(CVirtualPlayerVoice* voice, int32_t kill);
  void SortList();
  void SynchroVirtualVoices();
  bool IsOverBudget() const;
  bool Fits(const CVirtualPlayerVoice* voice, uint32_t granted) const;
  static int32_t Loudness(const _SoundParam* params, uint32_t count);

  uint32_t m_bInitialised = 0;
  CVirtualPlayerVoice* m_pHead = nullptr;
  CVirtualPlayerVoice* m_pTail = nullptr;
  uint32_t m_ulNbVoices = 0;
  CVirtualPlayerVoice** m_ppSort = nullptr;
  uint32_t m_ulSortCapacity = 0;
  int32_t m_lNextStamp = 0;
  uint32_t m_ulTotalBudget = 0;
  _SND_tdstVirtFunc* m_pTable = nullptr;
  _tdstHwModuleUsage* m_pModules = nullptr;
  uint32_t m_ulNbModules = 0;
};

// The voice as the virtual player sees it: the first base of every manager voice.
class VirtualVoiceExt {
 public:
  virtual int32_t VirtSwitchToAudible(_SoundParam* params, const RULOFXCHAININFO& chain) = 0;
  virtual void VirtSwitchToVirtual(int32_t kill) = 0;
  virtual int32_t VirtSetParam(_SoundParam* params, const RULOFXCHAININFO& chain) = 0;
  virtual void VirtPause() = 0;
  virtual void VirtResume() = 0;
  virtual float VirtGetPos() const = 0;
  virtual int32_t VirtTestIsPlaying() = 0;
  virtual int32_t VirtIsVirtualisable() const = 0;
  virtual uint32_t VirtGetHwModuleId() const = 0;
  virtual ~VirtualVoiceExt() = default;
  // Whether the voice's resource loops (only a looping sound can wait virtual).
  virtual int32_t InternalIsVirtualisable() const;
  // The renderer's module for the voice's resource.
  virtual uint32_t InternalGetHwModuleId() const;

  // The voice's record in the player (SND_C_VIRTUAL_NONE until registered) and the virtual state: 0 before
  // the first play, 1 registered, 2 the real voice plays, 3 moved to virtual.
  void* m_pVirtualVoice = SND_C_VIRTUAL_NONE;
  int32_t m_lVirtualState = 0;

 protected:
  // The resource the two defaults ask about; the manager voice gives its own.
  virtual const _tdstBlockResourceMem* VirtualResource() const = 0;
};

class VirtualPlayerExt {
 public:
  VirtualPlayerExt();
  virtual ~VirtualPlayerExt();
  // The player with the table and the given budget as one module.
  int32_t InitVirtualPlayer(uint32_t maxAudibleVoices);
  CVirtualPlayer& GetVirtualPlayer() { return m_stPlayer; }

  static int32_t VirtSwitchToAudible(void* handle, _SoundParam* params, const RULOFXCHAININFO& chain);
  static void VirtSwitchToVirtual(void* handle, int32_t kill);
  static int32_t VirtSetParam(void* handle, _SoundParam* params, const RULOFXCHAININFO& chain);
  static void VirtPause(void* handle);
  static void VirtResume(void* handle);
  static float VirtGetPos(void* handle);
  static int32_t VirtTestIsPlaying(void* handle);
  static int32_t VirtIsVirtualisable(void* handle);
  static uint32_t VirtGetHwModuleId(void* handle);

 private:
  CVirtualPlayer m_stPlayer;
  _SND_tdstVirtFunc m_stTable;
};

// The sound manager's player (null without a sound manager).
CVirtualPlayer* SND_GetVirtualPlayer();
void SND_SetVirtualPlayer(CVirtualPlayer* player);
