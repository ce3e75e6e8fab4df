// The screening room, a scene the menu opens with the remote's 1 button: where it stands in the stage's
// world, far to the left of the stage (out of the stage's view and the gallery's), its files and its
// trace. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

#include "demo/scripts/DemoSong.h"

namespace demo {

// The view stands kScreeningX to the side of the stage's, looking along -y as there.
constexpr float kScreeningX = -140.0f;
// The screen: a panel facing the view kScreeningScreenY away, its reels drawn into its texture; the
// marquee above it shows the programme, a Flash movie drawn into its own texture. Both are quads in the
// plane y = kScreeningScreenY, from -half to +half about the room's middle in x and from bottom to top in z.
constexpr float kScreeningScreenY = -14.0f;
constexpr float kScreeningScreenHalf = 2.0f, kScreeningScreenBottom = -1.6f, kScreeningScreenTop = 0.4f;
constexpr float kScreeningMarqueeHalf = 2.0f, kScreeningMarqueeBottom = 0.8f, kScreeningMarqueeTop = 1.8f;
// The textures the two draw into (texels) and the objects' names.
constexpr uint32_t kScreeningScreenWidth = 128, kScreeningScreenHeight = 64;
constexpr uint32_t kScreeningMarqueeWidth = 256, kScreeningMarqueeHeight = 64;
constexpr const char* kScreeningScreenName = "ScreeningScreen";
constexpr const char* kScreeningMarqueeName = "ScreeningMarquee";

// The videos under "/videos": the opening titles, drawn over the whole screen between the menu and the
// room, and the programme's two reels, played one after the other on the screen. 25 frames a second.
constexpr const char* kScreeningTitlesVideo = "ScreeningTitles.bik";
constexpr const char* kScreeningReelVideos[2] = {"ScreeningReel1.bik", "ScreeningReel2.bik"};
constexpr uint32_t kScreeningTitlesWidth = 160, kScreeningTitlesHeight = 112, kScreeningTitlesFrames = 40;
constexpr uint32_t kScreeningReelFrames = 30, kScreeningVideoRate = 25;
// The titles' jingle: a rising fifth, 32 kHz mono.
constexpr uint32_t kScreeningTitlesSampleRate = 32000;
constexpr double kScreeningTitlesHz[2] = {370.0, 555.0};
// Each reel's picture: reel 1 a white bar sweeping left to right over the lower half of a red ground, reel
// 2 over a blue one, and the reel's number in white squares in the top left corner; the marquee tells
// which plays.
constexpr uint8_t kScreeningReelRgb[2][3] = {{200, 40, 40}, {40, 60, 200}};
constexpr uint32_t kScreeningBarWidth = 12;

// The movies of the disc's Flash package: the marquee (fields "Title" and "Reel"), the pause screen's
// panel (its line in field "Line") and the text layers' shared movie, which shows the layer's text in
// field "Text": the pause screen's backdrop with its status line.
constexpr const char* kMarqueeClipFile = "DemoMarquee";
constexpr const char* kPauseClipFile = "DemoPause";
constexpr const char* kTextBaseClipFile = "TextBase";
// The marquee's colours: a dark red board framed in gold, its letters yellow.
constexpr uint8_t kMarqueeBoardRgb[3] = {0x60, 0x08, 0x10};
constexpr uint8_t kMarqueeFrameRgb[3] = {0xE0, 0xB0, 0x30};
// On either side of its lines a film reel, a silver disc kMarqueeReelSide texels across, a JPEG picture
// inside the marquee's movie.
constexpr uint32_t kMarqueeReelSide = 24;
constexpr uint8_t kMarqueeReelGrey = 0xB8;
// The pause screen's panel on the 640 x 448 screen, dark grey framed in white.
constexpr int kPauseLeft = 170, kPauseRight = 470, kPauseTop = 160, kPauseBottom = 220;
constexpr uint8_t kPausePanelRgb[3] = {0x20, 0x20, 0x28};
// Under the panel, the programme's poster: a still of the first reel (its frame kPausePosterFrame), an
// image streamed with the pause screen's movie (both in one compressed container of the Flash package),
// drawn at its size, 128 x 64, from (kPausePosterLeft, kPausePosterTop), and seen through a gate (a mask)
// kPausePosterGate pixels inside its edges, as a projector's gate crops a frame, framed by a white line.
constexpr const char* kPausePosterName = "ScreeningPoster";
constexpr int kPausePosterLeft = 256, kPausePosterTop = 236;
constexpr uint32_t kPausePosterFrame = 14;
constexpr int kPausePosterGate = 4;
// The text layers' movie covers the screen in its colour, its field's letters on row kTextBaseLineTop.
constexpr uint8_t kTextBaseRgb[3] = {0x18, 0x28, 0x48};
constexpr int kTextBaseLineTop = 380;

// The programme's clock: a small Flash movie of its own size (kClockWidth x kClockHeight pixels) that the
// room places in the screen's bottom right corner while the reels play, framed in white on a dark panel, the
// time into the reels in its field "Time" (seconds, to the half second); its frames play at the movie's
// rate and stop with the reels. Once the programme is over, the clock is its card: twice its size, in the
// middle of the screen.
constexpr const char* kClockClipFile = "DemoClock";
constexpr int kClockLeft = 464, kClockTop = 384, kClockWidth = 160, kClockHeight = 48;
constexpr uint16_t kClockFrames = 50;
// Its panel shades from kClockPanelRgb at the top to kClockPanelEndRgb at the foot, its upper half lit by
// a sheen of kClockSheenRgb added over it, and a white line frames it a pixel and a half inside its edge.
constexpr uint8_t kClockPanelRgb[3] = {0x10, 0x38, 0x24};
constexpr uint8_t kClockPanelEndRgb[3] = {0x04, 0x18, 0x0C};
constexpr uint8_t kClockSheenRgb[3] = {0x20, 0x20, 0x20};

// The trace: the menu's 1 button opens the room on kScreeningTraceOpen; + pauses the programme on
// kScreeningTracePause and resumes it on kScreeningTraceResume; B goes back to the menu on
// kScreeningTraceBack; the last record is on kScreeningTraceEnd.
constexpr const char* kScreeningTrace = "input/screening.trace";
constexpr uint32_t kScreeningTraceOpen = kTraceMenuFirst + kTraceMenuStep;
constexpr uint32_t kScreeningTracePause = kScreeningTraceOpen + 120;
constexpr uint32_t kScreeningTraceResume = kScreeningTracePause + 60;
constexpr uint32_t kScreeningTraceBack = kScreeningTraceResume + 150;
constexpr uint32_t kScreeningTraceEnd = kScreeningTraceBack + 40;

}  // namespace demo
