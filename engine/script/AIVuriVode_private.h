// The motion-recognition bridge's operations on the motion runtime's own handles, kept from the bridge's
// public header so that its callers (the shell, the compiled scripts) do not see the runtime.
#pragma once

#include "engine/script/AIVuriVode.h"
#include "motion/classify/lm.h"

void AI_VURIVODE_SerializeMotionSet(char* fileName, lmMotionSet set);
// The classifier loaded under id, or null.
lmClassifier AI_VURIVODE_GetClassifier(int id);
// Reads the disc file and rebuilds its classifier; null when the file is missing, empty, short or refused.
lmClassifier AI_VURIVODE_UnserializeClassifier(char* fileName);
