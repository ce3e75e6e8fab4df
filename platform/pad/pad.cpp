// The WPAD and KPAD stand-ins over a backend (pad_backend.h) or a test's script. Every entry point
// first brings the library up to date with its source (Pump): connections and type changes reach the
// connect and extension callbacks, and pending information requests are answered, in the library's
// callback context (interrupts disabled). A paced source is also pumped from a 60 Hz alarm, so that a
// remote shows while no one reads it.
#include "platform/pad/pad.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/settings.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_report.h"
#include "platform/os/os_time.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad_backend.h"
#include "platform/pad/pad_speaker.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wpad.h"

namespace padhost {
namespace {

// Answers the KPAD and WPAD calls from the state of up to kChannels remotes, taken from a live
// source, a trace or a test's script. KPADInit picks the source and marks the library ready;
// before that a pump does nothing and reads find no remote. A pump copies the source's states into
// the channels, then compares them with what was last reported and makes the callbacks due. Reads
// and probes answer from that copy, while motor commands go straight to the backend and sound data
// to the speaker functions. All of it shares one Library object, pumped with interrupts disabled.
constexpr OSTime kFrameTicks = OS_TIMER_CLOCK / 60;

// shown is the state taken by the last pump, reported what the connect callback was last told; the
// difference between them is what makes a callback due. The defaults here are also the state after
// KPADInit, which replaces the whole record.
struct Channel {
  RemoteState shown;
  bool reported = false;  // the connection state last given to the connect callback
  uint32_t reportedType = 0;
  bool refused = false;  // dropped by WPADDisconnect until the source shows it gone
  WPADCallback connectCb = nullptr;
  WPADExtensionCallback extensionCb = nullptr;
  uint32_t prevHold = 0;
  bool dpd = true;
  bool aiming = false;
  float accPlayRadius = 0.0f;
  float accSensitivity = 1.0f;
  bool motor = false;
  uint32_t motorStarts = 0;
  uint32_t speaker = WPAD_SPEAKER_OFF;
  // How many of the next speaker commands to a connected remote are answered with WPAD_ERR_BUSY;
  // tests set it.
  int32_t speakerBusy = 0;
  uint32_t speakerCommands = 0;
  bool infoPending = false;
  WPADCallback infoCb = nullptr;
};

// The script and the backend exclude each other: while scripted is set no backend is chosen, and
// switching to the script deletes the one in use. The backend pointer owns its object and is kept
// across repeated KPADInit calls.
struct Library {
  bool ready = false;
  bool scripted = false;
  // Set while a pump runs, so that a callback calling back into the library does not start a
  // second one.
  bool pumping = false;
  Backend* backend = nullptr;
  RemoteState script[kChannels];
  Channel ch[kChannels];
  OSTime start = 0;
  // The program steps frames and traces play by them; stepped: the backend is polled at the step count.
  bool byFrames = false;
  std::atomic<bool> stepped{false};
  std::atomic<uint64_t> steps{0};
  OSAlarm alarm;
  bool alarmSet = false;
  WPADAlloc alloc = nullptr;
  WPADFree free = nullptr;
  uint8_t speakerVolume = 88;
};

// Never destroyed: the alarm may fire while the process exits.
Library& Lib() {
  alignas(Library) static unsigned char storage[sizeof(Library)];
  // Placement new into static storage builds the object at the first call and registers no
  // destructor.
  static Library* lib = new (storage) Library();
  return *lib;
}

bool ValidChannel(int32_t chan) { return chan >= 0 && chan < kChannels; }

// Must run with interrupts disabled. Callbacks made from here may call the library: the nested
// pump returns at once and they see the states already copied.
void PumpLocked(Library& L) {
  if (L.pumping || !L.ready) return;
  L.pumping = true;
  RemoteState now[kChannels];
  if (L.scripted) {
    for (int i = 0; i < kChannels; ++i) now[i] = L.script[i];
  } else if (L.backend != nullptr && L.stepped) {
    L.backend->Poll(L.steps.load(), now);
  } else if (L.backend != nullptr) {
    // Frames since KPADInit by the clock: a frame is 1,012,500 ticks, so one second gives frame
    // 60. A clock behind the start counts as frame 0 instead of wrapping to a huge unsigned
    // number.
    const OSTime elapsed = OSGetTime() - L.start;
    L.backend->Poll(elapsed > 0 ? static_cast<uint64_t>(elapsed / kFrameTicks) : 0, now);
  }
  // Every channel is brought up to date before the first callback, so a callback that asks about
  // another channel gets an answer from the same poll.
  for (int i = 0; i < kChannels; ++i) {
    Channel& c = L.ch[i];
    // A dropped remote stays hidden until the source itself shows it gone once. If the source
    // reads connected, connected, gone, connected after WPADDisconnect, the program sees gone,
    // gone, gone, connected.
    if (c.refused && !now[i].connected) c.refused = false;
    if (c.refused) now[i].connected = false;
    c.shown = now[i];
  }
  for (int i = 0; i < kChannels; ++i) {
    Channel& c = L.ch[i];
    if (!c.infoPending) continue;
    // Cleared before the callback, so that the callback can place a new request on its channel
    // without getting WPAD_ERR_BUSY; the next pump answers that one. The result tells whether the
    // remote is connected now, not when it was asked for.
    c.infoPending = false;
    if (c.infoCb != nullptr) c.infoCb(i, c.shown.connected ? WPAD_ERR_NONE : WPAD_ERR_NO_CONTROLLER);
  }
  for (int i = 0; i < kChannels; ++i) {
    Channel& c = L.ch[i];
    // Without a connect callback, reported stays as it is, so a callback installed later still
    // learns of the remote. The type is recorded along with the connection: a remote that arrives
    // with an extension gets the connect callback alone, and the extension callback follows when
    // the type changes afterwards.
    if (c.connectCb != nullptr && c.reported != c.shown.connected) {
      c.reported = c.shown.connected;
      c.reportedType = c.shown.type;
      if (!c.reported) {
        // A remote that goes leaves its speaker and motor off, so it does not come back sounding
        // or rumbling.
        c.speaker = WPAD_SPEAKER_OFF;
        if (c.motor && L.backend != nullptr) L.backend->SetMotor(i, false);
        c.motor = false;
      }
      c.connectCb(i, c.reported ? WPAD_ERR_NONE : WPAD_ERR_NO_CONTROLLER);
    } else if (c.reported && c.shown.connected && c.shown.type != c.reportedType) {
      c.reportedType = c.shown.type;
      if (c.extensionCb != nullptr) c.extensionCb(i, static_cast<int32_t>(c.shown.type));
    }
  }
  L.pumping = false;
}

void Pump() {
  Library& L = Lib();
  const bool level = OSDisableInterrupts();
  PumpLocked(L);
  OSRestoreInterrupts(level);
}

// Pumps without disabling interrupts itself, as an alarm handler already runs as an interrupt.
void AlarmHandler(OSAlarm*, OSContext*) { PumpLocked(Lib()); }

// The live controllers while one is connected, else the disc's standby trace.
class StandbyBackend : public Backend {
 public:
  StandbyBackend(std::unique_ptr<Backend> live, std::unique_ptr<Backend> trace)
      : live_(std::move(live)), trace_(std::move(trace)) {}
  const char* Name() const override { return "standby"; }
  bool Paced() const override { return true; }
  // One controller on any channel hides the trace on all of them. Both sources get the same frame
  // number, so the trace is not paused meanwhile: with a controller present from frame 100 to 399,
  // the trace is next asked for frame 400.
  void Poll(uint64_t frame, RemoteState out[kChannels]) override {
    live_->Poll(frame, out);
    onTrace_ = false;
    for (int i = 0; i < kChannels; ++i)
      if (out[i].connected) return;
    onTrace_ = true;
    trace_->Poll(frame, out);
  }
  // Whether the last poll played the trace: no controller was connected.
  bool OnTrace() const { return onTrace_; }
  void SetMotor(int32_t chan, bool on) override { live_->SetMotor(chan, on); }

