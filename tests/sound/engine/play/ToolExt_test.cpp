// The tool extension's audio modes and the client buffers: a buffer's path on the master mixer, its
// parameters and position, and ids that no buffer has.
#include "tests/sound/engine/play/play_fixture.h"

#include "sound/engine/play/CPath.h"
#include "sound/engine/play/ToolExt.h"

namespace play_test {
namespace {

TEST_F(PlayTest, AudioModesChooseThePositionFormat) {
  ToolExt* tools = SND_GetToolExt();
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->SetAudioModeTool(0), 0);
  EXPECT_EQ(tools->m_eAudioMode, 1);
  EXPECT_EQ(tools->GetPositionFormatForTool(), SND_ePositionPan);
  EXPECT_EQ(tools->SetAudioModeTool(3), 1);
  EXPECT_EQ(tools->GetPositionFormatForTool(), SND_ePositionAngle);
  EXPECT_EQ(tools->SetAudioModeTool(1), 1);
}

TEST_F(PlayTest, AClientBufferPlaysOnTheMasterMixerUntilDeleted) {
  constexpr uint32_t kSilence = 0x20000400;
  Load(kSilence, SilenceResource(2.0f));
  ClientBufferExt* buffers = SND_GetClientBufferExt();
  ASSERT_NE(buffers, nullptr);
  EXPECT_EQ(SND_fn_fGetPosBufferSnd(7), -1.0f);
  SND_fn_vDeleteBufferSnd(7);  // nothing to delete
  OneShotPath* path = nullptr;
  _SND_tdstToolFormat format = {1, 1, 2, 32000};
  _SoundParam param = Param();
  const RULOFXCHAININFO chain;
  ASSERT_EQ(Create_OneShotPath(&path, _SND_tdstToolSourceFormat{}, &format, SndResourceHandle(Ref(kSilence).m_index),
                               &param, &chain),
            0);
  ASSERT_TRUE(buffers->InsertBuffer(7, path));
  EXPECT_FALSE(buffers->InsertBuffer(7, path));  // the id is taken
  EXPECT_EQ(mixer_->m_ulNbChildren, 1u);
  Pull(3200);
  EXPECT_NEAR(SND_fn_fGetPosBufferSnd(7), 0.1f, 0.01f);
  SND_fn_vSetParamBufferSnd(7, Param(0x10000, -0x60000));
  SND_fn_vDeleteBufferSnd(7);
  EXPECT_EQ(buffers->GetNbBuffers(), 0u);
  EXPECT_EQ(mixer_->m_ulNbChildren, 0u);
  EXPECT_EQ(SND_fn_fGetPosBufferSnd(7), -1.0f);
}

}  // namespace
}  // namespace play_test
