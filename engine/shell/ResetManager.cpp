// Console requests are recorded by the callbacks and acted on only at safe points; disc errors are
// watched by a thread that freezes the game and shows a message until the drive is well again.
#include "engine/shell/ResetManager.h"
#include "platform/host/hook_table.h"

#include "engine/audio/AudioManager.h"
#include "engine/base/INO.h"
#include "engine/base/INOQuorInput.h"
#include "engine/base/INOsaving.h"
#include "engine/base/Timer.h"
#include "engine/shell/ENGflags.h"
#include "framework/error.h"
#include "framework/system.h"
#include "graphics/gx/GXInterface.h"
#include "platform/ax/ai.h"
#include "platform/ax/ax.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/os/os_report.h"
#include "platform/os/os_reset.h"
#include "platform/os/os_thread.h"
#include "platform/vi/vi.h"
#include "ui/BIK.h"
#include "ui/Language.h"

// Turns console button requests and disc drive errors into an orderly exit or a frozen error
// screen. Callbacks only raise request flags; RESET_CheckForConsoleReset acts on them, called by
// the watcher thread, the loading screen, or a waiting caller when no watcher runs. The watcher,
// started by CHECK_EnableMediaError, polls the drive: ErrorFrame takes audio, video, time and
// graphics state from the game on the first bad frame, and Restore gives them back. Other threads
// meet the episode through bQuorError, sleeping in HoldWhileErrorShown until it drops.
int32_t INO_gi_DiscError = 0;

// Volatile because the callbacks write these while other threads poll them. Nothing here clears
// them, so a request that comes at a bad moment stays pending until a later check can act on it.
volatile int32_t g_bResetButtonIsPressed = 0;
volatile int32_t g_bPowerButtonIsPressed = 0;
volatile int32_t g_bReturnToMenuButtonIsPressed = 0;
volatile int32_t g_bReturnToDataManagerButtonIsPressed = 0;

// 1 from the first ErrorFrame of an episode until Restore; this is what holds the game's threads
// and what tells the watcher that there is something to restore.
volatile int32_t bQuorError = 0;
namespace {
host::HookTable<RESET_tdst_MenuHooks_> s_RESET_MenuHooks("reset menu");
}  // namespace
void RESET_SetMenuHooks(const RESET_tdst_MenuHooks_* hooks) { s_RESET_MenuHooks.Install(hooks); }
// The table in force, or one whose slots are all empty.
const RESET_tdst_MenuHooks_& RESET_MenuHooks() { return s_RESET_MenuHooks.InForce(); }

