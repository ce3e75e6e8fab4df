// AI: the render clock that paces AX. A host thread waits for the sink to have room, renders one frame
// as an interrupt and hands it to the sink; the WAV recording is written inside the frame. Tests use the
// manual sink instead, rendering frames when they ask.
#include "platform/ax/ai.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ax/ai_backend.h"
#include "platform/ax/ax_internal.h"
#include "platform/ax/ax_testing.h"
#include "platform/host/settings.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_reset.h"

namespace aihost {
DeviceSinkFactory g_deviceFactory = nullptr;

void RegisterDeviceSink(DeviceSinkFactory factory) { g_deviceFactory = factory; }

uint32_t Resampler::Convert(const int16_t* in, uint32_t frames, int16_t* out, uint32_t outCapacity) {
  uint32_t written = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    // Output samples fall between the kept frame (phase 0) and this input frame (phase 1).
    while (phase_ < (uint64_t{1} << 32) && written < outCapacity) {
      const int64_t t = static_cast<int64_t>(phase_ >> 16);
      for (uint32_t c = 0; c < 2; ++c) {
        const int64_t a = last_[c];
        const int64_t b = in[i * 2 + c];
        out[written * 2 + c] = static_cast<int16_t>(a + (((b - a) * t) >> 16));
      }
      ++written;
      phase_ += step_;
    }
    phase_ -= uint64_t{1} << 32;
    last_[0] = in[i * 2];
    last_[1] = in[i * 2 + 1];
  }
  return written;
}

}  // namespace aihost

namespace {

// The most frames rendered in one go: 48 ms, more than a device buffer.
constexpr uint32_t kMaxFramesAtOnce = 16;

// One run of the render thread. AXQuit cannot wait for the thread (it may be waiting for the run token
// that AXQuit's caller holds), so the thread leaves on its own; the block is freed by the last of the
// thread and the stop that wakes it. A frame of a stopped run renders nothing.
struct Run {
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }
  void Release() {
    if (refs.fetch_sub(1) == 1) delete this;
  }
  std::unique_ptr<aihost::Sink> sink;
  std::atomic<int> refs{2};
  volatile bool stop = false;
  uint32_t generation = 0;
  uint32_t frames = 0;  // asked for, then rendered
  int16_t frame[kMaxFramesAtOnce][AX_IN_SAMPLES_PER_FRAME * 2] = {};
};

bool g_aiInit = false;
bool g_manual = false;
// While the DMA is stopped nothing is mixed: AX stands still and the output is silence.
std::atomic<bool> g_dmaStopped{false};

void RenderOrSilence(int16_t* frame) {
  if (g_dmaStopped.load(std::memory_order_relaxed))
    std::memset(frame, 0, AX_IN_SAMPLES_PER_FRAME * 4);
  else
    AXHostRenderFrame(frame);
}
std::atomic<uint32_t> g_generation{0};
Run* g_run = nullptr;  // changed with interrupts disabled
std::unique_ptr<aihost::WavWriter> g_wav;
std::vector<int16_t> g_capture;

// The frames the sink has room for, one after another in one interrupt, as the device would ask for
// them one after another: the program sees the same frames, and the thread one wake-up for them all.
void RenderInterrupt(void* arg) {
  Run* run = static_cast<Run*>(arg);
  const uint32_t frames = run->frames;
  run->frames = 0;
  if (run != g_run || run->stop) return;
  for (uint32_t i = 0; i < frames; ++i) {
    RenderOrSilence(run->frame[i]);
    if (g_wav) g_wav->Write(run->frame[i], AX_IN_SAMPLES_PER_FRAME);
  }
  run->frames = frames;
}

void RenderThread(Run* run) {
  pthread_setname_np(pthread_self(), "ai-render");
  while (!run->stop) {
    run->sink->WaitForRoom(&run->stop);
    if (run->stop) break;
    const uint32_t room = run->sink->FramesOfRoom();
    run->frames = room < 1 ? 1 : (room > kMaxFramesAtOnce ? kMaxFramesAtOnce : room);
    OSHostRaiseInterrupt(RenderInterrupt, run);
    for (uint32_t i = 0; i < run->frames; ++i) run->sink->Write(run->frame[i], AX_IN_SAMPLES_PER_FRAME);
  }
  run->Release();
}

struct ManualFrame {
  int16_t frame[AX_IN_SAMPLES_PER_FRAME * 2];
};

void ManualInterrupt(void* arg) { RenderOrSilence(static_cast<ManualFrame*>(arg)->frame); }

// Under virtual time the audio frames come from an alarm on the console's clock, one frame's time
// apart, and go to the WAV file only: the mix is the same in every run, and is not played live. The
// frames are counted from the clock's start, so that each alarm mixes exactly the frames that have
// fallen due by then: one that comes late catches up, and none is mixed ahead of the console's time.
OSAlarm g_virtualFrames;
bool g_virtualRunning = false;
OSTime g_virtualStart = 0;
uint64_t g_virtualMixed = 0;
// Set once the recording has ended (the frame loop stopped, or the program leaves): a later AXInit
// does not open the file again, and nothing more is written to it.
bool g_recordingEnded = false;

