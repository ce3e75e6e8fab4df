// The code base keeps its layers: every include against the declared libraries, every library's
// declarations against the layer table, no cycle among the libraries. The rules are first shown to
// catch each kind of wrong arrow on a small tree of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "layer_rules.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Lines(const std::vector<std::string>& findings) {
  std::string s;
  for (const std::string& f : findings) s += f + "\n";
  return s;
}

// ---- The rules on a small tree ---------------------------------------------------------------------

// low <- mid <- top, a test of mid; each case adds one include and says whether it is a finding.
class SmallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("layers_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* f : {"low/low.h", "low/low_testing.h", "low/part/inner.h", "mid/mid.h",
                          "mid/sub/sub.cpp", "top/top.h", "tests/mid/fixture.h", "tests/low/shared_fixture.h",
                          "tests/mid/mid_test.cpp", "mid/mid.cpp", "app/main.cpp", "app/sub/util.h"})
      Write(f, "");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  std::vector<layers::Target> Targets() const {
    std::vector<std::string> errors;
    auto targets = layers::ReadTargets(
        "library low low |  | \n"
        "library mid mid | low | low\n"
        "library top top | mid | mid\n"
        "test mid_tests tests/mid | mid GTest::gtest | \n"
        "program prog app | mid | \n",
        &errors);
    EXPECT_TRUE(errors.empty()) << Lines(errors);
    return targets;
  }
  fs::path root_;
};

TEST_F(SmallTree, IncludesOutsideTheDeclaredLibrariesAreFindings) {
  struct Case {
    const char* file;
    const char* text;
    bool finding;
  };
  const Case cases[] = {
      {"mid/mid.cpp", "#include \"mid/mid.h\"\n#include \"low/low.h\"\n#include <vector>\n", false},
      {"mid/mid.cpp", "#include \"mid.h\"  // beside the file\n", false},
      {"mid/mid.cpp", "#include \"top/top.h\"\n", true},          // upward
      {"mid/mid.cpp", "#  include <top/top.h>\n", true},          // upward, in angle brackets
      {"top/top.h", "#include \"low/low.h\"\n", true},            // not declared: only reached through mid
      {"mid/mid.cpp", "#include \"low/low_testing.h\"\n", true},  // test-only header in a library
      {"mid/mid.cpp", "#include \"tests/mid/fixture.h\"\n", true},
      {"tests/mid/mid_test.cpp", "#include \"low/low_testing.h\"\n#include \"fixture.h\"\n", false},
      {"tests/mid/mid_test.cpp", "#include \"tests/low/shared_fixture.h\"\n", false},
      {"tests/mid/mid_test.cpp", "#include \"top/top.h\"\n", true},        // the test does not link top
      {"mid/mid.cpp", "#include \"top/missing.h\"\n", false},              // no such file: not the tree's
      {"mid/mid.cpp", "#define LOW \"low/low.h\"\n#include LOW\n", true},  // through a macro
      {"tests/mid/mid_test.cpp", "#  include  LOW_HEADER\n", true},
      {"mid/mid.cpp", "#include_next <vector>\n", false},
      // A program is held like a library, its own folder with those below it.
      {"app/main.cpp", "#include \"app/sub/util.h\"\n#include \"mid/mid.h\"\n", false},
      {"app/main.cpp", "#include \"low/low.h\"\n", true},  // only reached through mid
      {"app/main.cpp", "#include \"low/low_testing.h\"\n", true},
      {"tests/mid/mid_test.cpp", "#include \"app/sub/util.h\"\n", false},  // a test reads the program's
  };
  for (const Case& c : cases) {
    Write(c.file, c.text);
    const auto findings = layers::CheckIncludes(root_, Targets());
    EXPECT_EQ(!findings.empty(), c.finding) << c.file << ": " << c.text << Lines(findings);
    Write(c.file, "");
  }
}

TEST(LayerRules, DeclarationsOutsideTheLayerTableAreFindings) {
  std::vector<std::string> errors;
  const auto rules =
      layers::ReadRules("# comment\nplat: plat\nengine: engine plat\nengine/base: plat\n", &errors);
  ASSERT_TRUE(errors.empty()) << Lines(errors);
  struct Case {
    const char* targets;
    size_t findings;
  };
  const Case cases[] = {
      {"library p plat/os | | \nlibrary b engine/base | p | p\nlibrary s engine/shell | b p | b p\n", 0},
      {"library p plat/os | | \nlibrary s engine/shell | | \nlibrary b engine/base | p | p s\n", 1},
      {"library p plat/os | engine_x | \nlibrary q plat/dvd | p /usr/lib/libz.so | \n", 0},
      {"library a apps/x | | \n", 1},  // in no layer
      // Programs and modules are held too; a module of a test folder is not.
      {"library s engine/shell | | \nprogram p plat/tool | s | \n", 1},
      {"library s engine/shell | | \nmodule m tests/engine | s | \n", 0},
  };
  for (const Case& c : cases) {
    const auto targets = layers::ReadTargets(c.targets, &errors);
    EXPECT_EQ(layers::CheckLayers(targets, rules).size(), c.findings) << c.targets;
  }
  EXPECT_TRUE(errors.empty()) << Lines(errors);
}

TEST(LayerRules, AnIndentedLineGoesOnWithTheLineBefore) {
  std::vector<std::string> errors;
  const auto rules = layers::ReadRules("engine/shell: engine\n   plat\n\tmotion\nplat: plat\n", &errors);
  ASSERT_TRUE(errors.empty()) << Lines(errors);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].allowed, (std::vector<std::string>{"engine", "plat", "motion"}));
  layers::ReadRules("  plat\n", &errors);  // nothing to go on with
  EXPECT_EQ(errors.size(), 1u);
}

