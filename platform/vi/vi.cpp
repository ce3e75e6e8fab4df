// The video interface: retraces from a host service thread (raised as interrupts, so the callbacks run
// as on the console), or by hand in tests; the frame-buffer switch at each retrace; and each frame
// shown taken at interrupt level into the copy of the picture on screen (compared as it is copied, so
// a frame shown again unchanged costs one read), then handed to the backends outside it, converted to
// RGB only when a backend or a test asks for the picture.
#include "platform/vi/vi.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gx/gx_host.h"
#include "platform/host/settings.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_thread.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi_backend.h"
#include "platform/vi/vi_testing.h"

namespace vihost {

namespace {

WindowBackendFactory g_WindowFactory = nullptr;

}  // namespace

void RegisterWindowBackend(WindowBackendFactory factory) { g_WindowFactory = factory; }

void YuyvToRgb(const uint8_t* yuyv, uint32_t width, uint32_t height, uint32_t stride, uint8_t* rgb) {
  auto clamp = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = yuyv + static_cast<size_t>(y) * stride * 2;
    uint8_t* out = rgb + static_cast<size_t>(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pair = x & ~1u;
      const int32_t yy = (line[2 * x] - 16) * 298;
      const int32_t u = line[2 * pair + 1] - 128, v = line[2 * pair + 3] - 128;
      out[3 * x] = clamp((yy + 409 * v + 128) >> 8);
      out[3 * x + 1] = clamp((yy - 100 * u - 208 * v + 128) >> 8);
      out[3 * x + 2] = clamp((yy + 516 * u + 128) >> 8);
    }
  }
}

int64_t NextRetraceNs(int64_t due, int64_t now, int64_t period) {
  const int64_t next = due + period;
  if (next > now) return next;
  return next + ((now - next) / period + 1) * period;
}

}  // namespace vihost

using namespace vihost;

