/*
 * Checks the program's command-line reading, its byte-order helpers and its whole start/stop cycle
 * through globals, the captured report and the frame counter. The option tests go through Read,
 * which resets the option globals, parses one argument list and copies the outcome into an
 * OptionState. The cycle tests first prepare a disc folder with the script module and an archive
 * in memory, read a command line naming that archive and create the display. They then call
 * gamecubeMainThread, which takes no arguments and finds its settings in those globals, while a
 * FrameLimit bounds the loop.
 */
#include "engine/shell/MainWii.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AIVuriVode.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/WORinit.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os_report_testing.h"
#include "shell_environment.h"
#include "tests/platform/dvd/test_disc.h"
#include "tools/bigwriter.h"
#include "tools/relpacker.h"
#include "ui/InterfaceManager.h"

namespace {

// The report without the second bank's allocation failures: the test's framework has no second-bank
// allocator, so the texture list and the renderer's tables report each allocation they would make there.
std::string ReportWithoutBank2Failures(const std::string& report) {
  std::string out;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    // The end lies one past the newline, so a kept line keeps its line break; a last line without
    // one runs to the end of the report.
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start of the line, so a line that
    // merely mentions the name later on is kept.
    if (line.rfind("_MEM_p_Alloc2(", 0) != 0) out += line;
    start = end;
  }
  return out;
}

// A copy of the option globals after one parse, so that a check does not depend on what a later
// Read leaves in them.
struct OptionState {
  std::string bigfile = "KV_bin_wii.bf";
  uint32_t speed = 1;
  uint8_t sound = 1, verbose = 0, verboseAll = 0, atomic = 0;
  uint32_t startMap = 0xFFFFFFFFu;
  int32_t debugger = 0, profile = 0, framerate = 0, noVuriVode = 0;
};

// The options are globals and outlive a test. Speed mode is set to 0, the opposite of what a
// command line without options gives, so a 1 seen afterwards was set by the parser.
void ResetOptions() {
  CAudioManager::ms_bSoundEnabled = 1;
  CAudioManager::ms_bAtomicLoading = 0;
  CAudioManager::SetVerbose(false, false);
  WOR_gul_StartWolKey = 0xFFFFFFFFu;
  LOG_gb_IsDebuggerAttached = g_bUseWiiProfile = g_bDisplayFramerate = g_bDisableVuriVode = 0;
  LOA_gb_SpeedMode = 0;
}

// Takes the arguments by value because argv needs writable characters; the pointers lead into
// args, which lives until the return. No null pointer closes argv, so the count alone bounds it.
OptionState Read(std::vector<std::string> args) {
  ResetOptions();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  MAI_ReadCommandLine(static_cast<int>(argv.size()), argv.data());
  OptionState s;
  s.bigfile = Wii_gasz_BigFile;
  s.speed = LOA_gb_SpeedMode;
  s.sound = CAudioManager::ms_bSoundEnabled;
  s.verbose = CAudioManager::ms_bVerbose;
  s.verboseAll = CAudioManager::ms_bVerboseAllSamples;
  s.atomic = CAudioManager::ms_bAtomicLoading;
  s.startMap = WOR_gul_StartWolKey;
  s.debugger = LOG_gb_IsDebuggerAttached;
  s.profile = g_bUseWiiProfile;
  s.framerate = g_bDisplayFramerate;
  s.noVuriVode = g_bDisableVuriVode;
  return s;
}

TEST(MainWiiOptions, NoArgumentsGiveTheDefaults) {
  OptionState s = Read({"tavelin"});
  EXPECT_EQ(s.bigfile, "KV_bin_wii.bf");
  EXPECT_EQ(s.speed, 1u);
  EXPECT_EQ(s.sound, 1);
  EXPECT_EQ(s.startMap, 0xFFFFFFFFu);
  EXPECT_EQ(s.verbose + s.verboseAll + s.atomic, 0);
  EXPECT_EQ(s.debugger + s.profile + s.framerate + s.noVuriVode, 0);
}

