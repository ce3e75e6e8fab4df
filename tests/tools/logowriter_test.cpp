// The logo video as the kit writer makes it: its container's header, and its jingle, a note as each letter
// starts to be written and a chord once the name is whole, silent before the first letter and far from
// full scale.
#include "tools/kits/logowriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The jingle's level over 40 ms from second `at`.
double Level(const std::vector<int16_t>& s, double at) {
  const auto from = static_cast<size_t>(at * kitwriter::kLogoSampleRate);
  const size_t n = kitwriter::kLogoSampleRate / 25;
  double sum = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(n));
}

TEST(LogoVideo, ItsJinglePlaysANoteAsEachLetterStartsAndNeverNearsFullScale) {
  const std::vector<int16_t> jingle = kitwriter::LogoJingle();
  ASSERT_EQ(jingle.size(), static_cast<size_t>(kitwriter::kLogoFrames) * kitwriter::kLogoSamplesPerFrame);
  int peak = 0;
  for (int16_t v : jingle) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 16384) << "well below full scale";
  EXPECT_EQ(Level(jingle, 0.0), 0.0) << "silent before the first letter";
  for (uint32_t i = 0; i < kitwriter::kLogoLetters; ++i) {
    const kitwriter::LogoSpan span = kitwriter::LogoLetterSpan(i);
    EXPECT_LT(span.left, span.right);
    if (i > 0) {
      EXPECT_GT(span.left, kitwriter::LogoLetterSpan(i - 1).right) << "the letters stand apart";
    }
  }
  // The chord as the name is whole rings on to the fade.
  const double whole = static_cast<double>(kitwriter::LogoWholeFrame()) / kitwriter::kLogoRate;
  EXPECT_GT(Level(jingle, whole + 0.01), 1000.0);
  EXPECT_GT(Level(jingle, whole + 0.5), 300.0);
}

TEST(LogoVideo, TheContainerHoldsEveryFrameWithItsSound) {
  const std::vector<uint8_t> video = kitwriter::WriteLogoVideo();
  ASSERT_GE(video.size(), 36u);
  EXPECT_EQ(std::string(video.begin(), video.begin() + 4), "TVID");
  EXPECT_EQ(U32(video, 8), kitwriter::kLogoWidth);
  EXPECT_EQ(U32(video, 12), kitwriter::kLogoHeight);
  EXPECT_EQ(U32(video, 16), kitwriter::kLogoFrames);
  EXPECT_EQ(U32(video, 28), kitwriter::kLogoSampleRate);
  const size_t picture = kitwriter::kLogoWidth * kitwriter::kLogoHeight * 3 / 2;
  const size_t frame = 4 + picture + 2 * kitwriter::kLogoSamplesPerFrame;
  EXPECT_EQ(video.size(), 36 + frame * kitwriter::kLogoFrames);
  EXPECT_EQ(U32(video, 36), 2 * kitwriter::kLogoSamplesPerFrame);
}

}  // namespace
