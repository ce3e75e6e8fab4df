/*
 * Runs the HOME menu as a loop inside one call. HBM_Loop saves the renderer's state and calls
 * HBM_Update, which opens the menu on a HOME press; while it is open, updates and HBM_Render
 * alternate until a choice closes it. OpenMenu stores the game's speed factor and pause state in
 * globals, and HBM_CloseMenu puts them back, so the two must stay mirror images. The menu works in
 * buffers that HBM_InitModule reads or allocates, so that must have run first. A press that comes
 * while opening is refused only sets the icon flag, which HBM_DrawIcon clears once its fade has
 * run out.
 */
#include "engine/shell/WiiHomeButton.h"

#include <cstring>

#include "engine/audio/AudioManager.h"
#include "engine/audio/RuloInterface.h"
#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/INOsaving.h"
#include "engine/base/Timer.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/script/AIfunctions_time.h"
#include "engine/script/AIfunctions_world.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/gx/GXIafterfx.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/gx/tpl.h"
#include "platform/hbm/hbm.h"
#include "platform/os/os.h"
#include "platform/pad/kpad.h"
#include "platform/pad/wpad.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"
#include "ui/Language.h"

uint8_t gb_MenuOpen = 0;
uint8_t gb_IconDisplayed = 0;
// Milliseconds since the icon's fade began. A negative value means no fade is running, so the next
// HBM_DrawIcon starts one from zero.
float gf_IconLifeTime = -1.0f;
int32_t gi_LockCount = 0;
// Frames rendered since the menu opened. At zero HBM_Render first captures the game's picture, so
// OpenMenu must reset it or an old picture would be shown.
int32_t gi_RenderStartCounter = 0;
// While nonzero, HBM_Render leaves out the menu and the flip, and an HBM_Update with the menu open
// only counts it down. A choice sets it to 1.
int32_t gi_RenderEndCounter = 0;
float gf_OldSpeedFactor = 1.0f;
// 1 when the game was already paused before the menu opened. HBM_CloseMenu then leaves the worlds
// and the video paused.
uint8_t gb_OldGamePauseStatus = 0;
uint8_t gb_OldSoundPauseStatus = 0;
int32_t gi_IconAlpha = 0;
GXI_HW_States m_GXHwState;

