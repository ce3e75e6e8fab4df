// The full-screen error page: a black screen and lines of text from a left margin of 5 % of the width,
// 24 pixels apart, long lines cut at 60 characters, centred lines; guarded by the GP mutex so that two
// threads never build a page at the same time.
#include <cstring>

#include "graphics/gx/GXInterface.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "platform/vi/vi.h"

float g_FontScale = 1.0f;
int32_t gi_crash = 0;
int32_t gi_crashX = 0;
int32_t gi_crashY = 0;
int32_t gi_crashH = 24;

namespace {

constexpr size_t kLineChars = 60;
OSMutex gGXI_GPMutex;
bool g_MutexReady = false;
// The console's ROM font has no host stand-in yet: text draws nothing and glyphs have no width.
const void* FontData = nullptr;
uint32_t g_ScreenWidth = 640, g_ScreenHeight = 448;

OSMutex* GPMutex() {
  if (!g_MutexReady) {
    OSInitMutex(&gGXI_GPMutex);
    g_MutexReady = true;
  }
  return &gGXI_GPMutex;
}

float TextWidth(const char*) { return 0.0f; }

}  // namespace

void GXI_alloc_font() {}
void GXI_init_font() {}

void GXI_DrawText(int32_t, int32_t, const char* text, int32_t, uint32_t, int32_t, int32_t) {
  if (g_bLoadingScreenOn != 0) {
    g_bLoadingScreenOn = 0;
    VISetBlack(false);
  }
  if (text == nullptr || text[0] == 0 || FontData == nullptr) return;
}

void GXI_ErrBegin() {
  if (OSGetCurrentThread() != nullptr) OSLockMutex(GPMutex());
  GDInterface* device = GDInterface::pst_Instance;
  if (device != nullptr) device->BeforeDisplay();
  g_ScreenWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  g_ScreenHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  gi_crash = 1;
  gi_crashX = static_cast<int32_t>(static_cast<float>(g_ScreenWidth) * 0.05f);
  gi_crashY = 0;
  gi_crashH = 24;
  VISetBlack(false);
  VIFlush();
  // The black page comes from the display copy's clear colour.
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
}

void GXI_ErrPrint(const char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  char piece[kLineChars + 1];
  for (size_t start = 0; start < length || start == 0; start += kLineChars) {
    const size_t n = length - start < kLineChars ? length - start : kLineChars;
    std::memcpy(piece, text + start, n);
    piece[n] = 0;
    GXI_DrawText(gi_crashX, gi_crashY, piece, 0, 0, 0, 0);
    gi_crashY += gi_crashH;
    if (length == 0) break;
  }
}

void GXI_ErrPrintVC(const char* text) {
  if (text == nullptr) {
    gi_crashY -= gi_crashH;
    return;
  }
  gi_crashX = static_cast<int32_t>((static_cast<float>(g_ScreenWidth) - TextWidth(text)) / 2.0f);
  GXI_DrawText(gi_crashX, gi_crashY, text, 0, 0, 4, 4);
  gi_crashY += gi_crashH;
}

void GXI_ErrEnd() {
  GDInterface* device = GDInterface::pst_Instance;
  if (device != nullptr) device->Flip();
  gi_crash = 0;
  if (OSGetCurrentThread() != nullptr) OSUnlockMutex(GPMutex());
}
