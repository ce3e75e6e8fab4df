// The engine's shut-down with a background package load still queued: the loading thread is drained
// before the API lock is taken, so the shut-down ends and every request hears its result.
#include <atomic>

#include "sound/engine/api/sound3d.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

TEST_F(DataTest, TheEngineShutsDownWithABackgroundLoadQueued) {
  CDynamicSingleton<Rulo::Private::RuloDualScheduler>::Destroy();
  _SND_tdstInitStruct init{0, 0, 1};
  ASSERT_EQ(SND_fn_eInitSound(&init), 1);
  soundtool::PackageDesc desc;
  for (uint32_t id = 0; id < 50; ++id) desc.objects.emplace_back(0x100 + id, soundtool::SoundDataObject(soundtool::Bytes(4096, 1)));
  Put("late.pk", soundtool::PackageFile(desc));
  Put("late.lpk", soundtool::PackageFile({}));
  static std::atomic<int> heard;
  heard = 0;
  for (int i = 0; i < 3; ++i) SND_LoadPackageASync("late", [](void*, _SND_PackageLoadResult) { ++heard; });
  SND_fn_vDesInitSound();
  EXPECT_EQ(heard.load(), 3);
}

}  // namespace
}  // namespace sound_data_test
