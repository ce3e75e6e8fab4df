// The sound writers' DSP-ADPCM encoder, under the name the tests know it by.
#pragma once

#include "tools/sound/dspadpcm.h"

namespace dsp_test = soundtool::dsp;
