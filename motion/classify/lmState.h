// The registry of the runtime's live objects, behind the flat interface.
#pragma once

#include <cstdint>

#include "motion/classify/acc.h"
#include "motion/core/motionSet.h"
#include "motion/core/serial.h"

namespace lm {

class lmState {
 public:
  lmState() = default;
  lmState(const lmState&) = delete;
  lmState& operator=(const lmState&) = delete;
  // Frees every remaining stream, recording, set, serial buffer and classifier, in that order.
  ~lmState();

  acc* newAcc(int32_t controllerType);
  embeddedMotion* newMotion(const char* name);
  motionSet* newMotionSet(const char* name);
  serial* newSerial();
  void declareClassifier(motionClassifier* c) { classifiers.push_back(c); }
  void deleteAcc(acc* a);
  void deleteMotion(motion* m);
  void deleteMotionSetAndMotions(motionSet* set);
  void deleteSerial(serial* s);
  void deleteClassifier(motionClassifier* c);
  void setMemoryCallbackMode() { memoryCallbackMode = true; }
  bool isInMemoryCallbackMode() const { return memoryCallbackMode; }

  VeVeza::consoleList<acc*> accs;
  VeVeza::consoleList<motion*> motions;
  VeVeza::consoleList<motionSet*> sets;
  VeVeza::consoleList<serial*> serials;
  VeVeza::consoleList<motionClassifier*> classifiers;
  bool memoryCallbackMode = false;
};

// The one registry; null while the runtime is closed.
extern lmState* globalState;

// Registers every persistable type of the runtime.
void useAllPersistables();

// Derives a motion's processed samples again by playing its raw samples through a fresh stream, and cuts
// an embedded motion down to its move; the runtime installs both for the motion data model.
void reSampleMotion(motion& m);
void unembedMotion(embeddedMotion& m);

}  // namespace lm
