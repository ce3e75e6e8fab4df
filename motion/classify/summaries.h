// Motion-set summaries on the training side: the upkeep of a set's summary as motions are added (one
// short description per motion and a score for every pair of motions from a private gaussian
// classifier), and the grouping of alike motions with one group summary per group. The summary records
// live with the motion sets; their behaviour lives here, beside the classifier that scores the pairs.
#pragma once

#include <cstdint>

#include "motion/core/motionSet.h"

namespace lm {

// Gives the set's processed-motion summary its name, a classifier and a segmenter, and brings it up to
// date on the (still empty) set.
void makeSummary(motionSet& set, const VeVeza::string& name);
// Appends the motion and takes it into the processed-motion summary.
void addSummarizedMotion(motionSet& set, motion* m);

void initializeAndCreate(summarize& s, const motionSet* set, const VeVeza::string& name);
void initializeTransients(summarize& s);
void addMotion(summarize& s, int32_t index);
void update(summarize& s);
void destroySegmenter(summarize& s);

// The description of one motion: mean magnitude, length, initial orientation and impulse.
void summarizeMotion(const motion& m, lmGroupSummary& out, float segParameter);
orientationType summarizeOrientation(float x, float y, float z, bool print);
impulseType summarizeImpulse(float gx, float gy, float gz, float ax, float ay, float az, bool print);
// A new motion holding only the move of an embedded motion; the caller frees it.
motion* createUnembedded(const motion& m, segmenterFactory* factory, segmenter* seg);

// Grouping.
void createSummary(summarize& s);
void walkScoress(const summarize& s, const VeVeza::consoleList<int32_t>& assigned, float& diffMean,
                 float& sameMean);
void chooseNextGroup(const summarize& s, float diffMean, float sameMean,
                     VeVeza::consoleList<int32_t>& assigned, VeVeza::consolePersistList<int32_t>& group);
bool semanticDiffMagnitude(float a, float b);
bool semanticDiffTime(float a, float b);
bool semanticDiffOrient(orientationType a, orientationType b);
bool semanticDiffImpulse(impulseType a, impulseType b);
void semanticSqueeze(summarize& s);

}  // namespace lm
