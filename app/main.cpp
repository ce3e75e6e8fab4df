// The program's entry: brings up the OS, memory, the core framework, video, the command-line options, the
// disc, pads and reset handling, the display device and the disc-error watcher, then runs the start/stop
// cycle on this, the main thread, and shuts the framework down.
//
// Host: frames go to a window where there is a display, and to PNG files with TAVELIN_SCREENSHOT.
#include "engine/base/LOAread.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/ResetManager.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"

namespace {

uint32_t ArenaFree(void* lo, void* hi) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hi) - reinterpret_cast<uintptr_t>(lo));
}

}  // namespace

int main(int argc, char** argv) {
  OSInit();
  OSReport("Mem1 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem1Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi()) >> 20));
  OSReport("Mem2 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem2Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()) >> 20));
  DVDSetAutoFatalMessaging(false);

  // The frame loop steps the remotes' library once a frame: input traces play by the engine's frames.
  KPADHostPlayTracesByFrames(true);
  RegisterMemoryHook();
  AllocMEM2AllocatorInMEM2();
  Quor::StartEngine();

  GXI_ComputeXFBSize();
  GXI_alloc_font();
  CHECK_MediaError();

  MAI_ReadCommandLine(argc, argv);

  DVDInit();
  PADInit();
  RESET_Init();
  LOA_SetIsSwapperActive(1);

  ENG_InitDisplay();

  GDInterface* display = GDInterface::Create();
  GDI_pst_GlobalDD = display;
  MAI_gst_MainHandles.pst_DisplayData = display;
  GDInterface::pst_Instance = display;
  if (display != nullptr) {
    display->ul_RenderFlags |= GDInterface::Cul_RF_Attached;
    display->AttachDisplay(nullptr);
  }

  RESET_CheckForConsoleReset();
  CHECK_EnableMediaError();

  const int status = gamecubeMainThread();

  Quor::ShutDownEngine();
  return status;
}