namespace {

// The aux returns as they were before the first of the nested mutes.
int32_t s_iAuxMutes = 0;
uint8_t s_bAuxMuted = 0;  // the episode muted them
// In the order A, B, C. The first mute overwrites the initial values before a restore can use
// them.
uint16_t s_auwAuxReturns[3] = {0x8000, 0x8000, 0x8000};

// Each message ends with a null pointer, at which CopyMessage stops; a line may have up to 63
// bytes, the rest is cut.
constexpr const char* kInsertDiscEnglish[] = {"Please insert", "the Tavelin Disc.", nullptr};
constexpr const char* kInsertDiscFrench[] = {"Veuillez ins\xE9rer", "le disque Tavelin.", nullptr};
constexpr const char* kInsertDiscSpanish[] = {"Inserta el disco", "de Tavelin.", nullptr};
constexpr const char* kInsertDiscItalian[] = {"Inserisci il disco", "di Tavelin.", nullptr};
constexpr const char* kInsertDiscGerman[] = {"Bitte schiebe die", "Tavelin-Disc ein.", nullptr};
constexpr const char* kInsertDiscJapanese[] = {
    "\x81uTavelin\x81v",
    "\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
    nullptr};
constexpr const char* kReadErrorEnglish[] = {"The Disc could not be read.", "Please refer to the",
                                             "Wii Operations Manual", "for details.", nullptr};
// The literal is split after the escape because a hex escape takes in every hex digit that
// follows: without the break, the f would become part of the character code.
constexpr const char* kReadErrorFrench[] = {"Impossible de lire le disque.",
                                            "Veuillez vous r\xE9"
                                            "f\xE9rer au mode",
                                            "d'emploi Wii pour", "plus de d\xE9tails.", nullptr};
constexpr const char* kReadErrorSpanish[] = {
    "No se puede leer el disco.", "Consulta el manual de instrucciones",
    "de la consola Wii para obtener m\xE1s", "informaci\xF3n.", nullptr};
constexpr const char* kReadErrorItalian[] = {"Impossibile leggere il disco.",
                                             "Per maggiori informazioni, consulta",
                                             "il manuale di istruzioni della", "console Wii.", nullptr};
constexpr const char* kReadErrorGerman[] = {"Diese Disc kann nicht gelesen",
                                            "werden. Bitte lies die ",
                                            "Wii-Bedienungsanleitung, um",
                                            "weitere Informationen zu",
                                            "erhalten.",
                                            nullptr};
constexpr const char* kReadErrorJapanese[] = {
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81"
    "B",
    "\x82\xAD\x82\xED\x82\xB5\x82\xAD\x82\xCDWii\x96{\x91\xCC\x82\xCC",
    "\x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91\x82\xF0\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2"
    "\x81"
    "B",
    nullptr};
constexpr const char* kFatalErrorEnglish[] = {"An error has occurred.",
                                              "Press the EJECT Button,",
                                              "remove the Disc, and turn off",
                                              "the power to the console.",
                                              "Please refer to the Wii Operations",
                                              "Manual for details.",
                                              nullptr};
constexpr const char* kFatalErrorFrench[] = {"Une erreur est survenue.",
                                             "Appuyez sur le bouton EJECT,",
                                             "retirez le disque et",
                                             "\xE9teignez la console.",
                                             "Veuillez vous r\xE9"
                                             "f\xE9rer au mode",
                                             "d'emploi Wii pour ",
                                             "plus de d\xE9tails.",
                                             nullptr};
constexpr const char* kFatalErrorSpanish[] = {"Se ha producido un error.",
                                              "Pulsa el Bot\xF3n EJECT, extrae",
                                              "el disco y apaga la consola.",
                                              "Consulta el manual de",
                                              "instrucciones de la consola Wii",
                                              "para obtener m\xE1s informaci\xF3n.",
                                              nullptr};
constexpr const char* kFatalErrorItalian[] = {"Si \xE8 verificato un errore.",
                                              "Premi il pulsante EJECT, estrai",
                                              "il disco e spegni la console.",
                                              "Per maggiori informazioni,",
                                              "consulta il manuale di",
                                              "istruzioni della console Wii.",
                                              nullptr};
constexpr const char* kFatalErrorGerman[] = {"Ein Fehler ist aufgetreten.",
                                             "Dr\xFC"
                                             "cke den Ausgabeknopf,",
                                             "entnimm die Disc und schalte",
                                             "die Wii-Konsole aus. Bitte lies",
                                             "die Wii-Bedienungsanleitung,",
                                             "um weitere Informationen zu",
                                             "erhalten.",
                                             nullptr};
constexpr const char* kFatalErrorJapanese[] = {
    "\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
    "\x83"
    "C\x83W\x83"
    "F\x83N\x83g\x83{\x83^\x83\x93\x82\xF0\x89\x9F\x82\xB5\x82\xC4",
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x8E\xE6\x82\xE8\x8Fo\x82\xB5\x82\xC4\x82\xA9\x82\xE7\x81"
    "A",
    "\x96{\x91\xCC\x82\xCC\x93"
    "d\x8C\xB9\x82\xF0OFF\x82\xC9\x82\xB5\x82\xC4",
    "\x96{\x91\xCC\x82\xCC\x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91\x82\xCC\x8Ew\x8E\xA6",
    "\x82\xC9\x8F]\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B",
    nullptr};

// Indexed directly by message and column, so the rows must keep the order of the message enum.
// Column 0 is English, 1 to 4 are the ids of French to German used as they are, and 5 is Japanese.
constexpr const char* const* kMessages[3][6] = {
    {kInsertDiscEnglish, kInsertDiscFrench, kInsertDiscSpanish, kInsertDiscItalian, kInsertDiscGerman,
     kInsertDiscJapanese},
    {kReadErrorEnglish, kReadErrorFrench, kReadErrorSpanish, kReadErrorItalian, kReadErrorGerman,
     kReadErrorJapanese},
    {kFatalErrorEnglish, kFatalErrorFrench, kFatalErrorSpanish, kFatalErrorItalian, kFatalErrorGerman,
     kFatalErrorJapanese},
};

constexpr int32_t kLanguageJapanese = Language::eLanguage_Japanese;
// The languages between French and German have a column of their own, in the language order.
constexpr int32_t kFirstColumnLanguage = Language::eLanguage_French;
constexpr int32_t kLastColumnLanguage = Language::eLanguage_German;

OSThread CHECK_Thread;
// The watcher's message buffer lies on this stack at 64 bytes a line, so raising
// CHECK_kMessageLines uses up part of these 4096 bytes.
alignas(32) uint8_t CHECK_ThreadStack[4096];
// Set once and never cleared; it also tells HoldWhileErrorShown whether a watcher exists to act on
// requests.
int32_t CHECK_Init = 0;
// Set while RESET_CheckForConsoleReset runs.
volatile uint8_t s_bResetGuard = 0;
uint32_t s_DefaultErrorCode = 0;

// The watcher's latches, each set once per error episode.
uint8_t s_bAudioPaused = 0;
uint8_t s_bVideoPaused = 0;
uint8_t s_bHwStateKept = 0;
// Whether this episode holds a lock of the time manager.
uint8_t s_bTimeLocked = 0;
// State of the rumble and of the graphics hardware at the first frame of the episode, valid while
// s_bHwStateKept is set.
int32_t bVibrationActive = 0;
GXI_tdst_HW_States poHwStates;

// The watcher is the thread that ends an episode, so it must be recognised and kept from waiting
// for itself.
bool OnWatcherThread() { return CHECK_Init != 0 && OSGetCurrentThread() == &CHECK_Thread; }

// The watcher can run before the audio manager exists or is active, so messages to the manager are
// sent only behind this test.
bool AudioStarted() {
  return CAudioManager::ms_pInstance != nullptr && CAudioManager::ms_pInstance->IsActive();
}

bool RequestPending() {
  return g_bResetButtonIsPressed != 0 || g_bPowerButtonIsPressed != 0 ||
         g_bReturnToMenuButtonIsPressed != 0 || g_bReturnToDataManagerButtonIsPressed != 0;
}

int32_t CurrentLanguage() {
  Language::CTerritory* territory = Language::GetCurrentTerritory();
  // Without a territory or locale, 0 is used, so an error screen can be drawn before the language
  // is known.
  if (territory == nullptr || territory->GetCurrentLocale() == nullptr) return 0;
  return territory->GetCurrentLocale()->m_LanguageId;
}

void StopRumble() {
  if (g_pQuorInput != nullptr) INO_SetVibrationState(0);
}

void BlackScreen() {
  // The video interface takes over the blanking at a retrace after the flush, hence the wait
  // before returning.
  VISetBlack(true);
  VIFlush();
  VIWaitForRetrace();
}

// The last steps before the program leaves: let the other threads see the exit flag, then quieten every
// callback and the screen.
void LeaveSequence() {
  Quor::System::Sleep(50);
  Quor::System::YieldCPU();
  sResetCallbacks();
  // Waits for the graphics processor to finish what is queued, with the game's draw callbacks
  // already removed.
  GXDrawDone();
  BlackScreen();
}

// Leaves the error display open: the caller adds its text and must close it with GXI_ErrEnd.
void ErrorScreenBegin() {
  GXI_ErrBegin();
  for (int32_t i = 0; i < CHECK_kMessageLines; ++i) GXI_ErrPrint(" ");
}

// Message lines as the watcher keeps them: a line whose first character is 0 ends the message.
typedef char MessageLines[CHECK_kMessageLines][64];

void CopyMessage(MessageLines& lines, CHECK_tden_Message_ message, int32_t language) {
  const char* const* src = CHECK_GetMessageLines(message, language);
  for (int32_t i = 0; i < CHECK_kMessageLines; ++i) {
    lines[i][0] = 0;
    if (src == nullptr || src[i] == nullptr) {
      // Once the end of the message is met the source is dropped, so the remaining passes only
      // empty their lines and don't read beyond the table's null entry.
      src = nullptr;
      continue;
    }
    int32_t n = 0;
    for (; n < 63 && src[i][n] != 0; ++n) lines[i][n] = src[i][n];
    lines[i][n] = 0;
  }
}

// One frame of the error screen: freezes the game on the episode's first frame, then draws the message
// (or the loading text while the drive is still identifying the disc).
void ErrorFrame(const MessageLines& lines) {
  // Raised before anything is frozen, so that threads reaching a media check start to wait from
  // here on.
  bQuorError = 1;
  VIWaitForRetrace();
  if (s_bAudioPaused == 0) {
    if (AudioStarted() && INO_gi_DiscError != 4) {
      CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_PauseAll, CAudioManager::kNoEventId,
                                               nullptr, CAudioInfo::kDefaultAudioType, nullptr);
      RESET_MuteAuxReturns();
      s_bAuxMuted = 1;
    }
    // Set even when no pause was sent, so the attempt is made once per episode; s_bAuxMuted
    // records separately whether there is a mute to undo.
    s_bAudioPaused = 1;
  }
  if (AudioStarted()) AIStopDMA();
  if (s_bVideoPaused == 0) {
    BIKSuspendPlayingVideo(1, 1);
    VIWaitForRetrace();
    s_bVideoPaused = 1;
  }
  CTimeManager* time = CTimeManager::GetInstance();
  if (s_bHwStateKept == 0) {
    if (time != nullptr) {
      time->Lock();
      // Remembers that the lock was really taken, because the manager may be absent now and
      // present at Restore, which would then unlock once too often.
      s_bTimeLocked = 1;
    }
    // The copy must precede the reset to neutral states, and the latch must keep later frames from
    // replacing it with the error screen's own states.
    poHwStates = g_GXI_HW_States;
    GXI_ResetNeutralStatesForExternalPlugins();
    if (g_pQuorInput != nullptr) {
      bVibrationActive = INO_GetVibrationState();
      INO_SetVibrationState(0);
    }
    s_bHwStateKept = 1;
  }
  GXI_HW_States_Init();
  if (time != nullptr) time->Update();

