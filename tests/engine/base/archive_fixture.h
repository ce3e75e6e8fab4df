// Shared set-up of the archive tests: an archive manager, the shared temporary buffer, the stream buffer
// and the loader module, with archives served from memory under their names.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "archive_module.h"
#include "base_environment.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "tools/bigwriter.h"

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (with_framework_) framework_ = std::make_unique<base_test::FrameworkScope>();
    manager_ = archives_.Start(1 << 20);
    BIG_SetBranchPlatform(7);
    LOA_gb_SpeedMode = 1;
    LOA_ClearReadError();
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    LOA_OverrideKeyChecks(false);
  }
  void TearDown() override {
    // Everything the test allocated goes back before the framework stops, so the banks do not fill up
    // over the suite.
    archives_.Stop();
    manager_ = nullptr;
    framework_.reset();
  }
  // Serves the bytes under the name for the rest of the test.
  void Mount(const std::string& name, std::string bytes) { archives_.Mount(name, std::move(bytes)); }
  BFArchive* Open(const std::string& name, std::string bytes) {
    Mount(name, std::move(bytes));
    return manager_->OpenArchive(name.c_str(), 1);
  }
  static std::string Read(BFArchive* a, uint32_t key, bool branch = true, bool strip = false) {
    uint32_t len = 0xDEAD;
    char* p = a->ReadFileTmp(key, &len, branch, strip);
    if (p == nullptr) return "<null>";
    return std::string(p, len);
  }

  // The framework runs for each test, so that allocations come from the memory banks as in the program;
  // suites whose fixtures outgrow the first bank run on the host C library instead.
  bool with_framework_ = true;
  std::unique_ptr<base_test::FrameworkScope> framework_;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
};