constexpr OSTime VirtualFramePeriod() {
  return OSMicrosecondsToTicks(1000000LL * AX_IN_SAMPLES_PER_FRAME / AX_SAMPLE_RATE);
}

// At interrupt level: mixes the frames due by the console's time now.
void CatchUpVirtualFrames(void*) {
  if (!g_virtualRunning) return;
  const OSTime elapsed = OSGetTime() - g_virtualStart;
  const uint64_t due = elapsed > 0 ? static_cast<uint64_t>(elapsed / VirtualFramePeriod()) : 0;
  for (; g_virtualMixed < due; ++g_virtualMixed) {
    int16_t frame[AX_IN_SAMPLES_PER_FRAME * 2];
    RenderOrSilence(frame);
    if (g_wav) g_wav->Write(frame, AX_IN_SAMPLES_PER_FRAME);
  }
}

void VirtualFrame(OSAlarm*, OSContext*) { CatchUpVirtualFrames(nullptr); }

void EndRecordingAtLeave() { AIHostEndRecording(); }

}  // namespace

void AIInit(uint8_t*) {
  g_aiInit = true;
  g_dmaStopped = false;
}

void AIStartDMA() { g_dmaStopped = false; }
void AIStopDMA() { g_dmaStopped = true; }

void AIReset() { g_aiInit = false; }

bool AIIsInit() { return g_aiInit; }

uint32_t AIGetDSPSampleRate() { return AX_SAMPLE_RATE; }

void AXHostUseManualSink(bool manual) { g_manual = manual; }

void AXHostStartClock() {
  if (g_manual) return;
  const std::string& path = host::GetSettings().wav;
  if (!path.empty() && !g_wav && !g_recordingEnded) {
    std::string error;
    g_wav = aihost::WavWriter::Open(path, &error);
    if (!g_wav) std::fprintf(stderr, "AX: %s\n", error.c_str());
    // A program that leaves through a console call (a reset, the power button) still completes it.
    if (g_wav) OSHostAtLeave(&EndRecordingAtLeave);
  }
  if (OSHostVirtualTime()) {
    const OSTime period = VirtualFramePeriod();
    const bool level = OSDisableInterrupts();
    g_virtualStart = OSGetTime();
    g_virtualMixed = 0;
    g_virtualRunning = true;
    OSRestoreInterrupts(level);
    OSCreateAlarm(&g_virtualFrames);
    OSSetPeriodicAlarm(&g_virtualFrames, g_virtualStart + period, period, VirtualFrame);
    return;
  }
  Run* run = new Run();
  if (aihost::g_deviceFactory != nullptr) run->sink = aihost::g_deviceFactory();
  if (!run->sink) run->sink = aihost::CreateClockSink();
  run->generation = ++g_generation;
  const bool level = OSDisableInterrupts();
  g_run = run;
  OSRestoreInterrupts(level);
  std::thread(RenderThread, run).detach();
}

void AXHostStopClock() {
  if (g_virtualRunning) {
    OSCancelAlarm(&g_virtualFrames);
    OSHostRaiseInterrupt(CatchUpVirtualFrames, nullptr);
    g_virtualRunning = false;
  }
  const bool level = OSDisableInterrupts();
  Run* run = g_run;
  g_run = nullptr;
  if (run != nullptr) run->stop = true;
  g_wav.reset();
  OSRestoreInterrupts(level);
  if (run != nullptr) {
    run->sink->Wake();
    run->Release();
  }
}

void AIHostEndRecording() {
  // Under virtual time the frames due by now are mixed first, at interrupt level as the alarm would.
  if (g_virtualRunning && !OSHostInInterrupt()) OSHostRaiseInterrupt(CatchUpVirtualFrames, nullptr);
  if (g_virtualRunning && OSHostInInterrupt()) CatchUpVirtualFrames(nullptr);
  const bool level = OSDisableInterrupts();
  if (g_wav && g_virtualRunning) {
    const OSTime elapsed = OSGetTime() - g_virtualStart;
    std::fprintf(stderr,
                 "AX: the recording holds %llu frames of the mix, the console's %lld ticks since AXInit\n",
                 static_cast<unsigned long long>(g_virtualMixed), static_cast<long long>(elapsed));
  }
  g_recordingEnded = true;
  g_wav.reset();
  OSRestoreInterrupts(level);
}

void AXHostRunFrames(uint32_t frames) {
  ManualFrame f;
  for (uint32_t i = 0; i < frames; ++i) {
    OSHostRaiseInterrupt(ManualInterrupt, &f);
    g_capture.insert(g_capture.end(), f.frame, f.frame + AX_IN_SAMPLES_PER_FRAME * 2);
  }
}

std::vector<int16_t> AXHostTakeCapture() {
  std::vector<int16_t> out;
  out.swap(g_capture);
  return out;
}
