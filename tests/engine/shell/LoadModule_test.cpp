/*
 * Packs a compiled shared object into a module file, puts it on a test disc and checks how the
 * shell loads, links and unloads it. A test writes bytes with Put, then calls Load, which runs
 * LoadModule inside a report capture, and compares the image pointer, the report text and the AI2C
 * entry points. Those entry points are program-wide pointers which the module's prolog fills and
 * its epilog clears, so they show from outside whether module code has run. Damaged modules are
 * made by overwriting single words or bytes of a good one.
 */
#include "engine/shell/LoadModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/script/AI2C.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_report_testing.h"
#include "shell_environment.h"
#include "tests/platform/dvd/test_disc.h"
#include "tools/bigwriter.h"
#include "tools/relpacker.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites four bytes in place, highest first, the order of the module's header words: 76 is
// written as 00 00 00 4C. The string does not grow, so at + 3 must already lie inside it.
void PutU32BE(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Needed on both sides of a test: a pointer left over from an earlier module would hide a prolog
// that did not run.
void ClearEntryPoints() {
  AI2C::pfn_IsLoaded = nullptr;
  AI2C::pfn_GetFCTPointerFromKey = nullptr;
  AI2C::pfn_Initialize = nullptr;
  AI2C::pfn_GetVFuncDispForModel = nullptr;
  AI2C::pfn_Shutdown = nullptr;
}

// The tests share one module path, so a later Put replaces what the next Load reads.
class LoadModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = disc_test::TestFolder("tavelin_loadmodule_");
    std::filesystem::create_directories(dir_);
    dvd_testing::SetDiscRoot(dir_.string());
    ClearEntryPoints();
  }
  void TearDown() override {
    // Outstanding reads have to end before the disc root and the folder they read from go away.
    dvd_testing::WaitIdle();
    dvd_testing::Reset();
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(dir_);
    ClearEntryPoints();
  }
  // The assertion returns from Put only: after a failed write the test is marked failed, but its
  // body goes on.
  void Put(const std::string& bytes) {
    ASSERT_TRUE(tools::WriteWholeFile((dir_ / "AI2C_g.rel").string(), bytes));
  }
  // Returns the report and hands the image out through the pointer. Tests of failures preset that
  // pointer to 1, so a null afterwards can only be LoadModule's result.
  std::string Load(void** image) {
    OSHostBeginReportCapture();
    *image = LoadModule("/AI2C_g.rel");
    return OSHostEndReportCapture();
  }

  // Built before SetUp and, as the first member declared here, destroyed after the other two, once
  // TearDown has run.
  shell_test::FrameworkScope framework_;
  std::filesystem::path dir_;
  const std::string so_ = ReadFile(TAVELIN_TEST_MODULE);
};

TEST_F(LoadModuleTest, AMissingModuleYieldsNullWithoutAMessageOfItsOwn) {
  void* image = reinterpret_cast<void*>(1);
  EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\n");
  EXPECT_EQ(image, nullptr);
}