// Some options match by prefix and accept trailing text (--bin-off-please), others must match in
// full (--profile2 does nothing), and case matters (--Debugger does nothing). A repeated
// --bigfile- keeps the last name, and a start map without hexadecimal digits leaves the invalid
// key.
TEST(MainWiiOptions, PrefixAndExactOptionsMatchAsTheTableSays) {
  struct Case {
    std::vector<std::string> args;
    void (*check)(const OptionState&);
  };
  // Several checks fold two flags into one number: verbose * 10 + verboseAll equal to 10 means
  // that the first is on and the second off, which a plain sum could not tell apart.
  const Case cases[] = {
      {{"--sound-verboseall"}, [](const OptionState& s) { EXPECT_EQ(s.verbose + s.verboseAll, 2); }},
      {{"--sound-verbose"}, [](const OptionState& s) { EXPECT_EQ(s.verbose * 10 + s.verboseAll, 10); }},
      {{"--sound-verbosex"}, [](const OptionState& s) { EXPECT_EQ(s.verbose + s.verboseAll, 0); }},
      {{"--sound-atomic"}, [](const OptionState& s) { EXPECT_EQ(s.atomic, 1); }},
      {{"--sound-atomicity"}, [](const OptionState& s) { EXPECT_EQ(s.atomic, 0); }},
      {{"--bin-off-please"}, [](const OptionState& s) { EXPECT_EQ(s.speed, 0u); }},
      {{"--sound-offline"}, [](const OptionState& s) { EXPECT_EQ(s.sound, 0); }},
      {{"--bigfile-"}, [](const OptionState& s) { EXPECT_EQ(s.bigfile, ""); }},
      {{"--bigfile-a.bf", "--bigfile-b.bf"}, [](const OptionState& s) { EXPECT_EQ(s.bigfile, "b.bf"); }},
      {{"--StartMap-1a2B"}, [](const OptionState& s) { EXPECT_EQ(s.startMap, 0x1A2Bu); }},
      {{"--StartMap-zz"}, [](const OptionState& s) { EXPECT_EQ(s.startMap, 0xFFFFFFFFu); }},
      {{"--debugger", "--profile", "--framerate", "--novurivode"},
       [](const OptionState& s) { EXPECT_EQ(s.debugger + s.profile + s.framerate + s.noVuriVode, 4); }},
      {{"--profile2", "--Debugger"}, [](const OptionState& s) { EXPECT_EQ(s.profile + s.debugger, 0); }},
      // Arguments that do not begin with '-' are ignored, whatever they hold.
      {{"sound-off", "x--bin-off"}, [](const OptionState& s) { EXPECT_EQ(s.sound * 10 + s.speed, 11); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    c.check(Read(c.args));
  }
}

// The parser does not skip the program's name, so an option in the first place takes effect.
TEST(MainWiiOptions, ArgumentZeroIsReadLikeTheOthers) { EXPECT_EQ(Read({"--sound-off"}).sound, 0); }

// Of the 300 characters 255 are kept, which with the closing null fill 256 bytes.
TEST(MainWiiOptions, AnOverlongArchiveNameIsCutToTheBuffer) {
  OptionState s = Read({"--bigfile-" + std::string(300, 'n')});
  EXPECT_EQ(s.bigfile, std::string(255, 'n'));
}

// n counts bytes, not units, and need not be a multiple of the unit size.
struct FlipCase {
  std::vector<uint8_t> in;
  int32_t n;
  std::vector<uint8_t> out;
};

// Each 4-byte unit is reversed as a whole, then bytes that came from beyond n are zeroed. With n =
// 5 the second unit 05 AA BB CC turns into CC BB AA 05 and is masked to 00 00 00 05. The last unit
// is written in full, so the buffer must extend to the next multiple of 4. A zero or negative n
// changes nothing.
TEST(MainWiiByteOrder, FlipEndian32SwapsUnitsAndMasksTheTail) {
  const FlipCase cases[] = {
      {{1, 2, 3, 4, 5, 0xAA, 0xBB, 0xCC}, 5, {4, 3, 2, 1, 0, 0, 0, 5}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 8, {4, 3, 2, 1, 8, 7, 6, 5}},
      {{1, 2, 3, 4}, 3, {0, 3, 2, 1}},
      {{1, 2, 3, 4}, 0, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, -4, {1, 2, 3, 4}},
  };
  for (const FlipCase& c : cases) {
    std::vector<uint8_t> b = c.in;
    FlipEndian_32(b.data(), c.n);
    EXPECT_EQ(b, c.out) << "n = " << c.n;
  }
  // Nothing to compare: the call only has to return when given a null buffer.
  FlipEndian_32(nullptr, 8);
}

// The same rule with 2-byte units: for n = 3 the pair 03 EE becomes EE 03 and then 00 03, so an
// odd n needs one more byte of buffer.
TEST(MainWiiByteOrder, FlipEndian16SwapsUnitsAndMasksTheTail) {
  const FlipCase cases[] = {
      {{1, 2, 3, 0xEE}, 3, {2, 1, 0, 3}},
      {{1, 2, 3, 4}, 4, {2, 1, 4, 3}},
      {{1, 2}, 1, {0, 1}},
      {{1, 2}, 0, {1, 2}},
  };
  for (const FlipCase& c : cases) {
    std::vector<uint8_t> b = c.in;
    FlipEndian_16(b.data(), c.n);
    EXPECT_EQ(b, c.out) << "n = " << c.n;
  }
  FlipEndian_16(nullptr, 2);
}

TEST(MainWiiByteOrder, TheBuildIsTheRetailOne) { EXPECT_EQ(IsMasterBuild(), 1); }

// The start/stop cycle as main runs it, on an archive served from memory and a disc that carries the
// test's compiled-script module, for two frames.
class StartStopCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc_ = disc_test::TestFolder("tavelin_cycle_");
    std::filesystem::create_directories(disc_);
    std::ifstream in(TAVELIN_TEST_MODULE, std::ios::binary);
    const std::string so((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(tools::WriteWholeFile((disc_ / "AI2C_g.rel").string(), tools::PackModule(so, {})));
    dvd_testing::SetDiscRoot(disc_.string());
    tools::BigWriter writer(43);
    // An arbitrary number that the start-up banner must print again, which shows that this archive
    // was the one opened.
    writer.SetArchiveId(4242);
    // No universe (the invalid key): a universe the archive names must be in it, and load.
    writer.SetUniverseKey(0xFFFFFFFFu);
    // Held in a member so that the bytes last until TearDown mounts null under the same name.
    archive_ = writer.Build();
    BIGfile_MountMemoryFileForTesting("cycle_test.bf", archive_.data(), archive_.size());
    ResetOptions();
    std::vector<std::string> args = {"tavelin", "--bigfile-cycle_test.bf", "--StartMap-00C0FFEE"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Has to come before the cycle, which reads the archive name and the start map from the
    // globals set here.
    MAI_ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    ENG_InitDisplay();
    // The fixture owns the display, not the cycle, so a test can still read the frame counter
    // after gamecubeMainThread has returned.
    display_ = GDInterface::Create();
    GDI_pst_GlobalDD = display_;
    MAI_gst_MainHandles.pst_DisplayData = display_;
    display_->AttachDisplay(nullptr);
  }
  void TearDown() override {
    dvd_testing::WaitIdle();
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(disc_);
    BIGfile_MountMemoryFileForTesting("cycle_test.bf", nullptr, 0);
    // The shared pointers to the display are cleared before it is deleted, so none is left
    // dangling for the next test.
    GDInterface::pst_Instance = GDI_pst_GlobalDD = nullptr;
    MAI_gst_MainHandles.pst_DisplayData = nullptr;
    delete display_;
    ResetOptions();
    // ResetOptions leaves 0 here; 1 is the value of a run without options, which later tests in
    // the same program then find.
    LOA_gb_SpeedMode = 1;
  }

  shell_test::FrameworkScope framework_;
  std::filesystem::path disc_;
  GDInterface* display_ = nullptr;
  std::string archive_;
};

TEST_F(StartStopCycleTest, OneCycleRunsStartUpBannerLoopAndCloseInOrder) {
  shell_test::FrameLimit limit(2);
  OSHostBeginReportCapture();
  EXPECT_EQ(gamecubeMainThread(), 0);
  const std::string out = ReportWithoutBank2Failures(OSHostEndReportCapture());
  // The disc has no strap picture: the strap screen reports the locale's name and the fallback (both
  // locale 0 here) and is skipped; then the module loads.
  const std::string strap = "Can't open file 'strapA0.tpl'\nCan't open file 'strapA0.tpl'\n";
  ASSERT_EQ(out.rfind(strap, 0), 0u) << out;
  // Being found exactly at the length of the strap text means that nothing is reported between the
  // strap screen and the module load.
  ASSERT_EQ(out.find("Load module /AI2C_g.rel\nid                1\n"), strap.size());
  const size_t loaded = out.find("AI2C was loaded correctly\n");
  // Must stop the test here: substr throws when given npos.
  ASSERT_NE(loaded, std::string::npos);
  // The module's header report is skipped and the rest compared in full. The address in the unload
  // line differs from run to run, so the last 9 characters, 8 digits and the newline, are taken
  // from the output itself; the comparison still requires that nothing follows them.
  EXPECT_EQ(out.substr(loaded),
            "AI2C was loaded correctly\n"
            "** ---------------------\n"
            "** OLVO EU  version 279-44\n"
            "**\n"
            "**   Using bigfile cycle_test.bf\n"
            "**   With id : 4242\n"
            "**   AI2C is ON\n"
            "**   Audio is ON\n"
            "**   Reading BINARY data from bigfile\n"
            "**   Start map is 0x00C0FFEE\n"
            "**\n"
            "** ---------------------\n"
            // The logo video is looked for on the disc; the test disc has none, so the intro ends.
            "BIKPlayerRevo::open /videos/OxaLogoNTSC4x3.bik (DISK) \n"
            "The video '/videos/OxaLogoNTSC4x3.bik' is not on the disc and is not played\n"
            // Nor has it a loading picture, and the start map names no list of the archive: each is said.
            "The loading picture 'loading.tpl' is not on the disc and is not shown\n"
            "WOR: the world list 00C0FFEE is not in the archive 'cycle_test.bf'; no world is loaded\n"
            "Unload module 0x" +
                out.substr(out.size() - 9));
  // The loop ran its two frames on the archive's (empty) universe, then everything of the cycle closed.
  EXPECT_EQ(display_->ul_FrameCounter, 2u);
  EXPECT_EQ(WOR_gul_UniverseKey, 0xFFFFFFFFu);
  // The initialised flag stays set after the cycle, while the running flag is cleared and the
  // managers below are gone.
  EXPECT_EQ(ENG_gb_IsEngineInit, 1);
  EXPECT_EQ(ENG_gb_EngineRunning, 0);
  EXPECT_EQ(WOR_gst_Universe.uc_PendingChange, WOR_Cuc_OpenUniverse);
  EXPECT_EQ(BFManager::GetInstance(), nullptr);
  EXPECT_EQ(CAudioManager::ms_pInstance, nullptr);
  EXPECT_EQ(SnP::Manager::sm_pInstance, nullptr);
  EXPECT_EQ(CInterfaceManager::m_pInstance, nullptr);
  EXPECT_EQ(CTimeManager::GetInstance(), nullptr);
  EXPECT_EQ(SOFT_gpc_BigBuffer, nullptr);
}

TEST_F(StartStopCycleTest, AMissingModuleStopsStartUpWithItsExitCode) {
  // SetUp has already put the module on the disc, so it is taken away again before the cycle
  // starts.
  std::filesystem::remove(disc_ / "AI2C_g.rel");
  shell_test::FrameLimit limit(2);
  OSHostBeginReportCapture();
  EXPECT_EQ(gamecubeMainThread(), MAI_Ci_ExitNoScriptModule);
  // The whole report is compared, so this also shows that start-up stopped before the banner.
  EXPECT_EQ(ReportWithoutBank2Failures(OSHostEndReportCapture()),
            "Can't open file 'strapA0.tpl'\n"
            "Can't open file 'strapA0.tpl'\n"
            "Load module /AI2C_g.rel\n"
            "AI2C could not be loaded from the disc in " + DVDHostRootDirectory() +
            ": the game cannot run without its compiled scripts\n");
  // No frame ran and the application closed again.
  EXPECT_EQ(display_->ul_FrameCounter, 0u);
  EXPECT_EQ(BFManager::GetInstance(), nullptr);
  EXPECT_EQ(CAudioManager::ms_pInstance, nullptr);
  EXPECT_EQ(CTimeManager::GetInstance(), nullptr);
}

TEST_F(StartStopCycleTest, TheFontConfigurationIsActivatedAtStartUpAndAgainByTheLoop) {
  shell_test::FrameLimit limit(0);
  // The helper's counter may already have been raised, so only the difference counts. With a limit
  // of 0 no frame runs, which leaves one activation from start-up and one from entering the loop.
  const uint32_t before = g_pGFxHelper->GetActivationCount();
  OSHostBeginReportCapture();
  gamecubeMainThread();
  OSHostEndReportCapture();
  EXPECT_EQ(g_pGFxHelper->GetActivationCount(), before + 2);
  EXPECT_EQ(display_->ul_FrameCounter, 0u);
}

// A view update that asks for one more cycle the first time it runs.
int g_cycleViewUpdates = 0;
void EndEngineOnce(WOR_tdst_View_*) {
  // The counter goes up on every call, but only the call that finds 0 sets the flag, so the second
  // cycle is not ended the same way.
  if (g_cycleViewUpdates++ == 0) ENG_gb_ForceEndEngine = 1;
}

TEST_F(StartStopCycleTest, ForceEndEngineRunsTheCycleAgainWithItsProgramResources) {
  WOR_tdst_World_ world = {};
  WOR_tdst_View_ view{};
  view.uc_Flags = 1;
  view.pst_Display = display_;
  view.pfn_Update = EndEngineOnce;
  world.ul_NbViews = 1;
  world.dst_View = &view;
  // The world is put into the universe by hand, since the archive has none, so that the loop has a
  // view to update.
  TAB_PFtable_Init(&WOR_gst_Universe.st_Worlds, 4, 1.0f);
  TAB_PFtable_AddElemWithData(&WOR_gst_Universe.st_Worlds, &world, 1);
  // A global that must start at 0, or the flag would not be raised and only one cycle would run.
  g_cycleViewUpdates = 0;
  shell_test::FrameLimit limit(2);
  OSHostBeginReportCapture();
  EXPECT_EQ(gamecubeMainThread(), 0);
  const std::string out = OSHostEndReportCapture();
  // The table refers to a world and a view on this function's stack, so it is emptied before they
  // go out of scope.
  TAB_PFtable_Close(&WOR_gst_Universe.st_Worlds);
  WOR_gst_Universe.st_Worlds = {};
  // The first loop ended after its first frame, the second ran its two.
  EXPECT_EQ(g_cycleViewUpdates, 3);
  // One frame of the first loop plus two of the second: the limit of 2 holds for each loop, not
  // for the total.
  EXPECT_EQ(display_->ul_FrameCounter, 3u);
  // The view set this flag and the test does not reset it, so the engine cleared it when it took
  // up the request.
  EXPECT_EQ(ENG_gb_ForceEndEngine, 0);
  // The banner is printed once a cycle, so its count is the number of cycles. The search resumes
  // one character after each hit, or it would find the same one again.
  size_t banners = 0;
  for (size_t at = out.find("With id : 4242"); at != std::string::npos;
       at = out.find("With id : 4242", at + 1))
    ++banners;
  EXPECT_EQ(banners, 2u);
  EXPECT_EQ(SOFT_gpc_BigBuffer, nullptr);
}

}  // namespace
