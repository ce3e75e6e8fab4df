// The video manager, its players and the logo video.
#include "ui/BIK.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/AudioManager.h"
#include "engine/base/MATHstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXIbink.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/gx/mtx.h"
#include "platform/host/hook_table.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"
#include "ui/MDF_FlashTex.h"
#include "ui/UIname.h"

// The GX state cache as it was before the last video frame was drawn.
GXI_HW_States g_BinkHWstates;

namespace {
host::HookTable<BIK_tdst_Hooks_> s_Hooks("videos");
// The table in force, or one whose slots are all empty.
const BIK_tdst_Hooks_& Hooks() { return s_Hooks.InForce(); }
}  // namespace
void BIK_SetHooks(const BIK_tdst_Hooks_* hooks) { s_Hooks.Install(hooks); }
const BIK_tdst_Hooks_* BIK_pst_GetHooks() { return s_Hooks.Get(); }
BIKManager BIKmng;
char LockingThread[25] = {};

namespace {

void* BINK_OLVO_CALLBACK_Alloc(uint32_t bytes) { return _MEM_p_Alloc(bytes != 0 ? bytes : 1, "Bink"); }
void BINK_OLVO_CALLBACK_Free(void* p) { _MEM_Free(p); }
void* BINK_WII_aram_malloc(uint32_t bytes) {
  void* p = _MEM_p_Alloc2(bytes != 0 ? bytes : 1, "Bink sound");
  return p != nullptr ? p : _MEM_p_Alloc(bytes != 0 ? bytes : 1, "Bink sound");
}
void BINK_WII_aram_free(void* p) { _MEM_Free(p); }
BINKAXMEMORY g_AxMemory = {&BINK_WII_aram_malloc, &BINK_WII_aram_free};

void* BIKManagerUpdateThread(void* param) {
  auto* manager = static_cast<BIKManager*>(param);
  while (manager->Update() != 0) OSSleepMilliseconds(16);
  return nullptr;
}

bool IsHomeMenuOpen() { return Hooks().pfn_IsHomeMenuOpen != nullptr && Hooks().pfn_IsHomeMenuOpen(); }

float DisplayWidth() { return g_pst_mode != nullptr ? float(g_pst_mode->fbWidth) : 640.0f; }
float DisplayHeight() { return g_pst_mode != nullptr ? float(g_pst_mode->efbHeight) : 448.0f; }

// A file that exists but does not open is tried this often, 51 ms apart, before the player gives up.
constexpr int kOpenTries = 3;
// The player supplies its own frame buffers; the other bit is passed as the console program passed it
// (the stand-in does not read it).
constexpr uint32_t kBinkPassedFlag = 0x100000u;
constexpr uint32_t kBinkOpenFlags = kBinkPassedFlag | BINKNOFRAMEBUFFERS;

}  // namespace

// ---- Manager --------------------------------------------------------------------------------------------

BIKManager::BIKManager() {}

BIKManager::~BIKManager() {
  // Program exit: the update thread is stopped; the players go with the process.
  m_bQuit = 1;
}

// The player's memory comes from the engine's allocators, its sound goes out through AX.
void BIKCInit() {
  RADSetMemory(&BINK_OLVO_CALLBACK_Alloc, &BINK_OLVO_CALLBACK_Free);
  BinkSetSoundSystem(&BinkOpenAX, reinterpret_cast<uintptr_t>(&g_AxMemory));
}

void BIKManager::Start() {
  if (m_bStarted) return;
  m_bStarted = true;
  BIKCInit();
  OSInitMutex(&m_Mutex);
  if (!m_bNoThread &&
      OSCreateThread(&m_Thread, &BIKManagerUpdateThread, this, m_aStack + sizeof m_aStack, sizeof m_aStack, 15, 0))
    OSResumeThread(&m_Thread);
}

void BIKManager::enterCriticalSection(const char* name) {
  Start();
  while (!OSTryLockMutex(&m_Mutex)) OSSleepMilliseconds(25);
  UI_CopyName(LockingThread, sizeof LockingThread, name);
}

void BIKManager::leaveCriticalSection() { OSUnlockMutex(&m_Mutex); }

