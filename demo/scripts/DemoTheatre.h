// The gallery's puppet theatre, which the remote's minus button walks on to from the gallery: where it
// stands in the stage's world, far beyond the gallery's other rooms, and what its scripts find there. A
// painted backdrop behind the boards turns from day to night and back; the hero, who wears a hat, and the
// jester play their scene on the boards, moved by the theatre's scripts and by the cues keyed on the
// prompter's track; the chorus stands at the back. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The theatre's middle on the floor's level; the view stands kTheatreX to the right of the stage's and
// walks in from the stage view's own depth to kTheatreWalkTo along -y, over kTheatreWalkFrames.
constexpr float kTheatreX = 560.0f, kTheatreFloor = -2.0f;
constexpr float kTheatreWalkTo = 3.0f;
constexpr int32_t kTheatreWalkFrames = 200;
// The backdrop's face, across the back of the boards.
constexpr float kTheatreBackdropY = -13.0f;
// The puppets' marks on the boards: the hero on the view's right, the jester on its left (the view looks
// along -y, z up, so +x is on its left).
constexpr float kTheatreHeroX = kTheatreX - 1.5f, kTheatreJesterX = kTheatreX + 1.5f;
constexpr float kTheatreMarkY = -9.0f;
// The hero's hat sits this high over the hero's feet.
constexpr float kTheatreHatZ = 1.6f;
// The chorus: two small puppets at the back, either side of the middle.
constexpr float kTheatreChorusY = -11.5f, kTheatreChorusHalf = 3.2f;
// The curtain hangs across the front of the boards, down to the floor, until the play begins.
constexpr float kTheatreCurtainY = -6.0f;
// The jester's character effects: the vanishing trick (group 1, its selector 1 the vanish, 2 the return)
// and the blink (group 2), which dissolve the jester's figure by the alpha test of its material.
constexpr int32_t kTheatreTrickGroup = 1, kTheatreBlinkGroup = 2;
constexpr int32_t kTheatreVanish = 1, kTheatreReturn = 2;
constexpr int32_t kTheatreVanishAlpha = 1, kTheatreReturnAlpha = 2, kTheatreBlinkAlpha = 3;
// The jester's and the chorus's own materials.
constexpr uint32_t kTheatreJesterMaterial = 0x3D00FA0C, kTheatreChorusMaterial = 0x3D00FA13;
// The jester's second costume, and the hidden object far below the theatre that holds it on the disc.
constexpr uint32_t kTheatreCostumeMaterial = 0x3D00FA0B;
constexpr float kTheatreWardrobeAt[3] = {kTheatreX, 0.0f, -60.0f};
// The prompter's message to the hero, sent by a cue: the hero bows.
constexpr int32_t kTheatreBowMessage = 0x7EA7;
// The play, in the theatre's own frames: the curtain rises, the hero greets, night falls, the jester's
// trick, the hat changes heads, day returns, the bow, the curtain falls.
constexpr int32_t kTheatreCurtainUp = 20, kTheatreCurtainUpFrames = 40;
constexpr int32_t kTheatreCuesFrom = 60;
constexpr int32_t kTheatreNightAt = 120, kTheatreTrickAt = 160, kTheatreReturnAt = 220;
constexpr int32_t kTheatreHatAt = 260, kTheatreDayAt = 320, kTheatreBowAt = 360;
constexpr int32_t kTheatreCurtainDown = 400;
// The play's title card, shown stretched over the top of the backdrop while the curtain rises.
constexpr const char* kTheatreTitleVideo = "ScreeningTitles.bik";

}  // namespace demo

struct MATH_tdst_Matrix_;
struct WOR_tdst_View_;
struct WOR_tdst_World_;

namespace demo {

// The theatre's scripts (GalleryScript.cpp): the gallery opens the theatre with it; once the minus button
// has walked the view on, GalleryScriptFrame places the view (after the gallery's own placing), plays the
// play and answers true; the gallery's close puts the theatre back as it was.
void OpenGalleryScript(WOR_tdst_World_* world);
bool GalleryScriptFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryScript();

}  // namespace demo
