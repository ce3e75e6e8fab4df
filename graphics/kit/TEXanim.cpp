#include "graphics/kit/TEXanim.h"

void TEX_Anim_Update(GDInterface*) {}
