// The callback client lives with the callback objects, where the play layer's containers reach it too.
#pragma once

#include "sound/engine/CallbackClient.h"
