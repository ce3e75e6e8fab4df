// The host GX's FIFO and its drawing thread. As the console's processor writes commands into the FIFO
// that the graphics chip reads while the processor goes on, a flush hands its queue of primitives to
// the drawing thread, a host thread of the stand-in's own, and returns; so do the copies out of the
// EFB. The drawing thread runs what it is handed in order, one thing at a time, with the worker pool.
// The caller waits only where the console's processor would:
//   - at a draw-done (GXDrawDone, GXSetDrawDone: its interrupt is raised on the caller once everything
//     is drawn, so where it lands among the console's threads depends on no host timing);
//   - at a read or write of the EFB by the processor (peeks, pokes, the test reads);
//   - before the retrace that shows an external frame buffer, for the display copies into it;
//   - when the queue's slots or the FIFO are full, as the console's processor waits on a full FIFO.
//
// What the queued work reads must not change with what the game does after the flush:
//   - vertices, indices and display lists are read at the call, and the vertex and pixel state that a
//     primitive draws with is copied as it is queued (gx_vertex.cpp, gx_raster.cpp);
//   - the parameters of a copy and of its clear are copied when the copy is queued;
//   - texture memory and the colour tables are captured at the flush, on the caller (the cache of
//     decoded textures keeps a copy of the bytes it decodes, gx_texcache.cpp); a texture whose bytes a
//     queued copy out of the EFB is still to write is read on the drawing thread after that copy,
//     as the graphics chip reads it: the game does not write memory the chip is copying into;
//   - the EFB and the copies' destinations belong to the drawing thread until the caller waits.
// So the frames are the same bit for bit whether the work runs on the drawing thread or, with one
// participant, at once on the caller as before (TAVELIN_RASTER_WORKERS=1).
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/gx/gx_futex.h"
#include "platform/gx/gx_host.h"
#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_testing.h"

