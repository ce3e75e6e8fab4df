// The stage world's texts: the world names a text key, and the archive holds one text file under that key
// for each text-file language (the key in its binarized form), which the loader reads once the world's
// loading pass ends, and the English one under the plain key, without which the world keeps no text key.
#pragma once

#include <cstdint>

namespace tools {
class Level;
}  // namespace tools

namespace demo {

// The key the stage world names for its texts.
constexpr uint32_t kStageTextKey = 0x3D000210;

// The text files' load streams; answers the key the world names.
uint32_t AddStageTexts(tools::Level* level);

}  // namespace demo
