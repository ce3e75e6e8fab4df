// The practice room, the menu's fourth scene: the coach (the stage's first dancer) shows a move of the song
// slowed down, at full speed and frame by frame; then the player dances it,
// the motion runtime judges and records it, and the coach plays it back. Its lessons' lengths, shared by the
// scripts, the disc maker (which writes the trace that visits it) and the tests.
#pragma once

#include <cstdint>

#include "demo/scripts/DemoSong.h"

namespace demo {

// The move the room teaches: the song's first.
constexpr Move kPracticeMove = Move::kPulse;
// The room's own classifier of the moves: one that looks for where a move starts and stops in the remote's
// stream (a segmenter), beside the song's judge of the player's move; a pair of classifiers that score
// by value, under the bridge's id after the song's.
constexpr int32_t kPracticeClassifierId = kClassifierCount;
constexpr const char* kPracticeClassifierFile = "classifiers/practice.cls";
// The class of the room's classifier that is the practised move.
constexpr int32_t kPracticeClass = 0;

// The coach's lessons, one after the other from the room's first frame: the move at kPracticeSlowRate of
// its speed, at full speed, then stopped and stepped on by kPracticeStep of its frames every
// kPracticeStepFrames of the room's.
constexpr float kPracticeSlowRate = 0.5f;
constexpr int32_t kPracticeSlowFrames = 120, kPracticeFullFrames = 60, kPracticeStepFrames = 10,
                  kPracticeSteps = 6;
constexpr float kPracticeStep = 4.0f;
constexpr int32_t kPracticeLessonFrames =
    kPracticeSlowFrames + kPracticeFullFrames + kPracticeStepFrames * kPracticeSteps;
// Then the player's turn: A starts the move, which is judged and recorded over a cue's window; its replay
// takes as long.
constexpr int32_t kPracticeTurnFrames = static_cast<int32_t>(kCueFrames);

// The trace that visits the room: down three times from Play to its entry, A, then A again once the
// lessons are over and the pulse danced, and B once the replay is over; its last record is at
// kPracticeTraceEnd (frames of the input library's clock, DemoSong.h).
constexpr const char* kPracticeTrace = "input/practice.trace";
constexpr uint32_t kPracticeTraceOpen = kTraceMenuFirst + 3 * kTraceMenuStep;
// The player's A: a little after the lessons, whatever the frame loop's own count of the menu's frames.
constexpr uint32_t kPracticeTraceTurn = kPracticeTraceOpen + kPracticeLessonFrames + 40;
constexpr uint32_t kPracticeTraceBack = kPracticeTraceTurn + 2 * kPracticeTurnFrames + 40;
constexpr uint32_t kPracticeTraceEnd = kPracticeTraceBack + 60;

}  // namespace demo