namespace {

constexpr const char* kDir = "HomeButton2/";
constexpr uint32_t kSoundMemorySize = 100096;
constexpr uint32_t kWorkMemorySize = 524288;
// Samples requested per KPADRead. The code here looks only at sample 0, the newest.
constexpr int32_t kSamples = 16;

void* gp_IconTpl = nullptr;
TPLPalette g_IconPalette{};  // the icon's file, bound: texture 0 is the icon
void* gp_SoundFile = nullptr;
void* gp_SoundMemory = nullptr;
HBMDataInfo* gpst_HBInfo = nullptr;
HBMControllerData* gpst_HBMControllerData = nullptr;
// Static because HBM_UpdatePad stores pointers into it in the controller record, and HBMCalc reads
// them after that function has returned.
KPADStatus sKpads[4][kSamples];

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing.
void Free(void*& p) {
  if (p != nullptr) _MEM_Free(p);
  p = nullptr;
}

// Reads a whole disc file, its length rounded up to 32, into a new buffer (second bank when the first is
// full); null when the file is missing or the read fails. The text language the layout archive in the
// data-info record was read for.
uint32_t g_LayoutLanguage = 0;

// Callers own the buffer and release it with Free. The length reported is the rounded one, not the
// file's: a 100-byte file gives (100 + 31) & ~31 = 128. An empty file gives null and length 0,
// just like a missing one.
void* sReadDvdFileEx(const char* name, uint32_t* length) {
  char path[128];
  std::strcpy(path, kDir);
  // The bound leaves room for the terminator: with 12 characters of folder, at most 128 - 12 - 1 =
  // 115 characters of the name are kept.
  std::strncat(path, name, sizeof(path) - std::strlen(path) - 1);
  if (length != nullptr) *length = 0;
  DVDFileInfo info{};
  if (DVDConvertPathToEntrynum(path) < 0 || !DVDFastOpen(DVDConvertPathToEntrynum(path), &info))
    return nullptr;
  // Disc reads work in units of 32 bytes, into memory aligned to 32, hence both the rounding and
  // the aligned allocation.
  const uint32_t rounded = (info.length + 31u) & ~31u;
  void* buffer = rounded != 0 ? _MEM_p_AllocAlign(rounded, 32, "WII::HBM::FILEBUFFER") : nullptr;
  // A negative result is a failed read. The buffer is released here so that callers need to test
  // only for null, and the file is closed on either path.
  if (buffer != nullptr && DVDReadPrio(&info, buffer, static_cast<int32_t>(rounded), 0, 2) < 0) {
    _MEM_Free(buffer);
    buffer = nullptr;
  }
  DVDClose(&info);
  if (length != nullptr) *length = buffer != nullptr ? rounded : 0;
  return buffer;
}

void SendAudio(uint32_t message) {
  if (CAudioManager::ms_pInstance != nullptr)
    CAudioManager::ms_pInstance->SendMessage(message, CAudioManager::kNoEventId, nullptr,
                                             CAudioInfo::kDefaultAudioType, nullptr);
}

bool HomeJustPressed() {
  if (g_pQuorInput == nullptr) return false;
  for (int pad = 0; pad < 4; ++pad)
    if (g_pQuorInput->IsButtonJustPressed(pad, INO_e_Home)) return true;
  return false;
}

// Saves what HBM_CloseMenu will restore before changing it, then freezes the game, then creates
// the menu. Each lock or pause taken here has its release there.
void OpenMenu() {
  gb_MenuOpen = 1;
  RESET_MuteAuxReturns();
  if (g_pQuorInput != nullptr) g_pQuorInput->LockInput();
  // Must be read before the factor is overwritten below, or closing the menu would leave the game
  // at the near-zero speed.
  gf_OldSpeedFactor = AI_EvalFunc_TIME_FactorGet_C();
  INO_SetPadPointerState(1);
  AI_EvalFunc_TIMEFactorSet_C(0.00001f);
  // Takes the time lock and tests its result in one step: above 1 counts as a game that was paused
  // already. HBM_CloseMenu gives the lock back in both cases.
  gb_OldGamePauseStatus = AI_EvalFunc_TIMELock_C() > 1 ? 1 : 0;
  if (gb_OldGamePauseStatus == 0) AI_EvalFunc_WORPause_C(0, 0);
  gb_OldSoundPauseStatus = 0;
  SendAudio(CAudioManager::eMsg_PauseAll);
  if (gb_OldGamePauseStatus == 0) BIKSuspendPlayingVideo(1, 0);
  CRuloInterface::SuspendRemoteSpeakers();
  // Host: the menu speaks the language the game's texts are in now. The console read its layout once, at
  // start-up, in the console's language; a game that changes its text language reads it again here.
  if (gpst_HBInfo != nullptr && Language::GetCurrentTextLanguage() != g_LayoutLanguage) {
    Free(gpst_HBInfo->layoutBuf);
    g_LayoutLanguage = Language::GetCurrentTextLanguage();
    gpst_HBInfo->layoutBuf =
        sReadDvdFileEx(HBM_LayoutArchiveName(g_LayoutLanguage), &gpst_HBInfo->layoutBufSize);
  }
  HBMCreate(gpst_HBInfo);
  HBMCreateSound(gp_SoundFile, gp_SoundMemory, kSoundMemorySize);
  HBMInit();
  // Fills the controller record once before the first HBMCalc, so the menu does not start from the
  // previous session's pads.
  HBM_UpdatePad();
  GXI_ResetNeutralStatesForExternalPlugins();
  gi_RenderStartCounter = 0;
  gi_RenderEndCounter = 0;
}

// The display state the game draws with, after the menu's drawing. Swap table 3 is start-up's, which the
// depth of field reads through. (The console put four alphas there, so that after-effect was wrong for
// the rest of the run after the first HOME menu.)
void sDisplayClean() {
  GXI_HW_States_Init();
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  // GXSetTevSwapMode goes past the state cache, so the cache's arrays are written by hand with the
  // same values. If they differed, later cached calls would compare against a state the hardware
  // is not in.
  for (uint32_t i = 0; i < 16; ++i) {
    g_GXI_HW_States.aul_SwapRas[i] = GX_TEV_SWAP2;
    g_GXI_HW_States.aul_SwapTex[i] = GX_TEV_SWAP0;
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), GX_TEV_SWAP2, GX_TEV_SWAP0);
  }
}

