// Stream sources over a disc file: the bytes arrive in order through the not-ready answers, the
// reading stream turns to draining at its last read, and the project's stream count refuses one more
// reading stream until another has finished reading.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/os.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/CSource.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace {

using soundtool::Bytes;

class StreamTest : public sound_data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    soundtool::ProjectDesc desc;
    desc.maxStreams = 2;
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject(desc));
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project_));
    ASSERT_TRUE(SND_fn_bInitSourceModule());
  }
  void TearDown() override {
    SND_fn_vDesInitSourceModule();
    SND_fn_bDesInitDataLoadSnd();
    project_ = SNDObjectHandle();
    Rulo::Private::SetDataLoadHooks(Rulo::Private::DataLoadHooks());
    DataTest::TearDown();
  }
  // A streamed sound data file of `size` counting bytes; the source format that reads it.
  _SND_tdstToolSourceFormat Streamed(uint32_t id, uint32_t size) {
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    Put(soundtool::AtomicFileName(id, true), soundtool::SoundDataObject(bytes));
    // Counted, as a resource holds it, so that the entry of the unloaded object stays.
    return {1, 0, 0, 0, Rulo::Private::SND_GetReferenceIndex(id, true), 40, 0, size, 0};
  }
  // Pulls until a code other than not-ready (bounded); the bytes join `all`.
  static int32_t Pull(CSource* source, uint32_t size, std::vector<uint8_t>& all) {
    std::vector<uint8_t> buffer(size);
    for (int tries = 0; tries < 20000; ++tries) {
      _SND_tdstToolBufferByte request = {size, buffer.data()};
      uint32_t got = 0;
      const int32_t code = source->GetDataByte(&request, &got, nullptr, 1);
      all.insert(all.end(), buffer.begin(), buffer.begin() + got);
      if (code != SND_TOOL_NOT_READY) return code;
      // The disc completes its reads while this thread sleeps.
      OSSleepMilliseconds(1);
    }
    return SND_TOOL_NOT_READY;
  }
  SNDObjectHandle project_;
};

TEST_F(StreamTest, BytesArriveInOrderAndTheStreamDrainsAtItsLastRead) {
  const _SND_tdstToolSourceFormat format = Streamed(0x50000001, 3000);
  CSource* source = nullptr;
  ASSERT_EQ(CSource::Create_Source(&source, format, 0), 0);
  EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 1u);
  std::vector<uint8_t> all;
  int32_t code = SND_TOOL_OK;
  bool drained = false;
  while (code == SND_TOOL_OK || code == SND_TOOL_END_NEAR) {
    code = Pull(source, 500, all);
    if (code == SND_TOOL_END_NEAR) {
      drained = true;
      // Reading from the disc is over: the source left the count.
      EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 0u);
    }
  }
  EXPECT_TRUE(drained);
  EXPECT_EQ(code, SND_TOOL_END);
  ASSERT_EQ(all.size(), 3000u);
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(all[i], static_cast<uint8_t>(i * 7)) << i;
  CSource::Destroy_Source(&source);
}

TEST_F(StreamTest, TheStreamCountRefusesOneMoreUntilAStreamFinishesReading) {
  const _SND_tdstToolSourceFormat format = Streamed(0x50000002, 1000);
  CSource* first = nullptr;
  CSource* second = nullptr;
  CSource* third = nullptr;
  ASSERT_EQ(CSource::Create_Source(&first, format, 0), 0);
  ASSERT_EQ(CSource::Create_Source(&second, format, 0), 0);
  EXPECT_EQ(CSource::Create_Source(&third, format, 0), -1);
  EXPECT_EQ(third, nullptr);
  // The first reads to its end: its stream drains and another may open.
  std::vector<uint8_t> all;
  while (Pull(first, 400, all) == SND_TOOL_OK) {
  }
  EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 1u);
  EXPECT_EQ(CSource::Create_Source(&third, format, 0), 0);
  CSource::Destroy_Source(&first);
  CSource::Destroy_Source(&second);
  CSource::Destroy_Source(&third);
  EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 0u);
}

TEST_F(StreamTest, AMissingFileMakesNoStream) {
  CSource* source = nullptr;
  const _SND_tdstToolSourceFormat format = {1, 0, 0, 0, Rulo::Private::SND_GetReferenceIndex(0x50000009, true), 40,
                                            0, 100, 0};
  EXPECT_EQ(CSource::Create_Source(&source, format, 0), -1);
  EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 0u);
}

}  // namespace
