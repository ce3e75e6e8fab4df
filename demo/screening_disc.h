// The screening room on the demo disc (demo/scripts/DemoScreening.h says where it stands): a screen whose
// video texture modifier shows the programme's reels and a marquee whose Flash texture modifier shows the
// programme, with the videos under "/videos" and the room's movies for the disc's Flash package. The
// scripts (Screening.cpp) play the titles, the reels and the pause screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kits/kitwriter.h"
#include "tools/worldwriter.h"

namespace demo {

// Adds the room's files and objects; answers the object keys for the stage world's list.
std::vector<uint32_t> AddScreening(tools::Level* level);
// The room's movies for the disc's Flash package.
std::vector<kitwriter::PackageEntry> ScreeningMovies();
// Writes the titles and the reels into the disc's "videos" folder; false (with a line on standard error)
// when a file cannot be written.
bool WriteScreeningVideos(const std::string& discDir);

}  // namespace demo