TEST_F(LoadModuleTest, EachVersionLinksReportsItsHeaderAndRunsTheProlog) {
  struct Case {
    uint32_t version;
    const char* tail;  // the report after the unresolved-handler line
  };
  // Version 2 adds the alignments to the report (bssAlign 64 is 40h) and version 3 the fix size.
  // Only the last tail has a format field, which takes the file size; for the others snprintf
  // ignores the extra argument.
  const Case cases[] = {
      {1, "\n"},
      {2, "align             00000020h\nbssAlign          00000040h\n\n"},
      {3, "align             00000020h\nbssAlign          00000040h\nfixSize           %08xh\n\n"},
  };
  // ReadFile gives an empty string for a file it cannot open, so this stops the test before an
  // empty module is packed.
  ASSERT_GT(so_.size(), 64u);
  for (const Case& c : cases) {
    tools::ModuleOptions o;
    o.version = c.version;
    o.id = 9;
    o.bssSize = 100;
    o.bssAlign = 64;
    const std::string module = tools::PackModule(so_, o);
    Put(module);
    void* image = nullptr;
    const std::string out = Load(&image);
    ASSERT_NE(image, nullptr) << c.version;
    // The section table follows the header and holds two entries of 8 bytes, hence the 16 before
    // the module's name. For version 3 the name is at 76 + 16 = 92; its 6 characters put the
    // prolog's name at 98, and the epilog's and the unresolved handler's follow 8 bytes apart, at
    // 106 and 114. The relocation and import tables are empty, so both offsets equal the file
    // size.
    const uint32_t header = c.version == 1 ? 64 : c.version == 2 ? 72 : 76;
    const uint32_t name = header + 16;
    const uint32_t end = static_cast<uint32_t>(module.size());
    char tail[256];
    std::snprintf(tail, sizeof(tail), c.tail, end);
    char expected[1024];
    std::snprintf(
        expected, sizeof(expected),
        "Load module /AI2C_g.rel\nid                9\nnumSections       2\nsectionInfoOffset %08xh\n"
        "nameOffset        %08xh [AI2C_g]\nnameSize          6\nversion           %u\n\n"
        "bssSize           100\nrelOffset         %08xh\nimpOffset         %08xh\n"
        "impSize           00000000h\nprolog            %08xh\nepilog            %08xh\n"
        "unresolved        %08xh\n%s",
        header, name, c.version, end, end, name + 6, name + 14, name + 22, tail);
    EXPECT_EQ(out, expected);
    // The prolog filled the entry points; the module answers by archive key.
    ASSERT_NE(AI2C::pfn_GetFCTPointerFromKey, nullptr);
    EXPECT_EQ(AI2C::pfn_IsLoaded(), 1);
    auto native = reinterpret_cast<AI2C::tdpfn_Native>(AI2C::pfn_GetFCTPointerFromKey(0x1234));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native(), 7);
    EXPECT_EQ(AI2C::pfn_GetFCTPointerFromKey(0x1235), nullptr);
    OSHostBeginReportCapture();
    // Captured only to keep the unload message out of the test output; the text is not compared.
    UnloadModule(image);
    OSHostEndReportCapture();
    EXPECT_EQ(AI2C::pfn_IsLoaded, nullptr) << "the epilog ran";
  }
}

TEST_F(LoadModuleTest, DamagedForeignOrIncompleteModulesFailToLink) {
  const std::string good = tools::PackModule(so_, tools::ModuleOptions{});
  std::string foreign = good;
  // The shared object is the last part of the module, so the difference of the sizes is where it
  // starts. The machine field of an ELF header is the two bytes at 18 and 19.
  foreign[good.size() - so_.size() + 18] = 20;  // the shared object's machine: another processor's
  foreign[good.size() - so_.size() + 19] = 0;
  std::string noSection = good;
  // The header takes 76 bytes and the first section entry 8; the second entry's size word comes
  // after its 4-byte offset, at 76 + 8 + 4 = 88.
  PutU32BE(noSection, 76 + 12, 0);  // the code section's size
  std::string pastEnd = good;
  // The shared object ends the file, so a size one byte larger already reaches past it.
  PutU32BE(pastEnd, 76 + 12, static_cast<uint32_t>(so_.size() + 1));
  std::string tableOutside = good;
  // Only 4 bytes remain from here to the end, while the table needs 16.
  PutU32BE(tableOutside, tools::kModuleSectionInfo, static_cast<uint32_t>(good.size() - 4));
  std::string version0 = good;
  PutU32BE(version0, tools::kModuleVersion, 0);
  std::string version4 = good;
  PutU32BE(version4, tools::kModuleVersion, 4);
  std::string prologOutside = good;
  PutU32BE(prologOutside, tools::kModuleProlog, static_cast<uint32_t>(good.size()));
  std::string hugeBss = good;
  PutU32BE(hugeBss, tools::kModuleBssSize, 0xFFFFFF00u);
  tools::ModuleOptions missingProlog;
  missingProlog.prolog = "_no_such_prolog";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short garbage", std::string(64, '\x01')},
      {"garbage one byte longer", std::string(65, '\x01')},
      {"a shared object for another machine", foreign},
      {"no code section", noSection},
      {"a code section past the end", pastEnd},
      {"a section table past the end", tableOutside},
      {"version 0", version0},
      {"version 4", version4},
      {"a prolog name outside the file", prologOutside},
      {"an uninitialised area that cannot be had", hugeBss},
      {"a prolog the code lacks", tools::PackModule(so_, missingProlog)},
      {"an import the program lacks", tools::PackModule(ReadFile(TAVELIN_TEST_MODULE_UNRESOLVED), {})},
      {"a truncated module", good.substr(0, good.size() / 2)},
  };
  // Whatever the damage, the outcome must be the same: one linking message, a null image and no
  // entry point filled. The two garbage files are exactly as long as a version 1 header and one
  // byte longer.
  for (const auto& c : cases) {
    Put(c.bytes);
    void* image = reinterpret_cast<void*>(1);
    EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\nLoadModule: problem linking Reloc module...\n")
        << c.what;
    EXPECT_EQ(image, nullptr) << c.what;
    EXPECT_EQ(AI2C::pfn_Initialize, nullptr) << c.what;
  }
}

