/*
 * Checks how settings are built from environment variables and how output paths are tested before
 * use. The parsing tests feed a map through a fake lookup function, so the real environment plays
 * no part. A refused value adds one message to the errors and leaves the default standing. The
 * output tests fill in a settings object directly and run the separate check against real files
 * and directories made for the purpose.
 */
#include "platform/host/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The lookup is passed as a plain function pointer, which cannot carry a map with it, so the map
// is reached through this global.
std::map<std::string, std::string>* g_env;
const char* FakeEnv(const char* name) {
  auto it = g_env->find(name);
  // Null means unset, which differs from set to an empty string: an unset number takes its
  // default, while an empty one is refused.
  return it == g_env->end() ? nullptr : it->second.c_str();
}

// The map is taken by value and lives until the return, so g_env is good only during the call.
// Each call points it at its own map before parsing.
host::Settings Parse(std::map<std::string, std::string> env) {
  g_env = &env;
  return host::ParseSettings(&FakeEnv);
}

TEST(Settings, DefaultsAreTheConsoleBanksAndNoFrameLimit) {
  host::Settings s = Parse({{"HOME", "/home/u"}});
  EXPECT_EQ(s.mem1_mib, 24u);
  EXPECT_EQ(s.mem2_mib, 64u);
  // -1 lies outside the accepted range, which starts at 0, so no limit cannot be confused with a
  // limit of zero frames.
  EXPECT_EQ(s.frames, -1);
  // Without XDG_DATA_HOME the data directory is .local/share under HOME; when it is set, as in the
  // next check, it replaces that whole prefix.
  EXPECT_EQ(s.nand, "/home/u/.local/share/tavelin/nand");
  EXPECT_EQ(Parse({{"XDG_DATA_HOME", "/x"}}).nand, "/x/tavelin/nand");
}

TEST(Settings, ReadsEveryVariable) {
  host::Settings s = Parse({{"TAVELIN_DISC", "/d"},
                            {"TAVELIN_NAND", "/n"},
                            {"TAVELIN_INPUT", "in.trace"},
                            {"TAVELIN_SCREENSHOT", "/shots"},
                            {"TAVELIN_SCREENSHOT_FROM", "3000"},
                            {"TAVELIN_WAV", "mix.wav"},
                            {"TAVELIN_FRAMES", "120"},
                            {"TAVELIN_MEM1_MB", "48"},
                            {"TAVELIN_MEM2_MB", "256"},
                            {"TAVELIN_RASTER_WORKERS", "1"},
                            {"TAVELIN_VERBOSE", "1"},
                            {"TAVELIN_PIXELS", "0"}});
  EXPECT_EQ(s.disc, "/d");
  EXPECT_EQ(s.nand, "/n");
  EXPECT_EQ(s.input, "in.trace");
  EXPECT_EQ(s.screenshot, "/shots");
  EXPECT_EQ(s.screenshot_from, 3000u);
  EXPECT_EQ(s.wav, "mix.wav");
  EXPECT_EQ(s.frames, 120);
  EXPECT_EQ(s.mem1_mib, 48u);
  EXPECT_EQ(s.mem2_mib, 256u);
  EXPECT_EQ(s.raster_workers, 1u);
  EXPECT_TRUE(s.verbose);
  EXPECT_FALSE(Parse({}).verbose);
  EXPECT_FALSE(Parse({{"TAVELIN_VERBOSE", "0"}}).verbose);
  EXPECT_FALSE(s.pixels);
  // Pixels are on unless turned off, the reverse of verbose, so both the unset and the "1" case
  // are checked.
  EXPECT_TRUE(Parse({}).pixels);
  EXPECT_TRUE(Parse({{"TAVELIN_PIXELS", "1"}}).pixels);
}