int32_t BIKManager::Create(int32_t flag) {
  Start();
  if (m_ulCount >= kMaxPlayers) return -1;
  BIKPlayer* player = nullptr;
  for (int tries = 0; tries < 10 && player == nullptr; ++tries) player = new (std::nothrow) BIKPlayerRevo(this, flag);
  if (player == nullptr) return -1;
  enterCriticalSection("Create");
  uint32_t slot = m_ulCount;
  for (uint32_t i = 0; i < m_ulCount; ++i)
    if (m_apPlayers[i] != nullptr && m_apPlayers[i]->m_bAlive.load() == 0) {
      m_apPlayers[i]->Close();
      delete m_apPlayers[i];
      slot = i;
      break;
    }
  m_apPlayers[slot] = player;
  if (slot == m_ulCount) ++m_ulCount;
  leaveCriticalSection();
  return int32_t(slot);
}

int32_t BIKManager::Destroy(uint32_t index) {
  if (index >= m_ulCount) return -1;
  enterCriticalSection("Destroy");
  BIKPlayer* player = m_apPlayers[index];
  m_apPlayers[index] = m_apPlayers[m_ulCount - 1];
  m_apPlayers[--m_ulCount] = nullptr;
  leaveCriticalSection();
  if (player != nullptr) {
    player->Close();
    delete player;
  }
  return -1;
}

void BIKManager::Reset() {
  while (m_ulCount != 0) Destroy(0);
}

int32_t BIKManager::Update() {
  if (m_ulCount != 0) {
    enterCriticalSection("Update");
    if (m_bSuspendPending.load() != 0) {
      for (uint32_t i = 0; i < m_ulCount; ++i)
        if (m_apPlayers[i] != nullptr && m_apPlayers[i]->m_bPlaying.load() != 0)
          m_apPlayers[i]->Suspend(m_bSuspended.load(), m_bReloadOnResume.load());
      m_bSuspendPending = 0;
      m_bReloadOnResume = 0;
    }
    const bool forcePaused = Hooks().pfn_IsEngineForcePaused != nullptr && Hooks().pfn_IsEngineForcePaused();
    if (m_bSuspended.load() == 0 && !IsHomeMenuOpen() && !forcePaused)
      for (uint32_t i = 0; i < m_ulCount; ++i)
        if (m_apPlayers[i] != nullptr) m_apPlayers[i]->Update();
    leaveCriticalSection();
  }
  return m_bQuit.load() != 0 ? 0 : 1;
}

void BIKManager::RenderForeground() {
  // Without a player there is nothing to draw, and the kit need not be started for it.
  if (m_ulCount == 0) return;
  enterCriticalSection("RenderForeground");
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    BIKPlayer* player = m_apPlayers[i];
    if (player == nullptr || player->m_ulRenderPriority == 0) continue;
    leaveCriticalSection();
    player->HandleOpenFileRequest();
    enterCriticalSection("RenderForeground");
    player->Render();
  }
  leaveCriticalSection();
}

int32_t BIKManager::Render2Texture() {
  enterCriticalSection("Render2Texture");
  int32_t result = 0;
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    BIKPlayer* player = m_apPlayers[i];
    if (player == nullptr || player->m_bPlaying.load() == 0) continue;
    // A player that draws into a texture is left out of the foreground pass once it has rendered, so it
    // opens its requested tracks here, outside the lock as that pass does.
    if (player->m_pRenderTarget != nullptr) {
      leaveCriticalSection();
      player->HandleOpenFileRequest();
      enterCriticalSection("Render2Texture");
    }
    if (const int32_t r = player->Render2Texture()) result = r;
  }
  m_bHasRendered = result;
  leaveCriticalSection();
  return result;
}

void BIKManager::SuspendPlayingVideo(int32_t bSuspend, int32_t bReload) {
  if (bReload != 0) m_bReloadOnResume = 1;
  // Only the outermost suspend and the last resume change the state: a nested pair in between leaves it
  // as it is, even before the update thread has applied the change.
  bool changed = false;
  if (bSuspend != 0) {
    changed = m_iSuspendCount.fetch_add(1) == 0;
  } else if (m_iSuspendCount.load() > 0) {
    changed = m_iSuspendCount.fetch_sub(1) == 1;
  }
  if (changed) {
    m_bSuspended = bSuspend != 0 ? 1 : 0;
    m_bSuspendPending = 1;
  }
}

void BIKManager::UpdateAudioSync() {
  if (IsHomeMenuOpen()) return;
  for (uint32_t i = 0; i < m_ulCount; ++i)
    if (m_apPlayers[i] != nullptr) m_apPlayers[i]->UpdateAudioSync();
}

