#include "engine/modifiers/MDF.h"


