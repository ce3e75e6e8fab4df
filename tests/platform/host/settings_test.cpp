#include "platform/host/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, std::string>* g_env;
const char* FakeEnv(const char* name) {
  auto it = g_env->find(name);
  return it == g_env->end() ? nullptr : it->second.c_str();
}

host::Settings Parse(std::map<std::string, std::string> env) {
  g_env = &env;
  return host::ParseSettings(&FakeEnv);
}

TEST(Settings, DefaultsAreTheConsoleBanksAndNoFrameLimit) {
  host::Settings s = Parse({{"HOME", "/home/u"}});
  EXPECT_EQ(s.mem1_mib, 24u);
  EXPECT_EQ(s.mem2_mib, 64u);
  EXPECT_EQ(s.frames, -1);
  EXPECT_EQ(s.nand, "/home/u/.local/share/tavelin/nand");
  EXPECT_EQ(Parse({{"XDG_DATA_HOME", "/x"}}).nand, "/x/tavelin/nand");
}

TEST(Settings, ReadsEveryVariable) {
  host::Settings s = Parse({{"TAVELIN_DISC", "/d"},
                            {"TAVELIN_NAND", "/n"},
                            {"TAVELIN_INPUT", "in.trace"},
                            {"TAVELIN_SCREENSHOT", "/shots"},
                            {"TAVELIN_WAV", "mix.wav"},
                            {"TAVELIN_FRAMES", "120"},
                            {"TAVELIN_MEM1_MB", "48"},
                            {"TAVELIN_MEM2_MB", "256"}});
  EXPECT_EQ(s.disc, "/d");
  EXPECT_EQ(s.nand, "/n");
  EXPECT_EQ(s.input, "in.trace");
  EXPECT_EQ(s.screenshot, "/shots");
  EXPECT_EQ(s.wav, "mix.wav");
  EXPECT_EQ(s.frames, 120);
  EXPECT_EQ(s.mem1_mib, 48u);
  EXPECT_EQ(s.mem2_mib, 256u);
}

TEST(Settings, IgnoresMalformedOrOutOfRangeNumbers) {
  struct Case {
    const char* frames;
    const char* mem1;
    const char* mem2;
  } cases[] = {{"abc", "10", "8000"}, {"1x", "257", "513"}, {"-5", "12x", "63"}, {"", "", ""}};
  for (const Case& c : cases) {
    host::Settings s = Parse({{"TAVELIN_FRAMES", c.frames}, {"TAVELIN_MEM1_MB", c.mem1}, {"TAVELIN_MEM2_MB", c.mem2}});
    EXPECT_EQ(s.frames, -1) << c.frames;
    EXPECT_EQ(s.mem1_mib, 24u) << c.mem1;
    EXPECT_EQ(s.mem2_mib, 64u) << c.mem2;
  }
}

}  // namespace
