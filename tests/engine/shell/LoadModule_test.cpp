#include "engine/shell/LoadModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/script/AI2C.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os_report_testing.h"
#include "shell_environment.h"
#include "tools/bigwriter.h"

namespace {

class LoadModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavelin_loadmodule_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    dvd_testing::SetDiscRoot(dir_.string());
  }
  void TearDown() override {
    dvd_testing::WaitIdle();
    dvd_testing::Reset();
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(dir_);
  }
  std::string Load(void** image) {
    OSHostBeginReportCapture();
    *image = LoadModule("/AI2C_g.rel");
    return OSHostEndReportCapture();
  }

  shell_test::FrameworkScope framework_;
  std::filesystem::path dir_;
};

TEST_F(LoadModuleTest, AMissingModuleYieldsNullWithoutAMessageOfItsOwn) {
  void* image = reinterpret_cast<void*>(1);
  EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\n");
  EXPECT_EQ(image, nullptr);
}

TEST_F(LoadModuleTest, AModuleThatIsReadButCannotBeLinkedIsReported) {
  for (size_t size : {size_t{64}, size_t{65}}) {
    ASSERT_TRUE(tools::WriteWholeFile((dir_ / "AI2C_g.rel").string(), std::string(size, '\x01')));
    void* image = reinterpret_cast<void*>(1);
    EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\nLoadModule: problem linking Reloc module...\n") << size;
    EXPECT_EQ(image, nullptr);
  }
  EXPECT_EQ(AI2C::pfn_Initialize, nullptr);
  EXPECT_EQ(AI2C::pfn_Shutdown, nullptr);
}

TEST_F(LoadModuleTest, AFailedReadYieldsNull) {
  ASSERT_TRUE(tools::WriteWholeFile((dir_ / "AI2C_g.rel").string(), std::string(96, '\x02')));
  dvd_testing::FailReadsOfFile("/AI2C_g.rel", -1);
  void* image = reinterpret_cast<void*>(1);
  EXPECT_EQ(Load(&image), "Load module /AI2C_g.rel\n");
  EXPECT_EQ(image, nullptr);
}

TEST_F(LoadModuleTest, LoadAI2CReportsThatTheGameRunsWithoutCompiledScripts) {
  OSHostBeginReportCapture();
  LoadAI2C();
  EXPECT_EQ(OSHostEndReportCapture(),
            "Load module /AI2C_g.rel\nAI2C was not loaded: the game runs without compiled scripts\n");
}

}  // namespace