  // No text means the drive is well but busy, so the loading text is shown in place of a message.
  if (lines[0][0] == 0) {
    CHECK_ShowWait();
    return;
  }
  // Placed after the return above because CHECK_ShowWait updates the input itself; earlier, it
  // would be updated twice in one frame.
  if (g_pQuorInput != nullptr && INO_gi_DiscError != 4) g_pQuorInput->Update();
  ErrorScreenBegin();
  for (int32_t i = 0; i < CHECK_kMessageLines && lines[i][0] != 0; ++i) GXI_ErrPrintVC(lines[i]);
  GXI_ErrEnd();
}

// Gives the game back what the episode took from it.
void Restore() {
  // Draws a last loading frame and also checks for console requests, so the program may leave here
  // before anything is given back.
  CHECK_ShowWait();
  CTimeManager* time = CTimeManager::GetInstance();
  if (s_bTimeLocked != 0 && time != nullptr) time->Unlock();
  s_bTimeLocked = 0;
  GXI_ResetNeutralStatesForExternalPlugins();
  GXI_HW_States_Init();
  // The saved states go in last, on top of the neutral ones; in another order the two calls above
  // would wipe them.
  GX_GXRestoreHwStates(&poHwStates);
  if (g_pQuorInput != nullptr) INO_SetVibrationState(bVibrationActive);
  s_bHwStateKept = 0;
  bQuorError = 0;
  if (s_bAudioPaused != 0) {
    if (AudioStarted() && INO_gi_DiscError != 4) {
      CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_ResumeAll, CAudioManager::kNoEventId,
                                               nullptr, CAudioInfo::kDefaultAudioType, nullptr);
    }
    // Outside the audio test, so the mute count returns to balance even if the audio manager has
    // stopped in the meantime.
    if (s_bAuxMuted != 0) RESET_RestoreAuxReturns();
    s_bAuxMuted = 0;
    s_bAudioPaused = 0;
  }
  if (AudioStarted()) AIStartDMA();
  if (s_bVideoPaused != 0) {
    BIKSuspendPlayingVideo(0, 1);
    s_bVideoPaused = 0;
  }
}