 private:
  std::unique_ptr<Backend> live_;
  std::unique_ptr<Backend> trace_;
  bool onTrace_ = true;
};

constexpr const char* kStandbyTrace = "/input/standby.trace";

// A backend already chosen is kept, so settings and the live factory count at the first KPADInit
// after start or after a reset by the test controls.
void ChooseBackend(Library& L) {
  if (L.scripted || L.backend != nullptr) return;
  const host::Settings& settings = host::GetSettings();
  if (!settings.input.empty()) {
    std::string error;
    std::unique_ptr<Backend> trace = CreateTraceBackend(settings.input, &error);
    // A trace that cannot be used leaves the backend null here, and the last line of the function
    // then puts in the null source, not the live controllers.
    if (trace == nullptr)
      OSReport("KPAD: input trace %s not used: %s\n", settings.input.c_str(), error.c_str());
    L.stepped = trace != nullptr && L.byFrames;
    L.backend = trace.release();
  } else {
    LiveBackendFactory factory = GetLiveBackend();
    std::unique_ptr<Backend> live = factory != nullptr ? factory() : nullptr;
    // The null source stands in for missing controllers, so that StandbyBackend can poll its live
    // side without testing it.
    if (live == nullptr) live = CreateNullBackend();
    // A disc may carry a trace that plays the remotes while no controller is connected.
    const std::string standby = settings.disc.empty() ? std::string() : settings.disc + kStandbyTrace;
    // The file is looked for first, so that a disc without a standby trace is passed over without
    // a report.
    if (!standby.empty() && access(standby.c_str(), R_OK) == 0) {
      std::string error;
      std::unique_ptr<Backend> trace = CreateTraceBackend(standby, &error);
      if (trace == nullptr) {
        OSReport("KPAD: standby trace %s not used: %s\n", standby.c_str(), error.c_str());
      } else {
        L.stepped = L.byFrames;
        // live is moved into the new object before reset runs, so reset finds it empty and does
        // not delete the source just handed over.
        live.reset(new StandbyBackend(std::move(live), std::move(trace)));
      }
    }
    L.backend = live.release();
  }
  if (L.backend == nullptr) L.backend = CreateNullBackend().release();
}

// Motors are stopped before their records go, as nothing would remember afterwards that they were
// on. Callbacks are cleared too, so a program installs them after KPADInit.
void ForgetChannels(Library& L) {
  for (int i = 0; i < kChannels; ++i) {
    if (L.ch[i].motor && L.backend != nullptr) L.backend->SetMotor(i, false);
    L.ch[i] = Channel();
  }
}

LiveBackendFactory g_LiveFactory = nullptr;

}  // namespace

void RegisterLiveBackend(LiveBackendFactory factory) { g_LiveFactory = factory; }
LiveBackendFactory GetLiveBackend() { return g_LiveFactory; }

}  // namespace padhost