void BIKManager::PauseAll(int32_t* states) {
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (states != nullptr) states[i] = 0;
    if (m_apPlayers[i] != nullptr && m_apPlayers[i]->m_bPlaying.load() != 0) {
      m_apPlayers[i]->Pause();
      if (states != nullptr) states[i] = 1;
    }
  }
}

// ---- Player ---------------------------------------------------------------------------------------------

BIKPlayer::BIKPlayer(BIKManager* manager, int32_t flag) : m_pManager(manager), m_iCreationFlag(flag) {}

void BIKPlayer::AddVideoTrack(const char* name) {
  if (name == nullptr || m_iTrackCount >= int32_t(kMaxTracks)) return;
  UI_CopyName(m_aszTracks[m_iTrackCount], sizeof m_aszTracks[0], name);
  ++m_iTrackCount;
}

void BIKPlayer::OpenVideoTrack(int32_t track) {
  m_iCurrentTrack = track;
  m_bTrackOpen = 0;
  m_bOpenRequested = 1;
}

void BIKPlayer::HandleOpenFileRequest() {
  if (m_bOpenRequested == 0) return;
  const int32_t track = m_iCurrentTrack;
  const int32_t result = track >= 0 && track < m_iTrackCount ? Open(m_aszTracks[track], m_iCreationFlag) : -1;
  m_iCurrentTrack = track;
  m_bOpenRequested = 0;
  if (result != 2) {
    // A track that does not open ends the player, so whoever waits for it (the logo) goes on.
    Stop();
    return;
  }
  m_bTrackOpen = 1;
  Reset(m_iCreationFlag);
}

void BIKPlayer::Reset(int32_t flag) {
  m_pManager->enterCriticalSection("BIKPlayer::Reset()");
  m_bPaused = 1;
  m_pManager->leaveCriticalSection();
  if (flag == 0) Play(1);
  m_iSyncTargetFrame = -1;
}

void BIKPlayer::Play(int32_t bRestart) {
  m_pManager->enterCriticalSection("BIKPlayer::Play()");
  m_bPlaying = 1;
  m_bPaused = 0;
  if (bRestart != 0 && m_pBink != nullptr) {
    BinkGoto(m_pBink, 1, 0);
    m_pBink->LastFrameNum = ~0u;
    m_bFrameDecoded = 0;
  }
  m_pManager->leaveCriticalSection();
}

void BIKPlayer::Stop() {
  m_pManager->enterCriticalSection("BIKPlayer::Stop()");
  if (m_pBink != nullptr) BinkSetVolume(m_pBink, 0, 0);
  m_bPlaying = 0;
  m_bPaused = 1;
  m_bAlive = 0;
  m_pManager->leaveCriticalSection();
}

void BIKPlayer::ForcePause(int32_t paused) {
  m_bPaused = paused;
  if (m_pBink != nullptr) BinkPause(m_pBink, paused);
}

int32_t BIKPlayer::Pause() {
  if (m_bPlaying.load() != 0) ForcePause(m_bPaused.load() != 0 ? 0 : 1);
  else Play(1);
  return m_bPaused.load();
}

void BIKPlayer::Suspend(int32_t bSuspend, int32_t bReload) {
  if (bSuspend != 0) {
    if (m_bPlaying.load() != 0 && m_bPaused.load() == 0) {
      ForcePause(1);
      m_bSuspended = 1;
    }
  } else if (m_bSuspended != 0) {
    if (bReload != 0 && m_pBink != nullptr) Reload();
    ForcePause(0);
    m_bSuspended = 0;
  }
}

int32_t BIKPlayer::Update() {
  if (m_iCurrentTrack < 0 || m_bTrackOpen == 0 || m_pBink == nullptr || m_bPaused.load() != 0 ||
      m_bPlaying.load() == 0)
    return 0;
  if (m_iSyncTargetFrame.load() == -1 && BinkWait(m_pBink) != 0) return 1;
  decompressFrame(0, 0);
  m_bFrameDecoded = 1;
  return 1;
}

