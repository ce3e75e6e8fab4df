#include "engine/shell/MainWii.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "engine/script/AIVuriVode.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/LoadModule.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/WiiHomeButton.h"
#include "engine/shell/WiiStrap.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/os/os_report.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"

char Wii_gasz_BigFile[256] = "KV_bin_wii.bf";
int32_t LOG_gb_IsDebuggerAttached = 0;
int32_t g_bUseWiiProfile = 0;
int32_t g_bDisplayFramerate = 0;
const int32_t g_bAI2CActive = 1;
int32_t ENG_gb_IsEngineInit = 0;

namespace {

// One frame of the logo video: the disc-error check, the foreground video (drawn by the video manager
// before this), the time and input updates, the small HOME Button Menu update and the flip.
void LogoFrame() {
  CHECK_MediaError();
  if (CTimeManager* time = CTimeManager::GetInstance()) time->Update();
  if (g_pQuorInput != nullptr) g_pQuorInput->Update();
  HBM_SmallUpdate();
  if (GDInterface::pst_Instance != nullptr) GDInterface::pst_Instance->Flip();
}

// What the video manager asks of the shell.
const BIK_tdst_Hooks_ kVideoHooks = {
    &HBM_IsMenuOpen,
    [] { return ENG_gb_ForcePauseEngine != 0; },
    &LogoFrame,
    [](int32_t sound) {
      return CAudioManager::ms_pInstance != nullptr ? CAudioManager::ms_pInstance->GetSoundProgress(sound) : -1.0f;
    },
    &CHECK_MediaError,
};

// The platform branch of the archive.
constexpr uint32_t kBranchPlatform = 7;

struct Option {
  const char* text;
  bool prefix;  // else the whole argument must match
  void (*apply)(const char* rest);
};

void SetBigFile(const char* rest) { std::snprintf(Wii_gasz_BigFile, sizeof(Wii_gasz_BigFile), "%s", rest); }

void SetStartMap(const char* rest) {
  unsigned int key = 0;
  if (std::sscanf(rest, "%X", &key) == 1) WOR_gul_StartWolKey = key;
}

const Option kOptions[] = {
    {"--bigfile-", true, SetBigFile},
    {"--sound-off", true, [](const char*) { CAudioManager::ms_bSoundEnabled = 0; }},
    {"--bin-off", true, [](const char*) { LOA_gb_SpeedMode = 0; }},
    {"--sound-atomic", false, [](const char*) { CAudioManager::SetAtomicLoading(true); }},
    {"--sound-verboseall", false, [](const char*) { CAudioManager::SetVerbose(true, true); }},
    {"--sound-verbose", false, [](const char*) { CAudioManager::SetVerbose(true, false); }},
    {"--StartMap-", true, SetStartMap},
    {"--debugger", false, [](const char*) { LOG_gb_IsDebuggerAttached = 1; }},
    {"--profile", false, [](const char*) { g_bUseWiiProfile = 1; }},
    {"--framerate", false, [](const char*) { g_bDisplayFramerate = 1; }},
    {"--novurivode", false, [](const char*) { g_bDisableVuriVode = 1; }},
};

uint32_t DefaultArchiveId() {
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m != nullptr ? m->GetDefaultBF() : nullptr;
  return a != nullptr ? a->GetHeader().ul_ArchiveId : 0;
}

// False when start-up stopped: the compiled-script module is missing or did not link.
// One start/stop cycle; 0 when it ran, else the exit code of a start-up that could not go on.
int OneCycle() {
  // Host: a disc directory that is not there is said as such, before anything looks for a file on it.
  const std::string disc = DVDHostRootDirectory();
  struct stat st;
  if (!disc.empty() && (stat(disc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    OSReport("The disc directory %s does not exist: the game cannot run without its disc\n", disc.c_str());
    return MAI_Ci_ExitNoScriptModule;
  }
  ENG_gb_IsEngineInit = 0;
  ENG_InitApplication();
  RESET_CheckForConsoleReset();
  HBM_InitModule();
  DisplayWiiStrap();
  if (!LoadAI2C()) {
    ENG_CloseApplication();
    return MAI_Ci_ExitNoScriptModule;
  }
  ENG_InitEngine();
  RESET_CheckForConsoleReset();
  BIG_SetBranchPlatform(kBranchPlatform);
  RESET_CheckForConsoleReset();
  BFManager* m = BFManager::GetInstance();
  BFArchive* archive = m != nullptr ? m->OpenArchive(Wii_gasz_BigFile, 1) : nullptr;
  // Host: the universe the archive names must be in it, else nothing of the game could load (an archive
  // that names none, with the invalid key, runs without one).
  char fault[224] = {};
  if (archive == nullptr)
    std::snprintf(fault, sizeof(fault), "%s", m != nullptr ? m->GetOpenFault() : "");
  else if (archive->GetUniverseKey() != BIG_C_InvalidKey &&
           !archive->IsFilePresent(archive->GetUniverseKey()))
    std::snprintf(fault, sizeof(fault), "its universe key %08X names no file in it",
                  archive->GetUniverseKey());
  if (fault[0] != 0 || archive == nullptr) {
    // Host: every world, script and text lives in the archive, so without it the console would only
    // have shown a black screen for ever; the program stops at once as a fatal error does.
    const std::string disc = DVDHostRootDirectory();
    OSReport("Can't open bigfile '%s'\n", Wii_gasz_BigFile);
    if (fault[0] != 0) OSReport("The archive '%s' is refused: %s\n", Wii_gasz_BigFile, fault);
    OSReport("The archive '%s' on the disc in %s is missing or damaged: the game cannot run without it\n",
             Wii_gasz_BigFile, disc.empty() ? "no directory (TAVELIN_DISC is not set)" : disc.c_str());
    ENG_CloseEngine();
    ENG_CloseApplication();
    UnloadAI2C();
    return MAI_Ci_ExitNoArchive;
  }
  // A universe, world list or world that the archive holds damaged leaves nothing to play: the fatal
  // stop, where the console would have shown a black screen for ever.
  WOR_gpfn_DamagedData = [](const char*) {
    OSHostFatalStop("The archive on the disc is damaged: the game cannot run without what it could not load");
  };
  ENG_LoadEngineData(Wii_gasz_BigFile);
  RESET_CheckForConsoleReset();
  if (CInterfaceManager::m_pInstance == nullptr) {
    CInterfaceManager::m_pInstance = new (std::nothrow) CInterfaceManager;
    if (CInterfaceManager::m_pInstance != nullptr) CInterfaceManager::m_pInstance->Initialize();
  }
  g_pGFxHelper->LoadAndActivateFontConfig();
  MAI_PrintBanner();
  CHECK_MediaError();
  ENG_InitAudio();
  RESET_CheckForConsoleReset();
  ENG_gb_IsEngineInit = 1;
  GXI_HW_States_Init();
  BIK_SetHooks(&kVideoHooks);
  BIKRunVideoIntro();
  ENG_Loop();
  RESET_CheckForConsoleReset();
  WOR_Universe_Close(0);
  ENG_CloseAudio();
  ENG_CloseEngine();
  ENG_CloseApplication();
  UnloadAI2C();
  return 0;
}

}  // namespace

void MAI_ReadCommandLine(int argc, char** argv) {
  LOA_gb_SpeedMode = 1;
  SetBigFile(MAI_Csz_DefaultBigFile);
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || arg[0] != '-') continue;
    for (const Option& o : kOptions) {
      const size_t n = std::strlen(o.text);
      if (o.prefix ? std::strncmp(arg, o.text, n) == 0 : std::strcmp(arg, o.text) == 0) o.apply(arg + n);
    }
  }
}

