// The gallery's sound studio, which the remote's plus button opens from the gallery: a mixing desk
// hidden under the gallery's floor (it has no look of its own; what the studio does is heard), whose
// sound bank names the sounds the studio works with. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

#include "demo/scripts/DemoGallery.h"
#include "demo/scripts/DemoKeys.h"

namespace demo {

// The desk, under the gallery's middle.
constexpr float kStudioDeskAt[3] = {kGalleryX, kGalleryY, kGalleryFloor - 8.0f};
constexpr const char* kStudioDeskName = "StudioDesk";
// The desk's bank: its name and its sounds, by index. The third entry is left empty (a slot the studio
// has not filled yet): asking for it gives no sound.
constexpr const char* kStudioBankName = "Studio desk";
constexpr uint32_t kStudioBankCrowd = 0, kStudioBankJudged = 1, kStudioBankEmpty = 2, kStudioBankBeep = 3;
constexpr uint32_t kStudioBankFader = 4, kStudioBankCountIn = 5;
constexpr uint32_t kStudioBankSize = 6;
constexpr uint32_t kStudioBankEvents[kStudioBankSize] = {
    kCrowdEventId, kJudgedEventId, 0, kBeepEventId, kStudioFaderEventId, kStudioCountInEventId};
// The audio type each bank sound plays with: sound effects, stoppable.
constexpr uint32_t kStudioEffectType = 13;

// The studio's programme, in its own frames from the press: the desk's crowd and a judged move's sound
// start; a cut pauses every sound (the gallery's chimes too) and ends; the desk alone is paused and
// resumed; the desk's fader takes its sounds down; they stop; the count-in (beep, rest, beep) sounds on the
// remote's speaker; the studio's session ends.
constexpr int32_t kStudioStart = 10, kStudioCut = 90, kStudioCutEnd = 150, kStudioPause = 210;
constexpr int32_t kStudioResume = 270, kStudioFader = 310, kStudioStop = 370, kStudioBeep = 390;
constexpr int32_t kStudioEnd = 430;

}  // namespace demo
