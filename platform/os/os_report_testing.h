// Test controls of the report channel. Not for engine code.
#pragma once

#include <string>

// Starts capturing reports into a buffer instead of standard output.
void OSHostBeginReportCapture();
// Stops capturing and returns what was reported since the capture began.
std::string OSHostEndReportCapture();
