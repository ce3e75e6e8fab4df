// No folder of the tree holds a loop of includes of more than five units (a source and the header of its
// name are one unit): a registry knows its members through one list file or a table they fill, and the
// members do not include each other. The rule is first shown on a small folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "layer_rules.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMostUnitsInALoop = 5;

// Folders whose loop is still to be broken, one a line; each leaves this list once it is.
// clang-format off
const std::set<std::string> kPending = {
};
// clang-format on

std::string Lines(const std::vector<std::string>& findings) {
  std::string s;
  for (const std::string& f : findings) s += f + "\n";
  return s;
}

class SmallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("unit_loops_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  // A ring of `n` units r0 .. r(n-1): each source includes the next unit's header, the last the first's.
  void Ring(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string me = "f/r" + std::to_string(i);
      Write(me + ".h", "");
      Write(me + ".cpp", "#include \"r" + std::to_string(i) + ".h\"\n#include \"f/r" +
                             std::to_string((i + 1) % n) + ".h\"\n");
    }
  }
  fs::path root_;
};

TEST_F(SmallFolder, ALoopOfMoreThanTheMostUnitsIsOneFindingNamingThem) {
  Ring(5);
  EXPECT_TRUE(layers::CheckUnitLoops(root_, "f", 5).empty());
  Ring(6);
  const auto findings = layers::CheckUnitLoops(root_, "f", 5);
  ASSERT_EQ(findings.size(), 1u) << Lines(findings);
  EXPECT_NE(findings[0].find("6 units"), std::string::npos) << findings[0];
  for (const char* unit : {" r0", " r1", " r2", " r3", " r4", " r5"})
    EXPECT_NE(findings[0].find(unit), std::string::npos) << findings[0];
}

TEST_F(SmallFolder, ARegistryOverItsMembersThroughAListIsNoLoop) {
  // Members include the registry's record header; only the list file includes the members.
  Write("f/record.h", "");
  Write("f/registry.h", "#include \"record.h\"\n");
  Write("f/registry.cpp", "#include \"registry.h\"\n#include \"list.h\"\n");
  Write("f/list.h", "#include \"record.h\"\n");
  std::string list = "#include \"list.h\"\n";
  for (int i = 0; i < 8; ++i) {
    const std::string m = {'m', static_cast<char>('0' + i)};
    Write("f/" + m + ".h", "#include \"record.h\"\n");
    Write("f/" + m + ".cpp", "#include \"" + m + ".h\"\n#include \"record.h\"\n");
    list += "#include \"" + m + ".h\"\n";
  }
  Write("f/list.cpp", list);
  EXPECT_TRUE(layers::CheckUnitLoops(root_, "f", 5).empty());
  // One include of the registry from every member closes the loop over all of them.
  for (int i = 0; i < 8; ++i) {
    const std::string m = {'m', static_cast<char>('0' + i)};
    Write("f/" + m + ".cpp", "#include \"" + m + ".h\"\n#include \"registry.h\"\n");
  }
  EXPECT_EQ(layers::CheckUnitLoops(root_, "f", 5).size(), 1u);
}

TEST_F(SmallFolder, IncludesOfOtherFoldersMakeNoLoop) {
  for (int i = 0; i < 6; ++i) {
    const std::string a = "a/u" + std::to_string(i), b = "b/u" + std::to_string(i);
    Write(a + ".h", "#include \"b/u" + std::to_string(i) + ".h\"\n");
    Write(b + ".h", "#include \"a/u" + std::to_string((i + 1) % 6) + ".h\"\n");
  }
  EXPECT_TRUE(layers::CheckUnitLoops(root_, "a", 5).empty());
  EXPECT_TRUE(layers::CheckUnitLoops(root_, "b", 5).empty());
  const auto folders = layers::SourceFolders(root_);
  EXPECT_EQ(folders, (std::vector<std::string>{"a", "b"}));
}

// ---- The tree itself -------------------------------------------------------------------------------

TEST(TheTreesFolders, NoneHoldsALoopOfMoreThanFiveUnits) {
  const auto folders = layers::SourceFolders(TAVELIN_SOURCE_DIR);
  ASSERT_FALSE(folders.empty());
  std::vector<std::string> findings;
  for (const std::string& folder : folders) {
    if (kPending.count(folder) != 0) continue;
    for (const std::string& f : layers::CheckUnitLoops(TAVELIN_SOURCE_DIR, folder, kMostUnitsInALoop))
      findings.push_back(f);
  }
  EXPECT_TRUE(findings.empty()) << Lines(findings);
}

}  // namespace
