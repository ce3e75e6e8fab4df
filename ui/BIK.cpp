#include "ui/BIK.h"

void BIKRunVideoIntro() {}
void BIKDestroyAll() {}
int32_t BIKInit() { return 1; }
int32_t BIKRender2Texture() { return 0; }
void BIKSuspendPlayingVideo(int32_t, int32_t) {}
void BIKPauseAll(void*) {}
