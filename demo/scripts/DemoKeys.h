// Archive keys of the demo disc's script data, shared by the disc maker and the compiled scripts.
#pragma once

#include <cstdint>

namespace demo {

// The universe: the archive names it, and its script instance is the file under this key.
constexpr uint32_t kUniverseKey = 0x3D000001;
constexpr uint32_t kModelListKey = 0xFC000006;
constexpr uint32_t kUniverseModelKey = 0x3D000011;
constexpr uint32_t kUniverseVarsKey = 0x3D000012;
constexpr uint32_t kUniverseTrackKey = 0x3D000013;  // track 0 of the universe: the frame counter

// The demo's world list: the start map ("--StartMap-3D000100"), which the universe loads itself when the
// program is started without one.
constexpr uint32_t kWorldListKey = 0x3D000100;

// The sounds of the stage world's sound package.
constexpr uint32_t kEffectEventId = 0x00010001;
constexpr uint32_t kMusicEventId = 0x00010002;

// The dancer's character-effect group that a well-judged move starts.
constexpr int32_t kDancerEffectGroup = 1;

}  // namespace demo
