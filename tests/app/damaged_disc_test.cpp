// Damaged discs, as the program meets them: copies of the demo disc with the archive damaged in one place
// (its header, its tables, the universe's or the stage's load stream), a module of the other build, or no
// disc directory at all. What the game cannot run without stops it with a line that names the file and
// the fault: the fatal stop's exit code 85 for the archive, 3 for the module and the disc.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kArchive = "KV_bin_wii.bf";
constexpr uint32_t kUniverseKeyOffset = 40;
constexpr uint32_t kTableCountOffset = 36;
constexpr uint32_t kStageList = 0x3D000100;  // the demo's world list (--StartMap-)

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return 0;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

void PutU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

// The archive's entries: key to position, and where each entry's position word lies.
struct Entries {
  std::map<uint32_t, uint32_t> pos;
  std::map<uint32_t, uint32_t> at;
};

Entries ReadEntries(const std::string& a) {
  Entries e;
  const uint32_t version = U32(a, 4);
  uint32_t descriptor = version > 42 ? 88 : 44;
  for (uint32_t t = 0, tables = U32(a, kTableCountOffset); t < tables; ++t) {
    const uint32_t count = U32(a, descriptor), entries = U32(a, descriptor + 8),
                   next = U32(a, descriptor + 12);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t key = U32(a, entries + 8 * i + 4);
      if (key == 0xFFFFFFFFu) continue;
      e.pos[key] = U32(a, entries + 8 * i);
      e.at[key] = entries + 8 * i;
    }
    if (next == 0xFFFFFFFFu) break;
    descriptor = next - 24;
  }
  return e;
}

class DamagedDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavelin_damaged_disc_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    archive_ = ReadAll(fs::path(TAVELIN_DEMO_DISC) / kArchive);
    ASSERT_GT(archive_.size(), 1000u);
    entries_ = ReadEntries(archive_);
    ASSERT_FALSE(entries_.pos.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the demo disc (its files copied: the disc follows no links) whose archive and module are the
  // ones given, without the strap pictures, so that the health-and-safety screen does not hold the run.
  fs::path Disc(const std::string& name, const std::string& archive, const std::string& module = "") {
    const fs::path disc = dir_ / name;
    fs::create_directories(disc);
    for (const fs::directory_entry& e : fs::directory_iterator(TAVELIN_DEMO_DISC)) {
      const std::string file = e.path().filename().string();
      if (file == kArchive || file.rfind("strap", 0) == 0 || (!module.empty() && file == "AI2C_g.rel"))
        continue;
      fs::copy(e.path(), disc / file, fs::copy_options::recursive);
    }
    std::ofstream(disc / kArchive, std::ios::binary) << archive;
    if (!module.empty()) fs::copy_file(module, disc / "AI2C_g.rel");
    return disc;
  }

  // Runs the program on a disc; its exit code and its output.
  int Run(const fs::path& disc, std::string* output, const std::string& options = "", int frames = 120) {
    const fs::path log = dir_ / "run.log";
    const std::string command =
        "env -u DISPLAY -u TAVELIN_INPUT TAVELIN_DISC='" + disc.string() + "' TAVELIN_NAND='" +
        (dir_ / "nand").string() + "' TAVELIN_FRAMES=" + std::to_string(frames) +
        " SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' " + options + " >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    *output = ReadAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The archive with the load stream of `key` damaged: its first block's size set past any window.
  std::string WithStreamDamaged(uint32_t key) const {
    std::string a = archive_;
    const auto it = entries_.pos.find(key);
    EXPECT_NE(it, entries_.pos.end()) << std::hex << key;
    if (it != entries_.pos.end()) PutU32(&a, it->second + 4, 0x00FF0000u);
    return a;
  }

  fs::path dir_;
  std::string archive_;
  Entries entries_;
};

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

TEST_F(DamagedDiscTest, AnArchiveDamagedWhereItOpensIsAFatalStopNamingTheFault) {
  const uint32_t universe = U32(archive_, kUniverseKeyOffset);
  ASSERT_NE(entries_.pos.count(universe), 0u);
  std::string badKey = archive_;
  badKey[kUniverseKeyOffset + 3] = '\xFF';
  const uint32_t named = U32(badKey, kUniverseKeyOffset);
  ASSERT_EQ(entries_.pos.count(named), 0u);
  std::string noTables = archive_;
  PutU32(&noTables, kTableCountOffset, 0);
  std::string pastEnd = archive_;
  const uint32_t moved = entries_.at.begin()->first;
  PutU32(&pastEnd, entries_.at.begin()->second, static_cast<uint32_t>(archive_.size()) + 64);
  const struct {
    const char* name;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"key", badKey, "its universe key " + Hex(named) + " names no file in it"},
      {"tables", noTables, "its table count is 0"},
      {"half", archive_.substr(0, archive_.size() / 2), "points past the end of the file"},
      {"entry", pastEnd, "the entry of key " + Hex(moved) + " points past the end of the file"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Run(Disc(c.name, c.bytes), &out), 85) << c.name << "\n" << out;
    const size_t line = out.find("The archive 'KV_bin_wii.bf' is refused: ");
    EXPECT_NE(line, std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find(c.fault, line), std::string::npos) << c.name << "\n" << out;
    EXPECT_EQ(out.find("OLVO EU"), std::string::npos) << c.name << "\n" << out;
  }
}

