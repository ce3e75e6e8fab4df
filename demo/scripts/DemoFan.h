// The gallery's fan: a little figure in the grass behind the walker's turn at the view's left, which
// cheers the walker as it comes its way and rests once tired. What it does next is the decision system's
// choice: its object names the disc's decision file (rules, behaviour sets and its mind) and its
// personality, which tunes its moves. Shared by the disc maker (gallery_fan.cpp) and the scripts
// (GalleryFan.cpp).
#pragma once

#include <cstdint>

#include "demo/scripts/DemoGallery.h"

struct WOR_tdst_World_;
struct OBJ_tdst_GameObject_;

namespace demo {

// Where it stands, its half width and its height.
constexpr float kFanX = kGalleryX + 3.3f, kFanY = kGalleryY + 2.5f, kFanHalf = 0.22f, kFanHeight = 0.6f;
// Its wand stands beside it, reaching above it: the fan takes it up while the gallery is open (it hangs
// from the fan and goes with its moves) and puts it down when it closes.
constexpr float kFanWandX = kFanX + kFanHalf + 0.06f, kFanWandHalf = 0.025f, kFanWandHeight = 0.95f;
// The walker is near the fan while it is within this far of it (along the walk, which runs across the
// fan's view). The walker tells the fan by its key when it comes near and when it goes; the message
// reaches the fan's box at the next frame's delivery.
constexpr float kFanSeesWithin = 5.0f;
constexpr float kFanNearFromX = kFanX - kFanSeesWithin;
// Its object's key (the walker's messages are addressed to it), its decision file's and its personality's.
constexpr uint32_t kFanKey = 0x3D0A5000, kFanDecisionKey = 0x3D0A5001, kFanPersonalityKey = 0x3D0A5002;
constexpr uint32_t kFanWandKey = 0x3D0A5006;
// The decision file's rule set, by name: the scripts look it up by its name's CRC.
constexpr const char* kFanRules = "FanRules";
// The set of all its moves: while it is enabled the fan moves.
constexpr const char* kFanMovesSet = "FanMoves";
// The predicates of the mind's first row that the scripts set (bit numbers): the walker is near, the fan
// is tired.
constexpr int32_t kFanNearBit = 0, kFanTiredBit = 1;
// The walker's messages.
constexpr int32_t kFanMessageNear = 1, kFanMessageGone = 2;
// The mind's attributes, in its order: its energy (the level calibrator's row at the fan's level), the
// wave's weight, the hop's height (energy times kFanHopPerEnergy), the spin's turns (energy plus
// kFanSpinExtra) and what it calls out.
enum FanAttribute : uint16_t {
  kFanEnergy,
  kFanWaveWeight,
  kFanHopHeight,
  kFanSpinTurns,
  kFanCheerWord,
  kFanAttributes
};
// What it calls out as it cheers (a string attribute).
constexpr const char* kFanCheer = "Hurray!";
// The moves, each a behaviour whose code is its name; its memory slot is its number.
enum FanMove : uint16_t { kFanHop, kFanSpin, kFanWave, kFanRest, kFanMoves };
constexpr const char* kFanMoveName[kFanMoves] = {"hop", "spin", "wave", "rest"};
// The energy at each level; the hop's height and the spin's turns from it.
constexpr float kFanEnergyAt[3] = {0.5f, 0.8f, 1.0f};
constexpr float kFanHopPerEnergy = 0.4f, kFanSpinExtra = 0.5f;
constexpr int32_t kFanWaveWeightValue = 2;
// A spin may come only this long after the last (seconds); a hop, at most twice in a row.
constexpr float kFanSpinCooldown = 2.0f;
constexpr uint32_t kFanHopMaxPlays = 2;
// The personality's values, in order: its level (the calibrator's column), a move's frames, a rest's
// frames and the cheers after which it is tired. Its moment 0 is the hop's lift (frame, percent) keys.
enum FanValue { kFanLevel, kFanMoveFrames, kFanRestFrames, kFanTiredAfter, kFanValues };
constexpr int32_t kFanPersonality[kFanValues] = {2, 30, 40, 3};
constexpr int32_t kFanLiftKeys[][2] = {{0, 0}, {7, 70}, {15, 100}, {23, 70}, {30, 0}};
constexpr const char* kFanName = "Keen fan";

// The fan's scripts (GalleryFan.cpp), run by the gallery's.
void OpenGalleryFan(WOR_tdst_World_* world, OBJ_tdst_GameObject_* walker);
void GalleryFanFrame(int32_t frame);
void CloseGalleryFan();

}  // namespace demo