using padhost::Lib;
using padhost::ValidChannel;

bool PADInit() { return true; }

// The kind of source is told by its name. The cast relies on StandbyBackend being the one backend
// that calls itself "standby". Scripted input, the null source and a library not yet started all
// count as live.
KPADHostSource KPADHostGetSource() {
  padhost::Library& L = Lib();
  const bool level = OSDisableInterrupts();
  KPADHostSource source = KPAD_HOST_SOURCE_LIVE;
  if (!L.scripted && L.backend != nullptr) {
    const std::string_view name = L.backend->Name();
    if (name == "trace")
      source = KPAD_HOST_SOURCE_REPLAY;
    else if (name == "standby" && static_cast<const padhost::StandbyBackend*>(L.backend)->OnTrace())
      source = KPAD_HOST_SOURCE_STANDBY;
  }
  OSRestoreInterrupts(level);
  return source;
}

bool KPADHostCheckInput(std::string* why) {
  const std::string& input = host::GetSettings().input;
  if (input.empty()) return true;
  std::string error;
  // The trace is built just to see whether it parses and is dropped at once; the library's own
  // source is not touched.
  if (padhost::CreateTraceBackend(input, &error) != nullptr) return true;
  if (why != nullptr) *why = error;
  return false;
}

// ---- KPAD -----------------------------------------------------------------------------------------------