// The universe's and the stage's load streams damaged: the game stops once it meets them, naming them.
TEST_F(DamagedDiscTest, ADamagedUniverseOrStageIsAFatalStopNamingIt) {
  const uint32_t universe = U32(archive_, kUniverseKeyOffset);
  std::string out;
  EXPECT_EQ(Run(Disc("universe", WithStreamDamaged(universe)), &out), 85) << out;
  EXPECT_NE(out.find("WOR: the universe " + Hex(universe) + " in the archive 'KV_bin_wii.bf' is damaged"),
            std::string::npos)
      << out;
  // The stage's worlds: every world the list loads, as the undamaged run reports them.
  std::string good;
  ASSERT_EQ(Run(Disc("good", archive_), &good, "--StartMap-3D000100", 4), 0) << good;
  uint32_t world = 0;
  for (size_t at = good.find("WOR:   world "); at != std::string::npos && world == 0;
       at = good.find("WOR:   world ", at + 1))
    world = static_cast<uint32_t>(std::strtoul(good.c_str() + at + 13, nullptr, 16));
  ASSERT_NE(world, 0u) << good;
  EXPECT_EQ(Run(Disc("stage", WithStreamDamaged(world)), &out, "--StartMap-3D000100", 4), 85) << out;
  EXPECT_NE(out.find("WOR: the world " + Hex(world) + " of the world list " + Hex(kStageList) +
                     " in the archive 'KV_bin_wii.bf' is damaged"),
            std::string::npos)
      << out;
}

// A damaged sound package is something the game can do without: it goes on, silent, and says which file
// it refused and why before its scripts' sounds are refused.
TEST_F(DamagedDiscTest, ADamagedSoundPackageIsNamedAndTheGameGoesOn) {
  const std::string file = "sound/bin/Wii/Packages/0x3d000200.pk";
  const std::string package = ReadAll(fs::path(TAVELIN_DEMO_DISC) / file);
  ASSERT_GT(package.size(), 1000u);
  std::string otherVersion = package;
  otherVersion[1] = static_cast<char>(otherVersion[1] + 1);
  const struct {
    const char* name;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"sound-cut", package.substr(0, 100), "Couldn't read package header baos."},
      {"sound-version", otherVersion, "Obsolete package file"},
  };
  for (const auto& c : cases) {
    const fs::path disc = Disc(c.name, archive_);
    std::ofstream(disc / file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string out;
    EXPECT_EQ(Run(disc, &out, "", 30), 0) << c.name << "\n" << out;
    const size_t line = out.find("Rulo: " + c.fault);
    EXPECT_NE(line, std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find("(" + file + ")", line), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find("AUDIO: the sound package 0x3d000200 could not be loaded"), std::string::npos)
        << c.name << "\n"
        << out;
  }
}

// A module of the other build (sanitised or not) is refused before it loads, and so is a disc directory
// that is not there; both stop start-up with exit code 3 and a line that names them.
TEST_F(DamagedDiscTest, AModuleOfTheOtherBuildOrNoDiscStopsStartUp) {
  const fs::path module = dir_ / "other.rel";
  const std::string pack =
      "'" TAVELIN_MAKE_REL "' '" TAVELIN_OTHER_BUILD_MODULE "' '" + module.string() + "'";
  ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
  std::string out;
  EXPECT_EQ(Run(Disc("module", archive_, module.string()), &out), 3) << out;
  EXPECT_NE(out.find("LoadModule: /AI2C_g.rel cannot be loaded into this program: it was built with"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
  const fs::path none = dir_ / "no-such-disc";
  EXPECT_EQ(Run(none, &out), 3) << out;
  EXPECT_NE(out.find("The disc directory " + none.string() + " does not exist"), std::string::npos) << out;
  EXPECT_EQ(out.find("AI2C could not be loaded"), std::string::npos) << out;
}

}  // namespace
