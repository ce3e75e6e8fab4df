// The game's logo video: the name "Tavelin" written letter by letter in gold strokes on a night-blue
// ground, a glint sweeping over it once it is whole, and its jingle, a rising run that ends on a chord.
// Written in the project's video container; the demo disc plays it at start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kitwriter {

// The logo's picture and timing: 256 x 160 pixels, 25 frames a second, the jingle at 32 kHz mono.
constexpr uint32_t kLogoWidth = 256, kLogoHeight = 160, kLogoFrames = 70, kLogoRate = 25;
constexpr uint32_t kLogoSampleRate = 32000, kLogoSamplesPerFrame = kLogoSampleRate / kLogoRate;
constexpr uint32_t kLogoLetters = 7;  // T a v e l i n

// Where letter `i` of the name stands in the picture: its left and right column, inclusive.
struct LogoSpan {
  uint32_t left, right;
};
LogoSpan LogoLetterSpan(uint32_t i);
// The rows the letters take: the top of the capital and the baseline.
constexpr uint32_t kLogoTop = 52, kLogoBaseline = 108;
// The first frame on which every letter is written in full.
uint32_t LogoWholeFrame();

// Frame `frame` as red, green and blue bytes, row after row.
std::vector<uint8_t> LogoFrameRgb(uint32_t frame);
// The jingle's samples over the whole video.
std::vector<int16_t> LogoJingle();
// The video file.
std::vector<uint8_t> WriteLogoVideo();

// A video in the project's container from pictures of red, green and blue bytes (frameRgb(f), row after
// row), `rate` frames a second, with mono sound at `sampleRate` (0: none) from `pcm` (silence past its end).
std::vector<uint8_t> WriteRgbVideo(uint32_t width, uint32_t height, uint32_t frames, uint32_t rate,
                                   uint32_t sampleRate,
                                   const std::function<std::vector<uint8_t>(uint32_t)>& frameRgb,
                                   const std::vector<int16_t>& pcm);

}  // namespace kitwriter