void KPADInit() {
  padhost::Library& L = Lib();
  const bool level = OSDisableInterrupts();
  // The alarm record is set up again below, so the running alarm is cancelled first.
  if (L.alarmSet) OSCancelAlarm(&L.alarm);
  L.alarmSet = false;
  padhost::ChooseBackend(L);
  padhost::ForgetChannels(L);
  // With the start time and the step count both reset, a trace begins again at frame 0 whichever
  // of them drives it.
  L.start = OSGetTime();
  L.steps = 0;
  L.ready = true;
  // Scripted input gets no alarm: its changes show when a test control or a library call pumps.
  // For other input ChooseBackend has left a backend, so the pointer is not null.
  if (!L.scripted && L.backend->Paced()) {
    OSCreateAlarm(&L.alarm);
    OSSetPeriodicAlarm(&L.alarm, L.start + padhost::kFrameTicks, padhost::kFrameTicks, padhost::AlarmHandler);
    L.alarmSet = true;
  }
  OSRestoreInterrupts(level);
}

void KPADHostPlayTracesByFrames(bool on) {
  padhost::Library& L = Lib();
  const bool level = OSDisableInterrupts();
  // Read when the backend is chosen; a change after that does not affect a source already in use.
  L.byFrames = on;
  OSRestoreInterrupts(level);
}

void KPADHostStepFrame() {
  padhost::Library& L = Lib();
  // Counts the frame without pumping; the next call that pumps polls the trace at the new count.
  if (L.stepped.load()) L.steps.fetch_add(1);
}

// Gives one sample at most, whatever the length. Presses and releases are measured against the
// previous successful read, not the previous pump, so a button pressed and let go between two
// reads does not show.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length) {
  if (!ValidChannel(chan) || samples == nullptr || length == 0) return 0;
  padhost::Pump();
  padhost::Library& L = Lib();
  padhost::Channel& c = L.ch[chan];
  if (!L.ready || !c.shown.connected) return 0;
  const padhost::RemoteState& s = c.shown;
  KPADStatus& k = samples[0];
  std::memset(&k, 0, sizeof(k));
  k.hold = s.buttons;
  // With 0x3 held before and 0x6 now, trig is 0x4 and release is 0x1; 0x2, held in both, is in
  // neither.
  k.trig = s.buttons & ~c.prevHold;
  k.release = c.prevHold & ~s.buttons;
  c.prevHold = s.buttons;
  k.acc = {s.acc[0], s.acc[1], s.acc[2]};
  k.acc_value = std::sqrt(s.acc[0] * s.acc[0] + s.acc[1] * s.acc[1] + s.acc[2] * s.acc[2]);
  k.pos = {s.pos[0], s.pos[1]};
  k.horizon = {s.horizon[0], s.horizon[1]};
  // pos and horizon are filled in either way, so a caller must look at dpd_valid_fg before using
  // them.
  const bool seen = c.dpd && s.pointerValid;
  k.dist = seen ? s.dist : 0.0f;
  k.dev_type = static_cast<uint8_t>(s.type);
  k.wpad_err = 0;
  k.dpd_valid_fg = seen ? 1 : 0;
  return 1;
}

void KPADSetConnectCallback(int32_t chan, WPADCallback callback) {
  if (!ValidChannel(chan)) return;
  const bool level = OSDisableInterrupts();
  padhost::Channel& c = Lib().ch[chan];
  c.connectCb = callback;
  // Forgetting the last report makes the pump below call the new callback for a remote already
  // connected, before this function returns. With no remote there is no call.
  c.reported = false;
  OSRestoreInterrupts(level);
  padhost::Pump();
}

void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity) {
  if (!ValidChannel(chan)) return;
  Lib().ch[chan].accPlayRadius = playRadius;
  Lib().ch[chan].accSensitivity = sensitivity;
}

void KPADEnableDPD(int32_t chan) {
  if (ValidChannel(chan)) Lib().ch[chan].dpd = true;
}
void KPADDisableDPD(int32_t chan) {
  if (ValidChannel(chan)) Lib().ch[chan].dpd = false;
}
void KPADEnableAimingMode(int32_t chan) {
  if (ValidChannel(chan)) Lib().ch[chan].aiming = true;
}

