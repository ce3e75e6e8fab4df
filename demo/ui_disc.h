// The demo disc's interface files: the health-and-safety strap picture shown at start. Answers false with
// a message on standard error when a file cannot be written.
#pragma once

#include <string>

namespace demo {

bool WriteUiFiles(const std::string& discDir);

}  // namespace demo
