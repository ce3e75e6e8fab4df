// The main thread's frame by stage: the frame loop charges the host's wall time between its steps to
// the stage that runs them (input, scripts, animation, drawing, the wait for the picture to go out ...),
// keeps the last frames and prints their means for the frame-cost report. The game never reads these
// times, so measuring changes no frame and no result. A stage's time is the main thread's wall time, so
// it holds what other threads ran while the main thread waited in it. It sits in the base so that every
// part of the shell can mark its stages.
#pragma once

#include <cstdint>

enum BAS_tde_FrameStage_ : uint32_t {
  BAS_FrameStage_Other,      // what no stage below covers: world changes, loading, modifiers ...
  BAS_FrameStage_Input,      // the remotes' update
  BAS_FrameStage_Interface,  // the interface manager's tick and its render to texture
  BAS_FrameStage_Scripts,    // the universe's and the worlds' scripts and their callbacks
  BAS_FrameStage_Animation,  // events, animation and the blending of the bones
  BAS_FrameStage_Dynamics,
  BAS_FrameStage_Collision,
  BAS_FrameStage_Render,     // the display callback: the world's draw submitted to the device
  BAS_FrameStage_Effects,    // the effect lists' passes within it
  BAS_FrameStage_Particles,  // the particle sets' update and emission, which run in their draw
  BAS_FrameStage_Present,    // after display: the deferred tests and what the device does around its flip
  BAS_FrameStage_Retrace,    // the flip's wait for the next retrace
  BAS_FrameStage_DrawDone,   // the rest of the flip: the copy to the picture, the wait for drawing to be done
  BAS_FrameStage_Sound,      // the audio manager's update and the sound engine's
  BAS_FrameStage_Count
};

// While it lives, the main thread's time goes to `stage`; then back to the stage it interrupted. Nothing
// is measured outside the frame loop.
class BAS_FrameStageScope {
 public:
  explicit BAS_FrameStageScope(BAS_tde_FrameStage_ stage);
  ~BAS_FrameStageScope();
  BAS_FrameStageScope(const BAS_FrameStageScope&) = delete;
  BAS_FrameStageScope& operator=(const BAS_FrameStageScope&) = delete;

 private:
  uint32_t m_Previous;
};

// The frame loop's bounds of one frame: the time from the start to the end goes to the stages.
void BAS_FrameStages_Begin();
void BAS_FrameStages_End();

// How many frames are kept.
constexpr uint32_t BAS_Cul_FrameStageHistory = 1024;
// The mean milliseconds of each stage over the last `frames` frames; false (and nothing written) when
// fewer frames were kept or `frames` is 0.
bool BAS_b_FrameStageMeans(uint32_t frames, double meansMs[BAS_FrameStage_Count]);
// Prints those means with each one's share of the frame, on one line.
void BAS_ReportFrameStages(uint32_t frames);
