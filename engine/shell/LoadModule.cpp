#include "engine/shell/LoadModule.h"

#include <cstdint>

#include "engine/shell/ResetManager.h"
#include "framework/MEMdyn.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

namespace {

// Reads the whole rounded length of an open file into a new image; null when it cannot.
void* ReadImage(DVDFileInfo* info) {
  const uint32_t length = (info->length + 31u) & ~31u;
  void* image = _MEM_p_AllocAlign(length, 32, "Main::LoadModule");
  if (image == nullptr) return nullptr;
  CHECK_MediaError();
  if (!DVDReadAsyncPrio(info, image, static_cast<int32_t>(length), 0, nullptr, DVD_PRIO_MEDIUM)) {
    _MEM_Free(image);
    return nullptr;
  }
  // A disc error shown meanwhile holds the loader in CHECK_MediaError; a read that can no longer end
  // (fatal or cancelled) fails the load instead of being polled for ever as on the console.
  for (;;) {
    const int32_t state = DVDGetCommandBlockStatus(&info->cb);
    if (state == DVD_STATE_END) return image;
    if (state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_CANCELED) {
      _MEM_Free(image);
      return nullptr;
    }
    CHECK_MediaError();
    OSSleepTicks(OSMillisecondsToTicks(1));
  }
}

}  // namespace

void* LoadModule(const char* path) {
  OSReport("Load module %s\n", path);
  CHECK_MediaError();
  DVDFileInfo info;
  if (!DVDOpen(path, &info)) return nullptr;
  void* image = ReadImage(&info);
  DVDClose(&info);
  if (image == nullptr) return nullptr;
  OSReport("LoadModule: problem linking Reloc module...\n");
  _MEM_Free(image);
  return nullptr;
}

void LoadAI2C() {
  if (LoadModule("/AI2C_g.rel") != nullptr) {
    OSReport("AI2C was loaded correctly\n");
  } else {
    OSReport("AI2C was not loaded: the game runs without compiled scripts\n");
  }
}
