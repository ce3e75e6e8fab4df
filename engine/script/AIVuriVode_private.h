// The motion-recognition bridge's operations on the motion runtime's own handles, kept from the bridge's
// public header so that its callers (the shell, the compiled scripts) do not see the runtime.
#pragma once

#include "engine/script/AIVuriVode.h"
#include "motion/classify/lm.h"

// Keeps the serialised set as the next pending record (and on the flash memory); false, with a console
// line saying why, when it is not kept: the records are all used, the name is refused, or the set
// serialises to more than a record holds.
bool AI_VURIVODE_SerializeMotionSet(char* fileName, lmMotionSet set);
// The classifier loaded under id, or null.
lmClassifier AI_VURIVODE_GetClassifier(int id);
// Reads the disc file and rebuilds its classifier; null when the file is missing, empty, short or refused.
lmClassifier AI_VURIVODE_UnserializeClassifier(char* fileName);