// The paused world drawn once more into the frame buffer without the game's texts: the interface's clips
// and the text objects are left out, so that the menu's own texts are the only ones on its frozen picture.
// Host: the console kept the last frame as it was, texts and all, under the veil.
void sDrawGameWithoutTexts(GDInterface* display) {
  if (display == nullptr || ENG_gp_Display == nullptr || MAI_gst_MainHandles.pst_World == nullptr ||
      WOR_gb_SkipDisplayAfterLoad != 0)
    return;
  CInterfaceManager* im = CInterfaceManager::m_pInstance;
  const int32_t limit = im != nullptr ? im->l_SortOrderLimit : 0;
  if (im != nullptr) im->l_SortOrderLimit = INT32_MIN;
  GRO_tdst_Interface_& text = GRO_gast_Interface[GRO_2DText];
  // The render hook and the sort limit are globals that the game's own frames use too. Both must
  // be put back after the draw, or texts and clips would stay missing once the menu has closed.
  const auto render = text.pfn_Render;
  text.pfn_Render = nullptr;
  ENG_gp_Display(MAI_gst_MainHandles.pv_Rectangle, display, 0);
  text.pfn_Render = render;
  if (im != nullptr) im->l_SortOrderLimit = limit;
}

float Clamp(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// Draws the icon, texture 0 of its palette, 56 by 56 frame-buffer pixels with its top left at (0.125,
// 0.65) of the renderer's [0, 1] screen, blended by `alpha` over the frame. It goes through the
// renderer's state cache and gives back the projection and current matrix it found.
void sDrawBanIcon(uint8_t alpha, int32_t) {
  // No descriptors means no icon file was bound, so there is nothing to draw.
  if (g_IconPalette.numDescriptors == 0) return;
  GXTexObj icon;
  TPLGetGXTexObjFromPalette(&g_IconPalette, &icon, 0);
  if (GXGetTexObjData(&icon) == nullptr) return;
  // Turns 56 pixels into a fraction of the screen: on a buffer 640 wide, 56 / 640 = 0.0875. A zero
  // dimension gives 0 instead of a division by zero.
  float w = FRAME_BUFFER_WIDTH > 0.0f ? 56.0f / FRAME_BUFFER_WIDTH : 0.0f;
  float h = FRAME_BUFFER_HEIGHT > 0.0f ? 56.0f / FRAME_BUFFER_HEIGHT : 0.0f;
  HBM_IconAspect(SCGetAspectRatio(), VIGetTvFormat(), &w, &h);
  float projection[7];
  GXGetProjectionv(projection);
  const uint32_t matrix = g_GXI_HW_States.ul_CurrentMtx;
  Mtx44 ortho;
  // Top 0 and bottom 1 make y grow downwards, so positions are fractions of the screen measured
  // from its top left corner.
  C_MTXOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX3);
  GX_GXSetCurrentMtx(GX_PNMTX3);
  GX_GXSetCullMode(GX_CULL_NONE);
  // No depth test and no depth write: the icon lies over whatever the frame holds and leaves the
  // depth buffer as it was.
  GX_GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GX_GXSetNumChans(1);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  // The texture is multiplied by this colour. White keeps the icon's colours, and its alpha scales
  // the icon's own transparency by the fade.
  GX_GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, alpha});
  GX_GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GX_GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GX_GXSetColorUpdate(GX_TRUE);
  GXLoadTexObj(&icon, GX_TEXMAP0);
  const float x0 = 0.125f, y0 = 0.65f, x1 = x0 + w, y1 = y0 + h;
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(x0, y0, 0.0f), GXTexCoord2f32(0.0f, 0.0f);
  GXPosition3f32(x1, y0, 0.0f), GXTexCoord2f32(1.0f, 0.0f);
  GXPosition3f32(x1, y1, 0.0f), GXTexCoord2f32(1.0f, 1.0f);
  GXPosition3f32(x0, y1, 0.0f), GXTexCoord2f32(0.0f, 1.0f);
  GXEnd();
  // Only blending, the current matrix and the projection are reset here. The cull, depth, vertex
  // and TEV settings stay as the icon set them, though the cache knows of those made through the
  // GX_ wrappers.
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GX_GXSetCurrentMtx(matrix);
  GXSetProjectionv(projection);
}

}  // namespace