void MAI_PrintBanner() {
  OSReport("** ---------------------\n");
  OSReport("** OLVO %s version %d-%d\n", "EU ", 279, 44);
  OSReport("**\n");
  OSReport("**   Using bigfile %s\n", Wii_gasz_BigFile);
  OSReport("**   With id : %u\n", DefaultArchiveId());
  OSReport("**   AI2C is %s\n", g_bAI2CActive != 0 ? "ON" : "OFF");
  OSReport("**   Audio is %s\n", CAudioManager::ms_bSoundEnabled != 0 ? "ON" : "OFF");
  OSReport("**   Reading %s data from bigfile\n", LOA_gb_SpeedMode != 0 ? "BINARY" : "SCRIPT");
  OSReport("**   Start map is 0x%08X\n", WOR_gul_StartWolKey);
  OSReport("**\n");
  OSReport("** ---------------------\n");
}

int gamecubeMainThread() {
  do {
    if (const int stop = OneCycle(); stop != 0) return stop;
  } while (ENG_gb_ForceEndEngine != 0);
  return 0;
}

namespace {

template <int kUnit>
void FlipEndian(void* buffer, int32_t n) {
  if (buffer == nullptr || n <= 0) return;
  auto* p = static_cast<uint8_t*>(buffer);
  const int32_t units = (n + kUnit - 1) / kUnit;
  const int32_t kept = n % kUnit;
  if (kept != 0) std::memset(p + (units - 1) * kUnit + kept, 0, kUnit - kept);
  for (int32_t u = 0; u < units; ++u, p += kUnit)
    for (int i = 0; i < kUnit / 2; ++i) SwapByte(p + i, p + kUnit - 1 - i);
}

}  // namespace

void FlipEndian_32(void* buffer, int32_t n) { FlipEndian<4>(buffer, n); }

void FlipEndian_16(void* buffer, int32_t n) { FlipEndian<2>(buffer, n); }

int32_t IsMasterBuild() { return 1; }

void MAI_StartProcess(int argc, char** argv) {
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
}
