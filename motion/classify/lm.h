// The flat interface of the motion-recognition runtime: every object it hands out (streams, recordings,
// motion sets, serial buffers, classifiers) lives on the runtime's own heap, in the registry of live
// objects, until its delete function or lmClose. The runtime has no lock: one thread at a time.
#pragma once

#include <cstdint>

#include "motion/core/lmTypes.h"

namespace lm {
class acc;
class motion;
class motionClassifier;
class motionSet;
class serial;
}  // namespace lm

using lmAcc = lm::acc*;
using lmMotion = lm::motion*;
using lmClassifier = lm::motionClassifier*;
using lmMotionSet = lm::motionSet*;
using lmSerial = lm::serial*;

// The most raw samples one recording keeps.
extern const uint32_t lmMaxUpdatesPerRecording;

// ---- Opening and closing -------------------------------------------------------------------------------

// Opens the runtime over the host's allocation callbacks: installs the runtime heap, prints the banner
// and registers every persistable type. Opening twice without closing is a fatal error.
void lmOpenMemoryCallback(void* (*allocate)(unsigned long size), void (*release)(void* p));
// Frees every object still alive, the runtime's process-wide objects and the heap; always 0.
int lmClose();

// ---- Streams and recordings ------------------------------------------------------------------------------

lmAcc lmNewAcc(int controllerType);
// Refused (the stream kept) while the stream records or classifies.
void lmDeleteAcc(lmAcc a);
// One raw sample, in units of gravity.
void lmUpdate(lmAcc a, const lmAccState* sample);
// A new registered recording on the stream; the stream records until lmEndRecording.
lmMotion lmBeginRecording(lmAcc a);
void lmEndRecording(lmAcc a);
void lmDeleteMotion(lmMotion m);

// ---- Classification
// ----------------------------------------------------------------------------------------

void lmBeginClassify(lmAcc a, lmClassifier c);
// Forces the outstanding work through; the recognised class or lmUndeterminedClass.
short lmEndClassify(lmAcc a);
// The class of the last move that the stream's segmenter ended by itself since its classification
// began, or lmUndeterminedClass. lmEndClassify answers only for a move still in progress; a move the
// segmenter stopped or abandoned earlier has its result here.
short lmGetSegmentedClass(lmAcc a);
// Reads an "lmClassifier" serial buffer (the caller keeps its buffer); null for a damaged, foreign or
// too old buffer.
lmClassifier lmUnserializeClassifier(const char* buffer, int length);
// Refused (the classifier kept) while a stream classifies with it.
void lmDeleteClassifier(lmClassifier c);
void lmSetCalcMotionAccuracy(lmClassifier c, bool on);
// The 0-to-1 accuracy, for class classID, of the move that the stream's last ended classification
// judged; 0 when that classification computed no accuracy.
float lmGetMotionAccuracy(lmAcc a, short classID, float accuracyScale);

// ---- Motion sets and serial buffers -----------------------------------------------------------------------

lmMotionSet lmNewSet(const char* name);
void lmAddToSet(lmMotionSet set, lmMotion m);
// Frees the set and those of its motions that no other registered set holds.
void lmDeleteSetAndMotions(lmMotionSet set);
// Writes the set into a new "lmMotionSet" serial buffer, which owns the bytes until lmDeleteSerial.
lmSerial lmSerializeSet(lmMotionSet set, char** buffer, int* size);
void lmDeleteSerial(lmSerial s);
