// The engine shell keeps the order of its parts: object lifecycle lowest, then worlds and groups, then
// the loader, then start-up, the frame loop and the dynamic loading that the loop ticks. A file includes only
// files of its own part or of a lower one; a call that must go up goes through the hook table that the lower
// part declares (OBJhooks.h, WORhooks.h, cLoaderHooks.h, ResetManager.h) and ENG_InitHooks fills. The rules
// are first shown on a small folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layer_rules.h"

namespace fs = std::filesystem;

namespace {

// The shell's parts, lowest first, by file name. A new file of engine/shell goes into one of them.
const std::vector<layers::Part> kShellParts = {
    {"objects", {"OBJ*", "EOT*", "WAY*"}},
    {"worlds and groups", {"WOR*", "GRP*"}},
    {"loader", {"cLoader*", "LOA*", "OBJload*", "WORload*", "WORuniverse*", "WAYload*", "GRPload*"}},
    {"start-up, frame loop and dynamic loading",
     {"ENG*", "MainWii*", "ResetManager*", "WiiHomeButton*", "WiiStrap*", "LoadModule*", "WORreinit*",
      "DynamicLoadingManager*"}},
};

std::string Lines(const std::vector<std::string>& findings) {
  std::string s;
  for (const std::string& f : findings) s += f + "\n";
  return s;
}

TEST(ShellPartRules, PatternsMatchWholeNamesWithStarsForAnyRun) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"OBJ*", "OBJmain.cpp", true},    {"OBJ*", "OBJ", true},
      {"OBJ*", "xOBJmain.cpp", false},  {"*load*", "OBJload.h", true},
      {"WORload*", "WORmain.h", false}, {"a*b*c", "abbc", true},
      {"a*b*c", "acb", false},          {"exact.h", "exact.h", true},
      {"exact.h", "exact.hh", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layers::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// A folder of three parts: low, mid (with a more particular pattern inside low's), top.
class SmallShell : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("shell_order_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* f : {"sh/LOWa.h", "sh/LOWa.cpp", "sh/LOWb.h", "sh/LOWload.h", "sh/LOWload.cpp",
                          "sh/MIDa.h", "sh/TOPa.h", "sh/TOPa.cpp", "other/x.h"})
      Write(f, "");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  std::vector<layers::Part> Parts() const {
    return {{"low", {"LOW*"}}, {"mid", {"MID*", "LOWload*"}}, {"top", {"TOP*"}}};
  }
  fs::path root_;
};

TEST_F(SmallShell, AnIncludeOfAHigherPartIsAFinding) {
  struct Case {
    const char* file;
    const char* text;
    bool finding;
  };
  const Case cases[] = {
      {"sh/TOPa.cpp", "#include \"sh/LOWa.h\"\n#include \"sh/MIDa.h\"\n#include \"TOPa.h\"\n", false},
      {"sh/LOWa.cpp", "#include \"sh/LOWb.h\"\n#include \"other/x.h\"\n#include <vector>\n", false},
      {"sh/LOWload.cpp", "#include \"sh/MIDa.h\"\n", false},  // the longer pattern puts it in mid
      {"sh/LOWa.cpp", "#include \"sh/LOWload.h\"\n", true},   // low includes mid
      {"sh/MIDa.h", "#include \"TOPa.h\"\n", true},           // beside the file, upward
      {"sh/LOWb.h", "#  include <sh/TOPa.h>\n", true},
  };
  for (const Case& c : cases) {
    Write(c.file, c.text);
    const auto findings = layers::CheckParts(root_, "sh", Parts());
    EXPECT_EQ(!findings.empty(), c.finding) << c.file << ": " << c.text << Lines(findings);
    Write(c.file, "");
  }
}

TEST_F(SmallShell, AFileOfNoPartIsAFinding) {
  Write("sh/Stray.cpp", "");
  const auto findings = layers::CheckParts(root_, "sh", Parts());
  ASSERT_EQ(findings.size(), 1u) << Lines(findings);
  EXPECT_NE(findings[0].find("Stray.cpp"), std::string::npos);
}

TEST_F(SmallShell, CirclesOfFilesAreFindings) {
  // LOWa.cpp -> LOWb.h, and LOWb.h -> LOWa.h: a circle only when a header and its source are one file.
  Write("sh/LOWa.cpp", "#include \"LOWa.h\"\n#include \"LOWb.h\"\n");
  Write("sh/LOWb.h", "#include \"LOWa.h\"\n");
  EXPECT_TRUE(layers::CheckFileCircles(root_, "sh", false).empty());
  EXPECT_EQ(layers::CheckFileCircles(root_, "sh", true).size(), 1u);
  // Two headers that include each other are a circle either way.
  Write("sh/LOWa.h", "#include \"LOWb.h\"\n");
  EXPECT_EQ(layers::CheckFileCircles(root_, "sh", false).size(), 1u);
  EXPECT_EQ(layers::CheckFileCircles(root_, "sh", true).size(), 1u);
}

// ---- The shell itself ------------------------------------------------------------------------------

TEST(TheShell, EveryIncludeRunsDownItsParts) {
  const auto findings = layers::CheckParts(TAVELIN_SOURCE_DIR, "engine/shell", kShellParts);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

// A header and its source count as one file: no two files of the shell need each other.
TEST(TheShell, NoCircleOfFiles) {
  const auto findings = layers::CheckFileCircles(TAVELIN_SOURCE_DIR, "engine/shell", true);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

}  // namespace
