// The segmenter factory's operations on the training side: it builds start-only alpha-beta segmenters
// with its start threshold and tidies the recorded moves of motion sets: raw bounds trimmed to where the
// signal changes, starts moved to where the segmenter finds them, and moves without a start taken out.
// The factory class lives with the segmenters; its operations live here, beside the streams that the
// tidied moves are re-recorded through.
#pragma once

#include <cstdint>

#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/motionSet.h"
#include "motion/core/segmenterFactory.h"

namespace lm {

// A new start-only alpha-beta segmenter with the factory's threshold, owned by the caller; the starts of
// the sets' motions are shifted with it.
alphaBetaSegmenter* newSegmenter(const segmenterFactory& factory, VeVeza::consoleList<motionSet*>& sets,
                                 VeVeza::consoleList<motion*>& removed);
// Trims and shifts every embedded motion of the sets; motions in which no start is found are taken out of
// their set (not freed) and listed in removed.
void shiftStarts(segmenter* seg, uint32_t, uint32_t shift, uint32_t, VeVeza::consoleList<motionSet*>& sets,
                 VeVeza::consoleList<motion*>& removed);
// Places the motion's raw start where the segmenter finds the move's start; false when it finds none.
bool shiftStart(segmenter& seg, uint32_t shift, embeddedMotion& m);
// Trims quiet samples at both ends of the raw move; true when either bound moved.
bool measureEmbeddedMotion(embeddedMotion* m, float threshold, uint32_t& start, uint32_t& end,
                           uint32_t before, uint32_t after);

}  // namespace lm
