// What the engine object tables read of the script system and the modifiers: a model's callback table
// (engine/script/AI.h) and the head of a modifier chain (engine/modifiers/MDF.h). Those modules own the
// records; the shell, which drives them, reads them through their public headers.
#pragma once

#include "engine/modifiers/MDF.h"
#include "engine/script/AI.h"
