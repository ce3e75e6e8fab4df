// The loading screen's switch and picture: while the main thread loads a world list, the retrace
// interrupt draws the disc's loading picture ("loading.tpl"), pulsing in the middle of a black screen.
// The picture is read at the first load that finds it, and kept for the loads that follow.
#include "framework/MEMdyn.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/tpl.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {

constexpr const char* kLoadingPictureFile = "loading.tpl";
constexpr uint32_t kLoadingPictureMax = 0x40000;
// Retraces the fade out may take: from full grey, 50 at the fade's step, and some to spare.
constexpr int kFadeOutRetraces = 64;

uint8_t* g_LoadingPicture = nullptr;
GXTexObj g_LoadingTexObj;

// Reads the picture file whole into a buffer of its own and binds it; false when the disc has none or it
// holds no texture, which leaves the screen as the loads found it.
bool ReadLoadingPicture() {
  DVDFileInfo file;
  GXI_CheckMediaError();
  if (!DVDOpen(kLoadingPictureFile, &file)) {
    // Said once: every load of a world list looks for it again.
    static bool said = false;
    if (!said)
      OSReport("The loading picture '%s' is not on the disc and is not shown\n", kLoadingPictureFile);
    said = true;
    return false;
  }
  const uint32_t length = (file.length + 31) & ~31u;
  if (length == 0 || length > kLoadingPictureMax) {
    DVDClose(&file);
    OSReport("The loading picture '%s' is damaged and is not shown\n", kLoadingPictureFile);
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(_MEM_p_AllocAlign(length, 32, "LoadingPicture"));
  if (buffer == nullptr) {
    DVDClose(&file);
    return false;
  }
  const bool done = GXI_ReadWholeFile(&file, buffer, length);
  TPLPalette palette{buffer, file.length, 0};
  if (done) {
    TPLBind(&palette);
    TPLGetGXTexObjFromPalette(&palette, &g_LoadingTexObj, 0);
  }
  if (!done || GXGetTexObjData(&g_LoadingTexObj) == nullptr) {
    OSReport("The loading picture '%s' is damaged and is not shown\n", kLoadingPictureFile);
    _MEM_Free(buffer);
    return false;
  }
  g_LoadingPicture = buffer;
  return true;
}

}  // namespace

int32_t GXI_StartLoadingScreen() {
  if (g_bLoadingScreenIsActive != 0) return 1;
  // Without the device no retrace draws it (the post-retrace callback needs it).
  if (GDInterface::pst_Instance == nullptr) return 0;
  if (g_LoadingPicture == nullptr && !ReadLoadingPicture()) return 0;
  GXLoadTexObj(&g_LoadingTexObj, GX_TEXMAP0);
  const bool level = OSDisableInterrupts();
  // The fade in starts from the pulse's low end: the picture shows from the first retrace on.
  g_eLoadingScreenState = 1;
  g_fLoadingScreenFadeProgress = 0.2f;
  g_bLoadingScreenIsActive = 1;
  OSRestoreInterrupts(level);
  return 1;
}

void GXI_StopLoadingScreen() {
  if (g_bLoadingScreenIsActive == 0) return;
  // The picture fades out to black before the game draws again, at the fade's pace (ten retraces from the
  // pulse's low end, fifty from its top), so that even a load shorter than a retrace shows the screen.
  bool level = OSDisableInterrupts();
  if (g_eLoadingScreenState != 0) g_eLoadingScreenState = 3;
  OSRestoreInterrupts(level);
  for (int i = 0; i < kFadeOutRetraces && g_eLoadingScreenState != 0; ++i) VIWaitForRetrace();
  level = OSDisableInterrupts();
  g_bLoadingScreenIsActive = 0;
  g_eLoadingScreenState = 0;
  OSRestoreInterrupts(level);
  // The loading frames lifted the video's black level. While the device still holds the screen black
  // (before its first picture, or for its first flips after a video) it goes back on: the flips that fill
  // the frame buffers show what is only half drawn.
  const auto* device = static_cast<const GXInterface*>(GDInterface::pst_Instance);
  if (device != nullptr && (device->i_FirstFrame != 0 || device->i_UnblankCountdown != 0)) {
    VISetBlack(true);
    VIFlush();
  }
}