// Scales both values in place, so each call needs fresh sizes. Only VI_PAL itself changes the
// height; every other format takes the width-only factors. A width of 0.0875 becomes 0.0756 on a
// non-PAL 16:9 screen and about 0.0976 on a 4:3 one.
void HBM_IconAspect(uint8_t aspect, uint32_t tvFormat, float* width, float* height) {
  const bool pal = tvFormat == VI_PAL;
  if (aspect == SC_ASPECT_RATIO_16x9) {
    if (pal) {
      *width *= 0.814038f;
      *height *= 1.185185f;
    } else {
      *width *= 0.864f;
    }
  } else if (pal) {
    *width *= 1.06667f;
    *height *= 1.176533f;
  } else {
    *width *= 1.11529f;
  }
}

const char* HBM_LayoutArchiveName(uint32_t language) {
  switch (language) {
    case Language::eLanguage_French:
      return "homeBtn_FRA.arc";
    case Language::eLanguage_Spanish:
      return "homeBtn_SPA.arc";
    case Language::eLanguage_Italian:
      return "homeBtn_ITA.arc";
    case Language::eLanguage_German:
      return "homeBtn_GER.arc";
    case Language::eLanguage_Dutch:
      return "homeBtn_NED.arc";
    case Language::eLanguage_Japanese:
      return "homeBtn.arc";
    default:
      return "homeBtn_ENG.arc";
  }
}

void HBM_InitModule() {
  Free(gp_IconTpl);
  uint32_t iconLength = 0;
  gp_IconTpl = sReadDvdFileEx("homeBtnIcon.tpl", &iconLength);
  // Rebuilt even when the read failed, so the palette does not keep pointing into the buffer freed
  // above.
  g_IconPalette = TPLPalette{static_cast<const uint8_t*>(gp_IconTpl), iconLength, 0};
  if (gp_IconTpl != nullptr) TPLBind(&g_IconPalette);
  // The buffers go before the record, because the record holds the only pointers to them.
  if (gpst_HBInfo != nullptr) {
    Free(gpst_HBInfo->layoutBuf);
    Free(gpst_HBInfo->spkSeBuf);
    Free(gpst_HBInfo->msgBuf);
    Free(gpst_HBInfo->configBuf);
    Free(gpst_HBInfo->mem);
    // Free needs a void* variable, so it clears this copy and not gpst_HBInfo, which the
    // allocation below overwrites.
    void* p = gpst_HBInfo;
    Free(p);
  }
  gpst_HBInfo = static_cast<HBMDataInfo*>(_MEM_p_AllocAlign(sizeof(HBMDataInfo), 32, "WII::HBM::INFO"));
  if (gpst_HBInfo != nullptr) {
    std::memset(gpst_HBInfo, 0, sizeof(HBMDataInfo));
    // The region follows the console's language setting, while the layout follows the game's text
    // language. The two can differ.
    gpst_HBInfo->region = SCGetLanguage() & 0xFF;
    g_LayoutLanguage = Language::GetCurrentTextLanguage();
    gpst_HBInfo->layoutBuf =
        sReadDvdFileEx(HBM_LayoutArchiveName(g_LayoutLanguage), &gpst_HBInfo->layoutBufSize);
    gpst_HBInfo->spkSeBuf = sReadDvdFileEx("SpeakerSe.arc", nullptr);
    gpst_HBInfo->msgBuf = sReadDvdFileEx("home_nosave.csv", nullptr);
    gpst_HBInfo->configBuf = sReadDvdFileEx("config.txt", &gpst_HBInfo->configBufSize);
    gpst_HBInfo->mem = _MEM_p_AllocAlign(kWorkMemorySize, 32, "WII::HBM::WORK");
    gpst_HBInfo->memSize = kWorkMemorySize;
    gpst_HBInfo->frameDelta = 1.0f;
    gpst_HBInfo->adjust_x = 1.3684211f;
    gpst_HBInfo->adjust_y = 1.0f;
  }
  // Unlike the data-info record, this one is kept from cycle to cycle and only cleared, which also
  // drops its old pad pointers.
  if (gpst_HBMControllerData == nullptr)
    gpst_HBMControllerData = static_cast<HBMControllerData*>(
        _MEM_p_AllocAlign(sizeof(HBMControllerData), 32, "WII::HBM::CONTROLLERS"));
  if (gpst_HBMControllerData != nullptr) std::memset(gpst_HBMControllerData, 0, sizeof(HBMControllerData));
  Free(gp_SoundFile);
  gp_SoundFile = sReadDvdFileEx("HomeButtonSe.arc", nullptr);
  Free(gp_SoundMemory);
  gp_SoundMemory = _MEM_p_AllocAlign(kSoundMemorySize, 32, "WII::HBM::SOUND");
}