TEST(LayerRules, ATestSuiteLinkingAboveItsLibrarysLayerIsAFinding) {
  std::vector<std::string> errors;
  const auto rules = layers::ReadRules(
      "plat: plat\nengine: engine plat\nengine/base: plat\nengine/anim: engine/base plat\ntools: engine "
      "plat\n"
      "tests/engine/anim: engine plat\n",
      &errors);
  struct Case {
    const char* writerLinks;
    size_t findings;
  };
  // The base's tests link the base and a fixture writer; the writer's own libraries count too. The
  // animation's tests may drive the shell: their folder's line says so.
  for (const Case& c : {Case{"p", 0}, Case{"b", 0}, Case{"s", 1}}) {
    const std::string text =
        std::string("library p plat/os | | \nlibrary b engine/base | p | p\n") +
        "library s engine/shell | b | b\nlibrary w tools | " + c.writerLinks + " | \n" +
        "library a engine/anim | b | b\n" + "test base_tests tests/engine/base | b w GTest::gtest | \n" +
        "test shell_tests tests/engine/shell | s w | \n" + "test anim_tests tests/engine/anim | a s | \n";
    const auto findings = layers::CheckTestLinks(layers::ReadTargets(text, &errors), rules);
    EXPECT_EQ(findings.size(), c.findings) << c.writerLinks << "\n" << Lines(findings);
  }
  EXPECT_TRUE(errors.empty()) << Lines(errors);
}

TEST(LayerRules, ASymbolOnlyAnUnlinkedLibraryDefinesIsAFinding) {
  std::vector<std::string> errors;
  const auto targets = layers::ReadTargets(
      "library low low |  | \nlibrary mid mid | low | low\nlibrary top top | mid | mid\n", &errors);
  ASSERT_TRUE(errors.empty()) << Lines(errors);
  struct Case {
    const char* lowUses;
    size_t findings;
  };
  const Case cases[] = {
      {"memcpy", 0},     // from the C library: no library of the tree defines it
      {"top_Step", 1},   // an upward call, declared locally
      {"_Znwm", 0},      // the global allocation functions are the program's
      {"mid_Thing", 1},  // one layer up is up too
  };
  for (const Case& c : cases) {
    std::map<std::string, layers::Symbols> symbols;
    symbols["low"] = {{"low_Read"}, {c.lowUses}};
    symbols["mid"] = {{"mid_Thing", "_Znwm"}, {"low_Read"}};
    symbols["top"] = {{"top_Step"}, {"mid_Thing", "low_Read"}};  // low through mid
    EXPECT_EQ(layers::CheckSymbols(targets, symbols).size(), c.findings) << c.lowUses;
  }
}

TEST(LayerRules, ACycleThroughInterfaceLinksIsAFinding) {
  std::vector<std::string> errors;
  const auto acyclic =
      layers::ReadTargets("library a a | b | b\nlibrary b b | c | c\nlibrary c c | | \n", &errors);
  EXPECT_TRUE(layers::CheckCycles(acyclic).empty());
  const auto cyclic = layers::ReadTargets(
      "library a a | b | b\nlibrary b b | c | c\nlibrary c c | | $<LINK_ONLY:a>\n", &errors);
  const auto findings = layers::CheckCycles(cyclic);
  ASSERT_EQ(findings.size(), 1u) << Lines(findings);
  EXPECT_NE(findings[0].find("a -> b -> c -> a"), std::string::npos) << findings[0];
  EXPECT_TRUE(errors.empty()) << Lines(errors);
  layers::ReadTargets("library a a\n", &errors);
  EXPECT_EQ(errors.size(), 1u);
}

// ---- The tree itself -------------------------------------------------------------------------------

class TheTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> errors;
    targets_ = layers::ReadTargets(ReadFile(TAVELIN_TARGETS_FILE), &errors);
    rules_ = layers::ReadRules(ReadFile(fs::path(TAVELIN_SOURCE_DIR) / "cmake" / "layers.txt"), &errors);
    ASSERT_TRUE(errors.empty()) << Lines(errors);
    ASSERT_FALSE(targets_.empty());
    ASSERT_FALSE(rules_.empty());
  }
  std::vector<layers::Target> targets_;
  std::vector<layers::Rule> rules_;
};

TEST_F(TheTree, EveryIncludeNamesADeclaredLibrary) {
  const auto findings = layers::CheckIncludes(TAVELIN_SOURCE_DIR, targets_);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(TheTree, EveryLibraryDeclaresOnlyItsOwnAndLowerLayers) {
  const auto findings = layers::CheckLayers(targets_, rules_);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(TheTree, EveryLibrarysTestsLinkNothingAboveItsLayer) {
  const auto findings = layers::CheckTestLinks(targets_, rules_);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(TheTree, NoLibraryUsesASymbolOfALibraryItDoesNotLink) {
  std::map<std::string, layers::Symbols> symbols;
  std::istringstream archives(ReadFile(TAVELIN_ARCHIVES_FILE));
  for (std::string name, path; archives >> name >> path;)
    ASSERT_TRUE(layers::ReadSymbols(path, &symbols[name])) << "nm cannot read " << path;
  ASSERT_FALSE(symbols.empty());
  const auto findings = layers::CheckSymbols(targets_, symbols);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

TEST_F(TheTree, TheLibrariesFormNoCycle) {
  const auto findings = layers::CheckCycles(targets_);
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

}  // namespace