TEST(Settings, MalformedOrOutOfRangeNumbersAreRefusedNamingTheSettingAndItsRange) {
  struct Case {
    const char* name;
    const char* value;
    // Only the start of the message is compared. The entries for TAVELIN_MEM2_MB stop before the
    // upper limit, so its value is not fixed here.
    const char* message;
  } cases[] = {
      {"TAVELIN_FRAMES", "abc", "TAVELIN_FRAMES=\"abc\" is not a whole number from 0 to 9223372036854775807"},
      {"TAVELIN_FRAMES", "-5", "TAVELIN_FRAMES=\"-5\" is not a whole number from 0 to 9223372036854775807"},
      {"TAVELIN_FRAMES", "99999999999999999999",
       "TAVELIN_FRAMES=\"99999999999999999999\" is not a whole number from 0 to 9223372036854775807"},
      {"TAVELIN_MEM1_MB", "8", "TAVELIN_MEM1_MB=\"8\" is not a whole number from 24 to 256"},
      {"TAVELIN_MEM1_MB", "257", "TAVELIN_MEM1_MB=\"257\" is not a whole number from 24 to 256"},
      {"TAVELIN_MEM1_MB", "12x", "TAVELIN_MEM1_MB=\"12x\" is not a whole number from 24 to 256"},
      {"TAVELIN_MEM1_MB", " 48", "TAVELIN_MEM1_MB=\" 48\" is not a whole number from 24 to 256"},
      {"TAVELIN_MEM2_MB", "63", "TAVELIN_MEM2_MB=\"63\" is not a whole number from 64 to "},
      {"TAVELIN_MEM2_MB", "8000", "TAVELIN_MEM2_MB=\"8000\" is not a whole number from 64 to "},
      {"TAVELIN_RASTER_WORKERS", "0", "TAVELIN_RASTER_WORKERS=\"0\" is not a whole number from 1 to 16"},
      {"TAVELIN_RASTER_WORKERS", "17", "TAVELIN_RASTER_WORKERS=\"17\" is not a whole number from 1 to 16"},
      {"TAVELIN_FRAMES", "", "TAVELIN_FRAMES=\"\" is not a whole number from 0 to 9223372036854775807"},
      {"TAVELIN_MEM1_MB", "", "TAVELIN_MEM1_MB=\"\" is not a whole number from 24 to 256"},
      {"TAVELIN_VERBOSE", "yes", "TAVELIN_VERBOSE=\"yes\" is not a whole number from 0 to 1"},
      {"TAVELIN_VERBOSE", "2", "TAVELIN_VERBOSE=\"2\" is not a whole number from 0 to 1"},
  };
  for (const Case& c : cases) {
    host::Settings s = Parse({{c.name, c.value}});
    // An ASSERT, because the next line reads errors[0] and must not run on an empty list.
    ASSERT_EQ(s.errors.size(), 1u) << c.name << "=" << c.value;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(s.errors[0].rfind(c.message, 0), 0u) << s.errors[0];
    // The refused value leaves the default in place.
    EXPECT_EQ(s.frames, -1);
    EXPECT_EQ(s.mem1_mib, 24u);
    EXPECT_EQ(s.mem2_mib, 64u);
    // 0 is below the accepted range of 1 to 16, so it can only be the default.
    EXPECT_EQ(s.raster_workers, 0u);
  }
  // The ranges' ends are accepted.
  host::Settings s = Parse({{"TAVELIN_FRAMES", "0"}, {"TAVELIN_MEM1_MB", "256"}, {"TAVELIN_MEM2_MB", "64"}});
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(s.mem1_mib, 256u);
  EXPECT_EQ(s.frames, 0);
}

TEST(Settings, OutputFilesThatCannotBeWrittenAreRefusedNamingTheSettingAndTheFault) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "settings-output-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/ro");
  // Read and search permission without write: a path inside can be looked up, but no file can be
  // made there.
  std::filesystem::permissions(dir + "/ro",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Permissions do not stop root, so the last case then becomes two empty settings and expects no
  // error.
  const bool root = access((dir + "/ro").c_str(), W_OK) == 0;  // root writes anywhere
  struct Case {
    std::string screenshot;
    std::string wav;
    std::string error;  // "" when usable
  } cases[] = {
      {dir + "/made", dir + "/mix.wav", ""},
      {"", "", ""},
      {"/proc/tavelin-shots", "",
       "TAVELIN_SCREENSHOT=\"/proc/tavelin-shots\" cannot be used: cannot make /proc/tavelin-shots: "},
      {dir + "/mix.wav", "",
       "TAVELIN_SCREENSHOT=\"" + dir + "/mix.wav\" cannot be used: " + dir + "/mix.wav is not a directory"},
      {"", "/proc/none/mix.wav",
       "TAVELIN_WAV=\"/proc/none/mix.wav\" cannot be used: no directory /proc/none: "},
      {"", dir + "/shots",
       "TAVELIN_WAV=\"" + dir + "/shots\" cannot be used: " + dir + "/shots is a directory"},
      {"", dir + "/", "TAVELIN_WAV=\"" + dir + "/\" cannot be used: names a directory, not a file"},
      {"", root ? "" : dir + "/ro/mix.wav",
       root ? "" : "TAVELIN_WAV=\"" + dir + "/ro/mix.wav\" cannot be used: cannot write in " + dir + "/ro: "},
  };
  // The table above holds only strings, so the directory and the file its cases name can be made
  // after it. Both must exist before the loop: one case gives a file where a directory is wanted,
  // another a directory where a file is wanted.
  std::filesystem::create_directories(dir + "/shots");
  {
    std::FILE* f = std::fopen((dir + "/mix.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  for (const Case& c : cases) {
    host::Settings s;
    s.screenshot = c.screenshot;
    s.wav = c.wav;
    std::vector<std::string> errors;
    host::CheckOutputSettings(s, &errors);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << c.screenshot << " " << c.wav << ": " << errors[0];
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.screenshot << " " << c.wav;
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
  }
  // Frames written without their pixels would be blank: the two settings are refused together.
  {
    host::Settings s;
    // This directory exists and would be accepted alone, so the single error can come only from
    // pixels being off.
    s.screenshot = dir + "/shots";
    s.pixels = false;
    std::vector<std::string> errors;
    host::CheckOutputSettings(s, &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "TAVELIN_PIXELS=\"0\" cannot be used: TAVELIN_SCREENSHOT asks for the frames' pixels");
  }
  // A missing screenshot directory is made, as the frame writer would make it.
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/made"));
  // Removing anything inside a directory needs write permission on it, so that is given back
  // before the cleanup.
  std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

}  // namespace
