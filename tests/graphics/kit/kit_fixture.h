// Shared set-up of the graphics kit's tests: the framework (allocations come from the memory banks), an
// archive manager with the shared temporary buffer, archives served from memory, and a fresh texture
// list for each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/kit/MATSprite_testing.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os.h"
#include "tests/engine/base/archive_module.h"
#include "tests/platform/os/os_environment.h"
#include "tools/bigwriter.h"

namespace kit_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine's memory set-up, so that the second bank's allocator serves the texture buffers.
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
    Quor::StartEngine();
    manager_ = archives_.Start(1 << 20);
    LOA_gb_SpeedMode = 1;
    LOA_ClearReadError();
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    LOA_OverrideKeyChecks(false);
    TEX_List_Init();
  }
  void TearDown() override {
    TEX_Anim_Close();
    mat_testing::FreeAllSpriteGenerators();
    STR_FontClose();
    TEX_List_Free();
    if (BIG_gi_ReadMode == 2) manager_->EndSpeedMode();
    archives_.Stop();
    manager_ = nullptr;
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
    archives_.Mount(name, std::move(bytes));
    return manager_->OpenArchive(name.c_str(), 1);
  }

  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
  int counter_ = 0;
};

}  // namespace kit_test