// States other than these four count as errors. BUSY is accepted as ordinary reading; the watcher
// looks closer at it, since it may also mean that a disc is being identified.
bool DriveIsWell(int32_t status) {
  return status == DVD_STATE_END || status == DVD_STATE_BUSY || status == DVD_STATE_MOTOR_STOPPED ||
         status == DVD_STATE_PAUSING;
}

// Polls about every 50 ms while the drive is well and stays in the inner loop while errors is 1.
// Example: no disc gives errors 1 and the insert message; a disc goes in and the drive is BUSY, so
// errors stays 1 with empty lines and the loading text appears; at END errors becomes 0, the loop
// ends and Restore runs.
void* internalCHECK_MediaError(void*) {
  MessageLines lines;
  for (;;) {
    Quor::System::Sleep(50);
    RESET_CheckForConsoleReset();
    const int32_t language = CurrentLanguage();
    int32_t errors = 0;
    do {
      if (RESET_MenuHooks().pfnb_MenuOpen != nullptr && RESET_MenuHooks().pfnb_MenuOpen()) {
        Quor::System::Sleep(16);
        // In a do-while this jumps to the condition: with no error the inner loop ends, with one
        // it keeps polling without drawing over the open menu.
        continue;
      }
      const int32_t status = DVDGetDriveStatus();
      for (auto& line : lines) line[0] = 0;
      if (DriveIsWell(status)) {
        if (errors != 0) {
          // BUSY doesn't end an episode, as the drive passes through it while recovering; another
          // good state has to follow.
          if (status != DVD_STATE_BUSY) errors = 0;
        } else if (status == DVD_STATE_BUSY && !DVDIsDiskIdentified()) {
          // Still identifying the disc: the game is frozen under the loading text.
          errors = 1;
        }
        if (errors == 0) INO_gi_DiscError = 0;
      } else if (status == DVD_STATE_NO_DISK || status == DVD_STATE_WRONG_DISK) {
        CopyMessage(lines, CHECK_e_InsertDisc, language);
        // Codes seen by the rest of the program: 1 wrong disc, 2 no disc, 3 read error, 4 fatal, 0
        // none.
        INO_gi_DiscError = status == DVD_STATE_NO_DISK ? 2 : 1;
        ++errors;
      } else if (status == DVD_STATE_RETRY) {
        CopyMessage(lines, CHECK_e_ReadError, language);
        INO_gi_DiscError = 3;
        ++errors;
      } else {
        CopyMessage(lines, CHECK_e_FatalError, language);
        INO_gi_DiscError = 4;
        ++errors;
      }
      // The branches above count up on each pass; the clamp keeps errors a plain 0 or 1, which the
      // test for ErrorFrame relies on.
      if (errors > 1) errors = 1;
      if (errors == 1) ErrorFrame(lines);
      // A fatal error stays on screen until the console is switched off.
      if (INO_gi_DiscError != 4) {
        // The check in the outer loop isn't reached during an episode, so the buttons are served
        // from here.
        if (errors != 0) RESET_CheckForConsoleReset();
        // Leaves the error loop even with the drive still bad, so that Restore releases the held
        // threads and they can see the exit.
        if (ENG_gb_ExitApplication != 0) break;
      }
    } while (errors != 0);
    if (bQuorError != 0) Restore();
  }
  return nullptr;
}

