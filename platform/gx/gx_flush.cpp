// The host GX's drawing thread: a flush (the queued primitives made into triangles, binned and drawn)
// runs on a host thread of its own while the caller waits, as the console's processor hands its
// commands to the graphics chip. The caller pays one wake-up and one wait for the flush, whatever
// batches of jobs the flush hands to the workers. With one participant the caller flushes itself.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/gx/gx_futex.h"
#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_testing.h"

namespace gxhost {

namespace {

// The caller holds the GX lock while it waits, so one flush is asked for at a time.
struct alignas(64) Flusher {
  std::atomic<uint32_t> asked{0};             // flushes asked for, the drawing thread's futex
  alignas(64) std::atomic<uint32_t> done{0};  // flushes done, the caller's futex
  alignas(64) int started = 0;                // 1 running, -1 could not be started
  std::atomic<uint64_t> drawn{0};             // flushes the drawing thread has done
};

Flusher gFlusher;

void* DrawingThread(void*) {
  pthread_setname_np(pthread_self(), "gx-draw");
  Flusher& f = gFlusher;
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = f.asked.load(std::memory_order_acquire);
    while (now == seen) {
      futex::Wait(&f.asked, seen);
      now = f.asked.load(std::memory_order_acquire);
    }
    seen = now;
    FlushRasterHere();
    f.drawn.store(f.drawn.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    f.done.store(seen, std::memory_order_release);
    futex::Wake(&f.done, 1);
  }
  return nullptr;
}

bool Started(Flusher& f) {
  if (f.started == 0) {
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    f.started = pthread_create(&t, &attr, DrawingThread, nullptr) == 0 ? 1 : -1;
    pthread_attr_destroy(&attr);
  }
  return f.started > 0;
}

}  // namespace

void FlushRaster() {
  if (raster::gTris.size == 0 && raster::QueuedRunTriangles() == 0) return;
  Flusher& f = gFlusher;
  if (ParallelBands() <= 1 || !Started(f)) {
    FlushRasterHere();
    return;
  }
  const uint32_t id = f.asked.load(std::memory_order_relaxed) + 1;
  f.asked.store(id, std::memory_order_release);
  futex::Wake(&f.asked, 1);
  for (uint32_t d = f.done.load(std::memory_order_acquire); d != id;
       d = f.done.load(std::memory_order_acquire))
    futex::Wait(&f.done, d);
}

}  // namespace gxhost

uint64_t GXHostDrawingThreadFlushes() { return gxhost::gFlusher.drawn.load(std::memory_order_relaxed); }