bool HBM_CanOpenMenu() { return gi_LockCount == 0 && !CHECK_IsMediaError() && INO_i_CheckIfWriting() == 0; }
bool HBM_IsMenuOpen() { return gb_MenuOpen != 0; }
bool HBM_IsIconDisplayed() { return gb_IconDisplayed != 0; }

// Locks nest: after two locks, two unlocks are needed before the menu can open.
void HBM_LockHomeMenu() {
  LOG_WriteToLogFile("Locking home menu (%d->%d)\n", gi_LockCount, gi_LockCount + 1);
  ++gi_LockCount;
}

void HBM_UnlockHomeMenu() {
  // The count must not go below zero. At -1 the next lock would bring it to 0, and HBM_CanOpenMenu
  // would take the menu for unlocked.
  if (gi_LockCount > 0) {
    LOG_WriteToLogFile("Unlocking home menu (%d->%d)\n", gi_LockCount, gi_LockCount - 1);
    --gi_LockCount;
  } else {
    LOG_WriteToLogFile("Unlocking home menu (NOT LOCKED!)\n");
  }
}

uint32_t HBM_GetLockCount() { return static_cast<uint32_t>(gi_LockCount); }

void HBM_UpdatePad() {
  if (gpst_HBMControllerData == nullptr) return;
  for (int32_t chan = 0; chan < 4; ++chan) {
    HBMKPadData& c = gpst_HBMControllerData->wiiCon[chan];
    uint32_t type = 0;
    const int32_t probe = WPADProbe(chan, &type);
    // Results other than the five listed, such as -1, count as no usable controller. The null pad
    // pointer tells the menu so, and the old samples are left alone.
    if (probe != 0 && probe != -2 && probe != -3 && probe != -4 && probe != -7) {
      c.kpad = nullptr;
      continue;
    }
    c.use_devtype = type == WPAD_DEV_CLASSIC ? 0 : type;
    KPADStatus* s = sKpads[chan];
    // With no new sample, the first one is zeroed so that the last frame's buttons are not seen
    // again. Its pointer flag is then 0 too, so x and y keep their last valid position.
    if (KPADRead(chan, s, kSamples) <= 0) std::memset(&s[0], 0, sizeof(KPADStatus));
    c.kpad = s;
    if (s[0].dpd_valid_fg > 0) {
      c.x = Clamp(s[0].pos.x);
      c.y = Clamp(s[0].pos.y);
    }
  }
}

