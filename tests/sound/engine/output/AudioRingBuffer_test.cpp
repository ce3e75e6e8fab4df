// The streaming of hardware stream tools: the ring's bookkeeping of data, filler silence and the end
// mark, the producer's handling of tool results, the consumer's states and the Voice's start.
#include "sound/engine/output/AudioRingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "output_fixture.h"
#include "tests/sound/engine/source_tool.h"

namespace {

// A ring in host memory with its writes recorded.
class TestLayout : public AudioBufferSpec {
 public:
  TestLayout(uint32_t ring, uint32_t block, uint32_t threshold) : memory(ring, 0xAA), staging(block) {
    m_ulRingSize = ring;
    m_ulBlockSize = block;
    m_ulThreshold = threshold;
  }
  bool GetBuffer(uint32_t, uint32_t, _SND_tdstToolBufferByte& out) override {
    out = {m_ulBlockSize, staging.data()};
    return true;
  }
  void ReleaseBuffer(uint32_t at, const _SND_tdstToolBufferByte& block) override {
    std::memcpy(memory.data() + at, block.pData, block.ulSize);
    ++releases;
  }
  void ClearRing() override { std::fill(memory.begin(), memory.end(), 0); }
  std::vector<uint8_t> memory;
  std::vector<uint8_t> staging;
  uint32_t releases = 0;
};

// A player whose position the test moves.
class TestConsumer : public AudioConsumer {
 public:
  uint64_t GetConsumedSize() override { return played; }
  uint32_t GetCurrentPosInBuffer() const override { return position; }
  float ConvertPosToTime(uint32_t bytes) const override { return static_cast<float>(bytes); }
  void GetLoopInfo(int32_t& l, uint32_t& s, uint32_t& n) const override { l = 0, s = 0, n = 0; }
  void StartUnderlying() override { ++starts; }
  void StopUnderlying() override { ++stops; }
  void PauseUnderlying() override {}
  void ResumeUnderlying() override {}
  bool IsPlayingUnderlying() override { return true; }
  void Play(uint32_t bytes, uint32_t ringSize) {
    played += bytes;
    position = (position + bytes) % ringSize;
  }
  uint64_t played = 0;
  uint32_t position = 0;
  uint32_t starts = 0;
  uint32_t stops = 0;
};

// A tool that answers each byte pull with the next scripted (result, bytes) and fills with `fill`.
class ScriptTool : public sound_test::SourceTool {
 public:
  struct Step {
    int32_t result;
    uint32_t bytes;
  };
  ScriptTool() { m_stOutputFormat = {1, 1, 1, 32000}; }
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    const Step s = next < steps.size() ? steps[next++] : Step{SND_TOOL_OK, b->ulSize};
    std::memset(b->pData, fill, b->ulSize);
    *produced = s.bytes;
    return s.result;
  }
  std::vector<Step> steps;
  size_t next = 0;
  uint8_t fill = 0x11;
};

struct Ring {
  TestLayout layout{8192, 1024, 3072};
  TestConsumer consumer;
  SilenceProvider silence;
  Ring() {
    EXPECT_TRUE(consumer.SetAudioBufferSpec(&layout));
    consumer.SetSilenceProvider(&silence);
  }
  AudioRingBuffer& ring() { return consumer.GetRingBuffer(); }
};

TEST(AudioRingBuffer, IdleRingTakesThePrefillStartedRingTheWholeRing) {
  Ring r;
  EXPECT_EQ(r.ring().GetNbGetData(), 3u);
  r.ring().Start();
  EXPECT_EQ(r.ring().GetNbGetData(), 8u);
  TestLayout small(8192, 1024, 512);
  TestConsumer c;
  ASSERT_TRUE(c.SetAudioBufferSpec(&small));
  EXPECT_EQ(c.GetRingBuffer().GetNbGetData(), 1u);
}

