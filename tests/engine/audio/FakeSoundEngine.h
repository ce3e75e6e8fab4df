// A recording stand-in for the sound engine behind the audio manager: every call is appended to a log
// as text, requests get ids 100, 101, ... and play until the test ends them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/RuloInterface.h"

namespace fake_sound {

struct State {
  std::vector<std::string> calls;
  std::set<int32_t> playing;
  std::set<uint32_t> unknownEvents;
  std::map<uint32_t, int32_t> sources;
  int32_t nextRequest = 100;
  int32_t initResult = 1;
  int32_t failingPackageLoads = 0;
  uint32_t effect = 0;
  uintptr_t nextHandle = 0x1000;

  void Clear() { *this = State{}; }
  // The calls whose text starts with the prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }
};

State& Get();
const SSoundEngineCalls* Calls();
// Names an object type or line handle the way the log prints it.
std::string Name(const void* handle);

}  // namespace fake_sound