// A module of the other build (sanitised where this program is not, or the other way round) is refused
// before the dynamic loader sees it, with the reason; the linker refuses it too.
TEST_F(LoadModuleTest, AModuleOfTheOtherBuildIsRefusedBeforeLoading) {
  std::string other = tools::PackModule(ReadFile(TAVELIN_TEST_MODULE_OTHER_BUILD), {});
  const char* why = nullptr;
  EXPECT_FALSE(OSHostModuleFitsProgram(other.data(), static_cast<uint32_t>(other.size()), &why));
  const std::string good = tools::PackModule(so_, {});
  EXPECT_TRUE(OSHostModuleFitsProgram(good.data(), static_cast<uint32_t>(good.size()), nullptr));
  Put(other);
  void* image = reinterpret_cast<void*>(1);
  const std::string out = Load(&image);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(AI2C::pfn_Initialize, nullptr);
  // The address sanitizer's start-up function is found only in a sanitised program, so the
  // expected reason is chosen at run time and the test holds in both builds.
  const bool sanitised = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  EXPECT_EQ(
      out,
      std::string("Load module /AI2C_g.rel\nLoadModule: /AI2C_g.rel cannot be loaded into this program: ") +
          (sanitised ? "it was built without the address sanitizer, and this program with it\n"
                     : "it was built with the address sanitizer, and this program without it\n"));
  // Called directly, so this refusal does not depend on the check that LoadModule makes first.
  EXPECT_FALSE(OSLinkFixed(other.data(), nullptr, static_cast<uint32_t>(other.size())));
}

// The file exists and its read is made to fail, so the report stops after the first line: the
// linking message belongs to modules that were read.
TEST_F(LoadModuleTest, AFailedReadYieldsNull) {
  Put(std::string(96, '\x02'));
  dvd_testing::FailReadsOfFile("/AI2C_g.rel", -1);
  void* image = reinterpret_cast<void*>(1);
  EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\n");
  EXPECT_EQ(image, nullptr);
}

TEST_F(LoadModuleTest, LoadAI2CSaysWhetherTheGameCanRun) {
  OSHostBeginReportCapture();
  EXPECT_FALSE(LoadAI2C());
  // The message says where the module was looked for.
  const std::string disc = DVDHostRootDirectory();
  EXPECT_EQ(OSHostEndReportCapture(), "Load module /AI2C_g.rel\nAI2C could not be loaded from the disc in " + disc +
                                          ": the game cannot run without its compiled scripts\n");
  Put(tools::PackModule(so_, {}));
  OSHostBeginReportCapture();
  EXPECT_TRUE(LoadAI2C());
  // A second load, as the next start/stop cycle makes, first unloads the copy of the previous one.
  EXPECT_TRUE(LoadAI2C());
  const std::string out = OSHostEndReportCapture();
  EXPECT_NE(out.find("AI2C was loaded correctly\n"), std::string::npos);
  // UnloadAI2C has not been called yet, so this line can only come from the second LoadAI2C.
  EXPECT_NE(out.find("Unload module 0x"), std::string::npos);
  EXPECT_NE(AI2C::pfn_Initialize, nullptr);
  OSHostBeginReportCapture();
  UnloadAI2C();
  // A repeated unload is allowed and leaves the entry points null.
  UnloadAI2C();
  EXPECT_EQ(OSHostEndReportCapture().rfind("Unload module 0x", 0), 0u);
  EXPECT_EQ(AI2C::pfn_Initialize, nullptr);
}

}  // namespace
