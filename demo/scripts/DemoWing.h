// The gallery's far wing, which the cross's right opens from the gallery: two rooms and a closet, far to the
// right of the gallery, laid out for the visibility tree. The hall holds the view; a wall with a doorway
// parts it from the inner room, which the view sees only through the doorway; a closet opens off the
// hall, out of the view. On the hall's left a bed of flower boxes is held by a quadtree, and a screen
// stands in front of its back row, hiding it from the view. A cart rolls from the hall through the
// doorway into the inner room and back. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The wing stands kWingX to the right of the stage; the view stands kWingX to the right of the stage's,
// kWingViewBack further from the doorway than the stage's from its dancer, and walks in kWingWalk over
// kWingWalkFrames.
constexpr float kWingX = 200.0f, kWingFloor = -2.0f;
constexpr float kWingViewBack = 6.0f, kWingWalk = 1.5f;
constexpr int32_t kWingWalkFrames = 120;
// The sectors' boxes, in the wing's x (about kWingX) and the world's y and z: the hall about the view,
// the inner room beyond the wall (further along -y), the closet off the hall's left side, out of the view.
constexpr float kHallMinY = -7.9f, kHallMaxY = 10.0f, kRoomMinY = -20.0f;
constexpr float kWingHalfX = 12.0f, kWingMinZ = -3.0f, kWingMaxZ = 6.0f;
constexpr float kClosetMaxX = 24.0f, kClosetMinY = 1.0f, kClosetMaxY = 6.0f;
// The wall between the hall and the inner room, and its doorway (centred on the view's x).
constexpr float kWallY = -7.7f, kWallHalfThick = 0.15f, kDoorHalfWidth = 1.2f, kDoorTop = 0.6f;
constexpr float kWallTop = 3.0f;
// The inner room's statue, straight through the doorway; and its two urns, one each side, behind the wall.
constexpr float kStatueY = -14.0f, kUrnOffX = 4.0f, kUrnY = -11.0f;
// The bed of flower boxes on the hall's left (+x): a front row at kBedFrontY, a back row at kBedBackY, at
// kBedBoxX[] from the wing's middle; the quadtree's box about them; the screen in front of the back row.
constexpr float kBedFrontY = -1.0f, kBedBackY = -4.0f;
constexpr float kBedBoxX[3] = {1.0f, 1.7f, 2.4f};
constexpr float kBedMinX = 0.5f, kBedMaxX = 3.0f, kBedMinY = -4.5f, kBedMaxY = -0.5f;
constexpr float kScreenY = -2.5f, kScreenMinX = 0.4f, kScreenMaxX = 3.4f, kScreenTop = 0.0f;
// The cart rolls along the view's line from kCartNearY in the hall to kCartFarY in the inner room and
// back, once every kCartFrames.
constexpr float kCartNearY = -5.5f, kCartFarY = -12.0f;
constexpr int32_t kCartFrames = 240;

// The pictures on the hall's wall, in front of it: four across (kPictureX from the wing's middle, two each
// side of the doorway), two rows high (kPictureZ), each a square panel 2 x kPictureHalf wide. Each is
// painted in a file of its own kind, in two colours (0xAARRGGBB) in a checker of four squares (the
// 4-bit OTX picture's palette has alpha, which the display keeps in 4 bits a component: its colours repeat
// their high nibbles); the animated picture shows its three frames' colours in turn, kPictureFrameTicks
// sixtieths of a second each. The blocks picture's colours are RGB565: magenta and lime.
constexpr int32_t kPictures = 8;
constexpr int32_t kPictureBmp = 0, kPictureRaw256 = 1, kPictureRaw16 = 2, kPictureAnimated = 3;
constexpr int32_t kPictureOtx256 = 4, kPictureOtx16 = 5, kPictureBlocks = 6, kPictureRunLength = 7;
constexpr float kPictureX[4] = {3.4f, 2.0f, -2.0f, -3.4f};
constexpr float kPictureZ[2] = {1.95f, 0.8f};
constexpr float kPictureY = kWallY + kWallHalfThick + 0.05f, kPictureHalf = 0.55f;
constexpr uint32_t kPictureColours[kPictures][2] = {{0xFFE02020u, 0xFFF0F0F0u}, {0xFF20C040u, 0xFFF0E030u},
                                                    {0xFF3030E0u, 0xFFF08020u}, {0, 0},
                                                    {0xFFC040E0u, 0xFF40E0E0u}, {0xFFEE66AAu, 0xFF111111u},
                                                    {0xFFFF00FFu, 0xFF84FF00u}, {0xFFA0A040u, 0xFF4060C0u}};
constexpr uint16_t kPictureBlockColours[2] = {0xF81F, 0x87E0};
constexpr uint32_t kPictureFrames[3] = {0xFFFF4080u, 0xFF80FF80u, 0xFF8080FFu};
constexpr uint16_t kPictureFrameTicks = 20;

