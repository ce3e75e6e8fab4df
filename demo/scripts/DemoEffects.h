// The gallery's clock room, which the remote's 1 button walks on to from the gallery: where it stands in the
// stage's world, far beyond the gallery's other rooms, and what its scripts find there. The room plays with
// time: the screen rewinds, slows down and hastens in turn while a gauge counts the room's clock down, a
// fountain throws its spray across a basin, and a lamp on the back wall shines until a sliding screen
// passes in front of it. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The room's middle on the floor's level; the view stands kClockX to the right of the stage's and walks in
// from the stage view's own depth to kClockWalkTo along -y, over kClockWalkFrames.
constexpr float kClockX = 330.0f, kClockFloor = -2.0f;
constexpr float kClockWalkTo = -3.0f;
constexpr int32_t kClockWalkFrames = 420;
// The back wall's face, and the lamp on it (its flare hangs just in front of the lamp's face).
constexpr float kClockWallY = -14.0f, kClockLampX = kClockX + 1.0f, kClockLampZ = 0.6f;
constexpr float kClockFlareY = kClockWallY + 0.35f;
// The sliding screen: a board kClockScreenY deep that the scripts slide along x from kClockScreenFrom to
// kClockScreenTo and back, once every kClockScreenPeriod frames, passing between the view and the lamp.
constexpr float kClockScreenY = -10.0f, kClockScreenZ = -0.4f;
constexpr float kClockScreenFrom = kClockX - 3.0f, kClockScreenTo = kClockX + 4.0f;
constexpr int32_t kClockScreenPeriod = 240;
// The fountain's basin, on the view's right, and the height of its water where the spray flies.
constexpr float kClockBasinX = kClockX - 1.6f, kClockBasinY = -8.0f, kClockWaterZ = -1.7f;
// The lamp's flare: its half-size before the depth division, its fade time and its colour (red in the
// low byte: a cold white-blue).
constexpr float kClockFlareSize = 2.0f, kClockFlareFade = 0.3f;
constexpr uint32_t kClockFlareColour = 0xFFFFE0C0u;
// The object that lends the room's frame its material, hidden far below the room.
constexpr float kClockFrameAt[3] = {kClockX, 0.0f, -60.0f};

}  // namespace demo