namespace gxhost {

uint32_t gFillSlot = 0;

namespace {

// A command and the bytes of its arguments.
struct alignas(64) Command {
  void (*fn)(const void*);
  int32_t dispRows[2];  // the display copy's source rows when it was queued (the workers' row keepers)
  alignas(16) unsigned char args[kFifoArgBytes];
};

constexpr uint32_t kRing = 64;

// Counters of commands: `queued` written by the caller (under the GX lock), `done` by the drawing
// thread. Each is the other side's futex word.
struct Fifo {
  alignas(64) std::atomic<uint32_t> queued{0};
  alignas(64) std::atomic<uint32_t> done{0};
  alignas(64) int started = 0;           // 1 running, -1 could not be started
  uint32_t slotDoneAt[kFifoSlots] = {};  // the command after which each slot is free again
  // The last display copies queued and the command each is: a retrace that shows a frame buffer waits
  // for the copies into it.
  struct Shown {
    const void* dest;
    uint32_t serial;
  } copies[4] = {};
  uint32_t nextCopy = 0;
  std::atomic<uint64_t> drawn{0};  // draws the drawing thread has run
  Command* ring = nullptr;
};

Fifo gFifo;
// Test control: while set, the drawing thread waits before its next command.
std::atomic<uint32_t> gHeld{0};

// Whether command `serial` (counted from one) is done.
inline bool Done(const Fifo& f, uint32_t serial) {
  return static_cast<int32_t>(f.done.load(std::memory_order_acquire) - serial) >= 0;
}

void WaitDone(Fifo& f, uint32_t serial) {
  for (uint32_t d = f.done.load(std::memory_order_acquire); static_cast<int32_t>(d - serial) < 0;
       d = f.done.load(std::memory_order_acquire))
    futex::Wait(&f.done, d);
}

// The arguments of a draw of the queue.
struct DrawArgs {
  uint32_t slot;
  bool forTexture;
};

void DrawQueued(const void* args) {
  const DrawArgs& a = *static_cast<const DrawArgs*>(args);
#if defined(TAVELIN_GX_COUNTERS)
  gFlushForTexture = a.forTexture;
#endif
  DrawSlot(a.slot);
}

void* DrawingThread(void*) {
  pthread_setname_np(pthread_self(), "gx-draw");
  Fifo& f = gFifo;
  uint32_t head = 0;
  for (;;) {
    for (uint32_t q = f.queued.load(std::memory_order_acquire); q == head;
         q = f.queued.load(std::memory_order_acquire))
      futex::Wait(&f.queued, head);
    for (uint32_t h = gHeld.load(std::memory_order_acquire); h != 0;
         h = gHeld.load(std::memory_order_acquire))
      futex::Wait(&gHeld, h);
    const Command& c = f.ring[head % kRing];
    SetDisplayRows(c.dispRows[0], c.dispRows[1]);
    c.fn(c.args);
    if (c.fn == DrawQueued) f.drawn.fetch_add(1, std::memory_order_relaxed);
    ++head;
    f.done.store(head, std::memory_order_release);
    futex::Wake(&f.done, 1);
  }
  return nullptr;
}

bool Started(Fifo& f) {
  if (f.started == 0) {
    f.ring = static_cast<Command*>(HostAlloc(sizeof(Command) * kRing + alignof(Command)));
    f.ring = reinterpret_cast<Command*>((reinterpret_cast<uintptr_t>(f.ring) + alignof(Command) - 1) &
                                        ~(uintptr_t{alignof(Command)} - 1));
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

bool FifoAsync() { return ParallelBands() > 1 && Started(gFifo); }

uint32_t QueueFifo(void (*fn)(const void*), const void* args, size_t bytes) {
  Fifo& f = gFifo;
  if (!FifoAsync()) {
    // One participant: the caller runs it now, as the drawing thread would (after what the drawing
    // thread still has, where the participants were more before).
    DrainFifo();
    SetDisplayRows(g.dispSrc[1], g.dispSrc[3]);
    fn(args);
    return 0;
  }
  const uint32_t q = f.queued.load(std::memory_order_relaxed);
  // A full ring: the caller waits for room, as the console's processor waits on a full FIFO.
  if (q - f.done.load(std::memory_order_acquire) >= kRing) WaitDone(f, q - kRing + 1);
  Command& c = f.ring[q % kRing];
  c.fn = fn;
  c.dispRows[0] = g.dispSrc[1], c.dispRows[1] = g.dispSrc[3];
  std::memcpy(c.args, args, bytes < kFifoArgBytes ? bytes : kFifoArgBytes);
  f.queued.store(q + 1, std::memory_order_release);
  futex::Wake(&f.queued, 1);
  return q + 1;
}

bool FifoDone(uint32_t serial) { return serial == 0 || Done(gFifo, serial); }

bool FifoIdle() {
  const Fifo& f = gFifo;
  return f.started <= 0 || f.done.load(std::memory_order_acquire) == f.queued.load(std::memory_order_relaxed);
}

void DrainFifo() {
  Fifo& f = gFifo;
  if (f.started <= 0) return;
  WaitDone(f, f.queued.load(std::memory_order_relaxed));
}

void FlushRaster() {
  if (FillEmpty()) return;
  Fifo& f = gFifo;
  const uint32_t slot = gFillSlot;
  CaptureSlot(slot);
  DrawArgs a{slot, false};
#if defined(TAVELIN_GX_COUNTERS)
  a.forTexture = gQueueForTexture;
#endif
  f.slotDoneAt[slot] = QueueFifo(DrawQueued, &a, sizeof a);
  // The next slot is filled once the draw that had it is done.
  gFillSlot = (slot + 1) % kFifoSlots;
  if (!FifoDone(f.slotDoneAt[gFillSlot])) WaitDone(f, f.slotDoneAt[gFillSlot]);
  gPixelDirty = true;
  gVertexDirty = true;
}

void NoteDisplayCopy(const void* dest, uint32_t serial) {
  if (serial == 0 || dest == nullptr) return;
  Fifo& f = gFifo;
  for (Fifo::Shown& s : f.copies) {
    if (s.dest == dest) {
      s.serial = serial;
      return;
    }
  }
  // The oldest gives way; a retrace could still show its frame buffer, so its copy ends first.
  Fifo::Shown& old = f.copies[f.nextCopy];
  if (old.dest != nullptr && !FifoDone(old.serial)) WaitDone(f, old.serial);
  old = {dest, serial};
  f.nextCopy = (f.nextCopy + 1) % 4;
}

namespace {

// The copies queued and not yet known to be done, and what each writes.
struct CopyRange {
  uintptr_t begin, end;
  uint32_t serial;
};
HostVec<CopyRange> gTexCopies;

// The last of the copies still to run that write any of [p, p + bytes), 0 for none.
uint32_t LastCopyInto(const void* p, uint32_t bytes) {
  const uintptr_t b = reinterpret_cast<uintptr_t>(p), e = b + bytes;
  uint32_t last = 0;
  for (uint32_t i = 0; i < gTexCopies.size;) {
    const CopyRange& r = gTexCopies[i];
    if (FifoDone(r.serial)) {
      gTexCopies[i] = gTexCopies[gTexCopies.size - 1];
      --gTexCopies.size;
      continue;
    }
    if (r.begin < e && b < r.end && (last == 0 || static_cast<int32_t>(r.serial - last) > 0)) last = r.serial;
    ++i;
  }
  return last;
}

}  // namespace

bool CopyPendingInto(const void* p, uint32_t bytes) { return LastCopyInto(p, bytes) != 0; }

void NoteCopyInto(const void* dest, uint32_t bytes, uint32_t serial) {
  if (serial == 0 || dest == nullptr || bytes == 0) return;
  const uintptr_t b = reinterpret_cast<uintptr_t>(dest);
  // Those done give way, so that the list stays short whatever reads it.
  if (gTexCopies.size >= 32) LastCopyInto(nullptr, 0);
  gTexCopies.Push(CopyRange{b, b + bytes, serial});
}

}  // namespace gxhost

using namespace gxhost;

// At interrupt level, while no console thread runs (so none is queueing): the GX lock is not taken,
// since a thread that holds it between an instanced draw's begin and its call may be the one stopped.
void GXHostFinishCopiesInto(const void* frameBuffer) {
  Fifo& f = gFifo;
  if (f.started <= 0 || frameBuffer == nullptr) return;
  for (const Fifo::Shown& s : f.copies)
    if (s.dest == frameBuffer && !FifoDone(s.serial)) WaitDone(f, s.serial);
}

void GXHostHoldDrawing(bool hold) {
  gHeld.store(hold ? 1 : 0, std::memory_order_release);
  if (!hold) futex::Wake(&gHeld, INT32_MAX);
}

void GXHostReleaseMemory(const void* p, uint32_t bytes) {
  Guard lock(Lock());
  if (p == nullptr || bytes == 0) return;
  if (const uint32_t last = LastCopyInto(p, bytes)) WaitDone(gFifo, last);
}

uint64_t GXHostDrawingThreadFlushes() { return gxhost::gFifo.drawn.load(std::memory_order_relaxed); }