void BIKPlayer::UpdateAudioSync() {
  int32_t target = -1;
  if (m_bTrackOpen != 0 && m_pBink != nullptr && m_iSyncSound != -1) {
    float position = -1.0f;
    if (Hooks().pfn_GetSoundProgress != nullptr) position = Hooks().pfn_GetSoundProgress(m_iSyncSound);
    else if (CAudioManager::ms_pInstance != nullptr) position = CAudioManager::ms_pInstance->GetSoundProgress(m_iSyncSound);
    if (position >= 0.0f && m_pBink->FrameRateDiv != 0) {
      // The console took the rate's integer quotient (29 for 30000/1001), so a synced video fell behind
      // its music by 3%; the rational rate keeps it in step.
      const double frame = (double(position) + double(m_fSyncOffset)) * double(m_pBink->FrameRate) /
                           double(m_pBink->FrameRateDiv);
      target = frame >= 2147483647.0 ? 2147483647 : int32_t(frame);
    }
  }
  m_iSyncTargetFrame = target;
}

bool BIKPlayer::CurrentTrackEnded() const {
  return m_bTrackOpen != 0 && m_pBink != nullptr && m_pBink->FrameNum >= m_pBink->Frames;
}

bool BIKPlayer::PlayListIsFinished() const { return CurrentTrackEnded() && m_iCurrentTrack == m_iTrackCount - 1; }

void BIKPlayer::Close() {
  m_iCurrentTrack = -1;
  m_bTrackOpen = 0;
}

// ---- Console player -------------------------------------------------------------------------------------

BIKPlayerRevo::~BIKPlayerRevo() { Close(); }

int32_t BIKPlayerRevo::Open(const char* name, int32_t flag) {
  UI_CopyName(m_szFileName, sizeof m_szFileName, name);
  return open(flag);
}

int32_t BIKPlayerRevo::open(int32_t flag) {
  // A new track gets a texture set of its own size.
  DeleteTextures(m_pTextures);
  m_pTextures = nullptr;
  if (m_pBink != nullptr) BinkClose(m_pBink);
  m_pBink = nullptr;
  char path[300];
  std::snprintf(path, sizeof path, "%s/%s", m_pManager->m_szRoot, m_szFileName);
  OSReport("BIKPlayerRevo::open %s (%s) \n", path, flag != 0 ? "RAM" : "DISK");
  DVDFileInfo info;
  if (!DVDOpen(path, &info)) {
    // Host: a video missing from the disc is said, naming it; the console skipped it without a word.
    OSReport("The video '%s' is not on the disc and is not played\n", path);
    return -1;
  }
  DVDClose(&info);
  OSReport("BIKPlayerRevo::open %s GC_fTouch ok \n", path);
  if (flag != 0) {
    m_bLooping = 1;
    m_bPlaying = 0;
  }
  // A file that exists but does not open is tried again a few times, then given up with a report: a
  // damaged file is not a disc error, and the player must not wait for it for ever.
  for (int tries = 0; tries < kOpenTries && m_pBink == nullptr; ++tries) {
    if (tries != 0) {
      // A disc error shows its screen here and the file is tried again once the disc is back.
      if (Hooks().pfn_CheckMediaError != nullptr) Hooks().pfn_CheckMediaError();
      OSSleepMilliseconds(51);
    }
    m_pBink = BinkOpen(path, kBinkOpenFlags);
  }
  if (m_pBink == nullptr) {
    OSReport("BIKPlayerRevo::open %s failed: %s\n", path, BinkGetError());
    return -1;
  }
  OSReport("BIKPlayerRevo::open BinkOpen done .%s \n", path);
  if (!OwnTextures()) {
    BinkClose(m_pBink);
    m_pBink = nullptr;
    return -1;
  }
  return 2;
}

BINKTEXTURESET* BIKPlayerRevo::CreateTextures(HBINK bink) {
  auto* set = static_cast<BINKTEXTURESET*>(_MEM_p_Alloc(sizeof(BINKTEXTURESET), "Bink textures"));
  if (set == nullptr) return nullptr;
  std::memset(set, 0, sizeof *set);
  VISetBlack(false);
  BinkGetFrameBuffersInfo(bink, &set->bink_buffers);
  if (Create_Bink_textures(set) == 0) {
    _MEM_Free(set);
    return nullptr;
  }
  return set;
}

void BIKPlayerRevo::DeleteTextures(BINKTEXTURESET* set) {
  if (set == nullptr) return;
  // Draws still waiting in the pipe may read the planes.
  if (set->base_ptr != nullptr) GXDrawDone();
  Free_Bink_textures(set);
  _MEM_Free(set);
}

