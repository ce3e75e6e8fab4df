// A disc tree in a temporary directory, a synchronous scheduler and a clean data-loading state for
// each test of the sound engine's data loading.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tools/sound/soundwriter.h"

namespace sound_data_test {

// Starts the sound engine on a directory made for the running test and takes both down again
// afterwards. SetUp needs its order: the directory must exist before it becomes the disc root, and
// the engine runs before the scheduler is switched to synchronous mode. TearDown releases the data
// singletons while the engine is still up, and removes the directory last. Between the two, a test
// writes files with Put or PutObject and then reads the object registry through the static helpers
// to see what was loaded.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for the tests within one process.
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("snddata_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(root_);
    DVDInit();
    dvd_testing::SetDiscRoot(root_.string());
    SndQuor::StartEngine();
    Rulo::Private::DualScheduler()->SetExecutionMode(SND_ExecutionModeSynchronous);
    InitSndDataImpl();
  }

  void TearDown() override {
    SND_PackageManager::Destroy();
    Rulo::RuloProjectSettings::Destroy();
    CDynamicSingleton<Rulo::RuloRepository>::Destroy();
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
    CDynamicSingleton<Rulo::Private::RuloDualScheduler>::Destroy();
    DesInitSndDataImpl();
    SetRuloPluginDevicePrefix("");
    SND_fn_vSetUseASyncLoadingThread(1);
    RuloExt::Error::SND_fn_vSetDisplayErrorMode(RuloExt::Error::kDisplayNone);
    SndQuor::ShutDownEngine();
    dvd_testing::Reset();
    dvd_testing::SetDiscRoot("");
    // With an error code remove_all reports failure without throwing, so a directory that cannot
    // be removed does not fail the test.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // Writes a file of the disc tree (a path from the disc's root).
  void Put(const std::string& path, const soundtool::Bytes& bytes) {
    // A failed assertion returns from Put only; the calling test runs on.
    ASSERT_TRUE(soundtool::WriteFile((root_ / path).string(), bytes)) << path;
    dvd_testing::SetDiscRoot(root_.string());
  }
  // The directory is joined to the file name as it stands, so it must end with a separator.
  void PutObject(uint32_t id, const soundtool::Bytes& bytes, const std::string& directory = "") {
    Put(directory + soundtool::AtomicFileName(id, false), bytes);
  }

  static Rulo::SND_ObjectManagerBase* Registry() { return Rulo::ObjManager(); }
  static const Rulo::ObjectInfo* Entry(uint32_t id) {
    Rulo::SND_ObjectManagerBase::const_iterator it = Registry()->get(id);
    return it != Registry()->end() ? it.GetObjectInfo() : nullptr;
  }
  // Zero means either an entry with no loads or no entry at all; Entry tells the two apart. Refs
  // works the same way.
  static uint32_t Loads(uint32_t id) {
    const Rulo::ObjectInfo* info = Entry(id);
    return info != nullptr ? info->GetLoadCount() : 0;
  }
  static uint32_t Refs(uint32_t id) {
    const Rulo::ObjectInfo* info = Entry(id);
    return info != nullptr ? info->GetRefCount() : 0;
  }
  static bool InMemory(uint32_t id) {
    const Rulo::ObjectInfo* info = Entry(id);
    return info != nullptr && info->data != nullptr;
  }

  std::filesystem::path root_;
};

}  // namespace sound_data_test