// Sleeps in steps of 200 ms while an error screen is up or a console request waits to be acted on.
// Without the watcher nobody else would act on the request, so the caller does.
void HoldWhileErrorShown() {
  // While a save is being written RESET_SystemWantAReset is false, so a request alone doesn't stop
  // the caller and the write can finish.
  while (bQuorError != 0 || RESET_SystemWantAReset()) {
    if (CHECK_Init == 0 && bQuorError == 0) RESET_CheckForConsoleReset();
    Quor::System::Sleep(200);
  }
}

}  // namespace

// Gives null for an unknown message, which CopyMessage turns into empty lines; a language without
// a column of its own gets English.
const char* const* CHECK_GetMessageLines(CHECK_tden_Message_ message, int32_t language) {
  if (message < CHECK_e_InsertDisc || message > CHECK_e_FatalError) return nullptr;
  int32_t column = 0;
  if (language >= kFirstColumnLanguage && language <= kLastColumnLanguage) column = language;
  if (language == kLanguageJapanese) column = 5;
  return kMessages[message][column];
}

const char* CHECK_GetLoadingText(int32_t language) {
  switch (language) {
    case Language::eLanguage_French:
      return "...Chargement...";
    case Language::eLanguage_Spanish:
      return "...Cargando...";
    case Language::eLanguage_Italian:
      return "...Caricamento...";
    case Language::eLanguage_German:
      return "...Laden...";
    // Japanese has no case and shares this text with English.
    default:
      return "...Loading...";
  }
}

