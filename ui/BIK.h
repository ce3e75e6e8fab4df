// The video manager and its players: up to 25 players of video files under "/videos", each playing a list
// of tracks, drawn on screen at given corners with an alpha, and optionally following the playing position
// of a sound so that a dance video stays in step with its music. A C interface (the BIK functions) serves
// the engine shell and the script library; an update thread decodes frames every 16 ms. At start the
// engine plays the logo video and waits for its end.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/os.h"
#include "platform/video/bink.h"

struct MATH_tdst_Vector_;
struct MDF_BinkTex;
struct OBJ_tdst_GameObject_;
class BIKManager;

typedef uint32_t BIK_Render_Pri;

// What the video manager asks of the engine shell; a null entry answers "no" and does nothing.
struct BIK_tdst_Hooks_ {
  bool (*pfn_IsHomeMenuOpen)();
  bool (*pfn_IsEngineForcePaused)();
  // One frame of the logo loop: the disc-error check, the time and input updates, the small HOME Button
  // Menu update and the display's flip. Null: the loop waits for the next retrace.
  void (*pfn_IntroFrame)();
  // The playing position of a sound in seconds (below 0: not playing). Null: the audio manager's.
  float (*pfn_GetSoundProgress)(int32_t soundId);
  // The disc-error check, run before a video file that did not open is tried again.
  void (*pfn_CheckMediaError)();
};
void BIK_SetHooks(const BIK_tdst_Hooks_* hooks);
// The table in force, or null.
const BIK_tdst_Hooks_* BIK_pst_GetHooks();

// The player's frame buffers and their GX textures (the display's video textures).
struct BINKTEXTURESET;

class BIKPlayer {
 public:
  static constexpr uint32_t kMaxTracks = 19;
  explicit BIKPlayer(BIKManager* manager, int32_t flag);
  virtual ~BIKPlayer() = default;
  BIKPlayer(const BIKPlayer&) = delete;
  BIKPlayer& operator=(const BIKPlayer&) = delete;

  virtual int32_t Reload() { return -1; }
  virtual int32_t Open(const char* name, int32_t flag) = 0;
  virtual void Close();
  virtual int32_t Update();
  virtual void Render() = 0;
  virtual int32_t Render2Texture() = 0;
  virtual void Render2() {}
  virtual void SetUpperLeft(const MATH_tdst_Vector_* v) = 0;
  virtual void SetBottomRight(const MATH_tdst_Vector_* v) = 0;
  virtual bool OwnTextures() = 0;
  virtual void Play(int32_t bRestart);
  virtual void Stop();
  virtual int32_t Pause();
  virtual void decompressFrame(int32_t, int32_t bNoSkip) = 0;

  void SetPriority(BIK_Render_Pri priority) { m_ulRenderPriority = priority; }
  void AddVideoTrack(const char* name);
  void OpenVideoTrack(int32_t track);
  void HandleOpenFileRequest();
  void Reset(int32_t flag);
  void ForcePause(int32_t paused);
  void Suspend(int32_t bSuspend, int32_t bReload);
  void SynchronizeWithAudio(int32_t soundId, float offset) {
    m_iSyncSound = soundId;
    m_fSyncOffset = offset;
  }
  void UpdateAudioSync();
  bool CurrentTrackEnded() const;
  bool PlayListIsFinished() const;

  std::atomic<int32_t> m_bAlive{1};
  BIKManager* m_pManager;
  char m_szFileName[32] = {};
  HBINK m_pBink = nullptr;
  BINKTEXTURESET* m_pTextures = nullptr;
  char m_aszTracks[20][20] = {};
  int32_t m_iCurrentTrack = -1;
  int32_t m_iTrackCount = 0;
  int32_t m_iCreationFlag;
  int32_t m_bTrackOpen = 0;
  int32_t m_bOpenRequested = 0;
  float m_afUpperLeft[3] = {0, 0, 0};
  float m_afBottomRight[3] = {1, 1, 0};
  std::atomic<int32_t> m_bPlaying{1};
  std::atomic<int32_t> m_bPaused{0};
  int32_t m_bLooping = 0;
  int32_t m_bSuspended = 0;
  int32_t m_bFrameDecoded = 0;
  BIK_Render_Pri m_ulRenderPriority = 0;
  float m_fAlpha = 1.0f;
  int32_t m_iSyncSound = -1;
  float m_fSyncOffset = 0.0f;
  std::atomic<int32_t> m_iSyncTargetFrame{-1};
  MDF_BinkTex* m_pRenderTarget = nullptr;
};

