// Shared set-up of the archive tests: an archive manager, the shared temporary buffer, the stream buffer
// and the loader module, with archives served from memory under their names.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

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
    global_.assign(1 << 20, '\0');
    BIG_gp_GlobalBuffer = global_.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global_.size());
    BIG_InitBuffers();
    manager_ = std::make_unique<BFManager>();
    BIG_InitModule();
    BIG_SetBranchPlatform(7);
    LOA_gb_SpeedMode = 1;
    LOA_SetIsSwapperActive(1);
    LOA_ClearReadError();
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    LOA_OverrideKeyChecks(false);
  }
  void TearDown() override {
    BIG_CloseModule();
    manager_.reset();
    for (const std::string& name : names_) BIGfile_MountMemoryFileForTesting(name.c_str(), nullptr, 0);
    BIG_gp_GlobalBuffer = nullptr;
    BIG_gi_GlobalBufferSize = 0;
    BIG_gi_ReadMode = 0;
    // The stream buffer lives to the end of the program; here its allocator stops with the framework.
    _MEM_Free(BIG_BinBuffer);
    BIG_BinBuffer = nullptr;
    // Everything the test allocated goes back before the framework stops, so the banks do not fill up
    // over the suite.
    images_.clear();
    std::vector<char>().swap(global_);
    std::vector<std::string>().swap(names_);
    framework_.reset();
  }
  // Serves the bytes under the name for the rest of the test.
  void Mount(const std::string& name, std::string bytes) {
    images_.push_back(std::move(bytes));
    names_.push_back(name);
    BIGfile_MountMemoryFileForTesting(name.c_str(), images_.back().data(), images_.back().size());
  }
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
  std::vector<char> global_;
  std::unique_ptr<BFManager> manager_;
  std::list<std::string> images_;
  std::vector<std::string> names_;
};