// These are called outside the game's normal flow, where sleeping or drawing is not an option, so
// they store a flag and leave the work to RESET_CheckForConsoleReset.
void RESET_WiiResetCallback() { g_bResetButtonIsPressed = 1; }
void RESET_WiiPowerCallback() { g_bPowerButtonIsPressed = 1; }
void RESET_WiiReturnToMenuCallback() { g_bReturnToMenuButtonIsPressed = 1; }
void RESET_WiiReturnToDataManagerCallback() { g_bReturnToDataManagerButtonIsPressed = 1; }

void RESET_Init() {
  OSSetPowerCallback(&RESET_WiiPowerCallback);
  OSSetResetCallback(&RESET_WiiResetCallback);
}

bool RESET_SystemWantAReset() { return INO_i_CheckIfWriting() == 0 && RequestPending(); }

void RESET_CheckForConsoleReset() {
  // Several threads can arrive here. One that finds the guard set sleeps a second and returns
  // without acting, so a leave sequence isn't started twice.
  if (s_bResetGuard != 0) {
    OSReport("\nTILT!!!!!\n");
    Quor::System::Sleep(1000);
    return;
  }
  s_bResetGuard = 1;
  // A save in progress delays the request, whose flag stays set for the next call. After a fatal
  // error requests are not served at all.
  if (INO_i_CheckIfWriting() != 0 || INO_gi_DiscError == 4) {
    s_bResetGuard = 0;
    return;
  }
  // When several flags are set the first branch wins: reset, then power, then the menu, then the
  // data manager.
  if (g_bResetButtonIsPressed != 0) {
    StopRumble();
    AXSetMasterVolume(0);
    // Set ahead of LeaveSequence, whose 50 ms sleep is the time the other threads get to notice
    // it.
    ENG_gb_ExitApplication = 1;
    LeaveSequence();
    // Codes 1 to 3 can reach this point, and with them the program goes to the system menu;
    // OSRestart is for a drive without an error.
    if (INO_gi_DiscError != 0) OSReturnToMenu();
    OSRestart(1);
  } else if (g_bPowerButtonIsPressed != 0) {
    StopRumble();
    if (AudioStarted()) {
      CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_PauseAll, CAudioManager::kNoEventId,
                                               nullptr, CAudioInfo::kDefaultAudioType, nullptr);
    }
    AIStopDMA();
    BIKPauseAll(nullptr);
    GXDrawDone();
    // Blanks the screen at once; LeaveSequence does so again, but only after its sleep.
    BlackScreen();
    ENG_gb_ExitApplication = 1;
    LeaveSequence();
    OSShutdownSystem();
  } else if (g_bReturnToMenuButtonIsPressed != 0) {
    StopRumble();
    ENG_gb_ExitApplication = 1;
    LeaveSequence();
    OSReturnToMenu();
  } else if (g_bReturnToDataManagerButtonIsPressed != 0) {
    StopRumble();
    ENG_gb_ExitApplication = 1;
    LeaveSequence();
    OSReturnToDataManager();
  }
  s_bResetGuard = 0;
}

