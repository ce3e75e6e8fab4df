// Shared set-up of the graphics kit's tests: the framework (allocations come from the memory banks), an
// archive manager with the shared temporary buffer, archives served from memory, and a fresh texture
// list for each test.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/kit/MATSprite_testing.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os.h"
#include "tools/bigwriter.h"

namespace kit_test {

class OsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { OSInit(); }
};
inline ::testing::Environment* const g_osEnvironment = ::testing::AddGlobalTestEnvironment(new OsEnvironment);

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine's memory set-up, so that the second bank's allocator serves the texture buffers.
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
    Quor::StartEngine();
    global_.assign(1 << 20, '\0');
    BIG_gp_GlobalBuffer = global_.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global_.size());
    BIG_InitBuffers();
    manager_ = std::make_unique<BFManager>();
    BIG_InitModule();
    LOA_gb_SpeedMode = 1;
    LOA_SetIsSwapperActive(1);
    LOA_ClearReadError();
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    LOA_OverrideKeyChecks(false);
    TEX_List_Init();
  }
  void TearDown() override {
    TEX_Anim_Close();
    mat_testing::FreeAllSpriteGenerators();
    TEX_List_Free();
    if (BIG_gi_ReadMode == 2) manager_->EndSpeedMode();
    BIG_CloseModule();
    manager_.reset();
    for (const std::string& name : names_) BIGfile_MountMemoryFileForTesting(name.c_str(), nullptr, 0);
    BIG_gp_GlobalBuffer = nullptr;
    BIG_gi_GlobalBufferSize = 0;
    BIG_gi_ReadMode = 0;
    _MEM_Free(BIG_BinBuffer);
    BIG_BinBuffer = nullptr;
    images_.clear();
    std::vector<char>().swap(global_);
    std::vector<std::string>().swap(names_);
    Quor::ShutDownEngine();
  }
  // An archive of the files, opened as the default archive (in place of any opened before).
  BFArchive* OpenFiles(const std::map<uint32_t, std::string>& files) {
    manager_->Shutdown();
    tools::BigWriter w(42);
    for (const auto& [key, data] : files) w.AddFile(key, data);
    return Open(w.Build());
  }
  // An archive whose root key holds a load stream of the files in the given order; speed mode begins.
  BFArchive* OpenStream(uint32_t root, const std::vector<std::pair<uint32_t, std::string>>& files) {
    tools::LoadStreamWriter s;
    for (const auto& [key, data] : files) s.AddFile(key, data);
    manager_->Shutdown();
    tools::BigWriter w(43);
    w.AddLoadStream(root, s.Build());
    BFArchive* a = Open(w.Build());
    manager_->BeginSpeedMode(root);
    return a;
  }
  BFArchive* Open(std::string bytes) {
    const std::string name = "kit" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ".bf";
    images_.push_back(std::move(bytes));
    names_.push_back(name);
    BIGfile_MountMemoryFileForTesting(name.c_str(), images_.back().data(), images_.back().size());
    return manager_->OpenArchive(name.c_str(), 1);
  }

  std::vector<char> global_;
  std::unique_ptr<BFManager> manager_;
  std::list<std::string> images_;
  std::vector<std::string> names_;
  int counter_ = 0;
};

}  // namespace kit_test