void HBM_Render() {
  float projection[7];
  GXGetProjectionv(projection);
  GXI_HW_States_Init();
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX1);
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  const uint32_t width = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  const uint32_t height = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  GDInterface* display = GDInterface::pst_Instance;
  // Runs on the first frame only. It must come before anything of the menu is drawn, or the menu
  // would become part of its own background.
  if (gi_RenderStartCounter == 0) {
    // The game's last frame becomes the picture the menu is drawn over, frame after frame. The interface
    // manager's pause word is never set, so the pixel format goes back to the video mode's at once.
    sDrawGameWithoutTexts(display);
    GXFlush();
    GXInvalidateTexAll();
    GXI_AE_CopyFrameBufferToTexture(&g_AfterFXTextures[0]);
    GXSetPixelFmt(g_pst_mode != nullptr && g_pst_mode->aa != 0 ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24,
                  GX_ZC_LINEAR);
    GXPixModeSync();
  }
  if (display != nullptr) display->BeforeDisplay();
  GXSetViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
  GXSetScissor(0, 0, width, height);
  Mtx44 ortho;
  // One unit per pixel with the origin at the top left, for drawing the captured picture. The menu
  // gets its own projection further down.
  C_MTXOrtho(ortho, 0.0f, static_cast<float>(height), 0.0f, static_cast<float>(width), 0.0f, 500.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  if (GXGetTexObjData(&g_AfterFXTextures[0]) != nullptr)
    GXI_AE_SendTextureToFrameBuffer(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ZERO, GXColor{255, 255, 255, 255},
                                    GXColor{255, 255, 255, 255}, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  // Skipped on the pass that follows a choice: HBM_Loop still renders once after the menu has
  // closed, which leaves the bare picture in the frame buffer without flipping it.
  if (gi_RenderEndCounter == 0) {
    const bool wide = SCGetAspectRatio() != 0;
    // The menu draws around a centre at (0, 0) with y upwards: 832 by 456 units on a wide screen,
    // 608 by 456 otherwise.
    const float halfWidth = wide ? 416.0f : 304.0f;
    C_MTXOrtho(ortho, 228.0f, -228.0f, -halfWidth, halfWidth, 0.0f, 500.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    HBMSetAdjustFlag(wide);
    HBMDraw();
    GXI_HW_States_Init();
    if (display != nullptr)
      display->Flip();
    else
      VIWaitForRetrace();
  }
  GXI_HW_States_Init();
  GXSetProjectionv(projection);
  ++gi_RenderStartCounter;
  // Host: each of the menu's frames is a frame of the remotes too, so a trace that plays by the program's
  // frames goes on while the menu is open (its choice comes from the trace).
  KPADHostStepFrame();
}

void HBM_CloseMenu() {
  // A second call must do nothing, or time and input would be unlocked more often than OpenMenu
  // locked them.
  if (gb_MenuOpen == 0) return;
  gb_MenuOpen = 0;
  sDisplayClean();
  // The sound goes before the menu, the reverse of the order in which OpenMenu created them.
  HBMDeleteSound();
  HBMDelete();
  CRuloInterface::ResumeRemoteSpeakers();
  if (g_pQuorInput != nullptr) g_pQuorInput->ResetSpeakerVolume();
  AI_EvalFunc_TIMEUnlock_C();
  INO_SetPadPointerState(1);
  AI_EvalFunc_TIMEFactorSet_C(gf_OldSpeedFactor);
  if (g_pQuorInput != nullptr) g_pQuorInput->UnlockInput();
  // Undoes only what OpenMenu did itself: a game paused before the menu opened stays paused.
  if (gb_OldGamePauseStatus == 0) {
    AI_EvalFunc_WORUnPause_C(0, 0xFFFFFFFFu);
    BIKSuspendPlayingVideo(0, 0);
  }
  if (gb_OldSoundPauseStatus == 0) SendAudio(CAudioManager::eMsg_ResumeAll);
  // The aux effects come back with the sounds (the menu muted their returns when it opened).
  RESET_RestoreAuxReturns();
}

void HBM_Update() {
  if (gb_MenuOpen == 0) {
    // Presses are ignored while the icon is showing, so a refused press neither restarts the fade
    // nor opens the menu before the icon has gone.
    if (gb_IconDisplayed == 0 && HomeJustPressed()) {
      if (HBM_CanOpenMenu())
        OpenMenu();
      else
        gb_IconDisplayed = 1;
    }
    return;
  }
  HBM_UpdatePad();
  // The game's frames stand still while the menu loop runs, so the clock has to be advanced here,
  // and the sound engine likewise below.
  if (CTimeManager::GetInstance() != nullptr) CTimeManager::GetInstance()->Update();
  if (gi_RenderEndCounter != 0) {
    --gi_RenderEndCounter;
    return;
  }
  const HBMSelectBtnNum choice = HBMCalc(gpst_HBMControllerData);
  HBMUpdateSound();
  if (CAudioManager::ms_pInstance != nullptr) CAudioManager::ms_pInstance->UpdateSoundEngine();
  switch (choice) {
    case HBM_SELECT_HOMEBTN:
      break;
    case HBM_SELECT_BTN1:
      RESET_WiiReturnToMenuCallback();
      break;
    case HBM_SELECT_BTN2:
      RESET_WiiResetCallback();
      break;
    default:
      // No choice has been made yet, so the menu stays open for another frame.
      return;
  }
  // Set before closing, so that the one HBM_Render still to come in HBM_Loop leaves the deleted
  // menu undrawn.
  gi_RenderEndCounter = 1;
  HBM_CloseMenu();
}

void HBM_Loop() {
  m_GXHwState = g_GXI_HW_States;
  HBM_Update();
  while (gb_MenuOpen != 0) {
    HBM_Update();
    // Tested between update and render, so a console request ends the loop at once, even with the
    // menu still open.
    if (RESET_SystemWantAReset()) break;
    HBM_Render();
  }
  // The disc-error watcher acts on a console request within 50 ms and the program leaves.
  while (RESET_SystemWantAReset()) OSSleepTicks(OSMillisecondsToTicks(200));
  GX_GXRestoreHwStates(&m_GXHwState);
}

void HBM_SmallUpdate() {
  if (gb_IconDisplayed == 0 && HomeJustPressed()) gb_IconDisplayed = 1;
}

// Fades in over 300 ms, holds for 1000 ms and fades out over 300 ms. At t = 150 the alpha is 255 *
// 150 / 300 = 127 after truncation, and at t = 1450 it is 127 again.
void HBM_DrawIcon(int32_t ownState) {
  // The first call starts at zero without adding the frame's time, so the icon begins fully
  // transparent.
  if (gf_IconLifeTime < 0.0f) {
    gf_IconLifeTime = 0.0f;
  } else {
    const CTimeManager* tm = CTimeManager::GetInstance();
    if (tm != nullptr) gf_IconLifeTime += static_cast<float>(tm->m_FrameUs) / 1000.0f;
  }
  const float t = gf_IconLifeTime;
  if (t < 300.0f) {
    gi_IconAlpha = static_cast<int32_t>(255.0f * t / 300.0f);
  } else if (t < 1300.0f) {
    gi_IconAlpha = 255;
  } else if (t < 1600.0f) {
    gi_IconAlpha = static_cast<int32_t>(255.0f * (1.0f - (t - 1300.0f) / 300.0f));
  } else {
    // Past 1600 ms the timer is rearmed for the next fade and the flag is cleared, which lets HOME
    // presses count again.
    gf_IconLifeTime = -1.0f;
    gb_IconDisplayed = 0;
    gi_IconAlpha = 0;
    return;
  }
  sDrawBanIcon(static_cast<uint8_t>(gi_IconAlpha), ownState);
}

void HBM_HideIcon(int32_t ownState) {
  // Any time past 1600 ms sends HBM_DrawIcon into its final branch, which resets the fade and
  // draws nothing.
  gf_IconLifeTime = 1700.0f;
  gb_IconDisplayed = 0;
  HBM_DrawIcon(ownState);
}
