// The dancer's beat track: a track of script keys beside a move's arm tracks.
#pragma once

#include <cstdint>

#include "tools/eventtrackwriter.h"

namespace demo {

// Appends to the list a root (magic-box) track of `beats` script keys, each `frames` long, so that one
// fires as each arm key starts; each sends the dancer (the track's object, the owner of the list) the beat
// message with the move's number.
void AddBeatTrack(tools::ListDesc* list, uint16_t frames, uint32_t beats, int32_t move);

}  // namespace demo
