// The demo disc's interface files: beside the archive, the health-and-safety strap picture shown at start,
// the loading screen's picture and the HOME menu's not-available icon; in the archive the text package
// with the demo's lines in the seven languages and the Flash package with the score clip. Answers false
// with a message on standard error when a file cannot be written.
#pragma once

#include <cstdint>
#include <string>

#include "tools/worldwriter.h"

namespace demo {

// Writes the interface's files and bakes the disc's fonts; false (with a line saying why) when it cannot.
bool AddUi(tools::Level* level, const std::string& discDir);
// The text object that shows the on-screen lines in the fonts AddUi baked, with its materials, font
// textures and descriptors; answers the object's key, for the stage world's object list.
uint32_t AddLines(tools::Level* level);

}  // namespace demo
