// The video manager's entry points used by the start cycle and the frame loop. Least form: there are no
// video players yet, so the intro ends at once and nothing renders into a texture.
#pragma once

#include <cstdint>

// Plays the logo video.
void BIKRunVideoIntro();
// Destroys every video player.
void BIKDestroyAll();
// Starts the video manager again after BIKDestroyAll; 1 (the manager is already built).
int32_t BIKInit();
// Renders the video textures; non-zero when something was rendered.
int32_t BIKRender2Texture();
// Suspends (1) or resumes (0) the playing videos; the disc-error screen passes flag 1, the HOME Button
// Menu 0.
void BIKSuspendPlayingVideo(int32_t suspend, int32_t flag);
// Pauses every video (before the console switches off).
void BIKPauseAll(void* buffer);