TEST(AudioRingBuffer, LayoutIsRefusedWhileStartedOrSmallerThanABlock) {
  Ring r;
  TestLayout tiny(512, 1024, 0);
  TestConsumer c;
  EXPECT_FALSE(c.SetAudioBufferSpec(&tiny));
  EXPECT_FALSE(c.SetAudioBufferSpec(nullptr));
  r.ring().Start();
  TestLayout other(8192, 1024, 0);
  EXPECT_FALSE(r.consumer.SetAudioBufferSpec(&other));
}

TEST(AudioRingBuffer, ShortEndBlockRecordsSilenceAndTheEndMark) {
  Ring r;
  ScriptTool tool;
  tool.steps = {{SND_TOOL_OK, 1024}, {SND_TOOL_END, 300}};
  for (int i = 0; i < 6; ++i) tool.steps.push_back({SND_TOOL_DONE, 0});
  AudioProducer producer(&tool);
  producer.AddRingBuffer(&r.ring());
  r.ring().Start();
  producer.Produce();
  EXPECT_EQ(r.ring().m_lEndMark, 1024 + 300);
  EXPECT_EQ(r.ring().m_ulTotalData, 1324u);
  // The 724 bytes after the data are silence in the ring, and not counted as data.
  EXPECT_EQ(r.layout.memory[1024 + 299], 0x11);
  EXPECT_EQ(r.layout.memory[1024 + 300], 0);
  EXPECT_EQ(r.layout.memory[2047], 0);
  EXPECT_EQ(r.ring().CountSilence(1024, 1024), 724u);
  // The player at the end of the second block has played exactly the data.
  EXPECT_EQ(r.ring().GetConsumedData(2048 % 8192), 1324u);
  // Passing the end mark ends the read.
  EXPECT_TRUE(r.ring().ReadData(1324 - 1));
  EXPECT_FALSE(r.ring().ReadData(10));
  EXPECT_EQ(r.ring().m_lEndMark, -1);
}

TEST(AudioRingBuffer, ConsumedDataCountsOnlyData) {
  Ring r;
  r.ring().Start();
  std::vector<uint8_t> block(1024, 1);
  r.ring().WriteData({1024, block.data()}, 1000, -1);
  EXPECT_EQ(r.ring().GetConsumedData(1024), 1000u);
  EXPECT_EQ(r.ring().UnplayedDataInBuffer(0), 1000u);
}

TEST(AudioRingBuffer, IdleBlockWithoutDataDoesNotAdvance) {
  Ring r;
  std::vector<uint8_t> block(1024, 1);
  r.ring().WriteData({1024, block.data()}, 0, -1);
  EXPECT_EQ(r.ring().m_ulWritePosition, 0u);
  EXPECT_EQ(r.ring().m_ulFilled, 0u);
  EXPECT_EQ(r.layout.releases, 1u);
}

TEST(AudioRingBuffer, EndMarkAtTheReadPositionIsPlayedOnlyAfterAWholeTurn) {
  Ring r;
  r.ring().Start();
  std::vector<uint8_t> block(1024, 1);
  for (int i = 0; i < 8; ++i) r.ring().WriteData({1024, block.data()}, 1024, i == 7 ? 1024 : -1);
  ASSERT_EQ(r.ring().m_lEndMark, 0);  // 7 x 1024 + 1024, modulo the ring
  EXPECT_TRUE(r.ring().ReadData(0));
  EXPECT_TRUE(r.ring().ReadData(4096));
  EXPECT_FALSE(r.ring().ReadData(4096));
}

TEST(AudioRingBuffer, UnderrunSilencesTheRingInsteadOfReplayingIt) {
  Ring r;
  r.ring().Start();
  std::vector<uint8_t> block(1024, 7);
  for (int i = 0; i < 3; ++i) r.ring().WriteData({1024, block.data()}, 1024, -1);
  // The player ran 5,000 bytes while only 3,072 were written: what lies ahead of it is stale.
  EXPECT_TRUE(r.ring().ReadData(5000));
  EXPECT_EQ(r.ring().m_ulReadPosition, 5000u);
  // Writing resumes at the next block boundary, so that no block crosses the ring's end.
  EXPECT_EQ(r.ring().m_ulWritePosition, 5120u);
  EXPECT_EQ(r.ring().m_ulFilled, 0u);
  EXPECT_EQ(r.ring().m_ulUnderruns, 1u);
  for (uint8_t b : r.layout.memory) ASSERT_EQ(b, 0);
  for (int i = 0; i < 12; ++i) {
    r.ring().WriteData({1024, block.data()}, 1024, -1);
    r.ring().ReadData(1024);
    ASSERT_EQ(r.ring().m_ulWritePosition % 1024, 0u);
  }
}

