// The framework's event: the host's one event (platform/sync/event.h), under the framework's name.
#pragma once

#include "platform/sync/event.h"

namespace Quor {

using Event = host::Event;

}  // namespace Quor
