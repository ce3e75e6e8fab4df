/*
 * Stands in for the sound engine with one constant table of lambdas. Most of them append a line of
 * text to a shared log, and a few only answer a query from the state. They all work on one
 * file-level state, which Get() also hands to the tests: a test sets results there before the
 * calls and reads the log afterwards. The state lives as long as the program, so ids, handles and
 * log lines carry over until State::Clear is called.
 */
#include "FakeSoundEngine.h"

#include <cstdarg>
#include <cstdio>

namespace fake_sound {
namespace {

State g_state;

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than 255 characters is cut by vsnprintf, so a very long name shortens the log line
// instead of overrunning the buffer.
std::string Fmt(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Handles are plain counting numbers, 0x1000 and then 0x1001 from a fresh state. They are only
// there to be compared and named, so nothing may read through them.
void* NewHandle() { return reinterpret_cast<void*>(g_state.nextHandle++); }
void Log(std::string text) { g_state.calls.push_back(std::move(text)); }

// Entries bind to the members of SSoundEngineCalls by position. Swapping two with the same
// signature still compiles but logs the wrong call.
const SSoundEngineCalls kCalls = {
    [](int32_t policy) {
      Log(Fmt("init %d", policy));
      return g_state.initResult;
    },
    [] { Log("close"); },
    [] { Log("synchro"); },
    [] {
      void* line = NewHandle();
      Log("line " + Name(line));
      return line;
    },
    [](void* line, float dB) { Log(Fmt("lineVolume %s %.2f", Name(line).c_str(), dB)); },
    [](void* line) {
      void* type = NewHandle();
      Log("type " + Name(type) + " on " + Name(line));
      return type;
    },
    [] { Log("listener"); },
    [](const char* master, const char* const*, uint32_t count) {
      Log(Fmt("project %s %u", master, count));
      return 1;
    },
    [] {
      Log("unloadProject");
      return 1;
    },
    [](const char* name) { Log(Fmt("language %s", name)); },
    [](void* object, void* type, uint32_t eventId, float fade, void* extra) {
      // An unknown event returns before an id is taken or a line logged, so the next accepted
      // request still gets the next number.
      if (g_state.unknownEvents.count(eventId) != 0) return -1;
      const int32_t id = g_state.nextRequest++;
      // No entry of this table takes the id out again, as the stop and kill calls only log.
      g_state.playing.insert(id);
      Log(Fmt("send %s %s 0x%x %.2f %s -> %d", Name(object).c_str(), Name(type).c_str(), eventId, fade,
              Name(extra).c_str(), id));
      return id;
    },
    [] { Log("clearCache"); },
    [](int32_t id, float fade) { Log(Fmt("pauseRequest %d %.2f", id, fade)); },
    [](int32_t id, float fade) { Log(Fmt("resumeRequest %d %.2f", id, fade)); },
    [](int32_t id, float fade) { Log(Fmt("stopRequest %d %.2f", id, fade)); },
    [](int32_t id, float dB, float time) { Log(Fmt("requestVolume %d %.2f %.2f", id, dB, time)); },
    [](void* object, void* type) { Log("pauseObject " + Name(object) + " " + Name(type)); },
    [](void* object, void* type) { Log("resumeObject " + Name(object) + " " + Name(type)); },
    [](void* object, void* type) { Log("killObject " + Name(object) + " " + Name(type)); },
    [](void* type, float fade) { Log(Fmt("pauseType %s %.2f", Name(type).c_str(), fade)); },
    [](void* type, float fade) { Log(Fmt("resumeType %s %.2f", Name(type).c_str(), fade)); },
    [](void* type, float fade) { Log(Fmt("killType %s %.2f", Name(type).c_str(), fade)); },
    [](float fade) { Log(Fmt("killAll %.2f", fade)); },
    [](void* type, float dB) { Log(Fmt("typeVolume %s %.2f", Name(type).c_str(), dB)); },
    [](int32_t id) { return static_cast<float>(id) / 100.0f; },
    [](int32_t id) { return g_state.playing.count(id) != 0 ? 1 : 0; },
    [](uint32_t id) {
      g_state.effect = id;
      Log(Fmt("effect %u", id));
    },
    [] { return g_state.effect; },
    [](const char* name, void (*whileWaiting)()) -> void* {
      Log(Fmt("loadPackage %s", name));
      // The load takes one wait pass.
      if (whileWaiting != nullptr) whileWaiting();
      // Checked after the wait pass, so a failing load runs the callback too. With 2 set here, two
      // loads return null and the third gets a handle.
      if (g_state.failingPackageLoads > 0) {
        --g_state.failingPackageLoads;
        return nullptr;
      }
      return NewHandle();
    },
    [](void* handle) {
      Log("unloadPackage " + Name(handle));
      return 1;
    },
    [] { return 0; },
    [] {},
    [](uint32_t eventId) {
      const auto found = g_state.sources.find(eventId);
      return found != g_state.sources.end() ? found->second : 0;
    },
    [] { Log("suspendSpeakers"); },
    [] { Log("resumeSpeakers"); },
    [] { return 0; },
};

}  // namespace

State& Get() { return g_state; }
const SSoundEngineCalls* Calls() { return &kCalls; }

// The two special handles are tested first, and any other is printed as a hexadecimal number, so
// 0x1000 becomes "#1000".
std::string Name(const void* handle) {
  if (handle == nullptr) return "null";
  if (handle == K_Object_Unlocalized) return "unlocalized";
  return Fmt("#%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
}

}  // namespace fake_sound