bool BIKPlayerRevo::OwnTextures() {
  if (m_pTextures == nullptr) m_pTextures = CreateTextures(m_pBink);
  if (m_pTextures == nullptr) return false;
  BinkRegisterFrameBuffers(m_pBink, &m_pTextures->bink_buffers);
  return true;
}

void BIKPlayerRevo::Close() {
  BIKPlayer::Close();
  DeleteTextures(m_pTextures);
  m_pTextures = nullptr;
  if (m_pBink != nullptr) BinkClose(m_pBink);
  m_pBink = nullptr;
}

int32_t BIKPlayerRevo::Reload() {
  if (m_pBink == nullptr) return -1;
  const uint32_t frame = m_pBink->FrameNum;
  // The texture set stays: it holds the picture shown while the player was stopped or paused, and the
  // reopened file takes its frame buffers again.
  BinkClose(m_pBink);
  m_pBink = nullptr;
  char path[300];
  std::snprintf(path, sizeof path, "%s/%s", m_pManager->m_szRoot, m_szFileName);
  m_pBink = BinkOpen(path, kBinkOpenFlags);
  if (m_pBink == nullptr || !OwnTextures()) {
    OSReport("BIKPlayerRevo::Reload %s failed: %s\n", path, BinkGetError());
    if (m_pBink != nullptr) BinkClose(m_pBink);
    m_pBink = nullptr;
    DeleteTextures(m_pTextures);
    m_pTextures = nullptr;
    m_bTrackOpen = 0;
    return -1;
  }
  BinkGoto(m_pBink, frame, frame > 20 ? 1 : 0);
  return 2;
}

void BIKPlayerRevo::Play(int32_t bRestart) {
  if (bRestart != 0) {
    m_pManager->enterCriticalSection("BIKPlayerRevo::Play()");
    m_bWaitingForTextures = 0;
    m_ulNextBuffer = 0;
    if (m_pTextures != nullptr) m_pTextures->drawing[0] = m_pTextures->drawing[1] = 0;
    m_pManager->leaveCriticalSection();
  }
  BIKPlayer::Play(bRestart);
}

void BIKPlayerRevo::Stop() {
  m_pManager->enterCriticalSection("BIKPlayerRevo::Stop()");
  BIKPlayer::Stop();
  m_pManager->leaveCriticalSection();
}

int32_t BIKPlayerRevo::Pause() {
  m_pManager->enterCriticalSection("BIKPlayerRevo::Pause()");
  const int32_t paused = BIKPlayer::Pause();
  m_pManager->leaveCriticalSection();
  return paused;
}

int32_t BIKPlayerRevo::waitForBinkTextures() {
  if (m_pTextures == nullptr) return 0;
  const BINKFRAMEBUFFERS& fb = m_pTextures->bink_buffers;
  if (m_bWaitingForTextures == 0) {
    const uint32_t count = fb.TotalFrames > 0 ? uint32_t(fb.TotalFrames) : 1u;
    m_ulNextBuffer = fb.FrameNum + 1 < count ? fb.FrameNum + 1 : 0;
    if (m_ulNextBuffer >= uint32_t(BINKMAXFRAMEBUFFERS)) m_ulNextBuffer = 0;
  }
  if (m_pTextures->drawing[m_ulNextBuffer] != 0 && GXReadDrawSync() == 0x4444 + m_ulNextBuffer) {
    m_bWaitingForTextures = 1;
    return 1;
  }
  m_pTextures->drawing[m_ulNextBuffer] = 0;
  m_bWaitingForTextures = 0;
  return 0;
}

void BIKPlayerRevo::decompressFrame(int32_t, int32_t bNoSkip) {
  if (m_pBink == nullptr || waitForBinkTextures() != 0) return;
  const int32_t target = m_iSyncTargetFrame.load();
  if (m_iSyncSound != -1 && target >= 0) {
    // Frames are counted from 1 by the kit and from 0 by the music's position.
    const uint32_t wanted = uint32_t(target) + 1;
    if (wanted < m_pBink->FrameNum) return;  // the video waits for the music
    BinkDoFrame(m_pBink);
    while (m_pBink->FrameNum < wanted && m_pBink->FrameNum < m_pBink->Frames) {
      BinkNextFrame(m_pBink);
      BinkDoFrame(m_pBink);
    }
  } else {
    BinkDoFrame(m_pBink);
    if (bNoSkip == 0 && BinkShouldSkip(m_pBink) != 0) {
      BinkNextFrame(m_pBink);
      BinkDoFrame(m_pBink);
    }
  }
  SyncBinkTextures(m_pTextures);
  BinkNextFrame(m_pBink);
}

