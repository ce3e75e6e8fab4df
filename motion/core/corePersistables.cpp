/*
 * Enters the core's types in the runtime's registry, one usePersistable call per type, with the
 * motion data model kept apart from the segmenter and the features its graph is made of.
 */
#include "motion/core/corePersistables.h"

#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/motionClassifier.h"
#include "motion/core/motionSet.h"
#include "motion/core/serial.h"

namespace lm {

void useMotionPersistables() {
  VeVeza::usePersistable<metadata>();
  VeVeza::usePersistable<motionData>();
  VeVeza::usePersistable<motion>();
  VeVeza::usePersistable<motionSet>();
  VeVeza::usePersistable<readableHeader>();
  VeVeza::usePersistable<embeddedMotion>();
  VeVeza::usePersistable<nameMap>();
}

void useSegmenterPersistables() {
  VeVeza::usePersistable<alphaBetaSegmenter>();
  VeVeza::usePersistable<alphaBeta>();
  VeVeza::usePersistable<alphaBetaStopPredictor>();
  VeVeza::usePersistable<forceMagnitude>();
  VeVeza::usePersistable<greaterThan>();
  VeVeza::usePersistable<invScoreIntegral>();
  // Each instance of the template is a type with a name of its own, so a maxIndex over another
  // element type needs its own line here as well as an explicit instantiation in features.cpp.
  VeVeza::usePersistable<maxIndex<lmFeature>>();
  VeVeza::usePersistable<quiescence>();
  VeVeza::usePersistable<relativeConfidence>();
  VeVeza::usePersistable<lmLeafFeature>();
  VeVeza::usePersistable<lmNodeFeature>();
  // The feature lists a segmenter points to.
  VeVeza::usePersistable<VeVeza::consolePersistList<lmFeature*>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<invScoreIntegral*>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<alphaBeta*>>();
}

}  // namespace lm
