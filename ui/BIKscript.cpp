// The video players that scripts drive. Least form: no player opens yet.
#include "ui/BIK.h"

int32_t BIKCreate(const char*, const MATH_tdst_Vector_*, const MATH_tdst_Vector_*, uint32_t) { return -1; }
void BIKSetPriority(int32_t, int32_t) {}
void BIKSetAlpha(int32_t, float) {}
int32_t BIKStop(int32_t) { return 0; }
int32_t BIKIsPlaying(int32_t) { return 0; }
void BIKSyncVideoWithAudio(int32_t, int32_t, float) {}
