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
// Suspends (1) or resumes (0) the playing videos; the disc-error screen passes flag 1, the HOME Button
// Menu 0.
void BIKSuspendPlayingVideo(int32_t suspend, int32_t flag);
// Pauses every video (before the console switches off).
void BIKPauseAll(void* buffer);

// The video players that scripts drive. Least form: no player can be opened yet, so creation answers -1
// and the others have nothing to act on.
struct MATH_tdst_Vector_;
// Opens a player for the file drawn between the two corners (screen fractions); its index, -1 when none.
int32_t BIKCreate(const char* path, const MATH_tdst_Vector_* topLeft, const MATH_tdst_Vector_* bottomRight,
                  uint32_t flags);
void BIKSetPriority(int32_t index, int32_t priority);
void BIKSetAlpha(int32_t index, float alpha);
int32_t BIKStop(int32_t index);
int32_t BIKIsPlaying(int32_t index);
void BIKSyncVideoWithAudio(int32_t index, int32_t mode, float value);
