// Where AX's frames go. A sink receives each frame (96 interleaved stereo samples at 32 kHz) and tells
// the render clock when it has room for the next. One file per backend: ai_clock.cpp (nowhere, paced
// by the host clock), ai_wav.cpp (a WAV recording beside another sink), ai_sdl2.cpp (the audio device;
// an object library that registers itself when the program links it). Not for engine code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace aihost {

class Sink {
 public:
  virtual ~Sink() = default;
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }
  virtual const char* Name() const = 0;
  // Blocks the render thread until the sink can take another frame, or until `stop` reads true.
  virtual void WaitForRoom(const volatile bool* stop) = 0;
  // The frames the sink takes now, one at least once WaitForRoom has returned: the render thread
  // renders them in one go, so that it wakes once for each of the device's buffers, not each frame.
  virtual uint32_t FramesOfRoom() { return 1; }
  // Ends a WaitForRoom whose `stop` has just been set; a sink that waits only briefly needs nothing.
  virtual void Wake() {}
  // One frame of `frames` stereo samples, left first.
  virtual void Write(const int16_t* stereo, uint32_t frames) = 0;
};

// The host clock: room for a frame every 3 ms of real time.
std::unique_ptr<Sink> CreateClockSink();

// A WAV writer (16-bit stereo at 32 kHz) that records beside a pacing sink; the header is completed when
// it is destroyed. Null with a message in *error when the file cannot be made.
class WavWriter {
 public:
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }
  static std::unique_ptr<WavWriter> Open(const std::string& path, std::string* error);
  ~WavWriter();
  void Write(const int16_t* stereo, uint32_t frames);

 private:
  WavWriter() = default;
  void* file_ = nullptr;
  uint32_t bytes_ = 0;
};

// The audio-device sink, when one is linked into the program; its factory returns null when there is
// no device.
typedef std::unique_ptr<Sink> (*DeviceSinkFactory)();
void RegisterDeviceSink(DeviceSinkFactory factory);

// Converts 32 kHz stereo to another rate by linear interpolation, keeping its phase between calls.
class Resampler {
 public:
  explicit Resampler(uint32_t outRate) : step_((uint64_t{32000} << 32) / outRate) {}
  // Converts `frames` input frames, appending to out (capacity outCapacity frames); returns the frames
  // written.
  uint32_t Convert(const int16_t* in, uint32_t frames, int16_t* out, uint32_t outCapacity);

 private:
  uint64_t step_;
  uint64_t phase_ = 0;  // 32.32 position in the input, relative to the last input frame kept
  int16_t last_[2] = {0, 0};
};

}  // namespace aihost