void BIKPlayerRevo::SetUpperLeft(const MATH_tdst_Vector_* v) {
  if (v == nullptr) return;
  m_afUpperLeft[0] = v->x * DisplayWidth();
  m_afUpperLeft[1] = v->y * DisplayHeight();
  m_afUpperLeft[2] = v->z;
}

void BIKPlayerRevo::SetBottomRight(const MATH_tdst_Vector_* v) {
  if (v == nullptr) return;
  m_afBottomRight[0] = v->x * DisplayWidth();
  m_afBottomRight[1] = v->y * DisplayHeight();
  m_afBottomRight[2] = v->z;
}

void BIKPlayerRevo::Draw(bool toTexture) {
  if (m_pTextures == nullptr) return;
  g_BinkHWstates = g_GXI_HW_States;
  // Host: the renderer has no anti-aliased mode, so the full-screen viewport is always set.
  if (g_pst_mode != nullptr && g_pst_mode->field_rendering != 0)
    GXSetViewportJitter(0.0f, 0.0f, DisplayWidth(), DisplayHeight(), 0.0f, 1.0f, VIGetNextField());
  else
    GXSetViewport(0.0f, 0.0f, DisplayWidth(), DisplayHeight(), 0.0f, 1.0f);
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
  // Into a texture the corners come the other way round.
  const float* a = toTexture ? m_afBottomRight : m_afUpperLeft;
  const float* b = toTexture ? m_afUpperLeft : m_afBottomRight;
  Draw_Bink_Tex_InScene(m_pTextures, a[0], a[1], a[2], b[0], b[1], b[2], m_fAlpha);
  GXI_BinkRestoreHRS(&g_BinkHWstates);
}

void BIKPlayerRevo::Render() {
  if (m_bPlaying.load() == 0 || m_bTrackOpen == 0 || m_pBink == nullptr) return;
  if (m_bFrameDecoded == 0) {
    decompressFrame(0, 1);
    m_bFrameDecoded = 1;
  }
  Draw(false);
  renderUpdate();
}

int32_t BIKPlayerRevo::Render2Texture() {
  if (m_pRenderTarget == nullptr) return 0;
  if (m_bPlaying.load() == 0 || m_bTrackOpen == 0 || m_pBink == nullptr) return 0;
  if (m_bFrameDecoded == 0) {
    decompressFrame(0, 1);
    m_bFrameDecoded = 1;
  }
  m_pRenderTarget->BeforeDisplay();
  Draw(true);
  m_pRenderTarget->AfterDisplay();
  renderUpdate();
  return 1;
}

void BIKPlayerRevo::renderUpdate() {
  if (m_bTrackOpen == 0 || m_bPlaying.load() == 0 || !CurrentTrackEnded()) return;
  if (m_iCurrentTrack + 1 < m_iTrackCount) {
    OpenVideoTrack(m_iCurrentTrack + 1);
  } else if (m_bLooping != 0) {
    if (m_iTrackCount == 1) BinkGoto(m_pBink, 0, 0);
    else OpenVideoTrack(0);
  } else {
    Stop();
  }
}

// ---- C interface ----------------------------------------------------------------------------------------

int32_t BIKInit() {
  BIKmng.Start();
  return 1;
}

int32_t BIKCreatePlayer(const MATH_tdst_Vector_* upperLeft, const MATH_tdst_Vector_* bottomRight, int32_t flag) {
  const int32_t index = BIKmng.Create(flag);
  BIKPlayer* player = BIKmng.Get(index);
  if (player == nullptr) return -1;
  player->SetUpperLeft(upperLeft);
  player->SetBottomRight(bottomRight);
  return index;
}

int32_t BIKCreate(const char* path, const MATH_tdst_Vector_* upperLeft, const MATH_tdst_Vector_* bottomRight,
                  int32_t flag) {
  const int32_t index = BIKmng.Create(flag);
  BIKPlayer* player = BIKmng.Get(index);
  if (player == nullptr) return -1;
  player->AddVideoTrack(path);
  player->OpenVideoTrack(0);
  player->SetUpperLeft(upperLeft);
  player->SetBottomRight(bottomRight);
  return index;
}

