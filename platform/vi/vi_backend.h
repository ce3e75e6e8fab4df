// Where the video interface's frames go: a backend receives each frame shown as RGB bytes. One file per
// backend: vi_null.cpp (nowhere), vi_png.cpp (one PNG per frame into a directory), vi_sdl2.cpp (a
// window; an object library that registers itself when the program links it). Not for engine code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace vihost {

class Backend {
 public:
  virtual ~Backend() = default;
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }
  virtual const char* Name() const = 0;
  // One frame, `width` x `height` RGB pixels row by row; `wide` when the television is 16:9. Runs on
  // the retrace thread, outside interrupt level.
  virtual void Present(const uint8_t* rgb, uint32_t width, uint32_t height, bool wide) = 0;
  // Whether it shows frames at all: when no backend does, frames shown are not converted to RGB.
  virtual bool ShowsFrames() const { return true; }
  // Once a retrace, after the frame (if one was new), on the same thread.
  virtual void Retrace() {}
};

std::unique_ptr<Backend> CreateNullBackend();
// PNG files "frame_000000.png", ... into `dir` (made when missing), numbered by the pictures shown, from
// picture `from` on; null with a message in *error when the directory cannot be made.
// The files are written by writer threads: every frame presented is on disc once DrainPngWriters returns,
// and at the latest when the program ends.
std::unique_ptr<Backend> CreatePngBackend(const std::string& dir, std::string* error, uint64_t from = 0);
void DrainPngWriters();

// The window backend, when one is linked into the program; it returns null when there is no display.
typedef std::unique_ptr<Backend> (*WindowBackendFactory)();
void RegisterWindowBackend(WindowBackendFactory factory);

// YUYV (Y0 U Y1 V per pixel pair, BT.601 video range) to RGB.
void YuyvToRgb(const uint8_t* yuyv, uint32_t width, uint32_t height, uint32_t stride, uint8_t* rgb);

// The retrace thread's schedule, in nanoseconds of the monotonic clock: the retrace after the one due at
// `due`, given that the thread is at `now`. Retraces fall one `period` apart; those the thread missed
// (it was held up past them) are lost, as the hardware's are, and the next one keeps the schedule's phase.
int64_t NextRetraceNs(int64_t due, int64_t now, int64_t period);

}  // namespace vihost
