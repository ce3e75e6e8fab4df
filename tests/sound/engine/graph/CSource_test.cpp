// Sources over sound data in the registry: the memory source's codes, end warning and seeks, the
// choice of source by format, the stream limit, and the track buffer's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/CSource.h"
#include "tests/sound/engine/sound_os_environment.h"
#include "tools/sound/soundwriter.h"

namespace {

class SourceTest : public sound_test::StartedFramework {
 protected:
  void TearDown() override {
    Rulo::SND_ObjectManagerBase::ReleaseInstance();
    StartedFramework::TearDown();
  }
  // A sound data object of `size` bytes counting up; its reference index.
  static uint32_t Data(uint32_t id, uint32_t size) {
    soundtool::Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
    const soundtool::Bytes object = soundtool::SoundDataObject(bytes);
    EXPECT_TRUE(Rulo::ObjManager()->LoadObject(id, object.data(), static_cast<uint32_t>(object.size())));
    return Rulo::Private::SND_GetReferenceIndex(id, false);
  }
  static int32_t Read(CSource* source, uint32_t size, uint32_t& got, std::vector<uint8_t>* out = nullptr) {
    std::vector<uint8_t> buffer(size);
    _SND_tdstToolBufferByte request = {size, buffer.data()};
    const int32_t code = source->GetDataByte(&request, &got, nullptr, 1);
    if (out != nullptr) out->insert(out->end(), buffer.begin(), buffer.begin() + got);
    return code;
  }
};

TEST_F(SourceTest, AMemorySourceAnswersItsCodesInOrder) {
  struct Case {
    uint32_t byteRate;
    std::vector<std::pair<int32_t, uint32_t>> answers;  // code, bytes
  } cases[] = {
      {0, {{0, 400}, {0, 400}, {4, 200}, {2, 0}}},
      // At most 500 bytes left after a pull: the end warning, once.
      {1000, {{0, 400}, {0, 400}, {0, 400}, {5, 400}, {4, 400}, {2, 0}}},
  };
  for (const Case& c : cases) {
    const uint32_t size = c.byteRate == 0 ? 1000 : 2000;
    const uint32_t data = Data(0x30000001 + c.byteRate, size);
    const _SND_tdstToolSourceFormat format = {0, data, 0, 0, 0, 0, c.byteRate, size, 0};
    CSource* source = nullptr;
    ASSERT_EQ(CSource::Create_Source(&source, format, 0), 0);
    std::vector<uint8_t> all;
    for (const auto& [code, bytes] : c.answers) {
      uint32_t got = 0;
      EXPECT_EQ(Read(source, 400, got, &all), code) << c.byteRate;
      EXPECT_EQ(got, bytes) << c.byteRate;
    }
    ASSERT_EQ(all.size(), size);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(all[i], static_cast<uint8_t>(i));
    EXPECT_TRUE(source->IsDone());
    EXPECT_EQ(source->GetPosByte(nullptr), SND_TOOL_DONE_POS_BYTE);
    CSource::Destroy_Source(&source);
    EXPECT_EQ(source, nullptr);
  }
}

// A tool holds a counted reference to the resource it plays: taken when the resource is set, moved when
// it is set again, given back when the tool is destroyed; while held, the resource's registry entry stays
// its own, even once the resource is unloaded.
TEST_F(SourceTest, ASourceHoldsACountedReferenceToItsResource) {
  const auto refs = [](uint32_t index) { return Rulo::ObjManager()->EntryAt(index)->GetRefCount(); };
  const uint32_t first = Data(0x30000101, 100), second = Data(0x30000102, 100);
  const uint32_t firstRefs = refs(first), secondRefs = refs(second);
  CSource* source = nullptr;
  ASSERT_EQ(CSource::Create_Source(&source, {0, first, 0, 0, 0, 0, 0, 100, 0}, first), 0);
  EXPECT_EQ(source->GetResourceReference(), first);
  EXPECT_EQ(refs(first), firstRefs + 1);
  ASSERT_TRUE(source->SetResource({0, second, 0, 0, 0, 0, 0, 100, 0}, second));
  EXPECT_EQ(source->GetResourceReference(), second);
  EXPECT_EQ(refs(first), firstRefs);
  EXPECT_EQ(refs(second), secondRefs + 1);
  EXPECT_EQ(Rulo::ObjManager()->UnloadObject(0x30000102), Rulo::kResultOk);
  EXPECT_EQ(Rulo::ObjManager()->EntryAt(second)->id, 0x30000102u) << "the held entry is not reused";
  CSource::Destroy_Source(&source);
  EXPECT_EQ(Rulo::ObjManager()->get(0x30000102), Rulo::ObjManager()->end()) << "its last reference gone";
  EXPECT_EQ(refs(first), firstRefs);
}

TEST_F(SourceTest, SeeksInsideRestartAndSeeksPastTheEndAreBounded) {
  const uint32_t data = Data(0x30000010, 1000);
  CSource* source = nullptr;
  ASSERT_EQ(CSource::Create_Source(&source, {0, data, 0, 0, 0, 0, 0, 1000, 0}, 0), 0);
  uint32_t got = 0;
  Read(source, 1000, got);
  ASSERT_TRUE(source->IsDone());
  source->SetPosByte(1600);  // more than 500 past the end: ignored
  EXPECT_TRUE(source->IsDone());
  source->SetPosByte(1200);  // up to 500 past: to the end, state kept
  EXPECT_TRUE(source->IsDone());
  source->SetPosByte(600);  // inside: plays again from there
  EXPECT_FALSE(source->IsDone());
  std::vector<uint8_t> rest;
  EXPECT_EQ(Read(source, 1000, got, &rest), SND_TOOL_END);
  ASSERT_EQ(got, 400u);
  EXPECT_EQ(rest[0], static_cast<uint8_t>(600));
  CSource::Destroy_Source(&source);
}

TEST_F(SourceTest, AFormatLongerThanItsDataReadsOnlyTheData) {
  // The resource claims 4,000 bytes; the object holds 1,000.
  const uint32_t data = Data(0x30000020, 1000);
  CSource* source = nullptr;
  ASSERT_EQ(CSource::Create_Source(&source, {0, data, 0, 0, 0, 0, 0, 4000, 0}, 0), 0);
  uint32_t got = 0;
  EXPECT_EQ(Read(source, 4000, got), SND_TOOL_END);
  EXPECT_EQ(got, 1000u);
  CSource::Destroy_Source(&source);
}

TEST_F(SourceTest, TheSourceIsChosenByTheFormat) {
  const uint32_t data = Data(0x30000030, 800);
  CSource* source = nullptr;
  // A prefetched head that holds everything is read from memory, with no stream at all.
  ASSERT_EQ(CSource::Create_Source(&source, {1, 1, data, 800, 0, 40, 0, 800, 0}, 0), 0);
  EXPECT_NE(dynamic_cast<SMemory*>(source), nullptr);
  uint32_t got = 0;
  EXPECT_EQ(Read(source, 800, got), SND_TOOL_END);
  EXPECT_EQ(got, 800u);
  CSource::Destroy_Source(&source);
  // Unloaded data, and a stream without a free stream (no project: a limit of 0), make nothing.
  EXPECT_EQ(CSource::Create_Source(&source, {0, 0, 0, 0, 0, 0, 0, 10, 0}, 0), -1);
  EXPECT_EQ(CSource::Create_Source(&source, {1, 0, 0, 0, data, 40, 0, 800, 0}, 0), -1);
  EXPECT_EQ(CSource::Create_Source(&source, {1, 1, data, 400, data, 40, 0, 800, 0}, 0), -1);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(SStream::gs_ulNbActiveSStreams, 0u);
}

TEST_F(SourceTest, TheTrackBufferQueuesBlocksAndReloadsAtTheTrackEnd) {
  CTrackBuffer buffer;
  buffer.SetTrackSize(6);
  CDataBlockMemory a(4, -1), b(4, -1);
  a.SetIsUsed(1);
  b.SetIsUsed(1);
  std::memcpy(a.GetData(), "abcd", 4);
  std::memcpy(b.GetData(), "efgh", 4);
  a.m_ulFilled = 4;
  b.m_ulFilled = 4;
  buffer.SetData(&a);
  char out[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(buffer.GetData(out, 5, got), SND_TOOL_NOT_READY);
  EXPECT_EQ(got, 0u);
  buffer.SetData(&b);
  EXPECT_EQ(buffer.GetData(out, 3, got), SND_TOOL_OK);
  EXPECT_EQ(std::string(out, 3), "abc");
  // Exactly the rest of the track: the end, and the size reloaded.
  EXPECT_EQ(buffer.GetData(out, 3, got), SND_TOOL_END);
  EXPECT_EQ(std::string(out, 3), "def");
  EXPECT_EQ(buffer.m_ulRemaining, 6u);
  EXPECT_EQ(buffer.GetData(out, 2, got), SND_TOOL_OK);
  EXPECT_EQ(std::string(out, 2), "gh");
  // The consumed first block went back to the cache; the second is still in use.
  EXPECT_EQ(a.IsUsed(), 0);
  EXPECT_EQ(b.IsUsed(), 1);
}

}  // namespace