// ---- WPAD -----------------------------------------------------------------------------------------------

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
  Lib().alloc = alloc;
  Lib().free = free;
}

int32_t WPADGetStatus() {
  padhost::Pump();
  return Lib().ready ? WPAD_STATE_SETUP : WPAD_STATE_DISABLED;
}

int32_t WPADProbe(int32_t chan, uint32_t* type) {
  if (!ValidChannel(chan)) return WPAD_ERR_NO_CONTROLLER;
  padhost::Pump();
  const padhost::Channel& c = Lib().ch[chan];
  if (!Lib().ready || !c.shown.connected) return WPAD_ERR_NO_CONTROLLER;
  if (type != nullptr) *type = c.shown.type;
  return WPAD_ERR_NONE;
}

// The remote is gone for readers at once, but the connect callback hears of it at the next pump.
// The backend is not told; refused hides what it still shows.
void WPADDisconnect(int32_t chan) {
  if (!ValidChannel(chan)) return;
  padhost::Channel& c = Lib().ch[chan];
  c.refused = true;
  c.shown.connected = false;
}

WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback) {
  if (!ValidChannel(chan)) return nullptr;
  WPADExtensionCallback old = Lib().ch[chan].extensionCb;
  Lib().ch[chan].extensionCb = callback;
  return old;
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback) {
  if (!ValidChannel(chan)) return WPAD_ERR_NO_CONTROLLER;
  padhost::Channel& c = Lib().ch[chan];
  if (!c.shown.connected) return WPAD_ERR_NO_CONTROLLER;
  // One request per channel can wait at a time; the next pump answers it and frees the place.
  if (c.infoPending) return WPAD_ERR_BUSY;
  // The record is filled at once and only the callback waits, so that a requester gone before the
  // answer leaves nothing to write into.
  if (info != nullptr) {
    std::memset(info, 0, sizeof(WPADInfo));
    info->dpd = c.dpd ? 1 : 0;
    info->speaker = c.speaker != WPAD_SPEAKER_OFF ? 1 : 0;
    info->attach = c.shown.type != WPAD_DEV_CORE ? 1 : 0;
    info->lowBat = c.shown.lowBattery ? 1 : 0;
    info->battery = c.shown.lowBattery ? 1 : 4;
    // One bit per channel: channel 0 gives 0x01, channel 2 gives 0x04.
    info->led = static_cast<uint8_t>(1u << chan);
  }
  c.infoPending = true;
  c.infoCb = callback;
  return WPAD_ERR_NONE;
}

void WPADControlMotor(int32_t chan, uint32_t command) {
  if (!ValidChannel(chan)) return;
  padhost::Library& L = Lib();
  padhost::Channel& c = L.ch[chan];
  // Any command but rumble means off, and so does a remote that is gone. Repeats are dropped
  // below, so rumble, rumble, stop, rumble counts two starts and reaches the backend three times.
  const bool on = command == WPAD_MOTOR_RUMBLE && c.shown.connected;
  if (on == c.motor) return;
  c.motor = on;
  if (on) ++c.motorStarts;
  if (L.backend != nullptr) L.backend->SetMotor(chan, on);
}

bool WPADIsSpeakerEnabled(int32_t chan) {
  return ValidChannel(chan) && Lib().ch[chan].speaker != WPAD_SPEAKER_OFF && !padhost::SpeakerMuted(chan);
}

// Commands are counted even when refused. On success the callback runs before this returns, unlike
// that of WPADGetInfoAsync; with an error it is not called. A busy count of 2 turns away two
// commands and lets the third through.
int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback) {
  if (!ValidChannel(chan)) return WPAD_ERR_NO_CONTROLLER;
  padhost::Channel& c = Lib().ch[chan];
  ++c.speakerCommands;
  if (!c.shown.connected) return WPAD_ERR_NO_CONTROLLER;
  if (c.speakerBusy > 0) {
    --c.speakerBusy;
    return WPAD_ERR_BUSY;
  }
  if (command == WPAD_SPEAKER_OFF) {
    c.speaker = WPAD_SPEAKER_OFF;
    padhost::SpeakerRestart(chan);
  } else if (command == WPAD_SPEAKER_ON) {
    c.speaker = WPAD_SPEAKER_ON;
    // Play takes effect once the speaker is on; while it is off, play changes nothing but still
    // reports success.
    padhost::SpeakerRestart(chan);
  } else if (command == WPAD_SPEAKER_PLAY && c.speaker != WPAD_SPEAKER_OFF) {
    c.speaker = WPAD_SPEAKER_PLAY;
  }
  if (callback != nullptr) callback(chan, WPAD_ERR_NONE);
  return WPAD_ERR_NONE;
}

