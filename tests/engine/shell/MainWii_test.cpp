#include "engine/shell/MainWii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/base/LOAread.h"
#include "engine/shell/WORinit.h"

namespace {

struct OptionState {
  std::string bigfile = "KV_bin_wii.bf";
  uint32_t speed = 1;
  uint8_t sound = 1, verbose = 0, verboseAll = 0, atomic = 0;
  uint32_t startMap = 0xFFFFFFFFu;
  int32_t debugger = 0, profile = 0, framerate = 0, noVuriVode = 0;
};

void ResetOptions() {
  CAudioManager::ms_bSoundEnabled = 1;
  CAudioManager::ms_bAtomicLoading = 0;
  CAudioManager::SetVerbose(false, false);
  WOR_gul_StartWolKey = 0xFFFFFFFFu;
  LOG_gb_IsDebuggerAttached = g_bUseWiiProfile = g_bDisplayFramerate = g_bDisableVuriVode = 0;
  LOA_gb_SpeedMode = 0;
}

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

TEST(MainWiiOptions, PrefixAndExactOptionsMatchAsTheTableSays) {
  struct Case {
    std::vector<std::string> args;
    void (*check)(const OptionState&);
  };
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

TEST(MainWiiOptions, ArgumentZeroIsReadLikeTheOthers) { EXPECT_EQ(Read({"--sound-off"}).sound, 0); }

TEST(MainWiiOptions, AnOverlongArchiveNameIsCutToTheBuffer) {
  OptionState s = Read({"--bigfile-" + std::string(300, 'n')});
  EXPECT_EQ(s.bigfile, std::string(255, 'n'));
}

struct FlipCase {
  std::vector<uint8_t> in;
  int32_t n;
  std::vector<uint8_t> out;
};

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
  FlipEndian_32(nullptr, 8);
}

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

}  // namespace
