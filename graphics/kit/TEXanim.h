// Animated textures: advanced once per frame by the frame loop. Least form: there are none yet.
#pragma once

class GDInterface;

void TEX_Anim_Update(GDInterface* display);
