// Input traces: the project's own text format of recorded remotes, replayed by the WPAD/KPAD stand-ins
// (TAVELIN_INPUT=FILE) and written by tools/input.
//
//   tavelin-input 1
//   # frame channel buttons ax ay az px py
//   0 0 0x0000 0 0 1 - -
//   30 0 0x0800 0.02 -0.01 1.03 0.25 -0.5
//   90 0 off
//
// The first line names the format and its version. Then one record a line: the frame (60 a second from
// the library's start), the channel (0-3), and either "off" (the remote goes away) or the held buttons
// (WPAD_BUTTON_* bits, hex with 0x or decimal), the acceleration in units of gravity and the pointer
// position (-1 to 1, or "- -" when the pointer does not see the sensor bar). A record holds from its frame
// until the channel's next record; a channel is connected from its first button record on. Frames never
// go back. Blank lines and lines starting with '#' are ignored; a line holds at most 255 characters.
//
// One trace holds up to four remotes. TAVELIN_INPUT may also list several one-remote traces separated by
// commas, one per player: the k-th list entry's records (all of channel 0) play remote k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pad/pad_backend.h"

namespace padhost {

struct TraceRecord {
  uint32_t frame = 0;
  int32_t channel = 0;
  bool off = false;
  uint32_t buttons = 0;
  float acc[3] = {0.0f, 0.0f, 0.0f};
  bool pointerValid = false;
  float pos[2] = {0.0f, 0.0f};
};

constexpr const char* kTraceMagic = "tavelin-input";
constexpr uint32_t kTraceVersion = 1;
constexpr size_t kTraceMaxLine = 255;
constexpr size_t kTraceMaxBytes = 64u << 20;
// Accelerations and pointer coordinates beyond this are refused.
constexpr float kTraceMaxMagnitude = 1000.0f;

typedef std::vector<TraceRecord, HostAllocator<TraceRecord>> TraceRecords;

constexpr char kTraceListSeparator = ',';

// Parses a whole trace. On failure returns false with "line N: what" in *error; *records is then empty.
bool ParseTrace(const uint8_t* data, size_t size, TraceRecords* records, std::string* error);

// The one-remote traces of a player list as one trace: trace k's records play channel k, in frame order
// (a frame's records by player). False with a message when there are more traces than remotes or a trace
// records another channel than the first.
bool MergePlayerTraces(const TraceRecords* traces, size_t count, TraceRecords* merged, std::string* error);

}  // namespace padhost