namespace {

// The interface's own memory comes from the host C library: frames are copied at interrupt level, where
// the framework's allocator may not be entered, and they outlive every start and stop of the framework.
template <class T>
struct Malloc {
  typedef T value_type;
  Malloc() = default;
  template <class U>
  Malloc(const Malloc<U>&) {}
  T* allocate(size_t n) {
    void* p = std::malloc(n * sizeof(T));
    if (p == nullptr) std::abort();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  bool operator==(const Malloc<U>&) const {
    return true;
  }
};
typedef std::vector<uint8_t, Malloc<uint8_t>> Bytes;

struct Vi {
  std::mutex lock;  // guards the frame on screen between the interrupt and the presenter
  std::atomic<uint32_t> count{0};
  VIRetraceCallback pre = nullptr, post = nullptr;
  void* next = nullptr;
  void* current = nullptr;
  bool nextBlack = true, black = true;
  bool flushPending = false;
  uint32_t width = 640, height = 480, stride = 640;
  uint32_t nextWidth = 640, nextHeight = 480;
  uint32_t tvMode = VI_TVMODE_NTSC_INT, nextTvMode = VI_TVMODE_NTSC_INT;
  uint32_t tvFormat = VI_NTSC;
  uint32_t dtvStatus = 0;  // host: no component cable unless a test plugs one in
  // Retraces by hand (tests): the retrace thread, if one was started before, raises none meanwhile.
  std::atomic<bool> manual{false};
  bool started = false;
  OSThreadQueue waiters;
  // The frame on screen, as it was taken at its retrace (under the lock), and its RGB picture once made.
  Bytes shown;
  uint32_t shownW = 0, shownH = 0, shownStride = 0;
  bool shownBlack = true, shownAny = false;
  bool shownFresh = false;  // taken since the backends were last given a frame
  uint32_t framesShown = 0;
  Bytes rgb;
  bool rgbMade = false;
  std::vector<std::unique_ptr<Backend>> backends;
};

Vi& V() {
  static Vi* v = new (std::malloc(sizeof(Vi))) Vi;
  return *v;
}

// Copies src over dst, both `bytes` long, block by block; returns whether any byte differed. Blocks
// already equal are only read, so a frame that changes in part dirties only the lines that changed.
bool CopyChanged(uint8_t* dst, const uint8_t* src, size_t bytes) {
  constexpr size_t kBlock = 4096;
  bool changed = false;
  for (size_t at = 0; at < bytes; at += kBlock) {
    const size_t n = bytes - at < kBlock ? bytes - at : kBlock;
    if (std::memcmp(dst + at, src + at, n) == 0) continue;
    std::memcpy(dst + at, src + at, n);
    changed = true;
  }
  return changed;
}

// Under the lock: takes what the screen now shows, unless it shows again what is already on screen
// (the same size and black level, and the same bytes).
void TakeShownFrame(Vi& v) {
  const bool black = v.black || v.current == nullptr;
  const bool sameLayout = v.shownAny && v.width == v.shownW && v.height == v.shownH &&
                          black == v.shownBlack && (black || v.stride == v.shownStride);
  if (black) {
    // The bytes of a black screen are never read: those of the frame before stay where they are.
    if (sameLayout) return;
  } else {
    const size_t bytes = static_cast<size_t>(v.stride) * v.height * 2;
    const uint8_t* src = static_cast<const uint8_t*>(v.current);
    if (sameLayout && v.shown.size() == bytes) {
      if (!CopyChanged(v.shown.data(), src, bytes)) return;
    } else {
      v.shown.resize(bytes);
      std::memcpy(v.shown.data(), src, bytes);
    }
  }
  v.shownW = v.width, v.shownH = v.height, v.shownStride = v.stride, v.shownBlack = black;
  v.shownAny = true;
  v.rgbMade = false;
  v.shownFresh = true;
  ++v.framesShown;
}

// At interrupt level: callbacks, the switch, and what is now shown.
void RetraceInterrupt(void*) {
  Vi& v = V();
  const uint32_t n = v.count.load() + 1;
  if (v.pre != nullptr) v.pre(n);
  bool show = false;
  if (v.flushPending) {
    v.flushPending = false;
    v.current = v.next;
    v.black = v.nextBlack;
    v.width = v.nextWidth, v.height = v.nextHeight, v.stride = v.nextWidth, v.tvMode = v.nextTvMode;
    show = true;
  }
  if (show || !v.shownAny) {
    // The display copies into the frame buffer are written before it is shown.
    if (v.current != nullptr && !v.black) GXHostFinishCopiesInto(v.current);
    std::lock_guard<std::mutex> lock(v.lock);
    TakeShownFrame(v);
  }
  v.count.store(n);
  if (v.post != nullptr) v.post(n);
  OSWakeupThread(&v.waiters);
}

void EnsureBackends() {
  Vi& v = V();
  if (!v.backends.empty()) return;
  if (g_WindowFactory != nullptr) {
    if (std::unique_ptr<Backend> w = g_WindowFactory()) v.backends.push_back(std::move(w));
  }
  const std::string& dir = host::GetSettings().screenshot;
  if (!dir.empty()) {
    std::string error;
    if (std::unique_ptr<Backend> p = CreatePngBackend(dir, &error, host::GetSettings().screenshot_from))
      v.backends.push_back(std::move(p));
    else
      std::fprintf(stderr, "VI: TAVELIN_SCREENSHOT: frames are not written: %s\n", error.c_str());
  }
  if (v.backends.empty()) v.backends.push_back(CreateNullBackend());
}

// The picture on screen as RGB, made once a frame shown; under the lock.
const Bytes& ShownRgb(Vi& v) {
  if (!v.rgbMade) {
    v.rgb.assign(static_cast<size_t>(v.shownW) * v.shownH * 3, 0);
    if (!v.shownBlack) YuyvToRgb(v.shown.data(), v.shownW, v.shownH, v.shownStride, v.rgb.data());
    v.rgbMade = true;
  }
  return v.rgb;
}

// Outside interrupt level: a frame newly shown to every backend that shows frames.
void ShowFrame() {
  Vi& v = V();
  EnsureBackends();
  bool present = false;
  for (auto& b : v.backends) present |= b->ShowsFrames();
  uint32_t w, h;
  {
    std::lock_guard<std::mutex> lock(v.lock);
    if (!v.shownFresh) return;
    v.shownFresh = false;
    w = v.shownW, h = v.shownH;
    if (present) ShownRgb(v);
  }
  if (!present) return;
  // The picture stays as it is until the next frame shown, made on this thread.
  const bool wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
  for (auto& b : v.backends)
    if (b->ShowsFrames()) b->Present(v.rgb.data(), w, h, wide);
}

// Every retrace, whether or not it showed a new frame.
void Present() {
  ShowFrame();
  for (auto& b : V().backends) b->Retrace();
}

uint32_t PeriodMicroseconds(uint32_t tvMode) {
  const uint32_t format = tvMode >> 2;
  return format == VI_PAL || format == VI_DEBUG_PAL ? 20000 : 16683;  // 50 Hz; 60000/1001 Hz
}

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The retrace thread's own retrace. Retraces may have gone manual between the thread's look at the flag
// and its turn at interrupt level: looked at again here, a timed retrace never lands among hand-made ones.
void TimedRetraceInterrupt(void* ran) {
  if (V().manual.load()) return;
  *static_cast<bool*>(ran) = true;
  RetraceInterrupt(nullptr);
}

// A retrace each period on a fixed schedule. When the thread is held up (a busy host, an interrupt held
// off for long) it does not make up the retraces it missed in a burst: the program would then see
// frames come faster than the television shows them.
void* RetraceThread(void*) {
  pthread_setname_np(pthread_self(), "vi-retrace");
  int64_t due = MonotonicNs();
  for (;;) {
    const int64_t period = static_cast<int64_t>(PeriodMicroseconds(V().tvMode)) * 1000;
    due = NextRetraceNs(due, MonotonicNs(), period);
    const timespec at = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    if (V().manual.load()) continue;
    bool ran = false;
    OSHostRaiseInterrupt(TimedRetraceInterrupt, &ran);
    if (ran) Present();
  }
  return nullptr;
}

void StartRetraceThread() {
  pthread_t t;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_create(&t, &attr, RetraceThread, nullptr);
  pthread_attr_destroy(&attr);
}

// Under virtual time the retraces come from an alarm on the console's clock, one period after another:
// the program sees them at the same times in every run.
OSAlarm g_virtualRetrace;

void VirtualRetrace(OSAlarm*, OSContext*);

void ArmVirtualRetrace() {
  OSSetAlarm(&g_virtualRetrace, OSMicrosecondsToTicks(PeriodMicroseconds(V().tvMode)), VirtualRetrace);
}

void VirtualRetrace(OSAlarm*, OSContext*) {
  if (!V().manual.load()) {
    RetraceInterrupt(nullptr);
    Present();
  }
  ArmVirtualRetrace();
}

// A forked child (a test's death test) has no retrace thread: it gets one of its own.
void RestartInChild() {
  if (V().started && !V().manual) StartRetraceThread();
}

}  // namespace

void VIInit() {
  Vi& v = V();
  if (v.started) return;
  v.started = true;
  OSInitThreadQueue(&v.waiters);
  if (v.manual) return;
  if (OSHostVirtualTime()) {
    OSCreateAlarm(&g_virtualRetrace);
    ArmVirtualRetrace();
    return;
  }
  pthread_atfork(nullptr, nullptr, RestartInChild);
  StartRetraceThread();
}

void VIConfigure(const GXRenderModeObj* rm) {
  const bool level = OSDisableInterrupts();
  Vi& v = V();
  v.nextWidth = rm->fbWidth;
  v.nextHeight = rm->xfbHeight;
  v.nextTvMode = rm->viTVmode;
  OSRestoreInterrupts(level);
}

void VIFlush() {
  const bool level = OSDisableInterrupts();
  V().flushPending = true;
  OSRestoreInterrupts(level);
}

void VISetBlack(bool black) {
  const bool level = OSDisableInterrupts();
  V().nextBlack = black;
  OSRestoreInterrupts(level);
}

void VISetNextFrameBuffer(void* fb) {
  const bool level = OSDisableInterrupts();
  V().next = fb;
  OSRestoreInterrupts(level);
}

void* VIGetNextFrameBuffer() { return V().next; }
void* VIGetCurrentFrameBuffer() { return V().current; }

void VIWaitForRetrace() {
  Vi& v = V();
  if (v.manual) {
    VIHostRetrace();
    return;
  }
  // Before VIInit no retraces run: one comes after a field's time, made here.
  if (!v.started) {
    OSSleepTicks(OSMicrosecondsToTicks(PeriodMicroseconds(v.nextTvMode)));
    VIHostRetrace();
    return;
  }
  const bool level = OSDisableInterrupts();
  const uint32_t start = v.count.load();
  while (v.count.load() == start) OSSleepThread(&v.waiters);
  OSRestoreInterrupts(level);
}

uint32_t VIGetRetraceCount() { return V().count.load(); }
uint32_t VIGetTvFormat() { return V().tvFormat; }
uint32_t VIGetScanMode() { return (V().tvMode & 3) == VI_PROGRESSIVE ? VI_PROGRESSIVE : VI_INTERLACE; }
uint32_t VIGetDTVStatus() { return V().dtvStatus; }
uint32_t VIGetNextField() { return (V().count.load() + 1) & 1 ? VI_FIELD_ABOVE : VI_FIELD_BELOW; }

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
  const bool level = OSDisableInterrupts();
  VIRetraceCallback old = V().pre;
  V().pre = cb;
  OSRestoreInterrupts(level);
  return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
  const bool level = OSDisableInterrupts();
  VIRetraceCallback old = V().post;
  V().post = cb;
  OSRestoreInterrupts(level);
  return old;
}

void VIHostUseManualRetrace(bool manual) {
  // With interrupts held off, a timed retrace is either wholly before the switch or sees it.
  const bool level = OSDisableInterrupts();
  V().manual = manual;
  OSRestoreInterrupts(level);
}

void VIHostRetrace() {
  OSHostRaiseInterrupt(RetraceInterrupt, nullptr);
  Present();
}

void VIHostSetTvFormat(uint32_t format) { V().tvFormat = format; }
void VIHostSetDTVStatus(uint32_t status) { V().dtvStatus = status; }
uint32_t VIHostFramesShown() { return V().framesShown; }

std::vector<uint8_t> VIHostLastFrameRgb(uint32_t* width, uint32_t* height) {
  Vi& v = V();
  std::lock_guard<std::mutex> lock(v.lock);
  *width = v.shownW, *height = v.shownH;
  if (!v.shownAny) return {};
  const Bytes& rgb = ShownRgb(v);
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

uint32_t VIHostRetracePeriodMicroseconds() { return PeriodMicroseconds(V().nextTvMode); }