// The stand-ins have no audio DMA, breakpoint or region callbacks, and one auxiliary effect bus: those
// that exist are set to none.
void sResetCallbacks() {
  // With these removed, retrace, audio and drawing interrupts no longer enter the game's code
  // while the system takes over.
  AXRegisterAuxACallback(nullptr, nullptr);
  AXRegisterCallback(nullptr);
  GXSetDrawDoneCallback(nullptr);
  GXSetDrawSyncCallback(nullptr);
  VISetPreRetraceCallback(nullptr);
  VISetPostRetraceCallback(nullptr);
}

bool CHECK_IsMediaError() {
  // Asks the drive directly, whereas INO_gi_DiscError is only as recent as the watcher's last
  // pass.
  const int32_t status = DVDGetDriveStatus();
  return !DriveIsWell(status);
}

// Draws one complete frame of the loading text. It may not return, since a pending console request
// is acted on first.
void CHECK_ShowWait() {
  if (g_pQuorInput != nullptr) g_pQuorInput->Update();
  RESET_CheckForConsoleReset();
  ErrorScreenBegin();
  GXI_ErrPrintVC(CHECK_GetLoadingText(CurrentLanguage()));
  GXI_ErrEnd();
}

void CHECK_MediaError() {
  // The watcher would wait for itself, and a fatal error has no end to wait for, so both go
  // straight on.
  if (OnWatcherThread() || INO_gi_DiscError == 4) return;
  HoldWhileErrorShown();
}

// Has neither exemption of CHECK_MediaError: it holds through a fatal error too, and must not be
// called on the watcher thread, which alone clears bQuorError.
void CHECK_MediaErrorBlock() { HoldWhileErrorShown(); }

void QUOR_ErrorCallback(bool get, uint32_t& code) {
  if (get) {
    code = s_DefaultErrorCode;
  } else {
    s_DefaultErrorCode = code;
  }
  if (code != 0 && CHECK_IsMediaError()) {
    // Covers two of the watcher's 50 ms sleeps, giving it time to notice the error and raise
    // bQuorError; without the pause the hold below could find the flag still 0 and let the caller
    // through.
    Quor::System::Sleep(100);
    if (!OnWatcherThread()) HoldWhileErrorShown();
  }
}

void CHECK_EnableMediaError() {
  if (CHECK_Init != 0) return;
  CHECK_Init = 1;
  // Done before the thread exists, because the watcher starts and stops the audio DMA.
  AIInit(nullptr);
  Quor::Error::ms_threadErrorCallback = &QUOR_ErrorCallback;
  // The stack argument is the end of the array, as the stack grows downwards. The thread is
  // created suspended and runs only after OSResumeThread.
  OSCreateThread(&CHECK_Thread, &internalCHECK_MediaError, nullptr,
                 CHECK_ThreadStack + sizeof(CHECK_ThreadStack), sizeof(CHECK_ThreadStack), 10,
                 OS_THREAD_ATTR_DETACH);
  OSResumeThread(&CHECK_Thread);
}

void RESET_MuteAuxReturns() {
  // Only the outermost mute saves the volumes; a nested one would store the zeros just set. Mute,
  // mute, restore, restore takes the count through 1, 2, 1, 0, and the volumes come back at the
  // last step.
  if (s_iAuxMutes++ == 0) {
    s_auwAuxReturns[0] = AXGetAuxAReturnVolume();
    s_auwAuxReturns[1] = AXGetAuxBReturnVolume();
    s_auwAuxReturns[2] = AXGetAuxCReturnVolume();
  }
  AXSetAuxAReturnVolume(0);
  AXSetAuxBReturnVolume(0);
  AXSetAuxCReturnVolume(0);
}

void RESET_RestoreAuxReturns() {
  // A restore without a mute is ignored, so the count can't go below 0 and upset the next pair.
  if (s_iAuxMutes == 0 || --s_iAuxMutes != 0) return;
  AXSetAuxAReturnVolume(s_auwAuxReturns[0]);
  AXSetAuxBReturnVolume(s_auwAuxReturns[1]);
  AXSetAuxCReturnVolume(s_auwAuxReturns[2]);
}
