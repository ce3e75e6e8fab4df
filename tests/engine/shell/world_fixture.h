// Shared set-up of the world and object tests: the framework, an archive manager with the loader, the
// shared buffers, a display device whose frame counter the tests advance, and archives served from memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATH.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORuniverse.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "shell_environment.h"
#include "tests/engine/base/archive_module.h"
#include "tools/bigwriter.h"
#include "tools/worldwriter.h"

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    // No display device of an earlier test is left in the main handles.
    MAI_gst_MainHandles.pst_World = nullptr;
    MAI_gst_MainHandles.pst_DisplayData = nullptr;
    manager_ = archives_.Start(1 << 18);
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    LOA_gb_SpeedMode = 0;
    LOA_OverrideCurrentKey(0xFFFFFFFFu);
    LOA_OverrideKeyChecks(false);
    display_ = std::make_unique<GDInterface>();
    GDInterface::pst_Instance = display_.get();
    OBJ_g_StartDelayIndex = OBJ_g_CurrentDelayIndex = 0;
    OBJ_gb_DelayedVisualFreeActive = true;
  }
  void TearDown() override {
    DestroyWorlds();
    WOR_Universe_Close(0);
    OBJ_GameObject_DoDelayedVisualFree(true);
    if (WOR_gst_Universe.st_Worlds.base != nullptr) TAB_PFtable_Close(&WOR_gst_Universe.st_Worlds);
    WOR_gst_Universe.st_Worlds = {};
    WOR_gpst_CurrentWorld = nullptr;
    GDInterface::pst_Instance = nullptr;
    display_.reset();
    archives_.Stop();
    manager_ = nullptr;
    LOA_gb_SpeedMode = 0;
  }
  // Serves the archive and opens it.
  void Open(std::string image) {
    archives_.Mount("world.bf", std::move(image));
    ASSERT_NE(manager_->OpenArchive("world.bf", 1), nullptr);
  }
  void Open(const tools::Level& level, tools::DataForm form) {
    Open(level.Build(form));
    LOA_gb_SpeedMode = form == tools::DataForm::kBinary ? 1 : 0;
  }
  // The world of that key loaded from the open archive (in speed mode where the data is binary), kept to
  // be destroyed; null when it fails to load.
  WOR_tdst_World_* LoadWorld(uint32_t key) {
    manager_->BeginSpeedMode(key);
    WOR_tdst_World_* world = WOR_pst_LoadWorld(key);
    manager_->EndSpeedMode();
    if (world != nullptr) worlds_.push_back(world);
    return world;
  }
  // A world with engine tables, as the super world has, made current.
  WOR_tdst_World_* NewWorld(bool tables = true) {
    WOR_tdst_World_* w = WOR_pst_World_Create();
    WOR_World_Init(w, 16, tables);
    worlds_.push_back(w);
    WOR_gpst_CurrentWorld = w;
    return w;
  }
  void DestroyWorlds() {
    for (WOR_tdst_World_* w : worlds_) WOR_World_Destroy(w);
    worlds_.clear();
  }

  shell_test::FrameworkScope framework_;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
  std::unique_ptr<GDInterface> display_;
  std::vector<WOR_tdst_World_*> worlds_;
};
