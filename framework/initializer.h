// Framework start-up and shutdown. The framework's services are the members of one object, built in a
// fixed order by the first StartEngine and destroyed in the reverse order by the matching last
// ShutDownEngine; two clients (the program and the sound engine) start and stop it independently.
// RunTimeConfig (runtimeconfig.h) is the start-up configuration.
#pragma once

#include <cstdint>

#include "framework/runtimeconfig.h"

namespace Quor {

class PrivateInitializer;

// The running initializer; null while the framework is down.
extern PrivateInitializer* pQuorEngine;

void StartEngine();
void ShutDownEngine();

// The total system memory held when start-up ended.
uint32_t GetSystemMemoryAtStartUp();

}  // namespace Quor