// The banner across the lintel's face (kWingBannerZ up to kWingBannerZ + kWingBannerHeight), its stripes
// scrolling; the sign on the wall at the doorway's right, at kWingSignZ, red and green in turn.
constexpr float kWingBannerZ = 0.75f, kWingBannerHeight = 0.35f, kWingSignZ = -0.4f;
constexpr uint32_t kWingBannerColours[2] = {0xFF209090u, 0xFFC09028u};
constexpr uint32_t kWingSignColours[2] = {0xFFE01010u, 0xFF10E010u};
// The banner's stripes roll half a texture a second, and kWingBannerFastSpeed textures a second once the
// view has walked in.
constexpr float kWingBannerFastSpeed = 1.0f;

// The lantern the cart carries, kWingLanternOnCart above the cart's floor: a box 2 x kWingLanternHalf
// wide and kWingLanternTall high, drawn in its level of detail's colour (0xAARRGGBB: gold near, silver
// further, patinated bronze furthest); the level-of-detail byte above kWingLanternLOD[0] draws the first
// level, above kWingLanternLOD[1] the second, the third below. The byte is the lantern's size on screen in
// pixels: some 40 with the cart nearest the view, some 24 at the far end of its roll.
constexpr float kWingLanternOnCart = 0.5f, kWingLanternHalf = 0.15f, kWingLanternTall = 0.45f;
constexpr uint32_t kWingLanternColours[3] = {0xFFF0C020u, 0xFFC8D0D8u, 0xFF5A7A4Au};
constexpr uint8_t kWingLanternLOD[2] = {35, 28};

// The rose window on the lintel's face above the banner, at kWingRoseZ, 2 x kWingRoseHalf wide: a cross
// (0xAARRGGBB) on a ground, its top left quarter in a colour of its own. The scripts give its texture a
// quarter turn every kWingRoseStepFrames of the view's stay, then set it turning steadily by
// kWingRoseSpeed tenths of a degree a second (a speed whose bit 9, which also asks for an equal depth
// test, is clear), its zoom breathing all the while.
constexpr float kWingRoseZ = 2.05f, kWingRoseHalf = 0.5f;
constexpr uint32_t kWingRoseColours[3] = {0xFFF8F0C0u, 0xFF283070u, 0xFFD03030u};
constexpr int32_t kWingRoseStepFrames = 30, kWingRoseSteps = 4;
constexpr float kWingRoseSpeed = 1200.0f;

// The ivy panel on the hall's right, kWingIvyX from the wing's middle and standing at kWingIvyY in front of
// the wall, a square face 2 x kWingIvyHalf wide towards the view: its leaves are sprites of a sprite
// generator over the face, green (0xAARRGGBB) with a darker vein across each.
constexpr float kWingIvyX = -3.1f, kWingIvyY = -6.8f, kWingIvyHalf = 0.6f;
constexpr uint32_t kWingIvyColours[2] = {0xFF30A040u, 0xFF105020u};

// The wing's lens: from frame kWingLensFrame of the view's stay it shows the screen's after-effects, one
// every kWingLensStepFrames, in the order of kWingLensEffects (the effect's bit and up to three of its
// parameters, the last ones zero when unused), then takes the last one off.
constexpr int32_t kWingLensFrame = 260, kWingLensStepFrames = 12, kWingLensSteps = 7;
struct WingLensEffect {
  uint32_t bit;
  float parameters[3];
  const char* name;
};
// Bits as the after-effects' table numbers them: motion blur 0x2, blur 0x4, motion smooth
// 0x8, zoom smooth 0x10, remanence 0x40, contrast 0x100, big blur 0x4000000.
constexpr WingLensEffect kWingLensEffects[kWingLensSteps] = {
    {0x4u, {1.0f, 0.0f, 0.0f}, "the whole hall blurs softly"},
    {0x4000000u, {0.02f, 1.0f, 0.0f}, "the hall blurs deeply"},
    {0x8u, {0.012f, 0.008f, 0.0f}, "the hall smears sideways"},
    {0x10u, {0.6f, 0.0f, 0.0f}, "the hall smears from its middle"},
    {0x2u, {0.6f, 0.0f, 0.0f}, "the rolling cart blurs"},
    {0x40u, {0.2f, 0.0f, 0.0f}, "the hall glows and the cart leaves a trail"},
    {0x100u, {0.2f, 0.0f, 0.0f}, "the hall's colours fade towards grey"},
};
constexpr int32_t kWingLensEnd = kWingLensFrame + kWingLensStepFrames * kWingLensSteps;

// The wing's notice in the bottom right corner, centred on (kNoticeX, kNoticeY) (fractions of the screen):
// the time the view has stayed in the wing, then the count of the wing's pieces drawn out of all of them.
constexpr float kNoticeX = 0.88f, kNoticeY = 0.86f;
constexpr float kNoticeLetterWidth = 12.0f / 640.0f, kNoticeLetterHeight = 24.0f / 480.0f;
// The clock's letters and the count's, red, green and blue.
constexpr unsigned char kNoticeClockRgb[3] = {0x60, 0xE0, 0xFF}, kNoticeCountRgb[3] = {0x60, 0xFF, 0x60};

}  // namespace demo
