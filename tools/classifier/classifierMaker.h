// The classifier maker: builds "lmClassifier" buffers for tests, benchmarks and the demo disc. The game
// only loads classifiers, so the maker fixes what training leaves open, and says so here:
// - Example moves are recorded through the runtime itself (a stream of the flat interface), so an array
//   holds exactly the processed samples a live stream derives from the same raw samples.
// - Moves come from an input trace of accelerations in g or from built-in synthetic moves: a pulse on one
//   axis and a two-lobe move, with noise, a time warp of up to +-20% and jitter; rest is 1 g on z.
// - Each array's valid score is the largest score of the other arrays of its class against it, raised by
//   a margin (x1.3 + 0.05), and then held below 0.8 times the smallest score of any other class's array
//   or of any negative (noise) example against it. A class's mean cluster diameter is the mean of its
//   same-class scores (its mean valid score when it has a single array).
// - The class summary is one group summary per class: the range of the processed samples' magnitudes
//   and of the arrays' lengths, orientation and impulse left undetermined, the member count.
// - Optionally the alpha-beta segmenter is attached (starting a move 0.4 g off rest, each class's move
//   abandoned once its misfit reaches twice the class's longest example in raw samples), and the
//   classifier is wrapped as the first member of a pair; the pair's second member, when asked for, is a
//   classifier of the other scoring kind made from the same examples (it gives a player's move a second
//   chance when the pair is tuned).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "motion/core/lmTypes.h"

namespace lm {
class motionClassifier;
class gaussianXMotionClassifier;
}  // namespace lm

namespace classmaker {

using samples = std::vector<lmAccState>;

struct example {
  samples raw;
  // The class, or -1 for a negative example that no class may accept.
  int16_t classId;
};

enum class moveKind { pulseX, twoLobeY, noise };

// A deterministic synthetic move of about baseLength raw samples, framed by a few samples at rest.
samples syntheticMove(moveKind kind, uint32_t seed, uint32_t baseLength = 90);

// perClass pulse moves (class 0), perClass two-lobe moves (class 1) and perClass noise negatives.
std::vector<example> syntheticExamples(uint32_t seed, uint32_t perClass);

// Reads a text trace: one sample "x y z" a line; a line "move N" starts a move of class N (-1 for a
// negative example); blank lines and lines starting with '#' are skipped. False on a malformed line.
bool readTrace(const std::string& text, std::vector<example>& out);

struct options {
  std::vector<std::string> classNames{"pulse", "twoLobe"};
  bool fancy = true;
  bool allowRejection = true;
  bool withSegmenter = false;
  bool asPair = false;
  // A pair's second member (asPair only).
  bool pairSecond = false;
  // The classifier (and a pair's members) may be tuned to a player's own moves.
  bool tunable = false;
};

// The processed samples a fresh stream derives from raw samples (the runtime must be open).
lm::gaussianXMotionClassifier* makeGaussian(const std::vector<example>& examples, const options& opts);
// The classifier as the options ask (a pair when asPair); owned by the caller (heapDelete).
lm::motionClassifier* makeClassifier(const std::vector<example>& examples, const options& opts);
// The classifier's "lmClassifier" buffer; empty when writing fails.
std::vector<uint8_t> serializeClassifier(lm::motionClassifier* c);
// makeClassifier then serializeClassifier, freeing the classifier.
std::vector<uint8_t> makeClassifierBuffer(const std::vector<example>& examples, const options& opts);

}  // namespace classmaker