uint8_t WPADGetSpeakerVolume() { return Lib().speakerVolume; }
// One volume serves all channels, kept within 0..127: 200 is stored as 127.
void WPADSetSpeakerVolume(uint8_t volume) { Lib().speakerVolume = volume > 127 ? 127 : volume; }

bool WPADCanSendStreamData(int32_t chan) {
  if (!ValidChannel(chan) || !Lib().ch[chan].shown.connected || Lib().ch[chan].speaker == WPAD_SPEAKER_OFF) return false;
  return !padhost::SpeakerBusy(chan);
}

// Does not test whether the speaker is busy; WPADCanSendStreamData answers that beforehand. A
// speaker that is off gives the same error as a missing remote.
int32_t WPADSendStreamData(int32_t chan, const void* data, uint32_t length) {
  if (!ValidChannel(chan) || !Lib().ch[chan].shown.connected || Lib().ch[chan].speaker == WPAD_SPEAKER_OFF) {
    return WPAD_ERR_NO_CONTROLLER;
  }
  padhost::SpeakerReceive(chan, static_cast<const uint8_t*>(data), length);
  return WPAD_ERR_NONE;
}

// ---- Test controls --------------------------------------------------------------------------------------

namespace pad_testing {

void UseScriptedInput() {
  padhost::Library& L = Lib();
  const bool level = OSDisableInterrupts();
  if (L.alarmSet) OSCancelAlarm(&L.alarm);
  L.alarmSet = false;
  // Must come before the backend is deleted, as it stops running motors through it.
  padhost::ForgetChannels(L);
  delete L.backend;
  L.backend = nullptr;
  L.stepped = false;
  L.byFrames = false;
  L.scripted = true;
  pad_testing::ResetSpeakers();
  for (auto& s : L.script) s = padhost::RemoteState();
  // Remotes set by a test stay unseen until KPADInit is called again.
  L.ready = false;
  L.alloc = nullptr;
  L.free = nullptr;
  OSRestoreInterrupts(level);
}

// Leaves neither script nor backend, so the next KPADInit chooses a source from the settings.
void UseHostInput() {
  UseScriptedInput();
  Lib().scripted = false;
}

// Callbacks due to the change run inside this call, provided the library is ready and scripted.
void SetRemote(int32_t chan, const padhost::RemoteState& state) {
  if (!ValidChannel(chan)) return;
  Lib().script[chan] = state;
  padhost::Pump();
}

void Disconnect(int32_t chan) {
  if (!ValidChannel(chan)) return;
  // Here the source itself shows the remote gone, so the pump also lifts a refusal left by
  // WPADDisconnect.
  Lib().script[chan].connected = false;
  padhost::Pump();
}

bool IsMotorOn(int32_t chan) { return ValidChannel(chan) && Lib().ch[chan].motor; }
uint32_t GetMotorStarts(int32_t chan) { return ValidChannel(chan) ? Lib().ch[chan].motorStarts : 0; }
uint32_t GetSpeakerState(int32_t chan) { return ValidChannel(chan) ? Lib().ch[chan].speaker : 0; }
void SetSpeakerBusy(int32_t chan, int32_t count) {
  if (ValidChannel(chan)) Lib().ch[chan].speakerBusy = count;
}
uint32_t GetSpeakerCommands(int32_t chan) { return ValidChannel(chan) ? Lib().ch[chan].speakerCommands : 0; }
bool IsPointerEnabled(int32_t chan) { return ValidChannel(chan) && Lib().ch[chan].dpd; }
void DeliverPending() { padhost::Pump(); }
WPADAlloc GetRegisteredAlloc() { return Lib().alloc; }

}  // namespace pad_testing
