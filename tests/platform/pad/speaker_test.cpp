// The remote speakers: the WENC encoder against the sink's decoder, and the stream reaching only the
// sending remote's recording; muted, busy and disconnected remotes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad_speaker.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wenc.h"
#include "platform/pad/wpad.h"

namespace {

// Samples at the speaker's 6000 Hz, so 500 Hz gives 12 samples a period. The amplitude must stay
// within the int16_t range, as the cast does not clamp.
std::vector<int16_t> Sine(uint32_t n, double hz, double amplitude) {
  std::vector<int16_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / 6000.0)));
  return v;
}

TEST(Wenc, FortySamplesBecomeTwentyBytesAndDecodeClose) {
  const std::vector<int16_t> pcm = Sine(4000, 500.0, 12000.0);
  WENCInfo enc{123, 40};  // a first block starts afresh whatever the state held
  WENCInfo dec{0, 0};
  std::vector<int16_t> back;
  // Both states persist across blocks, since each block continues from the one before. 40 samples
  // in 20 bytes leave 4 bits a sample.
  for (size_t b = 0; b < pcm.size(); b += 40) {
    uint8_t bytes[20];
    ASSERT_EQ(WENCGetEncodeData(&enc, b == 0 ? WENC_FLAG_FIRST : WENC_FLAG_CONT, pcm.data() + b, 40, bytes), 20);
    int16_t out[40];
    wenchost::Decode(&dec, bytes, 20, out);
    back.insert(back.end(), out, out + 40);
  }
  double err = 0;
  // The first 400 samples, ten blocks, are left out while the coder adapts. The RMS error of the
  // remaining 3600 must stay below 600, 5% of the amplitude.
  for (size_t i = 400; i < pcm.size(); ++i) err += double(back[i] - pcm[i]) * (back[i] - pcm[i]);
  EXPECT_LT(std::sqrt(err / (pcm.size() - 400)), 12000.0 * 0.05);
  EXPECT_EQ(WENCGetEncodeData(nullptr, 0, pcm.data(), 40, nullptr), 0);
}

// Each test starts with a remote on channel 1 whose speaker is on. A failed ASSERT in SetUp keeps
// the test body from running.
class Speaker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OSInit(); }
  void SetUp() override {
    pad_testing::UseScriptedInput();
    KPADInit();
    padhost::RemoteState s;
    s.connected = true;
    pad_testing::SetRemote(1, s);
    ASSERT_EQ(WPADControlSpeaker(1, WPAD_SPEAKER_ON, nullptr), WPAD_ERR_NONE);
  }
  void TearDown() override {
    // Also closes a recording that a test left open.
    pad_testing::UseSettingsSpeakerWav();
    pad_testing::UseScriptedInput();
  }
};

TEST_F(Speaker, StreamIsDecodedIntoTheRemotesOwnRecording) {
  const std::string base = "/tmp/tavelin_speaker_" + std::to_string(getpid()) + ".wav";
  pad_testing::SetSpeakerWavBase(base);
  // File names count remotes from 1, so channel 1 records to "-remote2".
  EXPECT_EQ(padhost::SpeakerWavPath(base, 1), "/tmp/tavelin_speaker_" + std::to_string(getpid()) + "-remote2.wav");
  const std::vector<int16_t> pcm = Sine(400, 300.0, 8000.0);
  WENCInfo enc{0, 0};
  for (size_t b = 0; b < pcm.size(); b += 40) {
    uint8_t bytes[20];
    WENCGetEncodeData(&enc, b == 0 ? 0 : 1, pcm.data() + b, 40, bytes);
    ASSERT_TRUE(WPADCanSendStreamData(1));
    ASSERT_EQ(WPADSendStreamData(1, bytes, 20), WPAD_ERR_NONE);
  }
  // Ten blocks of 40 samples arrive; channel 0, which was sent nothing, has none.
  EXPECT_EQ(pad_testing::TakeSpeakerSamples(1).size(), 400u);
  EXPECT_TRUE(pad_testing::TakeSpeakerSamples(0).empty());
  pad_testing::UseSettingsSpeakerWav();  // closes the recording
  const std::string file = padhost::SpeakerWavPath(base, 1);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t head[44];
  ASSERT_EQ(std::fread(head, 1, 44, f), 44u);
  std::fseek(f, 0, SEEK_END);
  // A 44-byte WAV header and 400 samples of two bytes each. The sizes are final only once the
  // recording is closed, so that comes first.
  EXPECT_EQ(std::ftell(f), 44 + 800);
  std::fclose(f);
  std::remove(file.c_str());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "RIFF");
  // The header is little-endian: the sample rate starts at byte 24 and the data size at byte 40.
  // Both values fit in the two low bytes read here.
  EXPECT_EQ(head[24] | head[25] << 8, 6000);
  EXPECT_EQ(head[40] | head[41] << 8, 800);
}

TEST_F(Speaker, MutedBusyAndDisconnectedRemotesTakeNoStream) {
  pad_testing::SetSpeakerMuted(1, true);
  EXPECT_FALSE(WPADIsSpeakerEnabled(1));
  pad_testing::SetSpeakerMuted(1, false);
  EXPECT_TRUE(WPADIsSpeakerEnabled(1));
  // The busy count is used up by the queries themselves: with 2, two calls refuse and the third
  // accepts, so an extra query here would change the result.
  pad_testing::SetSpeakerStreamBusy(1, 2);
  EXPECT_FALSE(WPADCanSendStreamData(1));
  EXPECT_FALSE(WPADCanSendStreamData(1));
  EXPECT_TRUE(WPADCanSendStreamData(1));
  pad_testing::Disconnect(1);
  const uint8_t bytes[20] = {0x77};
  EXPECT_FALSE(WPADCanSendStreamData(1));
  // Sending without asking first reports the missing controller, and the block leaves no samples.
  EXPECT_EQ(WPADSendStreamData(1, bytes, 20), WPAD_ERR_NO_CONTROLLER);
  EXPECT_TRUE(pad_testing::TakeSpeakerSamples(1).empty());
}

}  // namespace
