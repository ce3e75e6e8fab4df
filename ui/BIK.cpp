#include "ui/BIK.h"

void BIKRunVideoIntro() {}
void BIKDestroyAll() {}
int32_t BIKRender2Texture() { return 0; }
