// The dancer's beat: script keys on the tracks of the dancer's move actions call the script library's message
// send on each beat of the move (each of its arm keys), sending the dancer this message with the move's
// number and the beat's (from 1); the dance's script hears it on the dancer and says so. Shared by the disc
// maker, which writes the keys, and the compiled scripts.
#pragma once

#include <cstdint>

namespace demo {

constexpr int32_t kDancerBeatMessage = 0xBEA7;
// The library function the keys call: the message send with two integers to the key's object (its function
// identifier).
constexpr int16_t kDancerBeatFunction = 8067;

}  // namespace demo
