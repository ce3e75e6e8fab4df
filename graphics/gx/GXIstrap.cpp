// The health-and-safety strap screens: TPL files of the disc named by strap, locale and aspect, drawn
// full screen before the game starts.
#include <cstdio>
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/tpl.h"
#include "platform/os/os.h"
#include "platform/sc/sc.h"

uint8_t* splashMemA = nullptr;
uint8_t* splashMemB = nullptr;

namespace {

constexpr uint32_t kSplashSize = 0x200000;
// The file length each buffer holds, so that the bind reads no further.
uint32_t g_SplashLength[2] = {};
TPLPalette g_Splash[2] = {};

int32_t CurrentLocaleNumber() {
  return GXI_LoadingHooks().pfnl_CurrentLocale != nullptr ? GXI_LoadingHooks().pfnl_CurrentLocale() : 0;
}

}  // namespace

void GXI_CheckMediaError() {
  if (GXI_LoadingHooks().pfn_CheckMediaError != nullptr) GXI_LoadingHooks().pfn_CheckMediaError();
}

bool GXI_ReadWholeFile(DVDFileInfo* file, void* buffer, uint32_t length) {
  if (!DVDReadAsyncPrio(file, buffer, static_cast<int32_t>(length), 0, nullptr, 2)) {
    DVDClose(file);
    return false;
  }
  while (DVDGetCommandBlockStatus(&file->cb) != DVD_STATE_END) {
    GXI_CheckMediaError();
    if (DVDGetCommandBlockStatus(&file->cb) == DVD_STATE_FATAL_ERROR) break;
    OSSleepTicks(OSMillisecondsToTicks(1));
  }
  const bool done = DVDGetCommandBlockStatus(&file->cb) == DVD_STATE_END;
  DVDClose(file);
  return done;
}

int32_t GXI_SplashScreenLoadTex(uint8_t* buffer, bool isA) {
  if (buffer == nullptr) return 0;
  const char* which = isA ? "A" : "B";
  char name[64];
  std::snprintf(name, sizeof name, "strap%s%d%s.tpl", which, static_cast<int>(CurrentLocaleNumber()),
                SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 ? "_16x9" : "");
  GXI_CheckMediaError();
  DVDFileInfo file;
  if (!DVDOpen(name, &file)) {
    OSReport("Can't open file '%s'\n", name);
    std::snprintf(name, sizeof name, "strap%s%d.tpl", which, 0);
    if (!DVDOpen(name, &file)) {
      OSReport("Can't open file '%s'\n", name);
      return 0;
    }
  }
  const uint32_t length = (file.length + 31) & ~31u;
  // Host: a file larger than the buffer is refused rather than read past it.
  if (length > kSplashSize || length == 0) {
    if (length == 0)
      OSReport("The strap picture '%s' is empty and is not shown\n", name);
    else
      OSReport("The strap picture '%s' is too large (%u bytes, at most %u) and is not shown\n", name,
               static_cast<unsigned>(file.length), static_cast<unsigned>(kSplashSize));
    DVDClose(&file);
    return 0;
  }
  if (!GXI_ReadWholeFile(&file, buffer, length)) {
    OSReport("The strap picture '%s' cannot be read and is not shown\n", name);
    return 0;
  }
  // Host: a picture whose palette holds no texture is said, naming the file; it would only have been
  // skipped when drawn.
  TPLPalette palette{buffer, file.length, 0};
  TPLBind(&palette);
  GXTexObj picture;
  TPLGetGXTexObjFromPalette(&palette, &picture, 0);
  if (GXGetTexObjData(&picture) == nullptr) {
    OSReport("The strap picture '%s' is damaged and is not shown\n", name);
    return 0;
  }
  g_SplashLength[isA ? 0 : 1] = file.length;
  g_Splash[isA ? 0 : 1] = TPLPalette{buffer, file.length, 0};
  return 1;
}

int32_t GXI_InitStrapTextures() {
  if (splashMemA == nullptr) splashMemA = static_cast<uint8_t*>(_MEM_p_AllocAlign(kSplashSize, 32, "splashMemA"));
  if (splashMemA == nullptr) return 0;
  if (GXI_SplashScreenLoadTex(splashMemA, true) == 0) {
    _MEM_Free(splashMemA);
    splashMemA = nullptr;
    return 0;
  }
  return 1;
}

void GXI_SplashScreenRender(bool isA, bool alreadyBound) {
  TPLPalette& pal = g_Splash[isA ? 0 : 1];
  if (pal.image == nullptr) return;
  const GXRenderModeObj& m = *g_pst_mode;
  GX_GXSetViewport(0.0f, 0.0f, m.fbWidth, m.efbHeight, 0.0f, 1.0f);
  GXSetScissor(0, 0, m.fbWidth, m.efbHeight);
  GX_GXSetCullMode(GX_CULL_NONE);
  // Host: a projection of its own rather than the renderer's 2D slot rebuilt over -1..1, which every
  // later screen-space draw of the renderer would then inherit.
  Mtx44 ortho;
  MTXOrtho(ortho, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
  PSMTXIdentity(gs_st_Globals.st_Identity);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GX_GXSetNumChans(1);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GX_GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GX_GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GX_GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE);
  GX_GXSetColorUpdate(GX_TRUE);
  if (!alreadyBound) TPLBind(&pal);
  GXTexObj picture;
  TPLGetGXTexObjFromPalette(&pal, &picture, 0);
  if (GXGetTexObjData(&picture) == nullptr) return;
  GXLoadTexObj(&picture, GX_TEXMAP0);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(-1, -1, 0), GXTexCoord2f32(0, 0);
  GXPosition3f32(1, -1, 0), GXTexCoord2f32(1, 0);
  GXPosition3f32(1, 1, 0), GXTexCoord2f32(1, 1);
  GXPosition3f32(-1, 1, 0), GXTexCoord2f32(0, 1);
  GXEnd();
}

void GXI_WiiStrapThread_stop() {
  // The last strap frame's draws may still wait in the pipe, reading the pictures: they finish first.
  GXDrawDone();
  _MEM_Free(splashMemA);
  _MEM_Free(splashMemB);
  splashMemA = splashMemB = nullptr;
  g_Splash[0] = g_Splash[1] = TPLPalette{};
}
