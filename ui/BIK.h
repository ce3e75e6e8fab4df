// The video manager's entry points used by the start cycle and the frame loop. Least form: there are no
// video players yet, so the intro ends at once and nothing renders into a texture.
#pragma once

#include <cstdint>

// Plays the logo video.
void BIKRunVideoIntro();
// Destroys every video player.
void BIKDestroyAll();
// Renders the video textures; non-zero when something was rendered.
int32_t BIKRender2Texture();
