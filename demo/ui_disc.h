// The demo disc's interface files: beside the archive, the health-and-safety strap picture shown at start,
// the loading screen's picture and the HOME menu's not-available icon; in the archive the text package
// with the demo's lines in the seven languages and the Flash package with the score clip. Answers false
// with a message on standard error when a file cannot be written.
#pragma once

#include <cstdint>
#include <string>

#include "tools/worldwriter.h"

namespace demo {

bool AddUi(tools::Level* level, const std::string& discDir);
// The text object that shows the on-screen lines in the font the font writer draws, with its material,
// font texture and descriptor; answers the object's key, for the stage world's object list.
uint32_t AddLines(tools::Level* level);

}  // namespace demo
