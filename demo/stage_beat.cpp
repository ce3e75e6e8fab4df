// The dancer's beat track: each key is a script-function record whose nodes start the arguments, give the
// message, the move and the beat's number in it, and name the message send; the kinds and the function are
// the script system's identifiers, which the list's load turns into its indices.
#include "demo/stage_beat.h"

#include "demo/scripts/DemoBeat.h"
#include "engine/anim/EVEstruct.h"

namespace demo {

namespace {

// Node kinds by the category they stand for.
constexpr uint8_t kArguments = 2, kFunction = 3, kInteger = 4, kEnd = 31;

void PutNode(std::string* out, uint32_t value, int16_t parameter, uint8_t kind) {
  tools::PutU32(*out, value);
  tools::PutU16(*out, static_cast<uint16_t>(parameter));
  tools::PutU8(*out, 0);
  tools::PutU8(*out, kind);
}

tools::EventSpec BeatKey(uint16_t frames, int32_t move, int32_t beat) {
  std::string nodes;
  PutNode(&nodes, 0, 0, kArguments);
  PutNode(&nodes, static_cast<uint32_t>(kDancerBeatMessage), 0, kInteger);
  PutNode(&nodes, static_cast<uint32_t>(move), 0, kInteger);
  PutNode(&nodes, static_cast<uint32_t>(beat), 0, kInteger);
  PutNode(&nodes, 0, kDancerBeatFunction, kFunction);
  PutNode(&nodes, 0, 0, kEnd);
  constexpr uint32_t kNodes = 6;
  std::string payload;
  tools::PutU32(payload, kNodes);
  payload += nodes;
  tools::EventSpec e;
  e.duration = frames;
  e.flags = EVE_C_EventFlag_AIFunction |
            EVE_C_EventFlag_PlayOnce;  // a script-function event, played once as the track enters it
  e.payload = payload;
  e.blockBytes = 4 + 8 * kNodes;
  return e;
}

}  // namespace

void AddBeatTrack(tools::ListDesc* list, uint16_t frames, uint32_t beats, int32_t move) {
  tools::TrackSpec track;
  track.flags = 0x8000;  // no object: the list's owner
  track.gizmo = 0xFFFF;
  for (uint32_t i = 0; i < beats; ++i)
    track.events.push_back(BeatKey(frames, move, static_cast<int32_t>(i) + 1));
  list->tracks.push_back(track);
}

}  // namespace demo