class BIKPlayerRevo final : public BIKPlayer {
 public:
  BIKPlayerRevo(BIKManager* manager, int32_t flag) : BIKPlayer(manager, flag) {}
  ~BIKPlayerRevo() override;
  int32_t Reload() override;
  int32_t Open(const char* name, int32_t flag) override;
  void Close() override;
  void Render() override;
  int32_t Render2Texture() override;
  void SetUpperLeft(const MATH_tdst_Vector_* v) override;
  void SetBottomRight(const MATH_tdst_Vector_* v) override;
  bool OwnTextures() override;
  void Play(int32_t bRestart) override;
  void Stop() override;
  int32_t Pause() override;
  void decompressFrame(int32_t, int32_t bNoSkip) override;
  int32_t open(int32_t flag);
  int32_t Rad3dLock() { return 0; }
  void Rad3dUnlock() {}

 private:
  void Draw(bool toTexture);
  void renderUpdate();
  // 1 while the next frame buffer is still queued for drawing.
  int32_t waitForBinkTextures();
  int32_t m_bWaitingForTextures = 0;
  uint32_t m_ulNextBuffer = 0;
  static BINKTEXTURESET* CreateTextures(HBINK bink);
  static void DeleteTextures(BINKTEXTURESET* set);
};

class BIKManager {
 public:
  static constexpr uint32_t kMaxPlayers = 25;
  BIKManager();
  ~BIKManager();
  BIKManager(const BIKManager&) = delete;
  BIKManager& operator=(const BIKManager&) = delete;

  // The kit's memory and sound, the mutex and the update thread; once, at the first use.
  void Start();
  void enterCriticalSection(const char* name);
  void leaveCriticalSection();
  int32_t Create(int32_t flag);
  int32_t Destroy(uint32_t index);
  void Reset();
  int32_t Update();
  void RenderForeground();
  int32_t Render2Texture();
  void SuspendPlayingVideo(int32_t bSuspend, int32_t bReload);
  void UpdateAudioSync();
  void PauseAll(int32_t* states);
  // The player of a slot, or null for an index that no player holds.
  BIKPlayer* Get(int32_t index) const {
    return index >= 0 && uint32_t(index) < m_ulCount ? m_apPlayers[index] : nullptr;
  }
  uint32_t GetCount() const { return m_ulCount; }
  bool IsSuspended() const { return m_bSuspended.load() != 0; }

  char m_szRoot[256] = "/videos";
  BIKPlayer* m_apPlayers[kMaxPlayers] = {};
  uint32_t m_ulCount = 0;
  std::atomic<int32_t> m_bQuit{0};
  std::atomic<int32_t> m_iSuspendCount{0};
  std::atomic<uint8_t> m_bSuspendPending{0};
  std::atomic<uint8_t> m_bSuspended{0};
  std::atomic<int32_t> m_bReloadOnResume{0};
  OSMutex m_Mutex;
  OSThread m_Thread;
  uint8_t m_aStack[0x10000];
  std::atomic<int32_t> m_bHasRendered{0};
  bool m_bStarted = false;
  // Tests decode by calling Update themselves.
  bool m_bNoThread = false;
};

extern BIKManager BIKmng;
extern char LockingThread[25];

// ---- The C interface (the index is the player's slot; every index is checked) --------------------------

int32_t BIKInit();
int32_t BIKCreate(const char* path, const MATH_tdst_Vector_* upperLeft, const MATH_tdst_Vector_* bottomRight,
                  int32_t flag);
int32_t BIKCreatePlayer(const MATH_tdst_Vector_* upperLeft, const MATH_tdst_Vector_* bottomRight, int32_t flag);
int32_t BIKSetPriority(int32_t index, BIK_Render_Pri priority);
void BIKSetAlpha(int32_t index, float alpha);
// The player draws into the video texture modifier of the object (its first one) instead of on screen,
// and opens its tracks itself; a null object, or one without the modifier, puts it back on screen. 1 when
// the player has a target.
int32_t BIKSetRenderTarget(int32_t index, OBJ_tdst_GameObject_* object);
// Appends a track to the player's play list (past 19 the name is ignored); the track that plays (from 0),
// or -1 for none or no player.
void BIKAddVideoTrack(int32_t index, const char* name);
int32_t BIKGetCurrentTrack(int32_t index);
int32_t BIKStop(int32_t index);
int32_t BIKIsPlaying(int32_t index);
void BIKPauseAll(int32_t* states);
// Suspends (1) or resumes (0) the playing videos, nested; bReload reopens the files on resuming.
void BIKSuspendPlayingVideo(int32_t bSuspend, int32_t bReload);
void BIKSyncVideoWithAudio(int32_t index, int32_t soundId, float offset);
void BIKUpdateAudioSync();
void BIKRenderForeground();
// Non-zero when something was rendered into a texture.
int32_t BIKRender2Texture();
int32_t BIKHasRendered();
// Destroys every video player.
void BIKDestroyAll();
void* BIKRunLoadingVideo(void* p);
// Plays the logo video and returns at its end (at once when the file is missing).
void BIKRunVideoIntro();
// The logo's file name for the console's television format and aspect ratio.
void BIKGetLogoName(char* out, uint32_t size);
// Installs the engine's allocators as the player's memory and selects its AX sound output.
void BIKCInit();
