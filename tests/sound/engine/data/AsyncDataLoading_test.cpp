// Data loading in the asynchronous execution mode: loads, handles and packages run as commands on the
// command thread, and the public queries wait for them.
#include "sound/engine/RuloPool.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

// Runs the data layer with its commands on a separate thread. Set-up replaces the scheduler,
// creates the pools, and sets the mode before starting it; teardown stops the loading thread
// first, since that thread queues commands itself, and destroys the pools last. A test must
// synchronise before it checks the effect of a queued release.
class AsyncDataTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    CDynamicSingleton<Rulo::Private::RuloDualScheduler>::Destroy();
    Rulo::Private::StaticPoolCollector::Instance().CreateAllStaticPools();
    ASSERT_TRUE(Rulo::Private::DualScheduler()->SetExecutionMode(SND_ExecutionModeAsynchronous));
    ASSERT_EQ(Rulo::Private::DualScheduler()->Start(), 1);
  }
  void TearDown() override {
    SND_fn_vStopPackageLoadingThread();
    Rulo::Private::DualScheduler()->ShutDown();
    SND_PackageManager::Destroy();
    CDynamicSingleton<Rulo::Private::RuloDualScheduler>::Destroy();
    Rulo::Private::StaticPoolCollector::Instance().DestroyAllStaticPools();
    DataTest::TearDown();
  }
};

TEST_F(AsyncDataTest, LoadsHandlesAndPackagesRunOnTheCommandThread) {
  PutObject(0x30, soundtool::SoundDataObject(soundtool::Bytes(16, 1)));
  {
    const SNDObjectHandle handle = SND_LoadAtomicObject(0x30, nullptr, 0, 0);
    EXPECT_TRUE(SND_IsLoadedAtomicObject(0x30, false, false));
    EXPECT_EQ(Refs(0x30), 1u);
  }
  // The handle's destructor only queued its release, so the count is sure to be 0 once the queue
  // has run.
  Rulo::Private::DualScheduler()->Synchronize();
  EXPECT_EQ(Refs(0x30), 0u);
  EXPECT_TRUE(InMemory(0x30));

  soundtool::PackageDesc desc;
  desc.objects.emplace_back(0x31, soundtool::SoundDataObject(soundtool::Bytes(16, 2)));
  Put("p.pk", soundtool::PackageFile(desc));
  Put("p.lpk", soundtool::PackageFile({}));
  void* handle = SND_LoadPackage("p");
  EXPECT_NE(handle, kNoPackage);
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x31, false, false));
  // The loading thread reaches the registry through the public functions, queued like the game's.
  static std::atomic<int> result;
  // Static, because the callback is a lambda without captures and cannot reach a local; hence also
  // the reset here.
  result = -1;
  Put("q.pk", soundtool::PackageFile({}));
  Put("q.lpk", soundtool::PackageFile(desc));
  SND_LoadPackageASync("q", [](void*, _SND_PackageLoadResult r) { result = r; });
  // The wait is bounded, so a callback that never comes fails the next check instead of hanging.
  for (int i = 0; i < 5000 && result.load() < 0; ++i) SndQuor::System::Sleep(1);
  EXPECT_EQ(result.load(), SND_PackageLoaded);
  // Package p and the localised part of q both carry 0x31, one load each.
  EXPECT_EQ(Loads(0x31), 2u);
  EXPECT_EQ(SND_UnloadPackage(handle), 1);
  Rulo::Private::DualScheduler()->Synchronize();
  EXPECT_EQ(Loads(0x31), 1u);
}

}  // namespace
}  // namespace sound_data_test
