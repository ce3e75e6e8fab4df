// The dance's part of the demo disc: the move classifiers, trained by the classifier maker from synthetic
// moves; the input traces that dance the song well and badly, and the one of four players, a visit to the
// gallery and one to the practice room; the banner textures the save file needs. Each writer answers false
// with a message on standard error when a file cannot be written.
#pragma once

#include <string>

#include "tools/input/tracewriter.h"

namespace demo {

bool WriteDanceClassifiers(const std::string& discDir);
bool WriteDanceTraces(const std::string& discDir);
bool WriteSaveBannerIcons(const std::string& discDir);

// The traces themselves, for tests that change them.
tools::InputTraceWriter GoodDanceTrace();
tools::InputTraceWriter BadDanceTrace();
tools::InputTraceWriter FourPlayerTrace();
tools::InputTraceWriter GalleryTrace();
tools::InputTraceWriter GalleryHallTrace();
tools::InputTraceWriter GalleryModsTrace();
tools::InputTraceWriter GalleryClockTrace();
tools::InputTraceWriter GalleryStudioTrace();
tools::InputTraceWriter GalleryPassageTrace();
tools::InputTraceWriter GalleryTheatreTrace();
tools::InputTraceWriter JukeboxTrace();
tools::InputTraceWriter PracticeTrace();
tools::InputTraceWriter ScreeningTrace();

}  // namespace demo
