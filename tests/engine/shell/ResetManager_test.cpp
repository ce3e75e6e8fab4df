// Console requests, the disc-error watcher and the error-screen texts. Everything that starts the watcher
// or leaves the program runs in a death-test child, since the watcher runs for the process's life and
// the request flags are never cleared.
#include "engine/shell/ResetManager.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/revoINOsaving.h"
#include "engine/shell/ENGloop.h"
#include "framework/error.h"
#include "platform/ax/ax.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os_reset.h"
#include "platform/os/os_reset_testing.h"
#include "platform/os/os_thread.h"
#include "shell_environment.h"
#include "ui/Language.h"

namespace {

using ::testing::ExitedWithCode;

// Groups the tests that need a process of their own, because the callbacks under test set flags
// that stay set and may end the program. The text tests further down only read tables, so they do
// without this fixture.
class ResetManagerTest : public ::testing::Test {
 protected:
  // The "threadsafe" style runs the test binary again for a death test instead of going on from a
  // bare fork. The child repeats the test body up to its own EXPECT_EXIT, so anything placed
  // before that macro runs in the child as well.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Polls `done` for up to a minute of real time: it returns as soon as `done` holds, and the bound is only
// there so that a check that never holds ends, however busy the host.
template <typename F>
bool WaitFor(F done) {
  // 6000 rounds of 10 ms make the 60-second bound. The check comes before the sleep, so a
  // condition that already holds costs no wait.
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    OSSleepMilliseconds(10);
  }
  // One last look after the final sleep, so that a change during those 10 ms still counts.
  return done();
}

// Ends a death-test child: 0 when every check held, else 1 after saying which failed.
[[noreturn]] void Finish(const std::string& failure) {
  // The text goes to stderr, which the test framework prints when the exit code is not the
  // expected one.
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  std::fflush(stderr);
  // _Exit ends the process without running static destructors or exit handlers, which could
  // otherwise run while the watcher thread is still working. It need not flush streams either,
  // hence the fflush before it.
  std::_Exit(failure.empty() ? 0 : 1);
}

// ---- Console requests --------------------------------------------------------------------------------

struct RequestCase {
  // Shown by SCOPED_TRACE, so a failure tells which request it belongs to.
  const char* name;
  void (*callback)();
  // Exit code by which the host build makes the kind of departure visible to the parent process.
  int exitCode;
};

// One child per request. Each child first checks with nothing pending, then records the request,
// and leaves at the second check. If the callback itself left, or the check did nothing, the child
// would not get through those steps in order.
TEST_F(ResetManagerTest, EachRequestLeavesWithItsOwnCallOnlyAtTheSafePoint) {
  const RequestCase cases[] = {
      {"reset", &RESET_WiiResetCallback, kOSExitRestart},
      {"power", &RESET_WiiPowerCallback, kOSExitShutdown},
      {"menu", &RESET_WiiReturnToMenuCallback, kOSExitReturnToMenu},
      {"data manager", &RESET_WiiReturnToDataManagerCallback, kOSExitReturnToDataManager},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The request flag is set in the child alone, so the parent's next round starts with nothing
    // pending and the four cases don't affect one another.
    EXPECT_EXIT(
        {
          RESET_CheckForConsoleReset();  // nothing pending: returns
          c.callback();
          if (!RESET_SystemWantAReset()) Finish("request not seen");
          OSSleepMilliseconds(20);  // recording alone never leaves
          RESET_CheckForConsoleReset();
          Finish("did not leave");
        },
        ExitedWithCode(c.exitCode), "");
  }
}

// On its way out the program leaves no platform callback that could still run: the mixer's frame and
// auxiliary effect callbacks, GX draw-done and draw-sync, and the video retrace callbacks are all none.
TEST_F(ResetManagerTest, LeavingSetsThePlatformCallbacksToNone) {
  // Empty functions with the signature of each callback type. They are never meant to run; their
  // addresses just need to differ from null.
  struct Installed {
    static void Frame() {}
    static void Aux(void*, void*) {}
    static void Done() {}
    static void Sync(uint16_t) {}
    static void Retrace(uint32_t) {}
  };
  // The register and set calls hand back the callback that was installed before. These values are
  // kept because this test runs in the test process itself, and later tests should find the
  // earlier callbacks in place.
  const AXUserCallback frame = AXRegisterCallback(&Installed::Frame);
  AXAuxCallback aux = nullptr;
  void* auxContext = nullptr;
  // The auxiliary callback and its context are read through a getter, since both have to be put
  // back together.
  AXGetAuxACallback(&aux, &auxContext);
  AXRegisterAuxACallback(&Installed::Aux, this);
  const GXDrawDoneCallback done = GXSetDrawDoneCallback(&Installed::Done);
  const GXDrawSyncCallback sync = GXSetDrawSyncCallback(&Installed::Sync);
  const VIRetraceCallback pre = VISetPreRetraceCallback(&Installed::Retrace);
  const VIRetraceCallback post = VISetPostRetraceCallback(&Installed::Retrace);
  // Called directly rather than through a request: this step only clears callbacks and returns, so
  // no child process is needed.
  sResetCallbacks();
  // Both variables start out non-null, so the null checks below pass only if the getter really
  // wrote null into them.
  AXAuxCallback auxAfter = &Installed::Aux;
  void* contextAfter = this;
  AXGetAuxACallback(&auxAfter, &contextAfter);
  EXPECT_EQ(auxAfter, nullptr);
  EXPECT_EQ(contextAfter, nullptr);
  // Each of these calls does two jobs: it puts the saved callback back, and its return value is
  // what sResetCallbacks left installed, which must be null.
  EXPECT_EQ(AXRegisterCallback(frame), nullptr);
  EXPECT_EQ(GXSetDrawDoneCallback(done), nullptr);
  EXPECT_EQ(GXSetDrawSyncCallback(sync), nullptr);
  EXPECT_EQ(VISetPreRetraceCallback(pre), nullptr);
  EXPECT_EQ(VISetPostRetraceCallback(post), nullptr);
  // The cleared state was already read through the getter, so this call only restores.
  AXRegisterAuxACallback(aux, auxContext);
}

// Disc state 2 is what a drive without a disc gives. The same reset request that otherwise
// restarts the program then leaves with the return-to-menu code.
TEST_F(ResetManagerTest, ResetDuringADiscErrorReturnsToTheMenu) {
  EXPECT_EXIT(
      {
        INO_gi_DiscError = 2;
        RESET_WiiResetCallback();
        RESET_CheckForConsoleReset();
        Finish("did not leave");
      },
      ExitedWithCode(kOSExitReturnToMenu), "");
}

// One power request stays pending through the whole child. The first check meets the save flag,
// the second meets disc state 4, and the third finds both at zero and leaves with the shutdown
// code. The request is recorded once and not repeated, so a refused check must keep it.
TEST_F(ResetManagerTest, NoRequestIsActedOnWhileASaveWritesOrAFatalErrorShows) {
  EXPECT_EXIT(
      {
        RESET_WiiPowerCallback();
        revoINO_gst_SavManager.b_Accessing = 1;
        if (RESET_SystemWantAReset()) Finish("wants a reset while a save writes");
        RESET_CheckForConsoleReset();
        revoINO_gst_SavManager.b_Accessing = 0;
        INO_gi_DiscError = 4;
        RESET_CheckForConsoleReset();
        // Once the save is done and the error gone, the request is served.
        INO_gi_DiscError = 0;
        RESET_CheckForConsoleReset();
        Finish("did not leave");
      },
      ExitedWithCode(kOSExitShutdown), "");
}

// Here the request comes from the platform side: RESET_Init installs the callbacks and the host
// helper presses the button. The flag may be set a little later on another thread, so the child
// waits for it before calling the check. Two children are needed because serving a request ends
// the process.
TEST_F(ResetManagerTest, ButtonsReachTheCallbacksInstalledByInit) {
  EXPECT_EXIT(
      {
        RESET_Init();
        OSHostPressResetButton();
        if (!WaitFor([] { return g_bResetButtonIsPressed != 0; })) Finish("reset button not recorded");
        RESET_CheckForConsoleReset();
        Finish("did not leave");
      },
      ExitedWithCode(kOSExitRestart), "");
  // The same path for the power button, with its own flag and the shutdown code.
  EXPECT_EXIT(
      {
        RESET_Init();
        OSHostPressPowerButton();
        if (!WaitFor([] { return g_bPowerButtonIsPressed != 0; })) Finish("power button not recorded");
        RESET_CheckForConsoleReset();
        Finish("did not leave");
      },
      ExitedWithCode(kOSExitShutdown), "");
}

// Neither child calls RESET_CheckForConsoleReset, so a departure can come only from the watcher
// that CHECK_EnableMediaError starts.
TEST_F(ResetManagerTest, TheWatcherActsOnARequestButNotDuringAFatalError) {
  EXPECT_EXIT(
      {
        CHECK_EnableMediaError();
        RESET_WiiPowerCallback();
        // The watcher ends the process when it acts; a minute is only the bound for one that never does.
        OSSleepMilliseconds(60000);
        Finish("watcher did not act");
      },
      ExitedWithCode(kOSExitShutdown), "");
  // The drive is put in the fatal state before the watcher starts, and the reset is requested once
  // disc state 4 has been seen. The 300 ms give the watcher time to act on it; the child must
  // still be there afterwards and end itself with 0.
  EXPECT_EXIT(
      {
        dvd_testing::SetDriveState(DVD_STATE_FATAL_ERROR);
        CHECK_EnableMediaError();
        if (!WaitFor([] { return INO_gi_DiscError == 4; })) Finish("fatal error not seen");
        RESET_WiiResetCallback();
        OSSleepMilliseconds(300);
        Finish("");
      },
      ExitedWithCode(0), "");
}

// ---- Disc errors -------------------------------------------------------------------------------------

// Steps the drive through its states and checks the disc state and the error screen after each.
[[noreturn]] void DriveStatesChild() {
  // Pairs a drive state with the value expected in INO_gi_DiscError. In the table a result of 4 is
  // not final by itself: after COVER_OPEN and after WAITING the drive goes back to END and the
  // state to 0.
  struct Case {
    int32_t state;
    int32_t disc;
  };
  // Fatal last: the watcher stays on it.
  const Case cases[] = {
      {DVD_STATE_END, 0}, {DVD_STATE_BUSY, 0},        {DVD_STATE_MOTOR_STOPPED, 0}, {DVD_STATE_NO_DISK, 2},
      {DVD_STATE_END, 0}, {DVD_STATE_WRONG_DISK, 1},  {DVD_STATE_PAUSING, 0},       {DVD_STATE_RETRY, 3},
      {DVD_STATE_END, 0}, {DVD_STATE_COVER_OPEN, 4},  {DVD_STATE_END, 0},           {DVD_STATE_WAITING, 4},
      {DVD_STATE_END, 0}, {DVD_STATE_FATAL_ERROR, 4},
  };
  // Started once, before the loop. From here on the loop changes only the drive state, and the
  // watcher carries it over to the disc state and the screen.
  CHECK_EnableMediaError();
  for (const Case& c : cases) {
    dvd_testing::SetDriveState(c.state);
    // The watcher works on its own thread, so the results are polled. All three must agree in the
    // same poll: for DVD_STATE_RETRY that means disc state 3, bQuorError set and
    // CHECK_IsMediaError true; for a zero case the screen must be gone too.
    const bool reached = WaitFor([&] {
      return INO_gi_DiscError == c.disc && (bQuorError != 0) == (c.disc != 0) &&
             CHECK_IsMediaError() == (c.disc != 0);
    });
    // The message gives the values at the time of failure, because the parent process sees nothing
    // of the child but its output and exit code.
    if (!reached) {
      Finish("drive state " + std::to_string(c.state) + ": disc state " + std::to_string(INO_gi_DiscError) +
             ", screen " + std::to_string(bQuorError) + ", expected " + std::to_string(c.disc));
    }
  }
  Finish("");
}

TEST_F(ResetManagerTest, DriveStatesGiveTheDiscState) {
  EXPECT_EXIT(DriveStatesChild(), ExitedWithCode(0), "");
}

// Set to 1 by the clearing thread and read by the waiting one, hence atomic. It tells whether a
// blocked call came back before or after the drive was cleared.
std::atomic<int> g_step{0};

// Thread body that ends a disc error from outside while the main thread is held. The delay gives
// the main thread time to enter its wait.
void* ClearDriveLater(void*) {
  OSSleepMilliseconds(300);
  // Must come before the drive change. In the other order the held caller could see the error gone
  // and read g_step while it was still 0, which would look like an early return.
  g_step = 1;
  dvd_testing::SetDriveState(DVD_STATE_END);
  return nullptr;
}

// The first call runs with no error and must return at once. The second is made with the no-disc
// screen up and must block until the other thread sets the drive to END. By then g_step is 1, and
// both the screen flag and the disc state must be back to 0.
TEST_F(ResetManagerTest, MediaErrorHoldsTheCallerUntilTheErrorClears) {
  EXPECT_EXIT(
      {
        CHECK_MediaError();  // no error: at once
        dvd_testing::SetDriveState(DVD_STATE_NO_DISK);
        CHECK_EnableMediaError();
        if (!WaitFor([] { return bQuorError != 0; })) Finish("no error screen");
        static OSThread clearer;
        static uint8_t stack[4096];
        OSCreateThread(&clearer, &ClearDriveLater, nullptr, stack + sizeof(stack), sizeof(stack), 12,
                       OS_THREAD_ATTR_DETACH);
        OSResumeThread(&clearer);
        CHECK_MediaError();
        if (g_step != 1) Finish("returned while the error lasted");
        if (bQuorError != 0 || INO_gi_DiscError != 0) Finish("returned before the game was restored");
        Finish("");
      },
      ExitedWithCode(0), "");
}

// No thread clears the drive here. The call has to return by itself while disc state 4 and the
// screen are still there; if it waited, the child would hang.
TEST_F(ResetManagerTest, MediaErrorDoesNotHoldDuringAFatalError) {
  EXPECT_EXIT(
      {
        dvd_testing::SetDriveState(DVD_STATE_COVER_OPEN);
        CHECK_EnableMediaError();
        if (!WaitFor([] { return INO_gi_DiscError == 4 && bQuorError != 0; })) Finish("no fatal error");
        CHECK_MediaError();
        Finish("");
      },
      ExitedWithCode(0), "");
}

// The watcher is not started, so nothing else could serve the request. CHECK_MediaError has to
// leave the program from within, and the line after it is reached only on failure.
TEST_F(ResetManagerTest, WithoutTheWatcherTheWaitServesAPendingRequest) {
  EXPECT_EXIT(
      {
        RESET_WiiReturnToMenuCallback();
        CHECK_MediaError();
        Finish("returned with a request pending");
      },
      ExitedWithCode(kOSExitReturnToMenu), "");
}

// Covers both uses of QUOR_ErrorCallback: with true it hands the kept code back through its second
// argument, with false it records a new one. The recording call is made twice, first with no disc
// error and then with one showing.
[[noreturn]] void ErrorCallbackChild() {
  CHECK_EnableMediaError();
  if (Quor::Error::ms_threadErrorCallback != &QUOR_ErrorCallback) Finish("callback not installed");
  // The round trip: 5 goes in with false, and `read`, which starts at 0, must come back as 5.
  uint32_t code = 5;
  QUOR_ErrorCallback(false, code);
  uint32_t read = 0;
  QUOR_ErrorCallback(true, read);
  if (read != 5) Finish("code not kept");
  // A retry gives disc state 3, an error that can clear again. State 4 would not do here, as the
  // wait does not hold during a fatal error.
  dvd_testing::SetDriveState(DVD_STATE_RETRY);
  if (!WaitFor([] { return bQuorError != 0 && INO_gi_DiscError == 3; })) Finish("no read-error screen");
  // Static, so the thread's control block and stack don't depend on this function's frame.
  static OSThread clearer;
  static uint8_t stack[4096];
  // The stack grows downwards, so the address passed is the end of the array. The thread is
  // created suspended and starts at OSResumeThread.
  OSCreateThread(&clearer, &ClearDriveLater, nullptr, stack + sizeof(stack), sizeof(stack), 12,
                 OS_THREAD_ATTR_DETACH);
  OSResumeThread(&clearer);
  // A framework failure during the error is held until the screen has gone.
  uint32_t failure = 7;
  // Blocks this thread until the clearing thread has set the drive to END and the watcher has
  // taken the screen down. The check below reads both signs of that.
  QUOR_ErrorCallback(false, failure);
  if (g_step != 1 || bQuorError != 0) Finish("failure not held until the error cleared");
  Finish("");
}

TEST_F(ResetManagerTest, ErrorCallbackKeepsTheCodeAndHoldsFailuresDuringADiscError) {
  EXPECT_EXIT(ErrorCallbackChild(), ExitedWithCode(0), "");
}

// ---- Texts -------------------------------------------------------------------------------------------

std::string Encode(const char* utf8, const char* charset) {
  // Turns the readable UTF-8 of the test tables into the bytes the program stores. A failed
  // conversion returns a marker text instead of throwing, so the comparison fails and prints the
  // reason.
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string in(utf8);
  // Four output bytes per input byte, plus four, is more than the two target sets need: "é" goes
  // from two bytes to one, and a kana from three to two. iconv therefore does not run out of room.
  std::vector<char> out(in.size() * 4 + 4);
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<not convertible>";
  // iconv moves `dst` past the last byte it wrote, so the range up to it is exactly the result.
  return std::string(out.data(), dst);
}

// Collects the lines of a message up to the first null entry. A null list gives an empty vector.
std::vector<std::string> Lines(CHECK_tden_Message_ message, int32_t language) {
  std::vector<std::string> lines;
  const char* const* src = CHECK_GetMessageLines(message, language);
  // The index is tested before src[i] is read, since a message that fills all CHECK_kMessageLines
  // entries has no null to stop at.
  for (int i = 0; src != nullptr && i < CHECK_kMessageLines && src[i] != nullptr; ++i)
    lines.emplace_back(src[i]);
  return lines;
}

struct TextCase {
  CHECK_tden_Message_ message;
  // Index of the language: 0 English, 1 French, 2 Spanish, 3 Italian, 4 German, 6 Japanese. Dutch,
  // 5, has no text of its own and is tested separately.
  int32_t language;
  std::vector<const char*> lines;  // UTF-8
};

// The comparison is byte for byte and covers the number of lines, so the trailing spaces in some
// entries, such as "werden. Bitte lies die ", belong to the expected text.
TEST(ResetManagerTexts, MessagesInEveryLanguageAndCharacterSet) {
  const std::vector<TextCase> cases = {
      {CHECK_e_InsertDisc, 0, {"Please insert", "the Tavelin Disc."}},
      {CHECK_e_InsertDisc, 1, {"Veuillez insérer", "le disque Tavelin."}},
      {CHECK_e_InsertDisc, 2, {"Inserta el disco", "de Tavelin."}},
      {CHECK_e_InsertDisc, 3, {"Inserisci il disco", "di Tavelin."}},
      {CHECK_e_InsertDisc, 4, {"Bitte schiebe die", "Tavelin-Disc ein."}},
      {CHECK_e_ReadError,
       0,
       {"The Disc could not be read.", "Please refer to the", "Wii Operations Manual", "for details."}},
      {CHECK_e_ReadError,
       1,
       {"Impossible de lire le disque.", "Veuillez vous référer au mode", "d'emploi Wii pour",
        "plus de détails."}},
      {CHECK_e_ReadError,
       2,
       {"No se puede leer el disco.", "Consulta el manual de instrucciones",
        "de la consola Wii para obtener más", "información."}},
      {CHECK_e_ReadError,
       3,
       {"Impossibile leggere il disco.", "Per maggiori informazioni, consulta",
        "il manuale di istruzioni della", "console Wii."}},
      {CHECK_e_ReadError,
       4,
       {"Diese Disc kann nicht gelesen", "werden. Bitte lies die ", "Wii-Bedienungsanleitung, um",
        "weitere Informationen zu", "erhalten."}},
      {CHECK_e_ReadError,
       6,
       {"ディスクを読めませんでした。", "くわしくはWii本体の", "取扱説明書をお読みください。"}},
      {CHECK_e_FatalError,
       0,
       {"An error has occurred.", "Press the EJECT Button,", "remove the Disc, and turn off",
        "the power to the console.", "Please refer to the Wii Operations", "Manual for details."}},
      {CHECK_e_FatalError,
       1,
       {"Une erreur est survenue.", "Appuyez sur le bouton EJECT,", "retirez le disque et",
        "éteignez la console.", "Veuillez vous référer au mode", "d'emploi Wii pour ", "plus de détails."}},
      {CHECK_e_FatalError,
       2,
       {"Se ha producido un error.", "Pulsa el Botón EJECT, extrae", "el disco y apaga la consola.",
        "Consulta el manual de", "instrucciones de la consola Wii", "para obtener más información."}},
      {CHECK_e_FatalError,
       3,
       {"Si è verificato un errore.", "Premi il pulsante EJECT, estrai", "il disco e spegni la console.",
        "Per maggiori informazioni,", "consulta il manuale di", "istruzioni della console Wii."}},
      {CHECK_e_FatalError,
       4,
       {"Ein Fehler ist aufgetreten.", "Drücke den Ausgabeknopf,", "entnimm die Disc und schalte",
        "die Wii-Konsole aus. Bitte lies", "die Wii-Bedienungsanleitung,", "um weitere Informationen zu",
        "erhalten."}},
      {CHECK_e_FatalError,
       6,
       {"エラーが発生しました。", "イジェクトボタンを押して", "ディスクを取り出してから、",
        "本体の電源をOFFにして", "本体の取扱説明書の指示", "に従ってください。"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("message " + std::to_string(c.message) + " language " + std::to_string(c.language));
    // The Japanese texts are stored as Shift-JIS, the others as Windows-1252, where an accented
    // letter is one byte.
    const char* charset = c.language == 6 ? "SHIFT_JIS" : "CP1252";
    std::vector<std::string> expected;
    for (const char* line : c.lines) expected.push_back(Encode(line, charset));
    EXPECT_EQ(Lines(c.message, c.language), expected);
  }
  // The Japanese insert-disc message names the disc, then asks for it.
  const std::vector<std::string> japanese = Lines(CHECK_e_InsertDisc, 6);
  // Fatal on purpose: the next lines index both elements.
  ASSERT_EQ(japanese.size(), 2u);
  // Searching for the name as plain bytes works because Shift-JIS keeps Latin letters at their
  // ASCII values.
  EXPECT_NE(japanese[0].find("Tavelin"), std::string::npos);
  EXPECT_EQ(japanese[1], Encode("のディスクを入れてください", "SHIFT_JIS"));
  // Every line fits the screen's 64-character lines.
  for (int m = 0; m <= 2; ++m) {
    // size() counts bytes, not characters. The limit of 63 bytes leaves room for 31 full-width
    // Japanese characters, which take two bytes each.
    for (int lang = 0; lang <= 6; ++lang) {
      for (const std::string& line : Lines(static_cast<CHECK_tden_Message_>(m), lang))
        EXPECT_LT(line.size(), 64u);
    }
  }
}

// Takes the Dutch index 5, the first index past Japanese, a negative one and one far out of range.
// They are compared with language 0, whose texts the table above pins down.
TEST(ResetManagerTexts, DutchAndUnknownLanguagesUseEnglish) {
  for (int32_t lang : {5, 7, -1, 100}) {
    for (int m = 0; m <= 2; ++m) {
      const auto message = static_cast<CHECK_tden_Message_>(m);
      EXPECT_EQ(Lines(message, lang), Lines(message, 0)) << "language " << lang;
    }
  }
}

// Unlike the messages, the loading text has no Japanese version: 6 gives the English text, as do 5
// and a negative index.
TEST(ResetManagerTexts, LoadingTextPerLanguage) {
  const struct {
    int32_t language;
    const char* text;
  } cases[] = {{0, "...Loading..."}, {1, "...Chargement..."}, {2, "...Cargando..."}, {3, "...Caricamento..."},
               {4, "...Laden..."},   {5, "...Loading..."},    {6, "...Loading..."},  {-3, "...Loading..."}};
  for (const auto& c : cases) EXPECT_STREQ(CHECK_GetLoadingText(c.language), c.text) << c.language;
}

}  // namespace