int32_t BIKSetPriority(int32_t index, BIK_Render_Pri priority) {
  if (BIKPlayer* p = BIKmng.Get(index)) p->SetPriority(priority);
  return 0;
}

int32_t BIKSetRenderTarget(int32_t index, OBJ_tdst_GameObject_* object) {
  BIKPlayer* p = BIKmng.Get(index);
  if (p == nullptr) return 0;
  p->m_pRenderTarget = object != nullptr ? MDF_FindBinkTex(object) : nullptr;
  return p->m_pRenderTarget != nullptr ? 1 : 0;
}

void BIKAddVideoTrack(int32_t index, const char* name) {
  if (BIKPlayer* p = BIKmng.Get(index); p != nullptr && name != nullptr) p->AddVideoTrack(name);
}

int32_t BIKGetCurrentTrack(int32_t index) {
  BIKPlayer* p = BIKmng.Get(index);
  return p != nullptr ? p->m_iCurrentTrack : -1;
}

void BIKSetAlpha(int32_t index, float alpha) {
  if (BIKPlayer* p = BIKmng.Get(index)) p->m_fAlpha = alpha;
}

int32_t BIKStop(int32_t index) {
  if (BIKPlayer* p = BIKmng.Get(index)) p->Stop();
  return 0;
}

int32_t BIKIsPlaying(int32_t index) {
  BIKPlayer* p = BIKmng.Get(index);
  return p != nullptr ? p->m_bPlaying.load() : 0;
}

void BIKPauseAll(int32_t* states) { BIKmng.PauseAll(states); }
void BIKSuspendPlayingVideo(int32_t bSuspend, int32_t bReload) { BIKmng.SuspendPlayingVideo(bSuspend, bReload); }

void BIKSyncVideoWithAudio(int32_t index, int32_t soundId, float offset) {
  if (BIKPlayer* p = BIKmng.Get(index)) p->SynchronizeWithAudio(soundId, offset);
}

void BIKUpdateAudioSync() { BIKmng.UpdateAudioSync(); }
void BIKRenderForeground() { BIKmng.RenderForeground(); }
int32_t BIKRender2Texture() { return BIKmng.Render2Texture(); }
int32_t BIKHasRendered() { return BIKmng.m_bHasRendered.load() != 0 ? 1 : 0; }
void BIKDestroyAll() { BIKmng.Reset(); }
void* BIKRunLoadingVideo(void* p) { return p; }

void BIKGetLogoName(char* out, uint32_t size) {
  const uint32_t tv = VIGetTvFormat();
  std::snprintf(out, size, "OxaLogo%s%s.bik", tv == 1 || tv == 5 ? "PAL" : "NTSC",
                SCGetAspectRatio() == 1 ? "16x9" : "4x3");
}

void BIKRunVideoIntro() {
  // The cache forgets its cull mode, so that the renderer's next cull setting reaches GX.
  if (g_GXI_HW_States.ul_CullMode != 0) {
    g_GXI_HW_States.ul_CullMode = 0;
    GXSetCullMode(GX_CULL_NONE);
  }
  const MATH_tdst_Vector_ upperLeft{0.0f, 0.0f, 0.0f}, bottomRight{1.0f, 1.0f, 0.0f};
  const int32_t index = BIKCreatePlayer(&upperLeft, &bottomRight, 0);
  BIKPlayer* player = BIKmng.Get(index);
  if (player == nullptr) return;
  char name[32];
  BIKGetLogoName(name, sizeof name);
  player->AddVideoTrack(name);
  player->SetPriority(1);
  player->m_bLooping = 0;
  player->OpenVideoTrack(0);
  while (player->m_bAlive.load() != 0) {
    BIKmng.RenderForeground();
    if (Hooks().pfn_IntroFrame != nullptr) {
      Hooks().pfn_IntroFrame();
    } else {
      if (GDInterface::pst_Instance != nullptr) GDInterface::pst_Instance->Flip();
      VIWaitForRetrace();
    }
    if (BIKmng.m_bNoThread) BIKmng.Update();
  }
  VISetBlack(true);
  VIFlush();
  VIWaitForRetrace();
  // The display keeps the screen black for its next 3 flips.
  if (auto* display = dynamic_cast<GXInterface*>(GDInterface::pst_Instance)) display->i_UnblankCountdown = 3;
}
