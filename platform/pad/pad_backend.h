// The source of the remotes behind the WPAD and KPAD stand-ins: a backend shows, at a given frame of the
// library's 60 Hz clock, what each of the four channels holds. One file per backend: pad_trace.cpp (an
// input trace), pad_sdl2.cpp (SDL game controllers), pad_null.cpp (no remotes); the scripted source of
// the tests lives in pad.cpp. Not for engine code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace padhost {

constexpr int kChannels = 4;

// What a channel shows at one moment.
struct RemoteState {
  bool connected = false;
  uint32_t type = 0;                  // WPAD device type
  uint32_t buttons = 0;               // WPAD_BUTTON_* bits
  float acc[3] = {0.0f, 0.0f, 1.0f};  // units of gravity; lying still face up
  bool pointerValid = false;
  float pos[2] = {0.0f, 0.0f};      // -1 to 1
  float horizon[2] = {1.0f, 0.0f};  // level
  float dist = 0.0f;
  bool lowBattery = false;
};

// The library's own memory comes from the host C library: it outlives every start and stop of the
// framework, whose allocators own the engine's memory only while the framework runs.
template <class T>
struct HostAllocator {
  typedef T value_type;
  HostAllocator() = default;
  template <class U>
  HostAllocator(const HostAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::malloc(n * sizeof(T));
    if (p == nullptr) std::abort();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  bool operator==(const HostAllocator<U>&) const {
    return true;
  }
};

class Backend {
 public:
  virtual ~Backend() = default;
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }
  virtual const char* Name() const = 0;
  // True when the backend changes with time by itself (trace, live): the library then polls it from a
  // 60 Hz alarm so that connections show while nothing reads the remotes.
  virtual bool Paced() const = 0;
  // Fills the four channels as they are at `frame` (frames since KPADInit, 60 a second).
  virtual void Poll(uint64_t frame, RemoteState out[kChannels]) = 0;
  // The rumble motor of a channel was switched.
  virtual void SetMotor(int32_t chan, bool on) {
    (void)chan;
    (void)on;
  }
};

std::unique_ptr<Backend> CreateNullBackend();
// The trace at `path`, or the players' traces of a comma-separated list (pad_trace.h); null with a message
// in *error when one cannot be read or parsed.
std::unique_ptr<Backend> CreateTraceBackend(const std::string& path, std::string* error);

// The live backend, when one is linked into the program (pad_sdl2.cpp registers itself); null otherwise.
typedef std::unique_ptr<Backend> (*LiveBackendFactory)();
void RegisterLiveBackend(LiveBackendFactory factory);
LiveBackendFactory GetLiveBackend();

}  // namespace padhost