struct ResultCase {
  int32_t result;
  uint32_t bytes;
  uint32_t total;      // data counted
  int32_t endMark;     // after one block at position 0
  uint8_t firstByte;   // what the ring holds at 0
};

class ProducerResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ProducerResults, EachToolResultWritesItsBlock) {
  const ResultCase c = GetParam();
  Ring r;
  ScriptTool tool;
  tool.steps = {{c.result, c.bytes}};
  AudioProducer producer(&tool);
  producer.AddRingBuffer(&r.ring());
  r.ring().Start();
  producer.Produce();
  EXPECT_EQ(r.ring().m_ulTotalData, c.total);
  EXPECT_EQ(r.ring().m_lEndMark, c.endMark);
  EXPECT_EQ(r.layout.memory[0], c.firstByte);
  // Every result writes a block: the ring always advances, so the player never replays old data.
  EXPECT_EQ(r.ring().m_ulWritePosition, 0u);  // 8 blocks went round the ring
  EXPECT_EQ(r.ring().m_ulFilled, 8192u);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProducerResults,
    ::testing::Values(ResultCase{SND_TOOL_OK, 1024, 8192, -1, 0x11}, ResultCase{SND_TOOL_NOT_READY, 1024, 8192, -1, 0x11},
                      ResultCase{SND_TOOL_PAUSED, 1024, 7 * 1024, -1, 0}, ResultCase{SND_TOOL_DONE, 0, 7 * 1024, -1, 0},
                      ResultCase{SND_TOOL_SILENCE, 1024, 8192, -1, 0},
                      ResultCase{SND_TOOL_END, 300, 300 + 7 * 1024, 300, 0x11},
                      ResultCase{SND_TOOL_END_NO_DATA, 0, 7 * 1024, 1024, 0},
                      ResultCase{SND_TOOL_FAILED, 1024, 7 * 1024, -1, 0}, ResultCase{42, 1024, 7 * 1024, -1, 0}));

TEST(AudioConsumer, PositionsOfAStoppedAndAnUnstartedConsumer) {
  Ring r;
  EXPECT_EQ(r.consumer.GetPos(), 0.0f);
  EXPECT_TRUE(r.consumer.IsPlaying());
  r.consumer.Start();
  r.consumer.Stop();
  EXPECT_EQ(r.consumer.GetPos(), -2.0f);
  EXPECT_FALSE(r.consumer.IsPlaying());
}

TEST(Voice, StartsOnceThePrefillIsThereAndStopsAfterTheEnd) {
  Ring r;
  ScriptTool tool;
  tool.steps = {{SND_TOOL_OK, 1024}, {SND_TOOL_OK, 1024}, {SND_TOOL_END, 300}};
  for (int i = 0; i < 20; ++i) tool.steps.push_back({SND_TOOL_DONE, 0});
  Voice voice(&tool);
  ASSERT_TRUE(voice.AddConsumer(&r.consumer));
  EXPECT_EQ(r.consumer.GetOwner(), &voice);
  voice.Update();  // pre-fill: three blocks reach the threshold, so the player starts
  EXPECT_EQ(r.consumer.starts, 1u);
  EXPECT_EQ(r.consumer.GetConsumerState(), AudioConsumer::ePlaying);
  // The player plays up to just before the end mark, then past it.
  r.consumer.Play(2048 + 299, 8192);
  voice.Update();
  EXPECT_TRUE(voice.IsPlaying());
  r.consumer.Play(100, 8192);
  voice.Update();
  EXPECT_FALSE(voice.IsPlaying());
  EXPECT_EQ(r.consumer.GetPos(), -2.0f);
}

}  // namespace
